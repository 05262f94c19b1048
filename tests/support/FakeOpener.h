#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace ostrel::test
{
// An xdg-open first on the search path for as long as it lives, recording that each call started,
// the arguments of each call as one line per argument, and its process, its parent and the
// descriptors it was given; the real search path comes back afterwards.
class FakeOpener
{
public:
    FakeOpener()
    {
        folder.createDirectory();
        const auto script = folder.getChildFile ("xdg-open");
        // Its start, its process, its parent and its open descriptors (as the programs it starts
        // inherit them; the shell's own hold on the script is not passed on) are recorded before
        // the call's arguments, so that they are there once the call is.
        script.replaceWithText (
            "#!/bin/sh\necho $$ >> \"" + starts.getFullPathName() + "\"\necho $$ $PPID > \"" +
                process.getFullPathName() + "\"\nls -l /proc/self/fd > \"" + descriptorListing.getFullPathName() +
                "\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"" + record.getFullPathName() +
                ".part\"\nmv \"" + record.getFullPathName() + ".part\" \"" + record.getFullPathName() + "\"\n",
            false, false, "\n");
        script.setExecutePermission (true);
        ::setenv ("PATH", (folder.getFullPathName() + ":" + path).toRawUTF8(), 1);
    }

    ~FakeOpener()
    {
        ::setenv ("PATH", path.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    // The arguments of the opener's last call, once it has finished; empty when it was not called
    // within waitMs, and the time in which a call must come on a busy machine by default: a
    // process started and a shell script run.
    juce::StringArray lastCall (int waitMs = kCallPatienceMs)
    {
        for (int i = 0; i < waitMs / 5 && !record.existsAsFile(); ++i)
            juce::Thread::sleep (5);
        juce::StringArray lines;
        lines.addLines (record.loadFileAsString());
        lines.removeEmptyStrings (false);
        record.deleteFile();
        return lines;
    }

    // How many calls have started so far, each recorded first thing. Calls made before one that
    // lastCall has seen finish have had at least as long to record their start: a bound for "no
    // call" that stretches with the machine's load.
    int callsStarted() const
    {
        juce::StringArray lines;
        lines.addLines (starts.loadFileAsString());
        lines.removeEmptyStrings (false);
        return lines.size();
    }

    // The process ids of the last call and of its parent, once lastCall has seen it finish.
    int lastProcess() const
    {
        return process.loadFileAsString().upToFirstOccurrenceOf (" ", false, false).getIntValue();
    }
    int lastParent() const
    {
        return process.loadFileAsString().fromFirstOccurrenceOf (" ", false, false).getIntValue();
    }

    // The descriptors above the standard three that the last call had open, as "number -> what it
    // is", once lastCall has seen it finish.
    juce::StringArray lastDescriptorsAbove2() const
    {
        juce::StringArray open;
        for (const auto& line : juce::StringArray::fromLines (descriptorListing.loadFileAsString()))
        {
            if (!line.contains (" -> "))
                continue;
            const auto number =
                line.upToFirstOccurrenceOf (" -> ", false, false).fromLastOccurrenceOf (" ", false, false);
            const auto what = line.fromFirstOccurrenceOf (" -> ", false, false);
            // The listing's own reading of the folder shows as that folder, or as nothing once closed.
            if (number.getIntValue() > 2 && what.isNotEmpty() && !what.matchesWildcard ("/proc/*/fd", false))
                open.add (number + " -> " + what);
        }
        return open;
    }

    // The stand-in itself, for callers that are given their opener.
    juce::File program() const { return folder.getChildFile ("xdg-open"); }

    FakeOpener (const FakeOpener&) = delete;
    FakeOpener& operator= (const FakeOpener&) = delete;

private:
    static constexpr int kCallPatienceMs = 10000;

    juce::String path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ostrel-opener", {}, false);
    juce::File record = folder.getChildFile ("calls");
    juce::File process = folder.getChildFile ("process");
    juce::File starts = folder.getChildFile ("starts");
    juce::File descriptorListing = folder.getChildFile ("descriptors");
};
} // namespace ostrel::test

#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace ostrel::test
{
// An xdg-open first on the search path for as long as it lives, recording the arguments of each
// call as one line per argument; the real search path comes back afterwards.
class FakeOpener
{
public:
    FakeOpener()
    {
        folder.createDirectory();
        const auto script = folder.getChildFile ("xdg-open");
        script.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"" +
                                    record.getFullPathName() + ".part\"\nmv \"" + record.getFullPathName() +
                                    ".part\" \"" + record.getFullPathName() + "\"\n",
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
    // within two seconds.
    juce::StringArray lastCall (int waitMs = 2000)
    {
        for (int i = 0; i < waitMs / 5 && !record.existsAsFile(); ++i)
            juce::Thread::sleep (5);
        juce::StringArray lines;
        lines.addLines (record.loadFileAsString());
        lines.removeEmptyStrings (false);
        record.deleteFile();
        return lines;
    }

    // The stand-in itself, for callers that are given their opener.
    juce::File program() const { return folder.getChildFile ("xdg-open"); }

    FakeOpener (const FakeOpener&) = delete;
    FakeOpener& operator= (const FakeOpener&) = delete;

private:
    juce::String path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ostrel-opener", {}, false);
    juce::File record = folder.getChildFile ("calls");
};
} // namespace ostrel::test

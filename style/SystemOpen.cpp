#include "style/SystemOpen.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace vesk
{
namespace
{
// Openers still running; each finished one is reaped at the next start, so that a long session
// leaves no defunct processes behind.
std::vector<std::unique_ptr<juce::ChildProcess>>& launched()
{
    static std::vector<std::unique_ptr<juce::ChildProcess>> processes;
    return processes;
}
} // namespace

juce::File systemOpener()
{
    // The user's search path picks the opener, as the desktop's own tools do; entries that are not
    // absolute (an empty one means the current folder) are skipped, so the folder a host happens
    // to run in never supplies it.
    juce::StringArray folders;
    folders.addTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {});
    folders.addArray ({ "/usr/bin", "/bin", "/usr/local/bin" });
    for (const auto& folder : folders)
        if (juce::File::isAbsolutePath (folder))
            if (const auto program = juce::File (folder).getChildFile ("xdg-open");
                program.existsAsFile() && ::access (program.getFullPathName().toRawUTF8(), X_OK) == 0)
                return program;
    return juce::File ("/usr/bin/xdg-open");
}

bool openInSystem (const juce::String& target, const juce::File& opener)
{
    if (target.isEmpty() || target.startsWithChar ('-') || !opener.existsAsFile())
        return false;

    auto& processes = launched();
    processes.erase (
        std::remove_if (processes.begin(), processes.end(), [] (const auto& p) { return !p->isRunning(); }),
        processes.end());

    auto process = std::make_unique<juce::ChildProcess>();
    // No output streams: the opener's output goes nowhere rather than into a pipe nobody reads.
    if (!process->start (juce::StringArray { opener.getFullPathName(), target }, 0))
        return false;
    processes.push_back (std::move (process));
    return true;
}
} // namespace vesk

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace ostrel::test
{
// What a run of the built render tool gave.
struct ToolRun
{
    int exitCode = -1;              // -1 when it did not start or did not end in time
    juce::String output;            // standard output and error together
    juce::AudioBuffer<float> audio; // what it wrote, when the test reads that back
};

// Runs the built render tool with these arguments until it ends, for at most a minute.
inline ToolRun runRenderTool (const juce::StringArray& arguments)
{
    constexpr int kToolTimeoutMs = 60000;
    juce::StringArray command { OSTREL_RENDER_TOOL };
    command.addArray (arguments);
    ToolRun run;
    juce::ChildProcess process;
    if (!process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    run.output = process.readAllProcessOutput();
    if (process.waitForProcessToFinish (kToolTimeoutMs))
        run.exitCode = (int) process.getExitCode();
    return run;
}
} // namespace ostrel::test

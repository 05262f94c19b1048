#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// Defined by the framework's Linux message loop; declared here because the modal-loop helpers
// that would wrap it are compiled out of a plug-in build.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace ostrel::test
{
// Runs the calling thread's message loop for a while, so timers and async updates fire.
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}
} // namespace ostrel::test

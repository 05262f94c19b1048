#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// Defined by the framework's Linux message loop; declared here because the modal-loop helpers
// that would wrap it are compiled out of a plug-in build.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

#include <cstdlib>

namespace ostrel::test
{
// Sanitizer builds run several times slower, and their timers fire late: their test presets set
// OSTREL_TEST_TIME_SCALE so that every wait for a timer stretches with them.
inline double testTimeScale()
{
    static const double scale = []
    {
        const char* text = std::getenv ("OSTREL_TEST_TIME_SCALE");
        const double value = text != nullptr ? std::atof (text) : 1.0;
        return value >= 1.0 ? value : 1.0;
    }();
    return scale;
}

// Waits until the condition holds, looking every few milliseconds, for at most timeoutMs (stretched
// as the timers are); whether it came to hold. Runs no messages.
template <typename Condition>
bool waitUntil (Condition&& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs * testTimeScale();
    while (!condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return condition();
        juce::Thread::sleep (2);
    }
    return true;
}

// Runs the calling thread's message loop for a while, so timers and async updates fire.
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds * testTimeScale();
    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}
} // namespace ostrel::test

#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// Defined by the framework's Linux message loop; declared here because the modal-loop helpers
// that would wrap it are compiled out of a plug-in build.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

#include <cstdlib>
#include <memory>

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

// Runs step (a turn of whatever loop serves what is awaited) until the condition holds, or until
// the deadline (timeoutMs, stretched with testTimeScale) has passed: then false. A pass never
// waits for the deadline.
template <typename Condition, typename Step>
bool waitUntil (Condition&& holds, Step&& step, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs * testTimeScale();
    while (!holds())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;
        step();
    }
    return true;
}

// Waits until the condition holds, looking every few milliseconds, for at most timeoutMs (stretched
// as above); whether it came to hold. Runs no messages.
template <typename Condition>
bool waitUntil (Condition&& holds, int timeoutMs)
{
    return waitUntil (
        holds, [] { juce::Thread::sleep (2); }, timeoutMs);
}

// Runs the calling thread's message loop until the condition holds, or for at most the time
// given (stretched as above); whether it came to hold.
template <typename Condition>
bool pumpMessagesUntil (Condition&& holds, int timeoutMs)
{
    return waitUntil (
        holds,
        []
        {
            if (!juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        },
        timeoutMs);
}

// Runs the calling thread's message loop until what has been posted to it so far has run, and
// what that posts in turn, for the given number of rounds: each round posts a marker behind the
// queue and runs the loop until the marker has run (messages run in the order they were posted).
// For a test that must show that something posted does NOT happen: once this returns true, it
// would have. False when a marker did not run within timeoutMs (stretched as above).
inline bool pumpPostedMessages (int rounds = 3, int timeoutMs = 10000)
{
    for (int round = 0; round < rounds; ++round)
    {
        const auto ran = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([ran] { *ran = true; });
        if (!pumpMessagesUntil ([&ran] { return *ran; }, timeoutMs))
            return false;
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

#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// Defined by the framework's Linux message loop; declared here because the modal-loop helpers
// that would wrap it are compiled out of a plug-in build.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

#include <atomic>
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

// Runs the message loop until every message posted before the call has been delivered (the loop
// delivers them in the order posted), then rounds - 1 times more for those that delivering them
// posted: a change message sent from a posted call takes two rounds. For a test that must show
// that something posted earlier did nothing, without guessing how long the queue takes. Whether
// it got there before the deadline (timeoutMs for each round, stretched as above).
inline bool pumpPostedMessages (int rounds = 1, int timeoutMs = 10000)
{
    for (int round = 0; round < rounds; ++round)
    {
        // Shared, since a marker left behind by a missed deadline is delivered later all the same.
        const auto delivered = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([delivered] { delivered->store (true); });
        if (!pumpMessagesUntil ([&delivered] { return delivered->load(); }, timeoutMs))
            return false;
    }
    return true;
}

// Runs the message loop until every timer with a period of at most periodMs that was running at
// the call has fired, then until what those turns posted has been delivered (two rounds, as
// above): for a test that must show that a timer's turn did nothing, without guessing when the
// turn comes on a busy machine. The framework counts all timers down together and fires the one
// with the least time left first, so a timer of periodMs + 1 started now fires after all of them.
// A timer restarted meanwhile may not have fired. Message thread only.
inline bool pumpUntilTimersHaveRun (int periodMs, int timeoutMs = 10000)
{
    struct Turn final : juce::Timer
    {
        bool fired = false;
        void timerCallback() override
        {
            fired = true;
            stopTimer();
        }
    } turn;
    turn.startTimer (periodMs + 1);
    return pumpMessagesUntil ([&turn] { return turn.fired; }, timeoutMs) && pumpPostedMessages (2, timeoutMs);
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

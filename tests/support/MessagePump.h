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

// One turn of the calling thread's message loop: the next message, or a short rest when none waits.
inline void turnMessageLoop()
{
    if (!juce::dispatchNextMessageOnSystemQueue (true))
        juce::Thread::sleep (1);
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
    return waitUntil (holds, turnMessageLoop, timeoutMs);
}

// Runs step (a turn of the loop that serves the calling thread's messages) until a marker posted
// now has been delivered, so every message posted before the call has run; what those post in
// turn may still wait. False when the marker has not come within timeoutMs (stretched as above).
template <typename Step>
bool runPostedMessages (Step&& step, int timeoutMs)
{
    const auto delivered = std::make_shared<std::atomic<bool>> (false);
    if (!juce::MessageManager::callAsync ([delivered] { delivered->store (true); }))
        return false;
    return waitUntil ([&delivered] { return delivered->load(); }, step, timeoutMs);
}

// The same through the calling thread's own message loop.
inline bool runPostedMessages (int timeoutMs)
{
    return runPostedMessages (turnMessageLoop, timeoutMs);
}

// Runs step (as above) until a framework timer of this period, started now, has turned twice; false
// when that has not happened within timeoutMs (stretched as above). Timers turn in the order of
// what is left of their periods, and each turn comes in a message posted after the last, so by
// then every message posted before the call has run and every timer of this period or a shorter
// one has turned since, however late a loaded machine runs them. A test that must show that a
// timer or a posted message does not do something waits for this rather than for a fixed time.
template <typename Step>
bool waitForTimerTurns (int periodMs, Step&& step, int timeoutMs)
{
    struct Turns final : juce::Timer
    {
        void timerCallback() override { ++count; }
        int count = 0;
    } turns;
    turns.startTimer (periodMs);
    const bool turned = waitUntil ([&turns] { return turns.count >= 2; }, step, timeoutMs);
    turns.stopTimer();
    return turned;
}

// Runs the calling thread's message loop until what has been posted to it so far has run, and
// what that posts in turn, for the given number of rounds: each round posts a marker behind the
// queue and runs the loop until the marker has run (messages run in the order they were posted).
// For a test that must show that something posted does NOT happen: once this returns true, it
// would have. False when a marker did not run within timeoutMs (stretched as above).
inline bool pumpPostedMessages (int rounds = 3, int timeoutMs = 10000)
{
    for (int round = 0; round < rounds; ++round)
        if (!runPostedMessages (timeoutMs))
            return false;
    return true;
}

// Runs the message loop until every timer with a period of at most periodMs that was running at
// the call has fired, then until what those turns posted has been delivered: for a test that must
// show that a timer's turn did nothing, without guessing when the turn comes on a busy machine.
// The framework counts all timers down together and fires the one with the least time left first,
// so a timer of periodMs + 1 started now turns after all of them. A timer restarted meanwhile may
// not have fired. Message thread only.
inline bool pumpUntilTimersHaveRun (int periodMs, int timeoutMs = 10000)
{
    return waitForTimerTurns (periodMs + 1, turnMessageLoop, timeoutMs) && pumpPostedMessages (2, timeoutMs);
}

// Runs the calling thread's message loop for a while, so timers and async updates fire.
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds * testTimeScale();
    while (juce::Time::getMillisecondCounterHiRes() < end)
        turnMessageLoop();
}
} // namespace ostrel::test

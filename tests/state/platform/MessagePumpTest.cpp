// The waits that the tests of the platform's timers and messages stand on when they must show that
// something did not happen: a turn that every timer of at most a period has had before it, and the
// delivery of everything posted before, however late the message thread comes to them.

#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
struct CountingTimer final : juce::Timer
{
    int turns = 0;
    void timerCallback() override { ++turns; }
};

TEST (MessagePump, EveryTimerOfAtMostThePeriodHasFiredOnceItsTurnIsOver)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    const struct
    {
        const char* name;
        int running;  // the period of the timer already running
        int waited;   // the period waited for
        int lateMs;   // how long the message thread is busy first, as on a loaded machine
        bool started; // whether the running timer has had a turn already, so it is part way on
    } rows[] = {
        { "a shorter timer", 2, 33, 0, false },
        { "a timer of the same period, just started", 33, 33, 0, false },
        { "a timer of the same period, part way on", 33, 33, 0, true },
        { "a timer of the same period, overdue", 33, 33, 100, true },
        { "a shorter timer, overdue", 20, 50, 60, true },
    };
    for (const auto& row : rows)
    {
        CountingTimer timer;
        timer.startTimer (row.running);
        if (row.started)
        {
            ASSERT_TRUE (ostrel::test::pumpMessagesUntil ([&timer] { return timer.turns > 0; }, 5000)) << row.name;
        }
        // Blocks the message thread on purpose: the timers fall due meanwhile.
        if (row.lateMs > 0)
            juce::Thread::sleep (row.lateMs);

        const auto before = timer.turns;
        ASSERT_TRUE (ostrel::test::pumpUntilTimersHaveRun (row.waited)) << row.name;
        EXPECT_GT (timer.turns, before) << row.name;
    }
}

TEST (MessagePump, WhatWasPostedBeforeIsDelivered)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    int delivered = 0;
    int postedByThem = 0;
    std::thread other (
        [&delivered]
        {
            for (int i = 0; i < 3; ++i)
                juce::MessageManager::callAsync ([&delivered] { ++delivered; });
        });
    other.join();
    juce::MessageManager::callAsync (
        [&delivered, &postedByThem]
        {
            ++delivered;
            juce::MessageManager::callAsync ([&postedByThem] { ++postedByThem; });
        });

    ASSERT_TRUE (ostrel::test::pumpPostedMessages (2));
    EXPECT_EQ (delivered, 4) << "from another thread and this one";
    EXPECT_EQ (postedByThem, 1) << "the second round";
}
} // namespace

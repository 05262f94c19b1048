#include "online/Jobs.h"
#include "online/Http.h"

#include "tests/online/LocalHttpServer.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using vesk::online::runJob;
using vesk::online::updateJobSlot;

// For what must come: a job starting, a slot coming free. Only a test that fails waits it out.
constexpr int kJobWaitMs = 10000;
// Only a guard against hangs: stopping the jobs waits a second at most.
constexpr double kStopHangGuardMs = 5000.0;

// kJobWaitMs stretched with the sanitizers' slowness, for waits that do not stretch it themselves.
int waitMs()
{
    return static_cast<int> (kJobWaitMs * ostrel::test::testTimeScale());
}

// Tries to start work until the slot takes it.
bool startWhenFree (const std::function<void()>& work)
{
    return ostrel::test::waitUntil ([&work] { return runJob (updateJobSlot, work); }, kJobWaitMs);
}

// Work that runs until its thread is asked to stop.
struct WaitForStop
{
    juce::WaitableEvent started;
    std::atomic<bool> ended { false };

    std::function<void()> work()
    {
        return [this]
        {
            started.signal();
            while (!juce::Thread::currentThreadShouldExit())
                juce::Thread::sleep (5);
            ended = true;
        };
    }
};

class JobsTest : public ::testing::Test
{
protected:
    void TearDown() override { vesk::online::stopAllJobs(); }
};

TEST_F (JobsTest, SlotRefusesWorkWhileItsJobRunsAndTakesItAfterwards)
{
    juce::WaitableEvent started, release, secondRan;
    juce::String threadName;
    ASSERT_TRUE (runJob (updateJobSlot,
                         [&]
                         {
                             threadName = juce::Thread::getCurrentThread()->getThreadName();
                             started.signal();
                             release.wait (waitMs());
                         }));
    ASSERT_TRUE (started.wait (waitMs()));
    EXPECT_EQ (threadName, "OSTREL online");

    bool refusedRan = false;
    EXPECT_FALSE (runJob (updateJobSlot, [&refusedRan] { refusedRan = true; }));

    release.signal();
    ASSERT_TRUE (startWhenFree ([&secondRan] { secondRan.signal(); }));
    EXPECT_TRUE (secondRan.wait (waitMs()));
    EXPECT_FALSE (refusedRan); // dropped, not queued
}

TEST_F (JobsTest, StopAllJobsEndsARunningJob)
{
    WaitForStop job;
    ASSERT_TRUE (runJob (updateJobSlot, job.work()));
    ASSERT_TRUE (job.started.wait (waitMs()));
    vesk::online::stopAllJobs();
    EXPECT_TRUE (job.ended);
    EXPECT_TRUE (runJob (updateJobSlot, [] {}));
}

TEST_F (JobsTest, AJobThatOutlastsTheWaitIsLeftToEndOnItsOwnNeverKilled)
{
    // Work that does not watch for the stop request, as one blocked in a system call would not.
    // Shared, since the test returns only after the work has ended but the work must not depend
    // on that.
    struct Blocked
    {
        juce::WaitableEvent started, release;
        std::atomic<bool> ended { false };
    };
    const auto blocked = std::make_shared<Blocked>();
    ASSERT_TRUE (runJob (updateJobSlot,
                         [blocked]
                         {
                             blocked->started.signal();
                             blocked->release.wait (-1);
                             blocked->ended = true;
                         }));
    ASSERT_TRUE (blocked->started.wait (waitMs()));

    vesk::online::stopAllJobs (50);
    EXPECT_FALSE (blocked->ended);
    EXPECT_TRUE (startWhenFree ([] {})) << "the slot is free again";

    // A killed thread would never get here (and, cancelled inside the wait, would abort the
    // process).
    blocked->release.signal();
    EXPECT_TRUE (ostrel::test::waitUntil ([&blocked] { return blocked->ended.load(); }, kJobWaitMs));
}

TEST_F (JobsTest, LastProcessorAbortsASlowTransfer)
{
    ostrel::test::LocalHttpServer server;
    server.route ("/drip", ostrel::test::routes::slowDrip());
    // As a plug-in instance counts itself in and, going last, out.
    ++vesk::online::processorCount;

    std::atomic<bool> finishedEmpty { false };
    const auto url = server.url ("/drip");
    ASSERT_TRUE (runJob (updateJobSlot, [url, &finishedEmpty]
                         { finishedEmpty = vesk::online::httpGet (juce::URL (url), {}, 60000).isEmpty(); }));
    ASSERT_TRUE (ostrel::test::waitUntil ([&server] { return !server.requests().empty(); }, kJobWaitMs));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    vesk::online::releaseJobsOfLastProcessor();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, kStopHangGuardMs);
    EXPECT_TRUE (ostrel::test::waitUntil ([&finishedEmpty] { return finishedEmpty.load(); }, kJobWaitMs));
}
} // namespace

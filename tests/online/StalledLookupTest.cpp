// Offline with a name server that never answers, the system's resolver waits far longer than any
// deadline of ours and cannot be interrupted. The online services must keep their deadlines all
// the same: a fetch ends at its timeout, and the last processor's going ends the update job at
// once. Each case runs StalledLookupProbe.cpp in a private network where every lookup stalls for
// 30 s (tests/support/PrivateNetwork.cpp).

#include "tests/support/PrivateNetwork.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Far past every figure below and far short of the 30 s a lookup stalls for.
constexpr int kRunPatienceMs = 25000;
// Only a guard against waiting for the lookup, not a measure of speed: the fetch below has a
// 1000 ms timeout (1500 ms for the whole exchange) and a stop request ends a transfer within a
// second, against the 30 s the lookup would take.
constexpr double kLookupHangGuardMs = 5000.0;
// The last processor waits a second for a job that will not end; the host's thread is back soon
// after. Far short of the lookup's 30 s, and of the 6 s it once waited.
constexpr double kLastProcessorGuardMs = 3000.0;

ostrel::test::PrivateNetworkRun runProbe (const std::string& mode, bool withoutLibcurl = false)
{
    std::vector<std::string> command { OSTREL_PRIVATE_NETWORK };
    if (withoutLibcurl)
        command.push_back ("--without-libcurl");
    command.push_back (OSTREL_STALLED_LOOKUP_PROBE);
    command.push_back (mode);
    return ostrel::test::runInPrivateNetwork (command, kRunPatienceMs);
}

#define SKIP_WITHOUT_PRIVATE_NETWORK(run)                                                                              \
    if ((run).unsupported)                                                                                             \
    GTEST_SKIP() << "this system allows no private network without rights: " << (run).output

TEST (StalledLookup, FetchEndsAtItsTimeout)
{
    const auto run = runProbe ("deadline");
    SKIP_WITHOUT_PRIVATE_NETWORK (run);
    ASSERT_TRUE (run.finishedInTime) << run.output;
    ASSERT_EQ (run.exitCode, 0) << run.output;
    auto values = run.values();
    EXPECT_EQ (values["lookup_seen"], "1") << "the fetch never asked the name server: " << run.output;
    EXPECT_EQ (values["empty"], "1");
    EXPECT_LT (std::stod (values["fetch_ms"]), kLookupHangGuardMs) << run.output;
}

TEST (StalledLookup, LastProcessorEndsTheUpdateJobAtOnce)
{
    const auto run = runProbe ("stop");
    SKIP_WITHOUT_PRIVATE_NETWORK (run);
    ASSERT_TRUE (run.finishedInTime) << run.output;
    ASSERT_EQ (run.exitCode, 0) << run.output;
    auto values = run.values();
    ASSERT_EQ (values["lookup_seen"], "1") << run.output;
    EXPECT_EQ (values["job_ended"], "1") << "the job was left running: " << run.output;
    EXPECT_LT (std::stod (values["stop_ms"]), kLookupHangGuardMs) << run.output;
}

// A libcurl before 7.87 cannot leave a stalled lookup to finish on its own thread: the transfer
// then waits for it when it ends, whatever its deadline. The host's thread must not.
TEST (StalledLookup, LastProcessorGoesAtOnceWhereLibcurlWaitsForTheLookup)
{
    const auto run = runProbe ("stop-old-libcurl");
    SKIP_WITHOUT_PRIVATE_NETWORK (run);
    ASSERT_TRUE (run.finishedInTime) << run.output;
    ASSERT_EQ (run.exitCode, 0) << run.output;
    auto values = run.values();
    ASSERT_EQ (values["lookup_seen"], "1") << run.output;
    EXPECT_EQ (values["job_ended"], "0") << "the lookup was not waited for after all: " << run.output;
    EXPECT_LT (std::stod (values["stop_ms"]), kLastProcessorGuardMs) << run.output;
}

TEST (StalledLookup, WithoutLibcurlTheCheckFailsAndNothingElse)
{
    const auto run = runProbe ("check", true);
    SKIP_WITHOUT_PRIVATE_NETWORK (run);
    ASSERT_TRUE (run.finishedInTime) << run.output;
    ASSERT_EQ (run.exitCode, 0) << run.output;
    auto values = run.values();
    EXPECT_EQ (values["failed"], "1") << run.output;
    EXPECT_EQ (values["allowed"], "0") << run.output;
}
} // namespace

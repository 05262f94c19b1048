// Offline with a name server that never answers, a host that closes the built OSTREL.clap soon
// after opening its editor (which starts the daily update check) must get its thread back within
// the bound the plug-in promises, and must live on after the module is gone, however long the
// system's resolver still waits. StalledLookupHost.cpp plays the host in a private network where
// every lookup stalls for 30 s (tests/support/PrivateNetwork.cpp).

#include "tests/support/PrivateNetwork.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The plug-in's promise: the last instance's destruction waits a second at most for the update
// job (vesk::online::kJobStopTimeoutMs), with room for the rest of the destruction on a busy
// machine. It takes milliseconds.
constexpr double kUnloadBoundMs = 3000.0;
// Far past what the session takes and far short of the 30 s a lookup stalls for.
constexpr int kRunPatienceMs = 25000;

TEST (ClapStalledLookup, UnloadingDuringAStalledLookupReturnsInTimeAndTheHostLivesOn)
{
    const auto run =
        ostrel::test::runInPrivateNetwork ({ OSTREL_PRIVATE_NETWORK, OSTREL_STALLED_LOOKUP_HOST }, kRunPatienceMs);
    if (run.unsupported)
        GTEST_SKIP() << "this system allows no private network without rights: " << run.output;
    ASSERT_TRUE (run.finishedInTime) << run.output;

    auto values = run.values();
    ASSERT_EQ (values["lookup_seen"], "1") << "the editor's update check never asked the name server: " << run.output;
    ASSERT_FALSE (values["unload_ms"].empty()) << run.output;
    EXPECT_LT (std::stod (values["unload_ms"]), kUnloadBoundMs) << run.output;
    // The process lived on until every thread the module had left (the lookup's above all) was
    // gone, which is when code of an unloaded module or freed memory would have been run into.
    EXPECT_EQ (values["threads_gone"], "1") << run.output;
    EXPECT_EQ (values["alive"], "1") << run.output;
    EXPECT_EQ (run.exitCode, 0) << run.output;
}
} // namespace

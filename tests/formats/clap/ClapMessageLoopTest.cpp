// The built OSTREL.clap runs the framework's messages on the host's main loop: a latency change
// made on the audio thread is reported by the processor's timer, comes back as a restart request,
// and the new latency is in place after the host reactivates. Whatever the host offers.

#include "ClapModuleFixture.h"

namespace
{
using ostrel::test::Audio;
using ostrel::test::ClapModuleTest;
using ostrel::test::idOf;

using ostrel::test::kPatienceMs;
// A short turn of the host's main loop between blocks, so that several turns fit into one period
// of the plug-in's 33 ms timer.
constexpr int kIdleSliceMs = 10;

// Switches oversampling while playing and idles until the host has restarted the plug-in.
void switchOversamplingAndWait (ostrel::host::ClapHost& host, double osIndex)
{
    // Taken before the block is sent, so the wait below ends on the restart for this switch and
    // not on one already counted.
    const int restartsBefore = host.restartsDone();
    ostrel::host::ClapEventList in, out;
    in.addParamValue (0, idOf ("os"), osIndex);
    Audio audio (512);
    audio.fillNoise (0.1f, 1);
    // The block carries the os change and is processed in place. The new latency is noted on the
    // audio thread and reported only later, from the main loop.
    host.process (audio.pointers, audio.pointers, 2, 512, in, out);

    // Each turn idles the host's loop and then processes another block without events. The idle
    // runs whatever the plug-in registered and any restart the host owes. The test fails if no
    // restart comes within kPatienceMs.
    EXPECT_TRUE (ostrel::test::waitUntil ([&host, restartsBefore] { return host.restartsDone() != restartsBefore; },
                                          [&]
                                          {
                                              host.idle (kIdleSliceMs);
                                              // Keep playing, as a host does.
                                              ostrel::host::ClapEventList none;
                                              host.process (audio.pointers, audio.pointers, 2, 512, none, out);
                                          },
                                          kPatienceMs))
        << "the host never restarted the plug-in for os " << osIndex;
}
} // namespace

TEST_F (ClapModuleTest, ALatencyChangeComesBackAsARestartWhateverTheHostOffers)
{
    const struct
    {
        const char* name;
        bool timers, fds;
        std::size_t timersRegistered;
        bool fdsRegistered;
    } rows[] = {
        { "timers and file descriptors", true, true, 1, true },
        { "timers only", true, false, 1, false },
        { "file descriptors only", false, true, 0, true },
        { "neither: a message thread of the plug-in's own", false, false, 0, false },
    };
    for (const auto& row : rows)
    {
        // The first two options are the row's offer of timers and file descriptors.
        create ({ row.timers, row.fds, true });
        EXPECT_EQ (host->timerCount(), row.timersRegistered) << row.name;
        EXPECT_EQ (host->fdCount() > 0, row.fdsRegistered) << row.name;

        // Each row's instance comes from create, which the fixture's SetUp also ran.
        start();
        EXPECT_EQ (host->latency(), 16u) << row.name << ": 2x by default";

        const struct
        {
            double osIndex;
            std::uint32_t latency;
        } steps[] = { { 2, 24 }, { 0, 0 } };
        // The steps run in order from the default 2x: os 2 gives 24 samples, then os 0 gives none.
        // Each step starts where the one before it left the instance.
        for (const auto& step : steps)
        {
            const int asked = host->requests().restart;
            switchOversamplingAndWait (*host, step.osIndex);
            // Exactly one restart request per switch, whichever way the plug-in's loop is driven.
            EXPECT_EQ (host->requests().restart, asked + 1) << row.name << ", os " << step.osIndex;
            EXPECT_TRUE (host->isProcessing()) << row.name;
            EXPECT_EQ (host->latency(), step.latency) << row.name << ", os " << step.osIndex;
        }
        // Destroyed explicitly, so this instance's timer and descriptors are released before the
        // next row creates its own.
        host->destroy();
    }
}

TEST (ClapMessageLoop, AnotherInstanceTakesOverWhenTheDrivingOneGoes)
{
    auto& module = ostrel::test::builtClapModule();
    std::string error;

    ostrel::host::ClapHost first, second;
    ASSERT_TRUE (first.create (module, ostrel::test::kPluginId, error)) << error;
    ASSERT_TRUE (second.create (module, ostrel::test::kPluginId, error)) << error;
    // Both instances come from one module. The first registers the loop's timer and descriptors,
    // and the second registers none.
    EXPECT_EQ (first.timerCount(), 1u);
    EXPECT_GT (first.fdCount(), 0u);
    EXPECT_EQ (second.timerCount(), 0u) << "one loop serves every instance";
    EXPECT_EQ (second.fdCount(), 0u);

    first.destroy();
    EXPECT_EQ (first.timerCount(), 0u) << "the timer goes with its instance";
    EXPECT_EQ (first.fdCount(), 0u);
    EXPECT_EQ (second.timerCount(), 1u);
    EXPECT_GT (second.fdCount(), 0u);

    // Activated only after the first instance has gone, so its latency change can be reported only
    // through the loop it has taken over.
    ASSERT_TRUE (second.activate (48000.0, 1, 512));
    ASSERT_TRUE (second.startProcessing());
    switchOversamplingAndWait (second, 2);
    EXPECT_EQ (second.latency(), 24u) << "the second instance's timers still run";
}

TEST (ClapMessageLoop, AHostWithTimersTakesOverFromThePluginsOwnThreadAndHandsBack)
{
    auto& module = ostrel::test::builtClapModule();
    std::string error;

    // This host offers neither timers nor file descriptors, so the plug-in drives its messages
    // from a thread of its own.
    ostrel::host::ClapHost bare ({ false, false, true });
    ASSERT_TRUE (bare.create (module, ostrel::test::kPluginId, error)) << error;
    {
        ostrel::host::ClapHost full;
        ASSERT_TRUE (full.create (module, ostrel::test::kPluginId, error)) << error;
        // Created after bare, yet it registers the timer: the loop moves to a host that offers
        // one.
        EXPECT_EQ (full.timerCount(), 1u);
        ASSERT_TRUE (full.activate (48000.0, 1, 512));
        ASSERT_TRUE (full.startProcessing());
        switchOversamplingAndWait (full, 2);
        EXPECT_EQ (full.latency(), 24u) << "served by the host's loop";
    }

    // full was destroyed at the end of the block above, so bare must again be served by the
    // plug-in's own thread.
    ASSERT_TRUE (bare.activate (48000.0, 1, 512));
    ASSERT_TRUE (bare.startProcessing());
    switchOversamplingAndWait (bare, 0);
    EXPECT_EQ (bare.latency(), 0u) << "served by the plug-in's own thread again";
}

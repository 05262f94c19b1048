// The latency a host sees through the built OSTREL.clap: fixed while the plug-in is active, taken
// anew and told when it is activated, whether the change came while it was active (and asked for
// a restart) or while it was inactive, and whichever a host runs first in one turn of its main
// loop: the plug-in's main-thread callback or the reactivation.

#include "ClapModuleFixture.h"
#include "tests/support/MessagePump.h"

namespace
{
using ostrel::test::Audio;
using ostrel::test::ClapModuleTest;
using ostrel::test::idOf;

using ostrel::test::kPatienceMs;
constexpr int kSliceMs = 10;
// A few turns of the processor's 33 ms latency timer while the plug-in is inactive, when no block
// can carry a witness of them. The row's result holds however many came: activating takes the
// latency afresh whether or not the timer saw it first.
constexpr int kInactiveTurnsMs = 150;
} // namespace

TEST_F (ClapModuleTest, ALatencyChangeIsToldWhenActivatingWhateverTheHostRunsFirst)
{
    const struct
    {
        const char* name;
        bool whileActive;
        bool callbackFirst;
    } rows[] = {
        { "seen while active, the callback before the restart", true, true },
        { "seen while active, the restart before the callback", true, false },
        { "seen while inactive, the callback before the reactivation", false, true },
        { "seen while inactive, the reactivation before the callback", false, false },
    };
    const int inactiveTurnsMs = (int) (kInactiveTurnsMs * ostrel::test::testTimeScale());
    for (const auto& row : rows)
    {
        ostrel::host::ClapHostOptions options;
        options.restartOnRequest = false;
        options.callbackBeforeRestart = row.callbackFirst;
        create (options);
        bindTimerWitness();
        start();
        ASSERT_EQ (host->latency(), 16u) << row.name << ": 2x by default";
        const int told = host->requests().latencyChanged;

        // 4x: the block notes the new latency, the plug-in's timer on the main loop takes it.
        ostrel::host::ClapEventList in;
        in.addParamValue (0, idOf ("os"), 2.0);
        Audio audio (512);
        ASSERT_EQ (run (audio, in), CLAP_PROCESS_CONTINUE);
        if (row.whileActive)
        {
            ASSERT_TRUE (ostrel::test::waitUntil ([this] { return host->requests().restart > 0; },
                                                  [&]
                                                  {
                                                      host->runTimers (kSliceMs);
                                                      run (audio);
                                                  },
                                                  kPatienceMs))
                << row.name << ": the latency change never came back as a restart request";
            ASSERT_EQ (host->requests().restart, 1) << row.name;
            EXPECT_EQ (host->latency(), 16u) << row.name << ": fixed while active";
        }
        else
        {
            host->deactivate();
            host->runTimers (inactiveTurnsMs);
        }

        host->restartOnNextTurn();
        host->idle (0);
        ASSERT_TRUE (host->isActive()) << row.name;
        EXPECT_EQ (host->latency(), 24u) << row.name;
        EXPECT_EQ (host->requests().latencyChanged, told + 1) << row.name;

        // Nothing more once the latency timer has turned again: the witness needs blocks.
        if (!host->isProcessing())
            ASSERT_TRUE (host->startProcessing());
        ASSERT_TRUE (waitForPluginTimerTurns()) << row.name << ": the plug-in's timers never turned";
        EXPECT_EQ (host->requests().latencyChanged, told + 1) << row.name << ": told once";
        EXPECT_EQ (host->latency(), 24u) << row.name;
        EXPECT_EQ (host->requests().restart, row.whileActive ? 1 : 0) << row.name;
    }
}

// The real plug-in through the module's entry, compiled into this program and driven from the
// threads a host may use: instances created on several threads at once, and a host whose main
// loop offers the plug-in nothing, so that the plug-in's messages run on a thread of its own while
// the host's main and audio threads keep calling. Built for ThreadSanitizer as well, which is
// where a fault here shows.

#include "ParameterIdOf.h"

#include "tests/support/MessagePump.h"
#include "tools/host/ClapHost.h"

#include <clap/entry.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using ostrel::host::ClapEventList;
using ostrel::host::ClapHost;
using ostrel::host::ClapModule;
using ostrel::test::idOf;

constexpr char kPluginId[] = "com.veskdsp.ostrel";
constexpr std::uint32_t kThreadsBlock = 256;

std::unique_ptr<ClapModule> inProcessModule()
{
    std::string error;
    auto module = ClapModule::fromEntry (clap_entry, "in-process", error);
    EXPECT_NE (module, nullptr) << error;
    return module;
}
} // namespace

// CLAP lets a host create instances on any thread, several at once. Each round creates a few
// together while the main thread destroys those of the round before.
TEST (ClapThreads, InstancesAreCreatedOnSeveralThreadsAtOnce)
{
    const auto module = inProcessModule();
    ASSERT_NE (module, nullptr);
    const auto& factory = module->factory();
    constexpr int kThreads = 4;
    constexpr int kRounds = 3;

    std::vector<std::unique_ptr<ClapHost>> previous;
    for (int round = 0; round < kRounds; ++round)
    {
        std::vector<std::unique_ptr<ClapHost>> hosts;
        for (int i = 0; i < kThreads; ++i)
            hosts.push_back (std::make_unique<ClapHost>());

        std::vector<const clap_plugin_t*> created (kThreads, nullptr);
        std::atomic<int> ready { 0 };
        const auto waitForAll = [&ready]
        {
            ++ready;
            while (ready.load() < kThreads + 1)
                std::this_thread::yield();
        };
        std::vector<std::thread> creators;
        for (int i = 0; i < kThreads; ++i)
            creators.emplace_back (
                [&, i]
                {
                    waitForAll();
                    created[(std::size_t) i] =
                        factory.create_plugin (&factory, hosts[(std::size_t) i]->clapHost(), kPluginId);
                });
        waitForAll();
        previous.clear();
        for (auto& creator : creators)
            creator.join();

        // Initialised and used on the main thread, as CLAP has it.
        for (int i = 0; i < kThreads; ++i)
        {
            const auto* plugin = created[(std::size_t) i];
            ASSERT_NE (plugin, nullptr) << "round " << round << ", thread " << i;
            std::string error;
            ASSERT_TRUE (hosts[(std::size_t) i]->create ([plugin] (const clap_host_t*) { return plugin; }, error))
                << error;
            EXPECT_EQ (hosts[(std::size_t) i]->paramCount(), 41u);
        }
        previous = std::move (hosts);
    }
}

// A host that offers neither timers nor file descriptors. In each round its audio thread plays,
// switching the oversampling so that the processor's latency timer has work, while its main
// thread loads and saves state and reads parameters, and the plug-in's own message thread runs
// the processor's timers; then the host deactivates and activates again. At the end it destroys
// the plug-in while those timers still run.
TEST (ClapThreads, AHostWithoutTimersOrFileDescriptorsDrivesThePluginFromItsOwnThreads)
{
    const auto module = inProcessModule();
    ASSERT_NE (module, nullptr);
    ClapHost host ({ false, false, true });
    std::string error;
    ASSERT_TRUE (host.create (*module, kPluginId, error)) << error;
    EXPECT_EQ (host.timerCount(), 0u);
    EXPECT_EQ (host.fdCount(), 0u);

    std::vector<std::uint8_t> saved;
    ASSERT_TRUE (host.saveState (saved, SIZE_MAX));

    constexpr int kRounds = 3;
    constexpr int kCallsPerRound = 4;
    // Several turns of the processor's 33 ms timers per round: the oversampling switches every few
    // blocks, and each turn of the latency timer that finds it changed asks the host for a restart.
    constexpr int kTimerTurnsPerRound = 2;
    // For those turns on a loaded machine; a pass never waits this long.
    constexpr int kPatienceMs = 20000;
    for (int round = 0; round < kRounds; ++round)
    {
        ASSERT_TRUE (host.activate (48000.0, 1, kThreadsBlock)) << "round " << round;
        const int restartsAsked = host.requests().restart;

        std::atomic<bool> playing { true };
        std::atomic<int> blocks { 0 };
        std::thread audio (
            [&]
            {
                ASSERT_TRUE (host.startProcessing());
                std::vector<float> left (kThreadsBlock), right (kThreadsBlock);
                float* channels[2] { left.data(), right.data() };
                ClapEventList in, out;
                for (int n = 0; playing.load(); ++n)
                {
                    for (std::uint32_t i = 0; i < kThreadsBlock; ++i)
                        left[i] = right[i] = 0.3f * std::sin (0.01f * (float) (n * (int) kThreadsBlock + (int) i));
                    in.addParamValue (0, idOf ("drive"), (double) (n % 10));
                    in.addParamValue (0, idOf ("os"), (double) ((n / 8) % 3));
                    in.addMidi (0, 0xB0, 7, (std::uint8_t) (n % 128));
                    EXPECT_EQ (host.process (channels, channels, 2, kThreadsBlock, in, out), CLAP_PROCESS_CONTINUE);
                    in.clear();
                    out.clear();
                    ++blocks;
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                }
                host.stopProcessing();
            });

        int calls = 0;
        const auto mainThreadCalls = [&]
        {
            EXPECT_TRUE (host.loadState (saved, 1024)) << "round " << round;
            std::vector<std::uint8_t> again;
            EXPECT_TRUE (host.saveState (again, SIZE_MAX)) << "round " << round;
            double drive = -1.0;
            EXPECT_TRUE (host.paramValue (idOf ("drive"), drive));
            std::string shown;
            EXPECT_TRUE (host.valueToText (idOf ("output"), 1.5, shown));
            EXPECT_EQ (shown, "+1.5 dB");
            ++calls;
            // A host's main thread does other work between its calls to the plug-in.
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        };
        EXPECT_TRUE (ostrel::test::waitUntil (
            [&] {
                return calls >= kCallsPerRound && host.requests().restart.load() >= restartsAsked + kTimerTurnsPerRound;
            },
            mainThreadCalls, kPatienceMs))
            << "round " << round << ": the processor's timers did not turn while the host called";

        playing = false;
        audio.join();
        EXPECT_GT (blocks.load(), 0) << "round " << round;
        host.deactivate();
    }
    host.destroy();
}

// CLAP has the host make main-thread calls from one thread only; a faulty host makes them from
// two at once. Without timers or file descriptors in the host each call is handed to the
// plug-in's own message thread, and every one of them must come back with its answer.
TEST (ClapThreads, MainThreadCallsFromTwoThreadsAtOnceAllComeBack)
{
    const auto module = inProcessModule();
    ASSERT_NE (module, nullptr);
    // Left to leak should a caller never come back, so that what it uses stays valid.
    auto host = std::make_unique<ClapHost> (ostrel::host::ClapHostOptions { false, false, true });
    std::string error;
    ASSERT_TRUE (host->create (*module, kPluginId, error)) << error;

    constexpr int kCallers = 2;
    constexpr int kCallsEach = 300;
    // Each caller its own parameter, so that an answer meant for the other shows.
    const clap_id ids[kCallers] { idOf ("output"), idOf ("drive") };
    std::string expected[kCallers];
    for (int caller = 0; caller < kCallers; ++caller)
        ASSERT_TRUE (host->valueToText (ids[caller], 1.5, expected[caller]));
    ASSERT_NE (expected[0], expected[1]);
    auto answered = std::make_shared<std::atomic<int>> (0);
    auto wrong = std::make_shared<std::atomic<int>> (0);
    auto finished = std::make_shared<std::atomic<int>> (0);
    auto go = std::make_shared<std::atomic<bool>> (false);
    std::vector<std::thread> callers;
    for (int caller = 0; caller < kCallers; ++caller)
        callers.emplace_back (
            [host = host.get(), answered, wrong, finished, go, id = ids[caller], want = expected[caller]]
            {
                while (!go->load())
                    std::this_thread::yield();
                for (int call = 0; call < kCallsEach; ++call)
                {
                    std::string shown;
                    if (host->valueToText (id, 1.5, shown) && shown == want)
                        ++*answered;
                    else
                        ++*wrong;
                }
                ++*finished;
            });
    go->store (true);

    // Each call takes well under a millisecond; the bound holds on a loaded machine.
    if (!ostrel::test::waitUntil ([&finished] { return finished->load() >= kCallers; }, 20000))
    {
        for (auto& caller : callers)
            caller.detach();
        host.release();
        FAIL() << "a caller never came back: " << answered->load() << " calls answered";
    }
    for (auto& caller : callers)
        caller.join();
    EXPECT_EQ (answered->load(), kCallers * kCallsEach);
    EXPECT_EQ (wrong->load(), 0);
    host->destroy();
}

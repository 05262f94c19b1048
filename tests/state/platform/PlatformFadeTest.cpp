// The queue and the transition fade through the processor, as a host drives it: the message
// thread's decisions, the audio thread's ramps and hold, and the two together.

#include "state/Platform.h"

#include "tests/state/TempHome.h"
#include "tests/state/platform/PlatformRig.h"
#include "tests/support/AudioPathProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{
using ostrel::test::describe;
using ostrel::test::differences;
using ostrel::test::parameterValues;
using ostrel::test::ProcessorRig;

namespace FadeConstants
{
constexpr int holdMs = 40;
// Far beyond any ramp, hold or wait here; only keeps a broken fade from looping for ever.
constexpr int sampleLimit = 400000;
// The same for the waits for the message thread's timer, which turns every few milliseconds.
constexpr int waitMs = 10000;
// The message thread's deadline for a wait the audio thread never acknowledges.
constexpr double waitDeadlineMs = 200.0;
constexpr int blockSize = 512;
} // namespace FadeConstants

// Runs the message loop until the condition holds; false when it never did.
bool pumpUntil (const std::function<bool()>& condition)
{
    return ostrel::test::pumpMessagesUntil (condition, FadeConstants::waitMs);
}

// Plays blocks of the given length, with a turn of the message loop after each, until the
// condition holds; false when it never did.
bool playUntil (ProcessorRig& rig, int blockSize, const std::function<bool()>& condition,
                const std::function<void()>& afterBlock = {})
{
    return ostrel::test::waitUntil (
        condition,
        [&]
        {
            rig.block (blockSize);
            if (afterBlock)
                afterBlock();
            ostrel::test::pumpMessages (1);
        },
        FadeConstants::waitMs);
}

// One sample through the processor on both channels; gives the left output.
float processSample (OstrelProcessor& processor, float in)
{
    juce::AudioBuffer<float> audio (2, 1);
    audio.setSample (0, 0, in);
    audio.setSample (1, 0, in);
    juce::MidiBuffer midi;
    processor.processBlock (audio, midi);
    return audio.getSample (0, 0);
}

float testTone (int index, double rate)
{
    constexpr double kToneHz = 330.0;
    return 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * kToneHz * index / rate);
}

// Counts the fade's descents to silence and returns to full gain, block by block.
struct GainTrace
{
    int descents = 0;
    int ascents = 0;
    float last = 1.0f;

    void add (float gain)
    {
        descents += (last > 0.0f && gain <= 0.0f) ? 1 : 0;
        ascents += (last < 1.0f && gain >= 1.0f) ? 1 : 0;
        last = gain;
    }
};

class PlatformFadeTest : public ::testing::Test
{
protected:
    PlatformFadeTest() { ostrel::test::resetLibraryState(); }
};
} // namespace

// Sample by sample through two identical processors, one of which fades around an empty change:
// the faded output is the other's scaled by the fade's gain, so it is never the louder, and the
// ramps and the hold can be counted. The hold is 40 ms plus the oversampling latency.
TEST_F (PlatformFadeTest, RampsAndHoldFollowTheRateAndTheLatency)
{
    const struct
    {
        double rate;
        float oversampling; // normalised: 1x, 2x, 4x
        int latency;
        int out;
        int hold;
        int in;
    } rows[] = {
        { 44100.0, 0.0f, 0, 221, 1764, 441 },  { 44100.0, 0.5f, 16, 221, 1780, 441 },
        { 44100.0, 1.0f, 24, 221, 1788, 441 }, { 48000.0, 0.0f, 0, 241, 1920, 480 },
        { 48000.0, 0.5f, 16, 241, 1936, 480 }, { 48000.0, 1.0f, 24, 241, 1944, 480 },
        { 96000.0, 0.0f, 0, 480, 3840, 961 },  { 96000.0, 0.5f, 16, 480, 3856, 961 },
        { 96000.0, 1.0f, 24, 480, 3864, 961 },
    };
    for (const auto& row : rows)
    {
        const auto name = std::to_string ((int) row.rate) + " Hz, latency " + std::to_string (row.latency);
        ProcessorRig faded (row.rate, 1), reference (row.rate, 1);
        faded.set ("os", row.oversampling);
        reference.set ("os", row.oversampling);
        auto& fade = faded.platform.fade;

        int index = 0;
        std::string fault;
        const auto next = [&]
        {
            const float in = testTone (index++, row.rate);
            const float out = processSample (faded.processor, in);
            const float expected = processSample (reference.processor, in);
            if (std::abs (out) > std::abs (expected) && fault.empty())
                fault = "louder than without the fade at sample " + std::to_string (index);
            return out;
        };
        for (int i = 0; i < 64; ++i)
            next();
        ASSERT_EQ (faded.processor.engine.latencySamples(), row.latency) << name;

        faded.platform.enqueue ([] {}, true);
        const auto token = fade.requested.load();
        ASSERT_NE (token, fade.applied.load()) << name << ": the change waits for the fade";

        int out = 0;
        while (fade.gain > 0.0f && out < FadeConstants::sampleLimit)
        {
            next();
            ++out;
        }
        EXPECT_EQ (fade.acknowledged.load(), token) << name;
        ASSERT_TRUE (pumpUntil ([&] { return fade.applied.load() == token; })) << name << ": the queue never ran";

        int hold = 0;
        while (hold < FadeConstants::sampleLimit)
        {
            const float sample = next();
            if (fade.gain > 0.0f)
                break;
            if (sample != 0.0f && fault.empty())
                fault = "sound during the hold";
            ++hold;
        }
        int in = 1;
        while (fade.gain < 1.0f && in < FadeConstants::sampleLimit)
        {
            next();
            ++in;
        }
        for (int i = 0; i < 64; ++i)
            next();

        EXPECT_EQ (fault, "") << name;
        EXPECT_EQ (out, row.out) << name << ": samples to silence";
        EXPECT_EQ (hold, row.hold) << name << ": samples held silent after the change";
        EXPECT_EQ (in, row.in) << name << ": samples to full gain";
    }
}

TEST_F (PlatformFadeTest, TwoLoadsInQuickSuccessionShareOneFade)
{
    ProcessorRig rig;
    auto& platform = rig.platform;
    std::vector<std::string> order;

    rig.block();
    const auto requestsBefore = platform.fade.requested.load();
    ASSERT_TRUE (platform.loadFactoryByName ("Vocal Silk"));
    ASSERT_TRUE (platform.loadFactoryByName ("Vocal Radio Sheen"));
    platform.enqueue ([&] { order.push_back (platform.currentName().toStdString()); }, false);
    EXPECT_EQ (platform.fade.requested.load() - requestsBefore, 1) << "one request for all three";
    EXPECT_TRUE (order.empty()) << "a job without a fade waits behind the others";
    EXPECT_EQ (describe (platform.identity()), "Init/factory/A");

    // Until the changes have run and the sound is back. On a busy machine the timer may come only
    // after the audio side has stopped waiting and faded back in: still the one fade.
    GainTrace trace;
    EXPECT_TRUE (playUntil (
        rig, FadeConstants::blockSize,
        [&] {
            return trace.ascents > 0 && trace.last >= 1.0f &&
                   platform.fade.applied.load() == platform.fade.requested.load();
        },
        [&] { trace.add (platform.fade.gain); }));
    EXPECT_EQ (trace.descents, 1);
    EXPECT_EQ (trace.ascents, 1);
    EXPECT_EQ (order, std::vector<std::string> { "Vocal Radio Sheen" }) << "run last, in the same drain";
    EXPECT_EQ (describe (platform.identity()), "Vocal Radio Sheen/factory/A");
    EXPECT_EQ (ostrel::test::undoNames (rig.processor.undoManager), "Preset: Vocal Radio Sheen | Preset: Vocal Silk");
}

TEST_F (PlatformFadeTest, BypassedBlockAcknowledgesAtOnce)
{
    ProcessorRig rig;
    auto& fade = rig.platform.fade;
    bool ran = false;

    rig.block();
    rig.platform.enqueue ([&] { ran = true; }, true);
    const auto token = fade.requested.load();
    ASSERT_FALSE (ran);

    rig.block (FadeConstants::blockSize, true);
    EXPECT_EQ (fade.acknowledged.load(), token) << "without a faded sample";
    EXPECT_EQ (fade.gain, 0.0f);

    // Normal blocks before the change has run are silent from their first sample.
    juce::AudioBuffer<float> audio (2, FadeConstants::blockSize);
    for (int i = 0; i < FadeConstants::blockSize; ++i)
        audio.setSample (0, i, 0.5f), audio.setSample (1, i, -0.5f);
    juce::MidiBuffer midi;
    rig.processor.processBlock (audio, midi);
    EXPECT_EQ (audio.getMagnitude (0, FadeConstants::blockSize), 0.0f);

    // Then the timer runs the job; the output holds and fades back in.
    EXPECT_TRUE (pumpUntil ([&] { return ran; }));
    EXPECT_EQ (fade.applied.load(), token);
    rig.block (FadeConstants::blockSize);
    EXPECT_EQ (fade.gain, 0.0f) << "holding";
    for (int i = 0; i < 8; ++i)
        rig.block (FadeConstants::blockSize);
    EXPECT_EQ (fade.gain, 1.0f);
}

TEST_F (PlatformFadeTest, JobsRunAtOnceWhileAudioIsStopped)
{
    using Setup = std::function<void (ProcessorRig&)>;
    const struct
    {
        const char* name;
        Setup setup;
    } rows[] = {
        { "no block yet", [] (ProcessorRig&) {} },
        { "blocks stopped a while ago",
          [] (ProcessorRig& r)
          {
              // A block of no length counts as recent for 100 ms.
              r.block (0);
              EXPECT_TRUE (
                  ostrel::test::waitUntil ([&r] { return !r.platform.isAudioRunning(); }, FadeConstants::waitMs));
          } },
        { "bypass switched on",
          [] (ProcessorRig& r)
          {
              r.set ("bypass", 1.0f);
              r.block();
          } },
        { "rendering offline",
          [] (ProcessorRig& r)
          {
              r.processor.setNonRealtime (true);
              r.block();
          } },
        { "the host calls the bypassed callback", [] (ProcessorRig& r) { r.block (FadeConstants::blockSize, true); } },
    };
    for (const auto& row : rows)
    {
        ProcessorRig rig;
        row.setup (rig);
        EXPECT_FALSE (rig.platform.isAudioRunning()) << row.name;

        const auto requests = rig.platform.fade.requested.load();
        ASSERT_TRUE (rig.platform.loadFactoryByName ("Vocal Radio Sheen")) << row.name;
        EXPECT_EQ (describe (rig.platform.identity()), "Vocal Radio Sheen/factory/A") << row.name;
        EXPECT_EQ (rig.processor.apvts.getRawParameterValue ("stage")->load(), 2.0f) << row.name;
        EXPECT_EQ (rig.platform.fade.requested.load(), requests) << row.name << ": nothing to fade";
    }

    ProcessorRig running;
    running.block();
    EXPECT_TRUE (running.platform.isAudioRunning());
}

TEST_F (PlatformFadeTest, TheWaitEndsAtTheDeadlineWhenTheAudioNeverAcknowledges)
{
    const struct
    {
        const char* name;
        std::int32_t acknowledged;
        std::int32_t waitToken;
        bool running;
        double waitedMs;
        double blockMs;
        bool over;
    } rows[] = {
        { "waiting", 4, 5, true, 10.0, 10.7, false },
        { "acknowledged", 5, 5, true, 10.0, 10.7, true },
        { "a later request acknowledged", 6, 5, true, 10.0, 10.7, true },
        { "acknowledged across the wrap", std::numeric_limits<std::int32_t>::min(),
          std::numeric_limits<std::int32_t>::max(), true, 0.0, 10.7, true },
        { "audio stopped", 4, 5, false, 0.0, 10.7, true },
        { "200 ms with short blocks", 4, 5, true, 200.0, 10.7, false },
        { "just over 200 ms with short blocks", 4, 5, true, 200.5, 10.7, true },
        { "long blocks: three of them and 5 ms", 4, 5, true, 300.0, 100.0, false },
        { "long blocks: past three of them and 5 ms", 4, 5, true, 305.5, 100.0, true },
    };
    for (const auto& row : rows)
        EXPECT_EQ (
            kelvra::Platform::fadeWaitIsOver (row.acknowledged, row.waitToken, row.running, row.waitedMs, row.blockMs),
            row.over)
            << row.name;

    // Blocks of no length keep audio counting as running but never move the fade.
    ProcessorRig rig;
    bool ran = false;
    rig.block (0);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    rig.platform.enqueue ([&] { ran = true; }, true);
    const auto token = rig.platform.fade.requested.load();
    ASSERT_TRUE (playUntil (rig, 0, [&] { return ran; }));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, FadeConstants::waitDeadlineMs);
    EXPECT_FALSE (kelvra::tokenReached (rig.platform.fade.acknowledged.load(), token));
    EXPECT_EQ (rig.platform.fade.applied.load(), token);
    EXPECT_EQ (rig.platform.fade.gain, 1.0f) << "never faded, so nothing to fade back";
}

// The message thread is busy: after more than a quarter of a second of silence the audio stops
// waiting, holds and fades back in; the change, when it finally runs, is not faded.
TEST_F (PlatformFadeTest, TheAudioSideStopsWaitingAfterAQuarterSecondOfSilence)
{
    ProcessorRig rig;
    auto& fade = rig.platform.fade;
    const auto before = parameterValues (rig.processor);

    rig.block();
    ASSERT_TRUE (rig.platform.loadFactoryByName ("Vocal Radio Sheen"));
    const auto token = fade.requested.load();

    // About 0.3 s of blocks without a turn of the message loop.
    GainTrace trace;
    for (int i = 0; i < 100 && trace.ascents == 0; ++i)
    {
        rig.block (FadeConstants::blockSize);
        trace.add (fade.gain);
    }
    EXPECT_EQ (fade.settled, token);
    EXPECT_EQ (trace.descents, 1);
    EXPECT_EQ (trace.ascents, 1);
    EXPECT_EQ (differences (before, parameterValues (rig.processor)), "") << "the change has not run";

    ASSERT_TRUE (pumpUntil ([&] { return fade.applied.load() == token; }));
    EXPECT_EQ (describe (rig.platform.identity()), "Vocal Radio Sheen/factory/A");
    rig.block (FadeConstants::blockSize);
    EXPECT_EQ (fade.gain, 1.0f) << "no second fade";
}

TEST_F (PlatformFadeTest, TheBlockHookAndFadeAllocateAndLockNothing)
{
    ProcessorRig rig (ProcessorRig::kRate, FadeConstants::blockSize);
    juce::AudioBuffer<float> audio (2, FadeConstants::blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    for (int i = 0; i < 8; ++i)
        midi.addEvent (juce::MidiMessage::controllerEvent (1 + i, 20 + i, 64), i);
    juce::MidiBuffer empty;

    rig.block (FadeConstants::blockSize);
    rig.platform.midiLearn.startLearning ("drive");
    ASSERT_TRUE (rig.platform.loadFactoryByName ("Hot Tube"));
    const auto token = rig.platform.fade.requested.load();

    ostrel::test::AudioPathCounts counts;
    {
        const ostrel::test::AudioPathProbe probe;
        for (int i = 0; i < 20; ++i)
        {
            audio.clear();
            rig.processor.processBlock (audio, i == 0 ? midi : empty);
        }
        rig.processor.processBlockBypassed (audio, empty);
        counts = probe.counts();
    }
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.locks, 0);
    EXPECT_EQ (rig.platform.fade.acknowledged.load(), token) << "the fade-out did run inside the probe";
    EXPECT_EQ (rig.platform.midiLearn.ccOf ("drive"), 20) << "the learn did run inside the probe";
}

// An audio thread plays while the message thread loads, steps, switches, undoes and learns, and a
// host thread changes programs. Run under ThreadSanitizer this checks what crosses the threads;
// anywhere it checks that every change lands and nothing is left waiting.
TEST_F (PlatformFadeTest, AudioAndMessageThreadsTogether)
{
    ProcessorRig rig (ProcessorRig::kRate, FadeConstants::blockSize);
    auto& platform = rig.platform;
    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 };
    std::atomic<bool> finite { true };

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, FadeConstants::blockSize);
            juce::MidiBuffer midi;
            midi.ensureSize (256);
            long n = 0;
            while (!stop.load())
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < FadeConstants::blockSize; ++i)
                        buffer.setSample (c, i, testTone (i + (int) (n % 1000) * FadeConstants::blockSize, 48000.0));
                midi.clear();
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 20 + (int) (n % 3), (int) (n % 128)), 0);
                rig.processor.processBlock (buffer, midi);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < FadeConstants::blockSize; ++i)
                        if (!std::isfinite (buffer.getSample (c, i)))
                            finite.store (false);
                ++n;
                blocks.store (n);
                // Roughly real time, so that audio counts as running but the message thread
                // keeps up.
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });

    std::thread host (
        [&]
        {
            for (int i = 0; i < 40 && !stop.load(); ++i)
            {
                rig.processor.setCurrentProgram (1 + i % 38);
                (void) rig.processor.getCurrentProgram();
                std::this_thread::sleep_for (std::chrono::milliseconds (7));
            }
        });

    const std::vector<std::function<void()>> actions {
        [&] { platform.loadFactoryByName ("Vocal Silk"); },
        [&] { platform.step (1); },
        [&] { platform.selectSlot (1); },
        [&] { platform.midiLearn.startLearning ("drive"); },
        [&] { platform.step (-2); },
        [&] { platform.undo(); },
        [&] { platform.copySlotToOther(); },
        [&] { platform.selectSlot (0); },
        [&] { platform.redo(); },
        [&] { platform.midiLearn.forget ("drive"); },
        [&] { rig.set ("output", 0.6f); },
        [&] { platform.loadInit(); },
    };
    for (int round = 0; round < 5; ++round)
        for (const auto& action : actions)
        {
            action();
            ostrel::test::pumpMessages (3);
        }

    stop.store (true);
    host.join();
    audio.join();
    EXPECT_GT (blocks.load(), 0);
    EXPECT_TRUE (finite.load());

    // With the audio stopped the queue runs to the end.
    EXPECT_TRUE (pumpUntil (
        [&] { return !platform.isAudioRunning() && platform.fade.applied.load() == platform.fade.requested.load(); }));
    ASSERT_TRUE (platform.loadFactoryByName ("Hot Tube"));
    EXPECT_EQ (describe (platform.identity()).substr (0, 17), "Hot Tube/factory/");
    EXPECT_EQ (rig.processor.apvts.getRawParameterValue ("drive")->load(), 9.0f);
}

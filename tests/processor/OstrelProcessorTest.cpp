/*
 * Tests the processor alone, with no host and no editor. It covers which bus layouts it accepts,
 * the latency each oversampling choice reports, the input meter and clip hold, and splitting a
 * block into smaller ones without changing the output. It also covers the bypass delay, reset,
 * values that are not numbers, switching bool parameters, the program list, and the rule that
 * processing allocates nothing and takes no lock. Most tests use the ProcessorTest fixture and its
 * set and run helpers. Tests that need more than one processor, or a processor set up in its own
 * way, build their own next to it. noise gives repeatable input for any seed.
 */
#include "processor/OstrelProcessor.h"

#include "tests/support/AudioPathProbe.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <string>

namespace
{
using Set = juce::AudioChannelSet;

class ProcessorTest : public ::testing::Test
{
protected:
    // Members are built in the order they are declared. So the framework is set up before the
    // processor is built and taken down after the processor is gone.
    juce::ScopedJuceInitialiser_GUI juceInit;
    OstrelProcessor processor;
    juce::MidiBuffer midi;

    // Takes a value in the parameter's own units and maps it through the range to 0..1, as a host
    // change would arrive. For example, set("os", 2.0f) picks the third oversampling choice. An
    // unknown id dereferences null.
    void set (const char* id, float raw)
    {
        auto* p = processor.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (raw));
    }

    // The plainest path: every band flat, CLEAN, no oversampling.
    void makeTransparent()
    {
        set ("stage", 0.0f);
        set ("os", 0.0f);
    }

    void run (juce::AudioBuffer<float>& buffer) { processor.processBlock (buffer, midi); }
};

// Each sample is uniform in [-amplitude, amplitude). The same seed gives the same buffer, which
// lets two runs be compared sample by sample.
juce::AudioBuffer<float> noise (int channels, int samples, float amplitude, int seed = 1)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}
} // namespace

// Only matching mono or stereo on a single bus is accepted. Different widths, a disabled input, a
// second bus or surround layouts are refused.
TEST (ProcessorBuses, OnlyMonoOrStereoWithMatchingInput)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    OstrelProcessor processor;
    using Layout = juce::AudioProcessor::BusesLayout;
    const struct
    {
        const char* name;
        Layout layout;
        bool supported;
    } rows[] = {
        { "mono/mono", { { Set::mono() }, { Set::mono() } }, true },
        { "stereo/stereo", { { Set::stereo() }, { Set::stereo() } }, true },
        { "stereo in, mono out", { { Set::stereo() }, { Set::mono() } }, false },
        { "mono in, stereo out", { { Set::mono() }, { Set::stereo() } }, false },
        { "input disabled", { { Set::disabled() }, { Set::stereo() } }, false },
        { "two input buses", { { Set::stereo(), Set::stereo() }, { Set::stereo() } }, false },
        { "5.1", { { Set::create5point1() }, { Set::create5point1() } }, false },
    };
    for (const auto& row : rows)
        EXPECT_EQ (processor.checkBusesLayoutSupported (row.layout), row.supported) << row.name;
}

TEST_F (ProcessorTest, ReportsLatencyOfTheOversamplingInForce)
{
    processor.prepareToPlay (48000.0, 256);
    EXPECT_EQ (processor.getLatencySamples(), 16) << "2x by default";

    const struct
    {
        float osIndex;
        int latency;
    } rows[] = { { 2.0f, 24 }, { 0.0f, 0 }, { 1.0f, 16 } };
    for (const auto& row : rows)
    {
        set ("os", row.osIndex);
        auto block = noise (2, 256, 0.1f);
        // A block is needed so the audio thread sees the new choice and publishes it. The wait
        // then allows up to 10 s for the message thread.
        run (block);
        // The audio thread only publishes; the message thread reports on its next timer tick,
        // which a loaded machine may run late.
        ostrel::test::pumpMessagesUntil ([this, &row] { return processor.getLatencySamples() == row.latency; }, 10000);
        EXPECT_EQ (processor.getLatencySamples(), row.latency) << "os index " << row.osIndex;
    }
}

TEST_F (ProcessorTest, InputLevelAndClipHold)
{
    makeTransparent();
    processor.prepareToPlay (48000.0, 64);

    juce::AudioBuffer<float> silence (2, 64);
    silence.clear();
    run (silence);
    // Silence reads as the -100 dB floor. A hold of 0 means nothing has clipped yet.
    EXPECT_EQ (processor.inputLevelDb(), -100.0f);
    EXPECT_EQ (processor.clipHoldUntilMs.load(), 0.0);

    juce::AudioBuffer<float> loud (2, 64);
    loud.clear();
    // A single sample at 0.99 is enough to set the clip hold, which lasts at least a second from
    // before the block.
    loud.setSample (0, 10, 0.99f);
    const auto before = juce::Time::getMillisecondCounterHiRes();
    run (loud);
    EXPECT_GE (processor.clipHoldUntilMs.load(), before + 1000.0);
    // This is the RMS over both channels, so 2 × 64 = 128 samples. 0.99 / √128 ≈ 0.0875, which is
    // about -21.2 dB.
    const auto expectedDb = 20.0f * std::log10 (std::sqrt (0.99f * 0.99f / 128.0f));
    EXPECT_NEAR (processor.inputLevelDb(), expectedDb, 1e-3f);

    // A block with no samples leaves what the panel shows alone.
    juce::AudioBuffer<float> empty (2, 0);
    run (empty);
    EXPECT_NEAR (processor.inputLevelDb(), expectedDb, 1e-3f);
}

TEST_F (ProcessorTest, ALongBlockEqualsTwoPreparedBlocks)
{
    // Both processors are prepared for 512 samples. One gets 1024 samples at once and the other
    // gets two blocks of 512. The outputs must match bit for bit. The values here are already
    // normalised, so 1.0 picks the last choice of stage and of oversampling.
    OstrelProcessor other;
    for (auto* p : { &processor, &other })
    {
        p->apvts.getParameter ("highBoost")->setValueNotifyingHost (0.6f);
        p->apvts.getParameter ("stage")->setValueNotifyingHost (1.0f);
        p->apvts.getParameter ("os")->setValueNotifyingHost (1.0f);
        p->prepareToPlay (44100.0, 512);
    }

    const auto input = noise (2, 1024, 0.5f);
    auto whole = input;
    run (whole);

    juce::AudioBuffer<float> first (2, 512), second (2, 512);
    for (int c = 0; c < 2; ++c)
    {
        first.copyFrom (c, 0, input, c, 0, 512);
        second.copyFrom (c, 0, input, c, 512, 512);
    }
    other.processBlock (first, midi);
    other.processBlock (second, midi);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1024; ++i)
        {
            const auto expected = i < 512 ? first.getSample (c, i) : second.getSample (c, i - 512);
            // The check is exact, not within a tolerance. Splitting the block may not change even
            // rounding.
            ASSERT_EQ (whole.getSample (c, i), expected) << "channel " << c << " sample " << i;
        }
}

TEST_F (ProcessorTest, BypassedBlockIsTheLatencyAlignedInput)
{
    // At 48 kHz with the default 2x oversampling, the reported latency is 16 samples.
    processor.prepareToPlay (48000.0, 480);
    const int latency = processor.getLatencySamples();
    ASSERT_EQ (latency, 16);

    // 20 ms of ramp, then the output is the input delayed by the reported latency.
    juce::AudioBuffer<float> ramp = noise (2, 480, 0.3f);
    // The first three blocks give the move into bypass time to settle. Only the fourth block is
    // checked.
    processor.processBlockBypassed (ramp, midi);
    processor.processBlockBypassed (ramp, midi);
    processor.processBlockBypassed (ramp, midi);

    const auto input = noise (2, 480, 0.3f, 7);
    auto block = input;
    processor.processBlockBypassed (block, midi);
    // The first latency samples still come from the block before, so the check starts at that
    // offset.
    for (int c = 0; c < 2; ++c)
        for (int i = latency; i < 480; ++i)
            ASSERT_NEAR (block.getSample (c, i), input.getSample (c, i - latency), 1e-6f) << c << ":" << i;
}

// A host's reset (a CLAP reset, the VST3 client's stop of processing) must leave nothing of what
// played before: silence in gives exact silence out, at once.
TEST_F (ProcessorTest, ResetClearsEveryTailAndTheMeters)
{
    // Unlisted entries in settings are null. The loop stops at the first null, so the first row
    // sets only "drive".
    const struct
    {
        const char* name;
        const char* settings[4];
        float values[4];
    } rows[] = {
        { "defaults (TUBE, 2x)", { "drive" }, { 3.0f } },
        { "IRON 4x, every band up, L/R", { "stage", "os", "lowBoost", "chan" }, { 2.0f, 2.0f, 10.0f, 1.0f } },
        { "CLEAN 1x, M/S, high boost", { "stage", "os", "highBoost", "chan" }, { 0.0f, 0.0f, 10.0f, 2.0f } },
    };
    constexpr int kBlock = 512;
    for (const auto& row : rows)
    {
        // Each row gets a new processor, so one row's settings and tail cannot reach the next row.
        OstrelProcessor fresh;
        for (int i = 0; i < 4 && row.settings[i] != nullptr; ++i)
        {
            auto* p = fresh.apvts.getParameter (row.settings[i]);
            p->setValueNotifyingHost (p->convertTo0to1 (row.values[i]));
        }
        fresh.prepareToPlay (48000.0, kBlock);
        auto loud = noise (2, kBlock, 0.9f);
        fresh.processBlock (loud, midi);
        fresh.processBlock (loud, midi);
        // Noise at amplitude 0.9 has an RMS of about 0.52, about -5.7 dB. That shows the meter
        // rose, so the reset has something to clear.
        ASSERT_GT (fresh.inputLevelDb(), -10.0f) << row.name;

        fresh.reset();
        EXPECT_EQ (fresh.inputLevelDb(), OstrelProcessor::kLevelFloorDb) << row.name;
        juce::AudioBuffer<float> silence (2, kBlock);
        silence.clear();
        fresh.processBlock (silence, midi);
        // The magnitude must be exactly zero. Any leftover tail, however small, fails the check.
        EXPECT_EQ (silence.getMagnitude (0, kBlock), 0.0f) << row.name << ": the old tail sounds after the reset";
    }
}

// A host may send a value that is not a number (VST3 normalised values arrive unchecked). It must
// change nothing the audio path does: the last finite value stays in force, and the next finite
// value takes over as usual. An infinite value never gets that far: the framework's parameters
// clamp it to their range's end, which is a value like any other.
TEST_F (ProcessorTest, ANonFiniteParameterValueChangesNothing)
{
    processor.prepareToPlay (48000.0, 256);
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* id;
        float before; // raw
        float after;  // raw, finite
    } rows[] = {
        { "drive", 7.0f, 2.0f }, { "output", -6.0f, 3.0f }, { "lowBoost", 4.0f, 9.0f }, { "stage", 2.0f, 0.0f },
        { "os", 2.0f, 0.0f },    { "lowFreq", 3.0f, 1.0f }, { "bypass", 1.0f, 0.0f },   { "chan", 2.0f, 1.0f },
    };
    // Each parameter meets all three bad values in turn, each time starting from a finite value
    // that is in force.
    for (const auto& row : rows)
        for (const float bad : { notANumber, infinity, -infinity })
        {
            const auto trace = std::string (row.id) + " = " + std::to_string (bad);
            set (row.id, row.before);
            auto block = noise (2, 256, 0.5f);
            run (block);

            // The bad value goes straight in as a normalised value, skipping set's conversion.
            processor.apvts.getParameter (row.id)->setValueNotifyingHost (bad);
            block = noise (2, 256, 0.5f, 2);
            run (block);
            // Only NaN must leave the value as it was. The infinities are clamped to an end of the
            // range, so only the output is checked for them.
            if (std::isnan (bad))
            {
                EXPECT_EQ (processor.parameterValue (row.id), row.before) << trace << ": the value moved";
            }
            EXPECT_TRUE (std::isfinite (block.getMagnitude (0, 256))) << trace;

            set (row.id, row.after);
            // 40 blocks of 256 samples is 10240 samples, about 213 ms at 48 kHz, for any smoothing
            // to reach the new value.
            for (int i = 0; i < 40; ++i)
            {
                block = noise (2, 256, 0.5f, 3 + i);
                run (block);
            }
            EXPECT_TRUE (std::isfinite (block.getMagnitude (0, 256))) << trace << ": poisoned for good";
            EXPECT_EQ (processor.parameterValue (row.id), row.after) << trace;
        }
}

TEST_F (ProcessorTest, BoolParameterSwitchSendsOnlyChanges)
{
    // Counts value changes and gesture starts that reach the host.
    struct Listener : juce::AudioProcessorListener
    {
        int changes = 0, gestures = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
    } listener;
    processor.addListener (&listener);

    processor.setBoolParameter ("delta", true);
    EXPECT_EQ (listener.changes, 1);
    EXPECT_EQ (listener.gestures, 1);
    // A repeat of the current value, or an id that does not exist, sends nothing.
    processor.setBoolParameter ("delta", true);
    processor.setBoolParameter ("noSuchParameter", true);
    EXPECT_EQ (listener.changes, 1) << "already on, or unknown: nothing goes to the host";
    // Turning delta off is a real change, so it is the second change the host sees.
    processor.switchDeltaOff();
    EXPECT_EQ (processor.parameterValue ("delta"), 0.0f);
    EXPECT_EQ (listener.changes, 2);
    processor.removeListener (&listener);
}

TEST_F (ProcessorTest, ProgramsAndNeutralState)
{
    EXPECT_GE (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), juce::String ("Init"));
    // An unknown id reads the same value as "lowFreq".
    EXPECT_EQ (processor.parameterValue ("noSuchId"), processor.parameterValue ("lowFreq"));
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_EQ (processor.getBypassParameter(), processor.apvts.getParameter ("bypass"));
}

// Each probe counts only while it exists. The first block at 609 runs outside any probe, so setup
// on the first call is not measured.
TEST_F (ProcessorTest, AudioPathAllocatesNothingAndTakesNoLock)
{
    processor.prepareToPlay (48000.0, 512);
    auto block = noise (2, 512, 0.5f);
    run (block);

    // Every kind of change the audio thread meets: oversampling, stage, channel mode, bypass,
    // delta, a long block, and the bypassed-block path.
    const struct
    {
        const char* id;
        float raw;
    } changes[] = { { "os", 2.0f },     { "stage", 2.0f }, { "chan", 2.0f }, { "autogain", 1.0f },
                    { "bypass", 1.0f }, { "delta", 1.0f }, { "os", 0.0f },   { "highBoost2", 8.0f },
                    { "eqin", 0.0f },   { "stage", 0.0f }, { "chan", 1.0f }, { "bypass", 0.0f } };

    // A block of 2000 samples, nearly four times the prepared 512, is included among the measured
    // paths.
    auto longBlock = noise (2, 2000, 0.5f);
    long allocations = 0, locks = 0;
    // The counts add up across all calls. Allocations are checked after each change, and locks
    // only at the end.
    const auto measure = [&] (auto&& processing)
    {
        ostrel::test::AudioPathProbe probe;
        processing();
        allocations += probe.counts().allocations;
        locks += probe.counts().locks;
    };
    for (const auto& change : changes)
    {
        // The change itself is the message thread's business; only the block is measured.
        set (change.id, change.raw);
        measure ([&] { run (block); });
        EXPECT_EQ (allocations, 0) << "after changing " << change.id;
    }
    measure (
        [&]
        {
            run (longBlock);
            processor.processBlockBypassed (block, midi);
        });
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (locks, 0);
}

TEST (AudioPathProbe, SeesAllocationsAndLocks)
{
    // The flag is false when a sanitizer owns those entry points, and then this test is skipped.
    if (!ostrel::test::kAudioPathProbeCounts)
        GTEST_SKIP() << "a sanitizer owns the allocator and lock entry points";
    std::mutex mutex;
    ostrel::test::AudioPathProbe probe;
    // Two checks prove the probe can see anything at all. A heap block of 16 floats must show up
    // as an allocation, and the lock_guard must show up as a lock.
    juce::HeapBlock<float> block (16);
    // Published through a volatile so that the compiler cannot drop the allocation.
    [[maybe_unused]] static void* volatile escaped = nullptr;
    escaped = block.get();
    const std::lock_guard<std::mutex> lock (mutex);
    EXPECT_GE (probe.counts().allocations, 1) << "the framework's heap blocks go straight to malloc";
    EXPECT_GE (probe.counts().locks, 1);
}

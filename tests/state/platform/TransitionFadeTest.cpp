/*
 * Tests for the fade that mutes the audio around a change. The test asks for the change with
 * raiseRequest, the fade acknowledges once the output is silent, and the test then stores the
 * token in applied, after which the fade holds silence and fades back in. FadeRig plays the audio
 * callback, calling beginBlock and then process on two channels, and runCycle counts the samples
 * in each phase. The tests check how the ramp and hold lengths follow the sample rate and latency,
 * the defaults for bad arguments, requests that overlap, bypassed and empty blocks, token
 * wrap-around, and that the audio calls neither allocate nor lock.
 */
#include "state/TransitionFade.h"

#include "tests/support/AudioPathProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
using kelvra::TransitionFade;

namespace TransitionConstants
{
// At 48 kHz the 40 ms come to 40 × 48 = 1920 held samples, and at 44.1 kHz to 1764, before the
// extra latency hold is added.
constexpr double holdMs = 40.0;
// A realistic host block length, used where whole blocks are processed.
constexpr int blockSize = 512;
// Far beyond any ramp or hold here; only keeps a broken fade from looping for ever.
constexpr int sampleLimit = 200000;
} // namespace TransitionConstants

// Drives the fade as the platform does, beginBlock and then process, on two channels.
class FadeRig
{
public:
    // The rig keeps a reference to the fade, so the fade must outlive it. extraHold is passed
    // through to process unchanged, and the tests read it as latency samples added to the hold.
    FadeRig (TransitionFade& f, double rate, int extraHold, double hold = TransitionConstants::holdMs)
        : fade (f)
        , sampleRate (rate)
        , extraHoldSamples (extraHold)
        , holdMs (hold)
    {
    }

    // One block of one sample; both channels carry `in` (the right one inverted) and must come
    // out scaled alike. Returns the left output.
    float sample (float in = 1.0f)
    {
        // The right channel gets the negated input. A gain shared by both channels then leaves the
        // two outputs exact negatives of each other, which the check below relies on.
        std::array<float, 2> frame { in, -in };
        std::array<float*, 2> channels { &frame[0], &frame[1] };
        fade.beginBlock (false);
        fade.process (channels.data(), 2, 1, sampleRate, extraHoldSamples, holdMs);
        EXPECT_EQ (frame[1], -frame[0]) << "the channels share one gain";
        return frame[0];
    }

    void block (std::vector<float>& left, std::vector<float>& right)
    {
        std::array<float*, 2> channels { left.data(), right.data() };
        fade.beginBlock (false);
        fade.process (channels.data(), 2, (int) left.size(), sampleRate, extraHoldSamples, holdMs);
    }

private:
    TransitionFade& fade;
    double sampleRate;
    int extraHoldSamples;
    double holdMs;
};

// The lengths of one whole fade, counted in samples: from the request to the first silent
// sample, the silence held once the change is applied, and the fade-in up to full gain.
struct Cycle
{
    // Samples counted while the gain is still above zero. The sample that brings it to zero is
    // included, so 48 kHz gives 241.
    int out = 0;
    // Silent samples after applied is stored, up to but not including the first sample that leaves
    // the gain above zero.
    int hold = 0;
    // Counts from the sample that ended the hold, so it includes that first fade-in step.
    int in = 0;
    // Stays empty when every check passes. A later fault overwrites an earlier one, so only the
    // last one is reported.
    std::string fault;
};

// Each call builds a fresh fade, so no state carries over between rows. Every loop stops at
// sampleLimit, so a fade that never closes or opens ends the run with wrong counts instead of
// hanging.
Cycle runCycle (double sampleRate, int extraHold, double holdMs = TransitionConstants::holdMs)
{
    TransitionFade fade;
    FadeRig rig (fade, sampleRate, extraHold, holdMs);
    Cycle cycle;
    const auto token = fade.raiseRequest();

    // An acknowledgement seen while the gain is still above zero means the message thread could
    // apply the change over audible output.
    while (fade.gain > 0.0f && cycle.out < TransitionConstants::sampleLimit)
    {
        if (fade.acknowledged.load() == token)
            cycle.fault = "acknowledged before the output was silent";
        rig.sample();
        ++cycle.out;
    }
    // The acknowledgement must already be there on the sample that reached zero gain, not some
    // samples later.
    if (fade.acknowledged.load() != token)
        cycle.fault = "not acknowledged on the first silent sample";

    // Waiting for the change: silence for as long as it takes.
    for (int i = 0; i < 100; ++i)
        if (rig.sample() != 0.0f)
            cycle.fault = "sound while waiting for the change";

    // Plays the message thread finishing the change: storing the acknowledged token in applied
    // starts the hold.
    fade.applied.store (token);
    // The sample is processed before the gain is read. The first sample after which the gain is
    // above zero therefore ends the loop without being counted as hold.
    while (cycle.hold < TransitionConstants::sampleLimit)
    {
        const float out = rig.sample();
        if (fade.gain > 0.0f)
            break;
        if (out != 0.0f)
            cycle.fault = "sound during the hold";
        ++cycle.hold;
    }

    // Starts at 1 for the sample that broke out of the hold. At 48 kHz, 480 steps of 1/480 then
    // give cycle.in = 480.
    cycle.in = 1;
    while (fade.gain < 1.0f && cycle.in < TransitionConstants::sampleLimit)
    {
        rig.sample();
        ++cycle.in;
    }
    // An exact 0.25 out means the gain is exactly 1.0, not just close to it.
    if (rig.sample (0.25f) != 0.25f)
        cycle.fault = "not open after the fade-in";
    return cycle;
}
} // namespace

// The ramps step by 1000 / (fs x 5) out and 1000 / (fs x 10) in, as floats. Accumulated in single
// precision the 240 steps of 1/240 at 48 kHz leave a residue above 0, so silence arrives on the
// 241st sample; the 960 steps in at 96 kHz fall just short of 1 in the same way.
TEST (TransitionFade, RampLengthsAndHoldFollowTheRateAndTheLatency)
{
    // At 44.1 kHz, 5 ms is 220.5 steps, so silence falls on sample 221. The hold is 1764 plus the
    // latency, for example 1764 + 16 = 1780, and the fade-in is 441. Only the hold changes with
    // latency.
    const struct
    {
        double rate;
        int extraHold;
        int out;
        int hold;
        int in;
    } rows[] = {
        { 44100.0, 0, 221, 1764, 441 }, { 44100.0, 16, 221, 1780, 441 }, { 44100.0, 24, 221, 1788, 441 },
        { 48000.0, 0, 241, 1920, 480 }, { 48000.0, 16, 241, 1936, 480 }, { 48000.0, 24, 241, 1944, 480 },
        { 96000.0, 0, 480, 3840, 961 }, { 96000.0, 16, 480, 3856, 961 }, { 96000.0, 24, 480, 3864, 961 },
    };
    for (const auto& row : rows)
    {
        const auto name = std::to_string ((int) row.rate) + " Hz, latency " + std::to_string (row.extraHold);
        // The fault is checked first, because the counts mean little if the order of phases was
        // wrong.
        const auto cycle = runCycle (row.rate, row.extraHold);
        EXPECT_EQ (cycle.fault, "") << name;
        EXPECT_EQ (cycle.out, row.out) << name << ": samples to silence";
        EXPECT_EQ (cycle.hold, row.hold) << name << ": samples held silent after the change";
        EXPECT_EQ (cycle.in, row.in) << name << ": samples to full gain";
    }
}

// A rate of zero, below zero or NaN must behave exactly like 44.1 kHz (221 and 1764). A negative
// hold time or latency counts as zero, so at 48 kHz with a -5 ms hold the fade opens right after
// the change and cycle.hold is 0.
TEST (TransitionFade, OutOfRangeRateAndHoldsFallBackToDefaults)
{
    const struct
    {
        const char* name;
        double rate;
        double holdMs;
        int extraHold;
        int out;
        int hold;
    } rows[] = {
        { "rate 0 is 44.1 kHz", 0.0, 40.0, 0, 221, 1764 },
        { "negative rate is 44.1 kHz", -48000.0, 40.0, 0, 221, 1764 },
        { "NaN rate is 44.1 kHz", std::numeric_limits<double>::quiet_NaN(), 40.0, 0, 221, 1764 },
        { "negative hold time is 0", 48000.0, -5.0, 0, 241, 0 },
        { "negative extra hold is 0", 48000.0, 40.0, -16, 241, 1920 },
        { "both negative", 48000.0, -5.0, -16, 241, 0 },
    };
    for (const auto& row : rows)
    {
        const auto cycle = runCycle (row.rate, row.extraHold, row.holdMs);
        EXPECT_EQ (cycle.fault, "") << row.name;
        EXPECT_EQ (cycle.out, row.out) << row.name << ": samples to silence";
        EXPECT_EQ (cycle.hold, row.hold) << row.name << ": samples held silent";
    }
}

// A fresh fade starts at gain 1 and must pass samples bit for bit. The tiny 1e-30 value, the
// negative values and those above 1 are compared exactly, so even multiplying by 1.0 must leave
// them unchanged.
TEST (TransitionFade, OpenFadeLeavesTheAudioUntouched)
{
    TransitionFade fade;
    std::vector<float> left { 0.3f, -1.5f, 1e-30f, 7.0f };
    std::vector<float> right { -0.3f, 2.0f, 0.0f, -7.0f };
    const auto leftIn = left;
    const auto rightIn = right;
    FadeRig (fade, 48000.0, 0).block (left, right);
    EXPECT_EQ (left, leftIn);
    EXPECT_EQ (right, rightIn);
    EXPECT_EQ (fade.gain, 1.0f);
}

// Real-sized blocks of noise through a whole cycle, with a second request arriving during the
// fade-in: the fade only ever scales by 0..1.
TEST (TransitionFade, OutputIsNeverLouderThanTheInput)
{
    TransitionFade fade;
    FadeRig rig (fade, 48000.0, 16);
    // A fixed seed makes any failing sample the same on every run.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-2.0f, 2.0f);
    std::vector<float> left (TransitionConstants::blockSize), right (TransitionConstants::blockSize);

    int first = 0;
    int second = 0;
    for (int blockIndex = 0; blockIndex < 60; ++blockIndex)
    {
        // Block 1 asks for the change, block 5 applies it, and by block 9 the 1936-sample hold
        // (1920 + 16) has started the fade-in.
        if (blockIndex == 1)
            first = fade.raiseRequest();
        if (blockIndex == 5)
            fade.applied.store (first);
        if (blockIndex == 9) // a quarter of the way into the fade-in
            second = fade.raiseRequest();
        if (blockIndex == 14)
            fade.applied.store (second);

        for (int i = 0; i < TransitionConstants::blockSize; ++i)
        {
            left[(size_t) i] = noise (random);
            right[(size_t) i] = noise (random);
        }
        const auto leftIn = left;
        const auto rightIn = right;
        rig.block (left, right);

        for (int i = 0; i < TransitionConstants::blockSize; ++i)
        {
            const auto at = "block " + std::to_string (blockIndex) + ", sample " + std::to_string (i);
            // ASSERT stops at the first louder sample, so a broken gain does not flood the log
            // with 30,000 failures.
            ASSERT_LE (std::abs (left[(size_t) i]), std::abs (leftIn[(size_t) i])) << at;
            ASSERT_LE (std::abs (right[(size_t) i]), std::abs (rightIn[(size_t) i])) << at;
        }
    }
    // The second request is the one acknowledged, and by block 60 its whole cycle has run, so the
    // gain is back at 1.
    EXPECT_EQ (fade.acknowledged.load(), second);
    EXPECT_EQ (fade.gain, 1.0f) << "open again at the end";
}

// The message thread never applies: after more than 0.25 s of silent output the audio side
// stops waiting, holds and fades back in, and the late change is not faded.
TEST (TransitionFade, SilenceLongerThanTheSettleTimeFadesBackIn)
{
    constexpr double rate = 48000.0;
    constexpr int fadeOut = 241;
    // The 12000 silent samples include the one that reached silence. Settling happens only on
    // sample 12001, once the silence is strictly longer than 0.25 s.
    constexpr int settleSamples = 12000; // 0.25 s at 48 kHz
    TransitionFade fade;
    FadeRig rig (fade, rate, 0);
    const auto token = fade.raiseRequest();

    for (int i = 0; i < fadeOut; ++i)
        rig.sample();
    ASSERT_EQ (fade.gain, 0.0f);
    ASSERT_EQ (fade.acknowledged.load(), token);

    // The sample that reached silence counts as the first silent one.
    for (int i = 1; i < settleSamples; ++i)
        ASSERT_EQ (rig.sample(), 0.0f) << "silent sample " << i;
    // settled starts at 0 and is still 0 after exactly 12000 silent samples.
    EXPECT_EQ (fade.settled, 0) << "still waiting after exactly 0.25 s";

    ASSERT_EQ (rig.sample(), 0.0f);
    EXPECT_EQ (fade.settled, token) << "settled once the silence exceeds 0.25 s";
    // The silence counter is reset when the fade settles, so a later wait starts from zero.
    EXPECT_EQ (fade.silentSamples, 0);

    int held = 0;
    while (rig.sample() == 0.0f && held < TransitionConstants::sampleLimit)
        ++held;
    // The hold after settling matches the 1920 samples that follow a normal apply. The 480 samples
    // after it bring the gain back to 1.
    EXPECT_EQ (held, 1920) << "holds as after an applied change";
    for (int i = 0; i < 480; ++i)
        rig.sample();
    EXPECT_EQ (fade.gain, 1.0f);

    fade.applied.store (token);
    // Once settled, storing the same token in applied does not start a second fade-out or hold:
    // the 0.5 passes at full gain.
    EXPECT_EQ (rig.sample (0.5f), 0.5f) << "the late change passes without a fade";
}

// beginBlock(true) marks a bypassed block. With a request pending, the gain drops straight to 0
// and the request is acknowledged at once, since nothing is audible. blockTokensValid is left
// false.
TEST (TransitionFade, BypassedBlockAcknowledgesAtOnceAndLaterBlocksStartSilent)
{
    TransitionFade fade;
    FadeRig rig (fade, 48000.0, 24);
    std::vector<float> left (TransitionConstants::blockSize, 1.0f), right (TransitionConstants::blockSize, 1.0f);
    const auto token = fade.raiseRequest();

    fade.beginBlock (true);
    EXPECT_EQ (fade.acknowledged.load(), token) << "acknowledged without a single faded sample";
    EXPECT_EQ (fade.gain, 0.0f);
    EXPECT_FALSE (fade.blockTokensValid);

    for (int blockIndex = 0; blockIndex < 3; ++blockIndex)
    {
        std::fill (left.begin(), left.end(), 1.0f);
        std::fill (right.begin(), right.end(), 1.0f);
        rig.block (left, right);
        // All-ones input must come out as all zeros, because the fade stays closed until applied
        // arrives.
        EXPECT_EQ (*std::max_element (left.begin(), left.end()), 0.0f) << "normal block " << blockIndex;
    }

    fade.applied.store (token);
    int held = 0;
    while (rig.sample() == 0.0f && held < TransitionConstants::sampleLimit)
        ++held;
    // 24 is this rig's latency, so the hold is 1920 + 24 = 1944.
    EXPECT_EQ (held, 1920 + 24) << "holds, then fades in";

    // Without a pending request a bypassed block opens the fade outright.
    fade.beginBlock (true);
    EXPECT_EQ (fade.gain, 1.0f);
    EXPECT_EQ (fade.acknowledged.load(), token);
}

// At 48 kHz the fade-in rises by 1/480 per sample and the fade-out falls by 1/240. A new request
// must turn the ramp around at the current gain instead of jumping to 1 or 0.
TEST (TransitionFade, NewRequestDuringFadeInTurnsBackFromTheCurrentGain)
{
    TransitionFade fade;
    FadeRig rig (fade, 48000.0, 0);
    const auto first = fade.raiseRequest();
    while (fade.gain > 0.0f)
        rig.sample();
    fade.applied.store (first);
    while (fade.gain < 0.5f)
        rig.sample();

    const float gainBefore = fade.gain;
    const float outBefore = rig.sample (1.0f);
    const float gainAtTurn = fade.gain;
    // Checks that the ramp is still rising, so the turn really happens in the middle of the
    // fade-in.
    ASSERT_GT (gainAtTurn, gainBefore) << "still fading in";

    const auto second = fade.raiseRequest();
    const float outAfter = rig.sample (1.0f);
    // The gain drops by one fade-out step from the level it had reached, with no reset.
    EXPECT_FLOAT_EQ (fade.gain, gainAtTurn - 1.0f / 240.0f) << "one fade-out step down from where it was";
    EXPECT_LT (outAfter, outBefore);
    EXPECT_GT (outAfter, 0.9f * outBefore) << "no jump at the turn";

    int samples = 1;
    while (fade.gain > 0.0f && samples < TransitionConstants::sampleLimit)
    {
        rig.sample();
        ++samples;
    }
    // From about 0.5, roughly 120 steps of 1/240 reach silence, which is well under the 241 needed
    // from full gain.
    EXPECT_LT (samples, 241) << "a shorter way down from half gain";
    EXPECT_EQ (fade.acknowledged.load(), second);
}

TEST (TransitionFade, NewRequestDuringTheHoldIsAcknowledgedAtOnce)
{
    TransitionFade fade;
    FadeRig rig (fade, 48000.0, 0);
    const auto first = fade.raiseRequest();
    while (fade.gain > 0.0f)
        rig.sample();
    fade.applied.store (first);
    for (int i = 0; i < 100; ++i)
        rig.sample();
    ASSERT_EQ (fade.gain, 0.0f) << "holding";

    // The output is already silent during the hold, so the new request needs no fade. It is
    // acknowledged on the very next sample.
    const auto second = fade.raiseRequest();
    EXPECT_EQ (rig.sample(), 0.0f);
    EXPECT_EQ (fade.acknowledged.load(), second);
    fade.applied.store (second);
    int held = 0;
    while (rig.sample() == 0.0f && held < TransitionConstants::sampleLimit)
        ++held;
    // The hold counts again from zero after the second change and runs the full 1920 samples.
    EXPECT_EQ (held, 1920) << "the hold starts again in full";
}

TEST (TransitionFade, EmptyBlockChangesNothingButTheTokenCopies)
{
    // Holds the fields that an empty block must not change. blockRequested and blockApplied are
    // left out, because beginBlock refreshes those.
    struct Snapshot
    {
        float gain;
        std::int32_t acknowledged, settled, holdSamples;
        std::int64_t silentSamples;
        bool operator== (const Snapshot& o) const
        {
            return gain == o.gain && acknowledged == o.acknowledged && settled == o.settled &&
                   holdSamples == o.holdSamples && silentSamples == o.silentSamples;
        }
    };
    const auto snapshot = [] (const TransitionFade& f) {
        return Snapshot { f.gain, f.acknowledged.load(), f.settled, f.holdSamples, f.silentSamples };
    };

    const struct
    {
        const char* name;
        int samplesAfterRequest; // -1: no request
        int samplesAfterApply;   // -1: not applied
    } rows[] = {
        { "open", -1, -1 },      { "fading out", 100, -1 },  { "silent", 400, -1 },
        { "holding", 400, 100 }, { "fading in", 400, 2000 },
    };
    for (const auto& row : rows)
    {
        TransitionFade fade;
        FadeRig rig (fade, 48000.0, 16);
        if (row.samplesAfterRequest >= 0)
        {
            const auto token = fade.raiseRequest();
            for (int i = 0; i < row.samplesAfterRequest; ++i)
                rig.sample();
            if (row.samplesAfterApply >= 0)
            {
                fade.applied.store (token);
                for (int i = 0; i < row.samplesAfterApply; ++i)
                    rig.sample();
            }
        }

        const auto before = snapshot (fade);
        fade.beginBlock (false);
        // beginBlock copies the current requested and applied tokens into the per-block fields,
        // whatever state the fade is in.
        EXPECT_EQ (fade.blockRequested, fade.requested.load()) << row.name;
        EXPECT_EQ (fade.blockApplied, fade.applied.load()) << row.name;
        std::array<float, 1> left {}, right {};
        std::array<float*, 2> channels { left.data(), right.data() };
        // A zero sample count must be a no-op for gain, tokens, hold and silence counters.
        fade.process (channels.data(), 2, 0, 48000.0, 16, TransitionConstants::holdMs);
        EXPECT_TRUE (snapshot (fade) == before) << row.name;
        // blockTokensValid ends up false after an empty block, as it does after a bypassed block.
        EXPECT_FALSE (fade.blockTokensValid) << row.name;
    }
}

// tokenReached treats the 32-bit tokens as a counter that wraps. It is true when acknowledged
// minus waitToken, taken modulo 2^32, is zero or positive. For example, min minus max is 1, so min
// counts as reached.
TEST (TransitionFade, TokensCompareAcrossTheWrap)
{
    constexpr auto max = std::numeric_limits<std::int32_t>::max();
    constexpr auto min = std::numeric_limits<std::int32_t>::min();
    const struct
    {
        const char* name;
        std::int32_t acknowledged;
        std::int32_t waitToken;
        bool reached;
    } rows[] = {
        { "equal", 5, 5, true },
        { "one later", 6, 5, true },
        { "one earlier", 4, 5, false },
        { "at the top", max, max, true },
        { "wrapped past the top", min, max, true },
        { "two past the top", min + 1, max - 1, true },
        { "still below the top", max, min, false },
        { "minus one before zero", -1, 0, false },
        { "zero after minus one", 0, -1, true },
        { "half the range ahead", min, 0, false },
        { "just under half the range ahead", max, 0, true },
    };
    for (const auto& row : rows)
        EXPECT_EQ (kelvra::tokenReached (row.acknowledged, row.waitToken), row.reached) << row.name;

    EXPECT_EQ (kelvra::tokenDifference (min, max), 1);
    EXPECT_EQ (kelvra::tokenDifference (max, min), -1);
    // 0 minus min is 2^31, which wraps back to min. It is the only difference whose negation
    // cannot be represented.
    EXPECT_EQ (kelvra::tokenDifference (0, min), min) << "the one difference without a positive twin";
}

TEST (TransitionFade, FullCycleAcrossTheTokenWrap)
{
    constexpr auto max = std::numeric_limits<std::int32_t>::max();
    TransitionFade fade;
    // All tokens start at max, so the next raiseRequest wraps.
    fade.requested.store (max);
    fade.applied.store (max);
    fade.acknowledged.store (max);
    fade.settled = max;
    FadeRig rig (fade, 48000.0, 0);

    const auto token = fade.raiseRequest();
    // Incrementing past max wraps to min. Plain signed comparison would then see the new request
    // as behind the acknowledged max, which tokenReached must not do.
    EXPECT_EQ (token, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ (fade.requested.load(), token);
    EXPECT_FALSE (kelvra::tokenReached (fade.acknowledged.load(), token));

    for (int i = 0; i < 241; ++i)
        rig.sample();
    EXPECT_TRUE (kelvra::tokenReached (fade.acknowledged.load(), token));
    fade.applied.store (token);
    // The 1920-sample hold plus the 480-sample fade-in brings the gain back to exactly 1.
    for (int i = 0; i < 1920 + 480; ++i)
        rig.sample();
    EXPECT_EQ (fade.gain, 1.0f);
}

TEST (TransitionFade, AudioHalfAllocatesAndLocksNothing)
{
    TransitionFade fade;
    FadeRig rig (fade, 48000.0, 24);
    // The buffers and the request are set up before the probe exists, so only the work inside the
    // loop is counted.
    std::vector<float> left (64, 0.5f), right (64, 0.5f);
    const auto token = fade.raiseRequest();

    ostrel::test::AudioPathCounts counts;
    {
        const ostrel::test::AudioPathProbe probe;
        for (int blockIndex = 0; blockIndex < 150; ++blockIndex)
        {
            // The loop covers a fade-out, an apply at block 20, the hold and fade-in, and a
            // bypassed beginBlock at block 100.
            if (blockIndex == 20)
                fade.applied.store (token);
            if (blockIndex == 100)
                fade.beginBlock (true);
            rig.block (left, right);
        }
        counts = probe.counts();
    }
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.locks, 0);
}

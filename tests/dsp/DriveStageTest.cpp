#include "dsp/DriveStage.h"
#include "TestSignals.h"
#include "VectorTargets.h"
#include "dsp/VectorTanh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

using kelvra::dsp::DriveStage;
namespace test = kelvra::dsp::test;

namespace
{
namespace DriveConstants
{
constexpr double rate = 96000.0; // 48 kHz at 2x
constexpr bool tube = false;
constexpr bool iron = true;
constexpr float bias = 0.12f;     // the shaper's, for the reference below
constexpr int length = 60000;     // long enough for two drive glides to settle
constexpr int firstChange = 2000; // where the reference drive moves, in samples
constexpr int secondChange = 26000;
constexpr float roundingSpread = 1e-5f; // largest difference from the library tanh's output (about 1)
} // namespace DriveConstants

DriveStage prepared (float drive, bool iron, double rate = DriveConstants::rate)
{
    DriveStage stage;
    stage.prepare (rate);
    stage.setDrive (drive, iron);
    return stage;
}

std::vector<float> processMono (DriveStage& stage, std::vector<float> signal)
{
    float* channels[] = { signal.data() };
    stage.process (channels, 1, (int) signal.size());
    return signal;
}

std::string name (float drive, bool iron)
{
    return std::string (iron ? "IRON" : "TUBE") + " at drive " + std::to_string (drive);
}

using Channels = std::array<std::vector<float>, 2>;

// Music-like material: a loud low tone and a quieter high one with noise, each channel its own.
Channels referenceSignal()
{
    Channels signal;
    const auto lowTone = test::sine (70.0, DriveConstants::rate, 0.9f, DriveConstants::length);
    const auto highTone = test::sine (2300.0, DriveConstants::rate, 0.4f, DriveConstants::length);
    const auto left = test::noise (0.3f, DriveConstants::length, 1);
    const auto right = test::noise (0.6f, DriveConstants::length, 2);
    for (size_t i = 0; i < (size_t) DriveConstants::length; ++i)
    {
        signal[0].push_back (lowTone[i] + left[i]);
        signal[1].push_back (highTone[i] + right[i]);
    }
    return signal;
}

// Blocks of many lengths, so that pieces, whole vectors and remainders fall everywhere.
constexpr int kBlockLengths[] = { 1, 7, 64, 255, 256, 257, 600, 1024, 3, 513 };

// Runs signal through process (a DriveStage's or the reference's) block by block, from drive 2 to
// 9 and later to 4, each change taking effect at the first block boundary after its sample.
template <typename Process>
Channels render (bool iron, int numChannels, Process&& process)
{
    auto signal = referenceSignal();
    DriveStage stage = prepared (2.0f, iron);
    size_t blockIndex = 0;
    bool movedOnce = false;
    bool movedTwice = false;
    for (int start = 0; start < DriveConstants::length;)
    {
        const int count =
            std::min (kBlockLengths[blockIndex++ % std::size (kBlockLengths)], DriveConstants::length - start);
        if (!movedOnce && start >= DriveConstants::firstChange)
        {
            stage.setDrive (9.0f, iron);
            movedOnce = true;
        }
        if (!movedTwice && start >= DriveConstants::secondChange)
        {
            stage.setDrive (4.0f, iron);
            movedTwice = true;
        }
        float* channels[] = { signal[0].data() + start, signal[1].data() + start };
        process (stage, channels, numChannels, count);
        start += count;
    }
    return signal;
}

void stageProcess (DriveStage& stage, float* const* channels, int numChannels, int count)
{
    stage.process (channels, numChannels, count);
}

// The stage as one loop over the samples, the form it was first written in, with the tanh passed
// in. The vector passes must keep every other operation and its order.
template <typename Tanh>
void referenceProcess (DriveStage& s, float* const* channels, int numChannels, int numSamples, Tanh&& tanhOf)
{
    const float biasOut = tanhOf (DriveConstants::bias);
    for (int i = 0; i < numSamples; ++i)
    {
        s.driveGain += (s.driveGainTarget - s.driveGain) * s.k;
        s.ironAmount += (s.ironAmountTarget - s.ironAmount) * s.k;
        const float normalise = 1.0f / (s.driveGain * (1.0f - biasOut * biasOut));
        for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
        {
            float& sample = channels[ch][i];
            const float u = (tanhOf (s.driveGain * sample + DriveConstants::bias) - biasOut) * normalise;
            const float v = s.dcPole * s.blocked[ch] + (u - s.shaped[ch]);
            s.shaped[ch] = u;
            s.blocked[ch] = v;
            if (!s.ironOn)
            {
                sample = v;
                continue;
            }
            float& l = s.low[ch];
            float& z = s.tone[ch];
            l = l + (v - l) * s.lowCoefficient;
            z = z + ((tanhOf (s.ironAmount * l) / s.ironAmount - l + v) - z) * s.toneCoefficient;
            sample = z;
        }
    }
}
} // namespace

TEST (DriveStage, QuietSignalsKeepTheirLevelAtAnyDrive)
{
    const int count = (int) DriveConstants::rate;
    const auto input = test::sine (1000.0, DriveConstants::rate, 0.001f, count);
    for (const bool character : { DriveConstants::tube, DriveConstants::iron })
        for (const float drive : { 0.0f, 3.0f, 10.0f })
        {
            auto stage = prepared (drive, character);
            const auto out = processMono (stage, input);
            const double gainDb = test::toDb (test::rms (out, (size_t) count / 2, (size_t) count) /
                                              test::rms (input, (size_t) count / 2, (size_t) count));
            EXPECT_NEAR (gainDb, 0.0, 0.1) << name (drive, character);
        }
}

TEST (DriveStage, SlopeAtTheOriginIsUnityAtAnyDrive)
{
    // The first output sample of a small step is the shaper's own output (the blocker has no
    // history yet): (tanh(g x + b) - tanh(b)) / (g (1 - tanh(b)^2)), which is x to first order.
    constexpr float step = 1e-3f;
    for (const float drive : { 0.0f, 3.0f, 5.0f, 10.0f })
        for (const float x : { step, -step })
        {
            auto stage = prepared (drive, DriveConstants::tube);
            const auto out = processMono (stage, { x });
            EXPECT_NEAR (out[0] / x, 1.0f, 2e-3f) << name (drive, DriveConstants::tube) << ", step " << x;
        }
}

TEST (DriveStage, LoudSignalAtFullDriveIsCompressed)
{
    const int count = (int) DriveConstants::rate;
    const auto input = test::sine (1000.0, DriveConstants::rate, 1.0f, count);
    auto stage = prepared (10.0f, DriveConstants::tube);
    const auto out = processMono (stage, input);
    const double gainDb = test::toDb (test::rms (out, (size_t) count / 2, (size_t) count) /
                                      test::rms (input, (size_t) count / 2, (size_t) count));
    EXPECT_LT (gainDb, -10.0) << "a full-scale sine at drive 10 should lose level to saturation";
}

TEST (DriveStage, SilenceGivesExactSilence)
{
    const std::vector<float> silence (4096, 0.0f);
    for (const bool character : { DriveConstants::tube, DriveConstants::iron })
        for (const float drive : { 0.0f, 3.0f, 10.0f })
        {
            auto stage = prepared (drive, character);
            EXPECT_EQ (processMono (stage, silence), silence) << name (drive, character);
        }
}

TEST (DriveStage, DcOffsetDecaysThroughTheBlocker)
{
    // 4 Hz: the offset falls by exp(-2 pi 4 t), about 3.5e-6 after half a second.
    const auto input = std::vector<float> ((size_t) DriveConstants::rate / 2, 0.1f);
    for (const bool character : { DriveConstants::tube, DriveConstants::iron })
    {
        auto stage = prepared (3.0f, character);
        const auto out = processMono (stage, input);
        EXPECT_GT (std::abs (out.front()), 0.05f) << name (3.0f, character);
        EXPECT_LT (std::abs (out.back()), 1e-5f) << name (3.0f, character);
    }
}

TEST (DriveStage, IronToneLowPassSitsAtNearNyquistButAtMost28kHz)
{
    struct Case
    {
        int factor;
        double expectedHz;
    };
    const Case cases[] = { { 1, 19845.0 }, { 2, 28000.0 }, { 4, 28000.0 } };

    for (const auto& c : cases)
    {
        const double rate = 44100.0 * c.factor;
        const auto stage = prepared (3.0f, DriveConstants::iron, rate);
        const double cornerHz = -std::log (1.0 - (double) stage.toneCoefficient) * rate / (2.0 * test::kPi);
        EXPECT_NEAR (cornerHz, c.expectedHz, 0.5) << "44.1 kHz at " << c.factor << "x";
    }
}

TEST (DriveStage, IronSaturatesTheLowBandAndLeavesTheHighs)
{
    // At full drive a loud 60 Hz tone loses level to the low band's saturation; a 3 kHz tone
    // passes the low band by and only meets the output low-pass far above it.
    struct Case
    {
        double frequencyHz;
        double minDb; // IRON against TUBE
        double maxDb;
    };
    const Case cases[] = { { 60.0, -2.0, -0.5 }, { 3000.0, -0.1, 0.0 } };

    const int count = (int) DriveConstants::rate;
    for (const auto& c : cases)
    {
        const auto input = test::sine (c.frequencyHz, DriveConstants::rate, 1.0f, count);
        auto tube = prepared (10.0f, DriveConstants::tube);
        auto iron = prepared (10.0f, DriveConstants::iron);
        const auto tubeOut = processMono (tube, input);
        const auto ironOut = processMono (iron, input);
        const double differenceDb = test::toDb (test::rms (ironOut, (size_t) count / 2, (size_t) count) /
                                                test::rms (tubeOut, (size_t) count / 2, (size_t) count));
        EXPECT_GE (differenceDb, c.minDb) << c.frequencyHz << " Hz";
        EXPECT_LE (differenceDb, c.maxDb) << c.frequencyHz << " Hz";
    }
}

TEST (DriveStage, MatchesTheSampleBySampleFormulaBitForBit)
{
    // Through gliding and steady drive, in blocks of every length, mono and stereo: only the
    // passes are new, not the arithmetic.
    for (const bool character : { DriveConstants::tube, DriveConstants::iron })
        for (const int numChannels : { 1, 2 })
        {
            const auto out = render (character, numChannels, stageProcess);
            const auto expected = render (
                character, numChannels,
                [] (DriveStage& s, float* const* channels, int n, int count)
                { referenceProcess (s, channels, n, count, [] (float x) { return kelvra::dsp::vectorTanh (x); }); });
            for (int c = 0; c < numChannels; ++c)
                EXPECT_TRUE (test::sameBits (out[(size_t) c], expected[(size_t) c]))
                    << name (9.0f, character) << ", channel " << c << " of " << numChannels;
        }
}

TEST (DriveStage, DiffersFromTheLibraryTanhOnlyByRounding)
{
    // The two tanh routines differ by an ulp here and there; from the first difference on, the
    // blocker's pole, 0.9997 per sample, sums the two paths' own rounding apart over thousands of
    // samples, so the outputs part by some tens of ulps, no more.
    for (const bool character : { DriveConstants::tube, DriveConstants::iron })
    {
        const auto out = render (character, 2, stageProcess);
        const auto library =
            render (character, 2,
                    [] (DriveStage& s, float* const* channels, int n, int count)
                    { referenceProcess (s, channels, n, count, [] (float x) { return std::tanh (x); }); });
        for (size_t c = 0; c < 2; ++c)
        {
            float largest = 0.0f;
            for (size_t i = 0; i < out[c].size(); ++i)
                largest = std::max (largest, std::abs (out[c][i] - library[c][i]));
            EXPECT_LT (largest, DriveConstants::roundingSpread) << name (9.0f, character) << ", channel " << c;
        }
    }
}

TEST (DriveStage, GlideComesToRestAndStaysThere)
{
    // Once an update leaves the gain unchanged the stage stops updating it; the reference render
    // ends after both glides have come to rest this way.
    auto stage = prepared (2.0f, DriveConstants::iron);
    stage.setDrive (9.0f, DriveConstants::iron);
    std::vector<float> block ((size_t) DriveConstants::length, 0.0f);
    float* channels[] = { block.data() };
    stage.process (channels, 1, DriveConstants::secondChange - DriveConstants::firstChange);
    EXPECT_EQ (stage.driveGain + (stage.driveGainTarget - stage.driveGain) * stage.k, stage.driveGain);
    EXPECT_EQ (stage.ironAmount + (stage.ironAmountTarget - stage.ironAmount) * stage.k, stage.ironAmount);
    EXPECT_NEAR (stage.driveGain, stage.driveGainTarget, 1e-4f * stage.driveGainTarget);
}

TEST (DriveStage, EveryVectorTargetGivesTheSameBits)
{
    for (const bool character : { DriveConstants::tube, DriveConstants::iron })
    {
        Channels reference;
        ostrel::test::forEachVectorTarget (
            [&] (const std::string& target)
            {
                ASSERT_EQ (std::string (kelvra::dsp::vectorTarget()), target);
                const auto out = render (character, 2, stageProcess);
                if (reference[0].empty())
                {
                    reference = out;
                    return;
                }
                for (size_t c = 0; c < 2; ++c)
                    EXPECT_TRUE (test::sameBits (out[c], reference[c])) << name (9.0f, character) << " on " << target;
            });
    }
}

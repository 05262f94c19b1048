/*
 * Feeds audio through the built VST3 module by way of the shared module fixture and checks what
 * comes back. One test processes a single block of noise and checks its level and that it changed.
 * Another runs each combination of settings, rate and channel count through a fixed run of signal
 * segments cut into ever-changing block sizes, and stops at the first sample that is neither
 * normal nor zero. The last replays a sine run with a NaN handed to one parameter halfway through
 * and compares it sample by sample with a clean run. Both looping tests call reload, then prepare,
 * then setParameters before processing.
 */
#include "tests/formats/vst3/ModuleFixture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
using ostrel::test::Vst3ModuleTest;

// Passed to prepare as the largest block; the largest entry below equals it, and blocks are cut to
// what is left of a segment, so no block exceeds it.
constexpr int kMaxBlock = 4096;
// Block sizes in the order a run uses them: odd and tiny ones between the usual sizes, so every
// size follows a different one.
const std::vector<int> kBlockSizes { 1, 7, 64, 511, 4096, 3, 1000, 128, 2, 333 };

// For example 44100, 2 and "defaults" give "44.1 kHz, stereo, defaults"; any count other than 1
// reads as stereo.
juce::String describe (double rate, int channels, const char* settings)
{
    return juce::String (rate / 1000.0, 1) + " kHz, " + (channels == 1 ? "mono" : "stereo") + ", " + settings;
}

// First sample that is not a normal number or zero, as "channel c sample i = v"; empty when clean.
juce::String firstBadSample (const juce::AudioBuffer<float>& audio, int offset)
{
    // Scans one channel fully before the next, so a bad sample in channel 0 is reported ahead of
    // an earlier one in channel 1.
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const float v = audio.getSample (c, i);
            const auto kind = std::fpclassify (v);
            // Subnormals, infinities and NaN all fail here; the label only tells subnormal from
            // not finite.
            if (kind != FP_NORMAL && kind != FP_ZERO)
                return "channel " + juce::String (c) + " sample " + juce::String (offset + i) + " = " +
                       juce::String (v, 10) + (kind == FP_SUBNORMAL ? " (subnormal)" : " (not finite)");
        }
    return {};
}

struct Segment
{
    const char* name;
    double seconds;
    // Fills one sample of one channel; index counts from the segment's start.
    std::function<float (juce::Random&, int channel, int index)> sample;
};

// Silence at the end follows full scale on purpose: the decaying filter states are where
// subnormal numbers would appear.
std::vector<Segment> segments (double rate)
{
    constexpr float kNoiseLevel = 0.5f;
    constexpr double kSquareHz = 441.0;
    // At 44100 Hz this is 44100 / 441 / 2 = 50 samples, and at 96000 Hz 108.8 rounds to 109; the
    // max keeps it at least 1 so the division in the lambda cannot be by zero.
    const auto squareHalfPeriod = std::max (1, (int) std::lround (rate / kSquareHz / 2.0));
    return {
        { "silence", 0.25, [] (juce::Random&, int, int) { return 0.0f; } },
        { "white noise", 0.25, [] (juce::Random& r, int, int) { return kNoiseLevel * (2.0f * r.nextFloat() - 1.0f); } },
        { "full-scale square", 0.25,
          [squareHalfPeriod] (juce::Random&, int, int i) { return (i / squareHalfPeriod) % 2 == 0 ? 1.0f : -1.0f; } },
        { "full-scale random signs", 0.25, [] (juce::Random& r, int, int) { return r.nextBool() ? 1.0f : -1.0f; } },
        { "silence after full scale", 0.5, [] (juce::Random&, int, int) { return 0.0f; } },
    };
}
} // namespace

TEST_F (Vst3ModuleTest, ProcessesABlockOfAudio)
{
    constexpr int kBlock = 4800; // 100 ms at 48 kHz
    ASSERT_TRUE (plugin->prepare (48000.0, kBlock, 2));

    juce::Random random (1);
    juce::AudioBuffer<float> audio (2, kBlock);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kBlock; ++i)
            audio.setSample (c, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));
    const juce::AudioBuffer<float> input (audio);

    plugin->process (audio);

    EXPECT_TRUE (firstBadSample (audio, 0).isEmpty()) << firstBadSample (audio, 0);
    // The default settings colour the sound but keep its level within a few dB, and the latency
    // alone moves every sample: silence or an untouched buffer means the audio never arrived.
    const float inputRms = input.getRMSLevel (0, 0, kBlock), outputRms = audio.getRMSLevel (0, 0, kBlock);
    // Channel 0 only: its RMS must lie within a factor of four of the input's, about ±12 dB.
    EXPECT_GT (outputRms, 0.25f * inputRms);
    EXPECT_LT (outputRms, 4.0f * inputRms);

    float largestChange = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kBlock; ++i)
            largestChange = std::max (largestChange, std::abs (audio.getSample (c, i) - input.getSample (c, i)));
    EXPECT_GT (largestChange, 0.01f) << "the output is the input";
}

TEST_F (Vst3ModuleTest, OutputIsFiniteAndNeverSubnormal)
{
    const struct
    {
        const char* name;
        const char* settings;
    } settingRows[] = {
        { "defaults", "" },
        { "every band up, 4x IRON, L/R",
          "os=4x stage=IRON drive=10 chan=L/R output=+12 highBw=0 lowBoost=10 lowAtten=10 highBoost=10 "
          "highAtten=10 lmPeak=10 dip=10 hmPeak=10 air=10 lowBoost2=10 highBoost2=10 lmPeak2=10 hmPeak2=10 air2=10" },
    };
    const double rates[] = { 44100.0, 48000.0, 96000.0 };
    const int channelCounts[] = { 1, 2 };

    for (const auto& settings : settingRows)
        for (const double rate : rates)
            for (const int channels : channelCounts)
            {
                const auto run = describe (rate, channels, settings.name);
                SCOPED_TRACE (run);
                reload();
                ASSERT_TRUE (plugin->prepare (rate, kMaxBlock, channels)) << run;
                setParameters (settings.settings);

                // Seeded again for each combination, so every combination hears the same noise and
                // random signs.
                juce::Random random (7);
                size_t nextBlock = 0;
                for (const auto& segment : segments (rate))
                {
                    // For example, 0.25 s at 44100 Hz is 11025 samples.
                    const int length = (int) std::lround (segment.seconds * rate);
                    for (int done = 0; done < length;)
                    {
                        // nextBlock is never reset between segments, so the cycle runs on across
                        // them. At 44.1 kHz the first segment takes one full cycle (6145 samples),
                        // then 1, 7, 64, 511, 4096 and 3, and ends with 1000 cut to the 198 left.
                        const int blockSize = std::min (kBlockSizes[nextBlock++ % kBlockSizes.size()], length - done);
                        juce::AudioBuffer<float> block (channels, blockSize);
                        for (int c = 0; c < channels; ++c)
                            for (int i = 0; i < blockSize; ++i)
                                block.setSample (c, i, segment.sample (random, c, done + i));

                        plugin->process (block);

                        // Offset by done so the reported sample index is counted within the
                        // segment.
                        const auto bad = firstBadSample (block, done);
                        ASSERT_TRUE (bad.isEmpty())
                            << run << ", " << segment.name << ", block of " << blockSize << ": " << bad;
                        done += blockSize;
                    }
                }
            }
}

// VST3 hands the plug-in normalised values unchecked. One that is not a number must change
// nothing: the tone plays on exactly as it would have, during and after.
TEST_F (Vst3ModuleTest, AHostValueThatIsNotANumberChangesNothing)
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 512;
    constexpr int kBlocks = 40;
    constexpr const char* kSettings = "drive=8 stage=IRON os=4x output=-6 lowBoost=5 chan=L/R";

    const auto play = [this, kSettings] (const char* nanFor)
    {
        // Each play starts from a reload, so the reference run and each NaN run begin alike;
        // nanFor null gives the reference.
        reload();
        EXPECT_TRUE (plugin->prepare (kRate, kBlock, 2));
        setParameters (kSettings);
        std::vector<float> output;
        juce::AudioBuffer<float> audio (2, kBlock);
        for (int b = 0; b < kBlocks; ++b)
        {
            // Set at block 20 of 40, before that block's audio is filled, so samples both during
            // and after the NaN are compared.
            if (nanFor != nullptr && b == kBlocks / 2)
                plugin->findParameter (nanFor)->setValue (std::numeric_limits<float>::quiet_NaN());
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < kBlock; ++i)
                    audio.setSample (c, i, 0.3f * std::sin (0.02f * (float) (b * kBlock + i) * (float) (c + 1)));
            plugin->process (audio);
            // Left then right for each block, 2 × 512 × 40 = 40960 values per play.
            output.insert (output.end(), audio.getReadPointer (0), audio.getReadPointer (0) + kBlock);
            output.insert (output.end(), audio.getReadPointer (1), audio.getReadPointer (1) + kBlock);
        }
        return output;
    };

    const auto reference = play (nullptr);
    for (const char* id : { "drive", "output", "lowBoost", "stage", "os", "chan", "bypass", "autogain" })
    {
        const auto output = play (id);
        ASSERT_EQ (output.size(), reference.size());
        size_t firstDifference = output.size();
        for (size_t i = 0; i < output.size() && firstDifference == output.size(); ++i)
            if (!(output[i] == reference[i]))
                firstDifference = i;
        EXPECT_EQ (firstDifference, output.size())
            << id << ": sample " << firstDifference << " is " << output[firstDifference] << " instead of "
            << reference[firstDifference];
    }
}

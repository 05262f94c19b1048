// Audio through the built OSTREL.clap: buffers in place and apart, sample-accurate parameter
// changes without allocation, every block size and rate, and the same sound as OSTREL.vst3.

#include "ClapModuleFixture.h"
#include "tests/support/AudioPathProbe.h"

#include "tools/host/HostedPlugin.h"

namespace
{
using ostrel::test::Audio;
using ostrel::test::ClapModuleTest;
using ostrel::test::idOf;

// Settings that put every stage of the signal path to work.
void addHotSettings (ostrel::host::ClapEventList& in)
{
    const struct
    {
        const char* id;
        double value;
    } settings[] = { { "os", 2 },         { "stage", 2 },   { "drive", 10 },     { "lowBoost", 10 },
                     { "highBoost", 10 }, { "lmPeak", 10 }, { "air", 10 },       { "dip", 6 },
                     { "autogain", 1 },   { "chan", 2 },    { "highBoost2", 8 }, { "output", 12 } };
    for (const auto& setting : settings)
        in.addParamValue (0, idOf (setting.id), setting.value);
}

// The first sample at which two equally long signals differ, or their length.
std::size_t firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    // std::mismatch walks b alongside a, so b must be at least as long as a; with a = {1, 2, 3}
    // and b = {1, 5, 3} it stops at index 1, and with no difference it returns a.size().
    return (std::size_t) std::distance (a.begin(), std::mismatch (a.begin(), a.end(), b.begin()).first);
}
} // namespace

TEST_F (ClapModuleTest, ProcessesInPlaceAndBetweenSeparateBuffersAlike)
{
    // The fixture's instance processes each buffer in place through run; the second instance,
    // apart, reads from one buffer and writes into another, so the two paths can be compared block
    // by block.
    start();
    ostrel::host::ClapHost apart;
    std::string error;
    ASSERT_TRUE (apart.create (ostrel::test::builtClapModule(), ostrel::test::kPluginId, error)) << error;
    ASSERT_TRUE (apart.activate (48000.0, 1, 512));
    ASSERT_TRUE (apart.startProcessing());

    for (unsigned block = 0; block < 4; ++block)
    {
        Audio inPlace (512);
        // Both instances get the same noise, because each block reseeds the noise with the block's
        // number.
        inPlace.fillNoise (0.5f, block);
        Audio input (512);
        input.fillNoise (0.5f, block);
        // A copy of the input, taken before processing, to show that the instance writing into a
        // separate output never writes back into its input.
        const auto untouched = input.samples;
        Audio output (512);
        ostrel::host::ClapEventList in, events;
        // Each instance gets its own list carrying the same highBoost change at sample 0, so both
        // see the same event in every block.
        in.addParamValue (0, idOf ("highBoost"), 6.0);
        ostrel::host::ClapEventList same;
        same.addParamValue (0, idOf ("highBoost"), 6.0);

        EXPECT_EQ (run (inPlace, in), CLAP_PROCESS_CONTINUE);
        EXPECT_EQ (apart.process (input.pointers, output.pointers, 2, 512, same, events), CLAP_PROCESS_CONTINUE);

        EXPECT_EQ (input.samples, untouched) << "block " << block << ": the host's input is left alone";
        EXPECT_EQ (output.samples, inPlace.samples) << "block " << block;
    }
}

// After a reset nothing of what played before may sound: silence in gives silence out at once,
// filter tails, the oversampler and the latency line included.
TEST_F (ClapModuleTest, AResetLeavesNoTail)
{
    start();
    ostrel::host::ClapEventList settings;
    for (const auto& [id, value] : { std::pair<const char*, double> { "os", 2.0 },
                                     { "stage", 2.0 },
                                     { "lowBoost", 10.0 },
                                     { "highBoost", 10.0 },
                                     { "drive", 8.0 } })
        settings.addParamValue (0, idOf (id), value);
    Audio loud (512);
    loud.fillNoise (0.9f, 1);
    ASSERT_EQ (run (loud, settings), CLAP_PROCESS_CONTINUE);

    // The reset comes after a loud block has filled every internal state; the next block of
    // silence must then be exactly 0.0f, and comparing by absolute value finds the largest
    // magnitude on each channel.
    host->reset();
    Audio silence (512);
    ASSERT_EQ (run (silence), CLAP_PROCESS_CONTINUE);
    for (const auto& channel : silence.samples)
        EXPECT_EQ (*std::max_element (channel.begin(), channel.end(),
                                      [] (float a, float b) { return std::abs (a) < std::abs (b); }),
                   0.0f);
}

TEST_F (ClapModuleTest, ProcessesMonoWhenTheHostChoosesIt)
{
    // The channel count is chosen before start(), which activates the instance.
    ASSERT_TRUE (host->selectChannels (1));
    start();
    Audio mono (512, 1);
    mono.fillNoise (0.5f, 3);
    const auto input = mono.samples[0];
    EXPECT_EQ (run (mono), CLAP_PROCESS_CONTINUE);
    EXPECT_NE (mono.samples[0], input) << "processed, if only by the oversampler's delay";
    for (const float sample : mono.samples[0])
        ASSERT_TRUE (std::isfinite (sample));
}

TEST_F (ClapModuleTest, AParameterChangeTakesEffectFromItsSampleWithoutAllocating)
{
    // The change is placed at the block's first sample, its second, one inside the block and its
    // last sample.
    for (const std::uint32_t time : { 0u, 1u, 100u, 511u })
    {
        // Two fresh instances that see the same audio; only one gets the change.
        create();
        start();
        ostrel::host::ClapHost reference;
        std::string error;
        ASSERT_TRUE (reference.create (ostrel::test::builtClapModule(), ostrel::test::kPluginId, error)) << error;
        ASSERT_TRUE (reference.activate (48000.0, 1, 512));
        ASSERT_TRUE (reference.startProcessing());

        // A first block through both, so that what is measured is a steady block.
        ostrel::host::ClapEventList none, ignored;
        Audio warmUp (512), warmUpReference (512);
        warmUp.fillNoise (0.5f, 11);
        warmUpReference.fillNoise (0.5f, 11);
        run (warmUp);
        // The warm-up block uses the same noise seed for both instances, so their states still
        // match when the measured block starts.
        reference.process (warmUpReference.pointers, warmUpReference.pointers, 2, 512, none, ignored);

        Audio changed (512), unchanged (512);
        changed.fillNoise (0.5f, 12);
        unchanged.fillNoise (0.5f, 12);
        ostrel::host::ClapEventList in;
        in.addParamValue (time, idOf ("output"), -12.0);

        ostrel::test::AudioPathCounts counts;
        {
            ostrel::test::AudioPathProbe probe;
            run (changed, in);
            counts = probe.counts();
        }
        reference.process (unchanged.pointers, unchanged.pointers, 2, 512, none, ignored);

        // With the change at 100, samples 0 to 99 must match the unchanged instance and sample 100
        // must differ; a change applied late or early moves the first difference away from time.
        for (std::uint32_t c = 0; c < 2; ++c)
            EXPECT_EQ (firstDifference (changed.samples[c], unchanged.samples[c]), time)
                << "change at " << time << ", channel " << c;
        EXPECT_EQ (counts.allocations, 0) << "change at " << time;
    }
}

TEST_F (ClapModuleTest, ABlockWithMidiAndNoChangesAllocatesAndLocksNothing)
{
    start();
    Audio audio (512);
    audio.fillNoise (0.5f, 5);
    // A first block without the probe, so the block that is measured is not the instance's first.
    run (audio);

    ostrel::host::ClapEventList in;
    // Eight control-change messages for controller 7 at frames 0, 64, ..., 448, with values time /
    // 4 = 0 to 112, which stay inside MIDI's 7-bit range.
    for (std::uint32_t time = 0; time < 512; time += 64)
        in.addMidi (time, 0xb0, 7, (std::uint8_t) (time / 4));
    ostrel::test::AudioPathCounts counts;
    {
        ostrel::test::AudioPathProbe probe;
        run (audio, in);
        counts = probe.counts();
    }
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.locks, 0);
}

TEST_F (ClapModuleTest, EveryBlockSizeAndRateGivesFiniteNormalOutput)
{
    const double rates[] = { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
    // 4096 equals kMaxBlock and 4095 sits one below it; the odd sizes keep the blocks off any
    // power of two.
    const std::uint32_t sizes[] = { 1, 2, 3, 17, 64, 127, 512, 1000, 4096, 4095, 7, 256 };
    constexpr std::uint32_t kMaxBlock = 4096;

    // Default and hot settings at each of the five rates: ten fresh instances in all.
    for (const bool hot : { false, true })
        for (const double rate : rates)
        {
            create();
            start (rate, kMaxBlock);
            ostrel::host::ClapEventList in;
            if (hot)
                addHotSettings (in);

            // Noise, then full-scale square waves, then a second of silence for the tails.
            std::mt19937 random (42);
            std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
            // 2.5 seconds of frames: 120000 at 48000 Hz, 55125 at 22050 Hz.
            const auto total = (std::uint32_t) (rate * 2.5);
            std::uint32_t done = 0;
            for (std::size_t block = 0; done < total; ++block)
            {
                // Block sizes are used in turn, and the last block is cut to what remains; for
                // example, when 10 frames remain and 4096 is next, only 10 frames are processed.
                const auto frames = std::min (sizes[block % std::size (sizes)], total - done);
                Audio audio (frames);
                for (std::uint32_t i = 0; i < frames; ++i)
                {
                    const auto n = done + i;
                    // The sign flips every 50 samples, giving a period of 100 samples, or 480 Hz
                    // at 48000 Hz.
                    const float square = ((n / 50) % 2 == 0) ? 1.0f : -1.0f;
                    // Noise until 0.75 s, the square wave until 1.5 s, then silence for the last
                    // second.
                    const float value = n < rate * 0.75 ? noise (random) : n < rate * 1.5 ? square : 0.0f;
                    audio.samples[0][i] = value;
                    // The right channel carries the left channel inverted, so the two channels are
                    // never identical.
                    audio.samples[1][i] = -value;
                }
                ASSERT_EQ (run (audio, in), CLAP_PROCESS_CONTINUE);
                for (const auto& channel : audio.samples)
                    for (std::uint32_t i = 0; i < frames; ++i)
                    {
                        // Only exact zeros and normal numbers pass; denormals, infinities and NaNs
                        // all fail.
                        const auto kind = std::fpclassify (channel[i]);
                        ASSERT_TRUE (kind == FP_ZERO || kind == FP_NORMAL)
                            << (hot ? "hot" : "default") << " settings at " << rate << " Hz, sample " << done + i
                            << ", block of " << frames << ": " << channel[i];
                    }
                done += frames;
            }
        }
}

// The two deliverables share every line of the processor, so with the same settings they must
// agree on every sample; only the way the host reaches the processor differs.
TEST (ClapAndVst3, RenderTheSameOutputForTheSameInputAndSettings)
{
    // The values are given as text, so each format's own parsing turns them into parameter values.
    const struct
    {
        const char* id;
        const char* text;
    } settings[] = { { "os", "4x" },         { "stage", "IRON" },      { "drive", "6.5" },  { "lowBoost", "4" },
                     { "highBoost", "3.5" }, { "highFreq", "12 kHz" }, { "chan", "M/S" },   { "highBoost2", "6" },
                     { "dip", "2" },         { "output", "-3.0 dB" },  { "autogain", "On" } };
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 512;
    // 96300 frames make 188 blocks of 512 (96256 frames) plus a final block of 44.
    constexpr int kLength = 96000 + 300; // ends on a partial block
    constexpr float kTolerance = 1.0e-5f;

    for (const int channels : { 2, 1 })
    {
        juce::AudioBuffer<float> input (channels, kLength);
        juce::Random random (99);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < kLength; ++i)
                input.setSample (c, i,
                                 0.3f * std::sin (0.013f * (float) (i * (c + 1))) + 0.2f * (random.nextFloat() - 0.5f));

        std::vector<juce::AudioBuffer<float>> outputs;
        for (const char* path : { OSTREL_CLAP_MODULE, OSTREL_VST3_MODULE })
        {
            juce::String error;
            auto plugin = ostrel::host::loadPlugin (juce::File (path), error);
            ASSERT_NE (plugin, nullptr) << error;
            ASSERT_TRUE (plugin->prepare (kRate, kBlock, channels)) << plugin->formatName();
            for (const auto& setting : settings)
                ASSERT_TRUE (plugin->setParameterText (setting.id, setting.text))
                    << plugin->formatName() << " " << setting.id;

            juce::AudioBuffer<float> audio (input);
            for (int start = 0; start < kLength; start += kBlock)
            {
                // This buffer refers to audio's channels from start onward without copying them,
                // so process writes its result straight into audio.
                juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), channels, start,
                                                std::min (kBlock, kLength - start));
                plugin->process (block);
            }
            outputs.push_back (audio);
        }

        // The largest absolute sample difference between the two formats, over every channel and
        // frame, must stay within kTolerance.
        float largest = 0.0f;
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < kLength; ++i)
                largest = std::max (largest, std::abs (outputs[0].getSample (c, i) - outputs[1].getSample (c, i)));
        EXPECT_LE (largest, kTolerance) << channels << " channel(s)";
        // Guards against a pass where both formats output silence, which would agree trivially.
        EXPECT_GT (outputs[0].getMagnitude (0, kLength), 0.01f) << "something came out";
    }
}

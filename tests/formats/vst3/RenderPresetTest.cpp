// The render tool's preset=NAME: read from the command line, then loaded through the built
// module's program list before the render.

#include "tools/render/RenderOptions.h"

#include "RenderToolRun.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
using ostrel::render::parseRenderOptions;

using ostrel::test::ToolRun;

constexpr double kPresetRate = 48000.0;
constexpr int kPresetLength = 24000; // half a second

// Each test gets its own temporary folder holding in.wav, half a second of stereo noise at 48 kHz,
// and TearDown removes it again.
class RenderPresetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("ostrel-render-preset-test", "");
        ASSERT_TRUE (folder.createDirectory());
        juce::AudioBuffer<float> noise (2, kPresetLength);
        // A fixed seed makes the input noise the same on every run.
        juce::Random random (5);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kPresetLength; ++i)
                noise.setSample (c, i, 0.3f * (2.0f * random.nextFloat() - 1.0f));

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (input().createOutputStream().release(), kPresetRate, 2, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (noise, 0, kPresetLength));
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File input() const { return folder.getChildFile ("in.wav"); }

    // Runs the built tool on the built module and reads back what it wrote.
    ToolRun render (const juce::StringArray& arguments)
    {
        // A fresh name for every call, so the several renders in one test never read back each
        // other's output.
        const auto output = folder.getNonexistentChildFile ("out", ".wav");
        juce::StringArray command { "--plugin", OSTREL_VST3_MODULE, input().getFullPathName(),
                                    output.getFullPathName() };
        command.addArray (arguments);
        auto run = ostrel::test::runRenderTool (command);

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        // When the tool wrote nothing readable, the audio stays empty and the caller's length
        // check fails on it.
        if (std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (output)); reader != nullptr)
        {
            // Sized from the file itself, so the length assertion sees what the tool really wrote.
            run.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
            reader->read (&run.audio, 0, run.audio.getNumSamples(), 0, true, true);
        }
        return run;
    }

    juce::File folder;
};

// The first sample where the two renders differ, or -1.
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Gives 0 for buffers of different shapes, so a mismatch counts as a difference at the first
    // sample rather than as equal.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return 0;
    for (int i = 0; i < a.getNumSamples(); ++i)
        for (int c = 0; c < a.getNumChannels(); ++c)
            if (a.getSample (c, i) != b.getSample (c, i))
                return i;
    return -1;
}
} // namespace

TEST (RenderOptions, TakesOnePresetApartFromTheParameterSettings)
{
    // A preset is kept apart from the settings: in the second row only drive=7 and os=4x count as
    // settings, not the preset or the two file names. An empty name and a second preset are both
    // refused.
    const struct
    {
        std::vector<std::string> arguments;
        std::string preset;
        size_t settings;
        std::string errorMentions; // empty: accepted
    } rows[] = {
        { { "preset=Vocal Silk" }, "Vocal Silk", 0, "" },
        { { "drive=7", "preset=Hot Tube", "in.wav", "out.wav", "os=4x" }, "Hot Tube", 2, "" },
        { { "preset=Colour - Big Air" }, "Colour - Big Air", 0, "" },
        { { "preset=" }, "", 0, "'preset'" },
        { { "preset=Hot Tube", "preset=Big Air" }, "", 0, "one preset only" },
    };
    for (const auto& row : rows)
    {
        const auto parsed = parseRenderOptions (row.arguments);
        // Rows are named by their first argument only.
        const auto name = row.arguments.front();
        if (row.errorMentions.empty())
        {
            EXPECT_EQ (parsed.error, "") << name;
            EXPECT_EQ (parsed.options.preset, row.preset) << name;
            EXPECT_EQ (parsed.options.settings.size(), row.settings) << name;
        }
        else
        {
            EXPECT_NE (parsed.error.find (row.errorMentions), std::string::npos)
                << name << " gave error '" << parsed.error << "', expected it to mention " << row.errorMentions;
        }
    }
}

TEST_F (RenderPresetTest, APresetRendersAsItsValuesWouldAndSettingsChangeIt)
{
    const auto plain = render ({});
    const auto preset = render ({ "preset=Hot Tube" });
    // The values the test holds to be Hot Tube's, set by hand; matching audio shows the preset
    // applied exactly these.
    const auto byHand = render ({ "drive=9", "stage=IRON", "output=-3", "autogain=On" });
    const auto withCategory = render ({ "preset=Colour - Hot Tube" });
    // A setting given after the preset must change the render, so settings override the preset's
    // values.
    const auto changed = render ({ "preset=Hot Tube", "drive=2" });
    for (const auto* run : { &plain, &preset, &byHand, &withCategory, &changed })
    {
        ASSERT_EQ (run->exitCode, 0) << run->output;
        ASSERT_EQ (run->audio.getNumSamples(), kPresetLength) << run->output;
    }

    EXPECT_TRUE (preset.output.contains ("preset    Hot Tube")) << preset.output;
    // -1 means the two renders matched in every sample of every channel.
    EXPECT_EQ (firstDifference (preset.audio, byHand.audio), -1) << "the preset is its values";
    EXPECT_EQ (firstDifference (preset.audio, withCategory.audio), -1) << "named as the program list shows it";
    EXPECT_NE (firstDifference (preset.audio, plain.audio), -1) << "the preset changed nothing";
    EXPECT_NE (firstDifference (preset.audio, changed.audio), -1) << "drive=2 after the preset changed nothing";
}

TEST_F (RenderPresetTest, AnUnknownPresetIsAUsageError)
{
    const auto run = render ({ "preset=Hot Tubes" });
    // Exit code 2 marks a usage error, as distinct from a render that failed.
    EXPECT_EQ (run.exitCode, 2) << run.output;
    EXPECT_TRUE (run.output.contains ("no factory preset 'Hot Tubes'")) << run.output;
}

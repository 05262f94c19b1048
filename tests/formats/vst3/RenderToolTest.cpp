#include "RenderToolRun.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <tuple>

#include <sys/stat.h>

namespace
{
constexpr double kRate = 44100.0;
constexpr int kLength = 11025; // a quarter of a second: not a multiple of the block size
using ostrel::test::ToolRun;

// A folder of its own for each test, with a short stereo noise WAV in it.
class RenderToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("ostrel-render-test", "");
        ASSERT_TRUE (folder.createDirectory());
        juce::AudioBuffer<float> noise (2, kLength);
        juce::Random random (3);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kLength; ++i)
                noise.setSample (c, i, 0.3f * (2.0f * random.nextFloat() - 1.0f));
        ASSERT_TRUE (write (input(), noise, 24));
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File input() const { return folder.getChildFile ("in.wav"); }
    juce::File output() const { return folder.getChildFile ("out.wav"); }

    static bool write (const juce::File& file, const juce::AudioBuffer<float>& audio, int bits)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
            file.createOutputStream().release(), kRate, (unsigned) audio.getNumChannels(), bits, {}, 0));
        return writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    // Runs the built tool on the built module (the VST3 one unless told) with these further
    // arguments.
    static ToolRun render (const juce::StringArray& arguments, const char* module = OSTREL_VST3_MODULE)
    {
        juce::StringArray command { "--plugin", module };
        command.addArray (arguments);
        return ostrel::test::runRenderTool (command);
    }

    juce::File folder;
};
} // namespace

TEST_F (RenderToolTest, RendersAFileOfTheSameLengthLinedUpWithTheInput)
{
    const auto run =
        render ({ input().getFullPathName(), output().getFullPathName(), "os=4x", "stage=CLEAN", "output=-3" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("latency   24 samples, compensated")) << run.output;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> inReader (formats.createReaderFor (input()));
    std::unique_ptr<juce::AudioFormatReader> outReader (formats.createReaderFor (output()));
    ASSERT_NE (outReader, nullptr) << "no readable output: " << run.output;
    EXPECT_EQ (outReader->lengthInSamples, kLength);
    EXPECT_EQ (outReader->numChannels, 2u);
    EXPECT_EQ (outReader->sampleRate, kRate);

    // The noise correlates best with the output at no shift once the latency is taken out.
    juce::AudioBuffer<float> in (1, kLength), out (1, kLength);
    ASSERT_TRUE (inReader->read (&in, 0, kLength, 0, true, false));
    ASSERT_TRUE (outReader->read (&out, 0, kLength, 0, true, false));
    constexpr int kMaxShift = 48;
    int bestShift = kMaxShift + 1;
    double bestCorrelation = 0.0;
    for (int shift = -kMaxShift; shift <= kMaxShift; ++shift)
    {
        double correlation = 0.0;
        for (int i = kMaxShift; i < kLength - kMaxShift; ++i)
            correlation += (double) in.getSample (0, i) * out.getSample (0, i + shift);
        if (correlation > bestCorrelation)
            std::tie (bestShift, bestCorrelation) = std::make_tuple (shift, correlation);
    }
    EXPECT_EQ (bestShift, 0) << "output lags the input by " << bestShift << " samples";
}

TEST_F (RenderToolTest, FailsWithACodeThatSaysWhatWasWrong)
{
    const auto notAudio = folder.getChildFile ("notes.wav");
    ASSERT_TRUE (notAudio.replaceWithText ("not audio"));
    const auto missing = folder.getChildFile ("missing.wav").getFullPathName();

    const struct
    {
        const char* name;
        juce::StringArray arguments;
        int exitCode;
        juce::String mentions;
    } rows[] = {
        { "unknown id", { input().getFullPathName(), output().getFullPathName(), "nosuch=1" }, 2, "nosuch" },
        { "unparsable value", { input().getFullPathName(), output().getFullPathName(), "os=5x" }, 2, "5x" },
        { "missing input", { missing, output().getFullPathName() }, 1, "missing.wav" },
        { "input that is not audio", { notAudio.getFullPathName(), output().getFullPathName() }, 1, "notes.wav" },
        { "one file only", { input().getFullPathName() }, 2, "an input and an output" },
    };
    for (const auto& row : rows)
    {
        const auto run = render (row.arguments);
        EXPECT_EQ (run.exitCode, row.exitCode) << row.name << ": " << run.output;
        EXPECT_TRUE (run.output.contains (row.mentions))
            << row.name << " should mention " << row.mentions << ": " << run.output;
        EXPECT_FALSE (output().exists()) << row.name << " left an output file";
    }
}

// The tool opens the editor through either module as a host does, on the test's virtual display,
// and saves what the window shows at the size asked for.
TEST_F (RenderToolTest, AnEditorShotSavesTheWindowAtTheScaleAskedFor)
{
    const struct
    {
        const char* format;
        const char* module;
    } rows[] = { { "VST3", OSTREL_VST3_MODULE }, { "CLAP", OSTREL_CLAP_MODULE } };
    for (const auto& row : rows)
    {
        const auto shot = folder.getChildFile (juce::String (row.format) + ".png");
        const auto run = render ({ "--editor-shot", shot.getFullPathName(), "--scale", "150" }, row.module);
        if (run.output.contains ("no editor"))
            GTEST_SKIP() << "the " << row.format << " module has no editor yet: " << run.output;
        ASSERT_EQ (run.exitCode, 0) << row.format << ": " << run.output;
        EXPECT_TRUE (run.output.contains ("1500 x 750 pixels")) << row.format << ": " << run.output;

        const auto image = juce::ImageFileFormat::loadFrom (shot);
        ASSERT_TRUE (image.isValid()) << row.format << ": no readable PNG at " << shot.getFullPathName();
        EXPECT_EQ (image.getWidth(), 1500) << row.format;
        EXPECT_EQ (image.getHeight(), 750) << row.format;
        EXPECT_FALSE (output().exists()) << row.format << ": no audio is rendered";
    }
}

namespace
{
// A home folder where someone has put into the plug-in's folders what no file of ours is: pipes
// where the log, the lock between processes and a preset should be, and a settings file whose
// values are escaped markup and two megabytes of escaped characters. The update check is pointed
// at a closed port on this machine, as in every module test.
juce::File hostileHome (const juce::File& under)
{
    const auto home = under.getChildFile ("home");
    const auto folder = home.getChildFile ("Vesk DSP/OSTREL");
    EXPECT_TRUE (folder.getChildFile ("logs").createDirectory().wasOk());
    EXPECT_TRUE (folder.getChildFile ("Presets").createDirectory().wasOk());
    EXPECT_TRUE (
        folder.getChildFile ("settings.xml")
            .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                              "  <VALUE name=\"updateUrl\" val=\"http://127.0.0.1:9/updates/ostrel.json\"/>\n"
                              "  <VALUE name=\"quickStartSeen\" val=\"1\"/>\n"
                              "  <VALUE name=\"criticalShown_9.9.9\" val=\"&lt;a&gt;&lt;?p?&gt;x&lt;/a&gt;\"/>\n"
                              "  <VALUE name=\"favourites\" val=\"" +
                              juce::String::repeatedString ("&amp;", 400000) + "\"/>\n</PROPERTIES>\n"));
    for (const auto& pipe : { "logs/ostrel.log", ".settings.xml.lock", "Presets/Pipe.ostrel" })
        EXPECT_EQ (::mkfifo (folder.getChildFile (pipe).getFullPathName().toRawUTF8(), 0644), 0) << pipe;
    return home;
}
} // namespace

// What a host does with either module in that home: makes an instance (which logs that it was made)
// and opens its editor (which saves its settings). Neither may hang the host or lose a setting.
TEST_F (RenderToolTest, HostileThingsInThePluginsFoldersHoldNoHostUp)
{
    constexpr int kRunPatienceMs = 60000;
    const struct
    {
        const char* format;
        const char* module;
    } rows[] = { { "VST3", OSTREL_VST3_MODULE }, { "CLAP", OSTREL_CLAP_MODULE } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.format);
        const auto home = hostileHome (folder.getChildFile (row.format));
        const auto shot = folder.getChildFile (juce::String (row.format) + ".png");

        // The tool's output is not read: a tool that hangs would hold its pipe open for ever.
        juce::ChildProcess host;
        ASSERT_TRUE (host.start (juce::StringArray { "env", "HOME=" + home.getFullPathName(), OSTREL_RENDER_TOOL,
                                                     "--plugin", row.module, "--editor-shot", shot.getFullPathName() },
                                 0));
        const bool ended = host.waitForProcessToFinish (kRunPatienceMs);
        if (!ended)
            host.kill();
        ASSERT_TRUE (ended) << "the host still waited after " << kRunPatienceMs / 1000 << " s";
        EXPECT_EQ (host.getExitCode(), 0u);
        EXPECT_TRUE (juce::ImageFileFormat::loadFrom (shot).isValid()) << "the editor showed nothing";

        const auto settings = juce::parseXML (home.getChildFile ("Vesk DSP/OSTREL/settings.xml"));
        ASSERT_NE (settings, nullptr);
        juce::StringPairArray values;
        for (auto* value : settings->getChildWithTagNameIterator ("VALUE"))
            values.set (value->getStringAttribute ("name"), value->getStringAttribute ("val"));
        EXPECT_EQ (values["favourites"].length(), 400000) << "a setting was lost";
        EXPECT_EQ (values["criticalShown_9.9.9"], "<a><?p?>x</a>") << "a setting was lost or changed";
    }
}

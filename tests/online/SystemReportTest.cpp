/*
 * Tests the plugin's system report: how file paths are shown relative to the home folder, the two
 * path lines, the format name, the six header lines and the full report text. Paths come from
 * `ostrel::test::tempHome()`, so the expected text can be built from that folder. The `ReportTest`
 * fixture changes choice parameters and the audio setup of one `OstrelProcessor` between calls,
 * then reads single header lines back, so each expectation follows from the state set just before
 * it.
 */
#include "online/SystemReport.h"

#include "online/Log.h"
#include "processor/OstrelProcessor.h"
#include "state/SettingsStore.h"
#include "tests/state/TempHome.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{
using namespace vesk::diagnostics;

bool matches (const juce::String& text, const char* pattern)
{
    // `regex_match` must match the whole line, so each pattern has to cover the line from start to
    // end.
    return std::regex_match (text.toStdString(), std::regex (pattern));
}

TEST (DisplayPath, ShowsNoPathOutsideTheHomeFolder)
{
    const auto home = ostrel::test::tempHome();
    const auto homePath = home.getFullPathName();
    const struct
    {
        const char* name;
        juce::File file;
        juce::String shown;
    } rows[] = {
        { "the home folder itself", home, "~" },
        { "a file in the home folder", home.getChildFile ("notes.txt"), "~/notes.txt" },
        { "a file deeper down", home.getChildFile ("Vesk DSP/OSTREL/logs/ostrel.log"),
          "~/Vesk DSP/OSTREL/logs/ostrel.log" },
        { "a sibling whose name begins like the home folder", juce::File (homePath + "x/private/report.txt"),
          "report.txt" },
        { "a folder outside", juce::File ("/opt/vesk/settings.xml"), "settings.xml" },
        { "the root", juce::File ("/"), "" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (displayPath (row.file), row.shown) << row.name;
}

TEST (DisplayPath, ComparesTheHomeFolderWithItsLetterCase)
{
    const auto home = ostrel::test::tempHome().getFullPathName();
    // Builds a spelling of the home path that differs in case; if the path is already all upper
    // case, the lower-case form is used instead. The expected bare file name shows the comparison
    // treats case as significant.
    const auto otherCase = home.toUpperCase() == home ? home.toLowerCase() : home.toUpperCase();
    EXPECT_EQ (displayPath (juce::File (otherCase + "/settings.xml")), "settings.xml");
}

TEST (PathLines, ShowTheSettingsAndTheLogFromTheHomeFolder)
{
    const auto home = ostrel::test::tempHome();
    const auto settings = vesk::settings::options().getDefaultFile();
    ASSERT_TRUE (settings.isAChildOf (home));

    // The log line is expected in a "logs" folder next to the settings file, both written relative
    // to the home folder.
    const juce::StringArray expected {
        "Settings: ~/" + settings.getRelativePathFrom (home),
        "Log: ~/" + settings.getParentDirectory().getRelativePathFrom (home) + "/logs/ostrel.log",
    };
    EXPECT_EQ (pathLines(), expected);
    EXPECT_TRUE (pathLines()[0].endsWith ("/Vesk DSP/OSTREL/settings.xml")) << pathLines()[0];
}

class ReportTest : public ::testing::Test
{
protected:
    // Declared before `processor` so JUCE is set up before the processor is built, since members
    // are constructed in declaration order.
    juce::ScopedJuceInitialiser_GUI juceInit;
    OstrelProcessor processor;

    void setChoice (const char* id, int index)
    {
        auto* parameter = processor.apvts.getParameter (id);
        // The parameter takes a normalised value, so the choice index is first mapped into 0..1.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) index));
    }

    // Build 27 is what the expected lines below assume.
    juce::String line (int index) { return systemHeader (processor, 27)[index]; }
};

TEST (WrapperName, NamesTheFormatTheProcessorWasMadeFor)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    const struct
    {
        juce::AudioProcessor::WrapperType type;
        const char* name;
    } rows[] = {
        { juce::AudioProcessor::wrapperType_Undefined, "CLAP" },
        { juce::AudioProcessor::wrapperType_VST3, "VST3" },
    };
    for (const auto& row : rows)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (row.type);
        const OstrelProcessor processor;
        // The type is reset at once so that every later processor is built as undefined again.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        EXPECT_EQ (wrapperName (processor), row.name);
    }
}

TEST_F (ReportTest, HeaderNamesProductBuildFormatAndMachine)
{
    const auto header = systemHeader (processor, 27);
    ASSERT_EQ (header.size(), 6);
    EXPECT_TRUE (
        matches (header[0], R"(OSTREL 1\.1\.1 \(build 27, CLAP, 64-bit, built [A-Z][a-z]{2} [1-9][0-9]? [0-9]{4}\))"))
        << header[0];
    EXPECT_EQ (header[1], "Host: " + juce::String (juce::PluginHostType().getHostDescription()));
    EXPECT_EQ (header[2], "OS: " + juce::SystemStats::getOperatingSystemName() + " 64-bit");
    EXPECT_TRUE (matches (
        header[3], R"(CPU: (\S.*\S|\S)?, [1-9][0-9]* cores / [1-9][0-9]* threads(, AVX2)?; RAM [0-9]+\.[0-9] GB)"))
        << header[3];
    EXPECT_EQ (header[5], "Layout: 2 in / 2 out, sidechain off");

    // A second build number shows the number comes from the argument.
    EXPECT_TRUE (systemHeader (processor, 31)[0].contains ("(build 31, ")) << "the build comes from the caller";
}

TEST_F (ReportTest, AudioLineFollowsWhatTheHostPrepared)
{
    EXPECT_EQ (line (4), "Audio: not playing, buffer 0, latency 0 samples") << "before the host prepares";

    const struct
    {
        const char* name;
        double rate;
        int block;
        int oversampling; // choice index: 1x, 2x, 4x
        bool offline;
        const char* audio;
    } rows[] = {
        { "2x", 48000.0, 512, 1, false, "Audio: 48000 Hz, buffer 512, latency 16 samples (0.33 ms)" },
        { "4x", 44100.0, 128, 2, false, "Audio: 44100 Hz, buffer 128, latency 24 samples (0.54 ms)" },
        { "1x", 96000.0, 64, 0, false, "Audio: 96000 Hz, buffer 64, latency 0 samples (0.00 ms)" },
        { "offline", 48000.0, 1024, 1, true,
          "Audio: 48000 Hz, buffer 1024, latency 16 samples (0.33 ms), offline render" },
    };
    for (const auto& row : rows)
    {
        setChoice ("os", row.oversampling);
        processor.setNonRealtime (row.offline);
        processor.setRateAndBufferSizeDetails (row.rate, row.block);
        processor.prepareToPlay (row.rate, row.block);
        EXPECT_EQ (line (4), row.audio) << row.name;
    }
}

TEST_F (ReportTest, LayoutLineCountsTheMainBuses)
{
    const juce::AudioProcessor::BusesLayout mono { { juce::AudioChannelSet::mono() },
                                                   { juce::AudioChannelSet::mono() } };
    ASSERT_TRUE (processor.setBusesLayout (mono));
    EXPECT_EQ (line (5), "Layout: 1 in / 1 out, sidechain off");
}

TEST_F (ReportTest, ReportAddsTheSetupAndThePathsInOrder)
{
    const auto report = systemInfoText (processor);
    // The report's lines are joined with no trailing newline, so splitting it gives exactly the
    // expected array.
    EXPECT_FALSE (report.endsWithChar ('\n'));
    EXPECT_FALSE (report.contains (ostrel::test::tempHome().getFullPathName())) << report;

    auto expected = systemHeader (processor, 27);
    expected.add ("Setup: stage TUBE, channel STEREO, OS 2x, EQ in On, auto gain Off");
    expected.addArray (pathLines());
    EXPECT_EQ (juce::StringArray::fromLines (report), expected);
}

TEST_F (ReportTest, SetupLineShowsTheCurrentValueTexts)
{
    setChoice ("stage", 2);
    setChoice ("chan", 2);
    setChoice ("os", 0);
    setChoice ("eqin", 0);
    setChoice ("autogain", 1);

    const auto lines = juce::StringArray::fromLines (systemInfoText (processor));
    // Six header lines, the Setup line and two path lines make nine, so the Setup line is at index
    // 6.
    ASSERT_EQ (lines.size(), 9);
    EXPECT_EQ (lines[6], "Setup: stage IRON, channel M/S, OS 1x, EQ in Off, auto gain On");
}
} // namespace

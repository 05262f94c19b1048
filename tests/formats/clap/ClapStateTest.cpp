// The host state through the built OSTREL.clap: the block round trip between instances, the
// verdicts on blocks the plug-in cannot use, and a restored MIDI binding driving its parameter.

#include "ClapModuleFixture.h"
#include "tests/state/StateBlock.h"
#include "tests/support/MessagePump.h"

#include <cstdint>
#include <vector>

namespace
{
using ostrel::test::blockOf;
using ostrel::test::bytesOf;
using ostrel::test::ClapModuleTest;
using ostrel::test::idOf;
using ostrel::test::stateBlock;
using ostrel::test::stateText;
using ostrel::test::withReplaced;

namespace Constants
{
// A host's stream may move only a few bytes per call.
constexpr std::size_t smallChunks = 7;
constexpr std::uint8_t controlChange = 0xB0;
constexpr std::uint8_t volumeController = 7;
// A turn of the host's main loop, which runs the plug-in's timers.
constexpr int stepMs = 2;
// For the plug-in's 33 ms timer on a loaded machine; a pass never waits this long.
constexpr int patienceMs = 10000;
} // namespace Constants

std::string describeBlock (const std::vector<std::uint8_t>& bytes)
{
    const auto block = blockOf (bytes);
    return stateText (block).toStdString();
}
} // namespace

TEST_F (ClapModuleTest, TheStateComesBackByteForByteInANewInstance)
{
    // Values the host set, then what a block can hold beyond them.
    start();
    ostrel::host::ClapEventList in;
    in.addParamValue (0, idOf ("drive"), 7.0);
    in.addParamValue (0, idOf ("stage"), 2.0);
    ostrel::test::Audio audio (64);
    ASSERT_EQ (run (audio, in), CLAP_PROCESS_CONTINUE);

    std::vector<std::uint8_t> saved;
    ASSERT_TRUE (host->saveState (saved, Constants::smallChunks));
    const auto text = describeBlock (saved);
    EXPECT_NE (text.find ("<PARAM id=\"drive\" value=\"7.0\"/>"), std::string::npos) << text;
    EXPECT_NE (text.find ("<PARAM id=\"stage\" value=\"2.0\"/>"), std::string::npos) << text;

    const auto richer = bytesOf (withReplaced (
        blockOf (saved), "<MIDI/>", "<PARAM id=\"tilt\" value=\"x\"/><MIDI><CC cc=\"7\" param=\"drive\"/></MIDI>"));
    for (const auto& block : { saved, richer })
    {
        create();
        ASSERT_TRUE (host->loadState (block, Constants::smallChunks));
        EXPECT_EQ (host->requests().rescanValues, 1) << "the host rescans the values once";
        double drive = 0.0;
        ASSERT_TRUE (host->paramValue (idOf ("drive"), drive));
        EXPECT_EQ (drive, 7.0);

        std::vector<std::uint8_t> again;
        ASSERT_TRUE (host->saveState (again, SIZE_MAX));
        EXPECT_EQ (describeBlock (again), describeBlock (block));
        EXPECT_EQ (again, block) << "the bytes";
    }
}

TEST_F (ClapModuleTest, StateLoadsRefuseBlocksThePluginCannotUse)
{
    std::vector<std::uint8_t> good;
    ASSERT_TRUE (host->saveState (good, SIZE_MAX));
    const auto text = describeBlock (good);

    juce::String laughs (
        "<!DOCTYPE OSTREL [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
        "<OSTREL presetName=\"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"/>");
    const struct
    {
        const char* name;
        std::vector<std::uint8_t> block;
    } refused[] = {
        { "an empty block", {} },
        { "another magic",
          [&]
          {
              auto b = good;
              b[1] = 'D';
              return b;
          }() },
        { "a length of 0", bytesOf (stateBlock (text, 0)) },
        { "another root tag", bytesOf (stateBlock (juce::String (text).replace ("OSTREL", "OSTRELPRESET"))) },
        { "an entity bomb", bytesOf (stateBlock (laughs)) },
        { "elements nested 100000 deep",
          bytesOf (stateBlock ("<OSTREL>" + juce::String::repeatedString ("<a>", 100000) + "</OSTREL>")) },
        { "a processing instruction before text", bytesOf (stateBlock ("<OSTREL><?p?>text</OSTREL>")) },
    };
    for (const auto& row : refused)
    {
        EXPECT_FALSE (host->loadState (row.block, Constants::smallChunks)) << row.name;
        EXPECT_EQ (host->requests().rescanValues, 0) << row.name;
    }

    const auto lowerCaseRoot = bytesOf (stateBlock (juce::String (text).replace ("OSTREL", "ostrel")));
    EXPECT_TRUE (host->loadState (lowerCaseRoot, Constants::smallChunks)) << "a root tag in other letter case";
    EXPECT_TRUE (host->loadState (good, SIZE_MAX));
    EXPECT_EQ (host->requests().rescanValues, 2);
}

// A state that carries a binding: controller 7 drives "drive" from the first message on, and the
// host hears of each move as the parameter's new value.
TEST_F (ClapModuleTest, AStateWithAMidiBindingLetsItsControllerDriveTheParameter)
{
    std::vector<std::uint8_t> fresh;
    ASSERT_TRUE (host->saveState (fresh, SIZE_MAX));
    const auto bound =
        bytesOf (withReplaced (blockOf (fresh), "<MIDI/>", "<MIDI><CC cc=\"7\" param=\"drive\"/></MIDI>"));

    create();
    ASSERT_TRUE (host->loadState (bound, SIZE_MAX));
    start();

    const auto sendVolume = [this] (std::uint8_t value)
    {
        ostrel::host::ClapEventList in;
        in.addMidi (0, Constants::controlChange, Constants::volumeController, value);
        ostrel::test::Audio audio (256);
        const int flushes = host->requests().flush;
        EXPECT_EQ (run (audio, in), CLAP_PROCESS_CONTINUE);
        // The plug-in's timer applies the controller on the main thread and asks for a flush, as
        // CLAP wants of every change the plug-in makes.
        EXPECT_TRUE (ostrel::test::waitUntil ([this, flushes] { return host->requests().flush > flushes; },
                                              [this] { host->idle (Constants::stepMs); }, Constants::patienceMs))
            << "the controller never moved the parameter";
        // The next block carries what the plug-in made of it.
        EXPECT_EQ (run (audio), CLAP_PROCESS_CONTINUE);

        std::vector<double> values;
        for (std::size_t i = 0; i < out.size(); ++i)
            if (out[i].header.type == CLAP_EVENT_PARAM_VALUE && out[i].paramValue.param_id == idOf ("drive"))
                values.push_back (out[i].paramValue.value);
        return values;
    };

    const struct
    {
        std::uint8_t value;
        double drive;
    } rows[] = { { 127, 10.0 }, { 0, 0.0 } };
    for (const auto& row : rows)
    {
        EXPECT_EQ (sendVolume (row.value), std::vector<double> { row.drive }) << "controller value " << (int) row.value;
        double drive = -1.0;
        ASSERT_TRUE (host->paramValue (idOf ("drive"), drive));
        EXPECT_EQ (drive, row.drive) << "controller value " << (int) row.value;
    }

    // The binding is saved again with the state.
    std::vector<std::uint8_t> saved;
    ASSERT_TRUE (host->saveState (saved, SIZE_MAX));
    EXPECT_NE (describeBlock (saved).find ("<MIDI><CC cc=\"7\" param=\"drive\"/></MIDI>"), std::string::npos);
}

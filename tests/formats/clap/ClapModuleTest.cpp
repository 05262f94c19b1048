// The built OSTREL.clap as a host sees it: entry, descriptor, ports, parameters and their texts,
// and the state streams.

#include "ClapModuleFixture.h"

#include "tools/host/Vst3Plugin.h"

#include <clap/plugin-features.h>

#include <map>
#include <set>

namespace
{
using ostrel::test::builtClapModule;
using ostrel::test::ClapModuleTest;
using ostrel::test::idOf;
using ostrel::test::kPluginId;

// Copies the descriptor's null-terminated features list into strings. A null list gives an empty
// vector.
std::vector<std::string> featuresOf (const clap_plugin_descriptor_t& descriptor)
{
    std::vector<std::string> features;
    for (auto** feature = descriptor.features; feature != nullptr && *feature != nullptr; ++feature)
        features.emplace_back (*feature);
    return features;
}
} // namespace

TEST (ClapEntry, OffersOnePluginFactoryWithOnePlugin)
{
    const auto& entry = builtClapModule().entry();
    EXPECT_TRUE (clap_version_is_compatible (entry.clap_version));
    // No preset-discovery factory is offered, and an empty id finds no factory either.
    EXPECT_EQ (entry.get_factory ("clap.preset-discovery-factory/draft-2"), nullptr);
    EXPECT_EQ (entry.get_factory (""), nullptr);

    const auto& factory = builtClapModule().factory();
    ASSERT_EQ (factory.get_plugin_count (&factory), 1u);
    // Index 1 is one past the only plug-in, so no descriptor comes back.
    EXPECT_EQ (factory.get_plugin_descriptor (&factory, 1), nullptr);

    const auto* descriptor = factory.get_plugin_descriptor (&factory, 0);
    ASSERT_NE (descriptor, nullptr);
    EXPECT_STREQ (descriptor->id, kPluginId);
    EXPECT_STREQ (descriptor->name, "OSTREL");
    EXPECT_STREQ (descriptor->vendor, "Vesk DSP");
    EXPECT_STREQ (descriptor->version, "1.1.1");
    EXPECT_STREQ (descriptor->description, "Hybrid Tube Program EQ");
    EXPECT_EQ (featuresOf (*descriptor),
               (std::vector<std::string> { "audio-effect", "equalizer", "distortion", "stereo" }));
}

TEST (ClapEntry, AWrongIdCreatesNothingAndWarnsOnce)
{
    ostrel::host::ClapHost host;
    std::string error;
    testing::internal::CaptureStderr();
    // An id that differs from kPluginId only by a trailing character.
    const bool created = host.create (builtClapModule(), "com.veskdsp.ostrel2", error);
    const auto written = testing::internal::GetCapturedStderr();

    EXPECT_FALSE (created);
    EXPECT_EQ (host.plugin(), nullptr);
    // Counting newlines counts the lines written: a single warning line, which must name the id
    // asked for.
    EXPECT_EQ (std::count (written.begin(), written.end(), '\n'), 1) << written;
    EXPECT_NE (written.find ("com.veskdsp.ostrel2"), std::string::npos) << written;
}

TEST_F (ClapModuleTest, DeclaresStereoOrMonoPortsAndOneMidiInput)
{
    const auto* plugin = host->plugin();

    const auto* ports = host->audioPorts();
    ASSERT_NE (ports, nullptr);
    // The input and the output are checked alike: one main stereo port each, named for its
    // direction.
    for (const bool isInput : { true, false })
    {
        ASSERT_EQ (ports->count (plugin, isInput), 1u);
        clap_audio_port_info_t info {};
        ASSERT_TRUE (ports->get (plugin, 0, isInput, &info));
        EXPECT_EQ (info.channel_count, 2u);
        EXPECT_STREQ (info.port_type, CLAP_PORT_STEREO);
        EXPECT_NE (info.flags & CLAP_AUDIO_PORT_IS_MAIN, 0u);
        // The port names its own id as its in-place partner, so the input and output ports share
        // one id.
        EXPECT_EQ (info.in_place_pair, info.id) << "in place with its partner";
        EXPECT_STREQ (info.name, isInput ? "Input" : "Output");
    }

    // Asking for one channel turns the output port mono. Six channels are refused, since only one
    // or two exist.
    ASSERT_TRUE (host->selectChannels (1));
    clap_audio_port_info_t output {};
    ASSERT_TRUE (ports->get (plugin, 0, false, &output));
    EXPECT_EQ (output.channel_count, 1u);
    EXPECT_STREQ (output.port_type, CLAP_PORT_MONO);
    EXPECT_FALSE (host->selectChannels (6)) << "only mono and stereo exist";

    ASSERT_TRUE (host->activate (48000.0, 1, 256));
    // Channels can change only while the instance is inactive. Deactivating returns it to that
    // state before the note ports are read.
    EXPECT_FALSE (host->selectChannels (2)) << "ports stay as they are while active";
    host->deactivate();

    const auto* notes = host->notePorts();
    ASSERT_NE (notes, nullptr);
    ASSERT_EQ (notes->count (plugin, true), 1u);
    EXPECT_EQ (notes->count (plugin, false), 0u);
    clap_note_port_info_t midi {};
    ASSERT_TRUE (notes->get (plugin, 0, true, &midi));
    EXPECT_EQ (midi.supported_dialects, (std::uint32_t) CLAP_NOTE_DIALECT_MIDI);
    EXPECT_EQ (midi.preferred_dialect, (std::uint32_t) CLAP_NOTE_DIALECT_MIDI);
}

TEST_F (ClapModuleTest, ListsTheParametersWithStableIdsRangesAndFlags)
{
    // 41 parameters, so index 41 is the first position with no info behind it.
    ASSERT_EQ (host->paramCount(), 41u);
    const auto listed = listedParameters();
    ASSERT_EQ (listed.size(), 41u) << "every parameter under an id of its own";
    clap_param_info_t none {};
    EXPECT_FALSE (host->paramInfo (41, none));

    // Every parameter: its id is the hash of its id string wherever it stands in the list, and
    // the flags follow its kind.
    const std::set<std::string> stepped { "lowFreq", "highFreq", "highAttSel", "lmFreq",      "dipFreq",  "hmFreq",
                                          "airFreq", "lowFreq2", "highFreq2",  "highAttSel2", "lmFreq2",  "dipFreq2",
                                          "hmFreq2", "airFreq2", "stage",      "chan",        "autogain", "eqin",
                                          "bypass",  "os",       "delta" };
    // Every cookie must be non-null and each one different: 41 entries once all are inserted.
    std::set<void*> cookies;
    // Each id string is looked up by its hash, so an id that is missing from the listing fails
    // here.
    for (const std::string id : kelvra::paramIds)
    {
        const auto found = listed.find (idOf (id.c_str()));
        ASSERT_NE (found, listed.end()) << id;
        const auto& info = found->second;
        // Only os and delta are not automatable. The stepped set covers the choice parameters and
        // the switches, and only bypass carries the bypass flag.
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0, id != "os" && id != "delta") << id;
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, stepped.count (id) > 0) << id;
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_BYPASS) != 0, id == "bypass") << id;
        EXPECT_EQ (info.flags & (CLAP_PARAM_IS_MODULATABLE | CLAP_PARAM_IS_READONLY | CLAP_PARAM_IS_HIDDEN), 0u) << id;
        EXPECT_NE (info.cookie, nullptr) << id;
        cookies.insert (info.cookie);

        double value = -1.0;
        ASSERT_TRUE (host->paramValue (info.id, value)) << id;
        // Compared exactly: a fresh instance reports each default as it is, with no rounding.
        EXPECT_EQ (value, info.default_value) << id << " starts at its default";
    }
    EXPECT_EQ (cookies.size(), 41u);

    // A position is no id: nothing answers to one.
    for (std::uint32_t position = 0; position < 41; ++position)
    {
        // Looking a parameter up by position fails for each of 0 to 40, so no listed id falls in
        // that range.
        double value = 0.0;
        EXPECT_FALSE (host->paramValue (position, value)) << position;
    }

    // Names, plain ranges and defaults by kind.
    const struct
    {
        const char* id;
        const char* name;
        double min, max, defaultValue;
    } rows[] = {
        { "lowFreq", "Low Frequency", 0, 4, 2 }, { "lowBoost", "Low Boost", 0, 10, 0 },
        { "highBw", "Bandwidth", 0, 10, 5 },     { "dipFreq", "Dip Frequency", 0, 10, 4 },
        { "drive", "Drive", 0, 10, 3 },          { "output", "Output", -12, 12, 0 },
        { "stage", "Stage", 0, 2, 1 },           { "chan", "Channel", 0, 2, 0 },
        { "autogain", "Auto Gain", 0, 1, 0 },    { "eqin", "EQ In", 0, 1, 1 },
        { "bypass", "Bypass", 0, 1, 0 },         { "os", "Oversampling", 0, 2, 1 },
        { "delta", "Delta", 0, 1, 0 },           { "lowFreq2", "Low Frequency (R/S)", 0, 4, 2 },
        { "air2", "Air (R/S)", 0, 10, 0 },
    };
    // Each row checks the display name, the plain range and the default. For example, lowFreq is a
    // choice of five, 0 to 4, starting at 2.
    for (const auto& row : rows)
    {
        const auto found = listed.find (idOf (row.id));
        ASSERT_NE (found, listed.end()) << row.id;
        const auto& info = found->second;
        EXPECT_STREQ (info.name, row.name) << row.id;
        EXPECT_EQ (info.min_value, row.min) << row.id;
        EXPECT_EQ (info.max_value, row.max) << row.id;
        EXPECT_EQ (info.default_value, row.defaultValue) << row.id;
    }
}

// A host that has both modules automates a parameter under one id in either: the VST3 module's
// ids, as the framework's VST3 hosting reads them from the built OSTREL.vst3, are the CLAP ids.
TEST_F (ClapModuleTest, ParameterIdsAreTheVst3ModulesIds)
{
    juce::String error;
    // The VST3 module from the same build, loaded through the framework's hosting.
    const auto vst3 = ostrel::host::Vst3Plugin::load (juce::File (OSTREL_VST3_MODULE), error);
    ASSERT_NE (vst3, nullptr) << error;
    std::map<juce::String, juce::String> vst3NamesById;
    // Only hosted parameters have an id to compare, and others are skipped. Names are read up to
    // 100 characters.
    for (auto* parameter : vst3->instance().getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            vst3NamesById[hosted->getParameterID()] = parameter->getName (100);

    const auto listed = listedParameters();
    ASSERT_EQ (listed.size(), 41u);
    for (const auto& [id, info] : listed)
    {
        // The CLAP id written as a decimal string must be a VST3 id whose name is the same.
        const auto found = vst3NamesById.find (juce::String (id));
        ASSERT_NE (found, vst3NamesById.end()) << "CLAP id " << id << " (" << info.name << ") is no VST3 id";
        EXPECT_EQ (found->second, juce::String (info.name)) << "id " << id;
    }
}

TEST_F (ClapModuleTest, ValueTextsRoundTripThroughTheProcessorsOwnTexts)
{
    const struct
    {
        const char* id;
        const char* typed;
        double value;
        const char* shown;
    } rows[] = {
        { "os", "4x", 2, "4x" },
        { "stage", "IRON", 2, "IRON" },
        { "chan", "M/S", 2, "M/S" },
        { "lowFreq", "150 Hz", 4, "150 Hz" },
        { "dipFreq2", "7 kHz", 10, "7 kHz" },
        { "airFreq", "2.5 kHz", 0, "2.5 kHz" },
        { "drive", "7", 7, "7.0" },
        { "lowBoost", "2.5", 2.5, "2.5" },
        { "output", "+1.5 dB", 1.5, "+1.5 dB" },
        { "output", "-12", -12, "-12.0 dB" },
        { "bypass", "On", 1, "On" },
        { "eqin", "Off", 0, "Off" },
    };
    // The typed text must parse to the value within 1e-6. The value must then print exactly as
    // shown, which need not match the typed text ("7" shows as "7.0", "-12" as "-12.0 dB").
    for (const auto& row : rows)
    {
        const auto id = idOf (row.id);
        double value = -100.0;
        ASSERT_TRUE (host->textToValue (id, row.typed, value)) << row.id << " \"" << row.typed << "\"";
        EXPECT_NEAR (value, row.value, 1.0e-6) << row.id << " \"" << row.typed << "\"";

        std::string shown;
        ASSERT_TRUE (host->valueToText (id, row.value, shown)) << row.id;
        EXPECT_EQ (shown, row.shown) << row.id << " " << row.value;
    }

    // The processor's rounding, not the wrapper's: ties to even on the tenths.
    std::string shown;
    // 0.25 prints as 0.2 because the tie goes to the even tenth. -0.04 rounds to zero and prints
    // without a minus sign.
    ASSERT_TRUE (host->valueToText (idOf ("drive"), 0.25, shown));
    EXPECT_EQ (shown, "0.2");
    ASSERT_TRUE (host->valueToText (idOf ("output"), -0.04, shown));
    EXPECT_EQ (shown, "0.0 dB");

    // An unknown id is refused in both directions.
    EXPECT_FALSE (host->valueToText (idOf ("nosuch"), 0.0, shown)) << "no such parameter";
    double value = 0.0;
    EXPECT_FALSE (host->textToValue (idOf ("nosuch"), "1", value)) << "no such parameter";
}

TEST_F (ClapModuleTest, StateSavesTheProcessorsBlockAndRefusesWhatItCannotRead)
{
    // The content of the block is the platform's business; here the streams and the verdicts.
    std::vector<std::uint8_t> whole;
    // SIZE_MAX lets the whole block go in one write. Chunks of 1, 3 and 4096 bytes must give the
    // same bytes.
    ASSERT_TRUE (host->saveState (whole, SIZE_MAX));
    for (const std::size_t chunk : { std::size_t { 1 }, std::size_t { 3 }, std::size_t { 4096 } })
    {
        std::vector<std::uint8_t> pieces;
        ASSERT_TRUE (host->saveState (pieces, chunk)) << "chunks of " << chunk;
        EXPECT_EQ (pieces, whole) << "chunks of " << chunk;
    }

    // 10000 bytes in a repeating pattern that is no readable block.
    std::vector<std::uint8_t> malformed (10000);
    for (std::size_t i = 0; i < malformed.size(); ++i)
        malformed[i] = (std::uint8_t) (i * 37u);
    const std::vector<std::uint8_t> empty;
    // Five bytes read two at a time, so the stream runs out within the header.
    const std::vector<std::uint8_t> truncatedHeader { 'V', 'C', '2', '!', 0xff };
    const struct
    {
        const char* name;
        const std::vector<std::uint8_t>& block;
        std::size_t chunk;
    } refused[] = {
        { "an empty block", empty, 1 },
        { "noise, 3 bytes a read", malformed, 3 },
        { "noise, whole", malformed, SIZE_MAX },
        { "a header cut short", truncatedHeader, 2 },
    };
    for (const auto& row : refused)
    {
        // Each block is refused, and no rescan is requested, since a refused block leaves every
        // value as it was.
        EXPECT_FALSE (host->loadState (row.block, row.chunk)) << row.name;
        EXPECT_EQ (host->requests().rescanValues, 0) << row.name << ": nothing changed, nothing to rescan";
    }

    // Still working: parameters answer and audio comes out.
    double drive = 0.0;
    ASSERT_TRUE (host->paramValue (idOf ("drive"), drive));
    // drive still holds its default of 3 after every refusal.
    EXPECT_EQ (drive, 3.0);
    start();
    ostrel::test::Audio audio (512);
    audio.fillNoise (0.5f, 7);
    // Noise at 0.5 through the activated instance, processed in place. Every output sample must be
    // finite.
    EXPECT_EQ (run (audio), CLAP_PROCESS_CONTINUE);
    for (const auto& channel : audio.samples)
        for (const float sample : channel)
            ASSERT_TRUE (std::isfinite (sample));
}

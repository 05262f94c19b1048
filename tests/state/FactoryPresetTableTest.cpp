/*
 * Checks the factory preset catalogue against fixed expectations: the order, names and categories
 * of the full list, the category order and counts, the six quick-start tiles, exact-name lookup,
 * single presets' stored values and the tag lists. Values are checked two ways: as the raw stored
 * pairs, and as the full parameter map that a real OstrelProcessor's parameter state resolves them
 * to. The fixture builds the JUCE GUI framework before the processor, because members are
 * constructed in declaration order. The loaded helper returns whole maps, so the colour tests
 * catch any parameter a preset changes that they did not expect.
 */
#include "state/FactoryPresetTable.h"
#include "processor/OstrelProcessor.h"
#include "state/PresetValues.h"
#include "state/SessionParameters.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using kelvra::presets::factoryPresets;

// One row of the expected list, holding the display name and category that each factory entry is
// compared against as text.
struct Listed
{
    const char* name;
    const char* category;
};

// The whole list in the order hosts, stepping and the browser see it.
const Listed expectedList[] = {
    { "Init", "Init" },
    { "Vocal Silk", "Vocals" },
    { "Vocal Forward", "Vocals" },
    { "Vocal Warm Body", "Vocals" },
    { "Vocal De-Harsh", "Vocals" },
    { "Vocal Radio Sheen", "Vocals" },
    { "Backing Vocals Tuck", "Vocals" },
    { "Spoken Word", "Vocals" },
    { "Kick Low Trick", "Drums" },
    { "Snare Crack", "Drums" },
    { "Overheads Shimmer", "Drums" },
    { "Drum Bus Thick", "Drums" },
    { "Room Darken", "Drums" },
    { "Toms Round", "Drums" },
    { "Bass Weight", "Bass" },
    { "Bass DI Iron", "Bass" },
    { "Synth Sub Tight", "Bass" },
    { "Bass Clarity", "Bass" },
    { "Acoustic Sparkle", "Instruments" },
    { "Electric Guitar Cut", "Instruments" },
    { "Piano Open", "Instruments" },
    { "Keys Vintage", "Instruments" },
    { "Strings Silk", "Instruments" },
    { "Synth Pad Glow", "Instruments" },
    { "Mix Bus Polish", "Mix Bus" },
    { "Mix Bus Warmth", "Mix Bus" },
    { "Mix Bus Smile", "Mix Bus" },
    { "Wide Air Sides", "Mix Bus" },
    { "Master Open", "Mastering" },
    { "Master Tube Glue", "Mastering" },
    { "Master Low Mid Clean", "Mastering" },
    { "Master Mono Bass", "Mastering" },
    { "Master M/S Polish", "Mastering" },
    { "Master Dark To Light", "Mastering" },
    { "Tube Only", "Colour" },
    { "Iron Only", "Colour" },
    { "Hot Tube", "Colour" },
    { "Telephone", "Colour" },
    { "Big Air", "Colour" },
};

// Each test gets a fresh processor, and its parameter state is what stored preset values are
// resolved against.
class FactoryPresetTableTest : public ::testing::Test
{
protected:
    // Declared before the processor, so the framework exists when the processor is built and is
    // torn down after it.
    juce::ScopedJuceInitialiser_GUI framework;
    OstrelProcessor processor;

    // The full set of real values that loading the named preset gives.
    std::map<juce::String, double> loaded (const juce::String& name)
    {
        // An unknown name gives -1. EXPECT rather than ASSERT is used here because the helper must
        // still return a map.
        const auto index = kelvra::presets::factoryIndexOf (name);
        EXPECT_GE (index, 0) << name;
        const auto values = kelvra::presets::resolveValues (
            processor.apvts, kelvra::presets::factoryValues (factoryPresets()[(size_t) juce::jmax (0, index)]));
        std::map<juce::String, double> result;
        for (const auto& v : values)
            result[v.name.toString()] = static_cast<double> (v.value);
        return result;
    }

    // Init stores no values (checked below), so what it resolves to is the baseline that the
    // colour tests edit key by key.
    std::map<juce::String, double> defaults() { return loaded ("Init"); }
};
} // namespace

TEST_F (FactoryPresetTableTest, ThirtyNinePresetsInOrderWithTheirCategories)
{
    const auto& list = factoryPresets();
    // ASSERT, so the loop below never reads past the end of expectedList.
    ASSERT_EQ (list.size(), std::size (expectedList));
    for (size_t i = 0; i < list.size(); ++i)
    {
        EXPECT_EQ (list[i].name, expectedList[i].name) << "position " << i;
        EXPECT_EQ (list[i].category, expectedList[i].category) << expectedList[i].name;
        // Every entry, Init included, must have a description and at least one tag.
        EXPECT_TRUE (list[i].description.isNotEmpty()) << expectedList[i].name;
        EXPECT_FALSE (list[i].tags.isEmpty()) << expectedList[i].name;
    }
    // The table holds 38 entries against 39 in the list: the category counts checked next add up
    // to 7+6+4+6+4+6+5 = 38, and Init's own category is not among them.
    EXPECT_EQ (kelvra::presets::factoryPresetTable().size(), 38u);
}

TEST_F (FactoryPresetTableTest, CategoriesInOrderWithTheirCounts)
{
    const std::pair<const char*, int> expected[] = { { "Vocals", 7 },      { "Drums", 6 },   { "Bass", 4 },
                                                     { "Instruments", 6 }, { "Mix Bus", 4 }, { "Mastering", 6 },
                                                     { "Colour", 5 } };
    const auto& categories = kelvra::presets::factoryCategories();
    // Seven categories, and Init is not one of them.
    ASSERT_EQ (categories.size(), (int) std::size (expected));
    for (int i = 0; i < categories.size(); ++i)
    {
        EXPECT_EQ (categories[i], expected[i].first) << "category " << i;
        int count = 0;
        for (const auto& entry : kelvra::presets::factoryPresetTable())
            count += entry.preset.category == expected[i].first ? 1 : 0;
        EXPECT_EQ (count, expected[i].second) << expected[i].first;
    }
}

TEST_F (FactoryPresetTableTest, SixQuickStartTilesOnePerCategoryUpToMastering)
{
    const std::pair<const char*, const char*> expected[] = {
        { "VOCAL SILK", "Vocal Silk" },         { "KICK LOW TRICK", "Kick Low Trick" },
        { "BASS WEIGHT", "Bass Weight" },       { "ACOUSTIC SPARKLE", "Acoustic Sparkle" },
        { "MIX BUS POLISH", "Mix Bus Polish" }, { "MASTER OPEN", "Master Open" },
    };
    const auto& tiles = kelvra::presets::quickStartPresets();
    ASSERT_EQ (tiles.size(), std::size (expected));
    for (size_t i = 0; i < tiles.size(); ++i)
    {
        EXPECT_EQ (tiles[i].title, expected[i].first) << "tile " << i;
        EXPECT_EQ (tiles[i].name, expected[i].second) << "tile " << i;
        const auto index = kelvra::presets::factoryIndexOf (tiles[i].name);
        // Greater than zero, not just found, so a tile can never point at Init at index 0; ASSERT
        // also guards the index used on the next line.
        ASSERT_GT (index, 0) << tiles[i].name;
        // A tile's text must be its preset's own description, not a separate copy.
        EXPECT_EQ (tiles[i].description, factoryPresets()[(size_t) index].description) << tiles[i].name;
    }
    EXPECT_EQ (tiles[0].description, "An open, silky top and a little less mud. The everyday vocal.");
}

TEST_F (FactoryPresetTableTest, IndexOfMatchesNamesExactly)
{
    // Indices follow expectedList: Colour starts at 34 with Tube Only, so Hot Tube is 36 and Big
    // Air, the last, is 38. A change of case, a trailing space or an empty name all give -1.
    const std::pair<const char*, int> cases[] = {
        { "Init", 0 },      { "Vocal Silk", 1 }, { "Hot Tube", 36 }, { "Big Air", 38 },
        { "hot tube", -1 }, { "Hot Tube ", -1 }, { "", -1 },         { "No Such Preset", -1 },
    };
    for (const auto& [name, index] : cases)
        EXPECT_EQ (kelvra::presets::factoryIndexOf (name), index) << "\"" << name << "\"";
}

TEST_F (FactoryPresetTableTest, StoredValuesAreDoublesInTableOrderAndInitStoresNone)
{
    // Vocal Silk stores six values, checked in the order the table lists them.
    const auto values = kelvra::presets::factoryValues (factoryPresets()[1]); // Vocal Silk
    const std::pair<const char*, double> expected[] = { { "air", 4.5 },     { "airFreq", 3.0 }, { "dip", 2.5 },
                                                        { "dipFreq", 1.0 }, { "hmPeak", 1.5 },  { "hmFreq", 2.0 } };
    ASSERT_EQ (values.size(), (int) std::size (expected));
    for (int i = 0; i < values.size(); ++i)
    {
        EXPECT_EQ (values.getName (i).toString(), expected[i].first) << "value " << i;
        // isDouble fails a value stored as another var type even when its number matches.
        EXPECT_TRUE (values.getValueAt (i).isDouble()) << expected[i].first;
        EXPECT_EQ (static_cast<double> (values.getValueAt (i)), expected[i].second) << expected[i].first;
    }
    EXPECT_TRUE (kelvra::presets::factoryValues (factoryPresets()[0]).isEmpty());
}

TEST_F (FactoryPresetTableTest, EveryStoredValueIsALegalValueOfAPresetParameter)
{
    for (const auto& entry : kelvra::presets::factoryPresetTable())
        for (const auto& v : entry.preset.values)
        {
            const auto where = entry.preset.name + " " + v.paramId;
            auto* parameter = processor.apvts.getParameter (v.paramId);
            ASSERT_NE (parameter, nullptr) << where << ": no such parameter";
            // Presets may not carry session parameters.
            EXPECT_FALSE (kelvra::presets::isSessionParameter (v.paramId)) << where;
            const auto& range = parameter->getNormalisableRange();
            EXPECT_GE (v.value, range.start) << where;
            EXPECT_LE (v.value, range.end) << where;
            // snapToLegalValue returns the value unchanged only if it lies on the range's step
            // grid, so a value that is in range but between steps still fails.
            EXPECT_EQ (range.snapToLegalValue (v.value), v.value) << where << ": not a legal step";
        }
}

TEST_F (FactoryPresetTableTest, TubeOnlySwitchesTheEqualiserOutAndLeavesEveryBandAtItsDefault)
{
    // Starting from the Init baseline and changing only the keys the preset should set means that
    // any other parameter Tube Only alters makes the maps differ.
    auto expected = defaults();
    expected["eqin"] = 0.0;
    expected["drive"] = 5.0;
    EXPECT_EQ (loaded ("Tube Only"), expected);
    // Pins the map at 38 keys, so a resolved preset covers exactly the parameters the message
    // names.
    EXPECT_EQ (expected.size(), 38u) << "every parameter but the three session ones";
}

TEST_F (FactoryPresetTableTest, WideAirSidesSetsMidSideCleanAndOnlyTheSecondSetsAir)
{
    auto expected = defaults();
    expected["chan"] = 2.0;  // M/S
    expected["stage"] = 0.0; // CLEAN
    // Only the second air band is set, and air itself stays at its default.
    expected["air2"] = 4.0;
    expected["airFreq2"] = 3.0; // 20 kHz
    EXPECT_EQ (loaded ("Wide Air Sides"), expected);
}

TEST_F (FactoryPresetTableTest, TagsAreLowerCaseWordsAndTheTagListIsDistinctAndSorted)
{
    EXPECT_EQ (factoryPresets()[0].tags, juce::StringArray ({ "default", "init" }));
    // Per-preset tags keep their stored order; only the combined list below is sorted.
    EXPECT_EQ (factoryPresets()[1].tags, juce::StringArray ({ "vocal", "air", "silk" }));
    EXPECT_EQ (factoryPresets()[37].tags, juce::StringArray ({ "creative", "lofi", "telephone" }));

    const auto all = kelvra::presets::allFactoryTags();
    auto sorted = all;
    sorted.sort (true);
    // Sorting a copy and comparing it shows the list was already in ascending order.
    EXPECT_EQ (all, sorted);
    for (const char* tag : { "default", "init", "vocal", "bus", "width", "lofi" })
        EXPECT_TRUE (all.contains (tag)) << tag;
    // Because the list is sorted, comparing neighbours is enough to rule out repeats.
    for (int i = 1; i < all.size(); ++i)
        EXPECT_NE (all[i - 1], all[i]) << "repeated tag";
}

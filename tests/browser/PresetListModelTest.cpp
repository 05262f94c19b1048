// The browser's list model without a window: the summary and stage of a preset, the list built
// from the library, the sections, the search, the source filter, favourites and the selection.

#include "browser/PresetListModel.h"
#include "browser/PresetBrowser.h"

#include "processor/OstrelProcessor.h"
#include "state/FactoryPresetTable.h"
#include "state/PresetFile.h"
#include "state/PresetLists.h"
#include "state/UserPresetFiles.h"
#include "tests/browser/BrowserFixture.h"
#include "tests/state/TempHome.h"

#include <gtest/gtest.h>

namespace
{
namespace presets = kelvra::presets;
using kelvra::ui::PresetListEntry;
using ostrel::test::factoryRow;
using ostrel::test::FakeLibrary;
using ostrel::test::ids;
using ostrel::test::Item;
using ostrel::test::joined;
using ostrel::test::userRow;
using ostrel::test::utf8;
using vesk::PresetBrowser;

// Builds an entry whose values hold only the listed ids, so every other parameter is absent and
// the summary, stage and value() must fall back to their defaults, as the cases below rely on.
PresetListEntry entryWith (std::initializer_list<std::pair<const char*, double>> values)
{
    PresetListEntry entry;
    for (const auto& [id, value] : values)
        entry.values.set (id, value);
    return entry;
}

// The middle dot the summary joins its parts with.
juce::String summary (const char* text)
{
    // The cases write their parts joined by " | " so they stay easy to type; this swaps each for
    // the separator settingsSummary really emits before comparing.
    return juce::String (text).replace (" | ", utf8 (" \xc2\xb7 "));
}

// Writes a user preset whose file name and stored name may differ, with fixed tags and a
// description built from the stored name, so a test can tell which name a listing read. A failed
// ASSERT_TRUE here returns only from this helper, not from the calling test.
void writeUserPreset (const juce::String& fileName, const juce::String& storedName, const juce::String& category,
                      double drive = 5.0)
{
    kelvra::PresetData data;
    data.name = storedName;
    data.meta.category = category;
    data.meta.tags = { "warm", "wide" };
    data.meta.description = "Stored with " + storedName;
    data.values.set ("drive", drive);
    // The folder may not exist yet after the fixture's reset, so its directory is created before
    // the write.
    const auto file = presets::presetsFolder().getChildFile (fileName + ".ostrel");
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (presets::writePresetFile (file, data)) << fileName;
}

// Matches on source and id together, since a factory and a user preset can share an id; the
// pointer stays valid only while that vector lives unchanged.
const PresetListEntry* find (const std::vector<PresetListEntry>& entries, bool user, const juce::String& id)
{
    for (const auto& entry : entries)
        if (entry.user == user && entry.id == id)
            return &entry;
    return nullptr;
}
} // namespace

TEST (PresetListModel, SummarisesTheFirstBandSetAndTheDrive)
{
    // Band amounts above 0.05 show (0.04 and 0.05 vanish, 0.06 shows as +0.1); boosts carry "+",
    // attenuations "-"; MID takes no amount and shows for dip, lmPeak or hmPeak; parts come in the
    // order LOW, MID, HIGH, AIR, DRIVE whatever order the values were set in; the drive always
    // shows with one decimal.
    const struct
    {
        PresetListEntry entry;
        const char* expected;
    } cases[] = {
        { entryWith ({ { "lowBoost", 4 }, { "lmPeak", 0.04 }, { "highAtten", 2.5 }, { "drive", 3 } }),
          "LOW +4 | HIGH -2.5 | DRIVE 3.0" },
        { entryWith ({ { "lowBoost", 4 }, { "lowAtten", 2.5 } }), "LOW +4 -2.5 | DRIVE 3.0" },
        { entryWith ({ { "lowAtten", 1.5 } }), "LOW -1.5 | DRIVE 3.0" },
        { entryWith ({ { "lowBoost", 0.05 } }), "DRIVE 3.0" }, // 0.05 exactly does nothing audible
        { entryWith ({ { "lowBoost", 0.06 } }), "LOW +0.1 | DRIVE 3.0" },
        { entryWith ({ { "dip", 2 } }), "MID | DRIVE 3.0" },
        { entryWith ({ { "hmPeak", 7 }, { "lmPeak", 1 } }), "MID | DRIVE 3.0" },
        { entryWith ({ { "highBoost", 10 }, { "highAtten", 0.5 } }), "HIGH +10 -0.5 | DRIVE 3.0" },
        { entryWith ({ { "air", 2 }, { "drive", 10 } }), "AIR 2 | DRIVE 10.0" },
        { entryWith ({ { "lowBoost", 1 }, { "dip", 1 }, { "highBoost", 1 }, { "air", 1 }, { "drive", 0 } }),
          "LOW +1 | MID | HIGH +1 | AIR 1 | DRIVE 0.0" },
        // The second set of the dual channel modes stays out of the line.
        { entryWith ({ { "lowBoost2", 6 }, { "air2", 6 }, { "drive", 4.25 } }), "DRIVE 4.2" },
        { entryWith ({}), "DRIVE 3.0" }, // the drive's default
    };
    // Streaming the expected text names the failing case in the output.
    for (const auto& c : cases)
        EXPECT_EQ (kelvra::ui::settingsSummary (c.entry), summary (c.expected)) << c.expected;
}

TEST (PresetListModel, FormatsAmountsAndNamesTheStage)
{
    // Amounts are rounded to one decimal and a trailing ".0" is dropped: 9.96 rounds to 10.0 and
    // prints "10", 0.06 prints "0.1".
    const struct
    {
        float value;
        const char* expected;
    } amounts[] = { { 2.5f, "2.5" }, { 4.0f, "4" }, { 10.0f, "10" }, { 0.06f, "0.1" }, { 0.0f, "0" }, { 9.96f, "10" } };
    for (const auto& c : amounts)
        EXPECT_EQ (kelvra::ui::formatAmount (c.value), c.expected) << c.value;

    // The stage is rounded to the nearest whole number, halves to even (0.5 gives CLEAN, 1.5 and
    // 2.5 give IRON), then held within 0 to 2 (-3 gives CLEAN, 7 gives IRON); with no stage set
    // the name is TUBE.
    const struct
    {
        std::optional<double> stage;
        const char* expected;
    } stages[] = {
        { 0.0, "CLEAN" },         { 1.0, "TUBE" }, { 2.0, "IRON" },
        { std::nullopt, "TUBE" }, { 1.5, "IRON" }, // halves round to even
        { 0.5, "CLEAN" },         { 2.5, "IRON" }, { 1.49, "TUBE" },
        { -3.0, "CLEAN" },        { 7.0, "IRON" },
    };
    for (const auto& c : stages)
    {
        PresetListEntry entry;
        if (c.stage.has_value())
            entry.values.set ("stage", *c.stage);
        // -99 only marks the case without a stage in the failure message.
        EXPECT_EQ (kelvra::ui::stageName (entry), c.expected) << (c.stage ? *c.stage : -99.0);
    }

    // value() returns the given fallback when the id is absent or empty, and the stored value
    // otherwise.
    const auto entry = entryWith ({ { "drive", 7.5 } });
    EXPECT_EQ (entry.value ("drive", 0.0f), 7.5f);
    EXPECT_EQ (entry.value ("air", 1.25f), 1.25f) << "absent";
    EXPECT_EQ (entry.value ({}, 2.0f), 2.0f) << "empty id";
}

TEST (PresetListModel, SectionsFollowTheCategoryOrderAndEndWithUser)
{
    // Rows with categories "Init", "" and a user row's "Mine" add no section in any case below;
    // "Extra" appears twice but gives one section, and "User" and "Favourites" merge into the
    // fixed sections.
    const std::vector<Item> rows { factoryRow ("Init", "Init"),  factoryRow ("Silk", "Vocals"),
                                   factoryRow ("Odd", "Extra"),  factoryRow ("Blank", ""),
                                   userRow ("Mine", "Mine"),     factoryRow ("More", "Extra"),
                                   factoryRow ("Users", "User"), factoryRow ("Fav", "Favourites") };
    const struct
    {
        std::vector<Item> rows;
        juce::StringArray order;
        bool quickStart;
        const char* expected;
    } cases[] = {
        { rows, { "Vocals", "Drums" }, true, "All|Favourites|Recent|Quick Start|Vocals|Drums|Extra|User" },
        { rows, { "Vocals", "Drums" }, false, "All|Favourites|Recent|Vocals|Drums|Extra|User" },
        { rows, {}, false, "All|Favourites|Recent|Vocals|Extra|User" },
        { {}, {}, false, "All|Favourites|Recent|User" }, // "User" even without user rows
        { {}, { "User", "Drums" }, false, "All|Favourites|Recent|Drums|User" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (joined (PresetBrowser::sectionNames (c.rows, c.order, c.quickStart)), c.expected) << c.expected;
}

TEST (PresetListModel, SectionsAdmitTheirRowsInTheirOrder)
{
    auto hidden = factoryRow ("Gone", "Drums");
    hidden.hidden = true;
    // The Quick Start case orders by factoryRow's third argument, going by the expected "B|E|C|A":
    // B and E carry 0, C 1, A 2; rows without it (D, Gone) stay out of that section.
    const std::vector<Item> rows {
        factoryRow ("A", "Vocals", 2), factoryRow ("B", "Drums", 0), userRow ("B"), factoryRow ("C", "User", 1),
        userRow ("D", "Vocals"),       factoryRow ("E", "Drums", 0), hidden
    };
    // "F:Nope" names no row and so adds nothing to the Favourites section.
    const juce::StringArray favourites { "U:B", "F:C", "F:Nope" };
    // "U:Gone" does not reach the factory row Gone, since a key's prefix must match the row's
    // source as well as its id.
    const juce::StringArray recent { "U:B", "F:A", "U:Gone", "F:B" };
    const struct
    {
        const char* section;
        const char* search;
        const char* expected;
    } cases[] = {
        { "All", "", "A|B|B|C|D|E|Gone" },
        { "Favourites", "", "B|C" },
        { "Recent", "", "B|A|B" }, // the recent list's order; keys without a row add nothing
        { "Recent", "vocals", "A" },
        { "Quick Start", "", "B|E|C|A" }, // tile order, equal tiles in row order
        { "User", "", "B|D" },            // user rows only, not the factory category "User"
        { "Vocals", "", "A|D" },          // a category takes user rows of that category too
        { "Drums", "", "B|E|Gone" },
        { "Nothing", "", "" },
        { "All", "drums", "B|E|Gone" },
        { "Vocals", "d", "D" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ids (PresetBrowser::filterItems (rows, c.section, c.search, favourites, recent)), c.expected)
            << c.section << " / " << c.search;
}

TEST (PresetListModel, SearchTokensAndMatchingIgnoreCaseAndHashes)
{
    const struct
    {
        const char* text;
        const char* tokens;
    } tokenCases[] = {
        { "  #Bright   and vocal ", "Bright|and|vocal" },
        { "#", "" },
        { "## #warm", "warm" },
        { "a\tb", "a\tb" }, // tabs do not split
        { "", "" },
    };
    for (const auto& c : tokenCases)
        EXPECT_EQ (joined (PresetBrowser::searchTokens (c.text)), c.tokens) << c.text;

    // Every token must appear, case ignored, somewhere in the name, category, description or tags:
    // "t s" matches through "top" and "Silk", while "silk drums" fails because no field holds
    // "drums".
    Item row = factoryRow ("Vocal Silk", "Vocals");
    row.description = "Airy top for a lead voice";
    row.tags = { "bright", "Smooth" };
    const struct
    {
        const char* search;
        bool matches;
    } matchCases[] = {
        { "", true },        { "silk", true },
        { "VOCALS", true },  { "airy LEAD", true },
        { "#bright", true }, { "smooth bright", true },
        { "t s", true },     { "silk drums", false },
        { "dark", false },   { "bright smooth x", false },
    };
    for (const auto& c : matchCases)
        EXPECT_EQ (row.matches (PresetBrowser::searchTokens (c.search)), c.matches) << c.search;

    // Each tag is trimmed and lowercased, blank tags are dropped, and the rest are joined with
    // single spaces, each after a '#'; inner spaces survive, as in "#low end".
    EXPECT_EQ (PresetBrowser::tagsText (row), "#bright #smooth");
    row.tags = { " Wide ", "  ", "LOW end" };
    EXPECT_EQ (PresetBrowser::tagsText (row), "#wide #low end");
    // A key is the source prefix "F:" or "U:" followed by the id.
    EXPECT_EQ (row.key(), "F:Vocal Silk");
    EXPECT_EQ (userRow ("Vocal Silk").key(), "U:Vocal Silk");
}

TEST (PresetListModel, SourceFilterNeverHidesBothAndSearchNarrowsTheVisibleRows)
{
    FakeLibrary library;
    library.rows = { factoryRow ("Alpha", "Vocals"), factoryRow ("Beta", "Drums"), userRow ("Gamma"),
                     userRow ("Alphabet") };
    // The browser reads its rows through the fake library's callbacks; visible rows keep the
    // library's order.
    PresetBrowser browser (library.callbacks());

    EXPECT_EQ (ids (browser.visibleItems()), "Alpha|Beta|Gamma|Alphabet");
    browser.setShowFactory (false);
    EXPECT_EQ (ids (browser.visibleItems()), "Gamma|Alphabet");
    browser.setShowUser (false);
    // Here FACTORY is already off, so turning USER off is refused to keep at least one source
    // shown.
    EXPECT_TRUE (browser.isShowingUser()) << "the other source is off";
    browser.setShowFactory (true);
    browser.setShowUser (false);
    EXPECT_EQ (ids (browser.visibleItems()), "Alpha|Beta");
    browser.setShowFactory (false);
    EXPECT_TRUE (browser.isShowingFactory()) << "turning FACTORY off while USER is off leaves it on";

    // The buttons: a click turns an on flag off only while the other is on.
    browser.getUserButton().onClick();
    EXPECT_TRUE (browser.isShowingUser());
    EXPECT_TRUE (browser.getUserButton().lit);
    browser.getFactoryButton().onClick();
    EXPECT_FALSE (browser.isShowingFactory());
    EXPECT_FALSE (browser.getFactoryButton().lit);
    browser.getUserButton().onClick();
    EXPECT_TRUE (browser.isShowingUser()) << "USER cannot go off while FACTORY is off";
    browser.getFactoryButton().onClick();

    // The search narrows the list but not the section counts.
    browser.getSearchField().setText ("alpha", false);
    EXPECT_EQ (ids (browser.visibleItems()), "Alpha|Alphabet");
    EXPECT_EQ (browser.sectionCount ("All"), 4);
    EXPECT_EQ (browser.sectionCount ("User"), 2);
    browser.setShowUser (false);
    EXPECT_EQ (ids (browser.visibleItems()), "Alpha");
    EXPECT_EQ (browser.sectionCount ("User"), 2) << "the source filter leaves the counts alone";
}

TEST (PresetListModel, FavouritesToggleAndReachTheLibrary)
{
    FakeLibrary library;
    library.rows = { factoryRow ("A", "Vocals"), userRow ("B") };
    // The starting list is kept exactly as the library gives it, duplicate included.
    library.favourites = { "U:B", "F:X", "U:B" };
    PresetBrowser browser (library.callbacks());
    ASSERT_EQ (joined (browser.getFavourites()), "U:B|F:X|U:B");

    // Toggling a key already present removes every copy of it; a key not present is appended at
    // the end, as the next toggle shows.
    browser.toggleFavourite (library.rows[1]);
    EXPECT_EQ (joined (browser.getFavourites()), "F:X") << "every occurrence goes";
    browser.toggleFavourite (library.rows[0]);
    EXPECT_EQ (joined (browser.getFavourites()), "F:X|F:A");
    // Each toggle hands the whole new list to setFavourites, so the fake library now holds
    // "F:X|F:A".
    EXPECT_EQ (library.log(), "setFavourites F:X, setFavourites F:X|F:A");
    EXPECT_EQ (ids (browser.visibleItems()), "A|B");
    browser.setSection ("Favourites");
    EXPECT_EQ (ids (browser.visibleItems()), "A");

    // Without the hook the toggles last while the browser does.
    auto callbacks = library.callbacks();
    callbacks.setFavourites = nullptr;
    PresetBrowser alone (std::move (callbacks));
    alone.toggleFavourite (library.rows[1]);
    EXPECT_EQ (joined (alone.getFavourites()), "F:X|F:A|U:B");
}

TEST (PresetListModel, SelectionSurvivesRefreshesEvenWhileItsRowIsGone)
{
    FakeLibrary library;
    library.rows = { factoryRow ("A", "Vocals"), userRow ("B"), factoryRow ("C", "Extra") };
    // The library's current key decides the first selection, and a user row enables both Delete
    // and Load.
    library.current = "U:B";
    PresetBrowser browser (library.callbacks());
    ASSERT_EQ (browser.getSelectedKey(), "U:B") << "the current preset starts selected";
    ASSERT_TRUE (browser.selectedItem().has_value());
    EXPECT_TRUE (browser.getDeleteButton().isEnabled());
    EXPECT_TRUE (browser.getLoadButton().isEnabled());

    // After this refresh the selected key is kept though its row is gone, the buttons follow the
    // missing row, and the section drops back to All because Extra is no longer among the
    // sections.
    browser.setSection ("Extra");
    library.rows = { factoryRow ("A", "Vocals") };
    browser.refresh();
    EXPECT_EQ (browser.getSelectedKey(), "U:B");
    EXPECT_FALSE (browser.selectedItem().has_value());
    EXPECT_FALSE (browser.getDeleteButton().isEnabled());
    EXPECT_FALSE (browser.getLoadButton().isEnabled());
    EXPECT_EQ (browser.getCurrentSection(), "All") << "the section Extra has gone";

    // Once the row returns, the kept key finds it again without a new select().
    library.rows.push_back (userRow ("B"));
    browser.refresh();
    ASSERT_TRUE (browser.selectedItem().has_value());
    EXPECT_EQ (browser.selectedItem()->id, "B");

    // Selecting factory row A disables Delete but leaves Load on.
    browser.select (library.rows[0]);
    EXPECT_FALSE (browser.getDeleteButton().isEnabled()) << "factory presets cannot be deleted";
    EXPECT_TRUE (browser.getLoadButton().isEnabled());

    // Sections that do not exist are not entered.
    browser.setSection ("Vocals");
    // A name outside getSections() is ignored and the current section stays as it was.
    browser.setSection ("Nowhere");
    EXPECT_EQ (browser.getCurrentSection(), "Vocals");
}

TEST (PresetListModel, RefreshesAtEachChangeItsSourceAnnouncesForAsLongAsItLives)
{
    FakeLibrary library;
    library.rows = { factoryRow ("A", "Vocals") };
    juce::ChangeBroadcaster source;
    auto browser = std::make_unique<PresetBrowser> (library.callbacks());
    // refreshOn registers the browser with the broadcaster; a change message then triggers a
    // refresh that rereads the library's rows.
    browser->refreshOn (source);

    library.rows.push_back (userRow ("B"));
    source.sendChangeMessage();
    // sendChangeMessage is delivered later on the message thread, so the loop pumps messages until
    // both rows arrive or the time limit passes.
    EXPECT_TRUE (ostrel::test::pumpMessagesUntil ([&browser] { return browser->getItems().size() == 2; }, 5000));
    EXPECT_EQ (ids (browser->getItems()), "A|B");

    // Gone, it hears nothing more.
    browser.reset();
    // A synchronous message calls listeners straight away, so the test only passes without
    // crashing if destroying the browser removed it from the broadcaster.
    source.sendSynchronousChangeMessage();
}

TEST (PresetListModel, WorksWithoutAnyHook)
{
    // With empty callbacks there are no rows, no favourites and no recent list, yet the fixed
    // sections still exist and every call below must work on the empty state.
    PresetBrowser browser ({});
    EXPECT_EQ (joined (browser.getSections()), "All|Favourites|Recent|User");
    EXPECT_TRUE (browser.visibleItems().empty());
    EXPECT_FALSE (browser.getKeepOpenButton().isVisible());
    browser.refresh();
    browser.setSection ("Recent");
    EXPECT_EQ (browser.sectionCount ("Recent"), 0);
}

struct PresetEntriesTest : ::testing::Test
{
    // Runs resetLibraryState before and after every test in this fixture, since the tests below
    // write user files and change the hidden settings.
    void SetUp() override { ostrel::test::resetLibraryState(); }
    void TearDown() override { ostrel::test::resetLibraryState(); }

    // presetEntries resolves preset values against this processor's parameter tree.
    OstrelProcessor processor;
};

TEST_F (PresetEntriesTest, ListsFactoryPresetsThenReadableUserFilesNamedAfterTheirFiles)
{
    // The file "Warm Pad" stores the name "Other", showing the entry takes its id from the file
    // name; "Bass 2" stores an empty category, which lists as "User".
    writeUserPreset ("Warm Pad", "Other", "Pads", 7.0);
    writeUserPreset ("Bass 2", "Bass 2", "", 1.0);
    ostrel::test::writeRawText (presets::presetsFolder().getChildFile ("Bass 10.ostrel"), "not a preset");
    writeUserPreset ("Bass 11", "Bass 11", "Bass");

    const auto entries = kelvra::ui::presetEntries (processor.apvts);
    const auto& factory = presets::factoryPresets();
    // Four files are written but only three are readable, so three user entries follow the factory
    // ones.
    ASSERT_EQ (entries.size(), factory.size() + 3);

    for (size_t i = 0; i < factory.size(); ++i)
    {
        EXPECT_FALSE (entries[i].user);
        EXPECT_EQ (entries[i].index, (int) i);
        EXPECT_EQ (entries[i].id, factory[i].name);
        EXPECT_EQ (entries[i].category, factory[i].category);
        // Every entry holds as many values as Init, so each factory preset carries every parameter
        // resolved, not only those it sets.
        EXPECT_EQ (entries[i].values.size(), entries[0].values.size()) << "every preset parameter, resolved";
    }
    EXPECT_EQ (entries[0].id, "Init");

    // Natural order; the unreadable "Bass 10" is left out but keeps its place in the count.
    const struct
    {
        const char* id;
        int index;
        const char* category;
        double drive;
    } users[] = { { "Bass 2", 0, "User", 1.0 }, { "Bass 11", 2, "Bass", 5.0 }, { "Warm Pad", 3, "Pads", 7.0 } };
    for (size_t i = 0; i < std::size (users); ++i)
    {
        const auto& entry = entries[factory.size() + i];
        EXPECT_TRUE (entry.user);
        EXPECT_EQ (entry.id, users[i].id);
        EXPECT_EQ (entry.index, users[i].index) << users[i].id;
        EXPECT_EQ (entry.category, users[i].category) << users[i].id;
        EXPECT_EQ (entry.value ("drive", -1.0f), (float) users[i].drive) << users[i].id;
        EXPECT_EQ (entry.tileIndex, -1);
        EXPECT_FALSE (entry.hidden);
    }
    const auto& pad = entries.back();
    EXPECT_EQ (joined (pad.tags), "warm|wide");
    EXPECT_EQ (pad.description, "Stored with Other");
    // A parameter the file does not store carries what a load gives it: its default.
    const auto* air = processor.apvts.getParameter ("air");
    // getDefaultValue is normalised to 0..1, so it is converted back to the parameter's own range
    // before comparing.
    EXPECT_EQ (pad.value ("air", -1.0f), air->convertFrom0to1 (air->getDefaultValue()));

    // presetItems maps entries one to one in the same order, filling summary and stage with the
    // same functions the first tests check.
    const auto rows = kelvra::ui::presetItems (entries);
    ASSERT_EQ (rows.size(), entries.size());
    EXPECT_EQ (rows.back().key(), "U:Warm Pad");
    EXPECT_EQ (rows.back().summary, kelvra::ui::settingsSummary (pad));
    EXPECT_EQ (rows.back().stage, kelvra::ui::stageName (pad));
    EXPECT_EQ (rows.back().index, 3);
}

TEST_F (PresetEntriesTest, QuickStartPresetsCarryTheirTiles)
{
    const auto entries = kelvra::ui::presetEntries (processor.apvts);
    const auto& tiles = presets::quickStartPresets();
    ASSERT_FALSE (tiles.empty());
    int withTile = 0;
    // Each entry with a tile must name the tile at its tileIndex, and the number of such entries
    // must equal the number of tiles.
    for (const auto& entry : entries)
        if (entry.tileIndex >= 0)
        {
            ++withTile;
            EXPECT_EQ (tiles[(size_t) entry.tileIndex].name, entry.id);
        }
    EXPECT_EQ (withTile, (int) tiles.size());

    std::vector<Item> rows = kelvra::ui::presetItems (entries);
    // With no search, favourites or recent keys, only the section decides which rows remain.
    const auto quick = PresetBrowser::filterItems (rows, "Quick Start", {}, {}, {});
    ASSERT_EQ (quick.size(), tiles.size());
    for (size_t i = 0; i < tiles.size(); ++i)
        EXPECT_EQ (quick[i].id, tiles[i].name) << "the section shows the tiles' order";
}

TEST_F (PresetEntriesTest, HiddenPresetsListOnlyWhileHiddenOnesAreShown)
{
    const auto name = presets::factoryPresets()[3].name;
    // Hides the factory preset at position 3 so its absence and its index can be checked.
    presets::setFactoryPresetHidden (name, true);

    const auto hiddenOff = kelvra::ui::presetEntries (processor.apvts);
    EXPECT_EQ (find (hiddenOff, false, name), nullptr);
    EXPECT_EQ (hiddenOff.size(), presets::factoryPresets().size() - 1);
    // Entries keep their position in the factory table as their index, so the one now at position
    // 3 reports 4.
    EXPECT_EQ (hiddenOff[3].index, 4) << "indices count the skipped preset";

    presets::setShowHiddenPresets (true);
    const auto hiddenOn = kelvra::ui::presetEntries (processor.apvts);
    // With hidden presets shown the preset returns, marked hidden and at its own index 3, while
    // others stay unmarked.
    const auto* shown = find (hiddenOn, false, name);
    ASSERT_NE (shown, nullptr);
    EXPECT_TRUE (shown->hidden);
    EXPECT_EQ (shown->index, 3);
    EXPECT_FALSE (find (hiddenOn, false, "Init")->hidden);
}

// Later builds take unchanged files from what earlier builds read; every change to a file since
// must still show, however it was made and however soon after the last build.
TEST_F (PresetEntriesTest, ARebuildSeesEveryChangeSinceTheLastBuild)
{
    // Builds a fresh listing on each call and reports "(none)" when no user entry has that id.
    const auto descriptionOf = [this] (const juce::String& id) -> std::string
    {
        const auto entries = kelvra::ui::presetEntries (processor.apvts);
        const auto* entry = find (entries, true, id);
        return entry == nullptr ? "(none)" : entry->description.toStdString();
    };
    // Rewrites the file where it is (same file, same size), as an outside editor might.
    const auto rewriteInPlace = [] (const juce::String& id, const juce::String& from, const juce::String& to)
    {
        const auto file = presets::userPresetFile (id);
        const auto text = file.loadFileAsString();
        ASSERT_TRUE (text.contains (from));
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        // FileOutputStream opens an existing file at its end, so it is moved to the start and
        // truncated before writing. Each replacement used here is 11 characters long, so the file
        // keeps its size.
        out.setPosition (0);
        ASSERT_TRUE (out.truncate().wasOk());
        // Writes plain 8-bit text with no byte-order mark and, with nullptr, leaves line endings
        // as they are.
        out.writeText (text.replace (from, to), false, false, nullptr);
    };

    for (const auto* id : { "Kept", "InPlace", "Rewritten", "Deleted", "Broken" })
        writeUserPreset (id, id, "Pads");
    // Long enough for the files' times to lie safely in the past, as in a session.
    constexpr int kSettleMs = 2500;
    juce::Thread::sleep (kSettleMs);
    // This first build happens after the pause, so every file it reads has an old modification
    // time.
    ASSERT_EQ (descriptionOf ("InPlace"), "Stored with InPlace");

    // Five kinds of change follow: an in-place edit, a rewrite under a new stored name, a
    // deletion, a file made unreadable and a new file.
    rewriteInPlace ("InPlace", "Stored with", "Changed at ");
    writeUserPreset ("Rewritten", "Again", "Pads");
    ASSERT_TRUE (presets::userPresetFile ("Deleted").deleteFile());
    ostrel::test::writeRawText (presets::userPresetFile ("Broken"), "not a preset any more");
    writeUserPreset ("Added", "Added", "Pads");

    EXPECT_EQ (descriptionOf ("Kept"), "Stored with Kept");
    // The double space comes from the replacement's trailing space plus the space already before
    // "InPlace".
    EXPECT_EQ (descriptionOf ("InPlace"), "Changed at  InPlace");
    EXPECT_EQ (descriptionOf ("Rewritten"), "Stored with Again");
    EXPECT_EQ (descriptionOf ("Deleted"), "(none)");
    EXPECT_EQ (descriptionOf ("Broken"), "(none)");
    EXPECT_EQ (descriptionOf ("Added"), "Stored with Added");

    // At once again, within the same tick of the file system's clock.
    rewriteInPlace ("InPlace", "Changed at ", "Changed now");
    // Same size again and probably the same modification time as the build just made, so only the
    // contents can reveal this change.
    EXPECT_EQ (descriptionOf ("InPlace"), "Changed now InPlace");
}

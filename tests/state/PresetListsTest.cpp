/*
 * Checks the preset lists kept in the shared settings file: key prefixes, reading and writing
 * newline-joined lists, the recent list's order and cap, hiding factory presets, favourites, the
 * show-hidden flag and renaming keys. Each fixture test starts from reset library state with the
 * framework initialised. It then compares the list in memory with what a fresh reader finds on
 * disk. The last test forks eight processes that change the same lists at once and checks that no
 * change is lost.
 */
#include "state/PresetLists.h"
#include "state/SettingsStore.h"
#include "tests/state/TempHome.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/Texts.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

namespace
{
namespace presets = kelvra::presets;

using ostrel::test::joined;

// What a fresh reader of the settings file finds, proving the value was saved, not just held.
juce::String onDisk (const juce::String& key)
{
    // A separate PropertiesFile built from the same options reads the file anew, so it cannot see
    // values held only in the shared object.
    juce::PropertiesFile fromDisk (vesk::settings::options());
    // The sentinel tells a missing key apart from one stored as an empty string.
    return fromDisk.getValue (key, "<absent>");
}

class PresetListsTest : public ::testing::Test
{
protected:
    // Every test writes to the same settings file, so resetting first keeps one test's lists from
    // leaking into the next.
    void SetUp() override { ostrel::test::resetLibraryState(); }
    juce::ScopedJuceInitialiser_GUI framework;
};
} // namespace

TEST (PresetKeys, UserAndFactoryPrefixes)
{
    // User presets take the prefix U: and factory presets F:, so one name can appear once as each
    // kind.
    EXPECT_EQ (presets::presetKey (true, "Pad"), "U:Pad");
    EXPECT_EQ (presets::presetKey (false, "Vocal Silk"), "F:Vocal Silk");
    // An empty name is not rejected; it yields the bare prefix.
    EXPECT_EQ (presets::presetKey (true, ""), "U:");
}

TEST_F (PresetListsTest, ReadingDropsBlankLinesAndKeepsSpacesAroundText)
{
    // Each pair is raw stored text and the expected list joined with |; lines holding only spaces
    // or tabs count as blank, while spaces around real text stay.
    const std::pair<const char*, const char*> cases[] = {
        { "", "" },
        { "a\nb", "a|b" },
        { "a\r\nb\rc", "a|b|c" },
        { "\n\n  \n\t\na\n\n", "a" },
        { "  spaced  \nx", "  spaced  |x" },
    };
    for (const auto& [stored, expected] : cases)
    {
        // Writing straight through the shared properties object sets up the raw text without going
        // through writeList.
        vesk::settings::properties()->setValue ("favourites", stored);
        EXPECT_EQ (joined (presets::readList ("favourites")), expected) << "stored \"" << stored << "\"";
    }
}

TEST_F (PresetListsTest, WritingJoinsWithLineFeedsAndSavesAtOnce)
{
    // writeList is expected to save at once, so the on-disk check needs no explicit save.
    presets::writeList ("recentPresets", { "U:One", "F:Two" });
    EXPECT_EQ (onDisk ("recentPresets"), "U:One\nF:Two");
    EXPECT_EQ (joined (presets::recentKeys()), "U:One|F:Two");
}

TEST_F (PresetListsTest, RecentListPutsTheNewestFirstWithoutRepeatsAndKeepsTen)
{
    presets::addRecent (false, "Vocal Silk");
    presets::addRecent (true, "Pad");
    // Re-adding Vocal Silk moves it ahead of Pad instead of listing it twice.
    presets::addRecent (false, "Vocal Silk");
    EXPECT_EQ (joined (presets::recentKeys()), "F:Vocal Silk|U:Pad") << "a reload moves to the front";

    // With the two earlier entries this makes twelve distinct keys; the cap of ten keeps Preset 10
    // down to Preset 1 and drops Vocal Silk and Pad.
    for (int i = 1; i <= 10; ++i)
        presets::addRecent (true, "Preset " + juce::String (i));
    const auto recent = presets::recentKeys();
    ASSERT_EQ (recent.size(), 10);
    EXPECT_EQ (recent[0], "U:Preset 10");
    EXPECT_EQ (recent[9], "U:Preset 1") << "the two oldest are dropped";
    EXPECT_FALSE (recent.contains ("U:Pad"));
    EXPECT_EQ (juce::StringArray::fromLines (onDisk ("recentPresets")), recent);
}

TEST_F (PresetListsTest, OnlyExistingFactoryPresetsOtherThanInitCanBeHidden)
{
    struct Step
    {
        const char* name;
        bool hide;
        const char* expected;
    };
    // Steps run in order against one list, so each expected value builds on the steps before it.
    const Step steps[] = {
        { "Vocal Silk", true, "Vocal Silk" },
        { "Vocal Silk", true, "Vocal Silk" }, // no repeat
        { "Big Air", true, "Vocal Silk|Big Air" },
        { "Init", true, "Vocal Silk|Big Air" },        // always offered
        { "My Pad", true, "Vocal Silk|Big Air" },      // a user preset's name
        { "vocal silk", false, "Vocal Silk|Big Air" }, // exact names only
        { "Vocal Silk", false, "Big Air" },
    };
    for (const auto& s : steps)
    {
        // Hiding is refused for Init and for names not among the factory presets, and matching is
        // case-sensitive, so showing "vocal silk" leaves Vocal Silk hidden.
        presets::setFactoryPresetHidden (s.name, s.hide);
        EXPECT_EQ (joined (presets::hiddenPresets()), s.expected) << (s.hide ? "hide " : "show ") << s.name;
    }
    EXPECT_EQ (onDisk ("hiddenPresets"), "Big Air");
}

TEST_F (PresetListsTest, FavouritesAreStoredWithoutEmptiesOrRepeatsInTheUsersOrder)
{
    // Empty entries and exact repeats are dropped, keeping first occurrences; F:a stays beside F:A
    // because comparison is case-sensitive.
    presets::setFavourites ({ "U:B", "", "F:A", "U:B", "F:a", "F:A" });
    EXPECT_EQ (joined (presets::favourites()), "U:B|F:A|F:a");
    EXPECT_EQ (onDisk ("favourites"), "U:B\nF:A\nF:a");
}

TEST_F (PresetListsTest, ShowHiddenIsOffUntilSetAndStoredAsOneOrZero)
{
    // With nothing stored the flag reads false.
    EXPECT_FALSE (presets::showHiddenPresets());
    presets::setShowHiddenPresets (true);
    EXPECT_TRUE (presets::showHiddenPresets());
    EXPECT_EQ (onDisk ("showHiddenPresets"), "1");
    presets::setShowHiddenPresets (false);
    EXPECT_EQ (onDisk ("showHiddenPresets"), "0");
}

TEST_F (PresetListsTest, RenamingAKeyReplacesOrRemovesItsFirstOccurrence)
{
    struct Case
    {
        const char* label;
        juce::StringArray before;
        const char* oldKey;
        const char* newKey;
        const char* after;
    };
    // Rows cover replacing in place, removal when the new key is already listed or empty, touching
    // only the first match, exact matching and renaming to the same key.
    const Case cases[] = {
        { "replaced in place", { "U:A", "U:B", "U:C" }, "U:B", "U:X", "U:A|U:X|U:C" },
        { "new key already listed: old removed", { "U:A", "U:B" }, "U:A", "U:B", "U:B" },
        { "empty new key removes", { "U:A", "U:B" }, "U:A", "", "U:B" },
        { "only the first occurrence", { "U:A", "U:B", "U:A" }, "U:A", "U:X", "U:X|U:B|U:A" },
        { "keys compare exactly", { "U:a" }, "U:A", "U:X", "U:a" },
        { "same key: left as it is", { "U:A", "U:B" }, "U:A", "U:A", "U:A|U:B" },
    };
    for (const auto& c : cases)
    {
        // The whole list is rewritten first so that cases do not depend on one another.
        presets::writeList ("favourites", c.before);
        presets::renameKeyInList ("favourites", c.oldKey, c.newKey);
        EXPECT_EQ (joined (presets::favourites()), c.after) << c.label;
    }

    // With the key removed, renaming must not create it, not even as an empty value.
    vesk::settings::properties()->removeValue ("recentPresets");
    presets::renameKeyInList ("recentPresets", "U:A", "U:B");
    EXPECT_FALSE (vesk::settings::properties()->containsKey ("recentPresets")) << "nothing written when absent";
}

// Processes (a second host, the other module) that star, hide and rename at the same moment each
// change the list as it is on disk under the lock between them: none loses another's change. A
// star is made as the browser makes it, from the list it read.
TEST_F (PresetListsTest, ProcessesChangingTheListsAtOnceLoseNothing)
{
    // Eight processes times 25 stars gives the 200 favourites expected on disk at the end.
    constexpr int kProcesses = 8;
    constexpr int kStarsEach = 25;
    const auto keyOf = [] (int process, int star)
    { return "U:P" + juce::String (process) + "-" + juce::String (star); };
    // Each process hides the factory preset at index process + 1; the test expects eight hidden
    // names.
    const auto& factory = presets::factoryPresets();

    ostrel::test::Baton start;
    ASSERT_TRUE (start.isValid());
    std::vector<std::unique_ptr<ostrel::test::ForkedChild>> children;
    for (int process = 0; process < kProcesses; ++process)
        children.push_back (std::make_unique<ostrel::test::ForkedChild> (
            [&, process]
            {
                // Every child waits at the baton so that their changes overlap instead of running
                // one after another.
                if (!start.awaitSpinning())
                    return false;
                for (int star = 0; star < kStarsEach; ++star)
                {
                    const auto seen = presets::favourites();
                    auto wanted = seen;
                    wanted.add (keyOf (process, star) + "-old");
                    // The list as read and the wanted list are both passed; the test expects only
                    // the difference to reach the list on disk, so a star another process added
                    // since the read survives.
                    presets::changeFavourites (seen, wanted);
                    // Each star goes in under a temporary -old key and is then renamed, so renames
                    // race with other processes' stars too.
                    presets::renameKeyInList ("favourites", keyOf (process, star) + "-old", keyOf (process, star));
                    // Each process adds its same recent key 25 times, so the recent list should
                    // end with one entry per process, 8, under the cap of ten.
                    presets::addRecent (true, "P" + juce::String (process));
                }
                presets::setFactoryPresetHidden (factory[(size_t) process + 1].name, true);
                return true;
            }));
    // Releases all eight children at once.
    start.pass (kProcesses);
    for (auto& child : children)
        EXPECT_TRUE (child->succeeded());

    juce::StringArray expected;
    for (int star = 0; star < kStarsEach; ++star)
        for (int process = 0; process < kProcesses; ++process)
            expected.add (keyOf (process, star));
    auto stored = juce::StringArray::fromLines (onDisk ("favourites"));
    // The count catches repeats and leftover -old keys that the contains checks below would miss.
    EXPECT_EQ (stored.size(), kProcesses * kStarsEach);
    for (const auto& key : expected)
        EXPECT_TRUE (stored.contains (key)) << key;

    const auto hidden = juce::StringArray::fromLines (onDisk ("hiddenPresets"));
    EXPECT_EQ (hidden.size(), kProcesses);
    const auto recent = juce::StringArray::fromLines (onDisk ("recentPresets"));
    EXPECT_EQ (recent.size(), kProcesses) << "every process's latest, none twice";
}

/*
 * Tests kelvra::Platform through a ProcessorRig that owns a processor with its parameter tree and
 * undo manager. The tests check that preset loads, steps, A/B slot switches, copies, host program
 * calls, MIDI learning and editor sizes leave the identity, parameter values, undo history, recent
 * list, fade requests and host notices the tables expect. Most table rows build a fresh rig, so
 * one row cannot see another's history. Timer-driven work is reached by pumping the message loop
 * until the tree's or the platform's timer has run. Host calls from another thread are reached by
 * joining that thread and then pumping posted messages.
 */
#include "state/Platform.h"

#include "state/FactoryPresetTable.h"
#include "state/PresetFile.h"
#include "state/PresetLists.h"
#include "state/UserPresetFiles.h"
#include "tests/state/TempHome.h"
#include "tests/state/platform/PlatformRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace
{
using Bank = kelvra::Platform::Bank;
using ostrel::test::describe;
using ostrel::test::differences;
using ostrel::test::parameterValues;
using ostrel::test::ProcessorRig;

namespace Constants
{
// Init plus the 38 named factory presets; it is checked against numPrograms, and with no user
// presets it is the length of one stepping lap.
constexpr int factoryPresetCount = 39;
// The parameter tree's flush timer runs at least this often (it slows down to it while nothing
// changes), and the platform's timer at this period.
constexpr int treeFlushTimerMs = 500;
constexpr int platformTimerMs = 33;
// Upper bound for pumpMessagesUntil; a condition still false after 5000 ms fails the expectation.
constexpr int waitMs = 5000;
} // namespace Constants

// The cast to size_t means there is no bounds check here; callers pass only indices from 0 to
// factoryPresetCount - 1.
juce::String factoryName (int index)
{
    return kelvra::presets::factoryPresets()[(size_t) index].name;
}

// A user preset file with a few values; its stored name may differ from its file name.
juce::File writeUserPreset (const juce::String& fileName, float drive, const juce::String& storedName = {})
{
    // drive carries the caller's value so a test can tell which preset was loaded; stage is fixed
    // at 2.0 for every file written here.
    kelvra::PresetData data;
    // An empty storedName falls back to the file name, so the two differ only when a caller asks
    // for it.
    data.name = storedName.isEmpty() ? fileName : storedName;
    data.values.set ("drive", drive);
    data.values.set ("stage", 2.0);
    // The file goes into the presets folder with the .ostrel extension, where the tests'
    // loadUserPreset and step calls find it by file name.
    const auto file = kelvra::presets::presetsFolder().getChildFile (fileName + ".ostrel");
    // createDirectory also succeeds when the folder already exists, so repeated writes need no
    // check first.
    file.getParentDirectory().createDirectory();
    // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns a value; the file name tells which write failed.
    EXPECT_TRUE (kelvra::presets::writePresetFile (file, data)) << fileName;
    return file;
}

class PlatformTest : public ::testing::Test
{
protected:
    // The constructor body runs after rig and the two references are initialised, so the library
    // reset happens once the fixture's rig already exists.
    PlatformTest() { ostrel::test::resetLibraryState(); }

    // describe renders the identity as the name/source/slot strings the tests compare, such as
    // "Init/factory/A".
    std::string identity() { return describe (platform.identity()); }
    // Newest first, "Preset: Hot Tube | A/B: B".
    std::string undoNames() { return ostrel::test::undoNames (rig.processor.undoManager); }

    // Members are initialised in declaration order, so platform and undoManager bind to parts of a
    // rig that is already built; both stay valid for the fixture's life.
    ProcessorRig rig;
    kelvra::Platform& platform = rig.platform;
    juce::UndoManager& undoManager = rig.processor.undoManager;
};

// What the host's side of the processor hears of program changes.
struct ProgramChangeLog final : juce::AudioProcessorListener
{
    // Counts only notices whose details flag a program change; parameter callbacks are ignored.
    int programChanges = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        programChanges += details.programChanged ? 1 : 0;
    }
};
} // namespace

TEST_F (PlatformTest, StartsAsInitInSlotAWithNoHistory)
{
    // A new rig is the Init factory preset in slot A, with program 0, an empty history and an
    // unset editor size of 0.
    EXPECT_EQ (identity(), "Init/factory/A");
    EXPECT_EQ (platform.currentProgram(), 0);
    EXPECT_FALSE (platform.canUndo());
    EXPECT_FALSE (platform.canRedo());
    // The label names the active slot first; after a switch to B the order turns round, as
    // SwitchingToAnEmptySlot checks.
    EXPECT_EQ (platform.copyButtonLabel(), juce::String (juce::CharPointer_UTF8 ("A \xe2\x86\x92 B")));
    EXPECT_EQ (platform.uiSize.load(), 0.0f);
}

TEST_F (PlatformTest, EachGestureIsOneUndoStep)
{
    auto* drive = rig.processor.apvts.getParameter ("drive");
    // Start value of the drag, so the single undo can be checked against it.
    const float start = drive->getValue();

    // A drag of many steps.
    drive->beginChangeGesture();
    // Fifty notifications of 0.01 each inside one begin/end pair must fold into one undo step.
    for (int i = 1; i <= 50; ++i)
        drive->setValueNotifyingHost (start + 0.01f * (float) i);
    drive->endChangeGesture();
    // Kept as read back, because the later exact comparison would not hold against a recomputed
    // start + 0.5.
    const float afterDrag = drive->getValue();

    // Two clicks on a switch.
    rig.set ("autogain", 1.0f);
    rig.set ("autogain", 0.0f);
    // Three steps: the drag, and one for each rig.set call, so each set counts as a gesture of its
    // own.
    ASSERT_EQ (undoManager.getUndoDescriptions().size(), 3) << "one drag and two clicks";

    // Undo pops the newest step first, so the clicks come back in reverse order before the drag.
    platform.undo();
    EXPECT_EQ (rig.value ("autogain"), 1.0f) << "the second click";
    platform.undo();
    EXPECT_EQ (rig.value ("autogain"), 0.0f) << "the first click";
    EXPECT_EQ (drive->getValue(), afterDrag);
    platform.undo();
    // FLOAT_EQ because the parameter's stored value may differ from start in the last bits after
    // fifty writes.
    EXPECT_FLOAT_EQ (drive->getValue(), start) << "the whole drag in one step";
    EXPECT_FALSE (platform.canUndo());

    platform.redo();
    EXPECT_EQ (drive->getValue(), afterDrag);
}

TEST_F (PlatformTest, LoadIsANamedTransactionThatUndoAndRedoRestore)
{
    // Index 0 is Init, which serves only as a state that other presets are loaded over.
    const int count = (int) kelvra::presets::factoryPresets().size();
    // From the defaults, and from the preset before, so every preset is loaded over another sound.
    for (int index = 1; index < count; ++index)
    {
        const auto name = factoryName (index).toStdString();
        // std::set merges {0, 0} when index is 1, so Vocal Silk over Init runs once rather than
        // twice.
        for (const int before : std::set<int> { 0, index - 1 })
        {
            const auto row = name + " over " + factoryName (before).toStdString();
            // A fresh rig per pair, so the undo stack holds only this pair's loads.
            ProcessorRig fresh;
            auto& p = fresh.platform;
            // false keeps the load out of the recent list; loading Init first over the defaults
            // adds no step.
            ASSERT_TRUE (p.loadFactory (before, false)) << row;
            const auto identityBefore = describe (p.identity());
            const auto valuesBefore = parameterValues (fresh.processor);

            ASSERT_TRUE (p.loadFactory (index, false)) << row;
            const auto valuesAfter = parameterValues (fresh.processor);
            EXPECT_EQ (describe (p.identity()), name + "/factory/A") << row;
            EXPECT_EQ (p.currentProgram(), index) << row;
            // The transaction is named "Preset: " followed by the preset's name.
            EXPECT_EQ (fresh.processor.undoManager.getUndoDescription(), juce::String ("Preset: " + name)) << row;

            p.undo();
            EXPECT_EQ (differences (valuesBefore, parameterValues (fresh.processor)), "") << row << ": undo";
            EXPECT_EQ (describe (p.identity()), identityBefore) << row << ": undo";

            // The tree's own flush, as its timer would run it: it must find nothing to record.
            fresh.processor.apvts.copyState();
            ASSERT_TRUE (p.canRedo()) << row << ": the flush after the undo dropped the redo step";

            p.redo();
            EXPECT_EQ (differences (valuesAfter, parameterValues (fresh.processor)), "") << row << ": redo";
            EXPECT_EQ (describe (p.identity()), name + "/factory/A") << row << ": redo";
        }
    }
}

TEST_F (PlatformTest, RedoSurvivesTheTreesFlushTimerAfterAnUndo)
{
    // Edits of knobs of both sets and of a range with negative values, then a load over them.
    for (const auto* id : { "drive", "air", "output", "lowBoost2" })
    {
        auto* parameter = rig.processor.apvts.getParameter (id);
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (0.37f);
        parameter->endChangeGesture();
    }
    ASSERT_TRUE (platform.loadFactoryByName ("Master Dark To Light"));
    const auto loaded = parameterValues (rig.processor);

    platform.undo();
    // Pumps for at least the tree flush timer's slowest period, so the timer has had its chance to
    // drop the redo step.
    ASSERT_TRUE (ostrel::test::pumpUntilTimersHaveRun (Constants::treeFlushTimerMs));
    ASSERT_TRUE (platform.canRedo());
    EXPECT_EQ (undoManager.getRedoDescription(), "Preset: Master Dark To Light");

    platform.redo();
    // Redo must restore every value the load set and the load's identity, not just the name.
    EXPECT_EQ (differences (loaded, parameterValues (rig.processor)), "");
    EXPECT_EQ (identity(), "Master Dark To Light/factory/A");
}

TEST_F (PlatformTest, LoadingWhatIsAlreadyThereLeavesNoTransaction)
{
    ASSERT_TRUE (platform.loadFactoryByName ("Vocal Silk"));
    // undoNames joins the descriptions newest first with " | ", so a single entry shows the second
    // load added nothing.
    ASSERT_EQ (undoNames(), "Preset: Vocal Silk");

    ASSERT_TRUE (platform.loadFactoryByName ("Vocal Silk"));
    EXPECT_EQ (undoNames(), "Preset: Vocal Silk") << "same preset, same sound";

    ProcessorRig fresh;
    // Init over a fresh rig's defaults changes no value, so no transaction is left behind.
    ASSERT_TRUE (fresh.platform.loadInit());
    EXPECT_FALSE (fresh.platform.canUndo()) << "Init over the defaults";
}

TEST_F (PlatformTest, LoadsNameTheIdentityAndKeepTheSessionParameters)
{
    // Stored name differs from the file name, so the rows can check that a user preset is named by
    // its file.
    const auto inFolder = writeUserPreset ("Pad 2", 7.0f, "Another name");
    // A file outside the presets folder, which the rows expect to load with the source "file".
    const auto elsewhere = ostrel::test::tempHome().getChildFile ("Desktop/Loose.ostrel");
    elsewhere.getParentDirectory().createDirectory();
    kelvra::PresetData loose;
    // Padded with spaces so that a row can check the name is trimmed.
    loose.name = "  Loose Sound  ";
    loose.values.set ("drive", 2.0);
    ASSERT_TRUE (kelvra::presets::writePresetFile (elsewhere, loose));
    const auto unnamed = ostrel::test::tempHome().getChildFile ("Desktop/Nameless.ostrel");
    // Only spaces: nothing is left after trimming, so the row expects the file name Nameless
    // instead.
    loose.name = "   ";
    ASSERT_TRUE (kelvra::presets::writePresetFile (unnamed, loose));

    using Load = std::function<bool (kelvra::Platform&)>;
    const struct
    {
        const char* name;
        Load load;
        bool result;
        std::string identity;
        const char* recent; // front of the recent list afterwards
    } rows[] = {
        { "factory by index", [] (auto& p) { return p.loadFactory (1, true); }, true, "Vocal Silk/factory/A",
          "F:Vocal Silk" },
        { "factory without the recent list", [] (auto& p) { return p.loadFactory (2, false); }, true,
          "Vocal Forward/factory/A", "" },
        { "factory by name", [] (auto& p) { return p.loadFactoryByName ("Hot Tube"); }, true, "Hot Tube/factory/A",
          "F:Hot Tube" },
        { "Init never enters the recent list", [] (auto& p) { return p.loadFactory (0, true); }, true, "Init/factory/A",
          "" },
        { "unknown factory name", [] (auto& p) { return p.loadFactoryByName ("Hot tube"); }, false, "Init/factory/A",
          "" },
        { "index past the end", [] (auto& p) { return p.loadFactory (Constants::factoryPresetCount, true); }, false,
          "Init/factory/A", "" },
        { "negative index", [] (auto& p) { return p.loadFactory (-1, true); }, false, "Init/factory/A", "" },
        { "user preset: named by its file", [] (auto& p) { return p.loadUserPreset ("Pad 2"); }, true, "Pad 2/user/A",
          "U:Pad 2" },
        { "file in the presets folder", [inFolder] (auto& p) { return p.loadFile (inFolder); }, true, "Pad 2/user/A",
          "U:Pad 2" },
        { "file elsewhere: its stored name, trimmed", [elsewhere] (auto& p) { return p.loadFile (elsewhere); }, true,
          "Loose Sound/file/A", "" },
        { "file elsewhere without a name: its file name", [unnamed] (auto& p) { return p.loadFile (unnamed); }, true,
          "Nameless/file/A", "" },
        { "missing user preset", [] (auto& p) { return p.loadUserPreset ("Pad 3"); }, false, "Init/factory/A", "" },
        { "empty user preset name", [] (auto& p) { return p.loadUserPreset (""); }, false, "Init/factory/A", "" },
        { "unreadable file", [] (auto& p) { return p.loadFile (juce::File ("/nonexistent/x.ostrel")); }, false,
          "Init/factory/A", "" },
    };
    // Each row runs on a fresh rig; a row that fails must leave Init in place and the recent list
    // empty.
    for (const auto& row : rows)
    {
        // Empties the recent list so that recentKeys()[0] shows only this row's entry; on an empty
        // StringArray, index 0 gives an empty string, which matches "".
        kelvra::presets::writeList ("recentPresets", {});
        ProcessorRig fresh;
        // Three parameters set to 1 before the load; every row, failing or not, must leave them at
        // 1, since presets do not carry them.
        fresh.set ("bypass", 1.0f);
        fresh.set ("os", 1.0f);
        fresh.set ("delta", 1.0f);

        EXPECT_EQ (row.load (fresh.platform), row.result) << row.name;
        EXPECT_EQ (describe (fresh.platform.identity()), row.identity) << row.name;
        EXPECT_EQ (kelvra::presets::recentKeys()[0], juce::String (row.recent)) << row.name;
        EXPECT_EQ (fresh.value ("bypass"), 1.0f) << row.name << ": session parameters stay";
        EXPECT_EQ (fresh.value ("os"), 1.0f) << row.name << ": session parameters stay";
        EXPECT_EQ (fresh.value ("delta"), 1.0f) << row.name << ": session parameters stay";
    }

    // Back on the fixture's rig: "Pad 2" was written with drive 7 and stage 2, and those values
    // must arrive as they are.
    ASSERT_TRUE (platform.loadUserPreset ("Pad 2"));
    EXPECT_EQ (rig.processor.apvts.getRawParameterValue ("drive")->load(), 7.0f);
    EXPECT_EQ (rig.processor.apvts.getRawParameterValue ("stage")->load(), 2.0f);
    // A user preset is no host program, so currentProgram reports 0.
    EXPECT_EQ (platform.currentProgram(), 0) << "user presets are no host program";
    EXPECT_EQ (undoManager.getUndoDescription(), "Preset: Pad 2");
}

TEST_F (PlatformTest, StepWalksTheListWithWrapAndSkipsHiddenPresets)
{
    // The factory list is Init, then 38 presets ending in "Big Air"; the one before is "Telephone".
    const auto last = factoryName (Constants::factoryPresetCount - 1);
    const auto beforeLast = factoryName (Constants::factoryPresetCount - 2);
    ASSERT_EQ (last, "Big Air");
    ASSERT_EQ (beforeLast, "Telephone");

    struct Setup
    {
        // Names written to the hidden list for the row; showHidden lets the row show them anyway.
        juce::StringArray hidden {};
        bool showHidden = false;
        // User preset files written before the row starts; they join the step list after the
        // factory presets.
        juce::StringArray userPresets {};
    };
    using Start = std::function<void (kelvra::Platform&)>;
    const auto loose = ostrel::test::tempHome().getChildFile ("Desktop/Loose.ostrel");
    // Builds a start action that writes a loose file with the given stored name and loads it, so
    // that the identity's source is file.
    const auto fromFile = [loose] (const juce::String& storedName)
    {
        return [loose, storedName] (kelvra::Platform& p)
        {
            kelvra::PresetData data;
            data.name = storedName;
            loose.getParentDirectory().createDirectory();
            ASSERT_TRUE (kelvra::presets::writePresetFile (loose, data));
            ASSERT_TRUE (p.loadFile (loose));
        };
    };
    // Return values are ignored; a name that failed to load would leave Init, and the row's
    // expected identity would show it.
    const auto factory = [] (const char* name) { return [name] (kelvra::Platform& p) { p.loadFactoryByName (name); }; };
    const auto user = [] (const char* name) { return [name] (kelvra::Platform& p) { p.loadUserPreset (name); }; };

    // With no user presets one lap is 39 entries: from Hot Tube a delta of 39 returns to it and
    // -40 lands one before it, on Iron Only. From Init, +3 passes Vocal Silk and Vocal Forward to
    // Vocal Warm Body. Pad 2 sorts before Pad 10.
    const struct
    {
        const char* name;
        Setup setup;
        Start start;
        int delta;
        std::string expected;
    } rows[] = {
        { "forward from Init", {}, factory ("Init"), 1, "Vocal Silk/factory/A" },
        { "three forward", {}, factory ("Init"), 3, "Vocal Warm Body/factory/A" },
        { "back from Init wraps to the last factory preset", {}, factory ("Init"), -1, "Big Air/factory/A" },
        { "forward from the last wraps to Init", {}, factory ("Big Air"), 1, "Init/factory/A" },
        { "a whole lap comes back", {}, factory ("Hot Tube"), Constants::factoryPresetCount, "Hot Tube/factory/A" },
        { "a lap and one back", {}, factory ("Hot Tube"), -Constants::factoryPresetCount - 1, "Iron Only/factory/A" },
        { "0 stays", {}, factory ("Hot Tube"), 0, "Hot Tube/factory/A" },
        { "hidden presets are skipped forward",
          { { "Vocal Silk", "Vocal Forward" } },
          factory ("Init"),
          1,
          "Vocal Warm Body/factory/A" },
        { "hidden presets are skipped back", { { "Big Air" } }, factory ("Init"), -1, "Telephone/factory/A" },
        { "shown when the setting says so", { { "Vocal Silk" }, true }, factory ("Init"), 1, "Vocal Silk/factory/A" },
        { "from a hidden preset: forward starts at the first",
          { { "Hot Tube" } },
          factory ("Hot Tube"),
          1,
          "Init/factory/A" },
        { "from a hidden preset: back starts at the last",
          { { "Hot Tube" } },
          factory ("Hot Tube"),
          -1,
          "Big Air/factory/A" },
        { "the last factory preset leads to the first user preset",
          { {}, false, { "Pad 10", "Pad 2" } },
          factory ("Big Air"),
          1,
          "Pad 2/user/A" },
        { "user presets in natural order", { {}, false, { "Pad 10", "Pad 2" } }, user ("Pad 2"), 1, "Pad 10/user/A" },
        { "back from Init lands on the last user preset",
          { {}, false, { "Pad 10", "Pad 2" } },
          factory ("Init"),
          -1,
          "Pad 10/user/A" },
        { "forward from the last user preset wraps to Init",
          { {}, false, { "Pad 10", "Pad 2" } },
          user ("Pad 10"),
          1,
          "Init/factory/A" },
        { "a user preset named like a factory one is itself",
          { {}, false, { "Hot Tube" } },
          user ("Hot Tube"),
          -1,
          "Big Air/factory/A" },
        { "a file preset finds the factory preset of its name", {}, fromFile ("Hot Tube"), 1, "Telephone/factory/A" },
        { "a file preset unlike any factory one: forward to Init", {}, fromFile ("Loose"), 1, "Init/factory/A" },
        { "a file preset unlike any factory one: back to the last",
          { {}, false, { "Pad 2" } },
          fromFile ("Loose"),
          -1,
          "Pad 2/user/A" },
    };
    for (const auto& row : rows)
    {
        // Each row starts from a reset library, so files and lists from the previous row cannot
        // enter this row's step list.
        ostrel::test::resetLibraryState();
        for (const auto& name : row.setup.userPresets)
            writeUserPreset (name, 6.0f);
        kelvra::presets::writeList ("hiddenPresets", row.setup.hidden);
        kelvra::presets::setShowHiddenPresets (row.setup.showHidden);

        // The rig is built after the setup, so the platform sees this row's files and lists.
        ProcessorRig fresh;
        row.start (fresh.platform);
        fresh.platform.step (row.delta);
        EXPECT_EQ (describe (fresh.platform.identity()), row.expected) << row.name;
    }
}

TEST_F (PlatformTest, SteppingLoadsTheSoundAndKeepsTheRecentList)
{
    writeUserPreset ("Pad 2", 6.5f);
    // From Init, +1 is Vocal Silk; a step is a load, so it is named in the undo history and enters
    // the recent list.
    platform.step (1);
    EXPECT_EQ (identity(), "Vocal Silk/factory/A");
    EXPECT_EQ (undoManager.getUndoDescription(), "Preset: Vocal Silk");
    EXPECT_EQ (kelvra::presets::recentKeys().joinIntoString (" | "), "F:Vocal Silk");

    // Stepping back onto Init loads it but does not enter the recent list.
    platform.step (-1);
    EXPECT_EQ (identity(), "Init/factory/A");
    EXPECT_EQ (kelvra::presets::recentKeys().joinIntoString (" | "), "F:Vocal Silk") << "Init never enters it";

    // Back from Init wraps past the factory list onto the only user preset, whose drive of 6.5
    // must arrive.
    platform.step (-1);
    EXPECT_EQ (identity(), "Pad 2/user/A");
    EXPECT_EQ (rig.processor.apvts.getRawParameterValue ("drive")->load(), 6.5f);
    // Newest first: the user preset now heads the list, ahead of Vocal Silk.
    EXPECT_EQ (kelvra::presets::recentKeys().joinIntoString (" | "), "U:Pad 2 | F:Vocal Silk");

    // A user file that has gone since the list was made: nothing changes.
    ASSERT_TRUE (kelvra::presets::userPresetFile ("Pad 2").deleteFile());
    writeUserPreset ("Pad 3", 1.0f);
    const auto before = parameterValues (rig.processor);
    const auto history = undoNames();
    // A step of 0 from a preset whose file is gone: identity, history and values are all expected
    // to stay as they were.
    platform.step (0);
    EXPECT_EQ (identity(), "Pad 2/user/A");
    EXPECT_EQ (undoNames(), history);
    EXPECT_EQ (differences (before, parameterValues (rig.processor)), "");
}

// A user preset file that does not read (empty, or a pipe that someone put in the folder) is not
// in the browser's list, so the user cannot see why stepping would stop there: it is passed over.
TEST_F (PlatformTest, SteppingPassesOverUserPresetsThatDoNotRead)
{
    // A and C read; B is empty and D is a named pipe, and neither reads.
    writeUserPreset ("A", 1.0f);
    ostrel::test::writeRawText (kelvra::presets::userPresetFile ("B"), "");
    writeUserPreset ("C", 3.0f);
    // mkfifo returns 0 on success; any other result stops the test before steps that rely on D
    // existing.
    ASSERT_EQ (::mkfifo (kelvra::presets::userPresetFile ("D").getFullPathName().toRawUTF8(), 0644), 0);

    const struct
    {
        int delta;
        const char* expected;
    } steps[] = {
        { -1, "C/user/A" }, { -1, "A/user/A" },      { -1, "Big Air/factory/A" }, { 1, "A/user/A" },
        { 1, "C/user/A" },  { 1, "Init/factory/A" }, { -2, "A/user/A" },          { 2, "Init/factory/A" },
    };
    // Traced from Init: back to C, then A, then Big Air; forward to A, C and Init. -2 from Init
    // passes C to A, and +2 from A passes C to Init. B and D are never landed on.
    for (const auto& step : steps)
    {
        platform.step (step.delta);
        EXPECT_EQ (identity(), step.expected) << "a step of " << step.delta;
    }

    // A lap counts the presets that can be stepped to: the factory ones, A and C.
    platform.step (Constants::factoryPresetCount + 2);
    EXPECT_EQ (identity(), "Init/factory/A");
}

TEST_F (PlatformTest, SwitchingToAnEmptySlotKeepsTheSoundAndRecordsOnlyTheSlot)
{
    ASSERT_TRUE (platform.loadFactoryByName ("Vocal Silk"));
    const auto sound = parameterValues (rig.processor);

    // B is empty, so switching keeps the sound and records a step named only for the slot.
    platform.selectSlot (1);
    EXPECT_EQ (identity(), "Vocal Silk/factory/B");
    EXPECT_EQ (undoManager.getUndoDescription(), "A/B: B");
    EXPECT_EQ (differences (sound, parameterValues (rig.processor)), "");
    // With B active the label names B first.
    EXPECT_EQ (platform.copyButtonLabel(), juce::String (juce::CharPointer_UTF8 ("B \xe2\x86\x92 A")));

    // Undo of the switch returns to A with the same sound, and the load is the top step again.
    platform.undo();
    EXPECT_EQ (identity(), "Vocal Silk/factory/A");
    EXPECT_EQ (differences (sound, parameterValues (rig.processor)), "");
    EXPECT_EQ (undoManager.getUndoDescription(), "Preset: Vocal Silk");
}

TEST_F (PlatformTest, SwitchingSlotsBringsBackEachSlotsSoundAndName)
{
    ASSERT_TRUE (platform.loadFactoryByName ("Vocal Silk"));
    const auto soundA = parameterValues (rig.processor);
    // B starts empty and takes A's sound on the switch; the load and the drive edit then make B's
    // own sound.
    platform.selectSlot (1);
    ASSERT_TRUE (platform.loadFactoryByName ("Hot Tube"));
    rig.set ("drive", 0.25f);
    const auto soundB = parameterValues (rig.processor);

    // Switching back must bring A's sound and name, not B's.
    platform.selectSlot (0);
    EXPECT_EQ (identity(), "Vocal Silk/factory/A");
    EXPECT_EQ (undoManager.getUndoDescription(), "A/B: A");
    EXPECT_EQ (differences (soundA, parameterValues (rig.processor)), "");

    // Any index above 1 is taken as B.
    platform.selectSlot (7); // clamped to B
    EXPECT_EQ (identity(), "Hot Tube/factory/B");
    EXPECT_EQ (differences (soundB, parameterValues (rig.processor)), "") << "the edit made in B is kept";

    const auto history = undoNames();
    // Selecting the slot that is already active records nothing.
    platform.selectSlot (1);
    EXPECT_EQ (undoNames(), history) << "the active slot: nothing to do";

    // Undo reverses the last switch, back to A; redo goes to B again with B's edited sound.
    platform.undo();
    EXPECT_EQ (identity(), "Vocal Silk/factory/A");
    EXPECT_EQ (differences (soundA, parameterValues (rig.processor)), "");
    platform.redo();
    EXPECT_EQ (identity(), "Hot Tube/factory/B");
    EXPECT_EQ (differences (soundB, parameterValues (rig.processor)), "");

    // Any negative index is taken as A.
    platform.selectSlot (-3); // clamped to A
    EXPECT_EQ (identity(), "Vocal Silk/factory/A");
}

TEST_F (PlatformTest, CopyFillsBothSlotsWithoutAnUndoStep)
{
    ASSERT_TRUE (platform.loadFactoryByName ("Vocal Silk"));
    rig.set ("drive", 0.8f);
    const auto sound = parameterValues (rig.processor);
    const auto history = undoNames();

    // The copy adds no step to the history and leaves A as the identity.
    platform.copySlotToOther();
    EXPECT_EQ (undoNames(), history);
    EXPECT_EQ (identity(), "Vocal Silk/factory/A");

    // B now holds the copy: switching brings the same sound under B.
    ASSERT_TRUE (platform.loadFactoryByName ("Hot Tube"));
    platform.selectSlot (1);
    EXPECT_EQ (identity(), "Vocal Silk/factory/B");
    EXPECT_EQ (differences (sound, parameterValues (rig.processor)), "");

    // Undo after a copy undoes what came before it.
    ProcessorRig fresh;
    // The copy records nothing, so the undo right after it reverses the drive edit made before it.
    fresh.set ("drive", 0.9f);
    fresh.platform.copySlotToOther();
    fresh.platform.undo();
    // 0.3 is drive's value in a fresh rig, as the learning test also expects.
    EXPECT_FLOAT_EQ (fresh.value ("drive"), 0.3f) << "back to the default";
}

TEST_F (PlatformTest, WholeStateChangesAskForAFadeOnlyWhenTheyChangeTheSound)
{
    using Action = std::function<void (kelvra::Platform&)>;
    // Setup action for rows that start from a fresh rig as it is.
    const Action nothing = [] (kelvra::Platform&) {};
    const struct
    {
        const char* name;
        Action before; // with audio stopped
        Action action; // with audio running
        bool fades;
    } rows[] = {
        { "a load that moves parameters", nothing, [] (auto& p) { p.loadFactoryByName ("Vocal Silk"); }, true },
        { "the same load again", [] (auto& p) { p.loadFactoryByName ("Vocal Silk"); },
          [] (auto& p) { p.loadFactoryByName ("Vocal Silk"); }, false },
        { "Init over the defaults", nothing, [] (auto& p) { p.loadInit(); }, false },
        { "a host program", nothing, [] (auto& p) { p.setCurrentProgram (3); }, true },
        { "a step", nothing, [] (auto& p) { p.step (1); }, true },
        { "a step onto the same sound", [] (auto& p) { p.loadFactoryByName ("Big Air"); },
          [] (auto& p) { p.step (Constants::factoryPresetCount); }, true },
        { "switching to an empty slot", nothing, [] (auto& p) { p.selectSlot (1); }, false },
        { "switching to a slot that holds a state", [] (auto& p) { p.selectSlot (1); },
          [] (auto& p) { p.selectSlot (0); }, true },
        { "switching to the active slot", [] (auto& p) { p.copySlotToOther(); }, [] (auto& p) { p.selectSlot (0); },
          false },
        { "copying the slot", nothing, [] (auto& p) { p.copySlotToOther(); }, false },
        { "undo of a load", [] (auto& p) { p.loadFactoryByName ("Vocal Silk"); }, [] (auto& p) { p.undo(); }, true },
        { "undo of a slot switch", [] (auto& p) { p.selectSlot (1); }, [] (auto& p) { p.undo(); }, true },
        { "redo of a load",
          [] (auto& p)
          {
              p.loadFactoryByName ("Vocal Silk");
              p.undo();
          },
          [] (auto& p) { p.redo(); }, true },
        { "undo with nothing to undo", nothing, [] (auto& p) { p.undo(); }, false },
    };
    // A fade is expected only when the sound changes: the same load again does not fade, but a
    // step of 39 from Big Air back onto Big Air does.
    for (const auto& row : rows)
    {
        ProcessorRig fresh;
        row.before (fresh.platform);
        // ASSERT, so that a setup that never settles stops the test instead of being measured half
        // finished.
        ASSERT_TRUE (fresh.settle()) << row.name;

        // One audio block, so that the action runs with audio running.
        fresh.block();
        // Requests are counted as a difference, so the setup's earlier requests do not enter the
        // result.
        const auto requestsBefore = fresh.platform.fade.requested.load();
        const auto valuesBefore = parameterValues (fresh.processor);
        row.action (fresh.platform);
        // Exactly one request per sound-changing action; a second request for the same change
        // would fail too.
        EXPECT_EQ (fresh.platform.fade.requested.load() - requestsBefore, row.fades ? 1 : 0) << row.name;
        if (row.fades)
        {
            // When a fade is requested the parameters must not move yet; the change waits for the
            // fade-out.
            EXPECT_EQ (differences (valuesBefore, parameterValues (fresh.processor)), "")
                << row.name << ": nothing moves before the fade-out";
        }
        EXPECT_TRUE (fresh.settle()) << row.name;
    }

    // A gesture edit's undo is no whole-state change.
    rig.set ("drive", 0.9f);
    rig.block();
    const auto requestsBefore = platform.fade.requested.load();
    platform.undo();
    EXPECT_EQ (platform.fade.requested.load(), requestsBefore);
    // Without a fade, the undo's change is applied in the call itself.
    EXPECT_FLOAT_EQ (rig.value ("drive"), 0.3f) << "ran at once";
}

TEST_F (PlatformTest, HostProgramsAreTheFactoryPresets)
{
    // Both the platform and the processor report one host program per factory preset.
    EXPECT_EQ (platform.numPrograms(), Constants::factoryPresetCount);
    EXPECT_EQ (rig.processor.getNumPrograms(), Constants::factoryPresetCount);
    // Names carry a category prefix, except Init; 39 is one past the end, and together with -1
    // both give an empty name.
    const struct
    {
        int index;
        const char* name;
    } names[] = { { 0, "Init" },
                  { 1, "Vocals - Vocal Silk" },
                  { 8, "Drums - Kick Low Trick" },
                  { 38, "Colour - Big Air" },
                  { 39, "" },
                  { -1, "" } };
    for (const auto& row : names)
        EXPECT_EQ (rig.processor.getProgramName (row.index), juce::String (row.name)) << row.index;

    ProgramChangeLog host;
    rig.processor.addListener (&host);
    // Called on the message thread, so the load happens within the call and the listener hears of
    // it once.
    rig.processor.setCurrentProgram (8);
    EXPECT_EQ (identity(), "Kick Low Trick/factory/A") << "on the message thread the load runs at once";
    EXPECT_EQ (rig.processor.getCurrentProgram(), 8);
    EXPECT_EQ (host.programChanges, 1);
    EXPECT_TRUE (kelvra::presets::recentKeys().isEmpty()) << "host program changes never enter the recent list";

    // Out-of-range indices and the program already current must add nothing, even once the
    // platform's timer has run.
    const auto history = undoNames();
    rig.processor.setCurrentProgram (Constants::factoryPresetCount);
    rig.processor.setCurrentProgram (-1);
    rig.processor.setCurrentProgram (8);
    ASSERT_TRUE (ostrel::test::pumpUntilTimersHaveRun (Constants::platformTimerMs));
    EXPECT_EQ (undoNames(), history) << "out of range, or already current";
    EXPECT_EQ (identity(), "Kick Low Trick/factory/A");

    // Undoing a load moves the program index back and tells the host.
    platform.undo();
    EXPECT_EQ (rig.processor.getCurrentProgram(), 0);
    EXPECT_EQ (host.programChanges, 2);
    rig.processor.removeListener (&host);
}

TEST_F (PlatformTest, ProgramCallsFromAnotherThreadLoadOnceOnTheMessageThread)
{
    const struct
    {
        const char* name;
        std::vector<int> calls;
        std::string loaded;
        int transactions;
    } rows[] = {
        { "the same program twice loads once", { 5, 5 }, "Vocal Radio Sheen/factory/A", 1 },
        { "the later program wins", { 5, 7 }, "Spoken Word/factory/A", 1 },
        { "an index past the end is ignored", { 39 }, "Init/factory/A", 0 },
    };
    for (const auto& row : rows)
    {
        ProcessorRig fresh;
        // setCurrentProgram from another thread must not load there; join makes sure every call
        // has returned before the checks.
        std::thread host (
            [&]
            {
                for (const int index : row.calls)
                    fresh.processor.setCurrentProgram (index);
            });
        host.join();
        EXPECT_EQ (describe (fresh.platform.identity()), "Init/factory/A")
            << row.name << ": nothing on the host thread";

        // The host's calls posted the load before this.
        ASSERT_TRUE (ostrel::test::pumpPostedMessages()) << row.name;
        // Repeated calls leave a single load, and the later index wins; 39 is past the end and
        // leaves Init with no transaction.
        EXPECT_EQ (describe (fresh.platform.identity()), row.loaded) << row.name;
        EXPECT_EQ (fresh.processor.undoManager.getUndoDescriptions().size(), row.transactions) << row.name;
    }
}

TEST_F (PlatformTest, UiSizeIsClampedOrUnset)
{
    // Sizes are clamped to 0.75 to 2; zero, negative and NaN give 0, the unset value. A tiny
    // positive 1e-9 is still a size, so it becomes 0.75, and infinity becomes 2.
    const struct
    {
        float given;
        float stored;
    } rows[] = { { 3.0f, 2.0f }, { 2.0f, 2.0f },  { 1.25f, 1.25f },         { 0.75f, 0.75f }, { 0.5f, 0.75f },
                 { 0.0f, 0.0f }, { -1.0f, 0.0f }, { std::nanf (""), 0.0f }, { 1e-9f, 0.75f }, { INFINITY, 2.0f } };
    for (const auto& row : rows)
    {
        platform.setUiSize (row.given);
        // Exact comparison holds because every stored value is one of the constants 0, 0.75, 1.25
        // or 2.
        EXPECT_EQ (platform.uiSize.load(), row.stored) << row.given;
    }
}

TEST_F (PlatformTest, ChangesWithoutGesturesAreCutIntoStepsOf256)
{
    // Host automation alternating between two parameters, so the tree's changes do not merge.
    auto* drive = rig.processor.apvts.getParameter ("drive");
    auto* air = rig.processor.apvts.getParameter ("air");
    // Alternating writes with copyState after each make every change an action of its own; drive
    // gets 0.001, 0.021, ... and air gets 0.011, 0.031, ..., so no write repeats the last value of
    // its own parameter.
    for (int i = 0; i < 255; ++i)
    {
        (i % 2 == 0 ? drive : air)->setValueNotifyingHost ((float) (i % 100) / 100.0f + 0.001f);
        rig.processor.apvts.copyState();
    }
    // All 255 actions sit in the one open transaction.
    ASSERT_EQ (undoManager.getNumActionsInCurrentTransaction(), 255);
    ASSERT_TRUE (ostrel::test::pumpUntilTimersHaveRun (Constants::platformTimerMs));
    // One action short of the limit: the platform's timer leaves the transaction open.
    EXPECT_EQ (undoManager.getNumActionsInCurrentTransaction(), 255) << "not cut below 256";

    // The 256th action, after which the timer is expected to close the transaction.
    air->setValueNotifyingHost (0.123f);
    rig.processor.apvts.copyState();
    EXPECT_TRUE (ostrel::test::pumpMessagesUntil (
        [this] { return undoManager.getNumActionsInCurrentTransaction() == 0; }, Constants::waitMs))
        << "cut at 256";

    // Not while a gesture is open.
    drive->beginChangeGesture();
    for (int i = 0; i < 300; ++i)
    {
        (i % 2 == 0 ? drive : air)->setValueNotifyingHost ((float) (i % 100) / 100.0f + 0.002f);
        rig.processor.apvts.copyState();
    }
    ASSERT_TRUE (ostrel::test::pumpUntilTimersHaveRun (Constants::platformTimerMs));
    EXPECT_EQ (undoManager.getNumActionsInCurrentTransaction(), 300);
    // Ends the gesture so that the rig is not left mid-gesture.
    drive->endChangeGesture();
}

TEST_F (PlatformTest, LearnedControllersDriveTheirParametersAsOneUndoStep)
{
    // Runs one processBlock over a cleared 64-sample stereo buffer, with a single controller
    // message on channel 1 at sample 0.
    const auto controller = [this] (int number, int value)
    {
        juce::AudioBuffer<float> audio (2, 64);
        audio.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, number, value), 0);
        rig.processor.processBlock (audio, midi);
    };

    // The first controller to arrive while learning is bound to drive; a value of 127 maps to
    // drive's top, 1.
    platform.midiLearn.startLearning ("drive");
    controller (74, 127);
    platform.midiLearn.startLearning ("output");
    controller (20, 0);
    // Read straight after processBlock: drive is still at its default, because the timer applies
    // the value later.
    EXPECT_EQ (rig.value ("drive"), 0.3f) << "applied by the timer, not on the audio thread";
    EXPECT_TRUE (ostrel::test::pumpMessagesUntil (
        [this] { return rig.value ("drive") == 1.0f && rig.value ("output") == 0.0f; }, Constants::waitMs));
    EXPECT_EQ (rig.value ("drive"), 1.0f);
    EXPECT_EQ (rig.value ("output"), 0.0f);
    EXPECT_EQ (platform.midiLearn.ccOf ("drive"), 74);
    EXPECT_EQ (platform.midiLearn.ccOf ("output"), 20);

    // In turns of their own, with the tree's flush after them.
    controller (74, 0);
    EXPECT_TRUE (ostrel::test::pumpMessagesUntil ([this] { return rig.value ("drive") == 0.0f; }, Constants::waitMs));
    controller (20, 127);
    EXPECT_TRUE (ostrel::test::pumpMessagesUntil ([this] { return rig.value ("output") == 1.0f; }, Constants::waitMs));
    ASSERT_TRUE (ostrel::test::pumpUntilTimersHaveRun (Constants::treeFlushTimerMs));

    // Their gestures commit nothing: every change since the last edit is one undo step.
    platform.undo();
    EXPECT_FLOAT_EQ (rig.value ("drive"), 0.3f);
    EXPECT_FLOAT_EQ (rig.value ("output"), 0.5f);
    EXPECT_FALSE (platform.canUndo());
}

//==============================================================================
namespace
{
// What the host hears of changes to state that is no parameter: the notice that makes a VST3
// host mark its session as changed, and a CLAP one through the format layer.
struct SessionChangeLog final : juce::AudioProcessorListener
{
    // Counts only notices flagged as changes to state that is no parameter.
    int notices = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        notices += details.nonParameterStateChanged ? 1 : 0;
    }
};
} // namespace

TEST_F (PlatformTest, TheHostIsToldOnceOfEachChangeToStateThatIsNoParameter)
{
    SessionChangeLog log;
    rig.processor.addListener (&log);
    auto& learn = platform.midiLearn;
    // Feeds controller 74 on channel 1 straight to midiLearn, without a processBlock call.
    const auto controller = [&learn] (int value)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, value), 0);
        learn.processMidi (midi); // as the audio thread does, first thing in a block
    };
    // Learning completes on the audio thread; the platform's timer takes the news to the message
    // thread and sets the parameter to the controller's value.
    const auto learnDrive = [this, &learn, &controller]
    {
        learn.startLearning ("drive");
        controller (127);
        EXPECT_TRUE (ostrel::test::pumpMessagesUntil ([this] { return rig.value ("drive") == 1.0f; }, 5000));
    };
    // A second user preset, so that a rename of a preset other than the current one can be
    // checked.
    writeUserPreset ("Other", 4.0f);
    juce::MemoryBlock saved;

    // Rows share one rig and run in order, so each builds on the last. The state is saved before
    // the forget rows and restored later. "Mine" is saved, renamed to "Yours" and then deleted.
    // Rows that make two changes, such as learn-then-clear or undo-then-redo, expect two notices.
    const struct
    {
        const char* name;
        std::function<void()> action;
        int notices;
    } rows[] = {
        { "a parameter moved", [this] { rig.set ("drive", 0.7f); }, 0 },
        { "learning armed and cancelled",
          [&learn]
          {
              learn.startLearning ("drive");
              learn.cancelLearning();
          },
          0 },
        { "a controller learned", learnDrive, 1 },
        { "the controller moving its parameter",
          [this, &controller]
          {
              controller (0);
              EXPECT_TRUE (ostrel::test::pumpMessagesUntil ([this] { return rig.value ("drive") == 0.0f; }, 5000));
          },
          0 },
        { "the state saved by the host", [this, &saved] { saved = ostrel::test::saveState (rig.processor); }, 0 },
        { "forgetting a parameter without a controller", [&learn] { learn.forget ("output"); }, 0 },
        { "forgetting the learned controller", [&learn] { learn.forget ("drive"); }, 1 },
        { "clearing when nothing is learned", [&learn] { learn.clearAll(); }, 0 },
        { "learning again and clearing",
          [&learn, &learnDrive]
          {
              learnDrive();
              learn.clearAll();
          },
          2 },
        { "the host restoring its state, controller and all",
          [this, &saved] { ostrel::test::restoreState (rig.processor, saved); }, 0 },
        { "a factory preset loaded", [this] { platform.loadFactory (3, true); }, 1 },
        { "the same preset loaded again", [this] { platform.loadFactory (3, true); }, 0 },
        { "a step to the next preset", [this] { platform.step (1); }, 1 },
        { "undo and redo of the step",
          [this]
          {
              platform.undo();
              platform.redo();
          },
          2 },
        { "switching to slot B", [this] { platform.selectSlot (1); }, 1 },
        { "copying B to A", [this] { platform.copySlotToOther(); }, 0 },
        { "saving as a user preset", [this] { platform.saveUserPreset ("Mine", {}, false); }, 1 },
        { "saving over it", [this] { platform.saveOverCurrent(); }, 0 },
        { "editing its meta",
          [this] {
              platform.updateUserPresetMeta ("Mine", { "Drums", { "kick" }, "" });
          },
          0 },
        { "renaming another preset", [this] { platform.renameUserPreset ("Other", "Other 2"); }, 0 },
        { "renaming the current one", [this] { platform.renameUserPreset ("Mine", "Yours"); }, 1 },
        { "deleting the current one", [this] { platform.deleteUserPreset ("Yours"); }, 1 },
        { "a new editor size", [this] { platform.setUiSize (1.5f); }, 0 },
    };
    for (const auto& row : rows)
    {
        const auto before = log.notices;
        // The count is taken as a difference, so notices from earlier rows do not count toward
        // this one.
        row.action();
        EXPECT_EQ (log.notices - before, row.notices) << row.name;
    }
    rig.processor.removeListener (&log);
}

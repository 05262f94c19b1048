// The platform's preset operations through the processor: describing the current sound, saving
// it as a user preset or a file, and editing, renaming and deleting user presets, with the
// identity and the A/B slots following.

#include "state/Platform.h"

#include "state/FactoryPresetTable.h"
#include "state/PresetFile.h"
#include "state/PresetLists.h"
#include "state/UserPresetFiles.h"
#include "tests/state/TempHome.h"
#include "tests/state/platform/PlatformRig.h"
#include "tests/support/ChangeCounter.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace
{
namespace presets = kelvra::presets;
namespace saveResult = kelvra::presets::saveResult;
using ostrel::test::describe;
using ostrel::test::ProcessorRig;

namespace PresetConstants
{
// The real values a user preset of the tests holds.
constexpr double storedDrive = 7.0;
// EditingMetaRewritesOnlyTheMeta reads this value back to show that a meta edit leaves the stored
// values alone; drive is checked through describeFile instead.
constexpr double storedAir = 2.5;
} // namespace PresetConstants

// Only category, tags and description are filled; any other field of the meta keeps its default.
kelvra::PresetMeta metaOf (const juce::String& category, const juce::StringArray& tags, const juce::String& description)
{
    kelvra::PresetMeta meta;
    meta.category = category;
    meta.tags = tags;
    meta.description = description;
    return meta;
}

// A user preset file of that name with a few values and its own meta.
juce::File writeUserPreset (const juce::String& name)
{
    // Only drive and air are stored, as real values rather than normalised ones, so describeFile
    // prints this preset's drive as 7.0.
    kelvra::PresetData data;
    data.name = name;
    data.meta = metaOf ("Pads", { "warm", "wide" }, "Stored with the preset.");
    data.values.set ("drive", PresetConstants::storedDrive);
    data.values.set ("air", PresetConstants::storedAir);
    // Later the tests reach this same file through presets::userPresetFile (name).
    const auto file = presets::presetsFolder().getChildFile (name + ".ostrel");
    // The presets folder is made if it is missing, so that the write can succeed on a fresh
    // library.
    file.getParentDirectory().createDirectory();
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_TRUE (presets::writePresetFile (file, data)) << name;
    return file;
}

// "name | category | tags | description | drive".
std::string describeFile (const juce::File& file)
{
    const auto preset = presets::readPresetFile (file);
    // A missing or unreadable file gives a fixed text, so a comparison fails with a readable
    // message instead of dereferencing an empty result.
    if (!preset)
        return "(unreadable)";
    // For the preset that writeUserPreset makes, this gives "Pad 2 | Pads | warm,wide | Stored
    // with the preset. | 7.0".
    return (preset->name + " | " + preset->meta.category + " | " + preset->meta.tags.joinIntoString (",") + " | " +
            preset->meta.description + " | " + preset->values["drive"].toString())
        .toStdString();
}

using ostrel::test::ChangeCounter;

// What the host's side hears of program changes.
struct HostDisplay final : juce::AudioProcessorListener
{
    // Counts only the notifications that report a program change.
    int updates = 0;
    // Parameter changes are ignored, so they cannot inflate the count.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // Other kinds of change reported through ChangeDetails add nothing.
        updates += details.programChanged ? 1 : 0;
    }
};

// Each test gets a ProcessorRig, a reference to its platform, and a counter of the change messages
// that platform posts.
class PlatformPresetsTest : public ::testing::Test
{
protected:
    // Members are built before this body runs, so the library is reset after the rig already
    // exists; tests that need a clean library before building use a fresh rig made after their own
    // reset.
    PlatformPresetsTest()
    {
        ostrel::test::resetLibraryState();
        // From here on, editor counts every change message the platform posts; changeMessages()
        // reads and clears that count.
        platform.changes.addChangeListener (&editor);
    }
    // The body runs before the members are destroyed, so the listener is removed while editor
    // still exists.
    ~PlatformPresetsTest() override { platform.changes.removeChangeListener (&editor); }

    // Change messages that arrived since the last call. Every operation here posts its change
    // message on the calling thread, so all of them are in once the messages posted by then are.
    int changeMessages()
    {
        // Delivers the messages posted so far, so that every operation already made has been
        // counted.
        EXPECT_TRUE (ostrel::test::pumpPostedMessages());
        // The count is reset to zero, so each call reports only what came after the previous call.
        return std::exchange (editor.count, 0);
    }

    std::string identity() { return describe (platform.identity()); }
    double drive() { return rig.processor.apvts.getRawParameterValue ("drive")->load(); }

    ProcessorRig rig;
    // Declared after rig, so the reference binds to a platform that has already been built.
    kelvra::Platform& platform = rig.platform;
    ChangeCounter editor;
};
} // namespace

TEST_F (PlatformPresetsTest, TheCurrentSoundIsDescribedWithTheMetaOfWhereItCameFrom)
{
    writeUserPreset ("Pad 2");
    // A loose file that shares a factory preset's name but carries meta of its own; the expected
    // row shows that neither its meta nor the factory's is used.
    const auto desktop = ostrel::test::tempHome().getChildFile ("Desktop/Loose.ostrel");
    desktop.getParentDirectory().createDirectory();
    kelvra::PresetData loose;
    loose.name = "Vocal Silk";
    loose.meta = metaOf ("Elsewhere", { "kept out" }, "Not taken.");
    ASSERT_TRUE (presets::writePresetFile (desktop, loose));

    // The expected meta for the factory row is taken from the table itself, so the test follows
    // any edits to that table.
    const auto& vocalSilk = presets::factoryPresets()[(size_t) presets::factoryIndexOf ("Vocal Silk")];
    using Start = std::function<void (kelvra::Platform&)>;
    const struct
    {
        const char* name;
        Start start;
        const char* presetName;
        juce::String category;
        juce::StringArray tags;
        juce::String description;
    } rows[] = {
        { "Init", [] (auto&) {}, "My preset", "User", {}, "" },
        { "a factory preset", [] (auto& p) { p.loadFactoryByName ("Vocal Silk"); }, "Vocal Silk", vocalSilk.category,
          vocalSilk.tags, vocalSilk.description },
        { "a user preset",
          [] (auto& p) { p.loadUserPreset ("Pad 2"); },
          "Pad 2",
          "Pads",
          { "warm", "wide" },
          "Stored with the preset." },
        { "a file named like a factory preset",
          [desktop] (auto& p) { p.loadFile (desktop); },
          "Vocal Silk",
          "User",
          {},
          "" },
        { "a user preset whose file has gone",
          [] (auto& p)
          {
              // The preset is loaded first, and its file is moved away only afterwards, so the
              // identity still names a user preset that no longer has a file.
              p.loadUserPreset ("Pad 2");
              presets::userPresetFile ("Pad 2").moveFileTo (presets::presetsFolder().getChildFile ("Pad 2.bak"));
          },
          "Pad 2",
          "User",
          {},
          "" },
    };
    for (const auto& row : rows)
    {
        // Each row gets its own rig, so no identity carries over from an earlier row.
        ProcessorRig fresh;
        row.start (fresh.platform);
        // rig.set takes normalised values: 0.45 on drive comes back in the preset data as the real
        // value 4.5.
        fresh.set ("drive", 0.45f);
        // Bypass is switched on to show that session parameters stay out of the data, whatever
        // their state.
        fresh.set ("bypass", 1.0f);

        const auto data = fresh.platform.currentPresetData();
        EXPECT_EQ (data.name, juce::String (row.presetName)) << row.name;
        EXPECT_EQ (data.meta.category, row.category) << row.name;
        EXPECT_EQ (data.meta.tags, row.tags) << row.name;
        EXPECT_EQ (data.meta.description, row.description) << row.name;
        EXPECT_EQ ((double) data.values["drive"], 4.5) << row.name << ": the sound as it is now";
        EXPECT_EQ (data.values.size(), 38) << row.name << ": every parameter but the session ones";
        EXPECT_FALSE (data.values.contains ("bypass")) << row.name;
        // The last row moves Pad 2 away, so the file is written again after every row to keep it
        // in place.
        writeUserPreset ("Pad 2");
    }
}

TEST_F (PlatformPresetsTest, SavingAUserPresetGivesACodeAndNamesTheSound)
{
    using Setup = std::function<void()>;
    const Setup nothing = [] {};
    // Every row saves from slot B, so the expected identities end in /B. Cleaning turns " a/b:c. "
    // into "abc", while " .. " and the device name "lpt1" leave nothing usable.
    const struct
    {
        const char* name;
        Setup setup;
        const char* presetName;
        bool overwrite;
        int code;
        std::string identity;
        const char* file;     // the user preset file that must hold the saved sound, or ""
        std::string contents; // what that file holds afterwards
    } rows[] = {
        { "a new preset", nothing, "Warm Bus", false, saveResult::written, "Warm Bus/user/B", "Warm Bus",
          "Warm Bus | Keys | soft,bright | About it. | 4.5" },
        { "a name that needs cleaning", nothing, " a/b:c. ", false, saveResult::written, "abc/user/B", "abc",
          "abc | Keys | soft,bright | About it. | 4.5" },
        { "a name that exists", [] { writeUserPreset ("Pad 2"); }, "Pad 2", false, saveResult::nameTaken,
          "Init/factory/B", "Pad 2", "Pad 2 | Pads | warm,wide | Stored with the preset. | 7.0" },
        { "a name that exists, overwritten", [] { writeUserPreset ("Pad 2"); }, "Pad 2", true, saveResult::written,
          "Pad 2/user/B", "Pad 2", "Pad 2 | Keys | soft,bright | About it. | 4.5" },
        { "nothing left of the name", nothing, " .. ", false, saveResult::emptyName, "Init/factory/B", "", "" },
        { "a device name", nothing, "lpt1", false, saveResult::emptyName, "Init/factory/B", "", "" },
        { "the folder cannot be made",
          [] { ostrel::test::writeRawText (presets::presetsFolder(), "a file where the folder would be"); }, "Warm Bus",
          false, saveResult::cannotWrite, "Init/factory/B", "", "" },
        { "the file cannot be written",
          [] { presets::presetsFolder().getChildFile ("Warm Bus.ostrel").createDirectory(); }, "Warm Bus", true,
          saveResult::cannotWrite, "Init/factory/B", "", "" },
    };
    for (const auto& row : rows)
    {
        // The reset comes before the row's setup and before the rig is built, so files written by
        // earlier rows are gone and the "nothing written" check can hold.
        ostrel::test::resetLibraryState();
        row.setup();
        ProcessorRig fresh;
        // Switched to slot B, which shows that the save names the slot that is selected.
        fresh.platform.selectSlot (1);
        fresh.set ("drive", 0.45f);

        const auto code = fresh.platform.saveUserPreset (
            row.presetName, metaOf ("Keys", { "soft", "bright" }, "About it."), row.overwrite);
        EXPECT_EQ (code, row.code) << row.name;
        EXPECT_EQ (describe (fresh.platform.identity()), row.identity) << row.name;
        // After a save the host's program is always 0, whether or not the save succeeded.
        EXPECT_EQ (fresh.processor.getCurrentProgram(), 0) << row.name;
        // A row whose file is "" has the terminator as its first character, so it goes to the else
        // branch and expects no user preset file at all.
        if (*row.file != 0)
            EXPECT_EQ (describeFile (presets::userPresetFile (row.file)), row.contents) << row.name;
        else
            EXPECT_TRUE (presets::listUserPresetFiles().isEmpty()) << row.name << ": nothing written";
    }

    // From a factory preset the host's program moves to 0 and the host is told.
    HostDisplay host;
    rig.processor.addListener (&host);
    // A factory preset is loaded so that the host's program starts somewhere other than 0.
    ASSERT_TRUE (platform.loadFactoryByName ("Hot Tube"));
    // The load's own notifications are cleared, so that only the save's are counted.
    host.updates = 0;
    EXPECT_EQ (platform.saveUserPreset ("Mine", {}, false), saveResult::written);
    EXPECT_EQ (rig.processor.getCurrentProgram(), 0);
    // Exactly one program-change notification comes from the save.
    EXPECT_EQ (host.updates, 1);
    // host is a local and the fixture's rig outlives it, so it must be removed before the test
    // returns.
    rig.processor.removeListener (&host);
}

TEST_F (PlatformPresetsTest, SavingOverTheCurrentPresetKeepsItsMeta)
{
    writeUserPreset ("Pad 2");
    ASSERT_TRUE (platform.loadUserPreset ("Pad 2"));
    rig.set ("drive", 0.45f);
    // The current user preset's file is overwritten with the present sound; its stored meta stays
    // as it was.
    EXPECT_EQ (platform.saveOverCurrent(), saveResult::written);
    EXPECT_EQ (describeFile (presets::userPresetFile ("Pad 2")),
               "Pad 2 | Pads | warm,wide | Stored with the preset. | 4.5");
    EXPECT_EQ (identity(), "Pad 2/user/A");

    using Start = std::function<void (kelvra::Platform&)>;
    // In every one of these cases the current sound has no user preset file behind it, so the save
    // is refused with emptyName.
    const struct
    {
        const char* name;
        Start start;
    } refused[] = {
        { "a factory preset", [] (auto& p) { p.loadFactoryByName ("Hot Tube"); } },
        { "Init", [] (auto&) {} },
        { "a file preset",
          [] (auto& p)
          {
              // The Pad 2 user preset written above still exists, yet this file preset of the same
              // name is refused, so the refusal depends on more than the name.
              const auto file = ostrel::test::tempHome().getChildFile ("Desktop/Loose.ostrel");
              file.getParentDirectory().createDirectory();
              kelvra::PresetData data;
              data.name = "Pad 2";
              // An ASSERT inside the lambda returns only from the lambda, not from the test.
              ASSERT_TRUE (presets::writePresetFile (file, data));
              p.loadFile (file);
          } },
        { "a user preset whose file has gone",
          [] (auto& p)
          {
              writeUserPreset ("Pad 3");
              p.loadUserPreset ("Pad 3");
              presets::userPresetFile ("Pad 3").deleteFile();
          } },
    };
    for (const auto& row : refused)
    {
        ProcessorRig fresh;
        row.start (fresh.platform);
        // Snapshots of the file list and the identity, to show that a refused save changes
        // neither.
        const auto before = presets::listUserPresetFiles();
        const auto identityBefore = describe (fresh.platform.identity());
        EXPECT_EQ (fresh.platform.saveOverCurrent(), saveResult::emptyName) << row.name;
        EXPECT_EQ (presets::listUserPresetFiles(), before) << row.name << ": nothing written";
        EXPECT_EQ (describe (fresh.platform.identity()), identityBefore) << row.name;
    }
}

TEST_F (PlatformPresetsTest, SavingToAFileNamesItAndMakesItCurrentOnlyInThePresetsFolder)
{
    const auto desktop = ostrel::test::tempHome().getChildFile ("Desktop");
    // A folder that already has the name the save would produce, so that writing there fails.
    desktop.getChildFile ("Taken.ostrel").createDirectory();
    // The folder must exist for the "into the presets folder" row to save there.
    presets::presetsFolder().createDirectory();
    const struct
    {
        const char* name;
        juce::File chosen;
        bool result;
        juce::File written;
        std::string identity;
        // Rows show the extension being added, replaced or kept, depending on how it was written;
        // only a save into the presets folder makes the file the current user preset.
        int changeMessages;
    } rows[] = {
        { "no extension", desktop.getChildFile ("Song A"), true, desktop.getChildFile ("Song A.ostrel"),
          "Vocal Silk/factory/A", 1 },
        { "another extension", desktop.getChildFile ("Song B.txt"), true, desktop.getChildFile ("Song B.ostrel"),
          "Vocal Silk/factory/A", 1 },
        { "the extension in capitals", desktop.getChildFile ("Song C.OSTREL"), true,
          desktop.getChildFile ("Song C.OSTREL"), "Vocal Silk/factory/A", 1 },
        { "into the presets folder", presets::presetsFolder().getChildFile ("Keeper"), true,
          presets::presetsFolder().getChildFile ("Keeper.ostrel"), "Keeper/user/A", 1 },
        { "onto a folder of that name", desktop.getChildFile ("Taken"), false, {}, "Vocal Silk/factory/A", 0 },
    };
    for (const auto& row : rows)
    {
        ProcessorRig fresh;
        ChangeCounter counter;
        fresh.platform.changes.addChangeListener (&counter);
        ASSERT_TRUE (fresh.platform.loadFactoryByName ("Vocal Silk"));
        fresh.set ("drive", 0.45f);
        // Messages from the load and the edit are delivered and the counter is cleared before the
        // save, so only the save's messages are counted.
        EXPECT_TRUE (ostrel::test::pumpPostedMessages()) << row.name;
        counter.count = 0;

        EXPECT_EQ (fresh.platform.saveToFile (row.chosen), row.result) << row.name;
        EXPECT_TRUE (ostrel::test::pumpPostedMessages()) << row.name;
        EXPECT_EQ (describe (fresh.platform.identity()), row.identity) << row.name;
        EXPECT_EQ (counter.count, row.changeMessages) << row.name;
        if (row.result)
        {
            const auto& factory = presets::factoryPresets()[(size_t) presets::factoryIndexOf ("Vocal Silk")];
            // The file takes its name from the file name and its meta from Vocal Silk's factory
            // entry.
            EXPECT_EQ (describeFile (row.written),
                       (row.written.getFileNameWithoutExtension() + " | " + factory.category + " | " +
                        factory.tags.joinIntoString (",") + " | " + factory.description + " | 4.5")
                           .toStdString())
                << row.name;
        }
        // counter is a local of this iteration, so it must be removed before it goes out of scope.
        fresh.platform.changes.removeChangeListener (&counter);
    }
}

TEST_F (PlatformPresetsTest, EditingMetaRewritesOnlyTheMeta)
{
    writeUserPreset ("Pad 2");
    ASSERT_TRUE (platform.loadFactoryByName ("Hot Tube"));
    // Drains the messages from the writes and the load, so the next check counts only the edit's.
    changeMessages();

    // Padded words, a leading '#', capitals, a repeated tag, and commas inside tags test how the
    // meta is cleaned.
    EXPECT_TRUE (platform.updateUserPresetMeta (
        "Pad 2", metaOf ("  Keys ", { "#Warm", "BUS", "warm", "a,b", "\"c,d\"" }, " New words. ")));
    // '#Warm' and 'BUS' come back as 'warm' and 'bus', the second 'warm' no longer appears, and
    // the spaces are trimmed; drive is still 7.0.
    EXPECT_EQ (describeFile (presets::userPresetFile ("Pad 2")),
               "Pad 2 | Keys | warm,bus,a,b,\"c,d\" | New words. | 7.0");
    const auto stored = presets::readPresetFile (presets::userPresetFile ("Pad 2"));
    ASSERT_TRUE (stored.has_value());
    EXPECT_EQ ((double) stored->values["air"], PresetConstants::storedAir);
    // Editing the meta of another preset leaves the current identity alone.
    EXPECT_EQ (identity(), "Hot Tube/factory/A");
    EXPECT_EQ (changeMessages(), 1);

    EXPECT_FALSE (platform.updateUserPresetMeta ("Pad 9", metaOf ("Keys", {}, "")));
    EXPECT_EQ (changeMessages(), 1) << "a failed edit still tells the editor";
    // A failed edit never creates the file it names.
    EXPECT_FALSE (presets::userPresetFile ("Pad 9").exists());
}

TEST_F (PlatformPresetsTest, RenamingKeepsTheIdentityAndTheSlotsInStep)
{
    writeUserPreset ("Pad 2");
    writeUserPreset ("Other");
    ASSERT_TRUE (platform.loadUserPreset ("Pad 2"));
    // Copies Pad 2 into slot B as well, so the rename can be seen to update both slots.
    platform.copySlotToOther();
    changeMessages();

    EXPECT_TRUE (platform.renameUserPreset ("Pad 2", "Pad 3"));
    EXPECT_EQ (identity(), "Pad 3/user/A");
    EXPECT_TRUE (presets::userPresetFile ("Pad 3").existsAsFile());
    EXPECT_FALSE (presets::userPresetFile ("Pad 2").exists());
    EXPECT_GE (changeMessages(), 1);
    platform.selectSlot (1);
    EXPECT_EQ (identity(), "Pad 3/user/B") << "the slot that held it follows";

    // Another preset: the identity stays, the editor is still told.
    EXPECT_TRUE (platform.renameUserPreset ("Other", " Other/2 "));
    EXPECT_TRUE (presets::userPresetFile ("Other2").existsAsFile());
    EXPECT_EQ (identity(), "Pad 3/user/B");
    EXPECT_GE (changeMessages(), 1);

    // Onto a name that is taken, or one with nothing left: nothing happens.
    for (const auto* taken : { "Other2", " .. " })
    {
        EXPECT_FALSE (platform.renameUserPreset ("Pad 3", taken)) << taken;
        EXPECT_EQ (identity(), "Pad 3/user/B") << taken;
        EXPECT_TRUE (presets::userPresetFile ("Pad 3").existsAsFile()) << taken;
        // A refused rename posts no change message, unlike a failed meta edit.
        EXPECT_EQ (changeMessages(), 0) << taken;
    }
    // Renaming a preset that does not exist fails.
    EXPECT_FALSE (platform.renameUserPreset ("Gone", "Back"));

    platform.selectSlot (0);
    EXPECT_EQ (identity(), "Pad 3/user/A");
}

TEST_F (PlatformPresetsTest, DeletingTheCurrentPresetTurnsItIntoAFilePreset)
{
    writeUserPreset ("Hot Tube");
    writeUserPreset ("Other");
    // Holds both a user favourite and a factory favourite with the same name, to show that a
    // delete removes only the user one.
    presets::setFavourites ({ "U:Hot Tube", "F:Hot Tube" });
    ASSERT_TRUE (platform.loadUserPreset ("Hot Tube"));
    platform.copySlotToOther();
    const auto sound = ostrel::test::parameterValues (rig.processor);
    changeMessages();

    EXPECT_TRUE (platform.deleteUserPreset ("Hot Tube"));
    EXPECT_FALSE (presets::userPresetFile ("Hot Tube").exists());
    EXPECT_EQ (identity(), "Hot Tube/file/A") << "the sound stays but names no user preset";
    EXPECT_EQ (ostrel::test::differences (sound, ostrel::test::parameterValues (rig.processor)), "");
    // Only the "U:" entry is removed.
    EXPECT_EQ (presets::favourites().joinIntoString (" | "), "F:Hot Tube");
    EXPECT_GE (changeMessages(), 1);

    // Another preset: the identity stays. A missing one: false.
    EXPECT_TRUE (platform.deleteUserPreset ("Other"));
    EXPECT_EQ (identity(), "Hot Tube/file/A");
    // Once a preset is gone, deleting it again fails, and so does deleting an empty name.
    EXPECT_FALSE (platform.deleteUserPreset ("Other"));
    EXPECT_FALSE (platform.deleteUserPreset (""));

    // The slots keep what they hold.
    platform.selectSlot (1);
    // Slot B still names the deleted user preset, because slots are not changed by a delete.
    EXPECT_EQ (identity(), "Hot Tube/user/B");
    platform.selectSlot (0);

    // Stepping goes on from the factory preset of the same name.
    ASSERT_EQ (presets::factoryIndexOf ("Telephone"), presets::factoryIndexOf ("Hot Tube") + 1);
    platform.step (1);
    EXPECT_EQ (identity(), "Telephone/factory/A");
}

// With audio running a load waits for the fade-out. An operation that saves, renames or deletes
// runs it first, so that it never works on half a change; a meta edit leaves it waiting.
TEST_F (PlatformPresetsTest, OperationsRunWhatIsQueuedFirst)
{
    using Operation = std::function<void (kelvra::Platform&)>;
    const auto desktopFile = ostrel::test::tempHome().getChildFile ("Desktop/Song.ostrel");
    desktopFile.getParentDirectory().createDirectory();
    const struct
    {
        const char* name;
        Operation operation;
        bool runsQueue;
        std::string identity;
    } rows[] = {
        { "save as a user preset", [] (auto& p) { p.saveUserPreset ("Mine", {}, false); }, true, "Mine/user/A" },
        { "save to a file", [desktopFile] (auto& p) { p.saveToFile (desktopFile); }, true, "Vocal Silk/factory/A" },
        { "rename", [] (auto& p) { p.renameUserPreset ("Pad 2", "Pad 3"); }, true, "Vocal Silk/factory/A" },
        { "delete", [] (auto& p) { p.deleteUserPreset ("Pad 2"); }, true, "Vocal Silk/factory/A" },
        { "edit the meta", [] (auto& p) { p.updateUserPresetMeta ("Pad 2", {}); }, false, "Init/factory/A" },
    };
    for (const auto& row : rows)
    {
        ostrel::test::resetLibraryState();
        writeUserPreset ("Pad 2");
        ProcessorRig fresh;
        auto& fade = fresh.platform.fade;
        // After one block, audio counts as running, so the load that follows waits in the queue
        // for the fade.
        fresh.block();
        ASSERT_TRUE (fresh.platform.loadFactoryByName ("Vocal Silk")) << row.name;
        ASSERT_NE (fade.applied.load(), fade.requested.load()) << row.name << ": the load waits";

        row.operation (fresh.platform);
        // Save, rename and delete drain the queue before they work; a meta edit leaves the load
        // still waiting.
        EXPECT_EQ (fade.applied.load() == fade.requested.load(), row.runsQueue) << row.name;
        EXPECT_EQ (describe (fresh.platform.identity()), row.identity) << row.name;
        if (std::string (row.name) == "save as a user preset")
        {
            const auto saved = presets::readPresetFile (presets::userPresetFile ("Mine"));
            ASSERT_TRUE (saved.has_value());
            // The saved air is Vocal Silk's, which shows that the queued load ran before the
            // values were captured.
            EXPECT_EQ ((double) saved->values["air"], 4.5) << "Vocal Silk's air, captured after the load ran";
        }
        // Whatever is still queued, such as the load left waiting by the meta edit, must finish
        // before the rig goes away.
        EXPECT_TRUE (fresh.settle()) << row.name;
    }
}

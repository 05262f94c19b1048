// The browser's callbacks against the real preset library and platform of a processor, in a
// temporary home: every action taken through the browser leaves the identity, the A/B slots,
// the settings lists and the preset files consistent. The editor's half of the record (load,
// edit meta, save as, close, keep open) is filled here the way the editor fills it.

#include "browser/PresetCallbacks.h"

#include "processor/OstrelProcessor.h"
#include "state/FactoryPresetTable.h"
#include "state/PresetFile.h"
#include "state/PresetLists.h"
#include "state/UserPresetFiles.h"
#include "style/Palette.h"
#include "tests/browser/BrowserFixture.h"
#include "tests/state/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
namespace presets = kelvra::presets;
namespace palette = vesk::palette;
using kelvra::Platform;
using ostrel::test::factoryRow;
using ostrel::test::ids;
using ostrel::test::Item;
using ostrel::test::joined;
using ostrel::test::openDialog;
using ostrel::test::pressDialogButton;
using ostrel::test::userRow;
using vesk::PresetBrowser;

constexpr double kStoredDrive = 7.0;

juce::File writeUserPreset (const juce::String& name, const juce::String& category = "Pads")
{
    kelvra::PresetData data;
    data.name = name;
    data.meta.category = category;
    data.meta.tags = { "warm" };
    data.meta.description = "Stored with " + name;
    data.values.set ("drive", kStoredDrive);
    const auto file = presets::presetsFolder().getChildFile (name + ".ostrel");
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (presets::writePresetFile (file, data)) << name;
    return file;
}

// "name | category | tags | description" of a preset file, "(none)" when it cannot be read.
std::string describeFile (const juce::File& file)
{
    const auto preset = presets::readPresetFile (file);
    if (!preset)
        return "(none)";
    return (preset->name + " | " + preset->meta.category + " | " + preset->meta.tags.joinIntoString (",") + " | " +
            preset->meta.description)
        .toStdString();
}

// The user presets in the folder, "Bass|Pad".
std::string userFiles()
{
    juce::StringArray names;
    for (const auto& file : presets::listUserPresetFiles())
        names.add (file.getFileNameWithoutExtension());
    return joined (names);
}

std::string describe (const Platform::Identity& identity)
{
    const char* banks[] = { "factory", "user", "file" };
    return identity.name.toStdString() + "/" + banks[(int) identity.bank] + "/" + (identity.slot == 0 ? "A" : "B");
}

struct PresetCallbacksTest : ::testing::Test
{
    void SetUp() override { ostrel::test::resetLibraryState(); }

    void TearDown() override
    {
        browser.reset();
        while (auto* dialog = openDialog())
            dialog->exitModalState (0);
        ostrel::test::runTwoRoundsOfMessages();
        ostrel::test::resetLibraryState();
    }

    // The library's callbacks with the editor's hooks as the editor fills them: a load goes to
    // the platform, an edit of the meta is saved at once with the values the test chose, and the
    // browser is refreshed whenever the platform announces a change.
    PresetBrowser& open()
    {
        auto callbacks = kelvra::ui::presetCallbacks (processor);
        callbacks.load = [this] (const Item& row)
        {
            if (row.user)
            {
                if (row.id.isNotEmpty())
                    platform.loadFile (presets::userPresetFile (row.id));
            }
            else
            {
                platform.loadFactory (presets::factoryIndexOf (row.id), true);
            }
            afterChange();
        };
        callbacks.editMeta = [this] (const Item& row)
        {
            platform.updateUserPresetMeta (row.id, editedMeta);
            afterChange();
        };
        callbacks.close = [this] { ++closes; };
        callbacks.keepOpen = [this] { return keepOpen; };
        callbacks.setKeepOpen = [this] (bool on) { keepOpen = on; };
        browser = std::make_unique<PresetBrowser> (std::move (callbacks));
        browser->setSize (1560, 560);
        return *browser;
    }

    void afterChange()
    {
        if (browser != nullptr)
            browser->refresh();
    }

    std::optional<Item> rowOf (const juce::String& key) const
    {
        for (const auto& row : browser->getItems())
            if (row.key() == key)
                return row;
        return std::nullopt;
    }

    Item requireRow (const juce::String& key) const
    {
        const auto row = rowOf (key);
        EXPECT_TRUE (row.has_value()) << key;
        return row.value_or (Item {});
    }

    void renameThroughDialog (const juce::String& key, const juce::String& typed)
    {
        browser->rename (requireRow (key));
        auto* dialog = openDialog();
        ASSERT_NE (dialog, nullptr);
        dialog->getTextEditor ("name")->setText (typed);
        pressDialogButton (*dialog, "Rename");
    }

    void deleteThroughDialog (const juce::String& key)
    {
        browser->remove (requireRow (key));
        auto* dialog = openDialog();
        ASSERT_NE (dialog, nullptr);
        pressDialogButton (*dialog, "Delete");
    }

    std::string identity() const { return describe (platform.identity()); }

    OstrelProcessor processor;
    Platform& platform = processor.platform;
    std::unique_ptr<PresetBrowser> browser;
    kelvra::PresetMeta editedMeta;
    bool keepOpen = false;
    int closes = 0;
};
} // namespace

TEST_F (PresetCallbacksTest, DescribesTheLibrary)
{
    writeUserPreset ("Pad");
    const auto callbacks = kelvra::ui::presetCallbacks (processor);
    EXPECT_EQ (callbacks.categories, presets::factoryCategories());
    EXPECT_TRUE (callbacks.hasQuickStart);
    EXPECT_EQ (callbacks.chipTitle, "STAGE");
    EXPECT_FALSE (callbacks.load || callbacks.editMeta || callbacks.saveAs || callbacks.close || callbacks.keepOpen ||
                  callbacks.setKeepOpen)
        << "the editor fills those";

    const auto rows = callbacks.items();
    ASSERT_EQ (rows.size(), presets::factoryPresets().size() + 1);
    EXPECT_EQ (rows.front().key(), "F:Init");
    EXPECT_EQ (rows.back().key(), "U:Pad");
    EXPECT_EQ (rows.back().summary.getLastCharacters (9), "DRIVE 7.0");

    const struct
    {
        const char* stage;
        const palette::Chip& chip;
    } chips[] = { { "CLEAN", palette::chipClean },
                  { "IRON", palette::chipIron },
                  { "TUBE", palette::chipTube },
                  { "", palette::chipTube },
                  { "clean", palette::chipTube } };
    for (const auto& c : chips)
    {
        auto row = factoryRow ("X", "Vocals");
        row.stage = c.stage;
        const auto look = callbacks.chipLook (row);
        EXPECT_EQ (look.fill, c.chip.fill) << c.stage;
        EXPECT_EQ (look.text, c.chip.text) << c.stage;
    }
}

TEST_F (PresetCallbacksTest, LoadingMakesThePresetCurrentSelectedAndRecent)
{
    writeUserPreset ("Pad");
    open();
    EXPECT_EQ (browser->getSelectedKey(), "F:Init") << "the current preset starts selected";

    browser->clickRow (requireRow ("U:Pad"));
    EXPECT_EQ (identity(), "Pad/user/A");
    EXPECT_EQ (closes, 1);
    EXPECT_EQ (
        processor.apvts.getParameter ("drive")->convertFrom0to1 (processor.apvts.getParameter ("drive")->getValue()),
        (float) kStoredDrive);

    keepOpen = true;
    const auto silk = presets::factoryPresets()[5].name;
    browser->clickRow (requireRow ("F:" + silk));
    EXPECT_EQ (identity(), silk.toStdString() + "/factory/A");
    EXPECT_EQ (closes, 1);
    EXPECT_EQ (kelvra::ui::presetCallbacks (processor).currentKey(), "F:" + silk);

    browser->setSection ("Recent");
    EXPECT_EQ (ids (browser->visibleItems()), silk.toStdString() + "|Pad");

    // A file outside the presets folder is no preset of the list: nothing is current.
    const auto elsewhere = ostrel::test::tempHome().getChildFile ("Song.ostrel");
    ASSERT_TRUE (writeUserPreset ("Song").moveFileTo (elsewhere));
    ASSERT_TRUE (platform.loadFile (elsewhere));
    EXPECT_EQ (kelvra::ui::presetCallbacks (processor).currentKey(), "");
}

// Two browsers open at once, in two instances or two processes: each star applies to the list as
// it is then, so neither takes back a star the other set or cleared since it read the list.
TEST_F (PresetCallbacksTest, AStarKeepsWhatAnotherBrowserStarredSince)
{
    presets::setFavourites ({ "U:Old" });
    auto first = kelvra::ui::presetCallbacks (processor);
    auto second = kelvra::ui::presetCallbacks (processor);
    // Each browser reads the list when it opens.
    ASSERT_EQ (joined (first.favourites()), "U:Old");
    ASSERT_EQ (joined (second.favourites()), "U:Old");

    second.setFavourites ({ "U:Old", "F:Silk" });
    first.setFavourites ({}); // the first unstars "U:Old"
    EXPECT_EQ (joined (presets::favourites()), "F:Silk");

    // The browser keeps its own list after each toggle and hands it over whole again.
    first.setFavourites ({ "F:Air" });
    EXPECT_EQ (joined (presets::favourites()), "F:Silk|F:Air");
}

TEST_F (PresetCallbacksTest, StarsAndHiddenPresetsLastInTheSettings)
{
    writeUserPreset ("Pad");
    const auto hideable = presets::factoryPresets()[3].name;
    open();

    browser->toggleFavourite (requireRow ("U:Pad"));
    browser->toggleFavourite (requireRow ("F:" + hideable));
    EXPECT_EQ (joined (presets::favourites()), "U:Pad|F:" + hideable.toStdString());
    open();
    EXPECT_EQ (joined (browser->getFavourites()), "U:Pad|F:" + hideable.toStdString()) << "read back";

    // The library stores keys without empties or repeats.
    kelvra::ui::presetCallbacks (processor).setFavourites ({ "F:A", "", "U:B", "F:A" });
    EXPECT_EQ (joined (presets::favourites()), "F:A|U:B");

    // Hide from the row menu: the row leaves the list, and comes back marked while hidden ones
    // are shown, where the menu offers to unhide it.
    ostrel::test::chooseMenuItem (browser->rowMenu (requireRow ("F:" + hideable)), "Hide");
    EXPECT_EQ (joined (presets::hiddenPresets()), hideable.toStdString());
    EXPECT_FALSE (rowOf ("F:" + hideable).has_value());

    presets::setShowHiddenPresets (true);
    browser->refresh();
    const auto hidden = requireRow ("F:" + hideable);
    EXPECT_TRUE (hidden.hidden);
    ostrel::test::chooseMenuItem (browser->rowMenu (hidden), "Unhide");
    EXPECT_TRUE (presets::hiddenPresets().isEmpty());
    EXPECT_FALSE (requireRow ("F:" + hideable).hidden);

    // "Init" is always offered.
    EXPECT_EQ (ostrel::test::menuText (browser->rowMenu (requireRow ("F:Init"))), "[Init] | Load | Add to favourites");
}

TEST_F (PresetCallbacksTest, RenameCarriesIdentitySlotsListsAndSelection)
{
    writeUserPreset ("Pad");
    writeUserPreset ("Other");
    ASSERT_TRUE (platform.loadUserPreset ("Pad"));
    platform.copySlotToOther();
    presets::setFavourites ({ "U:Pad", "F:Init" });
    presets::writeList ("recentPresets", { "U:Pad" });
    open();
    ASSERT_EQ (browser->getSelectedKey(), "U:Pad");

    // Characters no file name can hold are cleaned away; the answer is the file's new name.
    renameThroughDialog ("U:Pad", " Pad: Deluxe? ");
    EXPECT_EQ (userFiles(), "Other|Pad Deluxe");
    EXPECT_EQ (describeFile (presets::userPresetFile ("Pad Deluxe")), "Pad Deluxe | Pads | warm | Stored with Pad");
    EXPECT_EQ (identity(), "Pad Deluxe/user/A");
    EXPECT_EQ (joined (presets::favourites()), "U:Pad Deluxe|F:Init");
    EXPECT_EQ (joined (presets::recentKeys()), "U:Pad Deluxe");
    EXPECT_EQ (browser->getSelectedKey(), "U:Pad Deluxe");
    EXPECT_TRUE (browser->selectedItem().has_value());
    platform.selectSlot (1);
    EXPECT_EQ (identity(), "Pad Deluxe/user/B") << "the other slot names it too";
    platform.selectSlot (0);

    // Another letter case is a rename of its own.
    renameThroughDialog ("U:Pad Deluxe", "PAD DELUXE");
    EXPECT_EQ (userFiles(), "Other|PAD DELUXE");
    EXPECT_EQ (identity(), "PAD DELUXE/user/A");
    EXPECT_EQ (joined (presets::favourites()), "U:PAD DELUXE|F:Init");
    EXPECT_EQ (browser->getSelectedKey(), "U:PAD DELUXE");
}

TEST_F (PresetCallbacksTest, RenamesThatCannotOrNeedNotHappenChangeNothing)
{
    writeUserPreset ("ab");
    writeUserPreset ("Other");
    ASSERT_TRUE (platform.loadUserPreset ("ab"));
    presets::setFavourites ({ "U:ab" });
    presets::writeList ("recentPresets", { "U:ab", "F:Init" });
    const auto file = presets::userPresetFile ("ab");
    const auto stored = describeFile (file);
    // A rename onto the same name would still rewrite the file; an old time shows that none did.
    const juce::Time old (2001, 0, 1, 0, 0);
    ASSERT_TRUE (file.setLastModificationTime (old));
    open();

    // Onto another preset, to nothing, to a name too long for the file system (128 times "é" is
    // 256 bytes), and to names that clean to its own; the rename dialog says why where it refuses.
    const auto tooLong = juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")), 150);
    const std::pair<juce::String, const char*> cases[] = {
        { "Other", "A preset named \"Other\" exists. Please choose another name." },
        { "///", "Please give the preset a name a file can have." },
        { tooLong, "\"ab\" could not be renamed." },
        { "a/b", nullptr },
        { "ab.", nullptr },
        { " ab ", nullptr },
        { "a\\b", nullptr },
    };
    for (const auto& [typed, notice] : cases)
    {
        renameThroughDialog ("U:ab", typed);
        if (notice != nullptr)
        {
            ASSERT_NE (openDialog(), nullptr) << typed;
            EXPECT_EQ (openDialog()->getDescription(), "Rename preset. " + juce::String (notice));
            pressDialogButton (*openDialog(), "OK");
        }
        EXPECT_EQ (openDialog(), nullptr) << typed;
        EXPECT_EQ (userFiles(), "ab|Other") << typed;
        EXPECT_EQ (describeFile (file), stored) << typed;
        EXPECT_EQ (file.getLastModificationTime(), old) << typed << ": the file was rewritten";
        EXPECT_EQ (identity(), "ab/user/A") << typed;
        EXPECT_EQ (joined (presets::favourites()), "U:ab") << typed;
        EXPECT_EQ (joined (presets::recentKeys()), "U:ab|F:Init") << typed;
        EXPECT_EQ (browser->getSelectedKey(), "U:ab") << typed;
    }

    // The library's own answer to a name that cleans to the preset's: the same name, lists kept.
    const auto callbacks = kelvra::ui::presetCallbacks (processor);
    EXPECT_EQ (callbacks.rename (requireRow ("U:ab"), "a/b").name, "ab");
    EXPECT_EQ (joined (presets::favourites()), "U:ab");
    EXPECT_EQ (joined (presets::recentKeys()), "U:ab|F:Init");
    const auto gone = callbacks.rename (userRow ("Gone"), "Back");
    EXPECT_EQ (gone.name, "") << "no such preset";
    EXPECT_EQ (gone.refusal, PresetBrowser::RenameRefusal::failed);
}

TEST_F (PresetCallbacksTest, DeletingTheCurrentPresetKeepsTheSoundButNamesNoPreset)
{
    ASSERT_TRUE (ostrel::test::trashFolder().createDirectory().wasOk());
    writeUserPreset ("Pad");
    writeUserPreset ("Other");
    ASSERT_TRUE (platform.loadUserPreset ("Pad"));
    platform.copySlotToOther();
    presets::setFavourites ({ "U:Pad", "U:Other" });
    presets::writeList ("recentPresets", { "U:Pad", "F:Init" });
    open();
    const auto drive = processor.apvts.getParameter ("drive")->getValue();

    deleteThroughDialog ("U:Pad");
    EXPECT_EQ (openDialog(), nullptr) << "it went to the trash, as the question said";
    EXPECT_EQ (userFiles(), "Other");
    EXPECT_TRUE (ostrel::test::trashFolder().getChildFile ("Pad.ostrel").existsAsFile());
    EXPECT_EQ (identity(), "Pad/file/A");
    EXPECT_EQ (processor.apvts.getParameter ("drive")->getValue(), drive) << "the sound stays";
    EXPECT_EQ (kelvra::ui::presetCallbacks (processor).currentKey(), "");
    EXPECT_EQ (joined (presets::favourites()), "U:Other");
    EXPECT_EQ (joined (presets::recentKeys()), "F:Init");
    EXPECT_FALSE (rowOf ("U:Pad").has_value());
    EXPECT_FALSE (browser->selectedItem().has_value());
    EXPECT_FALSE (browser->getDeleteButton().isEnabled());
    platform.selectSlot (1);
    EXPECT_EQ (identity(), "Pad/user/B") << "the slots keep what they hold";
    platform.selectSlot (0);

    // A preset that has gone meanwhile: nothing changes.
    const auto other = requireRow ("U:Other");
    ASSERT_TRUE (presets::userPresetFile ("Other").deleteFile());
    EXPECT_EQ (kelvra::ui::presetCallbacks (processor).remove (other), PresetBrowser::Removal::failed);
    EXPECT_EQ (identity(), "Pad/file/A");
}

TEST_F (PresetCallbacksTest, WithoutATrashTheConfirmationSaysTheDeleteIsForGood)
{
    const ostrel::test::BlockedTrash noTrash;
    writeUserPreset ("Pad");
    presets::setFavourites ({ "U:Pad" });
    open();

    browser->remove (requireRow ("U:Pad"));
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (dialog->getDescription().contains ("\"Pad\" for good")) << dialog->getDescription();
    EXPECT_FALSE (dialog->getDescription().containsIgnoreCase ("recycle"));
    pressDialogButton (*dialog, "Delete");

    EXPECT_EQ (openDialog(), nullptr) << "the question was true already";
    EXPECT_EQ (userFiles(), "");
    EXPECT_TRUE (presets::favourites().isEmpty());
}

TEST_F (PresetCallbacksTest, ATrashThatWillNotTakeTheFileIsReported)
{
    // A trash folder the file cannot be moved or copied into (the process file system refuses
    // new files even to the superuser): the fallback deletes the preset for good.
    const auto trash = ostrel::test::trashFolder();
    ASSERT_TRUE (trash.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (juce::File ("/proc").createSymbolicLink (trash, true));
    ASSERT_TRUE (presets::hasTrash());
    writeUserPreset ("Pad");
    open();

    EXPECT_EQ (kelvra::ui::presetCallbacks (processor).remove (requireRow ("U:Pad")),
               PresetBrowser::Removal::deletedForGood);
    EXPECT_EQ (userFiles(), "");

    writeUserPreset ("Pad");
    browser->refresh();
    deleteThroughDialog ("U:Pad");
    auto* notice = openDialog();
    ASSERT_NE (notice, nullptr) << "the question promised the trash";
    EXPECT_EQ (notice->getDescription(),
               "Delete preset. The trash could not take \"Pad\", so it was deleted for good.");
    pressDialogButton (*notice, "OK");
    EXPECT_EQ (userFiles(), "");
}

TEST_F (PresetCallbacksTest, EditingTheMetaShowsInTheRowAndKeepsTheRest)
{
    writeUserPreset ("Pad");
    ASSERT_TRUE (platform.loadUserPreset ("Pad"));
    presets::setFavourites ({ "U:Pad" });
    open();

    editedMeta.category = "Vocals";
    editedMeta.tags = { "Air", "#bright" };
    editedMeta.description = "Edited";
    ostrel::test::chooseMenuItem (browser->rowMenu (requireRow ("U:Pad")), "Edit category / tags...");

    const auto row = requireRow ("U:Pad");
    EXPECT_EQ (row.category, "Vocals");
    EXPECT_EQ (joined (row.tags), "air|bright");
    EXPECT_EQ (row.description, "Edited");
    EXPECT_EQ (describeFile (presets::userPresetFile ("Pad")), "Pad | Vocals | air,bright | Edited");
    EXPECT_EQ (identity(), "Pad/user/A");
    EXPECT_EQ (joined (presets::favourites()), "U:Pad");
    EXPECT_EQ (browser->getSelectedKey(), "U:Pad");
    browser->setSection ("Vocals");
    EXPECT_EQ (ids (browser->visibleItems()).find ("Pad") != std::string::npos, true);
}

// "Show in folder" hands the presets folder to the desktop's opener (the first xdg-open on the
// search path) as one argument. The framework's own reveal builds a shell command line that falls
// back on a list of web browsers; none of those may run.
TEST_F (PresetCallbacksTest, ShowInFolderRunsNoShellCommand)
{
    const auto bin = ostrel::test::tempHome().getChildFile ("planted-bin");
    const auto ran = ostrel::test::tempHome().getChildFile ("planted-ran");
    ASSERT_TRUE (bin.createDirectory().wasOk());
    for (const auto* name :
         { "xdg-open", "firefox", "mozilla", "google-chrome", "chromium-browser", "opera", "konqueror" })
    {
        const auto program = bin.getChildFile (name);
        ASSERT_TRUE (program.replaceWithText ("#!/bin/sh\necho \"$0 $# $*\" >> '" + ran.getFullPathName() + "'\n",
                                              false, false, "\n"));
        ASSERT_TRUE (program.setExecutePermission (true));
    }
    const juce::String oldPath (std::getenv ("PATH"));
    setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);

    writeUserPreset ("Pad");
    open();
    const auto menu = browser->rowMenu (requireRow ("U:Pad"));
    ostrel::test::chooseMenuItem (menu, "Show in folder");
    // The opener runs on its own and writes its line when it has started, on a loaded machine
    // within this; a pass never waits this long. Any other program would be a fallback that a
    // shell runs only once the opener before it has failed, and the planted opener never fails.
    constexpr int kStartPatienceMs = 10000;
    EXPECT_TRUE (
        ostrel::test::waitUntil ([&ran] { return ran.loadFileAsString().endsWithChar ('\n'); }, kStartPatienceMs))
        << "no program started";
    setenv ("PATH", oldPath.toRawUTF8(), 1);

    EXPECT_EQ (ran.loadFileAsString().trimEnd(), bin.getChildFile ("xdg-open").getFullPathName() + " 1 " +
                                                     kelvra::presets::presetsFolder().getFullPathName());
    EXPECT_EQ (identity(), "Init/factory/A");
}

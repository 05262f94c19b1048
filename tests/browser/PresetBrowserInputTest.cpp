// What the browser does with clicks, double clicks, the wheel, keys, typing, its buttons, its
// row menu and its two confirmations. The library behind it is a fake that records each call.

#include "browser/PresetBrowser.h"

#include "tests/browser/BrowserFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
using ostrel::test::chooseMenuItem;
using ostrel::test::factoryRow;
using ostrel::test::FakeLibrary;
using ostrel::test::ids;
using ostrel::test::Item;
using ostrel::test::joined;
using ostrel::test::kRightButton;
using ostrel::test::menuText;
using ostrel::test::mouseAt;
using ostrel::test::openDialog;
using ostrel::test::pressDialogButton;
using ostrel::test::rowPoint;
using ostrel::test::starPoint;
using ostrel::test::userRow;
using vesk::PresetBrowser;

// The size every browser here is given; the fixed points the tests click, such as the gutter at x
// 1525, and the eight rows shown at once, are measured at this size.
constexpr int kWidth = 1560;
constexpr int kHeight = 560;

// A browser over a small library: two factory presets, two user presets and "Init".
struct BrowserInput : ::testing::Test
{
    void SetUp() override
    {
        // The order matters: tests address rows by shown index, so 0 is Init, 1 Silk, 2 Kick, 3
        // Pad and 4 Bass. The expectations show the browser's keys as "F:" plus the id for factory
        // rows and "U:" plus the id for user rows.
        library.rows = { factoryRow ("Init", "Init"), factoryRow ("Silk", "Vocals"), factoryRow ("Kick", "Drums"),
                         userRow ("Pad"), userRow ("Bass") };
        // Tests that change what the browser reads at construction, such as the current key, set
        // it and call open() again.
        open();
    }

    void TearDown() override
    {
        // A right click on a row may leave its menu open, and delete or rename leaves a modal
        // dialog. Both are closed here so that nothing modal carries into the next test.
        juce::PopupMenu::dismissAllActiveMenus();
        // This is a loop because one dialog can follow another, such as a refusal notice after a
        // rename. exitModalState (0) ends each with result 0 until none is modal.
        while (auto* dialog = openDialog())
            dialog->exitModalState (0);
        // The dialogs' results arrive as posted messages. They are run here, while the library and
        // browser still exist.
        ostrel::test::runTwoRoundsOfMessages();
    }

    void open()
    {
        // This replaces any earlier browser. Its callbacks capture the fake library, which is
        // declared before the browser and so is destroyed after it.
        browser = std::make_unique<PresetBrowser> (library.callbacks());
        // The hit tests in rowBounds, starCell and the clicked points depend on this size.
        browser->setSize (kWidth, kHeight);
    }

    // This returns a reference into library.rows, so it dangles once a test reassigns the rows.
    // The delete test copies the row for that reason. An unknown id throws, so a mistyped id fails
    // the test rather than reading past the list.
    const Item& row (const juce::String& id) const
    {
        for (const auto& r : library.rows)
            if (r.id == id)
                return r;
        throw std::runtime_error ("no row");
    }

    // The KeyPress carries no text character. lastKeyUsed keeps keyPressed's answer, which tells
    // whether the browser took the key.
    void key (int code, juce::ModifierKeys mods = {}) { lastKeyUsed = browser->keyPressed ({ code, mods, 0 }); }

    FakeLibrary library;
    std::unique_ptr<PresetBrowser> browser;
    bool lastKeyUsed = false;
};
} // namespace

TEST_F (BrowserInput, ARowClickLoadsAndClosesUnlessKeptOpen)
{
    // Shown row 1 is Silk. With KEEP OPEN off, one press both loads and closes.
    browser->mouseDown (mouseAt (*browser, rowPoint (*browser, 1)));
    EXPECT_EQ (browser->getSelectedKey(), "F:Silk");
    EXPECT_EQ (library.log(), "load Silk, close");

    library.calls.clear();
    library.keepOpen = true;
    browser->mouseDown (mouseAt (*browser, rowPoint (*browser, 3)));
    EXPECT_EQ (browser->getSelectedKey(), "U:Pad");
    EXPECT_EQ (library.log(), "load Pad") << "KEEP OPEN auditions";

    // The double click's two clicks have loaded already; with KEEP OPEN it then closes.
    library.calls.clear();
    // Only the double-click event is sent here, with no mouseDown before it. The browser answers
    // it with close alone, because in a real double click the presses before it have already
    // loaded.
    browser->mouseDoubleClick (mouseAt (*browser, rowPoint (*browser, 3), juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ (library.log(), "close");
    library.keepOpen = false;
    library.calls.clear();
    browser->mouseDoubleClick (mouseAt (*browser, rowPoint (*browser, 3), juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ (library.log(), "") << "without KEEP OPEN the first click closed the list";
}

TEST_F (BrowserInput, TheStarTogglesAFavouriteWithoutSelectingOrLoading)
{
    // KEEP OPEN is on so that a double click treated as a row would log "close", as it does at
    // 353. The empty log at 371 therefore shows that the star is not a row.
    library.keepOpen = true;
    browser->mouseDown (mouseAt (*browser, starPoint (*browser, 2)));
    // Favourites are stored as row keys. Shown row 2 is the factory preset Kick.
    EXPECT_EQ (joined (browser->getFavourites()), "F:Kick");
    EXPECT_EQ (browser->getSelectedKey(), "");
    EXPECT_EQ (library.log(), "setFavourites F:Kick");

    library.calls.clear();
    browser->mouseDoubleClick (mouseAt (*browser, starPoint (*browser, 2), juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ (library.log(), "") << "a double click on a star does nothing";
}

TEST_F (BrowserInput, ClicksOutsideTheRowsPickSectionsOrNothing)
{
    // Section rows, with either button.
    browser->mouseDown (mouseAt (*browser, PresetBrowser::sectionRowBounds (4).getCentre()));
    // In this layout, section index 4 is Vocals and index 0 is All.
    EXPECT_EQ (browser->getCurrentSection(), "Vocals");
    browser->mouseDown (mouseAt (*browser, PresetBrowser::sectionRowBounds (0).getCentre(), kRightButton));
    EXPECT_EQ (browser->getCurrentSection(), "All");

    for (const auto point : { juce::Point<float> (500.0f, 120.0f),   // the column titles
                              juce::Point<float> (500.0f, 139.5f),   // the gap above the first row
                              juce::Point<float> (500.0f, 178.5f),   // between two rows
                              juce::Point<float> (500.0f, 400.0f),   // below the last row
                              juce::Point<float> (1525.0f, 150.0f),  // the gutter right of the rows
                              juce::Point<float> (245.0f, 150.0f) }) // between the sections and the list
    {
        // Nothing was selected before, so a point that hit a row would both select it and log a
        // load.
        browser->mouseDown (mouseAt (*browser, point));
        EXPECT_EQ (library.log(), "") << point.toString();
        EXPECT_EQ (browser->getSelectedKey(), "") << point.toString();
    }
}

TEST_F (BrowserInput, ARightClickSelectsTheRowBeforeItsMenuOpens)
{
    // Shown row 4 is Bass. The right button selects it but calls no hook.
    browser->mouseDown (mouseAt (*browser, rowPoint (*browser, 4), kRightButton));
    EXPECT_EQ (browser->getSelectedKey(), "U:Bass");
    EXPECT_EQ (library.log(), "") << "nothing loads";
}

TEST_F (BrowserInput, HoverFollowsTheMouse)
{
    browser->mouseMove (mouseAt (*browser, PresetBrowser::sectionRowBounds (2).getCentre()));
    // Hover is either a section or a row, and -1 means none. mouseExit clears the row hover.
    EXPECT_EQ (browser->getHoverSection(), 2);
    EXPECT_EQ (browser->getHoverRow(), -1);
    browser->mouseMove (mouseAt (*browser, rowPoint (*browser, 3)));
    EXPECT_EQ (browser->getHoverSection(), -1);
    EXPECT_EQ (browser->getHoverRow(), 3);
    browser->mouseExit (mouseAt (*browser, { 0.0f, 0.0f }));
    EXPECT_EQ (browser->getHoverRow(), -1);
}

TEST_F (BrowserInput, TheWheelMovesOneRowPerEvent)
{
    library.rows.clear();
    for (int i = 0; i < 20; ++i)
        library.rows.push_back (factoryRow ("P" + juce::String (i), "Vocals"));
    // The browser reads the items through the callback. refresh() is needed after the rows change.
    browser->refresh();
    const auto wheel = [this] (float dx, float dy) {
        browser->mouseWheelMove (mouseAt (*browser, { 600.0f, 300.0f }), ostrel::test::wheelBy (dx, dy));
    };

    const struct
    {
        float dx, dy;
        // scroll is the index of the first shown row after that event.
        int scroll;
    } steps[] = {
        { 0.0f, -0.1f, 1 }, { 0.0f, -5.0f, 2 }, { 0.0f, 0.3f, 1 }, { 0.5f, 0.0f, 0 }, // a sideways wheel moves up
        { 0.0f, 1.0f, 0 },                                                            // not above the first row
    };
    // The trace runs as follows. A downward movement of any size moves one row, so -0.1 gives 1
    // and -5 gives only 2. A movement of 0.3 goes back to 1, a sideways 0.5 goes up to 0, and 1.0
    // at the top stays at 0.
    for (const auto& step : steps)
    {
        wheel (step.dx, step.dy);
        EXPECT_EQ (browser->getScroll(), step.scroll) << step.dx << ", " << step.dy;
    }
    for (int i = 0; i < 30; ++i)
        wheel (0.0f, -1.0f);
    // Thirty more downward events stop at 20 − 8 = 12, where the last row is the last one shown.
    EXPECT_EQ (browser->getScroll(), 12) << "20 rows, 8 fit";
}

TEST_F (BrowserInput, ArrowKeysMoveTheSelectionAndAuditionWhileKeptOpen)
{
    key (juce::KeyPress::upKey);
    EXPECT_TRUE (lastKeyUsed);
    // Up with no selection selects row 0, Init. The two Downs that follow go to Silk, then Kick.
    EXPECT_EQ (browser->getSelectedKey(), "F:Init") << "with nothing selected Up takes the first row";
    key (juce::KeyPress::downKey);
    key (juce::KeyPress::downKey);
    EXPECT_EQ (browser->getSelectedKey(), "F:Kick");
    EXPECT_EQ (library.log(), "") << "KEEP OPEN is off: arrows only select";

    library.keepOpen = true;
    key (juce::KeyPress::downKey);
    key (juce::KeyPress::downKey);
    key (juce::KeyPress::downKey);
    EXPECT_EQ (browser->getSelectedKey(), "U:Bass");
    // With KEEP OPEN, each move loads: Down to Pad, Down to Bass. A Down on the last row keeps
    // Bass and loads it once more.
    EXPECT_EQ (library.log(), "load Pad, load Bass, load Bass") << "the last row stays selected and loads again";
    EXPECT_TRUE (lastKeyUsed);

    // With a modifier the arrows are not ours.
    key (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier);
    // A shifted arrow is not taken, so the host or parent sees it.
    EXPECT_FALSE (lastKeyUsed);
    EXPECT_EQ (browser->getSelectedKey(), "U:Bass");
}

TEST_F (BrowserInput, ArrowKeysBringTheSelectionIntoView)
{
    library.rows.clear();
    for (int i = 0; i < 20; ++i)
        library.rows.push_back (factoryRow ("P" + juce::String (i), "Vocals"));
    browser->refresh();

    for (int i = 0; i < 10; ++i)
        key (juce::KeyPress::downKey);
    // The first Down selects P0, so ten Downs end on P9. Row 9 becomes the last of eight shown
    // once scrolling starts at 2, covering rows 2 to 9.
    EXPECT_EQ (browser->getSelectedKey(), "F:P9");
    EXPECT_EQ (browser->getScroll(), 2) << "row 9 is the last of 8 shown";
    for (int i = 0; i < 8; ++i)
        key (juce::KeyPress::upKey);
    EXPECT_EQ (browser->getSelectedKey(), "F:P1");
    // Eight Ups reach P1, which was above the shown range 2–9, so the list scrolls up just enough
    // to put it at the top.
    EXPECT_EQ (browser->getScroll(), 1);
}

TEST_F (BrowserInput, ReturnLoadsAndClosesEscapeCloses)
{
    // select() only selects. The log stays empty until Return loads and closes.
    browser->select (row ("Pad"));
    key (juce::KeyPress::returnKey);
    EXPECT_TRUE (lastKeyUsed);
    EXPECT_EQ (library.log(), "load Pad, close");

    library.calls.clear();
    key (juce::KeyPress::escapeKey);
    EXPECT_TRUE (lastKeyUsed);
    EXPECT_EQ (library.log(), "close");

    library.calls.clear();
    // Both modified keys go unused. lastKeyUsed holds only the last answer, and the empty log
    // covers the Escape.
    key (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier);
    key (juce::KeyPress::returnKey, juce::ModifierKeys::altModifier);
    EXPECT_FALSE (lastKeyUsed);
    EXPECT_EQ (library.log(), "");

    // An empty list takes no key, even with a preset selected elsewhere.
    browser->setSection ("Recent");
    key (juce::KeyPress::returnKey);
    EXPECT_FALSE (lastKeyUsed);
    EXPECT_EQ (library.log(), "");

    // Without the close hook Escape goes on like any other key.
    auto callbacks = library.callbacks();
    callbacks.close = nullptr;
    PresetBrowser unclosable (std::move (callbacks));
    unclosable.setSize (kWidth, kHeight);
    // Up is taken, so the browser does take keys. Escape alone is refused because no close hook
    // exists.
    EXPECT_TRUE (unclosable.keyPressed (juce::KeyPress (juce::KeyPress::upKey))) << "the list is not empty";
    EXPECT_FALSE (unclosable.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
}

TEST_F (BrowserInput, TypingSearchesFromTheTopAndEscapeInTheFieldCloses)
{
    library.rows.clear();
    for (int i = 0; i < 20; ++i)
        library.rows.push_back (factoryRow ((i % 2 == 0 ? "Kick " : "Snare ") + juce::String (i), "Drums"));
    browser->refresh();
    for (int i = 0; i < 5; ++i)
        browser->mouseWheelMove (mouseAt (*browser, { 600.0f, 300.0f }), ostrel::test::wheelBy (0.0f, -1.0f));
    ASSERT_EQ (browser->getScroll(), 5);

    // The search ignores letter case and resets the scroll from 5 to 0. "KICK 1" matches only Kick
    // 10, 12, 14, 16 and 18, since no row is named "Kick 1".
    ostrel::test::typeInto (browser->getSearchField(), "KICK 1");
    EXPECT_EQ (browser->getScroll(), 0);
    EXPECT_EQ (ids (browser->visibleItems()), "Kick 10|Kick 12|Kick 14|Kick 16|Kick 18");

    // Escape goes to the search field, not to the browser's keyPressed. Its close reaches the
    // library only once the messages run.
    browser->getSearchField().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ostrel::test::runTwoRoundsOfMessages();
    EXPECT_EQ (library.log(), "close");
}

TEST_F (BrowserInput, ButtonsDoWhatTheySay)
{
    browser->select (row ("Silk"));
    EXPECT_FALSE (browser->getDeleteButton().isEnabled());
    // onClick is called despite the disabled button. No dialog opens, so the handler itself
    // refuses factory presets.
    browser->getDeleteButton().onClick();
    EXPECT_EQ (openDialog(), nullptr) << "factory presets are not deleted";

    browser->getSaveAsButton().onClick();
    library.keepOpen = true;
    browser->getLoadButton().onClick();
    EXPECT_EQ (library.log(), "saveAs, load Silk, close") << "LOAD closes even with KEEP OPEN";

    library.calls.clear();
    // The library has reported KEEP OPEN on since 543, so the first press turns it off and the
    // second turns it back on. Each press goes through setKeepOpen.
    browser->getKeepOpenButton().onClick();
    EXPECT_FALSE (browser->getKeepOpenButton().lit);
    browser->getKeepOpenButton().onClick();
    EXPECT_TRUE (browser->getKeepOpenButton().lit);
    EXPECT_EQ (library.log(), "setKeepOpen off, setKeepOpen on");

    browser->select (row ("Pad"));
    browser->getDeleteButton().onClick();
    // TearDown closes this dialog.
    ASSERT_NE (openDialog(), nullptr);
    EXPECT_EQ (openDialog()->getName(), "Delete preset");
}

TEST_F (BrowserInput, TheRowMenuOffersWhatTheRowAndTheHooksAllow)
{
    // Pad is a favourite, so its menu offers removal. The menu reads favourites after refresh().
    library.favourites = { "U:Pad" };
    // This row is a copy that is not in the library. rowMenu builds from the item it is given.
    auto hidden = factoryRow ("Kick", "Drums");
    hidden.hidden = true;
    browser->refresh();

    const struct
    {
        Item row;
        const char* menu;
    } cases[] = {
        { row ("Pad"), "[Pad] | Load | Remove from favourites | -- | Edit category / tags... | Rename... | Delete... | "
                       "Show in folder" },
        { row ("Bass"), "[Bass] | Load | Add to favourites | -- | Edit category / tags... | Rename... | Delete... | "
                        "Show in folder" },
        { row ("Silk"), "[Silk] | Load | Add to favourites | -- | Hide" },
        { hidden, "[Kick] | Load | Add to favourites | -- | Unhide" },
        { row ("Init"), "[Init] | Load | Add to favourites" },
    };
    // User rows get metadata, rename, delete and reveal. Factory rows get Hide or Unhide,
    // following the item's hidden flag. Init gets only Load and the favourite toggle.
    for (const auto& c : cases)
        EXPECT_EQ (menuText (browser->rowMenu (c.row)), c.menu) << c.row.id;

    auto callbacks = library.callbacks();
    callbacks.editMeta = nullptr;
    callbacks.reveal = nullptr;
    callbacks.setHidden = nullptr;
    PresetBrowser bare (std::move (callbacks));
    // Without editMeta, reveal and setHidden their items go. Silk also loses its separator, since
    // nothing would follow it.
    EXPECT_EQ (menuText (bare.rowMenu (row ("Pad"))),
               "[Pad] | Load | Remove from favourites | -- | Rename... | Delete...");
    EXPECT_EQ (menuText (bare.rowMenu (row ("Silk"))), "[Silk] | Load | Add to favourites");
}

TEST_F (BrowserInput, RowMenuActionsCallTheirHooks)
{
    browser->select (row ("Bass"));
    const auto padMenu = browser->rowMenu (row ("Pad"));
    chooseMenuItem (padMenu, "Load");
    // The menu's Load calls the hook directly. It neither selects the row nor closes.
    EXPECT_EQ (browser->getSelectedKey(), "U:Bass") << "the menu's Load leaves the selection";
    // Library favourites start empty here, so adding Pad stores just "U:Pad".
    chooseMenuItem (padMenu, "Add to favourites");
    chooseMenuItem (padMenu, "Edit category / tags...");
    chooseMenuItem (padMenu, "Show in folder");
    EXPECT_EQ (library.log(), "load Pad, setFavourites U:Pad, editMeta Pad, reveal Pad");
    EXPECT_EQ (library.closes, 0) << "the browser stays open";

    chooseMenuItem (padMenu, "Rename...");
    ASSERT_NE (openDialog(), nullptr);
    EXPECT_EQ (openDialog()->getName(), "Rename preset");
    pressDialogButton (*openDialog(), "Cancel");
    chooseMenuItem (padMenu, "Delete...");
    ASSERT_NE (openDialog(), nullptr);
    EXPECT_EQ (openDialog()->getName(), "Delete preset");
    pressDialogButton (*openDialog(), "Cancel");
    // A cancelled rename or delete adds no call.
    EXPECT_EQ (library.log(), "load Pad, setFavourites U:Pad, editMeta Pad, reveal Pad") << "cancelled";

    library.calls.clear();
    chooseMenuItem (browser->rowMenu (row ("Silk")), "Hide");
    EXPECT_EQ (library.log(), "hide Silk");

    // A menu left open while the browser goes does nothing.
    const auto orphan = browser->rowMenu (row ("Pad"));
    browser.reset();
    library.calls.clear();
    chooseMenuItem (orphan, "Load");
    chooseMenuItem (orphan, "Delete...");
    EXPECT_EQ (library.log(), "");
    EXPECT_EQ (openDialog(), nullptr);
}

TEST_F (BrowserInput, RenameAsksForANameAndFollowsTheFile)
{
    library.current = "U:Pad";
    // The browser is rebuilt after current is set. It selects the current key at construction, as
    // 701 also shows.
    open();
    library.renameAnswer = "Pad Deluxe";

    browser->rename (row ("Pad"));
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getDescription(), "Rename preset. New name:");
    auto* field = dialog->getTextEditor ("name");
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText(), "Pad");
    // The name is trimmed before it reaches the library, but the colon stays. The library answers
    // "Pad Deluxe", and the selection moves to "U:Pad Deluxe".
    field->setText ("  Pad: Deluxe  ");
    pressDialogButton (*dialog, "Rename");

    EXPECT_EQ (library.log(), "rename Pad -> Pad: Deluxe");
    EXPECT_EQ (browser->getSelectedKey(), "U:Pad Deluxe") << "the selection follows the file's name";
}

TEST_F (BrowserInput, RenameToTheSameNameDoesNothing)
{
    // The fake answers "Pad" to every rename. Only the log tells whether rename was called.
    library.renameAnswer = "Pad";
    const struct
    {
        const char* typed;
        const char* expected; // the call, or empty for none
    } cases[] = {
        { " Pad ", "" }, // trimmed, the same
        { "Pad/", "" },  // cleans to the same name: no rename at all
        { "Pa/d", "" },
        { "Pad.", "" },
        { "Pad...", "" },
        { "", "" },
        { "   ", "" },
        { "PAD", "rename Pad -> PAD" },       // another letter case is another name
        { "Pad 2/", "rename Pad -> Pad 2/" }, // the library cleans what it is given
    };
    // The browser compares a cleaned form of the typed name with the current one. When they match,
    // or the field is blank, no call is made. Otherwise only the trimmed text is passed on, as
    // "Pad 2/" shows.
    for (const auto& c : cases)
    {
        library.calls.clear();
        browser->rename (row ("Pad"));
        auto* dialog = openDialog();
        ASSERT_NE (dialog, nullptr) << c.typed;
        dialog->getTextEditor ("name")->setText (c.typed);
        pressDialogButton (*dialog, "Rename");
        EXPECT_EQ (library.log(), c.expected) << "\"" << c.typed << "\"";
    }

    // Cancel, and a browser closed before the answer, rename nothing.
    library.calls.clear();
    browser->rename (row ("Pad"));
    openDialog()->getTextEditor ("name")->setText ("Other");
    pressDialogButton (*openDialog(), "Cancel");
    browser->rename (row ("Pad"));
    auto* dialog = openDialog();
    dialog->getTextEditor ("name")->setText ("Other");
    // The dialog pointer is kept across the browser's reset. Pressing Rename afterwards must reach
    // no hook.
    browser.reset();
    pressDialogButton (*dialog, "Rename");
    EXPECT_EQ (library.log(), "");
}

TEST_F (BrowserInput, AFailedRenameKeepsTheSelection)
{
    library.current = "U:Pad";
    open();
    library.renameAnswer = {};
    // An empty answer with nameTaken is a refused rename. The selection stays on Pad, and a notice
    // opens that must be dismissed with OK.
    library.renameRefusal = PresetBrowser::RenameRefusal::nameTaken;
    browser->rename (row ("Pad"));
    openDialog()->getTextEditor ("name")->setText ("Bass");
    pressDialogButton (*openDialog(), "Rename");
    EXPECT_EQ (library.log(), "rename Pad -> Bass");
    EXPECT_EQ (browser->getSelectedKey(), "U:Pad");
    ASSERT_NE (openDialog(), nullptr);
    pressDialogButton (*openDialog(), "OK");

    // Renaming another row than the selected one leaves the selection too.
    library.calls.clear();
    library.renameAnswer = "Low";
    browser->rename (row ("Bass"));
    openDialog()->getTextEditor ("name")->setText ("Low");
    pressDialogButton (*openDialog(), "Rename");
    // Bass was renamed, but the selection follows a rename only when the renamed row is the
    // selected one.
    EXPECT_EQ (browser->getSelectedKey(), "U:Pad");
}

TEST_F (BrowserInput, ARefusedRenameSaysWhy)
{
    using Refusal = PresetBrowser::RenameRefusal;
    const struct
    {
        Refusal refusal;
        const char* typed;
        const char* notice;
    } cases[] = {
        { Refusal::nameTaken, " Bass: ", "A preset named \"Bass\" exists. Please choose another name." },
        { Refusal::unusableName, "///", "Please give the preset a name a file can have." },
        { Refusal::notWritable, "Low", "\"Pad\" could not be renamed: the presets folder is not writable." },
        { Refusal::failed, "Low", "\"Pad\" could not be renamed." },
    };
    library.renameAnswer = {};
    for (const auto& c : cases)
    {
        library.calls.clear();
        library.renameRefusal = c.refusal;
        browser->rename (row ("Pad"));
        openDialog()->getTextEditor ("name")->setText (c.typed);
        pressDialogButton (*openDialog(), "Rename");
        // The expected call is built from the trimmed typed text, matching what the browser
        // passes.
        EXPECT_EQ (library.log(), "rename Pad -> " + juce::String (c.typed).trim().toStdString()) << c.notice;

        auto* notice = openDialog();
        ASSERT_NE (notice, nullptr) << c.notice;
        EXPECT_EQ (notice->getDescription(), "Rename preset. " + ostrel::test::utf8 (c.notice));
        pressDialogButton (*notice, "OK");
        EXPECT_EQ (openDialog(), nullptr);
    }

    // A rename that went through says nothing.
    library.renameAnswer = "Low";
    browser->rename (row ("Pad"));
    openDialog()->getTextEditor ("name")->setText ("Low");
    pressDialogButton (*openDialog(), "Rename");
    // A successful rename leaves no notice open.
    EXPECT_EQ (openDialog(), nullptr);
}

TEST_F (BrowserInput, TheDeleteConfirmationSaysWhereTheFileGoes)
{
    const struct
    {
        bool trash;
        PresetBrowser::Removal removal;
        const char* question;
        const char* notice; // the message after the delete, or empty for none
        bool goneAlready = false;
    } cases[] = {
        { true, PresetBrowser::Removal::movedToTrash, "Move \"Pad\" to the trash?", "" },
        { false, PresetBrowser::Removal::deletedForGood,
          "Delete \"Pad\" for good? There is no trash to move it to, so this cannot be undone.", "" },
        // The trash was there but would not take it: the user is told it is gone.
        { true, PresetBrowser::Removal::deletedForGood, "Move \"Pad\" to the trash?",
          "The trash could not take \"Pad\", so it was deleted for good." },
        // The file stays: the user is told.
        { true, PresetBrowser::Removal::failed, "Move \"Pad\" to the trash?", "\"Pad\" could not be deleted." },
        { false, PresetBrowser::Removal::notWritable,
          "Delete \"Pad\" for good? There is no trash to move it to, so this cannot be undone.",
          "\"Pad\" could not be deleted: the presets folder is not writable." },
        // It had gone already: nothing to say.
        { true, PresetBrowser::Removal::failed, "Move \"Pad\" to the trash?", "", true },
    };
    const auto allRows = library.rows;
    const auto pad = row ("Pad");
    for (const auto& c : cases)
    {
        library.rows = allRows;
        if (c.goneAlready)
            library.rows.erase (library.rows.begin() + 3);
        library.calls.clear();
        library.trash = c.trash;
        library.removal = c.removal;
        browser->remove (pad);
        auto* dialog = openDialog();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getDescription(), juce::String ("Delete preset. ") + c.question);
        ASSERT_NE (ostrel::test::dialogButton (*dialog, "Delete"), nullptr);
        pressDialogButton (*dialog, "Delete");
        EXPECT_EQ (library.log(), "remove Pad");

        auto* notice = openDialog();
        // An empty expected notice means no dialog may follow the delete.
        if (*c.notice == 0)
        {
            EXPECT_EQ (notice, nullptr) << c.question;
            continue;
        }
        ASSERT_NE (notice, nullptr) << c.question;
        EXPECT_EQ (notice->getDescription(), juce::String ("Delete preset. ") + c.notice);
        pressDialogButton (*notice, "OK");
        EXPECT_EQ (openDialog(), nullptr);
    }
}

TEST_F (BrowserInput, TheDeleteConfirmationRefreshesOrDoesNothing)
{
    browser->remove (row ("Pad"));
    // The fake's remove only records the call, so Pad stays. The refresh after Delete shows that
    // Bass is gone.
    library.rows.pop_back(); // the library drops "Bass" meanwhile: the refresh shows it
    pressDialogButton (*openDialog(), "Delete");
    EXPECT_EQ (ids (browser->getItems()), "Init|Silk|Kick|Pad");

    library.calls.clear();
    browser->remove (row ("Pad"));
    pressDialogButton (*openDialog(), "Cancel");
    // The comma opens the dialog and then takes it, so that it can be pressed after the browser is
    // reset.
    auto* dialog = (browser->remove (row ("Pad")), openDialog());
    browser.reset();
    pressDialogButton (*dialog, "Delete");
    EXPECT_EQ (library.log(), "") << "cancelled, then the browser went";

    // Without the remove hook the confirmation only refreshes.
    auto callbacks = library.callbacks();
    callbacks.remove = nullptr;
    PresetBrowser without (std::move (callbacks));
    // The browser named without was built while Pad was still in the library. The drop shows only
    // through the confirmation's refresh, giving "Init|Silk|Kick".
    library.rows.pop_back();
    without.remove (row ("Silk"));
    pressDialogButton (*openDialog(), "Delete");
    EXPECT_EQ (ids (without.getItems()), "Init|Silk|Kick");
}

#pragma once

#include "browser/PresetBrowser.h"

#include "tests/support/MessagePump.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/Texts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ostrel::test
{
using Item = vesk::PresetBrowser::Item;

inline Item factoryRow (const juce::String& id, const juce::String& category, int tileIndex = -1)
{
    Item row;
    row.id = id;
    row.category = category;
    row.tileIndex = tileIndex;
    row.summary = "DRIVE 3.0";
    row.stage = "TUBE";
    return row;
}

inline Item userRow (const juce::String& id, const juce::String& category = "User")
{
    auto row = factoryRow (id, category);
    row.user = true;
    return row;
}

// The ids of the rows, "A|B|C", for comparing lists in one line.
inline std::string ids (const std::vector<Item>& rows)
{
    juce::StringArray names;
    for (const auto& row : rows)
        names.add (row.id);
    return names.joinIntoString ("|").toStdString();
}

// A library behind the browser's callbacks that records what the browser asked of it. Each
// test leaves out the hooks it wants missing.
struct FakeLibrary
{
    std::vector<Item> rows;
    juce::StringArray favourites;
    juce::StringArray recent;
    juce::String current;
    bool keepOpen = false;
    bool trash = true;
    vesk::PresetBrowser::Removal removal = vesk::PresetBrowser::Removal::movedToTrash;
    juce::String renameAnswer; // empty: the rename fails, for that reason
    vesk::PresetBrowser::RenameRefusal renameRefusal = vesk::PresetBrowser::RenameRefusal::failed;

    std::vector<std::string> calls; // "load Pad", "close", "rename Pad -> Pad 2", ...
    int closes = 0;

    std::string log() const
    {
        std::string text;
        for (const auto& call : calls)
            text += (text.empty() ? "" : ", ") + call;
        return text;
    }

    vesk::PresetBrowser::Callbacks callbacks()
    {
        vesk::PresetBrowser::Callbacks c;
        c.items = [this] { return rows; };
        c.categories = { "Vocals", "Drums" };
        c.hasQuickStart = true;
        c.chipTitle = "STAGE";
        c.favourites = [this] { return favourites; };
        c.setFavourites = [this] (const juce::StringArray& keys)
        {
            favourites = keys;
            calls.push_back ("setFavourites " + joined (keys));
        };
        c.rename = [this] (const Item& row, const juce::String& name)
        {
            calls.push_back (("rename " + row.id + " -> " + name).toStdString());
            return vesk::PresetBrowser::Renamed { renameAnswer, renameRefusal };
        };
        c.remove = [this] (const Item& row)
        {
            calls.push_back (("remove " + row.id).toStdString());
            return removal;
        };
        c.canMoveToTrash = [this] { return trash; };
        c.reveal = [this] (const Item& row) { calls.push_back (("reveal " + row.id).toStdString()); };
        c.currentKey = [this] { return current; };
        c.load = [this] (const Item& row) { calls.push_back (("load " + row.id).toStdString()); };
        c.editMeta = [this] (const Item& row) { calls.push_back (("editMeta " + row.id).toStdString()); };
        c.setHidden = [this] (const Item& row, bool hidden)
        { calls.push_back (((hidden ? "hide " : "unhide ") + row.id).toStdString()); };
        c.recent = [this] { return recent; };
        c.saveAs = [this] { calls.push_back ("saveAs"); };
        c.close = [this]
        {
            ++closes;
            calls.push_back ("close");
        };
        c.keepOpen = [this] { return keepOpen; };
        c.setKeepOpen = [this] (bool on)
        {
            keepOpen = on;
            calls.push_back (on ? "setKeepOpen on" : "setKeepOpen off");
        };
        return c;
    }
};

// A mouse event at a point of the component, with the given buttons and click count.
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position,
                                 juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1)
{
    return mouseEventOn (component, position, mods, position, clicks);
}

// One wheel event's movement.
inline juce::MouseWheelDetails wheelBy (float deltaX, float deltaY)
{
    juce::MouseWheelDetails wheel {};
    wheel.deltaX = deltaX;
    wheel.deltaY = deltaY;
    return wheel;
}

inline const juce::ModifierKeys kRightButton { juce::ModifierKeys::rightButtonModifier };

// The centre of the browser's n-th shown row, right of the star.
inline juce::Point<float> rowPoint (const vesk::PresetBrowser& browser, int shownRow)
{
    const auto row = browser.rowBounds (shownRow);
    return { row.getX() + 120.0f, row.getCentreY() };
}

inline juce::Point<float> starPoint (const vesk::PresetBrowser& browser, int shownRow)
{
    return browser.starCell (shownRow).getCentre();
}

// The dialog the browser has open (its rename or delete confirmation), or null.
inline juce::AlertWindow* openDialog()
{
    return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
}

inline juce::TextButton* dialogButton (juce::AlertWindow& dialog, const juce::String& text)
{
    for (auto* child : dialog.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

// How long the message loop may take to deliver what was posted, on a loaded machine; a pass
// never waits this long.
constexpr int kPostedPatienceMs = 10000;

// Runs the messages posted so far and then those they posted in turn: a dialog's result comes in
// a message, and what it does may announce itself in another.
inline void runTwoRoundsOfMessages()
{
    for (int round = 0; round < 2; ++round)
        ASSERT_TRUE (runPostedMessages (kPostedPatienceMs)) << "the message loop never came round";
}

// Presses the dialog's button as a click would and lets its result arrive.
inline void pressDialogButton (juce::AlertWindow& dialog, const juce::String& text)
{
    auto* button = dialogButton (dialog, text);
    ASSERT_NE (button, nullptr) << text;
    button->onClick();
    runTwoRoundsOfMessages();
}

// A row menu's items in order, separators as "--" and section headers as "[text]".
inline std::string menuText (const juce::PopupMenu& menu)
{
    std::string text;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        const auto entry = item.isSeparator       ? juce::String ("--")
                           : item.isSectionHeader ? "[" + item.text + "]"
                                                  : item.text;
        text += (text.empty() ? "" : " | ") + entry.toStdString();
    }
    return text;
}

// Runs the action of the menu item with that text.
inline void chooseMenuItem (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text)
        {
            ASSERT_TRUE (it.getItem().action != nullptr) << text;
            it.getItem().action();
            return;
        }
    ADD_FAILURE() << "no menu item " << text;
}

// Types the text into the field key by key, as the user would, and lets the change arrive.
inline void typeInto (juce::TextEditor& field, const juce::String& text)
{
    for (auto c : text)
        field.keyPressed (juce::KeyPress (c, 0, c));
    runTwoRoundsOfMessages();
}
} // namespace ostrel::test

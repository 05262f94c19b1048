// What the browser does with the mouse, the keys, its search field and its row menu, and the
// rename and delete confirmations with the notices after them. The browser never loads, renames
// or deletes anything itself: it asks its callbacks, and does nothing where a callback is missing.

#include "browser/PresetBrowser.h"

#include "state/PresetNames.h"

#include <algorithm>

namespace vesk
{
namespace
{
const juce::String kInitCategory { "Init" };

constexpr int kNoResult = 0;
constexpr int kConfirmed = 1;

bool isPlain (const juce::KeyPress& key)
{
    return !key.getModifiers().testFlags (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier |
                                          juce::ModifierKeys::altModifier);
}

juce::String quoted (const juce::String& name)
{
    return "\"" + name + "\"";
}

// The delete question says what will happen to the file: the trash keeps it, a delete without
// one does not.
juce::String deleteQuestion (const juce::String& name, bool toTrash)
{
    return toTrash
               ? "Move " + quoted (name) + " to the trash?"
               : "Delete " + quoted (name) + " for good? There is no trash to move it to, so this cannot be undone.";
}

juce::String renameRefusalText (const juce::String& name, const juce::String& newName,
                                PresetBrowser::RenameRefusal refusal)
{
    using Refusal = PresetBrowser::RenameRefusal;
    switch (refusal)
    {
        case Refusal::unusableName:
            return "Please give the preset a name a file can have.";
        case Refusal::nameTaken:
            // The name the library compared, cleaned as for saving.
            return "A preset named " + quoted (kelvra::presets::sanitisePresetName (newName)) +
                   " exists. Please choose another name.";
        case Refusal::notWritable:
            return quoted (name) + " could not be renamed: the presets folder is not writable.";
        case Refusal::failed:
            break;
    }
    return quoted (name) + " could not be renamed.";
}

// A dialog in the browser's look, asking modally without blocking; deleted when dismissed.
juce::AlertWindow* makeDialog (juce::Component& browser, const juce::String& title, const juce::String& message)
{
    auto* window = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, &browser);
    if (&window->getLookAndFeel() != &browser.getLookAndFeel())
        window->setLookAndFeel (&browser.getLookAndFeel());
    return window;
}

// A message with one OK button, reached by Return and by Escape.
void showNotice (juce::Component& browser, const juce::String& title, const juce::String& message)
{
    auto* notice = makeDialog (browser, title, message);
    notice->addButton ("OK", kNoResult, juce::KeyPress (juce::KeyPress::returnKey),
                       juce::KeyPress (juce::KeyPress::escapeKey));
    notice->enterModalState (true, nullptr, true);
}
} // namespace

bool PresetBrowser::deletesGoToTrash() const
{
    return !callbacks.canMoveToTrash || callbacks.canMoveToTrash();
}

void PresetBrowser::close()
{
    if (callbacks.close)
        callbacks.close();
}

int PresetBrowser::sectionAt (juce::Point<float> point) const
{
    for (int i = 0; i < sections.size(); ++i)
        if (sectionRowBounds (i).contains (point))
            return i;
    return -1;
}

bool PresetBrowser::inStarCell (juce::Point<float> point) const
{
    // Only across: the caller has found the row under the point already.
    const auto star = starCell (0);
    return point.x >= star.getX() && point.x < star.getRight();
}

void PresetBrowser::mouseMove (const juce::MouseEvent& event)
{
    const auto section = sectionAt (event.position);
    const auto index = rowAt (event.position);
    const auto row = index < 0 ? -1 : index - scroll;
    if (section != hoverSection || row != hoverRow)
    {
        hoverSection = section;
        hoverRow = row;
        repaint();
    }
}

void PresetBrowser::mouseExit (const juce::MouseEvent&)
{
    hoverSection = -1;
    hoverRow = -1;
    repaint();
}

void PresetBrowser::mouseDown (const juce::MouseEvent& event)
{
    if (const auto section = sectionAt (event.position); section >= 0)
    {
        setSection (sections[section]);
        return;
    }

    const auto visible = visibleItems();
    const auto index = rowAt (event.position);
    if (index < 0)
        return;
    const auto row = visible[(size_t) index];

    if (event.mods.isRightButtonDown())
    {
        select (row);
        auto menu = rowMenu (row);
        menu.setLookAndFeel (&getLookAndFeel());
        menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition());
        return;
    }

    if (inStarCell (event.position))
        toggleFavourite (row);
    else
        clickRow (row);
}

void PresetBrowser::mouseDoubleClick (const juce::MouseEvent& event)
{
    // Both clicks have loaded the row already; with KEEP OPEN off the first has closed the list.
    if (rowAt (event.position) < 0 || event.mods.isRightButtonDown() || inStarCell (event.position))
        return;
    if (callbacks.keepOpen && callbacks.keepOpen())
        close();
}

void PresetBrowser::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // One row per event, whatever the wheel's size: fine steps and coarse ones alike move a row.
    const auto step = wheel.deltaY < 0.0f ? 1 : -1;
    scroll = juce::jlimit (0, lastScroll ((int) visibleItems().size()), scroll + step);
    repaint();
}

bool PresetBrowser::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey && isPlain (key) && callbacks.close)
    {
        callbacks.close();
        return true;
    }

    const auto visible = visibleItems();
    if (visible.empty())
        return false;
    const auto size = (int) visible.size();

    int i = 0;
    while (i < size && visible[(size_t) i].key() != selectedKey)
        ++i;

    const bool up = key.getKeyCode() == juce::KeyPress::upKey;
    const bool down = key.getKeyCode() == juce::KeyPress::downKey;
    if ((up || down) && isPlain (key))
    {
        const auto m = i < size ? juce::jlimit (0, size - 1, up ? i - 1 : i + 1) : 0;
        select (visible[(size_t) m]);
        if (callbacks.keepOpen && callbacks.keepOpen())
            loadSelected();

        const auto fit = rowsVisible();
        scroll = scroll < juce::jmax (0, m - fit + 1) ? juce::jmax (0, m - fit + 1) : juce::jmin (scroll, m);
        repaint();
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::returnKey && isPlain (key))
    {
        loadSelected();
        close();
        return true;
    }
    return false;
}

void PresetBrowser::textEditorTextChanged (juce::TextEditor&)
{
    scroll = 0;
    repaint();
}

void PresetBrowser::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    close();
}

void PresetBrowser::loadSelected()
{
    const auto row = selectedItem();
    if (!row.has_value() || !callbacks.load)
        return;
    callbacks.load (*row);
    repaint();
}

void PresetBrowser::clickRow (const Item& row)
{
    select (row);
    loadSelected();
    if (!(callbacks.keepOpen && callbacks.keepOpen()))
        close();
}

juce::PopupMenu PresetBrowser::rowMenu (const Item& row)
{
    // The menu may outlive the browser (the editor can close the list while it is open), so
    // each action finds the browser again before it touches it.
    const juce::Component::SafePointer<PresetBrowser> safe (this);
    const auto act = [safe] (std::function<void (PresetBrowser&)> action)
    {
        return [safe, action = std::move (action)]
        {
            if (auto* browser = safe.getComponent())
                action (*browser);
        };
    };

    // The menu's Load auditions: the list stays open and the selection stays where it is.
    const auto load = [row] (PresetBrowser& b)
    {
        if (b.callbacks.load)
            b.callbacks.load (row);
        b.repaint();
    };
    const auto hideOrUnhide = [row] (PresetBrowser& b)
    {
        b.callbacks.setHidden (row, !row.hidden);
        b.refresh();
    };

    juce::PopupMenu menu;
    menu.addSectionHeader (row.id);
    menu.addItem ("Load", act (load));
    menu.addItem (favourites.contains (row.key()) ? "Remove from favourites" : "Add to favourites",
                  act ([row] (PresetBrowser& b) { b.toggleFavourite (row); }));

    if (row.user)
    {
        menu.addSeparator();
        if (callbacks.editMeta)
            menu.addItem ("Edit category / tags...", act ([row] (PresetBrowser& b) { b.callbacks.editMeta (row); }));
        menu.addItem ("Rename...", act ([row] (PresetBrowser& b) { b.rename (row); }));
        menu.addItem ("Delete...", act ([row] (PresetBrowser& b) { b.remove (row); }));
        if (callbacks.reveal)
            menu.addItem ("Show in folder", act ([row] (PresetBrowser& b) { b.callbacks.reveal (row); }));
    }
    else if (row.category != kInitCategory && callbacks.setHidden)
    {
        menu.addSeparator();
        menu.addItem (row.hidden ? "Unhide" : "Hide", act (hideOrUnhide));
    }
    return menu;
}

void PresetBrowser::remove (const Item& row)
{
    const auto toTrash = deletesGoToTrash();
    auto* window = makeDialog (*this, "Delete preset", deleteQuestion (row.id, toTrash));
    window->addButton ("Delete", kConfirmed);
    window->addButton ("Cancel", kNoResult, juce::KeyPress (juce::KeyPress::escapeKey));

    auto onResult = [safe = juce::Component::SafePointer<PresetBrowser> (this), row, toTrash] (int result)
    {
        if (auto* browser = safe.getComponent(); browser != nullptr && result == kConfirmed)
            browser->deleteConfirmed (row, toTrash);
    };
    window->enterModalState (true, juce::ModalCallbackFunction::create (std::move (onResult)), true);
}

void PresetBrowser::deleteConfirmed (const Item& row, bool promisedTrash)
{
    if (!callbacks.remove)
    {
        refresh();
        return;
    }

    const auto removal = callbacks.remove (row);
    refresh();
    // The question promised the trash; the user must learn that the preset is gone for good.
    if (promisedTrash && removal == Removal::deletedForGood)
        showNotice (*this, "Delete preset",
                    "The trash could not take " + quoted (row.id) + ", so it was deleted for good.");

    // A preset that had gone already needs no word; one that stays does.
    const auto key = row.key();
    const auto stays =
        std::any_of (items.begin(), items.end(), [&key] (const Item& item) { return item.key() == key; });
    if ((removal == Removal::failed || removal == Removal::notWritable) && stays)
        showNotice (*this, "Delete preset",
                    removal == Removal::notWritable
                        ? quoted (row.id) + " could not be deleted: the presets folder is not writable."
                        : quoted (row.id) + " could not be deleted.");
}

void PresetBrowser::rename (const Item& row)
{
    auto* window = makeDialog (*this, "Rename preset", "New name:");
    window->addTextEditor ("name", row.id, {}, false);
    window->addButton ("Rename", kConfirmed, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", kNoResult, juce::KeyPress (juce::KeyPress::escapeKey));

    auto onResult = [safe = juce::Component::SafePointer<PresetBrowser> (this),
                     dialog = juce::Component::SafePointer<juce::AlertWindow> (window), row] (int result)
    {
        if (auto* browser = safe.getComponent(); browser != nullptr && dialog != nullptr && result == kConfirmed)
            browser->renameConfirmed (row, dialog->getTextEditorContents ("name").trim());
    };
    window->enterModalState (true, juce::ModalCallbackFunction::create (std::move (onResult)), true);
}

void PresetBrowser::renameConfirmed (const Item& row, const juce::String& newName)
{
    // The library cleans the name before it renames; one that cleans to the preset's own ("a/b"
    // for "ab") is no rename at all, and handing it on would only rewrite the file and announce
    // a change that is none.
    if (newName.isEmpty() || newName == row.id || kelvra::presets::sanitisePresetName (newName) == row.id ||
        !callbacks.rename)
        return;

    const auto renamed = callbacks.rename (row, newName);
    // The file's name may differ from what was typed; the selection follows the file.
    if (renamed.name.isNotEmpty() && selectedKey == row.key())
        selectedKey = "U:" + renamed.name;
    refresh();
    if (renamed.name.isEmpty())
        showNotice (*this, "Rename preset", renameRefusalText (row.id, newName, renamed.refusal));
}
} // namespace vesk

#pragma once

#include "style/GlassButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace vesk
{
// The preset list: a search field, the sections on the left (All, Favourites, Recent, Quick
// Start, the categories, User), a table of preset rows with a star column, and a footer with
// the source filter and the actions. It reaches the preset library, the settings and its owner
// only through the Callbacks record, so it knows nothing of where presets live; a missing hook
// removes its feature. The list is built at construction and at each refresh; what it shows
// (the visible rows, the section counts, the selected row) is derived again at every use.
// Message thread only.
class PresetBrowser : public juce::Component,
                      public juce::TooltipClient,
                      public juce::TextEditor::Listener,
                      private juce::ChangeListener
{
public:
    // One row: a preset as the browser shows it. Plain values, copied wherever a row is needed.
    struct Item
    {
        bool user = false;
        int index = 0;   // position in its source list (factory presets, or user preset files)
        juce::String id; // factory preset name, or the user preset file's name without extension
        juce::String category;
        juce::String description;
        juce::StringArray tags;
        bool hidden = false;  // a factory preset the user hid, listed because hidden ones are shown
        int tileIndex = -1;   // position in the quick-start list, -1 for none
        juce::String summary; // one line of the preset's settings
        juce::String stage;   // the drive stage's name, shown in the chip

        // "U:" + id for a user row, "F:" + id for a factory row: the library's preset key.
        juce::String key() const;

        // Every token occurs, ignoring case, in the id, the category, the description or the
        // tags joined with spaces. No tokens match every row.
        bool matches (const juce::StringArray& tokens) const;
    };

    // The colours of a row's stage chip.
    struct ChipLook
    {
        juce::Colour fill;
        juce::Colour text;
    };

    // What a delete did with the preset's file.
    enum class Removal
    {
        failed,
        movedToTrash,   // the user can still get it back from the desktop trash
        deletedForGood, // the trash could not take it
        notWritable     // failed: the presets folder takes no changes
    };

    // Why a rename did not happen.
    enum class RenameRefusal
    {
        unusableName, // no file can have the name
        nameTaken,    // another preset has the name
        notWritable,  // the presets folder takes no changes
        failed        // anything else
    };

    // What a rename did: the name the preset's file now has, or an empty name and why not.
    struct Renamed
    {
        juce::String name;
        RenameRefusal refusal = RenameRefusal::failed;
    };

    // Every link to the outside. An empty function counts as missing.
    struct Callbacks
    {
        std::function<std::vector<Item>()> items; // every row, factory rows first
        juce::StringArray categories;             // order of the category sections
        bool hasQuickStart = false;               // offers the section "Quick Start"
        juce::String chipTitle;                   // header of the chip column; empty: no chips
        std::function<ChipLook (const Item&)> chipLook;
        std::function<juce::StringArray()> favourites;
        std::function<void (const juce::StringArray&)> setFavourites;
        // Renames a user preset.
        std::function<Renamed (const Item&, const juce::String& newName)> rename;
        std::function<Removal (const Item&)> remove;
        // Whether a delete now would move the file to the desktop trash; missing counts as yes.
        std::function<bool()> canMoveToTrash;
        std::function<void (const Item&)> reveal; // shows a user preset's file in the file manager
        std::function<juce::String()> currentKey;
        std::function<void (const Item&)> load;
        std::function<void (const Item&)> editMeta;
        std::function<void (const Item&, bool hidden)> setHidden;
        std::function<juce::StringArray()> recent; // most recent first
        std::function<void()> saveAs;
        // Must not delete the browser before it returns: the browser calls it from its own
        // handlers and goes on running.
        std::function<void()> close;
        std::function<bool()> keepOpen;
        std::function<void (bool)> setKeepOpen;
    };

    explicit PresetBrowser (Callbacks callbacks);
    ~PresetBrowser() override;

    // The list rules; pure functions of their arguments.
    //
    // "All", "Favourites", "Recent", then "Quick Start" when asked, the category order, the other
    // categories of factory rows in row order (not "Init"), and "User" always last.
    static juce::StringArray sectionNames (const std::vector<Item>& rows, const juce::StringArray& categoryOrder,
                                           bool hasQuickStart);
    // The rows the section and the search admit: "Recent" in the order of the recent keys,
    // "Quick Start" in tile order, every other section in row order.
    static std::vector<Item> filterItems (const std::vector<Item>& rows, const juce::String& section,
                                          const juce::String& searchText, const juce::StringArray& favouriteKeys,
                                          const juce::StringArray& recentKeys);
    // The words of a search: split at spaces, leading "#" dropped, empty words left out.
    static juce::StringArray searchTokens (const juce::String& searchText);
    // "#bright #vocal": the tags trimmed, in lower case, blanks left out.
    static juce::String tagsText (const Item& row);

    // The rows the list shows now: the current section and search, less the sources switched off.
    std::vector<Item> visibleItems() const;
    // The rows of that section before the search and the source filter.
    int sectionCount (const juce::String& section) const;

    // Reloads the rows and favourites from the callbacks and repaints; the owner calls it whenever
    // presets or the current preset may have changed. The selection is kept even when its row
    // has gone.
    void refresh();
    // Refreshes at each change the broadcaster announces (the owner's, whose changes may touch
    // the presets, the lists or the current preset while the browser is open), for as long as
    // the browser lives. The broadcaster must outlive the browser.
    void refreshOn (juce::ChangeBroadcaster&);
    void setSection (const juce::String& name);
    // The two sources are never both off: switching one off while the other is off keeps it on.
    void setShowFactory (bool on);
    void setShowUser (bool on);
    void toggleFavourite (const Item& row);
    void select (const Item& row);
    // The first row of the whole list with the selected key, or none.
    std::optional<Item> selectedItem() const;

    // Geometry in the browser's own pixels.
    int rowsVisible() const;
    static juce::Rectangle<float> sectionRowBounds (int index);
    juce::Rectangle<float> listBounds() const;
    juce::Rectangle<float> rowBounds (int shownRow) const;
    juce::Rectangle<float> starCell (int shownRow) const;
    bool hasChipColumn() const;
    // The column that starts after the fractions summing to start and is fraction wide.
    juce::Rectangle<float> columnBounds (float start, float fraction) const;
    // Index into the visible list of the row under the point, or -1.
    int rowAt (juce::Point<float> point) const;

    // Actions, as the mouse, the keys, the buttons and the row menu run them.
    void loadSelected();
    void clickRow (const Item& row);
    juce::PopupMenu rowMenu (const Item& row);
    void remove (const Item& row); // asks first
    void rename (const Item& row); // asks for the new name

    void updateButtons();

    // State, for the owner and for tests.
    const std::vector<Item>& getItems() const noexcept { return items; }
    const juce::StringArray& getSections() const noexcept { return sections; }
    const juce::StringArray& getFavourites() const noexcept { return favourites; }
    const juce::String& getCurrentSection() const noexcept { return currentSection; }
    const juce::String& getSelectedKey() const noexcept { return selectedKey; }
    bool isShowingFactory() const noexcept { return showFactory; }
    bool isShowingUser() const noexcept { return showUser; }
    int getScroll() const noexcept { return scroll; }
    int getHoverSection() const noexcept { return hoverSection; }
    int getHoverRow() const noexcept { return hoverRow; }
    juce::TextEditor& getSearchField() noexcept { return searchField; }
    GlassButton& getFactoryButton() noexcept { return factoryButton; }
    GlassButton& getUserButton() noexcept { return userButton; }
    GlassButton& getDeleteButton() noexcept { return deleteButton; }
    GlassButton& getSaveAsButton() noexcept { return saveAsButton; }
    GlassButton& getLoadButton() noexcept { return loadButton; }
    GlassButton& getKeepOpenButton() noexcept { return keepOpenButton; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    juce::String getTooltip() override;

    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    juce::StringArray recentKeys() const;
    int sectionAt (juce::Point<float> point) const;
    bool inStarCell (juce::Point<float> point) const;
    int lastScroll (int visibleRows) const;
    void clampScroll (int visibleRows);
    bool deletesGoToTrash() const;
    void deleteConfirmed (const Item& row, bool promisedTrash);
    void renameConfirmed (const Item& row, const juce::String& newName);
    void close();

    void paintSections (juce::Graphics&);
    void paintHeader (juce::Graphics&);
    void paintRows (juce::Graphics&, const std::vector<Item>& visible);
    void paintFooter (juce::Graphics&);

    Callbacks callbacks;
    std::vector<Item> items;
    juce::StringArray sections;
    juce::StringArray favourites;
    juce::String currentSection { "All" };
    juce::String selectedKey;
    juce::TextEditor searchField;
    GlassButton factoryButton { "FACTORY" };
    GlassButton userButton { "USER" };
    GlassButton deleteButton { "DELETE" };
    GlassButton saveAsButton { "SAVE AS..." };
    GlassButton loadButton { "LOAD" };
    GlassButton keepOpenButton { "KEEP OPEN" };
    bool showFactory = true;
    bool showUser = true;
    bool firstLayoutDone = false;
    int scroll = 0;
    int hoverSection = -1;
    int hoverRow = -1;
    juce::ChangeBroadcaster* refreshSource = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
} // namespace vesk

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vesk
{
// The small card in which the user names a preset and gives it a category, tags and a one-line
// description. It lies over the whole of the component it covers, above a blurred snapshot of
// it, and owns itself: showPresetMetaPlate creates it, it hands the edited values to onSave when
// the user saves, and it deletes itself when it closes or when the covered component goes.
// Message thread only.
class PresetMetaPlate : public juce::Component, public juce::TextEditor::Listener, public juce::ComponentListener
{
public:
    struct Values
    {
        juce::String name;
        juce::String category;  // one of the offered categories
        juce::StringArray tags; // lower case, no repeats
        juce::String description;
    };

    struct Options
    {
        juce::StringArray categories; // in menu order; none offers "User" alone
        // Splits typed text into tags; empty uses defaultParseTags.
        std::function<juce::StringArray (const juce::String&)> parseTags;
        juce::StringArray tagSuggestions; // known tags offered while typing, in offer order
    };

    // A text field that has the plate redraw its well's focus frame when its focus changes.
    class Box : public juce::TextEditor
    {
    public:
        void focusGained (FocusChangeType) override;
        void focusLost (FocusChangeType) override;
    };

    // The rectangles of the tag row in plate coordinates: the chips that fit, then the overflow
    // marker when some did not, then the last element ("+ ADD TAG" or the open tag field).
    struct TagLayout
    {
        std::vector<juce::Rectangle<float>> rectangles;
        int chips = 0; // how many chips were laid out
    };

    // nameEditable: the name can be typed (save as) or is shown read-only (edit).
    PresetMetaPlate (juce::Image backdrop, const juce::String& title, bool nameEditable, const Values& values,
                     Options options, std::function<void (const Values&)> onSave);
    ~PresetMetaPlate() override;

    // Splits at ","; each piece trimmed, stripped of its leading "#" signs and lower-cased;
    // empties and repeats dropped, first appearance kept.
    static juce::StringArray defaultParseTags (const juce::String& text);
    // The options' parser when set, else the default one.
    juce::StringArray parseTags (const juce::String& text) const;

    // The values as they stand: trimmed texts, the chosen category, the chips followed by any
    // tags still pending in the tag field.
    Values collectValues() const;
    // The first offered tag that completes what the tag field holds and is not yet a chip;
    // empty when there is none.
    juce::String tagSuggestion() const;
    // While the tag field is open and has a suggestion, its hint (a tab arrow and the tag in
    // capitals) and where it is drawn whole: right of the field when it fits in the well, else on
    // the tags caption's line at the well's right end. Empty otherwise. Plate coordinates.
    juce::String suggestionHint() const;
    juce::Rectangle<float> suggestionArea() const;
    TagLayout tagLayout() const;
    // One item per category, the chosen one ticked; choosing one selects it (when the plate still
    // exists).
    juce::PopupMenu buildCategoryMenu();

    // The card's top-left corner: the card is centred in the plate.
    juce::Point<float> cardOrigin() const;
    // Plate coordinates.
    juce::Rectangle<float> saveButtonArea() const;
    juce::Rectangle<float> cancelButtonArea() const;
    juce::Rectangle<float> categoryWellArea() const;
    juce::Rectangle<float> tagsWellArea() const;

    const juce::StringArray& getTags() const noexcept { return tags; }
    int getCategoryIndex() const noexcept { return categoryIndex; }
    bool isTagEditing() const noexcept { return tagEditing; }
    bool isClosing() const noexcept { return closing; }
    int getHover() const noexcept { return hover; }
    juce::TextEditor& getNameField() noexcept { return nameField; }
    juce::TextEditor& getDescriptionField() noexcept { return descriptionField; }
    juce::TextEditor& getTagField() noexcept { return tagField; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    // Consumes every key.
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    void componentBeingDeleted (juce::Component&) override;

    // What the mouse is over.
    static constexpr int kHoverNone = 0;
    static constexpr int kHoverSave = 1;
    static constexpr int kHoverCancel = 2;
    static constexpr int kHoverAddTag = 3;
    static constexpr int kHoverCategory = 4;
    static constexpr int kHoverChip = 10; // plus the chip's index

private:
    friend PresetMetaPlate* showPresetMetaPlate (juce::Component&, const juce::String&, bool, Values, Options,
                                                 std::function<void (const Values&)>, float);

    void save();
    void close();
    void showCategoryMenu();
    void commitTagInput();
    // Empties the tag field and its undo history.
    void clearTagField();
    void removeTag (int index);
    void acceptSuggestion();
    void openTagField();

    void drawPlateWell (juce::Graphics&, juce::Rectangle<float> area, bool focused) const;
    void drawPlateButton (juce::Graphics&, juce::Rectangle<float> area, const juce::String& text, bool hovered,
                          bool primary) const;
    void drawPlateRivet (juce::Graphics&, float cx, float cy) const;

    juce::Component::SafePointer<juce::Component> host;
    juce::Image backdrop; // may be null
    juce::String title;
    bool nameEditable;
    Options options;
    std::function<void (const Values&)> onSave;
    Box nameField;
    Box descriptionField;
    Box tagField;
    juce::StringArray tags; // the chips, in order of adding
    int categoryIndex = 0;  // always a valid index of options.categories
    bool tagEditing = false;
    int hover = kHoverNone;
    bool closing = false; // set once, never cleared

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetMetaPlate)
};

// Lays a new plate over the whole of host (scaled by scale, so that it covers the host exactly),
// with a blurred half-size snapshot of the host as backdrop, and focuses the name field (when
// editable, its text selected) or the description field. The plate deletes itself; the host owns
// nothing. The returned pointer is valid until the plate closes.
PresetMetaPlate* showPresetMetaPlate (juce::Component& host, const juce::String& title, bool nameEditable,
                                      PresetMetaPlate::Values values, PresetMetaPlate::Options options,
                                      std::function<void (const PresetMetaPlate::Values&)> onSave, float scale);
} // namespace vesk

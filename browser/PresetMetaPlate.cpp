/*
 * Builds and runs the preset metadata card: showPresetMetaPlate takes a half-size snapshot of the
 * host and blurs it into a backdrop. It then creates the plate, sizes it to cover the host under a
 * scale transform and listens for the host's deletion. Every hit area is derived from cardOrigin
 * and the shared metaplate layout constants. tagLayout is recomputed on demand and used by
 * resized, mouseDown, mouseMove, suggestionArea and paint, so they always agree. Typed tag text
 * flows through parseTags into the tags array, which becomes chips. save collects the values and
 * hands them to onSave, then close hides the plate and deletes it on a later message; the plate
 * also deletes itself if the host is deleted first.
 */
#include "browser/PresetMetaPlate.h"

#include "browser/PresetMetaPlateLayout.h"
#include "style/Palette.h"
#include "style/Typefaces.h"

#include <cmath>
#include <vector>

namespace vesk
{
namespace
{
using namespace metaplate;

constexpr int kTagLimit = 32; // characters in the tag field
// The snapshot is taken at half the host's size; paint stretches the backdrop back over the whole
// plate.
constexpr float kSnapshotScale = 0.5f;
// With 13 taps the centre tap is index 6, so each output sample reaches six samples either side.
constexpr int kBlurKernelSize = 13;
// Used as the Gaussian's sigma: before normalising, a tap 6 samples away weighs exp(-36/72), about
// 0.61 of the centre tap.
constexpr float kBlurRadius = 6.0f;
// Minimum width in pixels for the category popup, which would otherwise be as narrow as its
// longest entry.
constexpr int kMenuMinimumWidth = 148;

// Used when the options offer no category at all, so options.categories[categoryIndex] always has
// an entry to read.
const juce::String kDefaultCategory { "User" };
const juce::String kAddTag { "+ ADD TAG" };

// Must give the same font as chipFont in the drawing file, since the chip widths measured here
// size the chips painted there.
juce::Font chipFont()
{
    return uiFont (1, 11.0f, 0.12f);
}

juce::Font buttonFont()
{
    return uiFont (2, 10.0f, 0.2f);
}

// Rounds up, so rectangles built from it are whole pixels wide and never narrower than their text;
// for example, 37.2 becomes 38.
float wholeWidth (const juce::Font& font, const juce::String& text)
{
    return std::ceil (font.getStringWidthFloat (text));
}

// True when none of shift, ctrl and alt is held; a key pressed with any of them is not acted on by
// keyPressed, but is still consumed.
bool plain (const juce::KeyPress& key)
{
    const auto modifiers =
        juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier;
    return !key.getModifiers().testFlags (modifiers);
}

// Makes the editor's own background and outlines transparent, so the field draws only text,
// selection and caret over the well the plate paints beneath it.
void stylePlateField (juce::TextEditor& field, const juce::Font& font, juce::Colour colour)
{
    field.setFont (font);
    field.setJustification (juce::Justification::centredLeft);
    field.setIndents (10, 0);
    field.setBorder (juce::BorderSize<int> (0));
    for (const auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                           juce::TextEditor::focusedOutlineColourId, juce::TextEditor::shadowColourId })
        field.setColour (id, juce::Colours::transparentBlack);
    field.setColour (juce::TextEditor::textColourId, colour);
    field.setColour (juce::TextEditor::highlightedTextColourId, colour);
    field.setColour (juce::TextEditor::highlightColourId, palette::amber.withAlpha ((juce::uint8) 0x4c));
    field.setColour (juce::CaretComponent::caretColourId, palette::gold);
}

juce::Colour placeholderColour()
{
    return palette::warm7.withAlpha ((juce::uint8) 0x99);
}
} // namespace

void PresetMetaPlate::Box::focusGained (FocusChangeType cause)
{
    juce::TextEditor::focusGained (cause);
    if (auto* parent = getParentComponent())
        parent->repaint();
}

void PresetMetaPlate::Box::focusLost (FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);
    if (auto* parent = getParentComponent())
        parent->repaint();
}

// Fills the three fields from values, guarantees at least one category, and normalises the
// incoming tags and category before anything reads them.
PresetMetaPlate::PresetMetaPlate (juce::Image backdropImage, const juce::String& plateTitle, bool editableName,
                                  const Values& values, Options plateOptions,
                                  std::function<void (const Values&)> saveFunction)
    : backdrop (std::move (backdropImage))
    , title (plateTitle)
    , nameEditable (editableName)
    , options (std::move (plateOptions))
    , onSave (std::move (saveFunction))
{
    // Lets the plate itself take Return and Escape in keyPressed when none of its fields has
    // focus.
    setWantsKeyboardFocus (true);
    if (options.categories.isEmpty())
        options.categories.add (kDefaultCategory);

    stylePlateField (nameField, uiFont (2, 15.0f, 0.02f),
                     nameEditable ? palette::warmCream : palette::warmCream.withAlpha ((juce::uint8) 0x8c));
    nameField.setText (values.name, false);
    // A read-only name is shown dimmer, with no caret, and cannot be typed into.
    nameField.setReadOnly (!nameEditable);
    nameField.setCaretVisible (nameEditable);

    stylePlateField (descriptionField, uiFont (4, 13.0f, 0.0f), palette::warm8);
    descriptionField.setText (values.description, false);
    descriptionField.setTextToShowWhenEmpty ("One line, optional", placeholderColour());

    stylePlateField (tagField, chipFont(), palette::warm8);
    tagField.setIndents (6, 0);
    tagField.setTextToShowWhenEmpty ("tag", placeholderColour());
    // At most kTagLimit characters, with no restriction on which characters.
    tagField.setInputRestrictions (kTagLimit, {});

    // The plate listens to all three fields; the listener methods tell the tag field apart by
    // comparing addresses.
    for (auto* field : { &nameField, &descriptionField, &tagField })
        field->addListener (this);
    addAndMakeVisible (nameField);
    addAndMakeVisible (descriptionField);
    // Added hidden; openTagField shows it and textEditorFocusLost hides it again.
    addChildComponent (tagField);

    // The incoming tags are joined and re-parsed so they get the same normalisation as typed ones;
    // with the default parser {"#Bass", "bass"} becomes {"bass"}.
    tags = parseTags (values.tags.joinIntoString (","));
    // indexOf gives -1 for a category not on offer; jmax turns that into 0, the first category.
    categoryIndex = juce::jmax (0, options.categories.indexOf (values.category));
}

// host is a SafePointer, so it is null here when the host has already gone and there is no
// listener left to remove.
PresetMetaPlate::~PresetMetaPlate()
{
    if (host != nullptr)
        host->removeComponentListener (this);
    for (auto* field : { &nameField, &descriptionField, &tagField })
        field->removeListener (this);
}

// The square Gaussian convolution (kBlurKernelSize taps, kBlurRadius) of source into dest, both
// ARGB and of one size, taken as two passes of its one-dimensional factor; samples beyond the
// image count as transparent black. (The framework's own convolution computes pixel addresses
// outside the image at its edges.)
static void gaussianBlur (const juce::Image& source, juce::Image& dest)
{
    // centre is 6, the tap that lines up with the output pixel.
    const int w = source.getWidth(), h = source.getHeight(), centre = kBlurKernelSize / 2;
    std::vector<float> weights ((size_t) kBlurKernelSize);
    float sum = 0.0f;
    for (int i = 0; i < kBlurKernelSize; ++i)
        sum += weights[(size_t) i] =
            (float) std::exp (-(double) ((i - centre) * (i - centre)) / (kBlurRadius * kBlurRadius * 2.0));
    // Normalised so the full kernel sums to 1 and a flat area keeps its colour; near the edges
    // missing taps lower the sum, so edges fade toward transparent.
    for (auto& weight : weights)
        weight /= sum;

    // Float buffers of four channels per pixel: rows holds the horizontal pass and out the
    // vertical one, so values are rounded only once.
    std::vector<float> rows ((size_t) (w * h * 4)), out ((size_t) (w * h * 4));
    {
        // Scoped so the read access to source is released before dest is written.
        const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                float acc[4] {};
                for (int k = 0; k < kBlurKernelSize; ++k)
                    if (const int sx = x + k - centre; sx >= 0 && sx < w)
                    {
                        // Each of the pixel's four bytes is blurred on its own, so the channel
                        // order in memory does not matter here.
                        const auto* p = in.getLinePointer (y) + sx * in.pixelStride;
                        for (int c = 0; c < 4; ++c)
                            acc[c] += weights[(size_t) k] * (float) p[c];
                    }
                std::copy (acc, acc + 4, rows.begin() + (y * w + x) * 4);
            }
    }
    // Vertical pass over the horizontally blurred rows, one channel at a time.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
            {
                float acc = 0.0f;
                for (int k = 0; k < kBlurKernelSize; ++k)
                    if (const int sy = y + k - centre; sy >= 0 && sy < h)
                        acc += weights[(size_t) k] * rows[(size_t) ((sy * w + x) * 4 + c)];
                out[(size_t) ((y * w + x) * 4 + c)] = acc;
            }
    // Each channel is rounded and clamped to 0 to 255 before being stored.
    const juce::Image::BitmapData result (dest, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            auto* p = result.getLinePointer (y) + x * result.pixelStride;
            for (int c = 0; c < 4; ++c)
                p[c] = (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (out[(size_t) ((y * w + x) * 4 + c)]));
        }
}

PresetMetaPlate* showPresetMetaPlate (juce::Component& host, const juce::String& title, bool nameEditable,
                                      PresetMetaPlate::Values values, PresetMetaPlate::Options options,
                                      std::function<void (const PresetMetaPlate::Values&)> onSave, float scale)
{
    // Half size is plenty under a blur this wide, and keeps the convolution cheap.
    juce::Image backdrop;
    // The snapshot includes the host's children; when it is invalid, as for a host with no area,
    // backdrop stays null and paint skips it.
    const auto snapshot = host.createComponentSnapshot (host.getLocalBounds(), true, kSnapshotScale);
    if (snapshot.isValid())
    {
        // A software ARGB copy, so BitmapData gives direct access to four-byte pixels for
        // gaussianBlur.
        const auto source = juce::SoftwareImageType().convert (snapshot).convertedToFormat (juce::Image::ARGB);
        backdrop =
            juce::Image (juce::Image::ARGB, source.getWidth(), source.getHeight(), true, juce::SoftwareImageType());
        gaussianBlur (source, backdrop);
    }

    auto* plate = new PresetMetaPlate (std::move (backdrop), title, nameEditable, values, std::move (options),
                                       std::move (onSave));
    // The bounds are divided by scale and the transform multiplies them back, so the plate covers
    // the host exactly; a host of 800 by 600 at scale 1.25 gives a 640 by 480 plate drawn as 800
    // by 600.
    plate->setBounds (0, 0, (int) std::lround ((double) host.getWidth() / scale),
                      (int) std::lround ((double) host.getHeight() / scale));
    plate->setTransform (juce::AffineTransform::scale (scale));
    plate->setVisible (true);
    host.addChildComponent (plate);
    // Set before listening, so componentBeingDeleted can recognise the host and the destructor can
    // unregister.
    plate->host = &host;
    host.addComponentListener (plate);

    // Asks for focus only when the plate is on screen, since a component that is not showing
    // cannot take keyboard focus.
    plate->toFront (plate->isShowing());
    if (nameEditable)
        plate->nameField.selectAll();
    if (plate->isShowing())
        (nameEditable ? plate->nameField : plate->descriptionField).grabKeyboardFocus();
    return plate;
}

juce::StringArray PresetMetaPlate::defaultParseTags (const juce::String& text)
{
    juce::StringArray pieces;
    pieces.addTokens (text, ",", "");
    juce::StringArray result;
    for (const auto& piece : pieces)
    {
        // Trims on both sides of the "#" strip, so "  ## Bass " becomes "bass"; a second "bass" or
        // an empty piece adds nothing.
        const auto tag = piece.trim().trimCharactersAtStart ("#").trim().toLowerCase();
        if (tag.isNotEmpty() && !result.contains (tag))
            result.add (tag);
    }
    return result;
}

juce::StringArray PresetMetaPlate::parseTags (const juce::String& text) const
{
    return options.parseTags ? options.parseTags (text) : defaultParseTags (text);
}

juce::Point<float> PresetMetaPlate::cardOrigin() const
{
    // Rounded so the card sits on whole pixels and the half-pixel outlines drawn from it stay
    // sharp; a plate 641 wide with a 480-wide card gives x = round(80.5) = 81.
    return { (float) std::round (getWidth() / 2.0 - kCardWidth / 2.0),
             (float) std::round (getHeight() / 2.0 - kCardHeight / 2.0) };
}

juce::Rectangle<float> PresetMetaPlate::saveButtonArea() const
{
    // Right-aligned at the content's right edge, as wide as "SAVE" in the button font plus
    // padding.
    const auto width = wholeWidth (buttonFont(), "SAVE") + kButtonPadding;
    return juce::Rectangle<float> (kContentRight - width, kButtonTop, width, kButtonHeight) + cardOrigin();
}

juce::Rectangle<float> PresetMetaPlate::cancelButtonArea() const
{
    const auto save = saveButtonArea();
    const auto width = wholeWidth (buttonFont(), "CANCEL") + kButtonPadding;
    // Placed left of the save button with kButtonGap between them, at the same height.
    return { save.getX() - kButtonGap - width, save.getY(), width, kButtonHeight };
}

juce::Rectangle<float> PresetMetaPlate::categoryWellArea() const
{
    return kCategoryWell + cardOrigin();
}

juce::Rectangle<float> PresetMetaPlate::tagsWellArea() const
{
    return kTagsWell + cardOrigin();
}

PresetMetaPlate::TagLayout PresetMetaPlate::tagLayout() const
{
    const auto origin = cardOrigin();
    const auto font = chipFont();
    const auto y = origin.y + kTagsWell.getY() + kChipInset;
    const auto xMax = origin.x + kTagsWell.getRight() - kChipInset;
    // The last element is the fixed-width tag field while editing, otherwise "+ ADD TAG" sized to
    // its text.
    const auto lastWidth = tagEditing ? kTagFieldWidth : wholeWidth (font, kAddTag) + kAddTagPadding;

    TagLayout layout;
    auto x = origin.x + kTagsWell.getX() + kChipInset;
    for (int i = 0; i < tags.size(); ++i)
    {
        // Measured in capitals because paint draws the chips in capitals.
        const auto w = wholeWidth (font, tags[i].toUpperCase()) + kChipPadding;
        // Every chip but the last keeps room for the overflow marker, should a later one not fit.
        const auto reserve = i == tags.size() - 1 ? 0.0f : kOverflowReserve;
        // Once one chip does not fit, the loop stops, so later, shorter tags are not placed out of
        // order and the overflow marker counts all the rest.
        if (x + w + kChipGap + lastWidth + reserve > xMax)
            break;
        layout.rectangles.emplace_back (x, y, w, kChipHeight);
        ++layout.chips;
        x += w + kChipGap;
    }
    // The overflow marker takes a slot only when some tags were left out, and the last element
    // moves right by kOverflowAdvance.
    if (layout.chips < tags.size())
    {
        layout.rectangles.emplace_back (x, y, kOverflowWidth, kChipHeight);
        x += kOverflowAdvance;
    }
    // Always appended, so rectangles is never empty and rectangles.back() is always the last
    // element: the chips, an optional marker, then this.
    layout.rectangles.emplace_back (x, y, lastWidth, kChipHeight);
    return layout;
}

juce::String PresetMetaPlate::suggestionHint() const
{
    // Nothing is hinted while the tag field is closed.
    const auto suggestion = tagEditing ? tagSuggestion() : juce::String();
    return suggestion.isEmpty() ? juce::String()
                                : juce::String (juce::CharPointer_UTF8 ("\xe2\x87\xa5 ")) + suggestion.toUpperCase();
}

juce::Rectangle<float> PresetMetaPlate::suggestionArea() const
{
    const auto hint = suggestionHint();
    if (hint.isEmpty())
        return {};

    const auto width = wholeWidth (chipFont(), hint);
    // The open tag field is the last rectangle of the layout.
    const auto field = tagLayout().rectangles.back();
    const juce::Rectangle<float> besideField (field.getRight() + kHintGap, field.getY(), width, field.getHeight());
    // The hint stays beside the field only if it ends within the well's inner right edge.
    if (besideField.getRight() <= tagsWellArea().getRight() - kChipInset)
        return besideField;

    // Near a full row there is no room beside the field: the hint goes on the caption's line
    // above the well, at its right end, where it shows whole. Tab takes only what can be seen.
    const auto origin = cardOrigin();
    // The hint is right-aligned at the content's right edge and centred vertically on the tags
    // caption's line.
    const auto captionMiddle = kTagsCaptionTop + kCaptionHeight / 2.0f;
    return { origin.x + kContentRight - width, origin.y + captionMiddle - kChipHeight / 2.0f, width, kChipHeight };
}

juce::String PresetMetaPlate::tagSuggestion() const
{
    // The typed text is trimmed and lower-cased before matching.
    const auto typed = tagField.getText().trim().toLowerCase();
    if (typed.isEmpty())
        return {};
    // Matching is by prefix ignoring case, but the checks against the typed text and the chips are
    // exact; typing "ba" with offers {"bass", "bar"} and a "bass" chip suggests "bar".
    for (const auto& candidate : options.tagSuggestions)
        if (candidate.startsWithIgnoreCase (typed) && candidate != typed && !tags.contains (candidate))
            return candidate;
    return {};
}

PresetMetaPlate::Values PresetMetaPlate::collectValues() const
{
    Values values;
    values.name = nameField.getText().trim();
    // categoryIndex is kept in range, so this never reads past the list.
    values.category = options.categories[categoryIndex];
    values.tags = tags;
    // Text still in the tag field is parsed and appended without repeats, so saving with Return in
    // another field keeps what was typed; the chips themselves are left unchanged.
    if (tagField.getText().trim().isNotEmpty())
        for (const auto& tag : parseTags (tagField.getText()))
            if (!values.tags.contains (tag))
                values.tags.add (tag);
    values.description = descriptionField.getText().trim();
    return values;
}

void PresetMetaPlate::commitTagInput()
{
    // Each parsed piece is parsed again, so whatever the parser leaves out (empty pieces, repeats)
    // never becomes a chip.
    for (const auto& typed : parseTags (tagField.getText()))
    {
        // A custom parser may leave text that parses further; only its final tags become chips.
        for (const auto& tag : parseTags (typed))
            if (!tags.contains (tag))
                tags.add (tag);
        resized();
        repaint();
    }
    // Cleared even when nothing parsed into a tag, as with text of only commas.
    clearTagField();
    tagField.repaint();
    // Moves the tag field onto the last rectangle, which shifts right as chips are added.
    resized();
    repaint();
}

void PresetMetaPlate::clearTagField()
{
    tagField.clear();
    // The framework refreshes a field's text value when the field loses focus and writes that
    // value back later, asynchronously; brought up to date now, it cannot restore text that the
    // focus-loss handler has just committed.
    tagField.getTextValue();
}

// Out-of-range indexes are ignored; hover is reset because the chip under the mouse is gone and
// later chips shift down one index.
void PresetMetaPlate::removeTag (int index)
{
    if (juce::isPositiveAndBelow (index, tags.size()))
        tags.remove (index);
    hover = kHoverNone;
    resized();
    repaint();
}

void PresetMetaPlate::acceptSuggestion()
{
    const auto suggestion = tagSuggestion();
    if (suggestion.isEmpty())
        return;
    // setText without a change message, so textEditorTextChanged is not called before the commit.
    tagField.setText (suggestion, false);
    commitTagInput();
}

void PresetMetaPlate::openTagField()
{
    // Set before resized so the last rectangle already has the field's width when the field is
    // shown.
    tagEditing = true;
    resized();
    tagField.setVisible (true);
    tagField.grabKeyboardFocus();
    repaint();
}

void PresetMetaPlate::save()
{
    // Nothing is saved once close has begun.
    if (closing)
        return;
    const auto values = collectValues();
    // An editable name must not be empty: focus goes to the name field and nothing is saved. A
    // read-only name may be empty.
    if (nameEditable && values.name.isEmpty())
    {
        nameField.grabKeyboardFocus();
        return;
    }
    // The callback may take the covered component, and the plate with it, away.
    const juce::Component::SafePointer<PresetMetaPlate> self (this);
    // The callback is copied first, so it stays alive even if the plate is deleted while it runs.
    if (const auto callback = onSave)
        callback (values);
    if (self != nullptr)
        close();
}

void PresetMetaPlate::close()
{
    if (closing)
        return;
    // Also makes textEditorFocusLost skip committing while the fields lose focus as the plate
    // hides.
    closing = true;
    setVisible (false);
    // Deleted later, so that no caller up the stack (a key, a click, a field's message) is left
    // inside a deleted plate.
    juce::MessageManager::callAsync (
        [self = juce::Component::SafePointer<PresetMetaPlate> (this)]
        {
            if (self != nullptr)
                delete self.getComponent();
        });
}

juce::PopupMenu PresetMetaPlate::buildCategoryMenu()
{
    juce::PopupMenu menu;
    // The popup uses the plate's look-and-feel.
    menu.setLookAndFeel (&getLookAndFeel());
    const juce::Component::SafePointer<PresetMetaPlate> self (this);
    for (int i = 0; i < options.categories.size(); ++i)
    {
        juce::PopupMenu::Item item (options.categories[i]);
        // Item IDs start at 1, because JUCE treats ID 0 as no item.
        item.itemID = i + 1;
        item.isEnabled = true;
        item.isTicked = i == categoryIndex;
        // The menu runs asynchronously and may finish after the plate is gone, so the action holds
        // a SafePointer.
        item.action = [self, i]
        {
            if (self == nullptr)
                return;
            self->categoryIndex = juce::jlimit (0, self->options.categories.size() - 1, i);
            self->repaint();
        };
        menu.addItem (std::move (item));
    }
    return menu;
}

void PresetMetaPlate::showCategoryMenu()
{
    buildCategoryMenu().showMenuAsync (juce::PopupMenu::Options()
                                           .withTargetComponent (this)
                                           .withTargetScreenArea (localAreaToGlobal (categoryWellArea()).toNearestInt())
                                           .withMinimumWidth (kMenuMinimumWidth));
}

void PresetMetaPlate::mouseDown (const juce::MouseEvent& event)
{
    // Order matters: buttons first, then the category well, then chips, then the tag area. A click
    // on a chip removes it.
    const auto p = event.position;
    if (saveButtonArea().contains (p))
        return save();
    if (cancelButtonArea().contains (p))
        return close();
    if (categoryWellArea().contains (p))
        return showCategoryMenu();

    const auto layout = tagLayout();
    for (int i = 0; i < layout.chips; ++i)
        if (layout.rectangles[(size_t) i].contains (p))
            return removeTag (i);

    // The last rectangle is the open field or "+ ADD TAG".
    const auto last = layout.rectangles.back();
    if (tagEditing)
    {
        // The hint takes the suggestion: beside the open field anywhere right of it in the row,
        // above the well on the hint itself, edges included.
        const auto hint = suggestionArea();
        const auto inRow = p.y >= last.getY() && p.y <= last.getBottom();
        const auto onHint =
            p.x >= hint.getX() && p.x <= hint.getRight() && p.y >= hint.getY() && p.y <= hint.getBottom();
        if (hint.getY() == last.getY() ? inRow && p.x > last.getRight() : onHint)
            acceptSuggestion();
    }
    else if (last.contains (p) || tagsWellArea().contains (p))
    {
        openTagField();
    }
}

void PresetMetaPlate::mouseMove (const juce::MouseEvent& event)
{
    const auto p = event.position;
    auto now = kHoverNone;
    if (saveButtonArea().contains (p))
        now = kHoverSave;
    else if (cancelButtonArea().contains (p))
        now = kHoverCancel;
    else if (categoryWellArea().contains (p))
        now = kHoverCategory;
    else
    {
        // "+ ADD TAG" hovers only while the field is closed; a chip's hover value is kHoverChip
        // plus its index, so chip 2 gives 12.
        const auto layout = tagLayout();
        if (!tagEditing && layout.rectangles.back().contains (p))
            now = kHoverAddTag;
        else
            for (int i = 0; i < layout.chips; ++i)
                if (layout.rectangles[(size_t) i].contains (p))
                {
                    now = kHoverChip + i;
                    break;
                }
    }
    // Repaints only when the hovered item changes.
    if (now != hover)
    {
        hover = now;
        repaint();
    }
}

bool PresetMetaPlate::keyPressed (const juce::KeyPress& key)
{
    if (plain (key))
    {
        if (key.isKeyCode (juce::KeyPress::returnKey))
            save();
        else if (key.isKeyCode (juce::KeyPress::escapeKey))
            close();
        else if (key.isKeyCode (juce::KeyPress::tabKey) && tagEditing)
            acceptSuggestion();
    }
    // The plate covers the whole host, so no key reaches the components beneath it.
    return true;
}

void PresetMetaPlate::resized()
{
    const auto origin = cardOrigin().toInt();
    // Fixed pixel offsets from the card's corner, taken as integers because component bounds are
    // whole pixels.
    nameField.setBounds (origin.x + 35, origin.y + 82, 248, 28);
    descriptionField.setBounds (origin.x + 35, origin.y + 198, 410, 28);
    // The tag field always sits on the last rectangle, even while hidden.
    tagField.setBounds (tagLayout().rectangles.back().toNearestInt());
}

void PresetMetaPlate::textEditorTextChanged (juce::TextEditor& field)
{
    // A comma, typed or pasted, commits the tag field at once; the repaint refreshes the
    // suggestion hint.
    if (&field == &tagField && field.getText().contains (","))
        commitTagInput();
    repaint();
}

void PresetMetaPlate::textEditorReturnKeyPressed (juce::TextEditor& field)
{
    // Return in a tag field holding text commits it; Return anywhere else, or in an empty tag
    // field, saves the plate.
    if (&field == &tagField && field.getText().trim().isNotEmpty())
        commitTagInput();
    else
        save();
}

void PresetMetaPlate::textEditorEscapeKeyPressed (juce::TextEditor& field)
{
    // Escape in a tag field holding text only clears it; a second Escape, or Escape in any other
    // field, closes the plate.
    if (&field == &tagField && field.getText().isNotEmpty())
    {
        clearTagField();
        tagField.repaint();
        repaint();
    }
    else
    {
        close();
    }
}

void PresetMetaPlate::textEditorFocusLost (juce::TextEditor& field)
{
    // Only the tag field closes on focus loss, and nothing is committed once the plate is closing.
    if (&field != &tagField || closing)
        return;
    // Leftover text becomes chips, and the row returns to "+ ADD TAG".
    if (tagField.getText().trim().isNotEmpty())
        commitTagInput();
    tagEditing = false;
    tagField.setVisible (false);
    resized();
    repaint();
}

void PresetMetaPlate::componentBeingDeleted (juce::Component& component)
{
    // Only the host's deletion matters; the plate unregisters and clears host first, so its
    // destructor does not touch the dying host again.
    if (&component != host.getComponent())
        return;
    component.removeComponentListener (this);
    host = nullptr;
    delete this;
}
} // namespace vesk

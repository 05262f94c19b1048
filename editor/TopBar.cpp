/*
 * Draws the editor's top bar and routes its clicks to std::function callbacks that are called only
 * when set. Eleven keys are built, given tooltips and glyphs, and placed from one table, with some
 * following the right edge as the bar widens. The painted parts are a backdrop shaded once per
 * width and scale and then cached, the logos or their fallbacks, and a name box holding the preset
 * name, its source and an optional badge. The setters repaint only the name box, and only when
 * something changes. showCopied swaps the copy key's text to COPIED and starts copiedTimer, while
 * setSlot stores any new label in copyLabel.
 */
#include "editor/TopBar.h"

#include "style/HelpTexts.h"
#include "style/PaintHelpers.h"
#include "style/Palette.h"
#include "style/Typefaces.h"

#include <cmath>
#include <vector>

namespace vesk
{
namespace
{
// Design pixels throughout. The bar is designed 1000 wide; the right-hand keys keep their
// distance from its right edge.
constexpr int kDesignWidth = 1000;
constexpr int kDesignHeight = 40;
constexpr float kRightGroupOrigin = 900.0f; // right-hand key x = width - 900 + its x at 900
constexpr float kBottomLineY = 39.0f;       // the backdrop's darker last row starts here

const juce::Rectangle<float> kNameBox { 141.9f, 6.5f, 276.0f, 26.0f };
// Half a pixel inside kNameBox, so the 1 px outline sits fully within the box.
const juce::Rectangle<float> kNameOutline { 142.4f, 7.0f, 275.0f, 25.0f };
constexpr float kNameCorner = 3.0f;
constexpr float kNameTextLeft = 154.9f;
constexpr float kNameToSource = 4.0f; // gap between the name's box and the source label's
// 10 px short of the name box's right edge at 417.9.
constexpr float kTextRightNoBadge = 407.9f;
constexpr float kSourcePadding = 8.0f; // added to the source label's text width
// 5 px inside the name box's right edge; a badge grows leftward from here.
constexpr float kBadgeRight = 412.9f;
constexpr float kBadgeTop = 11.5f;
constexpr float kBadgeHeight = 16.0f;
constexpr float kBadgePadding = 16.0f; // added to the badge text's width
constexpr float kBadgeCorner = 4.0f;
constexpr float kBadgeToText = 8.0f; // gap left of the badge before the texts end
constexpr juce::uint8 kBadgeFillAlpha = 0x29;
constexpr juce::uint8 kBadgeOutlineAlpha = 0x99;

const juce::Rectangle<float> kMonogramArea { 12.0f, 7.5f, 24.0f, 24.0f };
constexpr float kTitleLeft = 44.0f;
constexpr float kTitleToPrevKey = 50.0f; // the title slot ends this far left of the prev key
constexpr float kWordmarkTop = 11.0f;
constexpr float kWordmarkHeight = 17.0f;
constexpr int kTitleTop = 8;
constexpr int kTitleHeight = 23;
constexpr float kTitleMinimumScale = 0.7f;

// The built-in mark is laid out in a square of 256 units, shown 20 px wide.
constexpr float kMarkUnits = 256.0f;
// 20 / 256 = 0.078125 design pixels per mark unit.
constexpr float kMarkScale = 20.0f / kMarkUnits;
constexpr float kMarkX = 14.0f;
constexpr float kMarkY = 9.5f;

constexpr int kCopiedMs = 900;
const juce::String kCopied { "COPIED" };

// Reads the bytes as UTF-8, so non-ASCII literals in this file are not taken as single 8-bit
// characters.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

constexpr const char* kPresetsTitle = "PRESETS";
constexpr const char* kPresetsHelp = "Click the name for the list; the arrows step through.";

// One row per key: enough to construct, label, tooltip and place it.
struct KeySpec
{
    // A pointer to the member key, so the constructor and resized() can reach each key by looping
    // over the table.
    parts::ToolKey TopBar::*key;
    const char* name;
    bool showsToggleState;
    const char* glyph; // null for keys that show their text
    float glyphSize;
    const char* title;
    const char* sentence;
    float x; // for the right-hand keys, their x on a bar 900 wide
    int y, width, height;
    bool followsRightEdge;
};

constexpr float kKeyGlyphSize = 15.0f;

// In the order the keys are declared, built and added as children; the constructor builds them
// from these rows by index.
const KeySpec kKeys[] {
    { &TopBar::prevKey, "prev", false, "\xe2\x80\xb9", 17.0f, kPresetsTitle, kPresetsHelp, 114.0f, 8, 22, 23, false },
    { &TopBar::nextKey, "next", false, "\xe2\x80\xba", 17.0f, kPresetsTitle, kPresetsHelp, 424.0f, 8, 22, 23, false },
    { &TopBar::defaultKey, "default", false, "\xe2\x9f\xb2", 14.0f, "LOAD DEFAULT", "Back to the default preset.",
      452.0f, 8, 24, 23, false },
    { &TopBar::saveKey, "SAVE", false, nullptr, kKeyGlyphSize, "SAVE", "Save over your user preset, or as a new one.",
      482.0f, 8, 40, 23, false },
    { &TopBar::saveAsKey, "SAVE AS", false, nullptr, kKeyGlyphSize, "SAVE AS",
      "Save the current settings as a new user preset.", 528.0f, 8, 54, 23, false },
    { &TopBar::undoKey, "undo", false, "\xe2\x86\xb6", kKeyGlyphSize, "UNDO", "Undo the last change (Ctrl/Cmd+Z).",
      588.0f, 8, 28, 24, false },
    { &TopBar::redoKey, "redo", false, "\xe2\x86\xb7", kKeyGlyphSize, "REDO",
      "Redo the last undone change (Ctrl/Cmd+Y).", 622.0f, 8, 28, 24, false },
    { &TopBar::slotAKey, "A", true, nullptr, kKeyGlyphSize, "A", "Settings slot A. Click to switch.", 739.4f, 8, 24, 23,
      true },
    { &TopBar::slotBKey, "B", true, nullptr, kKeyGlyphSize, "B", "Settings slot B. Click to switch.", 769.3f, 8, 24, 23,
      true },
    { &TopBar::copyKey, "A > B", false, nullptr, kKeyGlyphSize, "COPY", "Copy the current settings to the other slot.",
      799.2f, 8, 52, 23, true },
    { &TopBar::menuKey, "menu", false, "\xe2\x98\xb0", kKeyGlyphSize, "MENU",
      "Window size, presets, MIDI, tooltips and more.", 859.2f, 7, 29, 25, true },
};

// Gives every tooltip in the bar the same title-plus-sentence form, with the sentence read as
// UTF-8.
juce::String help (const char* title, const char* sentence)
{
    return kelvra::ui::joinHelp (title, utf8 (sentence));
}

juce::Font titleFont()
{
    return uiFont (2, 16.0f, 0.08f);
}

juce::Font nameFont()
{
    return uiFont (1, 12.5f, 0.06f);
}

juce::Font sourceFont()
{
    return uiFont (1, 10.0f, 0.12f);
}

juce::Font badgeFont()
{
    return uiFont (2, 10.0f, 0.12f);
}

// The colour's red, green and blue scaled down and truncated to whole levels, alpha kept: the
// backdrop's bottom line and the name box's ground are darker steps of warm0.
juce::Colour darkened (juce::Colour colour, float factor)
{
    // Each level is multiplied and truncated: with factor 0.625, a level of 201 gives 125.625,
    // which becomes 125.
    const auto scale = [factor] (juce::uint8 level) { return (juce::uint8) ((float) level * factor); };
    return juce::Colour (scale (colour.getRed()), scale (colour.getGreen()), scale (colour.getBlue()),
                         colour.getAlpha());
}

// The stand-in for the monogram: a ring around a pointer knob's head, turned a little past the
// middle of its sweep, in a square of 256 units.
juce::Path fallbackMark()
{
    constexpr float kCentre = kMarkUnits / 2.0f;
    juce::Path mark;
    // Two concentric circles around (128, 128) with radii 108 and 86; even-odd filling leaves only
    // the ring between them.
    mark.addEllipse (20.0f, 20.0f, 216.0f, 216.0f);
    mark.addEllipse (42.0f, 42.0f, 172.0f, 172.0f);

    juce::Path pointer;
    // A closed teardrop around the origin, from y -74 to 40 and at most 32 wide, so once centred
    // it stays inside the 86-unit hole.
    pointer.startNewSubPath (0.0f, -74.0f);
    pointer.cubicTo (12.0f, -50.0f, 32.0f, -28.0f, 32.0f, 0.0f);
    pointer.cubicTo (32.0f, 24.0f, 18.0f, 40.0f, 0.0f, 40.0f);
    pointer.cubicTo (-18.0f, 40.0f, -32.0f, 24.0f, -32.0f, 0.0f);
    pointer.cubicTo (-32.0f, -28.0f, -12.0f, -50.0f, 0.0f, -74.0f);
    pointer.closeSubPath();
    constexpr float kTurn = 0.63f; // rad clockwise from twelve o'clock
    pointer.applyTransform (juce::AffineTransform::rotation (kTurn).translated (kCentre, kCentre));

    mark.addPath (pointer);
    mark.setUsingNonZeroWinding (false); // the ring's hole stays open; the pointer lies in it
    return mark;
}
} // namespace

// Each key is built from its table row by index, so the rows must keep the order the keys are
// declared in.
TopBar::TopBar (const juce::String& barTitle)
    : title (barTitle)
    , prevKey (kKeys[0].name, kKeys[0].showsToggleState)
    , nextKey (kKeys[1].name, kKeys[1].showsToggleState)
    , defaultKey (kKeys[2].name, kKeys[2].showsToggleState)
    , saveKey (kKeys[3].name, kKeys[3].showsToggleState)
    , saveAsKey (kKeys[4].name, kKeys[4].showsToggleState)
    , undoKey (kKeys[5].name, kKeys[5].showsToggleState)
    , redoKey (kKeys[6].name, kKeys[6].showsToggleState)
    , slotAKey (kKeys[7].name, kKeys[7].showsToggleState)
    , slotBKey (kKeys[8].name, kKeys[8].showsToggleState)
    , copyKey (kKeys[9].name, kKeys[9].showsToggleState)
    , menuKey (kKeys[10].name, kKeys[10].showsToggleState)
{
    // Tooltips, glyphs and child order all follow the table order.
    for (const auto& spec : kKeys)
    {
        auto& key = this->*spec.key;
        key.setTooltip (help (spec.title, spec.sentence));
        key.glyph = spec.glyph;
        key.glyphSize = spec.glyphSize;
        addAndMakeVisible (key);
    }

    // Shared guard so a key whose callback is unset does nothing when clicked.
    const auto call = [] (const std::function<void()>& callback)
    {
        if (callback)
            callback();
    };
    prevKey.onClick = [this, call] { call (onPrev); };
    nextKey.onClick = [this, call] { call (onNext); };
    defaultKey.onClick = [this, call] { call (onLoadDefault); };
    saveKey.onClick = [this, call] { call (onSave); };
    saveAsKey.onClick = [this, call] { call (onSaveAs); };
    undoKey.onClick = [this, call] { call (onUndo); };
    redoKey.onClick = [this, call] { call (onRedo); };
    copyKey.onClick = [this, call] { call (onCopy); };
    menuKey.onClick = [this, call] { call (onMenu); };
    // Both slot keys share onSlot and pass 0 or 1.
    slotAKey.onClick = [this]
    {
        if (onSlot)
            onSlot (0);
    };
    slotBKey.onClick = [this]
    {
        if (onSlot)
            onSlot (1);
    };

    // Starts on slot A with the copy key showing its A-to-B label.
    setSlot (0, utf8 ("A \xe2\x86\x92 B"));
    setSize (kDesignWidth, kDesignHeight);
}

void TopBar::setPreset (const juce::String& name, const juce::String& source)
{
    // An unchanged name and source skip the repaint.
    if (name == presetName && source == sourceLabel)
        return;
    presetName = name;
    sourceLabel = source;
    repaintNameBox();
}

void TopBar::setSlot (int newSlot, const juce::String& newCopyLabel)
{
    slot = newSlot;
    // Set without notification, so reflecting the slot never fires onSlot.
    slotAKey.setToggleState (slot == 0, juce::dontSendNotification);
    slotBKey.setToggleState (slot == 1, juce::dontSendNotification);
    copyLabel = newCopyLabel;
    // While COPIED is showing, the new label is only stored in copyLabel and not shown.
    if (copyKey.getButtonText() != kCopied)
        copyKey.setButtonText (copyLabel);
}

void TopBar::setBadge (const juce::String& text)
{
    if (text == badgeText)
        return;
    badgeText = text;
    repaintNameBox();
}

void TopBar::setUndoRedo (bool canUndo, bool canRedo)
{
    undoKey.setEnabled (canUndo);
    redoKey.setEnabled (canRedo);
}

void TopBar::showCopied()
{
    copyKey.setButtonText (kCopied);
    // A timer of the bar's own: one pending in the framework would outlive a bar closed meanwhile.
    copiedTimer.startTimer (kCopiedMs);
}

void TopBar::setLogos (std::unique_ptr<juce::Drawable> newMonogram, std::unique_ptr<juce::Drawable> newWordmark)
{
    // Either drawable may be null; paintLogos then falls back to the built-in mark or the title
    // text.
    monogram = std::move (newMonogram);
    wordmark = std::move (newWordmark);
    repaint();
}

juce::Rectangle<float> TopBar::badgeArea() const
{
    // Without badge text the area is empty, so it contains no point and paintNameBox draws no
    // badge.
    if (badgeText.isEmpty())
        return {};
    const auto width = badgeFont().getStringWidthFloat (badgeText) + kBadgePadding;
    // The badge grows left from kBadgeRight: text 40 wide gives a badge 56 wide starting at x
    // 356.9.
    return { kBadgeRight - width, kBadgeTop, width, kBadgeHeight };
}

void TopBar::repaintNameBox()
{
    // The float box rounded outward, to (141, 6, 277, 27), so the whole box is repainted and
    // nothing else.
    repaint (kNameBox.getSmallestIntegerContainer());
}

void TopBar::setNameHover (bool isOver)
{
    // The cursor is set on every move; the repaint only happens when the hover state flips.
    setMouseCursor (isOver ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    if (isOver == nameHover)
        return;
    nameHover = isOver;
    repaintNameBox();
}

void TopBar::mouseMove (const juce::MouseEvent& event)
{
    setNameHover (kNameBox.contains (event.position));
}

void TopBar::mouseExit (const juce::MouseEvent&)
{
    setNameHover (false);
}

void TopBar::mouseUp (const juce::MouseEvent& event)
{
    // A right click or a click that turned into a drag does nothing.
    if (event.mods.isRightButtonDown() || event.mouseWasDraggedSinceMouseDown())
        return;
    // The badge lies inside the name box, so it is asked first.
    if (badgeArea().contains (event.position))
    {
        if (onBadge)
            onBadge();
    }
    else if (kNameBox.contains (event.position))
    {
        if (onName)
            onName();
    }
}

juce::String TopBar::getTooltip()
{
    // The tooltip depends on where the mouse is within the bar: the badge, then the name box, and
    // no tooltip elsewhere.
    const auto at = getMouseXYRelative().toFloat();
    if (badgeArea().contains (at))
        return help ("UPDATE", "A newer version is available: what is new, and the download link.");
    if (kNameBox.contains (at))
        return help (kPresetsTitle, kPresetsHelp);
    return {};
}

void TopBar::resized()
{
    // The right-hand keys move with the bar's width: at 1000 wide the shift is 100, so slot A sits
    // at 839.4 rounded to 839; at 1200 it sits at 1039.
    const auto rightShift = (float) getWidth() - kRightGroupOrigin;
    for (const auto& spec : kKeys)
    {
        const auto x = spec.followsRightEdge ? juce::roundToInt (rightShift + spec.x) : juce::roundToInt (spec.x);
        (this->*spec.key).setBounds (x, spec.y, spec.width, spec.height);
    }
}

void TopBar::paint (juce::Graphics& g)
{
    // Later layers draw over earlier ones.
    paintBackdrop (g);
    paintLogos (g);
    paintNameBox (g);
}

void TopBar::paintBackdrop (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    // The cache is built in physical pixels, so it stays sharp on scaled displays.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    // Shading is per pixel: done once per scale and width, the height only stretches the cache.
    if (backdropCache.isNull() || !juce::approximatelyEqual (scale, cacheScale) ||
        backdropCache.getWidth() != juce::roundToInt (width * scale))
    {
        cacheScale = scale;
        // Never smaller than 1 x 1, so an empty bar still yields a valid image.
        juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt (width * scale)),
                           juce::jmax (1, juce::roundToInt (height * scale)), true, juce::SoftwareImageType());
        {
            juce::Graphics ig (image);
            ig.addTransform (juce::AffineTransform::scale (scale));
            // A vertical gradient down to the bottom line, then a flat, darker row from
            // kBottomLineY to the bottom.
            ig.setGradientFill (juce::ColourGradient::vertical (palette::warm1, 0.0f, palette::warm0, kBottomLineY));
            ig.fillRect (juce::Rectangle<float> (0.0f, 0.0f, width, height));
            constexpr float kBottomLineLevel = 0.625f;
            ig.setColour (darkened (palette::warm0, kBottomLineLevel));
            ig.fillRect (juce::Rectangle<float> (0.0f, kBottomLineY, width, height - kBottomLineY));
        }
        // Only the rows above the bottom line are shaded: at scale 2 that is 78 rows, leaving the
        // last 2 rows untouched.
        shadeBackdrop (image, juce::roundToInt (kBottomLineY * scale));
        backdropCache = image;
    }

    g.drawImage (backdropCache, { 0.0f, 0.0f, width, height }, juce::RectanglePlacement::stretchToFit);
}

void TopBar::paintLogos (juce::Graphics& g)
{
    if (monogram != nullptr)
    {
        monogram->drawWithin (g, kMonogramArea, juce::RectanglePlacement::centred, 1.0f);
    }
    else
    {
        // Built on the first fallback paint and then shared by every later paint.
        static const auto mark = fallbackMark();
        g.setColour (palette::warmCream);
        // The 256-unit mark is scaled to 20 px and moved to (14, 9.5), filling 14 to 34 across and
        // 9.5 to 29.5 down.
        g.fillPath (mark, juce::AffineTransform::scale (kMarkScale).translated (kMarkX, kMarkY));
    }

    const auto prevX = (float) prevKey.getX();
    if (wordmark != nullptr)
    {
        // The slot's width is the prev key's x minus 50: with prev at 114 it is 64 wide, spanning
        // x 44 to 108.
        const juce::Rectangle<float> slotArea (kTitleLeft, kWordmarkTop, juce::jmax (0.0f, prevX - kTitleToPrevKey),
                                               kWordmarkHeight);
        wordmark->drawWithin (g, slotArea, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid, 1.0f);
    }
    else
    {
        g.setFont (titleFont());
        g.setColour (palette::warmCream);
        // With no wordmark, the title may shrink to 70% of its width to fit one line before it is
        // cut.
        g.drawFittedText (title,
                          { (int) kTitleLeft, kTitleTop, juce::roundToInt (prevX - kTitleToPrevKey), kTitleHeight },
                          juce::Justification::centredLeft, 1, kTitleMinimumScale);
    }
}

void TopBar::paintNameBox (juce::Graphics& g)
{
    juce::Path box;
    box.addRoundedRectangle (kNameBox, kNameCorner);
    // The box's ground is warm0 at two thirds of its level, truncated per channel.
    constexpr float kGroundLevel = 2.0f / 3.0f;
    g.setColour (darkened (palette::warm0, kGroundLevel));
    g.fillPath (box);
    drawInnerShadow (g, box, juce::Colours::black, 0.0f, 1.0f, 3.0f);

    g.setColour (nameHover ? palette::warm3 : palette::warm2);
    g.drawRoundedRectangle (kNameOutline, kNameCorner, 1.0f);

    const auto badge = badgeArea();
    // The name and source texts end 8 px short of the badge when there is one, and at 407.9
    // otherwise.
    const auto textRight = badge.isEmpty() ? kTextRightNoBadge : badge.getX() - kBadgeToText;

    const auto source = sourceFont();
    // An empty source takes no room; otherwise it is its text width plus 8 px, right-aligned
    // against textRight.
    const auto sourceWidth = sourceLabel.isEmpty() ? 0.0f : source.getStringWidthFloat (sourceLabel) + kSourcePadding;
    g.setFont (source);
    g.setColour (palette::warm5);
    g.drawText (sourceLabel,
                juce::Rectangle<float> (textRight - sourceWidth, kNameBox.getY(), sourceWidth, kNameBox.getHeight()),
                juce::Justification::centredRight, false);

    g.setFont (nameFont());
    g.setColour (palette::warmCream);
    // The name gets what is left: with no badge and a source 50 wide, 407.9 - 50 - 154.9 - 4 = 199
    // px, and longer names end in an ellipsis.
    const auto nameWidth = textRight - sourceWidth - kNameTextLeft - kNameToSource;
    g.drawText (presetName, juce::Rectangle<float> (kNameTextLeft, kNameBox.getY(), nameWidth, kNameBox.getHeight()),
                juce::Justification::centredLeft, true);

    // No badge area means no badge text, so there is nothing more to draw.
    if (badge.getWidth() <= 0.0f || badge.getHeight() <= 0.0f)
        return;
    g.setColour (palette::amber.withAlpha (kBadgeFillAlpha));
    g.fillRoundedRectangle (badge, kBadgeCorner);
    g.setColour (palette::amber.withAlpha (kBadgeOutlineAlpha));
    g.drawRoundedRectangle (badge.getX() + 0.5f, badge.getY() + 0.5f, juce::jmax (0.0f, badge.getWidth() - 1.0f),
                            juce::jmax (0.0f, badge.getHeight() - 1.0f), kBadgeCorner, 1.0f);
    const auto font = badgeFont();
    const auto textWidth = font.getStringWidthFloat (badgeText);
    constexpr float kTextSlack = 4.0f;
    g.setFont (font);
    g.setColour (palette::gold);
    // Centred by hand: the text box starts half the text width left of the badge's centre and is 4
    // px wider than the text.
    g.drawText (badgeText,
                juce::Rectangle<float> (badge.getCentreX() - textWidth / 2.0f, badge.getY(), textWidth + kTextSlack,
                                        badge.getHeight()),
                juce::Justification::centredLeft, false);
}

// Lightens and darkens an image's top rows in place with fixed horizontal bands; a negative row
// count shades the whole image.
void shadeBackdrop (juce::Image& image, int rows)
{
    const int width = image.getWidth();
    // The row count is clamped to the image height, and an image with no width or no rows is left
    // alone.
    const int shaded = rows < 0 ? image.getHeight() : juce::jmin (image.getHeight(), rows);
    if (width <= 0 || shaded <= 0)
        return;

    // Logistic step: a soft edge about a hundredth of the width wide.
    constexpr double kSoftness = 0.012;
    // Near 0 far left of zero, 0.5 at zero, near 1 far right of it; the products of two such steps
    // below form soft-edged bumps.
    const auto step = [] (double x) { return 1.0 / (1.0 + std::exp (-x / kSoftness)); };

    // Band and ramp depend only on the column, so they are computed once per column rather than
    // once per pixel.
    std::vector<double> band ((size_t) width);
    std::vector<double> ramp ((size_t) width);
    for (int i = 0; i < width; ++i)
    {
        // u is the column's centre as a fraction of the width. The band adds a bump of 0.2 between
        // u 0.66 and 0.8 and one of 0.26 between 0.835 and 0.985. The ramp is 0 up to u 0.3 and
        // rises to 0.08 at the right edge, minus 0.06·(1-u), which darkens toward the left.
        const double u = ((double) i + 0.5) / (double) width;
        band[(size_t) i] = 0.2 * step (u - 0.66) * step (0.8 - u) + 0.26 * step (0.985 - u) * step (u - 0.835);
        ramp[(size_t) i] = 0.08 * std::pow (juce::jlimit (0.0, 1.0, (u - 0.3) / 0.7), 1.5) - 0.06 * (1.0 - u);
    }

    constexpr double kStrength = 0.42;
    constexpr double kSmallest = 0.0001; // below this a pixel would not change by a level
    juce::Image::BitmapData pixels (image, 0, 0, width, shaded, juce::Image::BitmapData::readWrite);
    for (int j = 0; j < shaded; ++j)
    {
        // The bands fade to three quarters of their strength toward the last shaded row.
        const double fade = 0.75 + 0.25 * (1.0 - ((double) j + 0.5) / (double) shaded);
        for (int i = 0; i < width; ++i)
        {
            // At u 0.73 on the first row, the band is about 0.199 and the ramp about 0.022, so f ≈
            // 0.42 · 0.221 ≈ 0.093. At u 0.05 the ramp gives f ≈ -0.024.
            const double f = kStrength * (fade * band[(size_t) i] + ramp[(size_t) i]);
            if (std::abs (f) < kSmallest)
                continue;
            const auto colour = pixels.getPixelColour (i, j);
            // Fully transparent pixels are skipped, leaving them transparent.
            if (colour.getAlpha() == 0)
                continue;

            const double red = colour.getFloatRed();
            const double green = colour.getFloatGreen();
            const double blue = colour.getFloatBlue();
            double r, gr, b;
            // A positive f lightens by a screen blend; a negative f scales every channel down by 1
            // + f, so f = -0.024 darkens by 2.4%.
            if (f > 0.0)
            {
                // Screen blend, a touch warmer: green and blue take slightly less light.
                r = 1.0 - (1.0 - red) * (1.0 - f);
                gr = 1.0 - (1.0 - 0.98 * f) * (1.0 - green);
                b = 1.0 - (1.0 - 0.94 * f) * (1.0 - blue);
            }
            else
            {
                r = red * (1.0 + f);
                gr = green * (1.0 + f);
                b = blue * (1.0 + f);
            }
            pixels.setPixelColour (
                i, j, juce::Colour::fromFloatRGBA ((float) r, (float) gr, (float) b, colour.getFloatAlpha()));
        }
    }
}
} // namespace vesk

// The look-and-feel classes and the menu rows: the colours the framework's widgets get, and how
// popup-menu rows are measured and drawn (capitals, fills, right-hand texts, separators).

#include "style/LookAndFeel.h"
#include "style/MenuDrawing.h"
#include "style/MenuItems.h"
#include "style/Palette.h"
#include "style/Typefaces.h"

#include "tests/support/RecordingGraphics.h"
#include "tests/support/Texts.h"

#include <gtest/gtest.h>

namespace
{
namespace palette = vesk::palette;
using ostrel::test::DrawnOp;
using ostrel::test::RecordingGraphics;

// The sub-menu mark expected at the right-hand end of a row that opens a sub-menu.
const juce::String kTriangle = juce::String (juce::CharPointer_UTF8 ("\xe2\x96\xb8"));
// The colours the menu look is expected to use. The canvas helpers match colours exactly, so these
// must equal the painter's values bit for bit.
const juce::Colour kTickedFill = juce::Colours::black.withAlpha ((juce::uint8) 0x38);
const juce::Colour kHighlightFill = palette::paper.withAlpha ((juce::uint8) 0x0d);
const juce::Colour kDisabledText = palette::warm7.withAlpha ((juce::uint8) 0x66);
const juce::Colour kDimRightText = palette::warm7.withAlpha ((juce::uint8) 0x8c);

using ostrel::test::hex;

// What a colour reads back as from an image after a fill over transparent: pixels are stored
// premultiplied, which rounds faint colours.
juce::Colour asStored (juce::Colour colour)
{
    // A one-pixel transparent image. Writing stores the colour premultiplied and reading undoes
    // it, so a faint colour comes back rounded exactly as a drawn pixel would.
    juce::Image pixel (juce::Image::ARGB, 1, 1, true, juce::SoftwareImageType());
    pixel.setPixelAt (0, 0, colour);
    return pixel.getPixelAt (0, 0);
}

// One 200 x 21 row at (10, 40), drawn by the menu look.
struct DrawnRow
{
    // Draws one row with a fresh MenuLook and default options. canvas and area are
    // default-initialised members, so they exist before this body runs.
    explicit DrawnRow (const juce::PopupMenu::Item& item, bool highlighted = false)
    {
        vesk::MenuLook look;
        look.drawPopupMenuItemWithOptions (canvas.g, area, highlighted, item, {});
    }

    bool hasFill (juce::Colour colour, juce::Rectangle<float> bounds) const
    {
        // Glyph ops are skipped so that text in the same colour is not counted as a fill. Bounds
        // must match exactly.
        for (const auto& op : canvas.opsIn (colour))
            if (op.kind != DrawnOp::Kind::glyph && op.bounds == bounds)
                return true;
        return false;
    }

    // Large enough to hold the row, which spans x 10 to 210 and y 40 to 61, with space around it.
    RecordingGraphics canvas { 240, 80 };
    juce::Rectangle<int> area { 10, 40, 200, 21 };
};

// A menu row with an empty action. By default it is enabled, not ticked and has no right-hand
// text.
juce::PopupMenu::Item row (const juce::String& text, const juce::String& right = {}, bool enabled = true,
                           bool ticked = false)
{
    return vesk::menuItem (
        text, right, [] {}, enabled, ticked);
}
} // namespace

TEST (Looks, TheBaseLookUsesTheSlateSchemeWithAmberAccentsAndPaperTooltips)
{
    vesk::VeskLookAndFeel look;
    using UI = juce::LookAndFeel_V4::ColourScheme::UIColour;
    const auto scheme = look.getCurrentColourScheme();
    const std::pair<UI, juce::Colour> schemeColours[] = {
        { UI::windowBackground, palette::slate1 }, { UI::widgetBackground, palette::slate2 },
        { UI::menuBackground, palette::slate0 },   { UI::outline, palette::slate3 },
        { UI::defaultText, palette::cream },       { UI::defaultFill, palette::slate3 },
        { UI::highlightedText, palette::slate0 },  { UI::highlightedFill, palette::amber },
        { UI::menuText, palette::cream },
    };
    // Each scheme entry is compared in hex so that a failure shows both colours.
    for (const auto& [which, colour] : schemeColours)
        EXPECT_EQ (hex (scheme.getUIColour (which)), hex (colour)) << "scheme colour " << (int) which;

    const std::pair<int, juce::Colour> ids[] = {
        { juce::Slider::thumbColourId, palette::amber },
        { juce::Slider::trackColourId, palette::amber.withAlpha ((juce::uint8) 0x99) },
        { juce::Slider::rotarySliderFillColourId, palette::amber },
        { juce::ToggleButton::tickColourId, palette::amber },
        { juce::TooltipWindow::backgroundColourId, palette::tipPaper },
        { juce::TooltipWindow::textColourId, palette::tipInk },
        { juce::TooltipWindow::outlineColourId, juce::Colours::transparentBlack },
    };
    // The slider and toggle accents come from the look's colour ids, not from the scheme.
    for (const auto& [id, colour] : ids)
        EXPECT_EQ (hex (look.findColour (id)), hex (colour)) << "colour id 0x" << std::hex << id;

    // The tooltip look keeps the framework's scheme and only changes the tooltip.
    vesk::TooltipLook tooltip;
    EXPECT_EQ (hex (tooltip.findColour (juce::TooltipWindow::backgroundColourId)), hex (palette::tipPaper));
    EXPECT_EQ (hex (tooltip.findColour (juce::TooltipWindow::textColourId)), hex (palette::tipInk));
    EXPECT_EQ (hex (tooltip.findColour (juce::TooltipWindow::outlineColourId)), "00000000");
    // The tooltip look's scheme must equal the framework's stock dark scheme in every entry.
    EXPECT_TRUE (tooltip.getCurrentColourScheme() == juce::LookAndFeel_V4::getDarkColourScheme());
}

TEST (Looks, TheMenuLookHasWarmMenuColoursAndTheMenuFont)
{
    vesk::MenuLook look;
    EXPECT_EQ (hex (look.findColour (juce::PopupMenu::backgroundColourId)),
               hex (palette::warm2.withAlpha ((juce::uint8) 0xe6)));
    EXPECT_EQ (hex (look.findColour (juce::PopupMenu::textColourId)), hex (palette::warmCream));
    EXPECT_EQ (hex (look.findColour (juce::PopupMenu::highlightedTextColourId)), hex (palette::gold));
    EXPECT_EQ (hex (look.findColour (juce::PopupMenu::highlightedBackgroundColourId)), hex (kHighlightFill));
    // Still the base look underneath.
    EXPECT_EQ (hex (look.findColour (juce::Slider::thumbColourId)), hex (palette::amber));

    const auto font = look.getPopupMenuFont();
    EXPECT_EQ (font.getTypefaceName(), "Barlow Condensed");
    EXPECT_EQ (font.getTypefaceStyle(), "Bold");
    EXPECT_NEAR (font.getHeightInPoints(), 11.5f, 1e-3f);
    // The menu border is measured with default options.
    EXPECT_EQ (look.getPopupMenuBorderSizeWithOptions ({}), 10);
}

TEST (Looks, RowsAreMeasuredInCapitalsAndAreAlways21High)
{
    vesk::MenuLook look;
    const auto menuFont = vesk::uiFont (2, 11.5f, 0.12f);
    // Mixed-case, all-caps, long and one-letter texts are each tried with a negative, zero, small
    // and large proposed height.
    for (const auto* text : { "Init preset", "INIT PRESET", "Load preset file", "x" })
        for (const int proposed : { -1, 0, 17, 40 })
        {
            int width = 0;
            int height = 0;
            look.getIdealPopupMenuItemSizeWithOptions (text, false, proposed, width, height, {});
            const juce::String capitals = juce::String (text).toUpperCase();
            // The width is the rounded width of the capitalised text plus 90, which leaves room
            // for the margins and the right-hand text.
            EXPECT_EQ (width, juce::roundToInt (menuFont.getStringWidthFloat (capitals)) + 90) << text;
            // Height is 21 whatever standard height is proposed, including -1 and 0.
            EXPECT_EQ (height, 21) << text << " with " << proposed << " proposed";
        }

    // Capitals are wider: measuring the lower-case text would cut rows short.
    int lower = 0;
    int upper = 0;
    int height = 0;
    look.getIdealPopupMenuItemSizeWithOptions ("Init preset", false, 0, lower, height, {});
    look.getIdealPopupMenuItemSizeWithOptions ("INIT PRESET", false, 0, upper, height, {});
    // Both spellings measure the same because the look capitalises before measuring.
    EXPECT_EQ (lower, upper);

    int width = 0;
    // With the separator flag set, the text and the proposed 17 are ignored and the size is a
    // fixed 50 x 9.
    look.getIdealPopupMenuItemSizeWithOptions ("anything", true, 17, width, height, {});
    EXPECT_EQ (width, 50);
    EXPECT_EQ (height, 9);
}

TEST (Looks, ASeparatorIsADarkLineOverALightOneAcrossTheMiddle)
{
    RecordingGraphics canvas (120, 120);
    vesk::MenuLook look;
    juce::PopupMenu::Item separator;
    separator.isSeparator = true;
    // The separator is drawn highlighted on purpose: it must still get no highlight fill.
    look.drawPopupMenuItemWithOptions (canvas.g, { 0, 100, 50, 9 }, true, separator, {});

    // Expected pixels go through asStored because faint alphas are read back rounded.
    const auto dark = asStored (juce::Colours::black.withAlpha ((juce::uint8) 0x87));
    const auto light = asStored (palette::paper.withAlpha ((juce::uint8) 0x12));
    // A 50 px row starting at x 0 is drawn with a 6 px inset on each side, so the line covers x 6
    // to 43.
    for (int x = 6; x < 44; ++x)
    {
        // Of a 9 px row at y 100, the middle is 104.5, so the dark line takes row 104 and the
        // light one row 105.
        EXPECT_EQ (hex (canvas.image.getPixelAt (x, 104)), hex (dark)) << "x " << x;
        EXPECT_EQ (hex (canvas.image.getPixelAt (x, 105)), hex (light)) << "x " << x;
    }
    // Every other pixel from 5 above the row to 6 below it must stay empty, so there is no
    // highlight and no spill.
    for (int y = 95; y < 115; ++y)
    {
        if (y == 104 || y == 105)
            continue;
        for (int x = 0; x < 60; ++x)
        {
            // ASSERT stops at the first stray pixel instead of reporting hundreds of them.
            ASSERT_EQ (canvas.image.getPixelAt (x, y).getAlpha(), 0) << "(" << x << ", " << y << ")";
        }
    }
    // These columns, just outside the drawn span, pin the inset at both ends.
    for (const int x : { 5, 44 })
        EXPECT_EQ (canvas.image.getPixelAt (x, 104).getAlpha(), 0) << "x " << x;
    EXPECT_TRUE (canvas.opsOf (DrawnOp::Kind::glyph).empty()) << "a separator draws no text";
}

TEST (Looks, RowFillsAndTextColoursFollowTickedEnabledAndHighlighted)
{
    // whole is the full row, where the ticked shade goes; bar is the 2 px strip at its left edge
    // that turns amber when ticked.
    const juce::Rectangle<float> whole (10, 40, 200, 21);
    const juce::Rectangle<float> bar (10, 40, 2, 21);
    const struct
    {
        const char* name;
        bool enabled;
        bool ticked;
        bool highlighted;
        bool tickedFill;
        bool highlightFill;
        juce::Colour text;
    } cases[] = {
        { "plain", true, false, false, false, false, palette::warmCream },
        { "highlighted", true, false, true, false, true, palette::warmCream },
        { "ticked", true, true, false, true, false, palette::gold },
        { "ticked and highlighted", true, true, true, true, false, palette::gold },
        { "disabled and highlighted", false, false, true, false, false, kDisabledText },
        { "disabled and ticked", false, true, false, true, false, kDisabledText },
    };
    for (const auto& c : cases)
    {
        const DrawnRow drawn (row ("Init preset", {}, c.enabled, c.ticked), c.highlighted);
        EXPECT_EQ (drawn.hasFill (kTickedFill, whole), c.tickedFill) << c.name;
        EXPECT_EQ (drawn.hasFill (palette::amber, bar), c.tickedFill) << c.name << ": amber bar";
        EXPECT_EQ (drawn.canvas.opsIn (kHighlightFill).size(), c.highlightFill ? 1u : 0u) << c.name;
        // The text is read back as its glyphs in the expected colour. The space draws no glyph, so
        // the result is "INITPRESET".
        EXPECT_EQ (drawn.canvas.textIn (c.text), "INITPRESET") << c.name;
    }
}

TEST (Looks, RowTextIsEngravedInCapitalsAndShortenedWhenTooLong)
{
    const DrawnRow drawn (row ("Init preset"));
    const auto text = drawn.canvas.opsIn (palette::warmCream);
    // The engraving: the same capitals in black at 0.55 of the text's opacity, one pixel higher.
    const auto edge = drawn.canvas.opsIn (juce::Colours::black.withAlpha (0.55f));
    ASSERT_EQ (text.size(), 10u);
    ASSERT_EQ (edge.size(), text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        EXPECT_EQ (edge[i].glyph, text[i].glyph);
        EXPECT_FLOAT_EQ (edge[i].bounds.getX(), text[i].bounds.getX());
        // The engraving sits exactly one pixel above its letter.
        EXPECT_FLOAT_EQ (edge[i].bounds.getY(), text[i].bounds.getY() - 1.0f);
    }
    // The row starts at x 10, so the text starts 9 px in.
    EXPECT_FLOAT_EQ (text.front().bounds.getX(), 19.0f) << "9 px into the row";
    EXPECT_NEAR (text.front().fontHeight, vesk::uiFont (2, 11.5f, 0.12f).getHeight(), 1e-4f);

    // A dimmer colour gets a dimmer engraving.
    const DrawnRow disabled (row ("Init preset", {}, false));
    // The disabled text alpha is 0x66 = 102, and 102 x 0.55 = 56.1, which gives 56. Ten engraved
    // glyphs in that colour prove the engraving follows the dimmed opacity.
    EXPECT_EQ (disabled.canvas.opsIn (juce::Colours::black.withAlpha ((juce::uint8) 56)).size(), 10u);

    const DrawnRow tooLong (row ("Load a preset file from somewhere far away on a very slow network drive"));
    const auto shortened = tooLong.canvas.textIn (palette::warmCream);
    // The shortened text ends in three dots.
    EXPECT_TRUE (shortened.endsWith ("...")) << shortened;
    EXPECT_TRUE (shortened.startsWith ("LOADAPRESET")) << shortened;
    for (const auto& op : tooLong.canvas.opsIn (palette::warmCream))
        EXPECT_LT (op.bounds.getX(), 201.0f) << "a glyph starts beyond the text area";
}

TEST (Looks, TheRightHandTextShowsStateWordsShortcutsAndTheSubMenuMark)
{
    juce::PopupMenu sub;
    sub.addItem ("inner", [] {});
    const struct
    {
        const char* name;
        juce::PopupMenu::Item item;
        juce::String right;
        juce::Colour colour;
    } cases[] = {
        { "state word ON", row ("Tooltips", "ON"), "ON", palette::gold },
        { "OFF is no state word", row ("Tooltips", "OFF"), "OFF", kDimRightText },
        { "lower-case on", row ("Tooltips", "on"), "ON", kDimRightText },
        { "shortcut", row ("Undo", "Ctrl+Z"), "CTRL+Z", kDimRightText },
        { "sub-menu", vesk::subMenuItem ("Size", sub), kTriangle, kDimRightText },
        { "sub-menu with text", vesk::subMenuItem ("Size", sub, "100%"), "100%" + kTriangle, kDimRightText },
    };
    for (const auto& c : cases)
    {
        const DrawnRow drawn (c.item);
        EXPECT_EQ (drawn.canvas.textIn (c.colour), c.right) << c.name;
        // Right-aligned: its last glyph ends near the row's right inset (x 201).
        const auto glyphs = drawn.canvas.opsIn (c.colour);
        ASSERT_FALSE (glyphs.empty()) << c.name;
        // Starting past x 185 shows the text is pushed to the right, near the 201 inset.
        EXPECT_GT (glyphs.back().bounds.getX(), 185.0f) << c.name;
        // The right-hand text uses size 10, smaller than the 11.5 of the row label.
        EXPECT_NEAR (glyphs.back().fontHeight, vesk::uiFont (2, 10.0f, 0.12f).getHeight(), 1e-4f) << c.name;
    }
    const DrawnRow none (row ("Init preset"));
    // A row without right-hand text draws nothing in the dim colour.
    EXPECT_TRUE (none.canvas.textIn (kDimRightText).isEmpty());
}

TEST (Looks, SectionHeadersAreSmallEngravedCapitals)
{
    RecordingGraphics canvas (240, 80);
    vesk::MenuLook look;
    look.drawPopupMenuSectionHeaderWithOptions (canvas.g, { 10, 40, 200, 20 }, "Factory banks", {});
    const auto glyphs = canvas.opsIn (palette::warm7);
    EXPECT_EQ (canvas.textIn (palette::warm7), "FACTORYBANKS");
    ASSERT_FALSE (glyphs.empty());
    // A header starts 9 px into its area, the same as a row.
    EXPECT_FLOAT_EQ (glyphs.front().bounds.getX(), 19.0f);
    // Headers use size 9, the smallest of the three menu text sizes.
    EXPECT_NEAR (glyphs.front().fontHeight, vesk::uiFont (2, 9.0f, 0.12f).getHeight(), 1e-4f);
}

TEST (Looks, TheMenuBackgroundIsAGlassPanelOverTheWholeWindow)
{
    RecordingGraphics canvas (160, 90);
    vesk::MenuLook look;
    // The background fills the whole 160 x 90 window; there is no inner rectangle.
    look.drawPopupMenuBackgroundWithOptions (canvas.g, 160, 90, {});

    // Rounded corners stay clear; the outline is warm0; the inside is the dark warm glass.
    EXPECT_EQ (canvas.image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (canvas.image.getPixelAt (159, 89).getAlpha(), 0);
    // The centres of the top and left edges sit on the outline.
    EXPECT_EQ (hex (canvas.image.getPixelAt (80, 0)), hex (palette::warm0));
    EXPECT_EQ (hex (canvas.image.getPixelAt (0, 45)), hex (palette::warm0));
    const auto inside = canvas.image.getPixelAt (80, 60);
    // The inside is nearly opaque and dark.
    EXPECT_GT (inside.getAlpha(), 0xd0);
    EXPECT_LT (inside.getBrightness(), 0.4f);
    // The lit top edge is brighter than the glass just below it.
    EXPECT_GT (canvas.image.getPixelAt (80, 1).getBrightness(), canvas.image.getPixelAt (80, 4).getBrightness());
}

TEST (MenuRows, AnItemCarriesItsTextRightHandTextActionAndFlags)
{
    int runs = 0;
    // The arguments are the right-hand text "ON", a counting action, disabled and ticked.
    const auto item = vesk::menuItem (
        "Tooltips", "ON", [&runs] { ++runs; }, false, true);
    EXPECT_EQ (item.text, "Tooltips");
    EXPECT_EQ (item.shortcutKeyDescription, "ON");
    EXPECT_FALSE (item.isEnabled);
    EXPECT_TRUE (item.isTicked);
    // A plain row has no sub-menu and no image.
    EXPECT_EQ (item.subMenu, nullptr);
    EXPECT_EQ (item.image, nullptr);
    // No id of its own, yet not 0: the framework never triggers a row whose id is 0.
    EXPECT_EQ (item.itemID, -1);
    ASSERT_TRUE (item.action != nullptr);
    // Calling the stored action must reach the lambda captured here.
    item.action();
    EXPECT_EQ (runs, 1);

    // Leaving out enabled and ticked gives an enabled, unticked row.
    const auto plain = vesk::menuItem ("Init preset", {}, [] {});
    EXPECT_TRUE (plain.isEnabled);
    EXPECT_FALSE (plain.isTicked);
    EXPECT_TRUE (plain.shortcutKeyDescription.isEmpty());
}

TEST (MenuRows, ASubMenuRowOwnsItsOwnCopyOfTheSubMenu)
{
    juce::PopupMenu sub;
    sub.addItem ("First", [] {});
    // The menu is copied when the item is made.
    const auto item = vesk::subMenuItem ("Size", sub, "100%");
    // Adding to sub afterwards must not change the row's copy.
    sub.addItem ("Added later", [] {});

    EXPECT_EQ (item.text, "Size");
    EXPECT_EQ (item.shortcutKeyDescription, "100%");
    ASSERT_NE (item.subMenu, nullptr);
    // The row's copy still has only the one item it held when the item was made.
    EXPECT_EQ (item.subMenu->getNumItems(), 1);
    EXPECT_EQ (sub.getNumItems(), 2);
}

// The glass painters: the button in each state (fill, outline and text colour, the press drop,
// the dimming when disabled), the recessed well and the styling of text fields.

#include "style/GlassDrawing.h"
#include "style/GlassSettings.h"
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

using ostrel::test::hex;

struct Button
{
    // The first path op's colour, which is taken to be the body fill.
    juce::Colour fill;
    juce::Colour outline;
    juce::Colour text;
    // The top of the first glyph's bounds rather than a true baseline. Only the difference between
    // two draws is compared, so any fixed offset cancels out.
    float baseline = 0.0f;
    // "LOAD" records four glyph ops when every letter is drawn, so anything other than 4 means
    // letters were dropped or extra text was drawn.
    int glyphs = 0;
};

// Paints "LOAD" at size 14 into a 120 x 30 area at (10, 10) on a 140 x 50 recording canvas. It
// reads path 0 as the fill and path 1 as the outline, so it relies on the painter drawing the fill
// before the outline.
Button draw (bool highlighted, bool down, bool enabled, bool accent, bool lit)
{
    RecordingGraphics canvas (140, 50);
    vesk::drawGlassButton (canvas.g, { 10, 10, 120, 30 }, "LOAD", highlighted, down, enabled, accent, lit, 14.0f);
    const auto paths = canvas.opsOf (DrawnOp::Kind::path);
    const auto glyphs = canvas.opsOf (DrawnOp::Kind::glyph);
    Button drawn;
    // With fewer than two paths, fill and outline keep their default colour. The colour
    // comparisons then fail instead of indexing past the end.
    if (paths.size() >= 2)
    {
        drawn.fill = paths[0].colour;
        drawn.outline = paths[1].colour;
    }
    drawn.glyphs = (int) glyphs.size();
    // With no glyphs, text and baseline keep their defaults and only the glyph count of 0 reports
    // the problem.
    if (!glyphs.empty())
    {
        drawn.text = glyphs.front().colour;
        drawn.baseline = glyphs.front().bounds.getY();
    }
    return drawn;
}

// Takes a 0 to 255 byte, so the fractions in the cases are scaled and rounded by hand. For
// example, 0.06 x 255 = 15.3 gives 15, 0.10 gives 25.5 and so 26, 0.16 gives 40.8 and so 41, and
// 0.32 gives 81.6 and so 82.
juce::Colour paperAt (int alpha)
{
    return palette::paper.withAlpha ((juce::uint8) alpha);
}

// Oxblood 0xff7a1e1a lightened by 1/1.12 of its distance to white, darkened by 1/1.15, both
// truncated.
const juce::Colour kOxblood = palette::oxblood;
const juce::Colour kOxbloodLight (0xff883632);
const juce::Colour kOxbloodDark (0xff6a1a16);
// Expected when the accent button is both under the mouse and down, so the two adjustments stack
// instead of one replacing the other.
const juce::Colour kOxbloodLightDark (0xff762e2b);

// Swaps the process-wide accent for the duration of a test. The default initialiser of previous
// runs before the constructor body, so the old accent is captured before it is overwritten. The
// destructor puts it back so that later tests in the same executable see it unchanged.
struct AccentIsOxblood
{
    AccentIsOxblood() { vesk::setAccentColour (palette::oxblood); }
    ~AccentIsOxblood() { vesk::setAccentColour (previous); }
    juce::Colour previous = vesk::accentColour();
};
} // namespace

TEST (GlassButtonPainter, EachStateHasItsFillOutlineAndTextColour)
{
    const AccentIsOxblood accent;
    const auto cream = palette::warmCream;
    // The lit disabled row scales by 0.4 as well: 0.16 x 0.4 x 255 = 16.3 gives 16, and 0.32 x 0.4
    // x 255 = 32.6 gives 33. The accent rows keep the plain outline, and lit has no effect once
    // accent is set.
    const struct
    {
        const char* name;
        bool highlighted, down, enabled, accent, lit;
        juce::Colour fill, outline, text;
    } cases[] = {
        // Plain: paper at 0.06, 0.10 under the mouse, 0.16 lit; outline 0.18, 0.32 lit; text
        // warmCream at 0xe0, full when lit.
        { "plain", false, false, true, false, false, paperAt (15), paperAt (46), cream.withAlpha ((juce::uint8) 0xe0) },
        { "plain under the mouse", true, false, true, false, false, paperAt (26), paperAt (46),
          cream.withAlpha ((juce::uint8) 0xe0) },
        { "plain pressed", true, true, true, false, false, paperAt (26), paperAt (46),
          cream.withAlpha ((juce::uint8) 0xe0) },
        { "lit", false, false, true, false, true, paperAt (41), paperAt (82), cream },
        { "lit under the mouse", true, false, true, false, true, paperAt (41), paperAt (82), cream },
        // Disabled: everything at 0.4 (0.024 is 6, 0.072 is 18, 0.4 x 0xe0 is 90).
        { "plain disabled", false, false, false, false, false, paperAt (6), paperAt (18),
          cream.withAlpha ((juce::uint8) 90) },
        { "lit disabled", false, false, false, false, true, paperAt (16), paperAt (33),
          cream.withAlpha ((juce::uint8) 102) },
        // Accent: the accent colour, lighter under the mouse, darker while down; white text on
        // oxblood.
        { "accent", false, false, true, true, false, kOxblood, paperAt (46), juce::Colours::white },
        { "accent under the mouse", true, false, true, true, false, kOxbloodLight, paperAt (46), juce::Colours::white },
        { "accent pressed", false, true, true, true, false, kOxbloodDark, paperAt (46), juce::Colours::white },
        { "accent pressed under the mouse", true, true, true, true, false, kOxbloodLightDark, paperAt (46),
          juce::Colours::white },
        { "accent lit is still accent", false, false, true, true, true, kOxblood, paperAt (46), juce::Colours::white },
        { "accent disabled", false, false, false, true, false, kOxblood.withAlpha ((juce::uint8) 102), paperAt (18),
          juce::Colours::white.withAlpha ((juce::uint8) 102) },
    };
    for (const auto& c : cases)
    {
        // Each case gets a fresh canvas, so ops from one state never leak into the next.
        const auto drawn = draw (c.highlighted, c.down, c.enabled, c.accent, c.lit);
        EXPECT_EQ (hex (drawn.fill), hex (c.fill)) << c.name << ": fill";
        EXPECT_EQ (hex (drawn.outline), hex (c.outline)) << c.name << ": outline";
        EXPECT_EQ (hex (drawn.text), hex (c.text)) << c.name << ": text";
        // Even disabled states must draw all four letters; dimming changes only the colours.
        EXPECT_EQ (drawn.glyphs, 4) << c.name;
    }
}

// The guard records the original accent, and the white set here is undone when the guard goes out
// of scope.
TEST (GlassButtonPainter, TextOnALightAccentIsDark)
{
    const AccentIsOxblood restore;
    // A light accent must flip textOnAccent to the dark warm0 instead of white.
    vesk::setAccentColour (juce::Colours::white);
    EXPECT_EQ (hex (draw (false, false, true, true, false).text), hex (palette::warm0));
}

TEST (GlassButtonPainter, TheTextDropsOnePixelWhileDownAndIsCentred)
{
    for (const bool accent : { false, true })
        for (const bool enabled : { true, false })
        {
            // Both draws are highlighted, so only the down flag differs between them.
            const auto up = draw (true, false, enabled, accent, false);
            const auto down = draw (true, true, enabled, accent, false);
            // The failure message names only plain or accent, not the enabled flag.
            EXPECT_NEAR (down.baseline - up.baseline, 1.0f, 1e-4f) << (accent ? "accent" : "plain");
        }

    RecordingGraphics canvas (140, 50);
    vesk::drawGlassButton (canvas.g, { 10, 10, 120, 30 }, "LOAD", false, false, true, false, false, 14.0f);
    const auto glyphs = canvas.opsOf (DrawnOp::Kind::glyph);
    ASSERT_EQ (glyphs.size(), 4u);
    // The painter is expected to use this same face, size and third argument. Only the height is
    // compared, as a proxy for the font.
    const auto font = vesk::uiFont (2, 14.0f, 0.08f);
    EXPECT_NEAR (glyphs.front().fontHeight, font.getHeight(), 1e-4f);
    // Centring means x = 10 + (120 - textWidth) / 2, so a 40 px wide "LOAD" would start at 50. The
    // 0.5 px tolerance absorbs rounding of the glyph position.
    EXPECT_NEAR (glyphs.front().bounds.getX(), 10.0f + (120.0f - font.getStringWidthFloat ("LOAD")) / 2.0f, 0.5f);
    // The fill is a rounded rectangle over the whole area.
    EXPECT_EQ (canvas.opsOf (DrawnOp::Kind::path).front().bounds, juce::Rectangle<float> (10, 10, 120, 30));
}

TEST (Well, IsADarkRoundedFillWithAFaintEdge)
{
    RecordingGraphics canvas (100, 40);
    vesk::drawWell (canvas.g, { 5, 5, 90, 30 });
    const auto paths = canvas.opsOf (DrawnOp::Kind::path);
    // Exactly two paths, the fill first and then the edge; a third would fail here before the
    // indexing below.
    ASSERT_EQ (paths.size(), 2u);
    EXPECT_EQ (hex (paths[0].colour), hex (palette::warm0.withAlpha ((juce::uint8) 0x8c)));
    EXPECT_EQ (paths[0].bounds, juce::Rectangle<float> (5, 5, 90, 30));
    EXPECT_EQ (hex (paths[1].colour), hex (palette::paper.withAlpha ((juce::uint8) 0x1a)));
    // The outline stays inside the area.
    EXPECT_TRUE (juce::Rectangle<float> (5, 5, 90, 30).contains (paths[1].bounds));
    // The area covers x 5 to 94, so columns 4 and 95 are the first pixels outside it on either
    // side. Any alpha there means the stroke spilled over the edge.
    EXPECT_EQ (canvas.image.getPixelAt (4, 20).getAlpha(), 0);
    EXPECT_EQ (canvas.image.getPixelAt (95, 20).getAlpha(), 0);
}

TEST (Field, IsBorderlessWithWarmTextAndRoomForAnIcon)
{
    for (const bool withIcon : { true, false })
    {
        juce::TextEditor field;
        vesk::styleField (field, "Search presets", withIcon);
        // The extra left indent with an icon leaves room to draw the icon inside the field.
        EXPECT_EQ (field.getLeftIndent(), withIcon ? 32 : 10);
        EXPECT_EQ (field.getTopIndent(), 7);
        EXPECT_EQ (field.getTextToShowWhenEmpty(), "Search presets");
        for (const int id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                              juce::TextEditor::focusedOutlineColourId })
            EXPECT_TRUE (field.findColour (id).isTransparent()) << std::hex << id;
        EXPECT_EQ (hex (field.findColour (juce::TextEditor::textColourId)), hex (palette::warmCream));
        EXPECT_EQ (hex (field.findColour (juce::TextEditor::highlightColourId)),
                   hex (palette::paper.withAlpha ((juce::uint8) 0x33)));
        EXPECT_EQ (hex (field.findColour (juce::CaretComponent::caretColourId)), hex (palette::warmCream));

        const auto font = field.getFont();
        // Name, style and height together pin the exact face, not just a similar font.
        EXPECT_EQ (font.getTypefaceName(), "Barlow Condensed");
        EXPECT_EQ (font.getTypefaceStyle(), "SemiBold");
        EXPECT_NEAR (font.getHeightInPoints(), 15.0f, 1e-3f);

        // Text typed later and text already there both use it.
        field.setText ("Warm");
        // Appends at the caret, which sits after "Warm" once the text is set, giving "Warm bus".
        field.insertTextAtCaret (" bus");
        EXPECT_EQ (field.getText(), "Warm bus");
        // The font must still hold after new text is inserted, not only for the text already
        // present when the field was styled.
        EXPECT_NEAR (field.getFont().getHeightInPoints(), 15.0f, 1e-3f);
    }
}

// The top bar's tool key in each of its states: fill, hover outline, label colour and the press
// offset, for text keys and glyph keys.

#include "style/ToolKey.h"
#include "style/Palette.h"

#include "tests/support/RecordingGraphics.h"

#include <gtest/gtest.h>

namespace
{
namespace palette = vesk::palette;
using ostrel::test::DrawnOp;
using ostrel::test::RecordingGraphics;

// Re-exports the protected paintButton and inherits the constructors, so a test can paint a key
// straight into a recording canvas without any window or look-and-feel round trip.
struct ProbeKey : vesk::parts::ToolKey
{
    using vesk::parts::ToolKey::paintButton;
    using vesk::parts::ToolKey::ToolKey;
};

// One paint call reduced to what the tests check: whether the lit fill and the hover outline were
// drawn, and the colour, top and count of the label's drawing operations.
struct Painted
{
    bool creamFill = false;
    bool hoverOutline = false;
    juce::Colour label;
    float labelTop = 0.0f; // of the first thing drawn in the label colour
    // Counts every operation that is neither the fill nor the outline, so a test can tell that a
    // label was drawn at all.
    int labelOps = 0;
};

// Sorts the recorded operations in order. A warmCream path covering exactly 0, 0, 40, 22 is the
// fill, so keys must be sized 40 by 22. Any warm3 path is the outline. Every other glyph or path
// counts as label. The fill and outline tests come first so neither is mistaken for the label.
Painted paint (ProbeKey& key, bool highlighted, bool down)
{
    RecordingGraphics canvas (60, 30);
    key.paintButton (canvas.g, highlighted, down);

    Painted result;
    for (const auto& op : canvas.ops())
    {
        if (op.kind == DrawnOp::Kind::path && op.colour == palette::warmCream &&
            op.bounds == juce::Rectangle<float> (0, 0, 40, 22))
            result.creamFill = true;
        else if (op.kind == DrawnOp::Kind::path && op.colour == palette::warm3)
            result.hoverOutline = true;
        else if (op.kind == DrawnOp::Kind::glyph || op.kind == DrawnOp::Kind::path)
        {
            // The post-increment keeps the colour and top of only the first label operation; later
            // ones are only counted.
            if (result.labelOps++ == 0)
            {
                result.label = op.colour;
                result.labelTop = op.bounds.getY();
            }
        }
    }
    return result;
}

const juce::Colour kDimmedLabel = palette::warm7.withAlpha ((juce::uint8) 89); // 0.35 of 255
// A disabled lit key dims its warm0 label to the same alpha that a disabled unlit key applies to
// warm7.
const juce::Colour kDimmedLitLabel = palette::warm0.withAlpha ((juce::uint8) 89);
} // namespace

// A key is lit only when it shows its toggle state and is on: "COPY toggled on" has showsToggle
// false and draws like a plain key. A disabled key gets no hover outline even when highlighted,
// and a disabled lit key keeps its fill.
TEST (ToolKey, StatesSetFillOutlineAndLabelColour)
{
    const struct
    {
        const char* name;
        bool showsToggle;
        bool on;
        bool enabled;
        bool highlighted;
        bool creamFill;
        bool hoverOutline;
        juce::Colour label;
    } cases[] = {
        { "plain", false, false, true, false, false, false, palette::warm7 },
        { "plain under the mouse", false, false, true, true, false, true, palette::warm7 },
        { "A lit", true, true, true, false, true, false, palette::warm0 },
        { "A lit under the mouse", true, true, true, true, true, false, palette::warm0 },
        { "A off under the mouse", true, false, true, true, false, true, palette::warm7 },
        { "COPY toggled on", false, true, true, false, false, false, palette::warm7 },
        { "COPY toggled on under the mouse", false, true, true, true, false, true, palette::warm7 },
        { "disabled under the mouse", false, false, false, true, false, false, kDimmedLabel },
        { "disabled lit", true, true, false, true, true, false, kDimmedLitLabel },
    };
    // Each case runs twice, once as a text key and once with a glyph, so both ways of drawing the
    // label must follow the same colour rules.
    for (const auto& c : cases)
        for (const char* glyph : { (const char*) nullptr, "\xe2\x86\xb6" })
        {
            ProbeKey key (c.showsToggle ? "A" : "COPY", c.showsToggle);
            key.glyph = glyph;
            key.setSize (40, 22);
            key.setToggleState (c.on, juce::dontSendNotification);
            key.setEnabled (c.enabled);

            // Painted up only; the press offset is tested on its own below.
            const auto painted = paint (key, c.highlighted, false);
            const auto name = std::string (c.name) + (glyph != nullptr ? " (glyph)" : " (text)");
            EXPECT_EQ (painted.creamFill, c.creamFill) << name;
            EXPECT_EQ (painted.hoverOutline, c.hoverOutline) << name;
            // Asserted, so that the colour check never compares against Painted's default colour
            // when no label was drawn.
            ASSERT_GT (painted.labelOps, 0) << name;
            EXPECT_EQ (painted.label, c.label) << name;
        }
}

TEST (ToolKey, AnEnabledKeysLabelDropsOnePixelWhileDown)
{
    for (const bool enabled : { true, false })
        for (const char* glyph : { (const char*) nullptr, "\xe2\x80\xb9", "\xe2\x98\xb0" })
        {
            ProbeKey key ("SAVE", false);
            key.glyph = glyph;
            key.setSize (40, 22);
            key.setEnabled (enabled);
            const auto up = paint (key, true, false);
            const auto down = paint (key, true, true);
            // The down state must move the label's top by exactly one pixel on an enabled key and
            // not at all on a disabled one, for text keys and glyph keys alike.
            EXPECT_NEAR (down.labelTop - up.labelTop, enabled ? 1.0f : 0.0f, 1e-4f)
                << (enabled ? "enabled" : "disabled") << (glyph != nullptr ? " glyph key" : " text key");
        }
}

TEST (ToolKey, ATextKeyCentresItsLabelAndAGlyphKeyDrawsItsGlyph)
{
    ProbeKey save ("SAVE", false);
    save.setSize (40, 22);
    RecordingGraphics canvas (60, 30);
    save.paintButton (canvas.g, false, false);
    EXPECT_EQ (canvas.textIn (palette::warm7), "SAVE");
    const auto glyphs = canvas.opsIn (palette::warm7);
    // One glyph operation per letter of "SAVE", all in the unlit label colour.
    ASSERT_EQ (glyphs.size(), 4u);
    // Centred on x = 20 within a pixel or two of side bearing.
    const auto left = glyphs.front().bounds.getX();
    EXPECT_GT (left, 4.0f);
    EXPECT_LT (left, 14.0f);

    ProbeKey menu ("menu", false);
    menu.glyph = "\xe2\x98\xb0";
    menu.setSize (40, 22);
    RecordingGraphics glyphCanvas (60, 30);
    menu.paintButton (glyphCanvas.g, false, false);
    // The recorder may report the symbol as text or as bare paths, so either is accepted; what
    // must never appear is the text "menu".
    EXPECT_TRUE (glyphCanvas.textIn (palette::warm7).isEmpty() ||
                 glyphCanvas.textIn (palette::warm7) == juce::String (juce::CharPointer_UTF8 ("\xe2\x98\xb0")))
        << "the glyph replaces the text \"menu\"";
    EXPECT_FALSE (glyphCanvas.opsIn (palette::warm7).empty());
}

// Checks the defaults a freshly built key carries: no glyph, a glyph size of 15 and the toggle
// display taken from the constructor's second argument.
TEST (ToolKey, ShowsThePointingHand)
{
    ProbeKey key ("B", true);
    EXPECT_TRUE (key.getMouseCursor() == juce::MouseCursor::PointingHandCursor);
    EXPECT_EQ (key.glyph, nullptr);
    EXPECT_EQ (key.glyphSize, 15.0f);
    EXPECT_TRUE (key.showsToggleState);
}

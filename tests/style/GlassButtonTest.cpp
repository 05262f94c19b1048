// The glass button as a component: the area it hands to the glass painter and what it reads as
// its enabled state. The painter's colours are the editor tests' business.

#include "style/GlassButton.h"
#include "style/Palette.h"
#include "style/Typefaces.h"

#include "tests/support/RecordingGraphics.h"

#include <gtest/gtest.h>

namespace
{
using ostrel::test::DrawnOp;
using ostrel::test::RecordingGraphics;

// Inherits GlassButton's constructors and makes its protected paintButton callable, so a test can
// paint without a peer or a window.
struct ProbeButton : vesk::GlassButton
{
    using vesk::GlassButton::GlassButton;
    using vesk::GlassButton::paintButton;
};

// The first thing drawn is the fill, a rounded rectangle over the whole area.
juce::Rectangle<float> paintedArea (const RecordingGraphics& canvas)
{
    // Returns an empty rectangle when no path was drawn. A missing fill then shows up as a failed
    // comparison instead of a crash.
    const auto paths = canvas.opsOf (DrawnOp::Kind::path);
    return paths.empty() ? juce::Rectangle<float>() : paths.front().bounds;
}
} // namespace

TEST (GlassButton, PaintsOnePixelInsideItsBoundsWithFourteenPixelText)
{
    // A 120 × 30 button fills (1, 1, 118, 28), one pixel in on every side. At 2 × 2 and smaller
    // the inset leaves nothing, and the size is clamped at zero.
    const struct
    {
        int width;
        int height;
        juce::Rectangle<float> area;
    } cases[] = {
        { 120, 30, { 1, 1, 118, 28 } },
        { 2, 2, { 1, 1, 0, 0 } },
        { 1, 1, { 1, 1, 0, 0 } }, // never a negative size
        { 0, 0, { 1, 1, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        ProbeButton button ("LOAD");
        button.setSize (c.width, c.height);
        RecordingGraphics canvas (130, 40);
        button.paintButton (canvas.g, false, false);
        EXPECT_EQ (paintedArea (canvas), c.area) << c.width << " x " << c.height;
    }

    ProbeButton button ("LOAD");
    button.setSize (120, 30);
    RecordingGraphics canvas (130, 40);
    button.paintButton (canvas.g, false, false);
    const auto glyphs = canvas.opsOf (DrawnOp::Kind::glyph);
    // One glyph per letter of "LOAD".
    ASSERT_EQ (glyphs.size(), 4u);
    EXPECT_NEAR (glyphs.front().fontHeight, vesk::uiFont (2, 14.0f, 0.08f).getHeight(), 1e-4f);
}

TEST (GlassButton, IsDrawnDisabledInsideADisabledParent)
{
    juce::Component parent;
    ProbeButton button ("DELETE");
    parent.addAndMakeVisible (button);
    button.setBounds (0, 0, 120, 30);

    const auto fillAlpha = [&button]
    {
        RecordingGraphics canvas (130, 40);
        button.paintButton (canvas.g, false, false);
        const auto paths = canvas.opsOf (DrawnOp::Kind::path);
        return paths.empty() ? -1 : (int) paths.front().colour.getAlpha();
    };

    EXPECT_EQ (fillAlpha(), 15) << "plain: paper at 0.06";
    parent.setEnabled (false);
    // The button stays enabled itself. It reads as disabled only through its parent.
    ASSERT_TRUE (button.isEnabled() == false);
    EXPECT_EQ (fillAlpha(), 6) << "disabled: 0.4 x 0.06";
    parent.setEnabled (true);
    EXPECT_EQ (fillAlpha(), 15);
}

TEST (GlassButton, TheOwnersFlagsChooseTheFill)
{
    ProbeButton button ("KEEP OPEN");
    button.setSize (120, 30);
    EXPECT_FALSE (button.accent);
    EXPECT_FALSE (button.lit);

    const auto fill = [&button]
    {
        RecordingGraphics canvas (130, 40);
        button.paintButton (canvas.g, false, false);
        return canvas.opsOf (DrawnOp::Kind::path).front().colour;
    };
    button.lit = true;
    // 0.16 × 255 = 40.8, which rounds to 41.
    EXPECT_EQ (fill().getAlpha(), 41) << "lit: paper at 0.16";
    button.lit = false;
    button.accent = true;
    EXPECT_TRUE (fill().isOpaque()) << "accent: the accent colour";
}

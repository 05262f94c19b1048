/*
 * Paints the top bar's keys: a filled cream face while a toggle-showing key is on, a thin warm
 * outline on hover while enabled, nothing otherwise, then a glyph or a centred label whose colour
 * follows the state. drawGlyph is static and takes its glyph and size as arguments; it prefers the
 * system symbol face and falls back to drawnGlyph's outlines.
 */
#include "style/ToolKey.h"

#include "style/PaintHelpers.h"
#include "style/Palette.h"
#include "style/ToolGlyphs.h"
#include "style/Typefaces.h"

namespace vesk::parts
{
namespace
{
constexpr float kCorner = 3.0f;
constexpr float kDisabledOpacity = 0.35f;
constexpr int kCentred = 1; // drawLabel's align
} // namespace

ToolKey::ToolKey (const juce::String& name, bool showsToggle)
    : juce::Button (name)
    , showsToggleState (showsToggle)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void ToolKey::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const bool enabled = isEnabled();
    // Keys that do not show their toggle state paint the same whether toggled or not.
    const bool on = showsToggleState && getToggleState();

    if (on)
    {
        g.setColour (palette::warmCream);
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, kCorner);
    }
    else if (highlighted && enabled)
    {
        g.setColour (palette::warm3);
        g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), kCorner, 1.0f);
    }

    auto colour = on ? palette::warm0 : palette::warm7;
    if (!enabled)
        colour = colour.withMultipliedAlpha (kDisabledOpacity);

    // A pressed enabled key shifts its content down one pixel; a disabled one never moves.
    const float offset = down && enabled ? 1.0f : 0.0f;
    if (glyph != nullptr)
        drawGlyph (g, { 0.0f, offset, w, h }, colour, glyph, glyphSize);
    else
        drawLabel (g, getButtonText(), w / 2.0f, offset, h, kCentred, uiFont (1, 11.0f, 0.08f), colour);
}

void ToolKey::drawGlyph (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, const char* glyph,
                         float glyphSize)
{
    g.setColour (colour);
    const auto text = glyph != nullptr ? juce::String (juce::CharPointer_UTF8 (glyph)) : juce::String();
    const auto face = symbolTypeface();

    // The drawn outline is used only when no symbol face exists or it lacks a character; if
    // drawnGlyph has no shape for the text, the text is still drawn in whatever font is at hand.
    if (face == nullptr || !typefaceCovers (*face, text))
    {
        const auto outline = drawnGlyph (text, glyphSize);
        if (!outline.isEmpty())
        {
            g.fillPath (outline, juce::AffineTransform::translation (area.getCentre()));
            return;
        }
    }

    g.setFont (face != nullptr ? juce::Font (face).withHeight (glyphSize) : juce::Font (glyphSize));
    g.drawText (text, area, juce::Justification::centred, false);
}
} // namespace vesk::parts

/*
 * Draws the glass panel behind popup menus and the engraved capitals of their rows and headers.
 * The panel's fills are clipped to a rounded shape inside a saved graphics state, and the two
 * outlines are drawn after that state is restored, so they are not clipped.
 */
#include "style/MenuDrawing.h"

#include "style/Palette.h"
#include "style/Typefaces.h"

namespace vesk
{
namespace
{
constexpr float kCorner = 6.0f;
constexpr float kTracking = 0.12f;
// The engraving: black at this share of the text colour's own opacity.
constexpr float kEdgeOpacity = 0.55f;
} // namespace

void drawGlassPanel (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto x = area.getX();
    const auto y = area.getY();
    const auto w = area.getWidth();
    const auto h = area.getHeight();

    {
        const juce::Graphics::ScopedSaveState clipped (g);
        juce::Path shape;
        shape.addRoundedRectangle (x + 1.0f, y + 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f),
                                   kCorner);
        g.reduceClipRegion (shape);

        g.setGradientFill (juce::ColourGradient::vertical (palette::warm2.withAlpha ((juce::uint8) 0xd9), y,
                                                           palette::warm1.withAlpha ((juce::uint8) 0xe6), y + h));
        g.fillRect (area);

        // Scan lines on every other row, starting one pixel below the top.
        g.setColour (palette::paper.withAlpha ((juce::uint8) 0x06));
        // With a height of 5 the lines fall on y + 1 and y + 3.
        for (float v = y + 1.0f; v < y + h; v += 2.0f)
            g.fillRect (x, v, w, 1.0f);

        // A linear gradient from the top-left corner to a point set by width alone, so the sheen's
        // slope stays the same as the panel grows taller.
        juce::ColourGradient sheen (palette::paper.withAlpha ((juce::uint8) 0x14), x, y,
                                    palette::paper.withAlpha ((juce::uint8) 0x00), x + 0.4f * w, y + 0.28f * w, false);
        sheen.addColour (0.55, palette::paper.withAlpha ((juce::uint8) 0x05));
        g.setGradientFill (sheen);
        g.fillRect (area);

        g.setColour (palette::paper.withAlpha ((juce::uint8) 0x54));
        g.fillRect (x + 4.0f, y + 1.0f, w - 8.0f, 1.0f);
    }

    g.setColour (palette::warm0);
    // The outer outline at a 0.5 px inset with radius 6.5 and the inner one at 1.5 px with radius
    // 5.5 keep the same corner centres as the 6 px clip at 1 px.
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 6.5f, 1.0f);
    g.setColour (palette::paper.withAlpha ((juce::uint8) 0x21));
    g.drawRoundedRectangle (x + 1.5f, y + 1.5f, juce::jmax (w - 3.0f, 0.0f), juce::jmax (h - 3.0f, 0.0f), 5.5f, 1.0f);
}

void drawEngravedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                       juce::Justification justification, juce::Colour colour, float height)
{
    const auto capitals = text.toUpperCase();
    g.setFont (uiFont (2, height, kTracking));

    // The dark copy scales with the text's own alpha: opaque text gives 0.55, text at alpha 140
    // about 0.30.
    const auto edgeAlpha = juce::jlimit (0.0f, 1.0f, kEdgeOpacity * (float) colour.getAlpha() / 255.0f);
    g.setColour (juce::Colours::black.withAlpha (edgeAlpha));
    g.drawText (capitals, area.translated (0.0f, -1.0f), justification, true);

    g.setColour (colour);
    g.drawText (capitals, area, justification, true);
}
} // namespace vesk

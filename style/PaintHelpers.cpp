#include "style/PaintHelpers.h"

namespace vesk
{
namespace
{
// Up to this radius a shadow is hard: the blur would round it to nothing anyway.
constexpr float kHardShadowRadius = 0.5f;
// Room left around a blurred frame so that its outer edge never shows through the path.
constexpr float kFrameMargin = 4.0f;

void fillShadow (juce::Graphics& g, const juce::Path& shape, juce::Colour colour, float radius)
{
    if (radius <= kHardShadowRadius)
    {
        g.setColour (colour);
        g.fillPath (shape);
        return;
    }
    juce::DropShadow (colour, juce::roundToInt (radius), {}).drawForPath (g, shape);
}
} // namespace

void drawPathShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float dx, float dy, float radius)
{
    auto moved = path;
    moved.applyTransform (juce::AffineTransform::translation (dx, dy));
    fillShadow (g, moved, colour, radius);
}

void drawInnerShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float dx, float dy, float radius)
{
    const auto reach = std::abs (dx) + std::abs (dy) + 2.0f * radius + kFrameMargin;
    const auto bounds = path.getBounds();

    // Everything outside the path out to `reach` beyond its bounds: moved by the offset and
    // clipped to the path, its inner edge is the shadow along the edges facing against it.
    juce::Path frame;
    frame.addRectangle (bounds.getX() - reach, bounds.getY() - reach,
                        juce::jmax (bounds.getWidth() + 2.0f * reach, 0.0f),
                        juce::jmax (bounds.getHeight() + 2.0f * reach, 0.0f));
    frame.addPath (path);
    frame.setUsingNonZeroWinding (false);
    frame.applyTransform (juce::AffineTransform::translation (dx, dy));

    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (path);
    fillShadow (g, frame, colour, radius);
}

void drawLabel (juce::Graphics& g, const juce::String& text, float x, float y, float height, int align,
                const juce::Font& font, juce::Colour colour)
{
    const auto width = font.getStringWidthFloat (text);
    if (align == 1)
        x -= width / 2.0f;
    else if (align != 0)
        x -= width;

    g.setFont (font);
    g.setColour (colour);
    // A little slack so that rounding of the measured width never drops the last glyph.
    constexpr float kSlack = 4.0f;
    g.drawText (text, juce::Rectangle<float> (x, y, width + kSlack, height), juce::Justification::centredLeft, false);
}
} // namespace vesk

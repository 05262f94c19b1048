#pragma once

#include <juce_graphics/juce_graphics.h>

// Painting functions the views share: shadows cast by a path and labels placed by an anchor
// point. They keep nothing between calls; message thread, inside paint calls.
namespace vesk
{
// The path's shadow moved by (dx, dy): filled flat when radius is at most 0.5 px, else blurred
// with that radius (rounded to whole pixels).
void drawPathShadow (juce::Graphics&, const juce::Path& path, juce::Colour colour, float dx, float dy, float radius);

// A shadow cast inwards onto the inside of the path, as if the path were a hole in a surface lit
// from the side opposite (dx, dy): a positive dy darkens the top inside edge. Nothing is drawn
// outside the path.
void drawInnerShadow (juce::Graphics&, const juce::Path& path, juce::Colour colour, float dx, float dy, float radius);

// One line of text, vertically centred in (y, height), whose left edge (align 0), centre (1) or
// right edge (2) lies at x. Never shortened.
void drawLabel (juce::Graphics&, const juce::String& text, float x, float y, float height, int align,
                const juce::Font& font, juce::Colour colour);
} // namespace vesk

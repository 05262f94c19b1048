#pragma once

#include "tools/artwork/Layout.h"

#include <juce_graphics/juce_graphics.h>

// The panel's artwork, drawn in design units through a scale of 1 or 2 pixels per unit, so that
// the 2x set is drawn at its own resolution and not enlarged.
namespace ostrel::artwork
{
// Knob pointers turn over 300 degrees, from lower left at the minimum to lower right at the
// maximum: the angle in radians, clockwise from straight up, of a position from 0 to 1.
float knobAngle (float position);

// The pointer of a chicken-head knob pointing straight up, its pivot at the origin, in units of
// the knob's radius.
juce::Path chickenHeadOutline();

// The whole panel with every lamp unlit; opaque, 1000 x 460 units.
juce::Image drawBackground (int scale);

// A lamp in its box, in panel coordinates; the background draws every lamp unlit with this, and
// the lit frames draw over a copy of the background with it.
void drawLamp (juce::Graphics& g, const Part& lamp, bool lit);

// The two-frame strip of a lamp: frame 0 the background under its box, pixel for pixel, frame 1
// the same with the lamp lit.
juce::Image lampStrip (const Part& lamp, const juce::Image& background, int scale);

// A knob's filmstrip, frame 0 at the minimum, transparent around the knob; and its shadow, the
// size of its shadow box.
juce::Image knobStrip (const Part& knob, int scale);
juce::Image knobShadow (const Part& knob, int scale);

// The maker's mark in a unit square: a rounded badge and the chevron set into it.
void makerMark (juce::Path& badge, juce::Path& chevron);

// The five logos, as SVG text.
struct Logo
{
    const char* fileName;
    juce::String svg;
};
std::vector<Logo> logos();
} // namespace ostrel::artwork

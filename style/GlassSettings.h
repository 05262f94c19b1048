#pragma once

#include <juce_graphics/juce_graphics.h>

// The process-wide settings of the glass views: the accent fill of primary buttons and the
// opacity of the warm tint over the blurred backdrop. The last editor constructed decides them.
// Message thread only.
namespace vesk
{
// Amber until an editor sets its own.
juce::Colour& accentColour();
void setAccentColour (juce::Colour colour);

// 0.55 until an editor sets its own; always within 0..1.
float glassAlpha();
void setGlassAlpha (float value);

// Warm0 on a light accent, white on a dark one, by the accent's perceived brightness; without an
// argument, for the process-wide accent.
juce::Colour textOnAccent (juce::Colour accent);
juce::Colour textOnAccent();
} // namespace vesk

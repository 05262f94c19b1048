#pragma once

#include <juce_graphics/juce_graphics.h>

// The two pieces every popup menu is drawn from: the dark glass of the window and the engraved
// capitals of its rows and headers. Message thread, inside paint calls.
namespace vesk
{
// The menu window's glass: a warm dark gradient with faint scan lines, a diagonal sheen and a
// lit top edge, clipped to corners of 6 px, with a dark outer and a faint light inner outline.
void drawGlassPanel (juce::Graphics&, juce::Rectangle<float> area);

// One line of text in capitals in uiFont (2, height, 0.12), over a dark copy one pixel higher
// (the engraving); shortened with an ellipsis when it does not fit the area.
void drawEngravedText (juce::Graphics&, const juce::String& text, juce::Rectangle<float> area,
                       juce::Justification justification, juce::Colour colour, float height);
} // namespace vesk

#pragma once

#include <juce_graphics/juce_graphics.h>

// The symbols of the top bar's keys (‹ › ⟲ ↶ ↷ ☰) come from a system symbol face that is not
// embedded. These helpers pick that face and, where no face has a symbol, supply an outline of
// our own, so that a key never shows a missing-glyph box. Message thread.
namespace vesk::parts
{
// "Segoe UI Symbol" where the system has it, else vesk::symbolTypeface(); null when neither.
juce::Typeface::Ptr glyphTypeface();

// Whether the face draws every character of the text as a glyph of its own rather than its
// missing-glyph box.
bool typefaceCovers (juce::Typeface&, const juce::String& text);

// Our outline of one of the top bar's symbols for a font height of size px, centred on (0, 0);
// empty for any other text.
juce::Path drawnGlyph (const juce::String& glyph, float size);
} // namespace vesk::parts

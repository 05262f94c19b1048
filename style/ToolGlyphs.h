#pragma once

#include <juce_graphics/juce_graphics.h>

// The symbols of the top bar's keys (‹ › ⟲ ↶ ↷ ☰) come from the system's symbol face
// (vesk::symbolTypeface), which is not embedded; where no face has a symbol, these outlines of our
// own stand in, so that a key never shows a missing-glyph box. Message thread.
namespace vesk::parts
{
// Our outline of one of the top bar's symbols for a font height of size px, centred on (0, 0);
// empty for any other text.
juce::Path drawnGlyph (const juce::String& glyph, float size);
} // namespace vesk::parts

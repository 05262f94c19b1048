#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The glass views' shared drawing: buttons, text fields and the recessed well behind them.
// Message thread, inside paint calls (styleField when a view is built).
namespace vesk
{
// A glass key with centred capital text in uiFont (2, textHeight, 0.08). An accent key is filled
// with the accent colour (lighter under the mouse, darker while down); a plain one with faint
// paper, stronger when lit. The text drops a pixel while down; a disabled key is drawn at 40 %.
void drawGlassButton (juce::Graphics&, juce::Rectangle<float> area, const juce::String& text, bool highlighted,
                      bool down, bool enabled, bool accent, bool lit, float textHeight);
// The accent key filled with the given colour rather than the process-wide accent.
void drawGlassButton (juce::Graphics&, juce::Rectangle<float> area, const juce::String& text, bool highlighted,
                      bool down, bool enabled, juce::Colour accent, float textHeight);

// A borderless text field in the glass look, its placeholder in a dim warm tone; withIcon leaves
// room on the left for a search icon the owner draws. The owner paints the well behind it.
void styleField (juce::TextEditor& field, const juce::String& placeholder, bool withIcon);

// The dark recessed well behind a field or a list.
void drawWell (juce::Graphics&, juce::Rectangle<float> area);
} // namespace vesk

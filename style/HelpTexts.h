#pragma once

#include <juce_core/juce_core.h>

// The one-line help of every front-panel control, keyed by parameter id, so that the panel's
// tooltips and the editor's menus show the same words: the label in capitals, " · " and a short
// sentence ("DRIVE · how hard the tube stage works: warmth, density, harmonics").
namespace kelvra::ui
{
// The help of a set-A parameter id, "os", "delta" or "clip" (the clip lamp); a set-B band id
// ("lowBoost2") gives the help of its set-A partner. Anything else gives an empty text; ids are
// case-sensitive. Built on first use, safe from any thread.
juce::String helpText (const juce::String& parameterId);

// label + " · " + help; an absent part counts as empty, the separator is always there.
juce::String joinHelp (const juce::String& label, const juce::String& help);
} // namespace kelvra::ui

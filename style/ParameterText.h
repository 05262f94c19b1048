#pragma once

#include <juce_core/juce_core.h>

class OstrelProcessor;

namespace kelvra::ui
{
// The current value text of the parameter ("+2.0 dB"), or "?" when the processor has no
// parameter of that id. Message thread.
juce::String parameterText (const OstrelProcessor&, const juce::String& parameterId);
} // namespace kelvra::ui

#pragma once

#include <juce_core/juce_core.h>

namespace kelvra::presets
{
// "bypass", "delta" and "os" belong to the session, not to a sound: presets and A/B slots never
// store them and loads never change them.
const juce::StringArray& sessionParameterIds();

// Exact comparison.
bool isSessionParameter (const juce::String& paramId);
} // namespace kelvra::presets

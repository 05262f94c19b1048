#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Between a preset's stored values (real parameter values under parameter ids) and the
// parameters themselves. Session parameters are never read nor written here. Message thread.
namespace kelvra::presets
{
// Every non-session parameter's current value in real units, snapped to a legal value: what a
// preset file or an A/B slot keeps.
juce::NamedValueSet captureValues (juce::AudioProcessorValueTreeState& tree);

// The real value a load gives the parameter: the stored value when it is there and a finite
// number (or a text or boolean that reads as one), else the default; clamped to the range.
float targetValue (const juce::RangedAudioParameter& parameter, const juce::NamedValueSet& values);

// targetValue for every non-session parameter: the complete set a load of these values gives.
juce::NamedValueSet resolveValues (juce::AudioProcessorValueTreeState& tree, const juce::NamedValueSet& values);

// Sets every non-session parameter whose target differs from its value by more than 1e-6 of its
// normalised range, each inside its own change gesture, and gives the number set.
int applyValues (juce::AudioProcessorValueTreeState& tree, const juce::NamedValueSet& values);

// The number of parameters applyValues would set.
int countChangedParameters (juce::AudioProcessorValueTreeState& tree, const juce::NamedValueSet& values);
} // namespace kelvra::presets

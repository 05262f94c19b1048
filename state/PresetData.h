#pragma once

#include <juce_core/juce_core.h>

namespace kelvra
{
struct PresetMeta
{
    juce::String category { "User" };
    juce::StringArray tags; // lower case
    juce::String description;
};

// One preset in memory, as a preset file holds it: values are real parameter values (choice
// indices, knob positions, dB) under their parameter ids.
struct PresetData
{
    juce::String name;
    PresetMeta meta;
    juce::NamedValueSet values;
};
} // namespace kelvra

#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace kelvra
{
// One stored value of a factory preset, in the parameter's real units: a choice index for the
// frequency and choice parameters, 0 or 1 for a switch, 0 to 10 for a knob, dB for "output".
struct ParamValue
{
    const char* paramId;
    float value;
};

// A parameter that a preset does not name loads its default, so every preset starts from the
// defaults and stores only what it changes.
struct FactoryPreset
{
    juce::String category;
    juce::String name;
    std::vector<ParamValue> values;
    juce::String description;
    juce::StringArray tags;
};

struct FactoryPresetEntry
{
    FactoryPreset preset;
    bool quickStart;
};

// A tile of the quick-start view.
struct QuickStartPreset
{
    juce::String title; // the name in capitals
    juce::String description;
    juce::String name;
};

// The compiled-in presets and the lists derived from them. Each list is built once on first use
// and never changes, so references to them stay valid until the module unloads.
namespace presets
{
// The 38 table rows, grouped by category in category order.
const std::vector<FactoryPresetEntry>& factoryPresetTable();

// "Vocals", "Drums", "Bass", "Instruments", "Mix Bus", "Mastering", "Colour".
const juce::StringArray& factoryCategories();

// "Init" at position 0, then the table rows by category: 39 entries. Host programs, stepping
// and the browser address presets by their position here.
const std::vector<FactoryPreset>& factoryPresets();

// The six quick-start tiles, in table order.
const std::vector<QuickStartPreset>& quickStartPresets();

// Position in factoryPresets() of the first preset of exactly that name, or -1.
int factoryIndexOf (const juce::String& name);

// The preset's stored values as doubles under their parameter ids, in table order.
juce::NamedValueSet factoryValues (const FactoryPreset& preset);

// Every distinct tag of the factory presets, sorted ignoring case.
juce::StringArray allFactoryTags();
} // namespace presets
} // namespace kelvra

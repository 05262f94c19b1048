#pragma once

#include "browser/PresetBrowser.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// The presets as the browser and the quick-start view list them: every factory preset and every
// readable user preset file, with the values a load of each would give and a one-line summary of
// them. Message thread.
namespace kelvra::ui
{
// One preset as the library describes it.
struct PresetListEntry
{
    bool user = false;
    int index = 0;   // position in its source list, counted before any preset is skipped
    juce::String id; // factory preset name, or the user preset file's name without extension
    juce::String category;
    juce::String description;
    juce::StringArray tags;
    bool hidden = false; // a factory preset in "hiddenPresets"; never a user preset
    int tileIndex = -1;  // position in the quick-start list, -1 for none
    // Real (unnormalised) value of every non-session parameter: the complete result of a load.
    juce::NamedValueSet values;

    // The stored value under that id, or the default when the id is empty or absent.
    float value (const juce::String& parameterId, float defaultValue) const;
};

// Factory presets in library order (hidden ones only while "showHiddenPresets" is on), then the
// user preset files in their listing order; a file that cannot be read is left out. Lists the
// folder and reads the settings at each call, and reads every file that changed since the last
// (see forgetReadPresetFiles); the parameters give the values a load sets.
std::vector<PresetListEntry> presetEntries (juce::AudioProcessorValueTreeState& parameters);

// Builds keep what they read from each user preset file and read it again only once it has
// changed. This forgets it all, so that the next build reads every file as the first one in a
// session does; for benchmarks.
void forgetReadPresetFiles();

// One browser row per entry, in the same order.
std::vector<vesk::PresetBrowser::Item> presetItems (const std::vector<PresetListEntry>& entries);

// "LOW +4 -2.5 · MID · HIGH +3 · AIR 2 · DRIVE 3.0": the parts of the first band set that do
// anything (above 0.05), then always the drive with one decimal.
juce::String settingsSummary (const PresetListEntry& entry);

// One decimal place, then trailing zeros and a trailing point dropped: 4.0 gives "4".
juce::String formatAmount (float value);

// "CLEAN", "TUBE" or "IRON": the stage rounded half to even and clamped to 0..2.
juce::String stageName (const PresetListEntry& entry);
} // namespace kelvra::ui

#pragma once

#include <juce_core/juce_core.h>

// The preset keys and the three lists kept in the settings file. Keys compare exactly.
// Message thread; every write is saved at once. Every change of a list reads it from disk and
// writes it back in one step under the settings' lock between processes, so that changes that
// other processes make to it at the same moment are kept.
namespace kelvra::presets
{
// "U:" + name for a user preset, "F:" + name for a factory preset.
juce::String presetKey (bool isUser, const juce::String& name);

// A list stored as lines joined with "\n"; reading drops blank lines but keeps the spaces
// around any text.
juce::StringArray readList (const juce::String& settingsKey);
void writeList (const juce::String& settingsKey, const juce::StringArray& list);

// "favourites": preset keys in the user's order, without empties or repeats.
juce::StringArray favourites();
void setFavourites (const juce::StringArray& keys);
// Stars and unstars what the user changed from the list they saw to the one they want, on the
// list as it is now: the keys only in `wanted` are added at the end, those only in `seen` removed,
// and what other processes changed meanwhile stays.
void changeFavourites (const juce::StringArray& seen, const juce::StringArray& wanted);

// "recentPresets": newest first, no repeats, at most ten.
juce::StringArray recentKeys();
void addRecent (bool isUser, const juce::String& name);

// "hiddenPresets": plain names of factory presets other than "Init".
juce::StringArray hiddenPresets();
void setFactoryPresetHidden (const juce::String& name, bool hidden);

// Whether hidden factory presets are still listed and stepped to; off unless set.
bool showHiddenPresets();
void setShowHiddenPresets (bool show);

// Replaces the first occurrence of the old key by the new one, or removes it when the new key
// is empty or already listed. Renaming a key to itself leaves the list as it is.
void renameKeyInList (const juce::String& settingsKey, const juce::String& oldKey, const juce::String& newKey);
} // namespace kelvra::presets

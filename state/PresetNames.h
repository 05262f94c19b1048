#pragma once

#include <juce_core/juce_core.h>

namespace kelvra::presets
{
// The 22 device names that Windows refuses as file names: "CON", "PRN", "AUX", "NUL",
// "COM1" to "COM9", "LPT1" to "LPT9". Refused everywhere, so preset folders can be shared.
const juce::StringArray& reservedDeviceNames();

// Cleans a name the user typed into one that is safe as a file name in the presets folder:
// trimmed, without the characters "#@,;:<>*^|?\/ and the double quote, at most 128 characters,
// without trailing dots. Empty when nothing usable is left or the name is a device name.
// Only for names the user types: names read back from files are taken as they are.
juce::String sanitisePresetName (const juce::String& raw);
} // namespace kelvra::presets

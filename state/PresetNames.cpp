/*
 * Builds the reserved device names once and cleans names the user typed into preset file names,
 * returning empty for a device name.
 */
#include "state/PresetNames.h"

namespace kelvra::presets
{
const juce::StringArray& reservedDeviceNames()
{
    static const auto names = []
    {
        juce::StringArray result { "CON", "PRN", "AUX", "NUL" };
        for (int i = 1; i <= 9; ++i)
            result.add ("COM" + juce::String (i));
        for (int i = 1; i <= 9; ++i)
            result.add ("LPT" + juce::String (i));
        return result;
    }();
    return names;
}

juce::String sanitisePresetName (const juce::String& raw)
{
    auto name = juce::File::createLegalFileName (raw.trim()).trim();

    // Trimming after each dot removed stops a name like "a . ." from ending in a space.
    while (name.endsWithChar ('.'))
        name = name.dropLastCharacters (1).trimEnd();

    // Case is ignored here, so "con" is refused too.
    if (reservedDeviceNames().contains (name, true))
        return {};
    return name;
}
} // namespace kelvra::presets

#pragma once

#include <juce_core/juce_core.h>

namespace ostrel::test
{
// The temporary folder that HOME points at for the whole test program. Set before any test
// runs, so the settings file, the presets folder and the trash all live inside it.
juce::File tempHome();

// The desktop trash folder inside the temporary home, as the framework looks for it on Linux.
juce::File trashFolder();

// No settings values and no presets folder: the state of a first start.
void resetLibraryState();

// Writes the text byte for byte (no line-end conversion), creating the folders.
void writeRawText (const juce::File& file, const juce::String& text);
} // namespace ostrel::test

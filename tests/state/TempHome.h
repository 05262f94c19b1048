#pragma once

#include <juce_core/juce_core.h>

namespace ostrel::test
{
// The temporary folder that HOME points at for the whole test program. Set before any test
// runs, so the settings file, the presets folder and the trash all live inside it.
juce::File tempHome();

// The folder of trashed files of the home trash inside the temporary home; "info" beside it
// holds their info files.
juce::File trashFolder();

// Stops the home trash from being made while it lives: a file stands where its parent folder
// would be. Any trash there before is removed.
class BlockedTrash
{
public:
    BlockedTrash();
    ~BlockedTrash();

    BlockedTrash (const BlockedTrash&) = delete;
    BlockedTrash& operator= (const BlockedTrash&) = delete;
};

// No settings values and no presets folder: the state of a first start.
void resetLibraryState();

// Writes the text byte for byte (no line-end conversion), creating the folders.
void writeRawText (const juce::File& file, const juce::String& text);
} // namespace ostrel::test

#pragma once

#include "state/PresetData.h"

// User presets: the files "<name>.ostrel" directly in the folder "Presets" beside the settings
// file. Saving, renaming and deleting also keep the favourites and recent lists in step.
// Message thread.
namespace kelvra::presets
{
// Result codes of saveUserPresetFile.
namespace saveResult
{
constexpr int written = 0;
constexpr int nameTaken = 1;   // a preset of that name exists and overwriting was not asked
constexpr int emptyName = 2;   // nothing is left of the name after cleaning
constexpr int cannotWrite = 3; // the folder cannot be created or the file cannot be written
} // namespace saveResult

// The folder; not created here.
juce::File presetsFolder();

// The file of the user preset of that name, or an empty File when the name cannot be one: empty,
// "." or "..", with a "/" or "\", or any other name whose file would not lie directly in the
// presets folder. Names can come from host projects, so none may reach outside the folder. A
// name with a line break is none either: the lists could not keep its key.
juce::File userPresetFile (const juce::String& name);

// True when the file is the user preset file of its own name, that is a ".ostrel" file directly
// in the presets folder, compared as the file system compares paths.
bool isInPresetsFolder (const juce::File& file);

// The user preset files, in natural order of their names ignoring case ("Pad 2" before
// "Pad 10"); sub-folders are not searched, and names that are not strict UTF-8 or that hold a
// line break are skipped.
// Empty when the folder is missing. Temporary files of preset writes cut short, over an hour
// old, are removed on the way; younger ones may belong to a save under way in another instance.
juce::Array<juce::File> listUserPresetFiles();

// Saves under the cleaned name; on success outName receives it. See saveResult.
int saveUserPresetFile (const PresetData& data, bool overwrite, juce::String& outName);

// Renames the preset's file and the name inside it, and its keys in the lists. Gives the new
// cleaned name, or an empty text when nothing was renamed; the file is then as it was.
juce::String renameUserPresetFile (const juce::String& oldName, const juce::String& rawNewName);

// Why renameUserPresetFile refused, asked after it did so that the user can be told.
enum class RenameRefusal
{
    unusableName, // nothing is left of the name after cleaning, or no file can have it
    nameTaken,    // another user preset has the cleaned name
    notWritable,  // the presets folder takes no changes
    failed        // anything else: the preset has gone or cannot be read, or the system refused
};
RenameRefusal renameRefusal (const juce::String& oldName, const juce::String& rawNewName);

// Whether files can be made, moved and removed in the presets folder, as far as its permissions
// tell.
bool isPresetsFolderWritable();

// What a delete did with a user preset's file.
enum class Removal
{
    failed,        // there was no such preset, or it could not be removed
    movedToTrash,  // the user can get it back from the desktop trash
    deletedForGood // the trash could not take it, so it was deleted
};

// Whether the desktop has a trash for a deleted preset to go to: one that is there or can be
// made, on the presets folder's file system. Where it has none, a delete removes the file for
// good. Asked before a delete, so the user is told which it will be.
bool hasTrash();

// Moves the file to the desktop trash, or deletes it where the trash cannot take it, and drops
// its keys from the lists.
Removal removeUserPresetFile (const juce::String& name);

// removeUserPresetFile, false when it failed.
bool deleteUserPresetFile (const juce::String& name);
} // namespace kelvra::presets

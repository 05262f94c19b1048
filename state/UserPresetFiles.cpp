#include "state/UserPresetFiles.h"

#include "state/PresetFile.h"
#include "state/PresetLists.h"
#include "state/PresetNames.h"
#include "state/SettingsStore.h"

#include <algorithm>

namespace kelvra::presets
{
namespace
{
const juce::String extension { ".ostrel" };
const juce::String favouritesKey { "favourites" };
const juce::String recentKey { "recentPresets" };

bool isExistingFile (const juce::File& file)
{
    return file != juce::File() && file.existsAsFile();
}

void renameUserKeys (const juce::String& oldName, const juce::String& newKey)
{
    const auto oldKey = presetKey (true, oldName);
    renameKeyInList (favouritesKey, oldKey, newKey);
    renameKeyInList (recentKey, oldKey, newKey);
}
} // namespace

juce::File presetsFolder()
{
    return vesk::settings::folder().getChildFile ("Presets");
}

juce::File userPresetFile (const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == ".." || name.containsAnyOf ("/\\"))
        return {};

    const auto folder = presetsFolder();
    if (folder == juce::File())
        return {};

    // Joined by hand: getChildFile would take a name starting with "~" for a home folder.
    const auto fileName = name + extension;
    const juce::File file (folder.getFullPathName() + juce::File::getSeparatorString() + fileName);

    if (file.getParentDirectory() != folder || file.getFileName() != fileName)
        return {};
    return file;
}

bool isInPresetsFolder (const juce::File& file)
{
    return file != juce::File() && userPresetFile (file.getFileNameWithoutExtension()) == file;
}

juce::Array<juce::File> listUserPresetFiles()
{
    const auto folder = presetsFolder();
    if (!folder.isDirectory())
        return {};

    juce::Array<juce::File> files;
    // Only files that their own name leads back to, so every listed preset can be loaded by name.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*" + extension))
        if (isInPresetsFolder (file))
            files.add (file);

    std::stable_sort (files.begin(), files.end(),
                      [] (const juce::File& a, const juce::File& b)
                      { return a.getFileName().compareNatural (b.getFileName(), false) < 0; });
    return files;
}

int saveUserPresetFile (const PresetData& data, bool overwrite, juce::String& outName)
{
    const auto name = sanitisePresetName (data.name);
    if (name.isEmpty())
        return saveResult::emptyName;

    if (!presetsFolder().createDirectory().wasOk())
        return saveResult::cannotWrite;

    const auto file = userPresetFile (name);
    if (file == juce::File())
        return saveResult::cannotWrite;
    if (file.exists() && !overwrite)
        return saveResult::nameTaken;

    auto copy = data;
    copy.name = name;
    if (!writePresetFile (file, copy))
        return saveResult::cannotWrite;

    outName = name;
    return saveResult::written;
}

juce::String renameUserPresetFile (const juce::String& oldName, const juce::String& rawNewName)
{
    const auto newName = sanitisePresetName (rawNewName);
    if (newName.isEmpty())
        return {};

    const auto oldFile = userPresetFile (oldName);
    if (!isExistingFile (oldFile))
        return {};

    // Free only when nothing is there or it is this very file. On a case-sensitive file system
    // "pad" beside "Pad" is another preset, and moving onto it would delete it.
    const auto newFile = userPresetFile (newName);
    if (newFile == juce::File() || (newFile.exists() && newFile != oldFile))
        return {};

    auto preset = readPresetFile (oldFile);
    if (!preset.has_value())
        return {};

    preset->name = newName;
    if (!writePresetFile (oldFile, *preset))
        return {};

    // A change of letter case alone, where the file system ignores case, renames in place.
    if (!oldFile.moveFileTo (newFile))
        return {};

    renameUserKeys (oldName, presetKey (true, newName));
    return newName;
}

bool deleteUserPresetFile (const juce::String& name)
{
    const auto file = userPresetFile (name);
    if (!isExistingFile (file))
        return false;

    if (!file.moveToTrash() && !file.deleteFile())
        return false;

    renameUserKeys (name, {});
    return true;
}
} // namespace kelvra::presets

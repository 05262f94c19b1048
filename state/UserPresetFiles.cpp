#include "state/UserPresetFiles.h"

#include "state/PresetFile.h"
#include "state/PresetLists.h"
#include "state/PresetNames.h"
#include "state/SettingsStore.h"
#include "state/StrictUtf8.h"

#include <algorithm>
#include <cstring>

#if !JUCE_WINDOWS
#include <dirent.h>
#endif

namespace kelvra::presets
{
namespace
{
const juce::String extension { ".ostrel" };
const juce::String favouritesKey { "favourites" };
const juce::String recentKey { "recentPresets" };

// A temporary file of a preset write this old belongs to no write under way any more, only to
// one cut short. No write takes that long; the margin also covers the clock of a shared folder's
// server running ahead.
const juce::RelativeTime kStaleTemporaryAge = juce::RelativeTime::hours (1);

// The folder's file at that name, joined by hand: getChildFile would take a name starting with
// "~" for a home folder.
juce::File fileIn (const juce::File& folder, const juce::String& fileName)
{
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + fileName);
}

// The names in the folder. Where the system gives names as bytes, a name that is not strict UTF-8
// is left out: the framework's own listing makes a String of each name it matches without a
// check, and one with overlong forms or stray continuation bytes would write past the end of that
// String's buffer. Names can come from anywhere, a preset pack unpacked into the folder among
// others.
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
#if JUCE_WINDOWS
    // Names come as UTF-16 here, which the framework converts safely.
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (file.getFileName());
#else
    auto* directory = opendir (folder.getFullPathName().toRawUTF8());
    if (directory == nullptr)
        return names;
    while (const auto* entry = readdir (directory))
    {
        const auto* name = entry->d_name;
        const auto length = std::strlen (name);
        if (isStrictUtf8 (name, length))
            names.add (juce::String (juce::CharPointer_UTF8 (name), juce::CharPointer_UTF8 (name + length)));
    }
    closedir (directory);
#endif
    return names;
}

// A temporary file of a write of a user preset file that is old enough to belong to none under
// way. Temporary files of other targets, and anything else, are not ours to remove.
bool isStaleTemporaryFile (const juce::File& folder, const juce::File& file)
{
    const auto target = temporaryFileTarget (file);
    return target.isNotEmpty() && isInPresetsFolder (fileIn (folder, target)) &&
           file.getLastModificationTime() < juce::Time::getCurrentTime() - kStaleTemporaryAge;
}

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

    const auto fileName = name + extension;
    const auto file = fileIn (folder, fileName);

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
    for (const auto& name : namesIn (folder))
    {
        const auto file = fileIn (folder, name);
        // Only files that their own name leads back to, so every listed preset can be loaded by
        // name. A write's temporary file never is one; a stale one is removed on the way.
        if (isInPresetsFolder (file) && file.existsAsFile())
            files.add (file);
        else if (isStaleTemporaryFile (folder, file) && file.existsAsFile())
            file.deleteFile();
    }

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

#include "state/UserPresetFiles.h"

#include "state/DesktopTrash.h"
#include "state/PresetFile.h"
#include "state/PresetLists.h"
#include "state/PresetNames.h"
#include "state/SafeFileWrite.h"
#include "state/SettingsStore.h"

#include <algorithm>
#include <utility>
#include <vector>

#if !JUCE_WINDOWS
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvra::presets
{
namespace
{
const juce::String extension { ".ostrel" };
const juce::String favouritesKey { "favourites" };
const juce::String recentKey { "recentPresets" };

// The folder's file at that name, joined by hand: getChildFile would take a name starting with
// "~" for a home folder.
juce::File fileIn (const juce::File& folder, const juce::String& fileName)
{
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + fileName);
}

// A temporary file of a write of a user preset file that is old enough to belong to none under
// way. Temporary files of other targets, and anything else, are not ours to remove.
bool isStalePresetTemporaryFile (const juce::File& folder, const juce::File& file)
{
    return isStaleTemporaryFile (file) && isInPresetsFolder (fileIn (folder, temporaryFileTarget (file)));
}

// userPresetFile in a folder found once: finding the presets folder reads the desktop's folder
// settings, too slow to repeat for every file of a large folder.
juce::File userPresetFileIn (const juce::File& folder, const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == ".." || name.containsAnyOf ("/\\") || folder == juce::File())
        return {};
    // The favourites and recent lists keep their keys one a line.
    if (name.containsAnyOf ("\r\n"))
        return {};

    const auto fileName = name + extension;
    const auto file = fileIn (folder, fileName);

    if (file.getParentDirectory() != folder || file.getFileName() != fileName)
        return {};
    return file;
}

// existsAsFile for the files of one folder, made for listing a large one: one look at the file
// system per file instead of two, each from the open folder rather than along the whole path.
class FolderFiles
{
public:
    explicit FolderFiles (const juce::File& folder)
#if !JUCE_WINDOWS
        : descriptor (::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
#endif
    {
    }

    ~FolderFiles()
    {
#if !JUCE_WINDOWS
        if (descriptor >= 0)
            ::close (descriptor);
#endif
    }

    FolderFiles (const FolderFiles&) = delete;
    FolderFiles& operator= (const FolderFiles&) = delete;

    bool isFile (const juce::File& file, const juce::String& name) const
    {
#if JUCE_WINDOWS
        juce::ignoreUnused (name);
        return file.existsAsFile();
#else
        if (descriptor < 0)
            return file.existsAsFile();
        struct stat info;
        return ::fstatat (descriptor, name.toRawUTF8(), &info, 0) == 0 && !S_ISDIR (info.st_mode);
#endif
    }

private:
#if !JUCE_WINDOWS
    const int descriptor;
#endif
};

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
    return userPresetFileIn (presetsFolder(), name);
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

    // Each with its name, taken once for the sort.
    std::vector<std::pair<juce::String, juce::File>> named;
    const FolderFiles inFolder (folder);
    for (const auto& name : fileNamesIn (folder))
    {
        const auto file = fileIn (folder, name);
        // Only files that their own name leads back to, so every listed preset can be loaded by
        // name. A write's temporary file never is one; a stale one is removed on the way.
        if (file != juce::File() && userPresetFileIn (folder, file.getFileNameWithoutExtension()) == file &&
            inFolder.isFile (file, name))
            named.emplace_back (file.getFileName(), file);
        else if (isStalePresetTemporaryFile (folder, file) && file.existsAsFile())
            file.deleteFile();
    }

    std::stable_sort (named.begin(), named.end(),
                      [] (const auto& a, const auto& b) { return a.first.compareNatural (b.first, false) < 0; });

    juce::Array<juce::File> files;
    files.ensureStorageAllocated ((int) named.size());
    for (const auto& entry : named)
        files.add (entry.second);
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

    // The move first: the file system may still refuse the name (one too long for it), and the
    // preset must then be left exactly as it was. A change of letter case alone, where the file
    // system ignores case, renames in place.
    if (!oldFile.moveFileTo (newFile))
        return {};

    preset->name = newName;
    if (!writePresetFile (newFile, *preset) && newFile.moveFileTo (oldFile))
        return {};
    // Were it not to go back, the preset lives under the new name with the old one inside, and
    // the lists follow the file.

    renameUserKeys (oldName, presetKey (true, newName));
    return newName;
}

RenameRefusal renameRefusal (const juce::String& oldName, const juce::String& rawNewName)
{
    const auto newName = sanitisePresetName (rawNewName);
    const auto newFile = newName.isEmpty() ? juce::File() : userPresetFile (newName);
    if (newFile == juce::File())
        return RenameRefusal::unusableName;
    const auto oldFile = userPresetFile (oldName);
    if (newFile.exists() && newFile != oldFile)
        return RenameRefusal::nameTaken;
    if (isExistingFile (oldFile) && !isPresetsFolderWritable())
        return RenameRefusal::notWritable;
    return RenameRefusal::failed;
}

bool isPresetsFolderWritable()
{
    const auto folder = presetsFolder();
    return folder.isDirectory() && folder.hasWriteAccess();
}

bool hasTrash()
{
#if JUCE_LINUX || JUCE_BSD
    return homeTrashCanTakeFrom (presetsFolder());
#else
    return true;
#endif
}

Removal removeUserPresetFile (const juce::String& name)
{
    const auto file = userPresetFile (name);
    if (!isExistingFile (file))
        return Removal::failed;

    Removal removal = Removal::movedToTrash;
#if JUCE_LINUX || JUCE_BSD
    // The framework's move writes no info file there, so the file manager could not restore it.
    const auto trashed = moveToHomeTrash (file);
#else
    const auto trashed = file.moveToTrash();
#endif
    if (!trashed)
    {
        if (!file.deleteFile())
            return Removal::failed;
        removal = Removal::deletedForGood;
    }

    renameUserKeys (name, {});
    return removal;
}

bool deleteUserPresetFile (const juce::String& name)
{
    return removeUserPresetFile (name) != Removal::failed;
}
} // namespace kelvra::presets

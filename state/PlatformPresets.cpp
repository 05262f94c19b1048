// The platform's preset operations: the current sound described as a preset, saved to a file or
// as a user preset, and user presets given new meta, renamed or deleted with the identity and
// the slots kept consistent. The file format, the folder and the lists are the library's.

#include "state/Platform.h"

#include "state/FactoryPresetTable.h"
#include "state/PresetFile.h"
#include "state/PresetValues.h"
#include "state/UserPresetFiles.h"

namespace kelvra
{
namespace
{
const juce::String kInitName { "Init" };
// What save-as proposes while the sound is the empty starting point.
const juce::String kNewPresetName { "My preset" };
const juce::String kPresetExtension { ".ostrel" };
} // namespace

PresetData Platform::currentPresetData() const
{
    const auto now = identity();

    PresetData data;
    data.name = now.bank == Bank::factory && now.name == kInitName ? kNewPresetName : now.name;

    if (now.bank == Bank::user)
    {
        if (const auto stored = presets::readPresetFile (presets::userPresetFile (now.name)))
            data.meta = stored->meta;
    }
    else if (now.bank == Bank::factory)
    {
        // A file preset keeps the new meta even when a factory preset has its name.
        if (const auto index = presets::factoryIndexOf (now.name); index > 0)
        {
            const auto& preset = presets::factoryPresets()[(size_t) index];
            data.meta.category = preset.category;
            data.meta.tags = preset.tags;
            data.meta.description = preset.description;
        }
    }

    data.values = presets::captureValues (apvts);
    return data;
}

bool Platform::saveToFile (const juce::File& file)
{
    drainQueue();

    const auto target = file.hasFileExtension (kPresetExtension) ? file : file.withFileExtension (kPresetExtension);
    auto data = currentPresetData();
    data.name = target.getFileNameWithoutExtension();
    if (!presets::writePresetFile (target, data))
        return false;

    if (presets::isInPresetsFolder (target))
    {
        auto now = identity();
        now.name = data.name;
        now.bank = Bank::user;
        setIdentity (now, true);
    }
    else
    {
        // A file elsewhere is a copy; the sound still comes from where it came from.
        changes.sendChangeMessage();
    }
    return true;
}

int Platform::saveUserPreset (const juce::String& name, const PresetMeta& meta, bool overwrite)
{
    drainQueue();

    PresetData data;
    data.name = name;
    data.meta = meta;
    data.values = presets::captureValues (apvts);

    juce::String savedName;
    const auto result = presets::saveUserPresetFile (data, overwrite, savedName);
    if (result == presets::saveResult::written)
    {
        auto now = identity();
        now.name = savedName;
        now.bank = Bank::user;
        setIdentity (now, true);
    }
    return result;
}

int Platform::saveOverCurrent()
{
    const auto now = identity();
    if (now.bank != Bank::user)
        return presets::saveResult::emptyName;

    const auto stored = presets::readPresetFile (presets::userPresetFile (now.name));
    if (!stored)
        return presets::saveResult::emptyName;
    return saveUserPreset (now.name, stored->meta, true);
}

bool Platform::updateUserPresetMeta (const juce::String& name, const PresetMeta& meta)
{
    // No run of the queue here: the sound is not captured and the identity is not touched, so
    // nothing waiting could make the edit wrong, and cutting a fade short would click.
    bool written = false;
    const auto file = presets::userPresetFile (name);
    if (auto stored = presets::readPresetFile (file))
    {
        stored->meta = meta;
        stored->meta.tags = presets::parseTags (meta.tags.joinIntoString (","));
        written = presets::writePresetFile (file, *stored);
    }

    changes.sendChangeMessage();
    return written;
}

bool Platform::renameUserPreset (const juce::String& oldName, const juce::String& newRawName)
{
    drainQueue();

    const auto newName = presets::renameUserPresetFile (oldName, newRawName);
    if (newName.isEmpty())
        return false;

    {
        const juce::ScopedLock sl (lock);
        for (auto& slot : slots)
            if (slot.valid && slot.target.bank == Bank::user && slot.target.name == oldName)
                slot.target.name = newName;
    }

    auto now = identity();
    if (now.bank == Bank::user && now.name == oldName)
        now.name = newName;
    // Also when it stays: the editor's lists show the new name either way.
    setIdentity (now, true);
    return true;
}

bool Platform::deleteUserPreset (const juce::String& name)
{
    return removeUserPreset (name) != presets::Removal::failed;
}

presets::Removal Platform::removeUserPreset (const juce::String& name)
{
    drainQueue();

    const auto removal = presets::removeUserPresetFile (name);
    if (removal == presets::Removal::failed)
        return removal;

    // The sound stays, but no longer names a user preset; the slots keep what they hold.
    auto now = identity();
    if (now.bank == Bank::user && now.name == name)
        now.bank = Bank::file;
    setIdentity (now, true);
    return removal;
}
} // namespace kelvra

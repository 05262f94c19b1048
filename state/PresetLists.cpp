#include "state/PresetLists.h"

#include "state/FactoryPresetTable.h"
#include "state/SettingsStore.h"

namespace kelvra::presets
{
namespace
{
const juce::String favouritesKey { "favourites" };
const juce::String recentKey { "recentPresets" };
const juce::String hiddenKey { "hiddenPresets" };
const juce::String showHiddenKey { "showHiddenPresets" };

constexpr int kMaxRecent = 10;

juce::StringArray withoutEmptiesOrRepeats (const juce::StringArray& keys)
{
    juce::StringArray result;
    for (const auto& key : keys)
        if (key.isNotEmpty())
            result.addIfNotAlreadyThere (key);
    return result;
}
} // namespace

juce::String presetKey (bool isUser, const juce::String& name)
{
    return (isUser ? "U:" : "F:") + name;
}

juce::StringArray readList (const juce::String& settingsKey)
{
    // LF, CR and CR LF all end a line.
    auto lines = juce::StringArray::fromLines (vesk::settings::properties()->getValue (settingsKey, {}));
    juce::StringArray list;
    for (const auto& line : lines)
        if (line.trim().isNotEmpty())
            list.add (line);
    return list;
}

void writeList (const juce::String& settingsKey, const juce::StringArray& list)
{
    auto* settings = vesk::settings::properties();
    settings->setValue (settingsKey, list.joinIntoString ("\n"));
    vesk::settings::save();
}

juce::StringArray favourites()
{
    return readList (favouritesKey);
}

void setFavourites (const juce::StringArray& keys)
{
    writeList (favouritesKey, withoutEmptiesOrRepeats (keys));
}

juce::StringArray recentKeys()
{
    return readList (recentKey);
}

void addRecent (bool isUser, const juce::String& name)
{
    const auto key = presetKey (isUser, name);
    auto list = readList (recentKey);
    list.removeString (key);
    list.insert (0, key);
    while (list.size() > kMaxRecent)
        list.remove (list.size() - 1);
    writeList (recentKey, list);
}

juce::StringArray hiddenPresets()
{
    return readList (hiddenKey);
}

void setFactoryPresetHidden (const juce::String& name, bool hidden)
{
    // "Init" is the way back to a neutral sound, so it is always offered.
    if (name == "Init" || factoryIndexOf (name) < 0)
        return;

    auto list = readList (hiddenKey);
    if (hidden)
        list.addIfNotAlreadyThere (name);
    else
        list.removeString (name);
    writeList (hiddenKey, list);
}

bool showHiddenPresets()
{
    return vesk::settings::properties()->getBoolValue (showHiddenKey, false);
}

void setShowHiddenPresets (bool show)
{
    auto* settings = vesk::settings::properties();
    settings->setValue (showHiddenKey, show);
    vesk::settings::save();
}

void renameKeyInList (const juce::String& settingsKey, const juce::String& oldKey, const juce::String& newKey)
{
    // Otherwise the new key would count as already listed and the entry would be dropped.
    if (oldKey == newKey)
        return;

    auto list = readList (settingsKey);
    const auto index = list.indexOf (oldKey);
    if (index < 0)
        return;

    if (newKey.isNotEmpty() && !list.contains (newKey))
        list.set (index, newKey);
    else
        list.remove (index);
    writeList (settingsKey, list);
}
} // namespace kelvra::presets

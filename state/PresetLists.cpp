/*
 * Keeps the preset browser's per-user lists in the shared settings store: favourites, recently
 * loaded presets, hidden factory presets, and a flag to show hidden ones. Each list is one stored
 * text with one key per line. Keys are "U:" or "F:" followed by the preset name, so a user preset
 * and a factory preset with the same name stay apart. Reads go straight to the settings
 * properties. Edits either go through changeList, which rereads the stored list before changing
 * it, or set the value outright and then save.
 */
#include "state/PresetLists.h"

#include "state/FactoryPresetTable.h"
#include "state/SettingsStore.h"

#include <functional>
#include <unordered_set>

namespace kelvra::presets
{
namespace
{
const juce::String favouritesKey { "favourites" };
const juce::String recentKey { "recentPresets" };
const juce::String hiddenKey { "hiddenPresets" };
const juce::String showHiddenKey { "showHiddenPresets" };

constexpr int kMaxRecent = 10;

// Keeps the first of each key, in order, and drops empty ones: {"F:A", "", "U:B", "F:A"} gives
// {"F:A", "U:B"}.
juce::StringArray withoutEmptiesOrRepeats (const juce::StringArray& keys)
{
    juce::StringArray result;
    std::unordered_set<juce::String> kept;
    for (const auto& key : keys)
        if (key.isNotEmpty() && kept.insert (key).second)
            result.add (key);
    return result;
}

// Blank or all-space lines are dropped, but a kept line is not trimmed, so " F:A" stays distinct
// from "F:A".
juce::StringArray listFrom (const juce::String& stored)
{
    // LF, CR and CR LF all end a line.
    auto lines = juce::StringArray::fromLines (stored);
    juce::StringArray list;
    for (const auto& line : lines)
        if (line.trim().isNotEmpty())
            list.add (line);
    return list;
}

// Reads the list as it is on disk, changes it and writes it back in one step under the lock
// between processes: another process changing the same list at the same moment (a second host,
// the other module) must not lose its change to this one, nor this one to it.
void changeList (const juce::String& settingsKey, const std::function<void (juce::StringArray&)>& change)
{
    vesk::settings::update (
        [&] (juce::PropertySet& settings)
        {
            auto list = listFrom (settings.getValue (settingsKey, {}));
            const auto before = list;
            change (list);
            // A change that leaves the list as it was writes nothing, so the stored text keeps its
            // original form, blank lines included.
            if (list != before)
                settings.setValue (settingsKey, list.joinIntoString ("\n"));
        });
}
} // namespace

juce::String presetKey (bool isUser, const juce::String& name)
{
    return (isUser ? "U:" : "F:") + name;
}

juce::StringArray readList (const juce::String& settingsKey)
{
    return listFrom (vesk::settings::properties()->getValue (settingsKey, {}));
}

// Replaces the stored list whole without rereading it first, then saves.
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

void changeFavourites (const juce::StringArray& seen, const juce::StringArray& wanted)
{
    changeList (favouritesKey,
                [&] (juce::StringArray& list)
                {
                    // This is a merge against what the caller saw. A key seen and still wanted
                    // stays, a key seen but no longer wanted goes, and a new key is appended. Keys
                    // on disk that the caller never saw are kept, so another process's additions
                    // survive. For example, seen {A,B}, wanted {B,C} and stored {A,B,D} give
                    // {B,D,C}.
                    const std::unordered_set<juce::String> before (seen.begin(), seen.end());
                    const std::unordered_set<juce::String> after (wanted.begin(), wanted.end());
                    juce::StringArray changed;
                    for (const auto& key : list)
                        if (!before.count (key) || after.count (key))
                            changed.add (key);
                    for (const auto& key : wanted)
                        if (!before.count (key))
                            changed.add (key);
                    list = withoutEmptiesOrRepeats (changed);
                });
}

juce::StringArray recentKeys()
{
    return readList (recentKey);
}

void addRecent (bool isUser, const juce::String& name)
{
    const auto key = presetKey (isUser, name);
    changeList (recentKey,
                [&key] (juce::StringArray& list)
                {
                    // Any existing entry for the key is removed before it goes to the front, so
                    // reloading a preset only moves it; the list is then cut to kMaxRecent.
                    list.removeString (key);
                    list.insert (0, key);
                    while (list.size() > kMaxRecent)
                        list.remove (list.size() - 1);
                });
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

    // The hidden list holds bare factory names, not prefixed keys.
    changeList (hiddenKey,
                [&] (juce::StringArray& list)
                {
                    if (hidden)
                        list.addIfNotAlreadyThere (name);
                    else
                        list.removeString (name);
                });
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

    changeList (settingsKey,
                [&] (juce::StringArray& list)
                {
                    // An absent old key leaves the list alone. An empty new key, or one already
                    // listed, removes the old entry instead: renaming "U:A" to "U:B" in {U:A, U:B}
                    // gives {U:B}.
                    const auto index = list.indexOf (oldKey);
                    if (index < 0)
                        return;
                    if (newKey.isNotEmpty() && !list.contains (newKey))
                        list.set (index, newKey);
                    else
                        list.remove (index);
                });
}
} // namespace kelvra::presets

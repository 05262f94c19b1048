#include "browser/PresetCallbacks.h"

#include "browser/PresetListModel.h"
#include "processor/OstrelProcessor.h"
#include "state/FactoryPresetTable.h"
#include "state/PresetLists.h"
#include "state/PresetNames.h"
#include "state/UserPresetFiles.h"
#include "style/Palette.h"
#include "style/SystemOpen.h"

#include <memory>
#include <optional>

namespace kelvra::ui
{
namespace
{
using Item = vesk::PresetBrowser::Item;
using Removal = vesk::PresetBrowser::Removal;

const juce::String kFavouritesKey { "favourites" };
const juce::String kRecentKey { "recentPresets" };

vesk::PresetBrowser::ChipLook chipLookFor (const Item& row)
{
    const auto& chip = row.stage == "CLEAN"  ? vesk::palette::chipClean
                       : row.stage == "IRON" ? vesk::palette::chipIron
                                             : vesk::palette::chipTube;
    return { chip.fill, chip.text };
}

vesk::PresetBrowser::RenameRefusal toBrowser (presets::RenameRefusal refusal)
{
    using Refusal = vesk::PresetBrowser::RenameRefusal;
    switch (refusal)
    {
        case presets::RenameRefusal::unusableName:
            return Refusal::unusableName;
        case presets::RenameRefusal::nameTaken:
            return Refusal::nameTaken;
        case presets::RenameRefusal::notWritable:
            return Refusal::notWritable;
        case presets::RenameRefusal::failed:
            break;
    }
    return Refusal::failed;
}

Removal toBrowser (presets::Removal removal)
{
    switch (removal)
    {
        case presets::Removal::movedToTrash:
            return Removal::movedToTrash;
        case presets::Removal::deletedForGood:
            return Removal::deletedForGood;
        case presets::Removal::failed:
            break;
    }
    return Removal::failed;
}
} // namespace

vesk::PresetBrowser::Callbacks presetCallbacks (OstrelProcessor& processor)
{
    vesk::PresetBrowser::Callbacks callbacks;
    callbacks.items = [&processor] { return presetItems (presetEntries (processor.apvts)); };
    callbacks.categories = presets::factoryCategories();
    callbacks.hasQuickStart = !presets::quickStartPresets().empty();
    callbacks.chipTitle = "STAGE";
    callbacks.chipLook = chipLookFor;
    // The browser hands over its whole list after each star it toggles. What it changed from the
    // list it last read or stored is applied to the list as it is now, so that the stars another
    // instance or process set meanwhile stay; a list given without one read before it is stored
    // as it is. The library drops empty keys and repeats.
    auto seen = std::make_shared<std::optional<juce::StringArray>>();
    callbacks.favourites = [seen]
    {
        *seen = presets::readList (kFavouritesKey);
        return **seen;
    };
    callbacks.setFavourites = [seen] (const juce::StringArray& keys)
    {
        if (seen->has_value())
            presets::changeFavourites (**seen, keys);
        else
            presets::setFavourites (keys);
        *seen = keys;
    };

    // Offered for user rows only; the row's kind is not checked again here.
    callbacks.rename = [&processor] (const Item& row, const juce::String& newName)
    {
        vesk::PresetBrowser::Renamed renamed;
        if (processor.platform.renameUserPreset (row.id, newName))
            renamed.name = presets::sanitisePresetName (newName);
        else
            renamed.refusal = toBrowser (presets::renameRefusal (row.id, newName));
        return renamed;
    };
    callbacks.remove = [&processor] (const Item& row)
    {
        const auto removal = processor.platform.removeUserPreset (row.id);
        if (removal == presets::Removal::failed && !presets::isPresetsFolderWritable())
            return Removal::notWritable;
        return toBrowser (removal);
    };
    callbacks.canMoveToTrash = [] { return presets::hasTrash(); };
    // The desktop's opener gets the folder as one argument: no shell sees the preset's name.
    callbacks.reveal = [] (const Item& row)
    {
        if (const auto file = presets::userPresetFile (row.id); file != juce::File())
            vesk::openInSystem (file.getParentDirectory().getFullPathName());
    };

    callbacks.currentKey = [&processor]
    {
        // One copy under the platform's lock, so the bank and the name belong together.
        const auto current = processor.platform.identity();
        if (current.bank == Platform::Bank::file)
            return juce::String();
        return presets::presetKey (current.bank == Platform::Bank::user, current.name);
    };
    callbacks.setHidden = [] (const Item& row, bool hidden) { presets::setFactoryPresetHidden (row.id, hidden); };
    callbacks.recent = [] { return presets::readList (kRecentKey); };
    return callbacks;
}
} // namespace kelvra::ui

/*
 * Opens the editor's modal cards (preset browser, quick start, about) in one scaled glass overlay,
 * and runs the save, metadata and file dialogs for presets. Only one overlay exists at a time:
 * openOverlay always closes the previous one first, and closeOverlay clears the raw pointers to
 * each card's content. Each show method must therefore store its pointer after openOverlay
 * returns. Card callbacks close through closeLater, which defers the work to the message loop and
 * drops it if the editor is gone. Update-check answers reach the about card through
 * pendingAboutReply, which is consumed once.
 */
#include "editor/OstrelEditor.h"

#include "browser/PresetBrowser.h"
#include "browser/PresetCallbacks.h"
#include "browser/PresetListModel.h"
#include "browser/PresetMetaPlate.h"
#include "editor/AboutCard.h"
#include "editor/AboutInfo.h"
#include "editor/QuickStartPanel.h"
#include "online/Alerts.h"
#include "panel/Resources.h"
#include "processor/OstrelProcessor.h"
#include "state/FactoryPresetTable.h"
#include "state/PresetFile.h"
#include "state/PresetNames.h"
#include "state/SettingsStore.h"
#include "state/UserPresetFiles.h"

namespace
{
// Card sizes in design pixels; openOverlay derives the overlay's scale from these.
const juce::Point<int> kBrowserSize { 1560, 560 };
const juce::Point<int> kQuickStartSize { 1100, 470 };
const juce::Point<int> kAboutSize { 960, 420 };
// The overlay never shows its card wider than 976 or higher than 488 design pixels, nor above
// this share of its own size (the single-precision value nearest 144/175).
constexpr float kLargestOverlayScale = 0.8228571f;
// Scale handed to each preset meta plate, about 1.111.
constexpr float kPlateScale = 10.0f / 9.0f;
const char* const kNotWritable = "The preset could not be saved: the presets folder is not writable.";

// What every meta plate offers: "User" and the factory categories, the library's tag parser and
// every factory tag once, sorted ignoring case.
vesk::PresetMetaPlate::Options plateOptions()
{
    vesk::PresetMetaPlate::Options options;
    options.categories.add ("User");
    options.categories.addArray (kelvra::presets::factoryCategories());
    options.parseTags = [] (const juce::String& text) { return kelvra::presets::parseTags (text); };
    for (const auto& preset : kelvra::presets::factoryPresets())
        for (const auto& tag : preset.tags)
            if (!options.tagSuggestions.contains (tag))
                options.tagSuggestions.add (tag);
    options.tagSuggestions.sort (true);
    return options;
}

// The presets folder when it exists, else the documents folder: where file dialogs start.
juce::File dialogFolder()
{
    const auto folder = kelvra::presets::presetsFolder();
    if (folder.getFullPathName().isNotEmpty() && folder.isDirectory())
        return folder;
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}
} // namespace

// The overlay is set to the design area divided by the scale, then scaled back down by the same
// factor. It therefore still covers the whole view, while the card inside appears shrunk. Example
// for the browser: min(976/1560 = 0.6256, 488/560 = 0.8714, 0.8229) gives 0.6256. For quick start,
// min(0.8873, 1.038, 0.8229) gives the 0.8229 cap, so 1100 is shown about 905 wide.
void OstrelEditor::openOverlay (std::unique_ptr<juce::Component> content, juce::Point<int> size)
{
    // Replaces whatever card was open, which also nulls browser, quickStart and aboutCard.
    closeOverlay();
    overlay = std::make_unique<vesk::GlassOverlay> (view, std::move (content), size,
                                                    [this]
                                                    {
                                                        // Closing is deferred so the overlay is not
                                                        // destroyed while its own close callback is still
                                                        // running. Focus returns to the editor only when it
                                                        // is on screen.
                                                        closeLater (
                                                            [] (OstrelEditor& e)
                                                            {
                                                                e.closeOverlay();
                                                                if (e.isShowing())
                                                                    e.grabKeyboardFocus();
                                                            });
                                                    });
    view.addAndMakeVisible (*overlay);
    const auto e = juce::jmin (976.0f / (float) size.x, 488.0f / (float) size.y, kLargestOverlayScale);
    overlay->setBounds (0, 0, juce::roundToInt ((float) kDesignWidth / e),
                        juce::roundToInt ((float) kDesignHeight / e));
    overlay->setTransform (juce::AffineTransform::scale (e));
    overlay->toFront (overlay->isShowing());
}

// Clearing the card pointers keeps them from pointing at content handed to the removed overlay.
// Clearing pendingAboutReply stops a late update answer from being sent to a closed card.
void OstrelEditor::closeOverlay()
{
    if (overlay != nullptr)
    {
        view.removeChildComponent (overlay.get());
        overlay.reset();
    }
    browser = nullptr;
    quickStart = nullptr;
    aboutCard = nullptr;
    pendingAboutReply = nullptr;
}

// The action runs later on the message thread, and only if the editor still exists by then;
// otherwise it is dropped.
void OstrelEditor::closeLater (std::function<void (OstrelEditor&)> action)
{
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<OstrelEditor> (this), action = std::move (action)]
        {
            if (auto* e = safe.getComponent())
                action (*e);
        });
}

// Closes only if the card named by the member pointer is still set when the deferred call runs. A
// close request from a card that has since been replaced therefore leaves the newer card open.
template <auto view>
void OstrelEditor::closeLaterIfShown()
{
    closeLater (
        [] (OstrelEditor& e)
        {
            if (e.*view != nullptr)
                e.closeOverlay();
        });
}

void OstrelEditor::refreshBrowser()
{
    if (browser != nullptr)
        browser->refresh();
}

// Returns true when the request needs no further work, and false only for show with nothing shown.
// Hide with the card shown closes the overlay; hide with nothing shown does nothing; show while
// already shown keeps the card as it is.
bool OstrelEditor::showRequestSettled (bool show, const juce::Component* shown)
{
    if (!show && shown != nullptr)
        closeOverlay();
    return !show || shown != nullptr;
}

void OstrelEditor::showPresetBrowser (bool show)
{
    if (showRequestSettled (show, browser))
        return;

    auto callbacks = kelvra::ui::presetCallbacks (processor);
    auto& platform = processor.platform;
    // User items load from their file, but only when they have an id. Factory items load by their
    // index in the factory table.
    callbacks.load = [&platform] (const vesk::PresetBrowser::Item& item)
    {
        if (item.user)
        {
            if (item.id.isNotEmpty())
                platform.loadFile (kelvra::presets::userPresetFile (item.id));
        }
        else
        {
            platform.loadFactory (kelvra::presets::factoryIndexOf (item.id), true);
        }
    };
    callbacks.saveAs = [this] { showSaveAs(); };
    callbacks.editMeta = [this] (const vesk::PresetBrowser::Item& item) { showEditMeta (item.id); };
    callbacks.close = [this] { closeLaterIfShown<&OstrelEditor::browser>(); };
    callbacks.keepOpen = [] { return vesk::settings::flag ("presetKeepOpen", false); };
    callbacks.setKeepOpen = [this] (bool on) { setKeepOpen (on); };

    auto content = std::make_unique<vesk::PresetBrowser> (std::move (callbacks));
    // A change the platform announces may have moved the current preset or the recent list (a
    // queued step adds to it when it runs).
    content->refreshOn (processor.platform.changes);
    // The pointer is stored only after openOverlay, because openOverlay's closeOverlay would
    // otherwise reset it to null.
    auto* created = content.get();
    openOverlay (std::move (content), kBrowserSize);
    browser = created;
    if (browser->isShowing())
        browser->grabKeyboardFocus();
}

void OstrelEditor::showQuickStart (bool show)
{
    if (showRequestSettled (show, quickStart))
        return;

    // Builds one tile per quick-start preset, taking the summary from the factory entry with the
    // same id (the last match wins). If the current preset is the third quick-start preset,
    // selected becomes 2. If no tile matches, the first tile stays selected.
    const auto entries = kelvra::ui::presetEntries (processor.apvts);
    const auto current = processor.platform.currentName();
    std::vector<kelvra::ui::QuickStartPanel::Tile> tiles;
    int selected = 0;
    for (const auto& preset : kelvra::presets::quickStartPresets())
    {
        kelvra::ui::QuickStartPanel::Tile tile;
        tile.title = preset.title;
        tile.description = preset.description;
        for (const auto& entry : entries)
            if (!entry.user && entry.id == preset.name)
                tile.summary = kelvra::ui::settingsSummary (entry);
        tile.presetId = preset.name;
        if (preset.name == current)
            selected = (int) tiles.size();
        tiles.push_back (tile);
    }

    kelvra::ui::QuickStartPanel::Callbacks callbacks;
    auto& platform = processor.platform;
    callbacks.load = [&platform] (const juce::String& id)
    { platform.loadFactory (kelvra::presets::factoryIndexOf (id), true); };
    // Deferred so the quick-start panel is closed before the browser opens in its place.
    callbacks.browseAll = [this]
    {
        closeLater (
            [] (OstrelEditor& e)
            {
                e.closeOverlay();
                e.showPresetBrowser (true);
            });
    };
    callbacks.close = [this] { closeLaterIfShown<&OstrelEditor::quickStart>(); };
    callbacks.showAtStartup = [] { return vesk::settings::flag ("quickStartAtStartup", false); };
    callbacks.setShowAtStartup = [] (bool on) { vesk::settings::setFlag ("quickStartAtStartup", on); };

    auto content = std::make_unique<kelvra::ui::QuickStartPanel> (std::move (tiles), selected, std::move (callbacks),
                                                                  kelvra::ui::svgResource ("wordmark-cream.svg"));
    auto* created = content.get();
    openOverlay (std::move (content), kQuickStartSize);
    // Set after openOverlay for the same reason as browser.
    quickStart = created;
    if (quickStart->isShowing())
        quickStart->grabKeyboardFocus();
}

void OstrelEditor::showAbout (bool show)
{
    if (showRequestSettled (show, aboutCard))
        return;

    auto info = kelvra::ui::aboutInfo();
    // Keeps the card's reply callback until bindUpdateNotices' handlers answer it with an update
    // or a message.
    info.checkForUpdates = [this] (std::function<void (const juce::String&)> reply)
    {
        pendingAboutReply = std::move (reply);
        link.checkNow();
    };
    auto content = std::make_unique<vesk::AboutCard> (std::move (info));
    auto* created = content.get();
    openOverlay (std::move (content), kAboutSize);
    // Set after openOverlay, since that call clears aboutCard.
    aboutCard = created;
}

void OstrelEditor::statusAction()
{
    // The update alert is shown only when the top bar's badge begins with "UPDATE"; any other
    // badge makes this a no-op.
    if (topBar.getBadge().startsWith ("UPDATE"))
        vesk::showUpdateAlert (this, &menuLook, vesk::online::UpdateChecker::instance().info());
}

void OstrelEditor::bindUpdateNotices()
{
    link.onStateChanged = [this]
    {
        refreshTopBar();
        if (aboutCard != nullptr)
            aboutCard->refresh();
    };
    // A check the about card asked for is answered in the card; the alert shows an update in
    // every case.
    link.onUpdateAvailable = [this] (const vesk::online::UpdateInfo& info)
    {
        // std::exchange takes the reply and clears it, so the card gets only one answer per check.
        if (auto reply = std::exchange (pendingAboutReply, nullptr))
            reply ("Version " + info.latest + " is available.");
        vesk::showUpdateAlert (this, &menuLook, info);
    };
    link.onMessage = [this] (const juce::String& text)
    {
        // Without a pending card request, the message is shown as a notice instead.
        if (auto reply = std::exchange (pendingAboutReply, nullptr))
            reply (text);
        else
            notify (text);
    };
}

void OstrelEditor::notify (const juce::String& text)
{
    vesk::showNotice (this, &menuLook, "OSTREL", text);
}

//==============================================================================
void OstrelEditor::showSaveAs()
{
    // The plate opens pre-filled from the current preset. Its first submit never overwrites, so a
    // clash comes back as nameTaken.
    const auto data = processor.platform.currentPresetData();
    vesk::PresetMetaPlate::Values values;
    values.name = data.name;
    values.category = data.meta.category;
    values.tags = data.meta.tags;
    values.description = data.meta.description;
    vesk::showPresetMetaPlate (
        view, "Save preset", true, values, plateOptions(),
        [safe = juce::Component::SafePointer<OstrelEditor> (this)] (const vesk::PresetMetaPlate::Values& saved)
        {
            if (auto* e = safe.getComponent())
                e->saveAsWith (saved.name, saved.category, saved.tags, saved.description, false);
        },
        kPlateScale);
}

void OstrelEditor::saveAsWith (const juce::String& name, const juce::String& category, const juce::StringArray& tags,
                               const juce::String& description, bool overwrite)
{
    kelvra::PresetMeta meta;
    meta.category = category;
    meta.tags = tags;
    meta.description = description;
    // Only written refreshes the browser. Results not listed here are ignored.
    switch (processor.platform.saveUserPreset (name, meta, overwrite))
    {
        case kelvra::presets::saveResult::written:
            refreshBrowser();
            break;
        case kelvra::presets::saveResult::nameTaken:
            // The values are captured by copy because the answer arrives after this call returns.
            // Confirming repeats the save with overwrite set.
            vesk::askYesNo (
                this, &menuLook, "Save preset",
                "A preset named \"" + kelvra::presets::sanitisePresetName (name) + "\" exists. Replace it?", "REPLACE",
                "CANCEL",
                [safe = juce::Component::SafePointer<OstrelEditor> (this), name, category, tags, description]
                {
                    if (auto* e = safe.getComponent())
                        e->saveAsWith (name, category, tags, description, true);
                });
            break;
        case kelvra::presets::saveResult::emptyName:
            notify ("Please give the preset a name a file can have.");
            break;
        case kelvra::presets::saveResult::cannotWrite:
            notify (kNotWritable);
            break;
        default:
            break;
    }
}

void OstrelEditor::showEditMeta (const juce::String& name)
{
    // Nothing opens if the user preset file cannot be read.
    const auto data = kelvra::presets::readPresetFile (kelvra::presets::userPresetFile (name));
    if (!data.has_value())
        return;
    vesk::PresetMetaPlate::Values values;
    values.name = name;
    values.category = data->meta.category;
    values.tags = data->meta.tags;
    values.description = data->meta.description;
    vesk::showPresetMetaPlate (
        view, "Edit preset", false, values, plateOptions(),
        [safe = juce::Component::SafePointer<OstrelEditor> (this), name] (const vesk::PresetMetaPlate::Values& saved)
        {
            if (auto* e = safe.getComponent())
            {
                kelvra::PresetMeta meta;
                meta.category = saved.category;
                meta.tags = saved.tags;
                meta.description = saved.description;
                // Metadata is stored under the name the plate opened with, not under saved.name.
                e->processor.platform.updateUserPresetMeta (name, meta);
                e->refreshBrowser();
            }
        },
        kPlateScale);
}

void OstrelEditor::saveCurrentPreset()
{
    // An empty name, as for a preset never saved, falls back to the Save As plate. Results not
    // listed here, nameTaken among them, do nothing.
    switch (processor.platform.saveOverCurrent())
    {
        case kelvra::presets::saveResult::written:
            refreshBrowser();
            break;
        case kelvra::presets::saveResult::emptyName:
            showSaveAs();
            break;
        case kelvra::presets::saveResult::cannotWrite:
            notify (kNotWritable);
            break;
        default:
            break;
    }
}

//==============================================================================
void OstrelEditor::launchFileDialog (const juce::String& title, bool save, const juce::File& initial,
                                     std::function<void (const juce::File&)> done)
{
    // When a fileDialog function is set, it is used instead of the native chooser.
    if (fileDialog)
    {
        fileDialog (title, save, initial, std::move (done));
        return;
    }
    // The chooser is kept in a member because launchAsync needs the FileChooser alive until its
    // callback runs.
    chooser = std::make_unique<juce::FileChooser> (title, initial, "*.ostrel", true);
    const int modes = save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                                 juce::FileBrowserComponent::warnAboutOverwriting
                           : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    chooser->launchAsync (modes, [done = std::move (done)] (const juce::FileChooser& fc) { done (fc.getResult()); });
}

void OstrelEditor::savePresetFile()
{
    // Proposes the current preset's name, made legal as a file name, with the .ostrel extension,
    // inside dialogFolder.
    const auto initial =
        dialogFolder().getChildFile (juce::File::createLegalFileName (processor.platform.currentName()) + ".ostrel");
    using Safe = juce::Component::SafePointer<OstrelEditor>;
    const auto save = [] (Safe safe, const juce::File& target)
    {
        if (auto* e = safe.getComponent())
        {
            // The browser is refreshed even when writing fails.
            if (!e->processor.platform.saveToFile (target))
                e->notify ("The preset file could not be written.");
            e->refreshBrowser();
        }
    };
    launchFileDialog ("Save preset file", true, initial,
                      [safe = Safe (this), save] (const juce::File& file)
                      {
                          auto* e = safe.getComponent();
                          // A cancelled dialog gives an empty path, which ends the save.
                          if (e == nullptr || file.getFullPathName().isEmpty())
                              return;
                          // The dialog's own question is about the name as typed; saving adds the
                          // extension, and a file of that name may be there too.
                          const auto target =
                              file.hasFileExtension (".ostrel") ? file : file.withFileExtension (".ostrel");
                          // Typing "Warm" gives the target "Warm.ostrel". That differs from the
                          // file the dialog checked, so an existing "Warm.ostrel" triggers this
                          // second question. Typing "Warm.ostrel" saves straight away, because the
                          // dialog's own overwrite warning already covered that name.
                          if (target == file || !target.existsAsFile())
                          {
                              save (safe, target);
                              return;
                          }
                          vesk::askYesNo (e, &e->menuLook, "Save preset file",
                                          "A file named \"" + target.getFileName() + "\" exists. Replace it?",
                                          "REPLACE", "CANCEL", [safe, save, target] { save (safe, target); });
                      });
}

void OstrelEditor::loadPresetFile()
{
    launchFileDialog ("Load preset file", false, dialogFolder(),
                      [safe = juce::Component::SafePointer<OstrelEditor> (this)] (const juce::File& file)
                      {
                          auto* e = safe.getComponent();
                          // A cancelled dialog or a destroyed editor ends here.
                          if (e == nullptr || file.getFullPathName().isEmpty())
                              return;
                          // A failed load is reported as a file that is not an OSTREL preset.
                          if (!e->processor.platform.loadFile (file))
                              e->notify ("This is not a OSTREL preset file.");
                      });
}

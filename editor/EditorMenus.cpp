/*
 * Builds the editor's popup menus: the main menu behind the top bar's menu key, and the
 * right-click menu of one control. Each menu is rebuilt at every showing from the current
 * parameter values, settings flags and MIDI-learn mappings, so its ticks and ON/OFF texts are
 * snapshots. Actions that need the editor are wrapped by act and dropped once the editor is gone.
 * Actions that touch only a parameter or a settings flag capture it directly. Parameter changes go
 * through setGestured, so each click reaches the host as one complete gesture.
 */
#include "editor/OstrelEditor.h"

#include "editor/AboutInfo.h"
#include "editor/TipRow.h"
#include "online/Alerts.h"
#include "online/Log.h"
#include "online/SystemReport.h"
#include "processor/OstrelProcessor.h"
#include "state/SettingsStore.h"
#include "state/UserPresetFiles.h"
#include "style/HelpTexts.h"
#include "style/MenuItems.h"
#include "style/SystemOpen.h"

namespace
{
// The menu's least width, and the lengths passed to getName and getText to cut names and values
// for rows and headers.
constexpr int kMainMenuWidth = 236;
constexpr int kNameLength = 32;
constexpr int kHeaderLength = 40;
constexpr int kDefaultTextLength = 24;

// Menu texts containing non-ASCII bytes go through this, so they are read as UTF-8.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

juce::String onOff (bool on)
{
    return on ? "ON" : "OFF";
}

// A menu action that uses the editor, so that it does nothing once the editor is gone: a menu
// shown asynchronously may outlive it.
std::function<void()> act (OstrelEditor& editor, std::function<void (OstrelEditor&)> action)
{
    // The action is moved into the lambda with a SafePointer. When the menu fires after the editor
    // is destroyed, the pointer is null and nothing runs.
    return [safe = juce::Component::SafePointer<OstrelEditor> (&editor), action = std::move (action)]
    {
        if (auto* e = safe.getComponent())
            action (*e);
    };
}

void setGestured (juce::AudioProcessorParameter& parameter, float value)
{
    // The begin and end calls around the single set let hosts record the click as one automation
    // gesture rather than a bare value change.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (value);
    parameter.endChangeGesture();
}

juce::PopupMenu::Item withHelp (juce::PopupMenu::Item item, const juce::String& help)
{
    // Empty help gives the plain item.
    return help.isEmpty() ? item : vesk::TipRow::attach (std::move (item), help);
}

int choiceIndexOf (const juce::AudioParameterChoice& choice, float normalised)
{
    // convertFrom0to1 gives a float index, and rounding picks the nearest choice.
    return juce::roundToInt (choice.convertFrom0to1 (normalised));
}

// One row per choice, ticked on the current one; the default one says so when asked.
juce::PopupMenu choiceRows (juce::AudioParameterChoice& choice, bool markDefault)
{
    juce::PopupMenu menu;
    const int current = choice.getIndex();
    const int defaultIndex =
        choiceIndexOf (choice, static_cast<juce::AudioProcessorParameter&> (choice).getDefaultValue());
    for (int i = 0; i < choice.choices.size(); ++i)
    {
        // Each row stores the normalised value of its index and captures the parameter, not the
        // editor, so it needs no act wrapper.
        const auto value = choice.convertTo0to1 ((float) i);
        menu.addItem (vesk::menuItem (
            choice.choices[i], markDefault && i == defaultIndex ? "default" : "",
            [&choice, value] { setGestured (choice, value); }, true, i == current));
    }
    return menu;
}

// A folder opened in the desktop's file manager, made first when missing.
void openFolder (const juce::File& folder)
{
    // Nothing happens for an empty path or for a folder that neither exists nor can be created.
    if (folder.getFullPathName().isEmpty() || !(folder.isDirectory() || folder.createDirectory()))
        return;
    vesk::openInSystem (folder.getFullPathName());
}
} // namespace

juce::PopupMenu OstrelEditor::buildMainMenu()
{
    auto& tree = processor.apvts;
    juce::PopupMenu menu;
    // Adds an item together with its help row.
    const auto row = [&menu] (juce::PopupMenu::Item item, const char* help)
    { menu.addItem (withHelp (std::move (item), utf8 (help))); };

    // The update row appears only while an update is available. The click reads the checker again,
    // so the alert shows its current info.
    if (auto& checker = vesk::online::UpdateChecker::instance(); checker.isUpdateAvailable())
        row (vesk::menuItem (
                 "Update available: " + checker.info().latest + utf8 ("\xe2\x80\xa6"), {},
                 act (*this, [] (OstrelEditor& e)
                      { vesk::showUpdateAlert (&e, &e.menuLook, vesk::online::UpdateChecker::instance().info()); })),
             "UPDATE \xc2\xb7 what is new, and the download link");
    row (vesk::menuItem ("Init preset", {},
                         act (*this, [] (OstrelEditor& e) { e.processor.platform.loadFactory (0, false); })),
         "INIT \xc2\xb7 every musical control back to its default (the session settings stay)");
    row (vesk::menuItem (utf8 ("Load preset file\xe2\x80\xa6"), {},
                         act (*this, [] (OstrelEditor& e) { e.loadPresetFile(); })),
         "LOAD FILE \xc2\xb7 opens a .ostrel preset file from anywhere");
    row (vesk::menuItem (utf8 ("Save preset file\xe2\x80\xa6"), {},
                         act (*this, [] (OstrelEditor& e) { e.savePresetFile(); })),
         "SAVE FILE \xc2\xb7 saves the current settings as a .ostrel file to share");
    row (vesk::menuItem ("Open presets folder", {}, [] { openFolder (kelvra::presets::presetsFolder()); }),
         "PRESETS FOLDER \xc2\xb7 opens the folder with your user presets");
    // Flags are read once when the menu is built, and each click writes the opposite of that
    // snapshot. The preset browser is refreshed afterwards so the list reflects the new flag.
    const bool showHidden = vesk::settings::flag ("showHiddenPresets", false);
    row (vesk::menuItem ("Show hidden presets", onOff (showHidden),
                         act (*this,
                              [showHidden] (OstrelEditor& e)
                              {
                                  vesk::settings::setFlag ("showHiddenPresets", !showHidden);
                                  e.refreshBrowser();
                              })),
         "HIDDEN PRESETS \xc2\xb7 show the factory presets you hid (right-click a preset > Hide)");
    const bool keepOpen = vesk::settings::flag ("presetKeepOpen", false);
    row (vesk::menuItem ("Keep preset list open", onOff (keepOpen),
                         act (*this, [keepOpen] (OstrelEditor& e) { e.setKeepOpen (!keepOpen); })),
         "KEEP OPEN \xc2\xb7 on: a click in the preset list loads the preset and the list stays open (audition); "
         "off: a click loads it and closes the list");
    menu.addSeparator();

    juce::PopupMenu sizes;
    // One row per scale step. The current one is ticked when it lies within 0.001 of uiScale, so
    // float rounding in the stored scale still finds it.
    for (const auto step : kScaleSteps)
        sizes.addItem (vesk::menuItem (juce::String (juce::roundToInt (100.0f * step)) + " %", {},
                                       act (*this, [step] (OstrelEditor& e) { e.setUiScale (step); }), true,
                                       std::abs (step - uiScale) < 0.001f));
    // The submenu's right-hand text shows the current size, e.g. a scale of 1.25 reads "125 %".
    row (vesk::subMenuItem ("UI size", sizes, juce::String (juce::roundToInt (100.0f * uiScale)) + " %"),
         "UI SIZE \xc2\xb7 window size from 75 to 200 % (100 % by default); the corner grip resizes freely");
    const bool tooltips = vesk::settings::flag ("tooltips", true);
    row (vesk::menuItem ("Tooltips", onOff (tooltips),
                         act (*this, [tooltips] (OstrelEditor& e) { e.setTooltips (!tooltips); })),
         "TOOLTIPS \xc2\xb7 show or hide these help balloons");
    const bool curve = vesk::settings::flag ("eqCurve", false);
    row (vesk::menuItem ("EQ curve", onOff (curve), act (*this, [curve] (OstrelEditor& e) { e.setEqCurve (!curve); })),
         "EQ CURVE \xc2\xb7 a small card over the top strip draws the curve (both sides in L / R and M / S); a click "
         "closes it");

    menu.addSeparator();
    menu.addSectionHeader ("SOUND");
    const std::pair<const char*, const char*> choices[] { { "os", "Oversampling" },
                                                          { "stage", "Stage" },
                                                          { "chan", "Channel" } };
    // Each id is looked up in the tree. A missing parameter, or one that is not a choice, leaves
    // its row out.
    for (const auto& [id, label] : choices)
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (tree.getParameter (id)))
            menu.addItem (
                withHelp (vesk::subMenuItem (label, choiceRows (*choice, true), choice->getCurrentChoiceName()),
                          kelvra::ui::helpText (id)));
    // Adds the side rows here, between the sound choices and the toggles; in channel mode 0 it
    // adds none.
    addSideItems (menu);
    const std::pair<const char*, const char*> toggles[] { { "eqin", "EQ in" }, { "autogain", "Auto gain" } };
    for (const auto& [id, label] : toggles)
        if (auto* parameter = tree.getParameter (id))
        {
            // A toggle counts as on at a normalised value of 0.5 or more, and a click sets the
            // opposite extreme, 0 or 1.
            const bool on = parameter->getValue() >= 0.5f;
            menu.addItem (withHelp (
                vesk::menuItem (label, onOff (on), [parameter, on] { setGestured (*parameter, on ? 0.0f : 1.0f); }),
                kelvra::ui::helpText (id)));
        }

    menu.addSeparator();
    menu.addSectionHeader ("LISTEN");
    if (auto* delta = tree.getParameter ("delta"))
    {
        // Delta is switched through the processor's own setter rather than through setGestured.
        const bool on = delta->getValue() >= 0.5f;
        menu.addItem (withHelp (
            vesk::menuItem ("Delta", onOff (on),
                            act (*this, [on] (OstrelEditor& e) { e.processor.setBoolParameter ("delta", !on); })),
            kelvra::ui::helpText ("delta")));
    }

    menu.addSeparator();
    auto& map = processor.platform.midiLearn;
    // The mappings are copied once, so the count on the submenu, the Forget rows and the enabled
    // state of Clear all agree.
    const auto mappings = map.mappings();
    // Falls back to the raw id when the tree has no parameter of that name.
    const auto nameOf = [&tree] (const juce::String& id, int length)
    {
        auto* parameter = tree.getParameter (id);
        return parameter != nullptr ? parameter->getName (length) : id;
    };
    juce::PopupMenu midi;
    {
        juce::PopupMenu learn;
        const auto learning = map.learningParameterId();
        // Lists every automatable ranged parameter with its CC, if any, and ticks the one
        // currently being learnt.
        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
                ranged != nullptr && ranged->isAutomatable())
            {
                const auto id = ranged->getParameterID();
                const int cc = map.ccOf (id);
                learn.addItem (vesk::menuItem (
                    ranged->getName (kNameLength), cc >= 0 ? "CC " + juce::String (cc) : juce::String(),
                    act (*this, [id] (OstrelEditor& e) { e.processor.platform.midiLearn.startLearning (id); }), true,
                    id == learning));
            }
        midi.addItem (
            withHelp (vesk::subMenuItem ("Learn", learn),
                      utf8 ("LEARN \xc2\xb7 pick a control, then move a knob or fader on your MIDI controller")));
        // A Cancel row appears only while a learn is pending, and shows which control it is for.
        if (learning.isNotEmpty())
            midi.addItem (vesk::menuItem (
                "Cancel learn", nameOf (learning, kNameLength),
                act (*this, [] (OstrelEditor& e) { e.processor.platform.midiLearn.cancelLearning(); })));
        midi.addSeparator();
        // A disabled placeholder keeps the section from being empty.
        if (mappings.empty())
            midi.addItem (vesk::menuItem ("No mappings yet", "Right-click a control", nullptr, false));
        for (const auto& mapping : mappings)
        {
            const auto id = mapping.paramId;
            midi.addItem (withHelp (
                vesk::menuItem ("Forget CC " + juce::String (mapping.cc) + "  " + nameOf (id, kNameLength), {},
                                act (*this, [id] (OstrelEditor& e) { e.processor.platform.midiLearn.forget (id); })),
                utf8 ("FORGET \xc2\xb7 removes this controller from the control")));
        }
        midi.addSeparator();
        // Clear all stays disabled while there are no mappings.
        midi.addItem (vesk::menuItem ("Clear all", {},
                                      act (*this, [] (OstrelEditor& e) { e.processor.platform.midiLearn.clearAll(); }),
                                      !mappings.empty()));
    }
    row (vesk::subMenuItem ("MIDI learn", midi,
                            mappings.empty() ? juce::String() : juce::String ((int) mappings.size()) + " CC"),
         "MIDI \xc2\xb7 learn a controller for a control, forget one, or clear them all (right-click a control too)");

    menu.addSeparator();
    const bool checkUpdates = vesk::online::autoCheckEnabled();
    // The auto-check setting does not need the editor, so the lambda is not wrapped by act.
    row (vesk::menuItem ("Check for updates", onOff (checkUpdates),
                         [checkUpdates] { vesk::online::setAutoCheck (!checkUpdates); }),
         "UPDATES \xc2\xb7 once a day at most, when the plug-in opens; a plain request, no personal data");
    row (vesk::menuItem ("Check now", {}, act (*this, [] (OstrelEditor& e) { e.link.checkNow(); })),
         "CHECK NOW \xc2\xb7 look for a newer version right away");
    menu.addSeparator();
    row (vesk::menuItem ("User manual", {}, [] { kelvra::ui::openManual(); }),
         "MANUAL \xc2\xb7 opens the PDF user manual");
    row (vesk::menuItem (
             "Copy system info", {},
             act (*this, [] (OstrelEditor& e)
                  { juce::SystemClipboard::copyTextToClipboard (vesk::diagnostics::systemInfoText (e.processor)); })),
         "SYSTEM INFO \xc2\xb7 copies version, format, host, OS, sample rate, buffer and latency for support (no "
         "personal "
         "data)");
    row (vesk::menuItem ("Open log folder", {}, [] { openFolder (vesk::diagnostics::logFolder()); }),
         "LOG FOLDER \xc2\xb7 ostrel.log: what the plug-in did (load, sample rate, errors); attach it to a support "
         "e-mail");
    row (vesk::menuItem ("About OSTREL", "v" + juce::String (JucePlugin_VersionString),
                         act (*this, [] (OstrelEditor& e) { e.showAbout (true); })),
         "ABOUT \xc2\xb7 version, build, credits and the user manual");
    return menu;
}

void OstrelEditor::showMainMenu()
{
    // The menu opens at the top bar's menu key, at least 236 px wide.
    showMenu (buildMainMenu(),
              juce::PopupMenu::Options().withTargetComponent (&topBar.menuKey).withMinimumWidth (kMainMenuWidth));
}

juce::PopupMenu OstrelEditor::buildControlMenu (const juce::String& id)
{
    juce::PopupMenu menu;
    auto* parameter = processor.apvts.getParameter (id);
    // An unknown id gives an empty menu, which showControlMenu then does not show.
    if (parameter == nullptr)
        return menu;

    menu.addSectionHeader (parameter->getName (kHeaderLength));
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
    {
        // Reuses the choice rows without the default mark and copies them one by one into this
        // menu.
        const auto rows = choiceRows (*choice, false);
        for (juce::PopupMenu::MenuItemIterator row (rows); row.next();)
            menu.addItem (row.getItem());
        // Only the channel control gets the side rows, below a separator.
        if (id == "chan")
        {
            menu.addSeparator();
            addSideItems (menu);
        }
    }
    else if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
    {
        // Off and On set 0 and 1 directly; the tick follows the current value.
        const bool on = parameter->getValue() > 0.5f;
        menu.addItem (vesk::menuItem (
            "Off", {}, [parameter] { setGestured (*parameter, 0.0f); }, true, !on));
        menu.addItem (vesk::menuItem (
            "On", {}, [parameter] { setGestured (*parameter, 1.0f); }, true, on));
    }
    else
    {
        // For any other parameter, the default row shows the default as the parameter's own text,
        // and the second row opens the panel's value editor for this id.
        const auto defaultValue = parameter->getDefaultValue();
        menu.addItem (vesk::menuItem ("Default (" + parameter->getText (defaultValue, kDefaultTextLength) + ")",
                                      "Dbl-click",
                                      [parameter, defaultValue] { setGestured (*parameter, defaultValue); }));
        menu.addItem (vesk::menuItem (utf8 ("Type a value\xe2\x80\xa6"), {},
                                      act (*this, [id] (OstrelEditor& e) { e.panel.showValueEditor (id); })));
    }

    menu.addSeparator();
    auto& map = processor.platform.midiLearn;
    const int cc = map.ccOf (id);
    // While this control is being learnt, the learn row becomes a Cancel row.
    if (id != map.learningParameterId())
        menu.addItem (vesk::menuItem (
            cc < 0 ? juce::String ("MIDI learn") : "MIDI learn (now CC " + juce::String (cc) + ")", {},
            act (*this, [id] (OstrelEditor& e) { e.processor.platform.midiLearn.startLearning (id); })));
    else
        menu.addItem (
            vesk::menuItem ("Cancel MIDI learn", {},
                            act (*this, [] (OstrelEditor& e) { e.processor.platform.midiLearn.cancelLearning(); })));
    // The Clear row appears only when a CC is mapped to this control.
    if (cc >= 0)
        menu.addItem (
            vesk::menuItem ("Clear MIDI (CC " + juce::String (cc) + ")", {},
                            act (*this, [id] (OstrelEditor& e) { e.processor.platform.midiLearn.forget (id); })));

    // Help text is added as a disabled last row, below a separator.
    if (const auto help = kelvra::ui::helpText (id); help.isNotEmpty())
    {
        menu.addSeparator();
        menu.addItem (vesk::menuItem (help, {}, nullptr, false));
    }
    return menu;
}

void OstrelEditor::showControlMenu (const juce::String& id)
{
    auto menu = buildControlMenu (id);
    bool hasRow = false;
    // Any row that is not a separator counts, section headers included. A menu that is empty, or
    // holds nothing but separators, is not shown.
    for (juce::PopupMenu::MenuItemIterator row (menu); row.next();)
        hasRow = hasRow || !row.getItem().isSeparator;
    if (!hasRow)
        return;
    // The menu opens at the mouse position, with the panel as its target.
    showMenu (std::move (menu), juce::PopupMenu::Options().withTargetComponent (&panel).withMousePosition());
}

void OstrelEditor::addSideItems (juce::PopupMenu& menu)
{
    // Mode 0 offers no side operations, so no rows are added.
    if (panel.channelMode() == 0)
        return;
    // The side letters come from the panel, so the texts follow the current channel mode. The
    // first arrow row copies the first side onto the second, the next row the reverse.
    const auto first = panel.sideLetter (false);
    const auto second = panel.sideLetter (true);
    const auto arrow = utf8 (" \xe2\x86\x92 ");
    menu.addItem (vesk::menuItem ("Copy " + first + arrow + second, {},
                                  act (*this, [] (OstrelEditor& e) { e.panel.copySide (false); })));
    menu.addItem (vesk::menuItem ("Copy " + second + arrow + first, {},
                                  act (*this, [] (OstrelEditor& e) { e.panel.copySide (true); })));
    menu.addItem (vesk::menuItem ("Swap " + first + " and " + second, {},
                                  act (*this, [] (OstrelEditor& e) { e.panel.swapSides(); })));
    menu.addItem (
        vesk::menuItem ("Reset " + first, {}, act (*this, [] (OstrelEditor& e) { e.panel.resetSide (false); })));
    menu.addItem (
        vesk::menuItem ("Reset " + second, {}, act (*this, [] (OstrelEditor& e) { e.panel.resetSide (true); })));
}

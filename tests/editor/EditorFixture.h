#pragma once

#include "editor/OstrelEditor.h"
#include "editor/TipRow.h"
#include "plugin/OstrelPlugin.h"
#include "state/SettingsStore.h"
#include "style/HelpTexts.h"
#include "tests/support/MessagePump.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/Texts.h"

#include <gtest/gtest.h>

#include <vector>

namespace ostrel::test
{
// One row of a menu as the user sees it, with the help its tooltip gives.
struct MenuRow
{
    juce::PopupMenu::Item item;
    juce::String help;
    juce::String path; // "MIDI learn > Learn > Drive"
};

// Every row of a menu and of its sub-menus, in order, separators and headers included.
inline std::vector<MenuRow> walk (const juce::PopupMenu& menu, const juce::String& path = {})
{
    std::vector<MenuRow> rows;
    for (juce::PopupMenu::MenuItemIterator entry (menu); entry.next();)
    {
        const auto& item = entry.getItem();
        MenuRow row { item, {}, path.isEmpty() ? item.text : path + " > " + item.text };
        if (auto* tip = dynamic_cast<vesk::TipRow*> (item.customComponent.get()))
            row.help = tip->getTooltip();
        rows.push_back (row);
        if (item.subMenu != nullptr)
            for (auto& inner : walk (*item.subMenu, row.path))
                rows.push_back (std::move (inner));
    }
    return rows;
}

// The row at that path; fails the test and returns an empty row when there is none.
inline MenuRow findRow (const std::vector<MenuRow>& rows, const juce::String& path)
{
    for (const auto& row : rows)
        if (row.path == path)
            return row;
    ADD_FAILURE() << "no menu row " << path;
    return {};
}

inline bool hasRow (const std::vector<MenuRow>& rows, const juce::String& path)
{
    for (const auto& row : rows)
        if (row.path == path)
            return true;
    return false;
}

// Gives the component's window the keyboard focus, as a click into it does (the component itself
// too, when it takes focus), and waits until the display has given it, for at most timeoutMs
// (stretched in slow builds); whether it has. A grab asked for before the display has mapped the
// window is ignored, so each turn asks again until one is granted.
inline bool focusWindow (juce::Component& component, int timeoutMs = 10000)
{
    const bool takesFocus = component.getWantsKeyboardFocus();
    return waitUntil (
        [&component, takesFocus]
        {
            auto* peer = component.getPeer();
            return peer != nullptr && peer->isFocused() && juce::Process::isForegroundProcess() &&
                   (!takesFocus || component.hasKeyboardFocus (true));
        },
        [&component, takesFocus]
        {
            if (takesFocus)
                component.grabKeyboardFocus();
            else if (auto* peer = component.getPeer())
                peer->grabFocus();
            turnMessageLoop();
        },
        timeoutMs);
}

// A processor with its editor open, as a host makes it.
struct EditorFixture : ::testing::Test
{
    OstrelPlugin processor;
    std::unique_ptr<OstrelEditor> editor;

    void SetUp() override
    {
        auto* settings = vesk::settings::properties();
        settings->clear();
        vesk::settings::save();
        editor.reset (dynamic_cast<OstrelEditor*> (processor.createEditor()));
        ASSERT_NE (editor, nullptr);
    }

    void TearDown() override
    {
        editor.reset();
        juce::PopupMenu::dismissAllActiveMenus();
    }

    juce::RangedAudioParameter& param (const juce::String& id)
    {
        auto* p = processor.apvts.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    void setPlain (const juce::String& id, float plain)
    {
        auto& p = param (id);
        p.setValueNotifyingHost (p.convertTo0to1 (plain));
    }

    // Puts the editor on the display as a host does, and lets what its first showing posts (the
    // fit to the display, the greeting of a first opening) run.
    void putOnDisplay()
    {
        editor->addToDesktop (0);
        editor->setVisible (true);
        ASSERT_TRUE (pumpPostedMessages()) << "the editor's first showing did not settle";
    }

    // The alert on screen, or null.
    static juce::AlertWindow* alert()
    {
        auto& modal = *juce::ModalComponentManager::getInstance();
        for (int i = 0; i < modal.getNumModalComponents(); ++i)
            if (auto* a = dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (i)))
                return a;
        return nullptr;
    }

    static void dismissAlerts()
    {
        while (auto* a = alert())
        {
            a->exitModalState (0);
            // Its callback, and whatever that posts, run from the message loop.
            ostrel::test::pumpPostedMessages();
        }
    }

    static void answer (const juce::String& button)
    {
        auto* a = alert();
        ASSERT_NE (a, nullptr);
        a->triggerButtonClick (button);
        // The click, the alert's callback and what that posts run as messages, one after another.
        ASSERT_TRUE (ostrel::test::pumpPostedMessages());
    }
};

// A mouse event at a point of the target, no button held, as the framework delivers it.
inline juce::MouseEvent mouseAt (juce::Component& target, juce::Point<float> position, int clicks = 1)
{
    return mouseEventOn (target, position, {}, position, clicks);
}

// A click as the framework delivers it: onClick runs from the message loop.
inline void click (juce::Button* button)
{
    ASSERT_NE (button, nullptr);
    button->triggerClick();
    ASSERT_TRUE (pumpPostedMessages());
}

inline const juce::KeyPress kReturn { juce::KeyPress::returnKey };

} // namespace ostrel::test

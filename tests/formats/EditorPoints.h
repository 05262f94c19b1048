#pragma once

#include "tests/support/MessagePump.h"
#include "tools/host/X11Window.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ostrel::test
{
// Where a user points in the editor at 100 %, in its window's pixels.
//
// The top bar's key that steps to the next preset (x 424, y 8, 22 x 23 on the bar).
inline juce::Point<int> nextPresetKey()
{
    return { 435, 19 };
}

// The top bar's keys a user presses on a preset or a slot, by the name they show, each with its
// area on the bar: the previous preset (x 114, 22 x 23), SAVE (x 482, 40 x 23) and slot B
// (x 869, 24 x 23, at the editor's 1000 pixels), all from y 8.
struct TopBarKey
{
    const char* name;
    juce::Rectangle<int> area;

    juce::Point<int> centre() const { return area.getCentre(); }
};

inline const TopBarKey kPreviousPresetKey { "<", { 114, 8, 22, 23 } };
inline const TopBarKey kSaveKey { "SAVE", { 482, 8, 40, 23 } };
inline const TopBarKey kSlotBKey { "B", { 869, 8, 24, 23 } };

// Those keys with what a click on each does on a user preset: SAVE writes the preset's file, the
// others mark the host's session as changed.
struct KeyClick
{
    const TopBarKey& key;
    bool marksTheSession;
};
inline const KeyClick kPresetAndSlotKeyClicks[] {
    { kSaveKey, false },
    { kPreviousPresetKey, true },
    { kSlotBKey, true },
};

// Whether the window shows anything else within the area than the capture did.
inline bool areaChanged (host::X11Window& window, const host::X11Pixels& before, juce::Rectangle<int> area)
{
    host::X11Pixels now;
    std::string error;
    if (!window.capture (now, error) || now.width != before.width || now.height != before.height)
        return false;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (now.at (x, y) != before.at (x, y))
                return true;
    return false;
}

// The centre of a knob of the front panel, from the layout that the build draws with the
// artwork; the panel lies below the top bar, 40 pixels high.
inline juce::Point<int> knobCentre (const char* part)
{
    constexpr int kTopBarHeight = 40;
    const auto layout = juce::JSON::parse (juce::File (OSTREL_PANEL_LAYOUT));
    const auto& centre = layout["parts"][part]["centre"];
    return { (int) centre[0], kTopBarHeight + (int) centre[1] };
}

// The X11 key names that walk a control's menu to its "MIDI learn" row and choose it: the name,
// "Default" and "Type a value..." come first, and the name is no row one can choose.
inline juce::StringArray keysToMidiLearn()
{
    return { "Down", "Down", "Down", "Return" };
}

// Whether a window at least as high as a control's menu is on the screen that was not among
// those given: the menu a right-click opens. A tooltip is a window of its own too, but one line.
inline bool aMenuOpened (const std::vector<host::X11Window::ScreenWindow>& before,
                         const std::vector<host::X11Window::ScreenWindow>& now)
{
    constexpr int kMenuMinimumHeight = 60;
    for (const auto& shown : now)
        if (shown.height >= kMenuMinimumHeight &&
            std::none_of (before.begin(), before.end(), [&shown] (const auto& old) { return old.id == shown.id; }))
            return true;
    return false;
}

// Opens the main menu over one editor and closes it again, a few times, while another editor's
// window is open beside it, as a user does in one of several instances. The editor the menu was
// opened over draws again what the menu covered of it; the other one draws nothing. The other
// must hold still but for what the test does (CLEAN, no audio). step turns the host's loop;
// settle returns once the plug-in's timers have turned, false when they never did.
//
// Now and then, on a loaded machine, the framework draws every editor of the process whole once,
// with no call of ours asking for it; so one round in which the other editor drew is let pass, as
// long as the others draw nothing. A menu that had every window drawn again draws it every round.
template <typename Step, typename Settle>
::testing::AssertionResult menusCloseWithoutDrawingElsewhere (host::X11Window& shown, host::X11Window& other,
                                                              Step&& step, Settle&& settle, int patienceMs)
{
    constexpr int kMenuX = 973, kMenuY = 20, kTopBarHeight = 40, kRounds = 4;
    const auto until = [&] (auto&& holds) { return waitUntil (holds, step, patienceMs); };
    if (!shown.countDrawing() || !other.countDrawing())
        return ::testing::AssertionFailure() << "the X server counts no drawing (no Damage extension)";

    // What the other's opening set off (the lamps coming up, the first look at the top bar) is
    // over once two turns of the plug-in's timers in a row draw nothing in it: a running
    // animation draws at every turn.
    const auto stillBy = juce::Time::getMillisecondCounterHiRes() + patienceMs * testTimeScale();
    for (int stillTurns = 0; stillTurns < 2;)
    {
        if (!settle())
            return ::testing::AssertionFailure() << "the plug-in's timers never turned";
        stillTurns = other.takeDrawnAreas().empty() ? stillTurns + 1 : 0;
        if (juce::Time::getMillisecondCounterHiRes() > stillBy)
            return ::testing::AssertionFailure() << "the other editor never held still";
    }

    // What the editor under the menus drew meanwhile (the witness's knob) is not counted.
    shown.takeDrawnAreas();
    const auto windowsBefore = shown.otherScreenWindows().size();
    std::vector<host::X11Window::Area> drawn;
    const auto drewAll = [&] (juce::Rectangle<int> area)
    {
        const auto more = shown.takeDrawnAreas();
        drawn.insert (drawn.end(), more.begin(), more.end());
        return std::any_of (drawn.begin(), drawn.end(),
                            [&area] (const auto& a)
                            { return juce::Rectangle<int> (a.x, a.y, a.width, a.height).contains (area); });
    };
    std::vector<std::string> drawnElsewhere;
    for (int round = 0; round < kRounds; ++round)
    {
        if (!shown.click (kMenuX, kMenuY) || !until ([&] { return shown.otherScreenWindows().size() > windowsBefore; }))
            return ::testing::AssertionFailure() << "the main menu did not open";
        const auto menu = shown.otherScreenWindows().back();
        const auto covered = juce::Rectangle<int> (menu.x, menu.y, menu.width, menu.height)
                                 .getIntersection ({ 0, kTopBarHeight, shown.width(), shown.height() - kTopBarHeight });
        if (covered.isEmpty())
            return ::testing::AssertionFailure() << "the menu does not cover the panel";
        drawn.clear();
        if (!shown.pressKey (kMenuX, kMenuY, "Escape") ||
            !until ([&] { return shown.otherScreenWindows().size() == windowsBefore; }))
            return ::testing::AssertionFailure() << "the main menu did not close";

        // The editor under the menu draws again all it covered; then the pointer passes over one
        // of its keys, which it draws lit. What it drew before that has reached the X server by
        // then, and so has anything drawn in the other editor at the same time.
        if (!until ([&] { return drewAll (covered); }))
            return ::testing::AssertionFailure() << "the editor never drew again what the menu covered";
        const auto key = kSaveKey.area;
        shown.takeDrawnAreas();
        drawn.clear();
        if (!shown.hover (key.getCentreX(), key.getCentreY()) || !until ([&] { return drewAll (key); }))
            return ::testing::AssertionFailure() << "the key under the pointer never lit";

        if (const auto elsewhere = other.takeDrawnAreas(); !elsewhere.empty())
        {
            long pixels = 0;
            for (const auto& area : elsewhere)
                pixels += (long) area.width * area.height;
            drawnElsewhere.push_back ("round " + std::to_string (round + 1) + ": " + std::to_string (elsewhere.size()) +
                                      " times, " + std::to_string (pixels) + " pixels");
        }
    }
    if (drawnElsewhere.size() <= 1)
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "the other editor drew while menus closed over this one:";
    for (const auto& line : drawnElsewhere)
        failure << " " << line << ";";
    return failure;
}

// The mouse buttons as X11 numbers them.
constexpr int kRightButton = 3;
constexpr int kWheelUp = 4;
} // namespace ostrel::test

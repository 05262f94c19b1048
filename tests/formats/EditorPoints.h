#pragma once

#include "tools/host/X11Window.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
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

// The mouse buttons as X11 numbers them.
constexpr int kRightButton = 3;
constexpr int kWheelUp = 4;
} // namespace ostrel::test

#pragma once

#include "panel/OstrelPanel.h"

namespace ostrel::test
{
// Runs the panel's animation to rest (the lamps at their brightness, the tube's glow risen or
// fallen), as a few seconds of its timer's ticks would, on a clock of its own that starts at the
// real one. A picture taken then shows the settled panel however late a busy machine ran the
// timer; the panel's own next tick finds no time passed and carries on from there.
inline void runAnimationToRest (kelvra::ui::OstrelPanel& panel)
{
    constexpr double kTickSeconds = 1.0 / 60.0;
    constexpr int kTicks = 300; // five seconds: more than five times the slowest smoothing
    auto now = juce::Time::getMillisecondCounterHiRes() / 1000.0;
    for (int tick = 0; tick < kTicks; ++tick)
        panel.animate (now += kTickSeconds);
}
} // namespace ostrel::test

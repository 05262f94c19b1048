#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ostrel::test
{
// A mouse event on a component as the framework delivers it: the pointer at `position` and the
// press that began it at `pressPosition`, both in the component's coordinates.
inline juce::MouseEvent mouseEventOn (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods,
                                      juce::Point<float> pressPosition, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &target, &target, now, pressPosition, now, clicks,
                             position != pressPosition);
}
} // namespace ostrel::test

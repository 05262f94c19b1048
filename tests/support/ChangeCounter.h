#pragma once

#include <juce_events/juce_events.h>

namespace ostrel::test
{
// Counts the change messages a broadcaster delivers, on the message thread.
struct ChangeCounter final : juce::ChangeListener
{
    int count = 0;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
};
} // namespace ostrel::test

#pragma once

#include "tests/support/FakeOpener.h"
#include "tests/support/MessagePump.h"

namespace ostrel::test
{
// Runs the stand-in opener itself with the one argument "marker" and returns what it recorded,
// once that call has finished. A test that must show that nothing was opened asks for this after
// the action's messages have run: the plug-in starts the opener before it returns, so a call the
// action made was started before the marker's, and its record would replace the marker's or mix
// with it.
inline juce::StringArray markerCall (FakeOpener& opener)
{
    juce::ChildProcess marker;
    if (!marker.start (juce::StringArray (opener.program().getFullPathName(), "marker"), 0) ||
        !marker.waitForProcessToFinish (juce::roundToInt (10000 * testTimeScale())))
        return juce::StringArray ("(the marker call did not finish)");
    return opener.lastCall();
}
} // namespace ostrel::test

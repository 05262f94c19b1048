#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kelvra
{
// The state object behind the processor: A/B slots, undo, presets, host state, MIDI learn and
// queued changes. For now it only holds the processor's calls in place and answers neutrally:
// no programs but "Init", an empty host state, and every block passed through untouched.
class Platform
{
public:
    Platform (juce::AudioProcessor&, juce::AudioProcessorValueTreeState&, juce::UndoManager&) {}

    // Audio thread, first thing in every block.
    void beginBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&, bool /*bypassed*/) noexcept {}
    // Audio thread, last thing in every block that was not bypassed.
    void processFade (juce::AudioBuffer<float>&, int /*latencySamples*/, double /*holdMs*/) noexcept {}

    int numPrograms() const noexcept { return 1; }
    int currentProgram() const noexcept { return 0; }
    void setCurrentProgram (int) {}
    juce::String programName (int index) const { return index == 0 ? "Init" : juce::String(); }

    void getState (juce::MemoryBlock& destination) const { destination.reset(); }
    void setState (const void*, int) { lastStateWasAccepted = false; }
    // setStateInformation returns nothing; a format layer that must report failure asks here.
    bool lastStateAccepted() const noexcept { return lastStateWasAccepted; }

private:
    bool lastStateWasAccepted = false;
};
} // namespace kelvra

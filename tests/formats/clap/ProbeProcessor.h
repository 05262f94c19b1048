#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

namespace ostrel::test
{
// The probe's editor: a plain component that paints one known colour and counts what reaches it,
// so that the wrapper's editor window can be tested without the plug-in's own editor. Like that
// editor it keeps a 2:1 shape between limits, without a corner resizer that would paint over its
// colour.
class ProbeEditor final : public juce::AudioProcessorEditor
{
public:
    static constexpr juce::uint32 kColour = 0xff2a7f62;
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 200;

    explicit ProbeEditor (juce::AudioProcessor&);
    ~ProbeEditor() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent&) override { ++clicks; }
    void mouseUp (const juce::MouseEvent&) override { ++releases; }

    std::atomic<int> paints { 0 };
    std::atomic<int> clicks { 0 };
    std::atomic<int> releases { 0 };
    // Editors of any probe that exist now, counted on any thread; outlives the probes.
    static inline std::atomic<int> alive { 0 };
};

// A processor that records what the wrapper hands it, for what only the processor's side can
// show: where a block was split, which MIDI arrived at which sample, which callback ran, and the
// exact bytes of a state block. Its parameters are one of each kind the plug-in has.
class ProbeProcessor final : public juce::AudioProcessor
{
public:
    struct Midi
    {
        int position;
        std::vector<juce::uint8> bytes;
    };

    struct Call
    {
        int samples;
        int channels;
        float gain; // the "gain" parameter as the block saw it
        std::vector<Midi> midi;
    };

    ProbeProcessor();

    const juce::String getName() const override { return "Probe"; }
    void prepareToPlay (double, int) override { setLatencySamples (latencyWhenPrepared); }
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override { ++bypassedCalls; }
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypass; }
    juce::AudioProcessorEditor* createEditor() override { return new ProbeEditor (*this); }
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    // Saves stateToSave; accepts exactly that block back and then moves "gain" to
    // gainAfterLoad, as a restored state moves the parameters.
    void getStateInformation (juce::MemoryBlock& destination) override { destination = stateToSave; }
    void setStateInformation (const void* data, int size) override;

    bool isBusesLayoutSupported (const BusesLayout&) const override;

    juce::AudioParameterFloat* gain = nullptr;  // plain 0..10, default 5, linear
    juce::AudioParameterChoice* mode = nullptr; // three choices, default the second
    juce::AudioParameterBool* bypass = nullptr;

    std::vector<Call> calls;
    int bypassedCalls = 0;
    // Values given to "gain" to convert that were no finite number: a host's value outside the
    // range of float, converted without being clamped first.
    int nonFiniteGains = 0;
    int latencyWhenPrepared = 0;

    juce::MemoryBlock stateToSave;
    juce::MemoryBlock lastLoaded;
    bool accepted = false;
    float gainAfterLoad = 1.0f;
};
} // namespace ostrel::test

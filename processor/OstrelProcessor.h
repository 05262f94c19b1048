#pragma once

#include "dsp/OstrelEngine.h"
#include "processor/ParameterLayout.h"
#include "state/Platform.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// The plug-in's audio processor: the signal path, its parameters and its state platform, and
// nothing above them. Hosts create OstrelPlugin, which adds the editor and the process-wide
// services, and drive it through the juce::AudioProcessor interface. The audio path
// (processBlock, processBlockBypassed, processInternal) reads only atomics, allocates nothing and
// takes no lock.
class OstrelProcessor : public juce::AudioProcessor
{
public:
    OstrelProcessor();

    const juce::String getName() const override { return "OSTREL"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    // Clears every filter, delay line and level measure, so that nothing of what played before
    // sounds after a transport jump; the settings stay.
    void reset() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypassParameter; }

    // Without the views above it the processor has no editor of its own.
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    // Whether the last block given to setStateInformation was accepted; a format layer that must
    // report a failed load asks here.
    bool lastStateAccepted() const noexcept { return platform.lastStateAccepted(); }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Safe on any thread: reads only the parameter atomics. A parameter holding a value that is
    // not finite (a host may send NaN) reads as the last finite value the audio thread saw.
    OstrelEngine::Settings readSettings() const noexcept;
    // Every parameter's value, in the parameter order.
    using ParameterValues = std::array<float, kelvra::kNumParams>;
    float parameterValue (const char* id) const noexcept;
    void setBoolParameter (const juce::String& id, bool wanted);
    void switchDeltaOff();

    static constexpr float kLevelFloorDb = -100.0f;

    juce::UndoManager undoManager { 1, 100 };
    juce::AudioProcessorValueTreeState apvts;
    // Which channel set the panel edits in L/R or M/S; kept here so it survives the editor.
    std::atomic<int> editSide { 0 };
    // The RMS of the last block's input, linear; the audio thread stores it, the panel reads it
    // in decibels, so that the logarithm is taken only as often as the panel looks.
    std::atomic<float> inputRms { 0.0f };
    float inputLevelDb() const noexcept;
    std::atomic<double> clipHoldUntilMs { 0.0 };

private:
    juce::AudioParameterBool* bypassParameter = nullptr;
    std::array<std::atomic<float>*, kelvra::kNumParams> rawValues {};
    // The last finite value of every parameter, in the same order; written only by the audio
    // thread, at the start of each block.
    std::array<std::atomic<float>, kelvra::kNumParams> finiteValues {};
    // This block's values: the current one of each parameter, or its last finite one.
    ParameterValues blockValues {};
    // The values the settings below were last worked out from, compared bit for bit; NaN at first.
    ParameterValues settingsValues {};
    OstrelEngine::Settings blockSettings;

public:
    OstrelEngine engine;

private:
    class LatencyTimer final : public juce::Timer
    {
    public:
        explicit LatencyTimer (OstrelProcessor& p)
            : processor (p)
        {
        }
        void timerCallback() override;

    private:
        OstrelProcessor& processor;
    };

    void processInternal (juce::AudioBuffer<float>&, bool forceBypass) noexcept;
    static OstrelEngine::Settings settingsFrom (const ParameterValues& values) noexcept;
    float valueAt (size_t index) const noexcept;
    // The parameter's current value as the audio path uses it: the tree's raw value, or for
    // "bypass" the parameter object's own state.
    float currentValue (size_t index) const noexcept;
    // Audio thread: every parameter's value for this block into blockValues.
    void takeBlockValues() noexcept;
    // setLatencySamples with the audio thread's copy kept in step.
    void reportLatency (int samples);

    std::atomic<int> pendingLatency { -1 };
    // The audio thread compares against the reported latency, which the framework keeps in a
    // plain int written on the message thread; this is its race-free copy.
    std::atomic<int> reportedLatency { 0 };
    LatencyTimer latencyTimer { *this };

public:
    // Declared last: built after and destroyed before everything it refers to.
    kelvra::Platform platform;
};

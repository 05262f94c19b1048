#pragma once

#include "processor/OstrelProcessor.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

namespace ostrel::test
{
// Every parameter's normalised value by id.
using ParameterValues = std::map<std::string, float>;

inline ParameterValues parameterValues (OstrelProcessor& processor)
{
    ParameterValues values;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->paramID.toStdString()] = ranged->getValue();
    return values;
}

// The ids whose values differ, "drive 0.3 -> 0.5", for a failure message; empty when none do.
inline std::string differences (const ParameterValues& expected, const ParameterValues& actual)
{
    std::string text;
    for (const auto& [id, value] : expected)
    {
        const auto found = actual.find (id);
        const float other = found == actual.end() ? -1.0f : found->second;
        if (other != value)
            text += id + " " + std::to_string (value) + " -> " + std::to_string (other) + "; ";
    }
    return text;
}

// The transactions that undo would take back, newest first: "Preset: Hot Tube | A/B: B".
inline std::string undoNames (const juce::UndoManager& undoManager)
{
    return undoManager.getUndoDescriptions().joinIntoString (" | ").toStdString();
}

inline const char* bankName (kelvra::Platform::Bank bank)
{
    switch (bank)
    {
        case kelvra::Platform::Bank::factory:
            return "factory";
        case kelvra::Platform::Bank::user:
            return "user";
        case kelvra::Platform::Bank::file:
            return "file";
    }
    return "?";
}

// "Vocal Silk/factory/A".
inline std::string describe (const kelvra::Platform::Identity& identity)
{
    return identity.name.toStdString() + "/" + bankName (identity.bank) + "/" + (identity.slot == 0 ? "A" : "B");
}

// The host's state calls.
inline juce::MemoryBlock saveState (OstrelProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

inline void restoreState (OstrelProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// Whether a run of blocks of a steady tone comes out finite.
inline bool playsFiniteAudio (OstrelProcessor& processor, int blocks = 8)
{
    constexpr int kBlockSize = 512;
    juce::AudioBuffer<float> audio (2, kBlockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlockSize; ++i)
                audio.setSample (c, i, 0.5f * std::sin (0.05f * (float) (i + b * kBlockSize)));
        processor.processBlock (audio, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlockSize; ++i)
                if (!std::isfinite (audio.getSample (c, i)))
                    return false;
    }
    return true;
}

// A processor as a host would run it. Blocks are only processed when a test asks, so until then
// audio counts as stopped and every job runs at once.
class ProcessorRig
{
public:
    static constexpr double kRate = 48000.0;
    // Long blocks keep audio counting as running for a good while after each (four of them),
    // so a slow machine does not turn a queued change into an immediate one.
    static constexpr int kLongBlock = 8192;

    explicit ProcessorRig (double rate = kRate, int maximumBlock = kLongBlock)
        : sampleRate (rate)
    {
        // In the order a host's wrapper calls them.
        processor.setRateAndBufferSizeDetails (rate, maximumBlock);
        processor.prepareToPlay (rate, maximumBlock);
    }

    // One block of a steady tone, as the host would call it.
    void block (int samples = kLongBlock, bool bypassed = false)
    {
        juce::AudioBuffer<float> audio (2, samples);
        fill (audio);
        juce::MidiBuffer midi;
        if (bypassed)
            processor.processBlockBypassed (audio, midi);
        else
            processor.processBlock (audio, midi);
    }

    // Blocks and message-loop turns until no change waits for the fade any more, for at most
    // timeoutMs (stretched as waitUntil does); whether none does.
    bool settle (int timeoutMs = 10000)
    {
        return waitUntil (
            [this] { return processor.platform.fade.applied.load() == processor.platform.fade.requested.load(); },
            [this]
            {
                block (512);
                pumpMessages (1);
            },
            timeoutMs);
    }

    float value (const char* id) { return processor.apvts.getParameter (id)->getValue(); }
    void set (const char* id, float normalised)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (normalised);
        parameter->endChangeGesture();
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    OstrelProcessor processor;
    kelvra::Platform& platform = processor.platform;

private:
    void fill (juce::AudioBuffer<float>& audio)
    {
        constexpr double kToneHz = 220.0;
        constexpr float kLevel = 0.25f;
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const auto sample = kLevel * (float) std::sin (phase);
            phase += juce::MathConstants<double>::twoPi * kToneHz / sampleRate;
            for (int c = 0; c < audio.getNumChannels(); ++c)
                audio.setSample (c, i, sample);
        }
    }

    double sampleRate;
    double phase = 0.0;
};
} // namespace ostrel::test

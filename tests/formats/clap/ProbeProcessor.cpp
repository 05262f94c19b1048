/*
 * Implements the probe's processor and editor. The constructor sets up stereo-in, stereo-out buses
 * and the three parameters. processBlock appends one Call per block, holding its size, the gain it
 * saw and a copy of every MIDI event with its sample position. setStateInformation accepts a state
 * only when its bytes equal stateToSave, then moves gain. Each editor counts itself in the static
 * alive counter from construction to destruction, and counts every paint.
 */
#include "ProbeProcessor.h"

#include <cmath>

namespace ostrel::test
{
ProbeProcessor::ProbeProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    // A plain linear range whose conversions notice what they are given.
    juce::NormalisableRange<float> gainRange (
        0.0f, 10.0f, [] (float start, float end, float proportion) { return start + proportion * (end - start); },
        [] (float start, float end, float value) { return (value - start) / (end - start); },
        [this] (float start, float end, float value)
        {
            // This third lambda snaps values. A non-finite value is counted in nonFiniteGains
            // before jlimit is applied, so a test can tell that NaN or infinity reached the
            // conversion.
            if (!std::isfinite (value))
                ++nonFiniteGains;
            return juce::jlimit (start, end, value);
        });
    addParameter (gain = new juce::AudioParameterFloat ({ "gain", 1 }, "Gain", gainRange, 5.0f));
    addParameter (mode = new juce::AudioParameterChoice ({ "mode", 1 }, "Mode", { "A", "B", "C" }, 1));
    addParameter (bypass = new juce::AudioParameterBool ({ "bypass", 1 }, "Bypass", false));
    // Room for 256 blocks up front, so the outer vector of calls grows only after that many blocks
    // have been recorded.
    calls.reserve (256);
}

void ProbeProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    Call call { buffer.getNumSamples(), buffer.getNumChannels(), gain->get(), {} };
    for (const auto metadata : midi)
    {
        const auto* data = metadata.data;
        call.midi.push_back ({ metadata.samplePosition, { data, data + metadata.numBytes } });
    }
    calls.push_back (std::move (call));
}

void ProbeProcessor::setStateInformation (const void* data, int size)
{
    lastLoaded.replaceAll (data, (size_t) size);
    // An empty block is never accepted, even when stateToSave is empty too.
    accepted = size > 0 && lastLoaded == stateToSave;
    if (accepted)
        gain->setValueNotifyingHost (gain->convertTo0to1 (gainAfterLoad));
}

ProbeEditor::ProbeEditor (juce::AudioProcessor& p)
    : juce::AudioProcessorEditor (p)
{
    ++alive;
    setOpaque (true);
    setResizable (true, false);
    // With kWidth 400 and kHeight 200 the limits are 300x150 to 800x400, both 2:1 like the fixed
    // aspect ratio set next.
    setResizeLimits (kWidth * 3 / 4, kHeight * 3 / 4, kWidth * 2, kHeight * 2);
    getConstrainer()->setFixedAspectRatio (2.0);
    setSize (kWidth, kHeight);
}

ProbeEditor::~ProbeEditor()
{
    --alive;
}

void ProbeEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (kColour));
    ++paints;
}

bool ProbeProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    // Mono or stereo, with the input matching the output, so stereo in with mono out is refused.
    return (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo()) &&
           layouts.getMainInputChannelSet() == out;
}
} // namespace ostrel::test

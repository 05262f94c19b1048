/*
 * Runs the audio path once per block. takeBlockValues copies every parameter into blockValues, and
 * the engine settings are worked out again only when those values differ bit for bit from the last
 * ones. The settings, oversampling and drive then go into the engine before it processes the
 * output bus in place. The audio thread hands results out only through atomics: the input level, a
 * clip hold time and a pending latency, which a 33 ms timer on the message thread reports to the
 * host. Programs and state go to the platform.
 */
#include "processor/OstrelProcessor.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr int kLatencyTimerMs = 33;
constexpr double kFadeHoldMs = 40.0;
constexpr double kClipHoldMs = 1000.0;

// Turns a choice value into a table entry by rounding to the nearest index and clamping it into
// the table: 2.4 reads entry 2, -1 reads entry 0, and 7.6 in a five-entry table reads entry 4.
template <size_t N>
float lookUpFrequency (const std::array<float, N>& table, float rawIndex) noexcept
{
    const auto index = juce::jlimit (0, (int) N - 1, juce::roundToInt (rawIndex));
    return table[(size_t) index];
}
} // namespace

OstrelProcessor::OstrelProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , apvts (*this, &undoManager, "OSTREL", kelvra::createParameterLayout())
    , platform (*this, apvts, undoManager)
{
    // Null if the tree's "bypass" is not an AudioParameterBool; currentValue then falls back to
    // the raw value.
    bypassParameter = dynamic_cast<juce::AudioParameterBool*> (apvts.getParameter ("bypass"));
    for (size_t i = 0; i < rawValues.size(); ++i)
        rawValues[i] = apvts.getRawParameterValue (kelvra::paramIds[i]);
    // Run once here so that finiteValues holds every default before the first block; a parameter
    // that is already NaN stays at 0 until it reads a number.
    takeBlockValues();
    // blockValues never holds a NaN, so this fill makes the first block's comparison differ and
    // work the settings out.
    settingsValues.fill (std::numeric_limits<float>::quiet_NaN());

    latencyTimer.startTimer (kLatencyTimerMs);
}

float OstrelProcessor::currentValue (size_t index) const noexcept
{
    static constexpr auto bypassIndex = kelvra::paramIndex ("bypass");
    if (bypassParameter != nullptr && index == bypassIndex)
        return static_cast<const juce::AudioProcessorParameter*> (bypassParameter)->getValue();
    return rawValues[index]->load (std::memory_order_relaxed);
}

void OstrelProcessor::takeBlockValues() noexcept
{
    // A non-finite value is no change: the sound keeps the last value that was a number rather
    // than carrying NaN into smoothing that would never recover from it. One read of each
    // parameter per block.
    for (size_t i = 0; i < finiteValues.size(); ++i)
    {
        const auto value = currentValue (i);
        if (std::isfinite (value))
        {
            finiteValues[i].store (value, std::memory_order_relaxed);
            blockValues[i] = value;
        }
        else
        {
            blockValues[i] = finiteValues[i].load (std::memory_order_relaxed);
        }
    }
}

float OstrelProcessor::parameterValue (const char* id) const noexcept
{
    // An id that is none reads as the first parameter, as it always has.
    const auto index = kelvra::paramIndex (id);
    return valueAt (index < kelvra::paramIds.size() ? index : 0);
}

float OstrelProcessor::valueAt (size_t index) const noexcept
{
    const auto value = currentValue (index);
    return std::isfinite (value) ? value : finiteValues[index].load (std::memory_order_relaxed);
}

namespace
{
int choiceIndex (const OstrelProcessor::ParameterValues& values, size_t index, int count) noexcept
{
    // Choice parameters hold their index as the raw value: 1.6 rounds to 2, and 5 with a count of
    // 3 is clamped to 2.
    return juce::jlimit (0, count - 1, juce::roundToInt (values[index]));
}

void readBandSettings (OstrelEngine::BandSettings& bands, const std::array<size_t, kelvra::kNumBandParams>& indices,
                       const OstrelProcessor::ParameterValues& values) noexcept
{
    namespace tables = kelvra::freqTables;
    // value(i) is the i-th id of the set's table, so the assignments below must follow the order
    // of bandParamIdsA and bandParamIdsB; value(7), for instance, is highAttSel.
    const auto value = [&values, &indices] (int i) { return values[indices[(size_t) i]]; };

    bands.lowFreq = lookUpFrequency (tables::low, value (0));
    bands.lowBoost = value (1);
    bands.lowAtten = value (2);
    bands.highFreq = lookUpFrequency (tables::high, value (3));
    bands.highBw = value (4);
    bands.highBoost = value (5);
    bands.highAtten = value (6);
    bands.highAttSel = lookUpFrequency (tables::attenSelect, value (7));
    bands.lmFreq = lookUpFrequency (tables::lowMid, value (8));
    bands.lmPeak = value (9);
    bands.dipFreq = lookUpFrequency (tables::dip, value (10));
    bands.dip = value (11);
    bands.hmFreq = lookUpFrequency (tables::highMid, value (12));
    bands.hmPeak = value (13);
    bands.airFreq = lookUpFrequency (tables::air, value (14));
    bands.air = value (15);
}

} // namespace

OstrelEngine::Settings OstrelProcessor::readSettings() const noexcept
{
    ParameterValues values;
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = valueAt (i);
    return settingsFrom (values);
}

OstrelEngine::Settings OstrelProcessor::settingsFrom (const ParameterValues& values) noexcept
{
    using kelvra::paramIndex;
    static constexpr auto bandsA = kelvra::paramIndices (kelvra::bandParamIdsA);
    static constexpr auto bandsB = kelvra::paramIndices (kelvra::bandParamIdsB);
    static constexpr size_t drive = paramIndex ("drive"), output = paramIndex ("output"), stage = paramIndex ("stage"),
                            chan = paramIndex ("chan"), autoGain = paramIndex ("autogain"), eqIn = paramIndex ("eqin"),
                            delta = paramIndex ("delta"), os = paramIndex ("os"), bypass = paramIndex ("bypass");
    OstrelEngine::Settings s;
    readBandSettings (s.bandsA, bandsA, values);
    readBandSettings (s.bandsB, bandsB, values);
    s.drive = values[drive];
    s.outputDb = values[output];
    s.stage = choiceIndex (values, stage, 3);
    s.channelMode = choiceIndex (values, chan, 3);
    // Booleans read 1 or 0, and anything from 0.5 up counts as on.
    s.autoGain = values[autoGain] >= 0.5f;
    s.eqIn = values[eqIn] >= 0.5f;
    s.delta = values[delta] >= 0.5f;
    // choiceIndex keeps the index within 0 to 2 before it reads the factor table.
    s.oversampling = kelvra::oversamplingFactors[(size_t) choiceIndex (values, os, 3)];
    // Read through currentValue, so the parameter object, not the tree's raw value: a host may
    // drive bypass through the parameter directly.
    s.bypass = values[bypass] >= 0.5f;
    return s;
}

float OstrelProcessor::inputLevelDb() const noexcept
{
    const float rms = inputRms.load (std::memory_order_relaxed);
    // An RMS of 0.1 reads -20 dB; 0.000001 would be -120 and reads as the -100 dB floor, as does
    // 0, which has no logarithm.
    return rms > 0.0f ? juce::jmax (20.0f * std::log10 (rms), kLevelFloorDb) : kLevelFloorDb;
}

void OstrelProcessor::reportLatency (int samples)
{
    // Stored first, so that the audio thread, comparing against reportedLatency, does not queue
    // the same value again.
    reportedLatency.store (samples);
    setLatencySamples (samples);
}

void OstrelProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // At least one sample per block, even when a host passes 0.
    engine.prepare (sampleRate, juce::jmax (1, maximumExpectedSamplesPerBlock), readSettings());
    reportLatency (engine.latencySamples());
    // A latency queued before this prepare is dropped; the one just reported is current.
    pendingLatency.store (-1);
    inputRms.store (0.0f);
}

void OstrelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    platform.beginBlock (buffer, midi, false);
    processInternal (buffer, false);
    platform.processFade (buffer, engine.latencySamples(), kFadeHoldMs);
}

void OstrelProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    platform.beginBlock (buffer, midi, true);
    processInternal (buffer, true);
}

void OstrelProcessor::reset()
{
    engine.reset();
    inputRms.store (0.0f);
    clipHoldUntilMs.store (0.0);
}

void OstrelProcessor::processInternal (juce::AudioBuffer<float>& buffer, bool forceBypass) noexcept
{
    takeBlockValues();
    // The same values give the same settings; most blocks change nothing.
    if (std::memcmp (blockValues.data(), settingsValues.data(), sizeof (ParameterValues)) != 0)
    {
        settingsValues = blockValues;
        blockSettings = settingsFrom (blockValues);
    }
    auto settings = blockSettings;
    if (forceBypass)
        settings.bypass = true;

    const bool stageChanged = settings.stage != engine.settings.stage;
    engine.settings = settings;

    // The wanted factor, clamped to 1 to 4, is compared with the one the engine runs at. Only when
    // the factor stays the same does a stage change clear the drive's state on its own.
    if (juce::jlimit (1, 4, settings.oversampling) != engine.factor())
        engine.setOversampling (settings.oversampling);
    else if (stageChanged)
        engine.drive.clearState();

    engine.eqA.setTargets (settings.bandsA);
    engine.eqB.setTargets (settings.bandsB);
    // The flag is set for stage index 2, the third choice, labelled "IRON" in the layout.
    engine.drive.setDrive (settings.drive, settings.stage == 2);

    auto output = getBusBuffer (buffer, false, 0);
    const int channels = juce::jmin (output.getNumChannels(), 2);
    const int samples = buffer.getNumSamples();
    // The settings have already been pushed, so an empty block still carries parameter changes
    // into the engine.
    if (channels < 1 || samples < 1)
        return;

    engine.process (output.getArrayOfWritePointers(), channels, samples);

    const int latency = engine.latencySamples();
    // A pending value is overwritten even when the latency returns to the reported one. For
    // example, with 10 reported, one block queues 20, the next measures 10 and queues 10, and the
    // timer then finds 10 already reported and does nothing.
    if (latency != reportedLatency.load() || pendingLatency.load() >= 0)
        pendingLatency.store (latency);

    // Only ever displayed: no ordering with anything else is needed.
    inputRms.store (engine.inputRms, std::memory_order_relaxed);

    if (engine.clipFlag)
    {
        engine.clipFlag = false;
        // Each clip extends the hold to one second after the latest clipped block; the flag is
        // cleared here so that the next clip is seen anew.
        clipHoldUntilMs.store (juce::Time::getMillisecondCounterHiRes() + kClipHoldMs);
    }
}

void OstrelProcessor::LatencyTimer::timerCallback()
{
    // Taken and cleared in one step, so a value the audio thread stores after this is kept for the
    // next tick.
    const int pending = processor.pendingLatency.exchange (-1);
    if (pending >= 0 && pending != processor.getLatencySamples())
        processor.reportLatency (pending);
}

bool OstrelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    const bool monoOrStereo = out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
    // Accepts mono in and out, or stereo in and out, with exactly one input bus.
    return monoOrStereo && layouts.getMainInputChannelSet() == out && layouts.inputBuses.size() == 1;
}

void OstrelProcessor::setBoolParameter (const juce::String& id, bool wanted)
{
    auto* parameter = apvts.getParameter (id);
    // A missing id, or a parameter already in the wanted state, sends nothing to the host.
    if (parameter == nullptr || (parameter->getValue() >= 0.5f) == wanted)
        return;
    // The gesture lets the host record the switch as one change.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (wanted ? 1.0f : 0.0f);
    parameter->endChangeGesture();
}

void OstrelProcessor::switchDeltaOff()
{
    setBoolParameter ("delta", false);
}

int OstrelProcessor::getNumPrograms()
{
    return platform.numPrograms();
}

int OstrelProcessor::getCurrentProgram()
{
    return platform.currentProgram();
}

void OstrelProcessor::setCurrentProgram (int index)
{
    platform.setCurrentProgram (index);
}

const juce::String OstrelProcessor::getProgramName (int index)
{
    return platform.programName (index);
}

void OstrelProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    platform.getState (destination);
}

void OstrelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    platform.setState (data, sizeInBytes);
}

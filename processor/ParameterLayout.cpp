/*
 * Builds the 41 parameters in the order of paramIds: set A's sixteen, then the nine globals, then
 * set B's sixteen, whose names end in " (R/S)". The frequency tables serve twice, as the labels of
 * the choice parameters here and as the index-to-hertz map the processor reads, so changing an
 * entry changes both. Knobs show and parse their text through formatKnobValue, formatOutputDb and
 * number.
 */
#include "processor/ParameterLayout.h"

#include <cmath>
#include <limits>

namespace kelvra
{
namespace freqTables
{
// Choice indices, not frequencies, are stored and automated. Changing an entry therefore changes
// what a saved index sounds like, and changing a table's length changes the number of choices.
const std::array<float, 5> low { 20.0f, 30.0f, 60.0f, 100.0f, 150.0f };
const std::array<float, 7> high { 3000.0f, 4000.0f, 5000.0f, 8000.0f, 10000.0f, 12000.0f, 16000.0f };
const std::array<float, 3> attenSelect { 5000.0f, 10000.0f, 20000.0f };
const std::array<float, 5> lowMid { 200.0f, 300.0f, 500.0f, 700.0f, 1000.0f };
const std::array<float, 11> dip { 200.0f,  300.0f,  500.0f,  700.0f,  1000.0f, 1500.0f,
                                  2000.0f, 3000.0f, 4000.0f, 5000.0f, 7000.0f };
const std::array<float, 5> highMid { 1500.0f, 2000.0f, 3000.0f, 4000.0f, 5000.0f };
const std::array<float, 5> air { 2500.0f, 5000.0f, 10000.0f, 20000.0f, 40000.0f };
} // namespace freqTables

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
// Every parameter id carries this version hint.
constexpr int kVersionHint = 1;

// Ties go to even, as the default floating-point rounding mode does; double precision so that
// a float just below 2.35 shows as "2.3" rather than being pushed up by float rounding of x10.
int roundTenths (float value)
{
    // 0.25 is exactly 2.5 tenths and goes to 2, so it shows as "0.2".
    return static_cast<int> (std::nearbyint (static_cast<double> (value) * 10.0));
}

juce::AudioParameterFloatAttributes knobAttributes()
{
    // Display and typed entry for the 0 to 10 knobs: 2.46 shows as "2.5".
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction (text (formatKnobValue))
        .withValueFromStringFunction (number);
}

std::unique_ptr<juce::RangedAudioParameter> makeFloatParameter (const juce::String& id, const juce::String& name,
                                                                juce::NormalisableRange<float> range,
                                                                float defaultValue,
                                                                juce::AudioParameterFloatAttributes attributes)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, kVersionHint }, name, range,
                                                        defaultValue, std::move (attributes));
}

std::unique_ptr<juce::RangedAudioParameter> makeChoiceParameter (const juce::String& id, const juce::String& name,
                                                                 const juce::StringArray& labels, int defaultIndex,
                                                                 juce::AudioParameterChoiceAttributes attributes = {})
{
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, kVersionHint }, name, labels,
                                                         defaultIndex, std::move (attributes));
}

std::unique_ptr<juce::RangedAudioParameter> makeBoolParameter (const juce::String& id, const juce::String& name,
                                                               bool defaultValue,
                                                               juce::AudioParameterBoolAttributes attributes = {})
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, kVersionHint }, name, defaultValue,
                                                       std::move (attributes));
}

// Adds one channel set's sixteen parameters, consuming the ids of its table in order.
class BandAdder
{
public:
    BandAdder (Layout& l, const std::array<const char*, kNumBandParams>& t, juce::String s)
        : layout (l)
        , ids (t)
        , suffix (std::move (s))
    {
    }

    void addBandKnob (const juce::String& name, float defaultValue)
    {
        // Every band knob spans 0 to 10 with no step.
        layout.add (makeFloatParameter (nextId(), name + suffix, { 0.0f, 10.0f }, defaultValue, knobAttributes()));
    }

    template <size_t N>
    void addBandChoice (const std::array<float, N>& table, const juce::String& name, int defaultIndex)
    {
        layout.add (
            makeChoiceParameter (nextId(), name + suffix, makeFrequencyLabels (table.data(), (int) N), defaultIndex));
    }

private:
    juce::String nextId()
    {
        // A seventeenth add would run past the table; debug builds stop here.
        jassert (next < kNumBandParams);
        return ids[(size_t) next++];
    }

    Layout& layout;
    const std::array<const char*, kNumBandParams>& ids;
    juce::String suffix;
    int next = 0;
};

void addBandParameters (Layout& layout, const std::array<const char*, kNumBandParams>& ids, const juce::String& suffix)
{
    BandAdder band (layout, ids, suffix);
    // The calls must follow the order of the id tables, since each takes the next id: here the
    // "Low Frequency" choice gets lowFreq or lowFreq2. The defaults in hertz are low 60, high
    // 10000, atten select 10000, low mid 500, dip 1000, high mid 3000 and air 20000.
    band.addBandChoice (freqTables::low, "Low Frequency", 2);
    band.addBandKnob ("Low Boost", 0.0f);
    band.addBandKnob ("Low Atten", 0.0f);
    band.addBandChoice (freqTables::high, "High Frequency", 4);
    // Bandwidth alone starts at mid-scale, 5.
    band.addBandKnob ("Bandwidth", 5.0f);
    band.addBandKnob ("High Boost", 0.0f);
    band.addBandKnob ("High Atten", 0.0f);
    band.addBandChoice (freqTables::attenSelect, "Atten Select", 1);
    band.addBandChoice (freqTables::lowMid, "Low Mid Frequency", 2);
    band.addBandKnob ("Low Mid Peak", 0.0f);
    band.addBandChoice (freqTables::dip, "Dip Frequency", 4);
    band.addBandKnob ("Dip", 0.0f);
    band.addBandChoice (freqTables::highMid, "High Mid Frequency", 2);
    band.addBandKnob ("High Mid Peak", 0.0f);
    band.addBandChoice (freqTables::air, "Air Frequency", 3);
    band.addBandKnob ("Air", 0.0f);
}
} // namespace

juce::StringArray makeFrequencyLabels (const float* table, int count)
{
    juce::StringArray labels;
    for (int i = 0; i < count; ++i)
    {
        const auto f = table[i];
        // 60 reads "60 Hz", 3000 reads "3 kHz" and 2500 reads "2.5 kHz"; whole kilohertz drop the
        // decimal.
        if (f < 1000.0f)
            labels.add (juce::String (juce::roundToInt (f)) + " Hz");
        else if (std::fmod (f, 1000.0f) == 0.0f)
            labels.add (juce::String (static_cast<int> (f / 1000.0f)) + " kHz");
        else
            labels.add (juce::String (f / 1000.0f, 1) + " kHz");
    }
    return labels;
}

juce::String formatTenths (int tenths, bool plus)
{
    // The sign is written apart from the magnitude because dividing -5 tenths itself would give 0
    // and a remainder of -5; the magnitude gives "-0.5".
    const auto magnitude = std::abs (tenths);
    juce::String result;
    if (tenths < 0)
        result << "-";
    else if (plus && tenths > 0)
        result << "+";
    result << (magnitude / 10) << "." << (magnitude % 10);
    return result;
}

juce::String formatKnobValue (float value)
{
    return formatTenths (roundTenths (value), false);
}

juce::String formatOutputDb (float value)
{
    // -12 reads "-12.0 dB" and 0.5 reads "+0.5 dB".
    return formatTenths (roundTenths (value), true) + " dB";
}

std::function<juce::String (float, int)> text (juce::String (*formatter) (float))
{
    // The framework's maximum-length argument is ignored, so the text is never shortened.
    return [formatter] (float value, int) { return formatter (value); };
}

float number (const juce::String& text)
{
    // Clamped while still a double: one beyond the float range has no float to convert to. The
    // framework reads "nan" as a number; a NaN would pass every range check on its way to the
    // engine, so it reads as nothing, like any other text without a number.
    constexpr auto largest = static_cast<double> (std::numeric_limits<float>::max());
    // Text without a number, such as "abc", reads 0, and "1e40" is clamped to the float maximum.
    const auto value = text.getDoubleValue();
    return static_cast<float> (std::isnan (value) ? 0.0 : juce::jlimit (-largest, largest, value));
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    Layout layout;
    // With an empty suffix, set A's names are the bare names.
    addBandParameters (layout, bandParamIdsA, {});

    layout.add (makeFloatParameter ("drive", "Drive", { 0.0f, 10.0f }, 3.0f, knobAttributes()));
    layout.add (makeFloatParameter ("output", "Output", { -12.0f, 12.0f }, 0.0f,
                                    juce::AudioParameterFloatAttributes()
                                        .withLabel ("dB")
                                        .withStringFromValueFunction (text (formatOutputDb))
                                        .withValueFromStringFunction (number)));
    // Stage index 2, "IRON", is the one the processor passes to the drive as its flag.
    layout.add (makeChoiceParameter ("stage", "Stage", { "CLEAN", "TUBE", "IRON" }, 1));
    layout.add (makeChoiceParameter ("chan", "Channel", { "STEREO", "L/R", "M/S" }, 0));
    layout.add (makeBoolParameter ("autogain", "Auto Gain", false));
    layout.add (makeBoolParameter ("eqin", "EQ In", true));
    layout.add (makeBoolParameter ("bypass", "Bypass", false));
    // Oversampling and delta are kept out of host automation.
    layout.add (makeChoiceParameter ("os", "Oversampling", { "1x", "2x", "4x" }, 1,
                                     juce::AudioParameterChoiceAttributes().withAutomatable (false)));
    layout.add (
        makeBoolParameter ("delta", "Delta", false, juce::AudioParameterBoolAttributes().withAutomatable (false)));

    addBandParameters (layout, bandParamIdsB, " (R/S)");
    return layout;
}
} // namespace kelvra

#pragma once

#include "processor/ParameterIds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace kelvra
{
// The frequency tables behind the choice parameters, in Hz; a choice index selects the entry.
namespace freqTables
{
extern const std::array<float, 5> low;
extern const std::array<float, 7> high;
extern const std::array<float, 3> attenSelect;
extern const std::array<float, 5> lowMid;
extern const std::array<float, 11> dip;
extern const std::array<float, 5> highMid;
extern const std::array<float, 5> air;
} // namespace freqTables

// Oversampling factors for the "os" choice indices 0, 1, 2.
constexpr std::array<int, 3> oversamplingFactors { 1, 2, 4 };

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// Choice labels of a frequency table: "60 Hz", "10 kHz", "2.5 kHz".
juce::StringArray makeFrequencyLabels (const float* table, int count);

// A count of tenths as "12.3"; "-" for negatives, "+" for positives when asked, zero unsigned.
juce::String formatTenths (int tenths, bool plus);
juce::String formatKnobValue (float value);
juce::String formatOutputDb (float value);

// Wraps a one-float formatter as a parameter's string-from-value function (the length is ignored).
std::function<juce::String (float, int)> text (juce::String (*formatter) (float));

// The text's leading decimal number, so "+1.5 dB" reads as 1.5; always finite: "nan" reads as 0
// and beyond the float range as its largest value of that sign.
float number (const juce::String& text);
} // namespace kelvra

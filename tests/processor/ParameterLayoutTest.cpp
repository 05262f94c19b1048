/*
 * Checks the processor's parameter layout through the framework's parameter interfaces. It covers
 * the count and order against kelvra::paramIds, version hints, unique ids, and that each
 * second-channel band id is the first channel's id plus "2". A table of sample rows checks index,
 * name, default, automation flag and default text. Free functions are checked on their own: how
 * knob and output values are formatted, and how kelvra::number reads text. The fixture puts the
 * framework initialiser before the processor so the framework is up first.
 */
#include "processor/OstrelProcessor.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace
{
// Wraps the initialiser so it can be a member declared ahead of the processor.
struct Juce
{
    juce::ScopedJuceInitialiser_GUI init;
};

// An unknown id throws instead of returning null. Google Test reports the exception as a failure
// of that test.
juce::RangedAudioParameter& param (OstrelProcessor& p, const char* id)
{
    auto* parameter = p.apvts.getParameter (id);
    if (parameter == nullptr)
        throw std::runtime_error (std::string ("no parameter ") + id);
    return *parameter;
}

class ParameterLayoutTest : public ::testing::Test
{
protected:
    Juce juce;
    OstrelProcessor processor;
};

// defaultRaw is in the parameter's own units, and defaultText is what the parameter shows at its
// default.
struct ParamRow
{
    int index;
    const char* id;
    const char* name;
    float defaultRaw;
    bool automatable;
    const char* defaultText;
};

// A representative slice of the 41, covering each kind and both channel sets.
const ParamRow layoutRows[] = {
    { 0, "lowFreq", "Low Frequency", 2.0f, true, "60 Hz" },
    { 1, "lowBoost", "Low Boost", 0.0f, true, "0.0" },
    { 3, "highFreq", "High Frequency", 4.0f, true, "10 kHz" },
    { 4, "highBw", "Bandwidth", 5.0f, true, "5.0" },
    { 7, "highAttSel", "Atten Select", 1.0f, true, "10 kHz" },
    { 10, "dipFreq", "Dip Frequency", 4.0f, true, "1 kHz" },
    { 14, "airFreq", "Air Frequency", 3.0f, true, "20 kHz" },
    { 15, "air", "Air", 0.0f, true, "0.0" },
    { 16, "drive", "Drive", 3.0f, true, "3.0" },
    { 17, "output", "Output", 0.0f, true, "0.0 dB" },
    { 18, "stage", "Stage", 1.0f, true, "TUBE" },
    { 19, "chan", "Channel", 0.0f, true, "STEREO" },
    { 20, "autogain", "Auto Gain", 0.0f, true, "Off" },
    { 21, "eqin", "EQ In", 1.0f, true, "On" },
    { 22, "bypass", "Bypass", 0.0f, true, "Off" },
    { 23, "os", "Oversampling", 1.0f, false, "2x" },
    { 24, "delta", "Delta", 0.0f, false, "Off" },
    { 25, "lowFreq2", "Low Frequency (R/S)", 2.0f, true, "60 Hz" },
    { 29, "highBw2", "Bandwidth (R/S)", 5.0f, true, "5.0" },
    { 40, "air2", "Air (R/S)", 0.0f, true, "0.0" },
};
} // namespace

TEST_F (ParameterLayoutTest, FortyOneParametersInIdOrderWithUniqueIds)
{
    const auto& params = processor.getParameters();
    ASSERT_EQ (params.size(), kelvra::kNumParams);
    std::set<juce::String> seen;
    for (int i = 0; i < params.size(); ++i)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->paramID, juce::String (kelvra::paramIds[(size_t) i])) << "position " << i;
        // Every parameter must carry version hint 1.
        EXPECT_EQ (withId->getVersionHint(), 1) << withId->paramID;
        seen.insert (withId->paramID);
    }
    EXPECT_EQ ((int) seen.size(), kelvra::kNumParams);

    // For example, "lowFreq" must be paired with "lowFreq2".
    for (size_t i = 0; i < kelvra::bandParamIdsA.size(); ++i)
        EXPECT_EQ (juce::String (kelvra::bandParamIdsB[i]), juce::String (kelvra::bandParamIdsA[i]) + "2");
}

TEST_F (ParameterLayoutTest, NamesDefaultsAutomationAndDefaultTexts)
{
    for (const auto& row : layoutRows)
    {
        SCOPED_TRACE (row.id);
        auto& p = param (processor, row.id);
        EXPECT_EQ (p.getParameterIndex(), row.index);
        EXPECT_EQ (p.getName (100), juce::String (row.name));
        EXPECT_FLOAT_EQ (processor.parameterValue (row.id), row.defaultRaw);
        EXPECT_EQ (p.isAutomatable(), row.automatable);
        EXPECT_EQ (p.getCurrentValueAsText(), juce::String (row.defaultText));
    }
}

TEST_F (ParameterLayoutTest, FrequencyChoiceLabels)
{
    const struct
    {
        const char* id;
        const char* labels;
    } rows[] = {
        { "lowFreq", "20 Hz|30 Hz|60 Hz|100 Hz|150 Hz" },
        { "highFreq", "3 kHz|4 kHz|5 kHz|8 kHz|10 kHz|12 kHz|16 kHz" },
        { "highAttSel", "5 kHz|10 kHz|20 kHz" },
        { "lmFreq", "200 Hz|300 Hz|500 Hz|700 Hz|1 kHz" },
        { "dipFreq", "200 Hz|300 Hz|500 Hz|700 Hz|1 kHz|1.5 kHz|2 kHz|3 kHz|4 kHz|5 kHz|7 kHz" },
        { "hmFreq", "1.5 kHz|2 kHz|3 kHz|4 kHz|5 kHz" },
        { "airFreq", "2.5 kHz|5 kHz|10 kHz|20 kHz|40 kHz" },
    };
    for (const auto& row : rows)
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&param (processor, row.id));
        ASSERT_NE (choice, nullptr) << row.id;
        EXPECT_EQ (choice->choices.joinIntoString ("|"), juce::String (row.labels)) << row.id;
    }
}

TEST (ValueTexts, KnobAndOutputFormatting)
{
    const struct
    {
        float value;
        const char* knob;
        const char* output;
    } rows[] = {
        { 0.0f, "0.0", "0.0 dB" },       { 3.0f, "3.0", "+3.0 dB" },    { 10.0f, "10.0", "+10.0 dB" },
        { 0.25f, "0.2", "+0.2 dB" },     { 0.75f, "0.8", "+0.8 dB" },   { 2.35f, "2.3", "+2.3 dB" },
        { 1.5f, "1.5", "+1.5 dB" },      { 0.04f, "0.0", "0.0 dB" },    { -0.04f, "0.0", "0.0 dB" },
        { -12.0f, "-12.0", "-12.0 dB" }, { 12.0f, "12.0", "+12.0 dB" }, { -0.06f, "-0.1", "-0.1 dB" },
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ (kelvra::formatKnobValue (row.value), juce::String (row.knob)) << row.value;
        EXPECT_EQ (kelvra::formatOutputDb (row.value), juce::String (row.output)) << row.value;
    }
}

// Only the leading number counts, and the range then clamps it. Output "40" gives 12, "abc" reads
// as 0, and air2 "-3" is clamped to 0.
TEST_F (ParameterLayoutTest, TextToValueReadsTheLeadingNumber)
{
    const struct
    {
        const char* id;
        const char* text;
        float raw;
    } rows[] = {
        { "output", "+1.5 dB", 1.5f }, { "output", " -6 dB", -6.0f },  { "output", "40", 12.0f },
        { "drive", "7", 7.0f },        { "drive", "2.5 units", 2.5f }, { "lowBoost", "abc", 0.0f },
        { "air2", "-3", 0.0f },
    };
    for (const auto& row : rows)
    {
        auto& p = param (processor, row.id);
        const auto normalised = p.getValueForText (row.text);
        EXPECT_NEAR (p.convertFrom0to1 (normalised), row.raw, 1e-5f) << row.id << " '" << row.text << "'";
    }
    EXPECT_FLOAT_EQ (kelvra::number ("+1.5 dB"), 1.5f);
}

// NaN gives 0. Infinities and values past the float range give ± the largest float. 3e38 is in
// range and is kept as it is.
TEST (ParameterLayout, NumberIsAlwaysFinite)
{
    constexpr auto largest = std::numeric_limits<float>::max();
    const struct
    {
        const char* text;
        float expected;
    } rows[] = { { "nan", 0.0f },      { "-NaN dB", 0.0f },   { "inf", largest }, { "-inf", -largest },
                 { "1e999", largest }, { "-1e40", -largest }, { "3e38", 3e38f } };
    for (const auto& row : rows)
        EXPECT_EQ (kelvra::number (row.text), row.expected) << row.text;
}

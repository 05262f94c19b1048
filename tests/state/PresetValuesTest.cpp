/*
 * Checks how preset values are captured from, resolved against and applied to the processor's
 * parameter tree. Fixture helpers convert between real units and the 0-to-1 values parameters
 * hold, so tests set and read real units. The bypass, delta and os session parameters are kept out
 * of captures and loads, which is why every set holds kNumParams - 3 entries. targetValue's
 * handling of missing, out-of-range, non-finite and non-numeric stored values is traced case by
 * case, and a small listener counts the gestures an apply reports.
 */
#include "state/PresetValues.h"
#include "processor/OstrelProcessor.h"
#include "state/PresetFile.h"
#include "state/SessionParameters.h"
#include "tests/state/TempHome.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
namespace presets = kelvra::presets;

class PresetValuesTest : public ::testing::Test
{
protected:
    // Throws rather than returning null, so a misspelt id fails the test by name instead of
    // crashing.
    juce::RangedAudioParameter& param (const char* id)
    {
        auto* parameter = processor.apvts.getParameter (id);
        if (parameter == nullptr)
            throw std::runtime_error (std::string ("no parameter ") + id);
        return *parameter;
    }

    void setReal (const char* id, float value)
    {
        auto& p = param (id);
        // Converts real units to the normalised value before setting, and notifies the host as a
        // user change would.
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    float real (const char* id) { return param (id).convertFrom0to1 (param (id).getValue()); }

    juce::ScopedJuceInitialiser_GUI framework;
    // Declared after the framework member, so it is built after the framework is initialised and
    // destroyed before it shuts down.
    OstrelProcessor processor;
};

// Counts the change gestures a parameter reports.
struct GestureCounter final : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    // Starts and ends are counted apart so a test can check that each gesture begun also ended.
    void parameterGestureChanged (int, bool starting) override { (starting ? begun : ended)++; }
    int begun = 0;
    int ended = 0;
};
} // namespace

TEST (SessionParameters, OnlyBypassDeltaAndOversampling)
{
    // Matching is exact: another case, a longer id sharing the prefix or an empty id is no session
    // parameter.
    const std::pair<const char*, bool> cases[] = {
        { "bypass", true }, { "delta", true },   { "os", true },   { "Bypass", false },
        { "drive", false }, { "output", false }, { "os2", false }, { "", false },
    };
    for (const auto& [id, expected] : cases)
        EXPECT_EQ (presets::isSessionParameter (id), expected) << "\"" << id << "\"";
}

TEST_F (PresetValuesTest, TargetValueTakesFiniteStoredNumbersClampedAndFallsBackToTheDefault)
{
    struct Case
    {
        const char* label;
        const char* id;
        juce::var stored; // void: the id is not stored at all
        float expected;
    };
    const auto inf = std::numeric_limits<double>::infinity();
    // As the expected values show, drive's range ends at 10 with default 3 and output spans -12 to
    // 12 with default 0; stored numbers are clamped but not snapped, so 15 for drive gives 10 and
    // 1e300 for output gives 12, while non-finite or non-numeric values give the default.
    const Case cases[] = {
        { "missing: default", "drive", juce::var(), 3.0f },
        { "in range, not snapped", "drive", 4.56, 4.56f },
        { "choice index kept as stored", "lowFreq", 2.7, 2.7f },
        { "above the range: its end", "drive", 15.0, 10.0f },
        { "below the range: its start", "output", -20.0, -12.0f },
        { "too large for a float: its end", "output", 1.0e300, 12.0f },
        { "infinite: default", "drive", inf, 3.0f },
        { "minus infinite: default", "output", -inf, 0.0f },
        { "not a number: default", "drive", std::numeric_limits<double>::quiet_NaN(), 3.0f },
        { "text that reads as a number", "drive", "7", 7.0f },
        { "boolean", "eqin", false, 0.0f },
        { "integer", "stage", 2, 2.0f },
        { "an array is no number: default", "stage", juce::Array<juce::var> { 0 }, 1.0f },
    };
    for (const auto& c : cases)
    {
        juce::NamedValueSet values;
        // A void var marks the missing case, so nothing is set and the default must be used.
        if (!c.stored.isVoid())
            values.set (c.id, c.stored);
        EXPECT_FLOAT_EQ (presets::targetValue (param (c.id), values), c.expected) << c.label;
    }
}

TEST_F (PresetValuesTest, AValueTooLargeForADoubleInAPresetFileLoadsTheDefault)
{
    const auto file = ostrel::test::tempHome().getChildFile ("huge.ostrel");
    // The test expects both overflowing values to give the default, while 50, finite but past
    // output's range, is clamped to 12.
    ostrel::test::writeRawText (file, "<OSTRELPRESET drive=\"1e999\" output=\"50\" air=\"-1e999\"/>");
    const auto read = presets::readPresetFile (file);
    ASSERT_TRUE (read.has_value());

    EXPECT_EQ (presets::targetValue (param ("drive"), read->values), 3.0f) << "1e999 gives the default";
    EXPECT_EQ (presets::targetValue (param ("air"), read->values), 0.0f) << "-1e999 gives the default";
    EXPECT_EQ (presets::targetValue (param ("output"), read->values), 12.0f) << "50 dB gives the range's end";
}

TEST_F (PresetValuesTest, CaptureHoldsEveryPresetParameterInRealSnappedUnits)
{
    setReal ("lowFreq", 3.0f);
    setReal ("drive", 7.25f);
    setReal ("output", -4.5f);
    setReal ("chan", 2.0f);
    setReal ("bypass", 1.0f);

    // Bypass was set beforehand, so its absence proves a session parameter is left out even after
    // it moved.
    const auto values = presets::captureValues (processor.apvts);
    EXPECT_EQ (values.size(), kelvra::kNumParams - 3);
    for (const auto& id : presets::sessionParameterIds())
        EXPECT_FALSE (values.contains (juce::Identifier (id))) << id;

    // Choice indices compare exactly; continuous values compare within 1e-5 because of the
    // normalised round trip.
    EXPECT_EQ (static_cast<double> (values["lowFreq"]), 3.0);
    EXPECT_NEAR (static_cast<double> (values["drive"]), 7.25, 1e-5);
    EXPECT_NEAR (static_cast<double> (values["output"]), -4.5, 1e-5);
    EXPECT_EQ (static_cast<double> (values["chan"]), 2.0);
    // highFreq was never set, so its default index 4 appears.
    EXPECT_EQ (static_cast<double> (values["highFreq"]), 4.0) << "a default choice index";
    EXPECT_EQ (static_cast<double> (values["eqin"]), 1.0);
    EXPECT_EQ (values.getName (0).toString(), "lowFreq") << "in parameter order";
}

TEST_F (PresetValuesTest, ResolveFillsEveryAbsentParameterWithItsDefault)
{
    juce::NamedValueSet stored;
    stored.set ("drive", 6.0);
    stored.set ("bypass", 1.0);
    stored.set ("noSuchParameter", 1.0);

    // The unknown id is dropped and the session one ignored, while parameters not stored take
    // their defaults, so the size is still kNumParams - 3.
    const auto resolved = presets::resolveValues (processor.apvts, stored);
    EXPECT_EQ (resolved.size(), kelvra::kNumParams - 3);
    EXPECT_EQ (static_cast<double> (resolved["drive"]), 6.0);
    EXPECT_EQ (static_cast<double> (resolved["highBw"]), 5.0);
    EXPECT_EQ (static_cast<double> (resolved["stage"]), 1.0);
    EXPECT_FALSE (resolved.contains ("bypass"));
    EXPECT_FALSE (resolved.contains ("noSuchParameter"));
}

TEST_F (PresetValuesTest, ApplySetsOnlyWhatMovesEachInAGestureAndNeverSessionParameters)
{
    setReal ("bypass", 1.0f);
    setReal ("os", 2.0f);
    setReal ("drive", 8.0f);

    juce::NamedValueSet stored;
    stored.set ("lowBoost", 4.0);
    stored.set ("bypass", 0.0);
    stored.set ("os", 0.0);
    // drive absent: back to its default 3.0

    GestureCounter gestures;
    param ("lowBoost").addListener (&gestures);

    // Two parameters move, lowBoost from 0 to 4 and drive from 8 back to 3; bypass and os differ
    // from their stored values but are not counted.
    EXPECT_EQ (presets::countChangedParameters (processor.apvts, stored), 2);
    EXPECT_EQ (real ("lowBoost"), 0.0f) << "counting changes nothing";
    EXPECT_EQ (presets::applyValues (processor.apvts, stored), 2);
    param ("lowBoost").removeListener (&gestures);

    EXPECT_FLOAT_EQ (real ("lowBoost"), 4.0f);
    EXPECT_FLOAT_EQ (real ("drive"), 3.0f);
    EXPECT_EQ (real ("bypass"), 1.0f) << "a load never touches the session";
    EXPECT_EQ (real ("os"), 2.0f);
    // One begin and one end on lowBoost: its change is wrapped in a single gesture.
    EXPECT_EQ (gestures.begun, 1);
    EXPECT_EQ (gestures.ended, 1);

    // After the load every value matches, so a repeat reports and sets nothing.
    EXPECT_EQ (presets::countChangedParameters (processor.apvts, stored), 0) << "a second load moves nothing";
    EXPECT_EQ (presets::applyValues (processor.apvts, stored), 0);
}

TEST_F (PresetValuesTest, ChangesWithinOneMillionthOfTheRangeDoNotCount)
{
    const auto& range = param ("drive").getNormalisableRange();
    const auto span = static_cast<double> (range.end - range.start);
    setReal ("drive", 5.0f);
    // Starting from a full capture means only drive's offset can count as a change.
    const auto resolvedNow = presets::captureValues (processor.apvts);

    // Offsets are fractions of drive's span; the one-millionth threshold lies between 0.5e-6, not
    // counted, and 5e-6, counted in either direction.
    const std::pair<double, int> cases[] = {
        { 0.0, 0 },
        { 0.5e-6, 0 },
        { 5.0e-6, 1 },
        { -5.0e-6, 1 },
    };
    for (const auto& [offset, expected] : cases)
    {
        auto stored = resolvedNow;
        stored.set ("drive", 5.0 + offset * span);
        EXPECT_EQ (presets::countChangedParameters (processor.apvts, stored), expected) << "offset " << offset;
    }
}

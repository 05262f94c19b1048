// The palette: the derivation of the warm tones, and the written-out warm constants against it.

#include "style/Palette.h"
#include "tests/support/Texts.h"

#include <gtest/gtest.h>

namespace
{
namespace palette = vesk::palette;

using ostrel::test::hex;
} // namespace

// Pins warm() on slate0 to one fixed result, so any change to the blend or its rounding fails here
// before the written constants below are compared.
TEST (Palette, WarmOfTheWorkedExample)
{
    // Lightness 0.098039; the oxblood tone there is 0xff290a09; each channel moves 166/256 of
    // the way, rounded down.
    EXPECT_EQ (hex (palette::warm (palette::slate0)), "ff1f0d12");
}

// The test requires the two ends of the lightness scale to come back unchanged, whatever tone
// warm() mixes in.
TEST (Palette, WarmOfBlackAndWhiteIsThemselves)
{
    EXPECT_EQ (hex (palette::warm (juce::Colour (0xff000000))), "ff000000");
    EXPECT_EQ (hex (palette::warm (juce::Colour (0xffffffff))), "ffffffff");
}

TEST (Palette, TheWarmConstantsAreWhatTheRuleGivesAndKeepTheRampsOrder)
{
    const struct
    {
        const char* name;
        juce::Colour source;
        juce::Colour written;
    } rows[] = {
        { "warm0", palette::slate0, palette::warm0 },        { "warm1", palette::slate1, palette::warm1 },
        { "warm2", palette::slate2, palette::warm2 },        { "warm3", palette::slate3, palette::warm3 },
        { "warm4", palette::slate4, palette::warm4 },        { "warm5", palette::slate5, palette::warm5 },
        { "warm6", palette::slate6, palette::warm6 },        { "warm7", palette::slate7, palette::warm7 },
        { "warm8", palette::slate8, palette::warm8 },        { "warm9", palette::slate9, palette::warm9 },
        { "warmCream", palette::cream, palette::warmCream },
    };
    // Starts below any lightness getLightness can return, so the first ramp row always passes the
    // ordering check.
    float previousLightness = -1.0f;
    for (const auto& row : rows)
    {
        // Compared through hex, so a mismatch prints both colours as text next to the row's name.
        EXPECT_EQ (hex (row.written), hex (palette::warm (row.source))) << row.name;
        EXPECT_TRUE (row.written.isOpaque()) << row.name;
        // warmCream is checked against the rule and for opacity, but it is not a step of the slate
        // ramp, so it is kept out of the lightness order.
        if (std::string (row.name) != "warmCream")
        {
            EXPECT_GT (row.written.getLightness(), previousLightness)
                << row.name << " is not lighter than the one before";
            previousLightness = row.written.getLightness();
        }
    }
}

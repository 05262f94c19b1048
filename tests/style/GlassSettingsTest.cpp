// The process-wide glass settings: their first values, the clamping of the tint opacity, and the
// readable text colour on the accent.

#include "style/GlassSettings.h"
#include "style/Palette.h"

#include <gtest/gtest.h>

namespace
{
namespace palette = vesk::palette;

// Restores the process-wide values a test changes.
struct KeepGlassSettings
{
    ~KeepGlassSettings()
    {
        vesk::setAccentColour (accent);
        vesk::setGlassAlpha (alpha);
    }
    juce::Colour accent = vesk::accentColour();
    float alpha = vesk::glassAlpha();
};
} // namespace

// Runs first in this executable (the editor sets its own values; nothing here has yet).
TEST (GlassSettings, StartAsAmberAndAFiftyFivePercentTint)
{
    EXPECT_EQ (vesk::accentColour(), palette::amber);
    EXPECT_FLOAT_EQ (vesk::glassAlpha(), 0.55f);
}

TEST (GlassSettings, TheTintOpacityIsClampedToZeroToOne)
{
    const KeepGlassSettings keep;
    const std::pair<float, float> cases[] = { { 1.5f, 1.0f }, { -0.2f, 0.0f }, { 0.86f, 0.86f },
                                              { 0.0f, 0.0f }, { 1.0f, 1.0f },  { 1e9f, 1.0f } };
    for (const auto& [given, stored] : cases)
    {
        vesk::setGlassAlpha (given);
        EXPECT_FLOAT_EQ (vesk::glassAlpha(), stored) << given;
    }
}

TEST (GlassSettings, TextOnTheAccentIsDarkOnLightAndWhiteOnDark)
{
    const KeepGlassSettings keep;
    const struct
    {
        const char* name;
        juce::Colour accent;
        juce::Colour text;
    } cases[] = {
        { "white", juce::Colours::white, palette::warm0 },
        { "oxblood", palette::oxblood, juce::Colours::white },
        { "amber", palette::amber, palette::warm0 },
        { "black", juce::Colours::black, juce::Colours::white },
        // Pure green is bright to the eye (0.831), pure blue is not (0.261): the weights matter.
        { "green", juce::Colour (0xff00ff00), palette::warm0 },
        { "blue", juce::Colour (0xff0000ff), juce::Colours::white },
        { "red", juce::Colour (0xffff0000), juce::Colours::white }, // 0.491
    };
    for (const auto& c : cases)
    {
        vesk::setAccentColour (c.accent);
        EXPECT_EQ (vesk::accentColour(), c.accent) << c.name;
        EXPECT_EQ (vesk::textOnAccent(), c.text) << c.name;
    }
}

/*
 * Holds the process-wide accent and glass opacity and picks the text colour that reads on an
 * accent.
 */
#include "style/GlassSettings.h"

#include "style/Palette.h"

#include <cmath>

namespace vesk
{
namespace
{
float storedGlassAlpha = 0.55f;
// Perceived brightness above which dark text reads better than white.
constexpr float kLightAccent = 0.55f;
} // namespace

juce::Colour& accentColour()
{
    // A function-local static is built on first call, so palette::amber already exists whatever
    // order the files initialise in.
    static juce::Colour accent = palette::amber;
    return accent;
}

void setAccentColour (juce::Colour colour)
{
    accentColour() = colour;
}

float glassAlpha()
{
    return storedGlassAlpha;
}

void setGlassAlpha (float value)
{
    storedGlassAlpha = juce::jlimit (0.0f, 1.0f, value);
}

juce::Colour textOnAccent()
{
    return textOnAccent (accentColour());
}

juce::Colour textOnAccent (juce::Colour accent)
{
    const auto r = accent.getFloatRed();
    const auto g = accent.getFloatGreen();
    const auto b = accent.getFloatBlue();
    // Weights of the perceived-brightness formula.
    const auto brightness = std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
    // White gives sqrt (1.0) = 1, above 0.55, so warm0; pure blue gives about 0.26, so white.
    return brightness > kLightAccent ? palette::warm0 : juce::Colours::white;
}
} // namespace vesk

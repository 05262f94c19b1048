/*
 * Builds a tone with oxblood's hue and saturation but the input's own lightness and alpha, then
 * interpolates toward it.
 */
#include "style/Palette.h"

namespace vesk::palette
{
juce::Colour warm (juce::Colour colour)
{
    constexpr float kTowardOxblood = 0.65f;
    const auto tone = juce::Colour::fromHSL (oxblood.getHue(), oxblood.getSaturationHSL(), colour.getLightness(),
                                             colour.getFloatAlpha());
    return colour.interpolatedWith (tone, kTowardOxblood);
}
} // namespace vesk::palette

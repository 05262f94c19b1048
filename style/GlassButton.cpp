#include "style/GlassButton.h"

#include "style/GlassDrawing.h"

namespace vesk
{
namespace
{
constexpr float kTextHeight = 14.0f;
} // namespace

GlassButton::GlassButton (const juce::String& buttonText)
    : juce::Button (buttonText)
{
}

void GlassButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // One pixel inside the bounds, so that the outline's antialiasing stays within them.
    const juce::Rectangle<float> area (1.0f, 1.0f, (float) juce::jmax (getWidth() - 2, 0),
                                       (float) juce::jmax (getHeight() - 2, 0));
    drawGlassButton (g, area, getButtonText(), highlighted, down, isEnabled(), accent, lit, kTextHeight);
}
} // namespace vesk

// The knobs: chicken-head pointers for the stepped selectors, skirted round knobs for the
// continuous controls. Their shapes turn with the value while the light stays where it is, up and
// a little to the left, so every shading gradient is laid out in panel space, not in the knob's.

#include "tools/artwork/Artwork.h"
#include "tools/artwork/Painting.h"

#include "style/Palette.h"

#include <cmath>

namespace ostrel::artwork
{
namespace
{
namespace palette = vesk::palette;

constexpr float kSweepDegrees = 300.0f;
constexpr float kPi = juce::MathConstants<float>::pi;

// Where the key light comes from, as an angle clockwise from straight up.
constexpr float kLightAngle = -0.45f;

const juce::Colour kPointer = palette::cream;
const juce::Colour kBakeliteLight { 0xff3b3436 };
const juce::Colour kBakeliteDark { 0xff0b0a0b };

bool isStepped (const Part& knob)
{
    return knob.frames < 64;
}

juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
{
    return centre + juce::Point<float> (radius * std::sin (angle), -radius * std::cos (angle));
}

// A linear gradient across the circle from its lit side to its shaded side.
juce::ColourGradient lightAcross (juce::Point<float> centre, float radius, juce::Colour lit, juce::Colour shaded)
{
    return juce::ColourGradient (lit, polar (centre, radius, kLightAngle), shaded,
                                 polar (centre, radius, kLightAngle + kPi), false);
}

// A flat disc seen from above: the skirt both knobs stand on.
void drawSkirt (juce::Graphics& g, juce::Point<float> c, float r)
{
    const auto disc = juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (c);
    g.setGradientFill (lightAcross (c, r, juce::Colour (0xff3c3c42), juce::Colour (0xff101013)));
    g.fillEllipse (disc);
    // The skirt's chamfer: bright where it faces the light.
    g.setGradientFill (
        lightAcross (c, r, juce::Colours::white.withAlpha (0.28f), juce::Colours::black.withAlpha (0.5f)));
    g.drawEllipse (disc.reduced (0.6f), 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.drawEllipse (disc.reduced (0.1f), 0.35f);
}

// The soft shadow a raised part throws on what it stands on.
void drawContactShadow (juce::Graphics& g, juce::Point<float> c, float r, float drop)
{
    for (int i = 4; i >= 1; --i)
    {
        const float spread = drop * (float) i / 4.0f;
        g.setColour (juce::Colours::black.withAlpha (0.12f));
        g.fillEllipse (juce::Rectangle<float> (2.0f * (r + spread), 2.0f * (r + spread))
                           .withCentre (c.translated (-0.15f * spread, spread)));
    }
}

void drawSteppedKnob (juce::Graphics& g, juce::Point<float> c, float r, float angle)
{
    drawSkirt (g, c, 0.8f * r);

    const auto turn = juce::AffineTransform::scale (r).rotated (angle).translated (c);
    auto head = chickenHeadOutline();
    head.applyTransform (turn);

    // The head's own shadow on the skirt, then the head in moulded black.
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillPath (head, juce::AffineTransform::translation (-0.3f, 1.4f * r / 25.0f));
    g.setGradientFill (lightAcross (c, 1.1f * r, kBakeliteLight, kBakeliteDark));
    g.fillPath (head);

    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (head);
        // The moulding's rounded top: a broad sheen on the lit half, deep shade on the other.
        g.setGradientFill (
            lightAcross (c, 0.9f * r, juce::Colours::white.withAlpha (0.12f), juce::Colours::black.withAlpha (0.0f)));
        g.fillEllipse (juce::Rectangle<float> (1.3f * r, 1.3f * r).withCentre (polar (c, 0.25f * r, kLightAngle)));
        // The rim, lit on the side that faces the light.
        g.setGradientFill (
            lightAcross (c, r, juce::Colours::white.withAlpha (0.32f), juce::Colours::black.withAlpha (0.6f)));
        g.strokePath (head, juce::PathStrokeType (0.14f * r));
        // The ridge along the pointer.
        const float ridgeLight = 0.5f + 0.5f * std::cos (angle - kLightAngle - 0.5f * kPi);
        juce::Path ridge;
        ridge.startNewSubPath (polar (c, -0.55f * r, angle));
        ridge.lineTo (polar (c, 1.1f * r, angle));
        g.setColour (juce::Colours::white.withAlpha (0.03f + 0.05f * ridgeLight));
        g.strokePath (ridge,
                      juce::PathStrokeType (0.16f * r, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // The inlaid pointer line.
    juce::Path line;
    line.startNewSubPath (polar (c, 0.1f * r, angle));
    line.lineTo (polar (c, 1.06f * r, angle));
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.strokePath (line, juce::PathStrokeType (0.11f * r, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  juce::AffineTransform::translation (0.0f, 0.3f));
    g.setColour (kPointer);
    g.strokePath (line, juce::PathStrokeType (0.075f * r, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawRoundKnob (juce::Graphics& g, juce::Point<float> c, float r, float angle)
{
    drawSkirt (g, c, r);

    // The skirt's index line, from under the cap out to the edge.
    juce::Path index;
    index.startNewSubPath (polar (c, 0.66f * r, angle));
    index.lineTo (polar (c, 0.95f * r, angle));
    g.setColour (kPointer);
    g.strokePath (index,
                  juce::PathStrokeType (0.085f * r, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const float cap = 0.7f * r;
    drawContactShadow (g, c, cap, 0.09f * r);

    // The cap's knurled side: each ridge catches the light by the way it faces.
    const auto side = juce::Rectangle<float> (2.0f * cap, 2.0f * cap).withCentre (c);
    g.setColour (juce::Colour (0xff121214));
    g.fillEllipse (side);
    constexpr int kRidges = 40;
    for (int i = 0; i < kRidges; ++i)
    {
        const float a = angle + 2.0f * kPi * (float) i / (float) kRidges;
        const float facing = 0.5f + 0.5f * std::cos (a - kLightAngle);
        juce::Path ridge;
        ridge.startNewSubPath (polar (c, cap - 0.1f * r, a));
        ridge.lineTo (polar (c, cap - 0.01f * r, a));
        g.setColour (juce::Colours::white.withAlpha (0.04f + 0.3f * facing * facing));
        g.strokePath (ridge, juce::PathStrokeType (0.05f * r));
    }

    // The cap's top, slightly domed.
    const float top = cap - 0.11f * r;
    const auto face = juce::Rectangle<float> (2.0f * top, 2.0f * top).withCentre (c);
    juce::ColourGradient dome (juce::Colour (0xff38383e), polar (c, 0.45f * top, kLightAngle),
                               juce::Colour (0xff0e0e10), polar (c, 1.1f * top, kLightAngle + kPi), true);
    g.setGradientFill (dome);
    g.fillEllipse (face);
    g.setGradientFill (
        lightAcross (c, top, juce::Colours::white.withAlpha (0.22f), juce::Colours::black.withAlpha (0.35f)));
    g.drawEllipse (face.reduced (0.25f), 0.5f);

    // The cap's pointer line.
    juce::Path line;
    line.startNewSubPath (polar (c, 0.2f * top, angle));
    line.lineTo (polar (c, 0.86f * top, angle));
    g.setColour (kPointer.withAlpha (0.92f));
    g.strokePath (line, juce::PathStrokeType (0.075f * r, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

juce::Path chickenHeadOutline()
{
    juce::Path p;
    p.startNewSubPath (-0.085f, -1.13f);
    p.quadraticTo (0.0f, -1.2f, 0.085f, -1.13f);
    p.cubicTo (0.2f, -0.78f, 0.5f, -0.42f, 0.52f, 0.0f);
    p.cubicTo (0.54f, 0.42f, 0.3f, 0.68f, 0.0f, 0.68f);
    p.cubicTo (-0.3f, 0.68f, -0.54f, 0.42f, -0.52f, 0.0f);
    p.cubicTo (-0.5f, -0.42f, -0.2f, -0.78f, -0.085f, -1.13f);
    p.closeSubPath();
    return p;
}

float knobAngle (float position)
{
    return juce::degreesToRadians (kSweepDegrees * (position - 0.5f));
}

juce::Image knobStrip (const Part& knob, int scale)
{
    const int w = knob.box.width(), h = knob.box.height();
    auto strip = blankImage (w, h * knob.frames, scale);
    juce::Graphics g (strip);
    g.addTransform (juce::AffineTransform::scale ((float) scale));
    const juce::Point<float> centre ((float) w / 2.0f, (float) h / 2.0f);
    for (int frame = 0; frame < knob.frames; ++frame)
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (0, frame * h, w, h);
        const auto c = centre.translated (0.0f, (float) (frame * h));
        const float angle = knobAngle ((float) frame / (float) (knob.frames - 1));
        if (isStepped (knob))
            drawSteppedKnob (g, c, knob.radius, angle);
        else
            drawRoundKnob (g, c, knob.radius, angle);
    }
    return strip;
}

juce::Image knobShadow (const Part& knob, int scale)
{
    const auto& area = knob.shadowBox;
    auto shadow = blankImage (area.width(), area.height(), scale);
    const auto c = knob.box.centre() - juce::Point<float> ((float) area.x1, (float) area.y1);
    const float r = knob.radius;
    const float k = r / 25.0f;
    {
        // The long shadow falls down and to the left, the way the shadow boxes lie.
        juce::Graphics g (shadow);
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (c.translated (-7.0f * k, 7.0f * k)));
    }
    blur (shadow, 6.0f * k * (float) scale);

    auto contact = blankImage (area.width(), area.height(), scale);
    {
        juce::Graphics g (contact);
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (c.translated (-1.0f * k, 1.8f * k)));
    }
    blur (contact, 1.6f * k * (float) scale);

    juce::Graphics g (shadow);
    g.drawImageAt (contact, 0, 0);
    return shadow;
}
} // namespace ostrel::artwork

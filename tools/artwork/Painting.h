#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

// Drawing helpers shared by the panel's artwork. Everything is a function of its arguments: no
// clock, no shared random state, so every run draws the same pixels.
namespace ostrel::artwork
{
// A new transparent ARGB image of width x height design units at the given scale (1 or 2 pixels
// per unit), drawn by the framework's software renderer.
juce::Image blankImage (int width, int height, int scale);

// A value in [-1, 1] that depends only on its arguments.
float noiseAt (int x, int y, uint32_t seed);

// Adds fine grain to the pixels of an area (pixel coordinates) of an opaque image: amount is
// the largest change in 8-bit levels.
void addGrain (juce::Image& image, juce::Rectangle<int> area, float amount, uint32_t seed);

// Adds horizontal brushing to an area of an opaque image: long streaks of amount levels.
void addBrushing (juce::Image& image, juce::Rectangle<int> area, float amount, uint32_t seed);

// Blurs the image's alpha (and its premultiplied colour with it) with a Gaussian of that sigma in
// pixels, as three box passes each way.
void blur (juce::Image& image, float sigmaPixels);

// The bounds of a text's glyph outlines in that font, for centring on what the eye sees rather
// than on the font's line box.
juce::Rectangle<float> inkBounds (const juce::String& text, const juce::Font& font);

// Draws the text with the centre of its ink at the point.
void drawCentred (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Point<float> centre);

// A legend filled into the panel's paint: the colour with a faint dark edge above it and a faint
// light one below, as the engraver's cut catches the light from above.
void drawEngraved (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Point<float> centre,
                   juce::Colour colour);

// The same for any outline.
void engravePath (juce::Graphics& g, const juce::Path& path, juce::Colour colour);

// Fills the path with a soft inner shadow along its top edge and a faint light along its bottom
// edge, as a recess in the panel lit from above looks.
void drawRecess (juce::Graphics& g, const juce::Path& path, juce::Colour fill, float depth);
} // namespace ostrel::artwork

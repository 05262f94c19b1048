#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

// The blurred backdrop of the glass overlay: a quarter-size copy smoothed by three box passes
// (close to a Gaussian), in integer arithmetic on premultiplied ARGB bytes. Message thread; made
// once per overlay.
namespace vesk
{
// A quarter-size (at least 1 x 1), blurred copy; a null image gives a null image.
juce::Image blurredCopy (const juce::Image& image);

// A new ARGB software image of exactly width x height: the source halved by 2 x 2 rounded means
// while it is at least twice the target in both directions, then, when the size is not yet
// right, resampled at high quality.
juce::Image downscale (const juce::Image& image, int width, int height);

// One box pass of radius 4 (a window of 9, edge pixels repeating) along every row, then along
// every column, each byte of a pixel on its own, truncating. In place.
void boxBlur (juce::Image& image);

// One line of pixels, four channels each, long enough for a row or a column.
using BlurLine = std::vector<std::array<int, 4>>;

// The two halves of boxBlur over pixels opened for reading and writing; `line` is a buffer of at
// least max(width, height) pixels.
void boxBlurRows (juce::Image::BitmapData& pixels, BlurLine& line);
void boxBlurColumns (juce::Image::BitmapData& pixels, BlurLine& line);
} // namespace vesk

#pragma once

#include "tools/host/X11Window.h"

#include <juce_graphics/juce_graphics.h>

namespace ostrel::host
{
// A capture of a host's window as a framework image. Header-only, so that the in-process tests,
// which have the plug-in's framework build and not the host's, can use it too.
inline juce::Image toImage (const X11Pixels& pixels)
{
    juce::Image image (juce::Image::RGB, pixels.width, pixels.height, false);
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            bitmap.setPixelColour (x, y, juce::Colour ((juce::uint32) pixels.at (x, y)));
    return image;
}
} // namespace ostrel::host

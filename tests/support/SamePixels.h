#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstdlib>

namespace ostrel::test
{
// Each pixel of two images of the same size, in one format, compared as four channels. Reads the
// pixels in place: a screenful pixel by pixel through the framework's accessors is slow enough to
// matter under the sanitizers.
template <typename Compare>
bool forEachPixelPair (const juce::Image& a, const juce::Image& b, Compare&& compare)
{
    if (a.getBounds() != b.getBounds())
        return false;
    const auto converted = [] (const juce::Image& image)
    { return image.getFormat() == juce::Image::ARGB ? image : image.convertedToFormat (juce::Image::ARGB); };
    const auto ia = converted (a), ib = converted (b);
    const juce::Image::BitmapData pa (ia, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (ib, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < ia.getHeight(); ++y)
    {
        const auto* la = pa.getLinePointer (y);
        const auto* lb = pb.getLinePointer (y);
        for (int i = 0; i < ia.getWidth() * 4; ++i)
            if (!compare (la[i], lb[i]))
                return false;
    }
    return true;
}

// Whether two images of the same size hold the same pixels, every one.
inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    return forEachPixelPair (a, b, [] (juce::uint8 x, juce::uint8 y) { return x == y; });
}

// The largest difference of one colour channel between two images of the same size.
inline int largestChannelDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    forEachPixelPair (a, b,
                      [&largest] (juce::uint8 x, juce::uint8 y)
                      {
                          largest = std::max (largest, std::abs ((int) x - (int) y));
                          return true;
                      });
    return largest;
}

// The bounds of the pixels where two images of the same size differ; empty when none do.
inline juce::Rectangle<int> differingArea (const juce::Image& a, const juce::Image& b)
{
    juce::Rectangle<int> area;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });
    return area;
}
} // namespace ostrel::test

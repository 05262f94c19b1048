#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace ostrel::test
{
// One part of the panel as the layout must describe it: boxes are [x1, y1, x2, y2] in design
// units.
struct ExpectedPart
{
    const char* name;
    bool knob;
    int frames;
    double centreX, centreY, radius;
    std::array<int, 4> shadowBox; // knobs only
    std::array<int, 4> box;
};

// All 34 parts, in the layout's order.
const std::vector<ExpectedPart>& expectedParts();

inline juce::Rectangle<int> rectOf (const std::array<int, 4>& box)
{
    return { box[0], box[1], box[2] - box[0], box[3] - box[1] };
}
} // namespace ostrel::test

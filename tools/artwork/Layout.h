#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The panel's parts as "ui_layout.json" describes them, in design units (1000 x 460, y down).
namespace ostrel::artwork
{
constexpr float kPanelWidth = 1000.0f;
constexpr float kPanelHeight = 460.0f;

// [x1, y1, x2, y2]
struct Box
{
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;

    int width() const { return x2 - x1; }
    int height() const { return y2 - y1; }
    juce::Rectangle<float> rect() const { return { (float) x1, (float) y1, (float) width(), (float) height() }; }
    juce::Point<float> centre() const { return rect().getCentre(); }
};

struct Part
{
    const char* name;
    bool knob;
    int frames;
    float centreX, centreY, radius;
    Box shadowBox; // knobs only
    Box box;
};

// Every part, in the order the layout lists them: 18 knobs, then 16 lamps.
const std::vector<Part>& parts();
const Part& part (const char* name);

// The layout text: UTF-8 with CRLF line ends.
juce::String layoutJson();
} // namespace ostrel::artwork

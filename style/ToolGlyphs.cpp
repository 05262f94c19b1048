#include "style/ToolGlyphs.h"

namespace vesk::parts
{
namespace
{
constexpr juce::juce_wchar kLeftAngle = 0x2039;   // ‹
constexpr juce::juce_wchar kRightAngle = 0x203a;  // ›
constexpr juce::juce_wchar kCircleArrow = 0x27f2; // ⟲
constexpr juce::juce_wchar kUndoArrow = 0x21b6;   // ↶
constexpr juce::juce_wchar kRedoArrow = 0x21b7;   // ↷
constexpr juce::juce_wchar kTrigram = 0x2630;     // ☰

// Shapes below are in units of the font height, centred on (0, 0), y down.
constexpr float kStroke = 0.075f;

juce::Path stroked (const juce::Path& line)
{
    juce::Path outline;
    juce::PathStrokeType (kStroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (outline, line);
    return outline;
}

// A filled arrowhead whose tip lies at `tip`, pointing along the unit vector (ux, uy).
void addHead (juce::Path& path, juce::Point<float> tip, float ux, float uy)
{
    constexpr float kLength = 0.17f;
    constexpr float kHalfWidth = 0.12f;
    const juce::Point<float> base (tip.x - ux * kLength, tip.y - uy * kLength);
    path.addTriangle (tip.x, tip.y, base.x - uy * kHalfWidth, base.y + ux * kHalfWidth, base.x + uy * kHalfWidth,
                      base.y - ux * kHalfWidth);
}

juce::Path angle (bool pointsLeft)
{
    const float s = pointsLeft ? 1.0f : -1.0f;
    juce::Path line;
    line.startNewSubPath (0.08f * s, -0.17f);
    line.lineTo (-0.08f * s, 0.0f);
    line.lineTo (0.08f * s, 0.17f);
    return stroked (line);
}

// An arc over the top from one side to the other, its head pointing down at the far end.
juce::Path turnArrow (bool anticlockwise)
{
    constexpr float kRadius = 0.22f;
    constexpr float kCentreY = 0.02f;
    const float s = anticlockwise ? 1.0f : -1.0f;
    juce::Path line;
    line.addCentredArc (0.0f, kCentreY, kRadius, kRadius, 0.0f, s * juce::MathConstants<float>::halfPi,
                        -s * juce::MathConstants<float>::halfPi, true);
    auto shape = stroked (line);
    addHead (shape, { -s * kRadius, kCentreY + 0.15f }, 0.0f, 1.0f);
    return shape;
}

// A circle open at the top, turning anticlockwise: its head at the top right points left.
juce::Path circleArrow()
{
    constexpr float kRadius = 0.26f;
    constexpr float kGap = 0.55f; // rad each side of twelve o'clock
    juce::Path line;
    line.addCentredArc (0.0f, 0.0f, kRadius, kRadius, 0.0f, kGap, juce::MathConstants<float>::twoPi - kGap, true);
    auto shape = stroked (line);
    const juce::Point<float> start (kRadius * std::sin (kGap), -kRadius * std::cos (kGap));
    // Travelling anticlockwise the tangent at the start is -(cos, sin) of its angle.
    const float ux = -std::cos (kGap);
    const float uy = -std::sin (kGap);
    addHead (shape, { start.x + ux * 0.1f, start.y + uy * 0.1f }, ux, uy);
    return shape;
}

juce::Path trigram()
{
    constexpr float kHalfWidth = 0.3f;
    constexpr float kBar = 0.07f;
    juce::Path bars;
    for (const float y : { -0.19f, 0.0f, 0.19f })
        bars.addRectangle (-kHalfWidth, y - kBar / 2.0f, 2.0f * kHalfWidth, kBar);
    return bars;
}
} // namespace

juce::Path drawnGlyph (const juce::String& glyph, float size)
{
    if (glyph.length() != 1)
        return {};

    juce::Path shape;
    switch (glyph[0])
    {
        case kLeftAngle:
            shape = angle (true);
            break;
        case kRightAngle:
            shape = angle (false);
            break;
        case kCircleArrow:
            shape = circleArrow();
            break;
        case kUndoArrow:
            shape = turnArrow (true);
            break;
        case kRedoArrow:
            shape = turnArrow (false);
            break;
        case kTrigram:
            shape = trigram();
            break;
        default:
            return {};
    }
    shape.applyTransform (juce::AffineTransform::scale (size));
    return shape;
}
} // namespace vesk::parts

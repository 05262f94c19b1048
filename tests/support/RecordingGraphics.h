#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace ostrel::test
{
// One thing a paint routine drew, with the colour it was drawn in.
struct DrawnOp
{
    enum class Kind
    {
        rect,
        path,
        glyph,
        image,
        line
    };

    Kind kind = Kind::rect;
    bool solid = false;  // drawn with a plain colour (not a gradient or an image)
    juce::Colour colour; // that colour; transparent for other fills
    // Rectangles and paths: their bounds in the caller's coordinates. Glyphs: the glyph's origin
    // (x, baseline) as the top left, no size.
    juce::Rectangle<float> bounds;
    int glyph = -1;          // glyph number; the embedded faces number glyphs by character
    float fontHeight = 0.0f; // glyphs only
};

// A software renderer that also records every fill, so that a test can ask which colour each
// part of a drawing came out in, not just which pixels changed. Only drawing made without a
// transform on the Graphics reports its bounds in the caller's coordinates.
class RecordingContext final : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit RecordingContext (const juce::Image& image)
        : juce::LowLevelGraphicsSoftwareRenderer (image)
    {
    }

    std::vector<DrawnOp> ops;

    void fillRect (const juce::Rectangle<int>& r, bool replace) override
    {
        record (DrawnOp::Kind::rect, r.toFloat());
        LowLevelGraphicsSoftwareRenderer::fillRect (r, replace);
    }
    void fillRect (const juce::Rectangle<float>& r) override
    {
        record (DrawnOp::Kind::rect, r);
        LowLevelGraphicsSoftwareRenderer::fillRect (r);
    }
    void fillRectList (const juce::RectangleList<float>& list) override
    {
        record (DrawnOp::Kind::rect, list.getBounds());
        LowLevelGraphicsSoftwareRenderer::fillRectList (list);
    }
    void fillPath (const juce::Path& path, const juce::AffineTransform& t) override
    {
        record (DrawnOp::Kind::path, path.getBoundsTransformed (t));
        LowLevelGraphicsSoftwareRenderer::fillPath (path, t);
    }
    void drawImage (const juce::Image& image, const juce::AffineTransform& t) override
    {
        record (DrawnOp::Kind::image, image.getBounds().toFloat().transformedBy (t));
        LowLevelGraphicsSoftwareRenderer::drawImage (image, t);
    }
    void drawLine (const juce::Line<float>& line) override
    {
        record (DrawnOp::Kind::line, juce::Rectangle<float> (line.getStart(), line.getEnd()));
        LowLevelGraphicsSoftwareRenderer::drawLine (line);
    }
    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        record (DrawnOp::Kind::glyph, { t.getTranslationX(), t.getTranslationY(), 0.0f, 0.0f });
        ops.back().glyph = glyphNumber;
        ops.back().fontHeight = getFont().getHeight();
        LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
    }

private:
    void record (DrawnOp::Kind kind, juce::Rectangle<float> bounds)
    {
        DrawnOp op;
        op.kind = kind;
        op.solid = stack->fillType.isColour();
        // A plain fill keeps its opacity in the colour's alpha.
        op.colour = op.solid ? stack->fillType.colour : juce::Colours::transparentBlack;
        op.bounds = bounds;
        ops.push_back (op);
    }
};

// An image of the given size with a recording Graphics over it.
class RecordingGraphics
{
public:
    RecordingGraphics (int width, int height)
        : image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType())
        , context (image)
        , g (context)
    {
    }

    const std::vector<DrawnOp>& ops() const { return context.ops; }

    std::vector<DrawnOp> opsIn (juce::Colour colour) const
    {
        std::vector<DrawnOp> found;
        for (const auto& op : context.ops)
            if (op.solid && op.colour == colour)
                found.push_back (op);
        return found;
    }

    std::vector<DrawnOp> opsOf (DrawnOp::Kind kind) const
    {
        std::vector<DrawnOp> found;
        for (const auto& op : context.ops)
            if (op.kind == kind)
                found.push_back (op);
        return found;
    }

    // The characters of the glyphs drawn in that colour, in drawing order. Blanks draw no glyph;
    // glyphs the embedded faces borrow from another face carry the character in their low 24 bits.
    juce::String textIn (juce::Colour colour) const
    {
        juce::String text;
        for (const auto& op : opsIn (colour))
            if (op.kind == DrawnOp::Kind::glyph)
                text += juce::String::charToString ((juce::juce_wchar) (op.glyph & 0xffffff));
        return text;
    }

    juce::Image image;
    RecordingContext context;
    juce::Graphics g;
};
} // namespace ostrel::test

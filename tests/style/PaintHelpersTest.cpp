// The shared painting helpers: hard and blurred path shadows, the inner shadow of wells, and
// labels placed by an anchor point.

#include "style/PaintHelpers.h"
#include "style/Typefaces.h"

#include "tests/support/RecordingGraphics.h"
#include "tests/support/SamePixels.h"

#include <gtest/gtest.h>

namespace
{
using ostrel::test::samePixels;

using ostrel::test::DrawnOp;
using ostrel::test::RecordingGraphics;

const juce::Colour kShadow = juce::Colours::black;

juce::Image shadowOfSquare (float radius)
{
    juce::Image image (juce::Image::ARGB, 60, 60, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    juce::Path square;
    square.addRectangle (20.0f, 20.0f, 20.0f, 20.0f);
    vesk::drawPathShadow (g, square, kShadow, 3.0f, 5.0f, radius);
    return image;
}

} // namespace

TEST (PathShadow, UpToHalfAPixelItIsTheMovedPathFilledFlat)
{
    for (const float radius : { 0.0f, 0.5f })
    {
        const auto image = shadowOfSquare (radius);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
            {
                const bool inside = x >= 23 && x < 43 && y >= 25 && y < 45;
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), inside ? 255 : 0)
                    << "radius " << radius << " at (" << x << ", " << y << ")";
            }
    }
}

TEST (PathShadow, AboveHalfAPixelItIsBlurredWithTheRoundedRadius)
{
    const auto hard = shadowOfSquare (0.5f);
    const auto soft = shadowOfSquare (0.6f);
    EXPECT_FALSE (samePixels (hard, soft));
    // 0.6 and 1.4 both round to a radius of 1; 1.6 rounds to 2.
    EXPECT_TRUE (samePixels (soft, shadowOfSquare (1.0f)));
    EXPECT_TRUE (samePixels (soft, shadowOfSquare (1.4f)));
    EXPECT_FALSE (samePixels (soft, shadowOfSquare (1.6f)));

    // Blurred: the edge of the moved square is soft, its middle full, and it spreads beyond.
    EXPECT_GT (soft.getPixelAt (33, 35).getAlpha(), 240);
    const auto edge = soft.getPixelAt (23, 35).getAlpha();
    EXPECT_GT (edge, 0);
    EXPECT_LT (edge, 255);
    EXPECT_GT (soft.getPixelAt (22, 35).getAlpha(), 0);
}

TEST (InnerShadow, FallsOnTheEdgeFacingAgainstTheOffsetAndStaysInside)
{
    juce::Image image (juce::Image::ARGB, 100, 60, true, juce::SoftwareImageType());
    juce::Path well;
    well.addRoundedRectangle (10.0f, 10.0f, 80.0f, 40.0f, 6.0f);
    {
        juce::Graphics g (image);
        vesk::drawInnerShadow (g, well, kShadow, 0.0f, 2.0f, 3.0f);
    }

    const auto alphaAt = [&image] (int x, int y) { return (int) image.getPixelAt (x, y).getAlpha(); };
    // Dark just below the top edge and fading downwards; the bottom edge gets no more than the
    // blur's faint reach beyond the 2 px offset, and the middle nothing.
    EXPECT_GT (alphaAt (50, 10), 100);
    EXPECT_GT (alphaAt (50, 11), alphaAt (50, 14));
    EXPECT_EQ (alphaAt (50, 30), 0);
    EXPECT_LT (alphaAt (50, 49) * 3, alphaAt (50, 10));
    EXPECT_EQ (alphaAt (50, 46), 0);
    // The sides get the plain blur of an unmoved edge: between the two, and alike, since the
    // offset is vertical only.
    EXPECT_EQ (alphaAt (10, 30), alphaAt (89, 30));
    EXPECT_LT (alphaAt (10, 30), alphaAt (50, 10));
    EXPECT_GT (alphaAt (10, 30), alphaAt (50, 49));

    // Nothing outside the path: neither the surround nor the rounded corners (a pixel's width
    // of antialiasing allowed).
    juce::Path grown;
    grown.addRoundedRectangle (9.0f, 9.0f, 82.0f, 42.0f, 7.0f);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
        {
            if (!grown.contains ((float) x + 0.5f, (float) y + 0.5f))
            {
                ASSERT_EQ (alphaAt (x, y), 0) << "(" << x << ", " << y << ")";
            }
        }
    EXPECT_EQ (alphaAt (10, 10), 0) << "the rounded corner is outside the path";
}

TEST (Label, IsPlacedByItsLeftEdgeCentreOrRightEdge)
{
    const auto font = vesk::uiFont (1, 11.0f, 0.08f);
    const juce::String text ("COPY");
    const auto width = font.getStringWidthFloat (text);
    ASSERT_GT (width, 10.0f);

    const struct
    {
        int align;
        float left;
    } cases[] = { { 0, 100.0f }, { 1, 100.0f - width / 2.0f }, { 2, 100.0f - width }, { 7, 100.0f - width } };
    for (const auto& c : cases)
    {
        RecordingGraphics canvas (200, 40);
        vesk::drawLabel (canvas.g, text, 100.0f, 5.0f, 20.0f, c.align, font, juce::Colours::white);
        const auto glyphs = canvas.opsOf (DrawnOp::Kind::glyph);
        ASSERT_EQ (glyphs.size(), 4u) << "align " << c.align << ": never shortened";
        EXPECT_NEAR (glyphs.front().bounds.getX(), c.left, 1e-3f) << "align " << c.align;
        EXPECT_EQ (canvas.textIn (juce::Colours::white), text);
        // Vertically centred in (5, 20): the baseline lies below the middle, inside the band.
        EXPECT_GT (glyphs.front().bounds.getY(), 15.0f);
        EXPECT_LT (glyphs.front().bounds.getY(), 25.0f);
    }
}

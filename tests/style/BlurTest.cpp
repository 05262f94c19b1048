// The backdrop blur on images whose answer is known: halving by rounded 2 x 2 means, the final
// resample, and box passes that spread a sharp edge over their radius without losing energy.

#include "style/Blur.h"

#include <gtest/gtest.h>

namespace
{
juce::Image argb (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

// Sets all four bytes of a pixel directly (premultiplied storage, so alpha must be the largest).
void setBytes (juce::Image& image, int x, int y, juce::uint8 value)
{
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    auto* p = pixels.getPixelPointer (x, y);
    p[0] = p[1] = p[2] = p[3] = value;
}

int byteAt (const juce::Image& image, int x, int y, int channel = 3)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    return pixels.getPixelPointer (x, y)[channel];
}

long long sumOfBytes (const juce::Image& image)
{
    long long sum = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            for (int channel = 0; channel < 4; ++channel)
                sum += byteAt (image, x, y, channel);
    return sum;
}

// A grey level per 4 x 4 block, different from its neighbours.
juce::uint8 blockLevel (int bx, int by)
{
    return (juce::uint8) ((bx * 37 + by * 101) % 256);
}
} // namespace

TEST (Downscale, HalvesByRoundedMeansOfTwoByTwoBlocks)
{
    // Bytes 1, 2, 2, 2 average 1.75: rounded, not truncated, gives 2; 0, 0, 0, 2 gives 1 (0.5
    // rounds up); an odd last column and row are dropped.
    auto image = argb (5, 3);
    const juce::uint8 block[2][2] = { { 1, 2 }, { 2, 2 } };
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            setBytes (image, x, y, block[y][x]);
    setBytes (image, 3, 1, 2);
    for (int x = 0; x < 5; ++x)
        setBytes (image, x, 2, 255); // the dropped row
    setBytes (image, 4, 0, 255);     // the dropped column

    const auto half = vesk::downscale (image, 2, 1);
    ASSERT_EQ (half.getWidth(), 2);
    ASSERT_EQ (half.getHeight(), 1);
    EXPECT_EQ (half.getFormat(), juce::Image::ARGB);
    for (int channel = 0; channel < 4; ++channel)
    {
        EXPECT_EQ (byteAt (half, 0, 0, channel), 2) << "channel " << channel;
        EXPECT_EQ (byteAt (half, 1, 0, channel), 1) << "channel " << channel;
    }
}

TEST (Downscale, AThousandByFiveHundredHalvesTwiceWithoutResampling)
{
    auto image = argb (1000, 500);
    {
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < 500; ++y)
            for (int x = 0; x < 1000; ++x)
            {
                auto* p = pixels.getPixelPointer (x, y);
                p[0] = p[1] = p[2] = p[3] = blockLevel (x / 4, y / 4);
            }
    }

    const auto small = vesk::downscale (image, 250, 125);
    ASSERT_EQ (small.getWidth(), 250);
    ASSERT_EQ (small.getHeight(), 125);
    // Two exact halvings of uniform 4 x 4 blocks give each block's level; any resample would
    // bleed neighbouring blocks into each other.
    for (int y = 0; y < 125; ++y)
        for (int x = 0; x < 250; ++x)
            ASSERT_EQ (byteAt (small, x, y), blockLevel (x, y)) << "(" << x << ", " << y << ")";
}

TEST (Downscale, ResamplesToExactlyTheAskedSizeAndLeavesTheSourceAlone)
{
    const struct
    {
        int fromW, fromH, toW, toH;
    } cases[] = { { 100, 100, 30, 30 }, { 1000, 500, 300, 100 }, { 7, 3, 5, 2 }, { 1, 1, 1, 1 }, { 1, 40, 1, 10 } };
    for (const auto& c : cases)
    {
        auto source = argb (c.fromW, c.fromH);
        source.clear (source.getBounds(), juce::Colours::white);
        const auto result = vesk::downscale (source, c.toW, c.toH);
        EXPECT_EQ (result.getWidth(), c.toW) << c.fromW << "x" << c.fromH;
        EXPECT_EQ (result.getHeight(), c.toH) << c.fromW << "x" << c.fromH;
        EXPECT_NE (result.getPixelData(), source.getPixelData()) << "the result shares the source's pixels";
        // A uniform image stays uniform whatever the path, give or take the resampler's rounding.
        const auto middle = result.getPixelAt (c.toW / 2, c.toH / 2);
        for (const auto channel : { middle.getAlpha(), middle.getRed(), middle.getGreen(), middle.getBlue() })
            EXPECT_GE (channel, 252) << c.fromW << "x" << c.fromH << " to " << c.toW << "x" << c.toH;
    }

    // An RGB source comes back as ARGB.
    juce::Image rgb (juce::Image::RGB, 8, 8, true, juce::SoftwareImageType());
    EXPECT_EQ (vesk::downscale (rgb, 2, 2).getFormat(), juce::Image::ARGB);
}

TEST (BoxBlur, ASharpEdgeSpreadsOverTheRadiusAndNoFurther)
{
    // A row of 40: dark left half, bright right half.
    auto image = argb (40, 1);
    for (int x = 20; x < 40; ++x)
        setBytes (image, x, 0, 180);
    vesk::boxBlur (image);

    for (int x = 0; x < 40; ++x)
    {
        const auto value = byteAt (image, x, 0);
        if (x < 16)
            EXPECT_EQ (value, 0) << "x " << x;
        else if (x >= 24)
            EXPECT_EQ (value, 180) << "x " << x;
        else
            EXPECT_EQ (value, 180 * (x - 15) / 9) << "x " << x; // a linear ramp over the window
    }
}

TEST (BoxBlur, KeepsTheEnergyOfASpotAndSpreadsItOverTheWindow)
{
    // 243 = 81 x 3: each pass divides by 9 exactly, so nothing is lost to truncation.
    auto image = argb (31, 31);
    setBytes (image, 15, 15, 243);
    const auto before = sumOfBytes (image);
    vesk::boxBlur (image);
    EXPECT_EQ (sumOfBytes (image), before);
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 31; ++x)
        {
            const bool inWindow = std::abs (x - 15) <= 4 && std::abs (y - 15) <= 4;
            ASSERT_EQ (byteAt (image, x, y), inWindow ? 3 : 0) << "(" << x << ", " << y << ")";
        }
}

TEST (BoxBlur, ShortLinesRepeatTheirEdgePixels)
{
    // A single pixel stays as it is.
    auto one = argb (1, 1);
    setBytes (one, 0, 0, 77);
    vesk::boxBlur (one);
    EXPECT_EQ (byteAt (one, 0, 0), 77);

    // A one-pixel-wide line through the column pass is unchanged too.
    auto line = argb (1, 30);
    for (int y = 0; y < 30; ++y)
        setBytes (line, 0, y, 200);
    vesk::boxBlur (line);
    for (int y = 0; y < 30; ++y)
        EXPECT_EQ (byteAt (line, 0, y), 200) << "y " << y;

    // Three pixels a, b, c: the window of 9 around each holds clamped copies of the ends.
    auto three = argb (3, 1);
    setBytes (three, 0, 0, 9);
    setBytes (three, 1, 0, 90);
    setBytes (three, 2, 0, 180);
    vesk::boxBlur (three);
    EXPECT_EQ (byteAt (three, 0, 0), (5 * 9 + 90 + 3 * 180) / 9);
    EXPECT_EQ (byteAt (three, 1, 0), (4 * 9 + 90 + 4 * 180) / 9);
    EXPECT_EQ (byteAt (three, 2, 0), (3 * 9 + 90 + 5 * 180) / 9);
}

TEST (BlurredCopy, IsAQuarterTheSizeAndAtLeastOnePixel)
{
    const struct
    {
        int w, h, expectedW, expectedH;
    } cases[] = { { 1000, 500, 250, 125 }, { 3, 3, 1, 1 }, { 1, 1, 1, 1 }, { 10, 2, 2, 1 } };
    for (const auto& c : cases)
    {
        auto image = argb (c.w, c.h);
        image.clear (image.getBounds(), juce::Colours::orange);
        const auto copy = vesk::blurredCopy (image);
        EXPECT_EQ (copy.getWidth(), c.expectedW) << c.w << "x" << c.h;
        EXPECT_EQ (copy.getHeight(), c.expectedH) << c.w << "x" << c.h;
        EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::orange) << "the source is never blurred in place";
    }
    EXPECT_FALSE (vesk::blurredCopy (juce::Image()).isValid());

    // Three passes of radius 4 at quarter size: a hard edge in the source becomes a wide ramp.
    auto edge = argb (400, 40);
    edge.clear ({ 200, 0, 200, 40 }, juce::Colours::white);
    const auto blurred = vesk::blurredCopy (edge);
    int ramp = 0;
    for (int x = 0; x < blurred.getWidth(); ++x)
    {
        const auto alpha = blurred.getPixelAt (x, 5).getAlpha();
        ramp += alpha > 0 && alpha < 255 ? 1 : 0;
    }
    EXPECT_GE (ramp, 20);
    EXPECT_LE (ramp, 26);
}

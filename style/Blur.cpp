/*
 * Makes a small, soft blurred copy of an image. blurredCopy shrinks it to a quarter of each side
 * through downscale, which halves by 2 x 2 averaging while the size allows and resamples the rest,
 * then runs three box passes. Each pass, boxBlur, blurs every row and then every column with
 * blurLine. blurLine keeps a running sum over nine pixels, repeats the edge pixels, and shares one
 * scratch line between rows and columns. All work is on software ARGB pixels of four bytes each.
 */
#include "style/Blur.h"

namespace vesk
{
namespace
{
constexpr int kRadius = 4;
constexpr int kWindow = 2 * kRadius + 1;
constexpr int kShrink = 4; // blurredCopy's reduction in each direction
constexpr int kPasses = 3;
constexpr int kBytesPerPixel = 4;

// One box pass over the n pixels starting at `first`, `step` bytes apart.
void blurLine (juce::uint8* first, int step, int n, BlurLine& line)
{
    // Indices outside the line are clamped, so edge pixels are counted repeatedly: at i = -2 the
    // first pixel is read.
    const auto at = [&] (int i) { return first + (size_t) juce::jlimit (0, n - 1, i) * (size_t) step; };

    for (int channel = 0; channel < kBytesPerPixel; ++channel)
    {
        int sum = 0;
        // The starting sum covers the window centred on pixel 0.
        for (int i = -kRadius; i <= kRadius; ++i)
            sum += at (i)[channel];
        for (int i = 0; i < n; ++i)
        {
            line[(size_t) i][(size_t) channel] = sum / kWindow;
            // Slides the window by adding pixel i + 5 and dropping pixel i - 4; the sum never
            // exceeds 9 * 255.
            sum += at (i + kRadius + 1)[channel] - at (i - kRadius)[channel];
        }
    }

    // Written back only after all channels are summed, because writing in place would feed blurred
    // values into later window sums.
    for (int i = 0; i < n; ++i)
        for (int channel = 0; channel < kBytesPerPixel; ++channel)
            at (i)[channel] = (juce::uint8) line[(size_t) i][(size_t) channel];
}

juce::Image softwareArgb (const juce::Image& image)
{
    return juce::SoftwareImageType().convert (image.convertedToFormat (juce::Image::ARGB));
}

// Each output byte is the rounded mean of that byte of a 2 x 2 block; an odd last row or column
// is dropped.
juce::Image halve (const juce::Image& source)
{
    juce::Image half (juce::Image::ARGB, source.getWidth() / 2, source.getHeight() / 2, false,
                      juce::SoftwareImageType());
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (half, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < half.getHeight(); ++y)
        for (int x = 0; x < half.getWidth(); ++x)
        {
            const auto* a = in.getPixelPointer (2 * x, 2 * y);
            const auto* b = in.getPixelPointer (2 * x + 1, 2 * y);
            const auto* c = in.getPixelPointer (2 * x, 2 * y + 1);
            const auto* d = in.getPixelPointer (2 * x + 1, 2 * y + 1);
            auto* o = out.getPixelPointer (x, y);
            for (int channel = 0; channel < kBytesPerPixel; ++channel)
                o[channel] = (juce::uint8) ((a[channel] + b[channel] + c[channel] + d[channel] + 2) >> 2);
        }
    return half;
}
} // namespace

juce::Image blurredCopy (const juce::Image& image)
{
    if (!image.isValid())
        return {};

    // A 100 x 60 image becomes 25 x 15, and a side under 4 pixels keeps 1.
    auto small =
        downscale (image, juce::jmax (1, image.getWidth() / kShrink), juce::jmax (1, image.getHeight() / kShrink));
    for (int pass = 0; pass < kPasses; ++pass)
        boxBlur (small);
    return small;
}

juce::Image downscale (const juce::Image& image, int width, int height)
{
    auto current = softwareArgb (image);
    // The result is blurred in place: it must never share pixels with the caller's image.
    if (current.getPixelData() == image.getPixelData())
        current = current.createCopy();

    // For 100 x 60 down to 25 x 15, this halves twice to exactly 25 x 15, which is returned
    // without resampling.
    while (current.getWidth() >= 2 * width && current.getHeight() >= 2 * height)
        current = halve (current);

    if (current.getWidth() == width && current.getHeight() == height)
        return current;

    juce::Image resized (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (resized);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (current, 0, 0, width, height, 0, 0, current.getWidth(), current.getHeight());
    return resized;
}

void boxBlur (juce::Image& image)
{
    if (!image.isValid())
        return;
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    // One buffer serves both rows and columns, so it is sized to the longer side.
    BlurLine line ((size_t) juce::jmax (image.getWidth(), image.getHeight()));
    // Rows then columns give a 9 x 9 box.
    boxBlurRows (pixels, line);
    boxBlurColumns (pixels, line);
}

void boxBlurRows (juce::Image::BitmapData& pixels, BlurLine& line)
{
    for (int y = 0; y < pixels.height; ++y)
        blurLine (pixels.getLinePointer (y), pixels.pixelStride, pixels.width, line);
}

void boxBlurColumns (juce::Image::BitmapData& pixels, BlurLine& line)
{
    for (int x = 0; x < pixels.width; ++x)
        blurLine (pixels.getPixelPointer (x, 0), pixels.lineStride, pixels.height, line);
}
} // namespace vesk

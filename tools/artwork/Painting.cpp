/*
 * Generates repeatable pixel textures and draws centred, engraved and recessed outlines for panel
 * artwork. A position hash gives each pixel a noise value in [-1, 1]. Grain adds that value
 * directly, while brushing first smooths it along rows with a running mean and then mixes in
 * per-row and per-pixel noise; both shift the RGB levels in place through a read-write bitmap and
 * keep alpha. The blur copies the image into four float planes, runs box passes along rows and
 * columns on each plane, and writes back clamped premultiplied pixels. The text helpers turn
 * glyphs into a path centred on its ink bounds, then fill it plainly, engraved with offset dark
 * and light copies underneath, or as a recess with stepped shadow strokes clipped inside it.
 */
#include "tools/artwork/Painting.h"

#include <cmath>
#include <vector>

namespace ostrel::artwork
{
juce::Image blankImage (int width, int height, int scale)
{
    // The true argument asks for a cleared image, so every pixel starts fully transparent; width
    // 100, height 40 and scale 2 give a 200 x 80 image.
    return juce::Image (juce::Image::ARGB, width * scale, height * scale, true, juce::SoftwareImageType());
}

float noiseAt (int x, int y, uint32_t seed)
{
    // The products wrap in unsigned arithmetic, and negative x or y wrap the same way, so every
    // integer position and seed gives a value.
    uint32_t h = (uint32_t) x * 374761393u + (uint32_t) y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // The low 24 bits run from 0 to 16777215. Dividing by half of that maps them onto 0..2, and
    // subtracting 1 gives -1 for 0 and 1 for 16777215.
    return (float) (h & 0xffffffu) / 8388607.5f - 1.0f;
}

namespace
{
uint8_t clampLevel (float v)
{
    // Rounds to the nearest level and then limits it to 0..255, so 255.6 gives 255 and -3.2 gives
    // 0.
    return (uint8_t) juce::jlimit (0, 255, (int) std::lround (v));
}

void addToPixel (juce::Image::BitmapData& data, int x, int y, float delta)
{
    // Each of red, green and blue moves by delta and is clamped on its own, while alpha is written
    // back unchanged; a white pixel therefore stays white when delta is positive.
    auto* p = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y));
    p->setARGB (p->getAlpha(), clampLevel (p->getRed() + delta), clampLevel (p->getGreen() + delta),
                clampLevel (p->getBlue() + delta));
}

// Running mean of width 2 * radius + 1 along a line of values, the ends held at their value.
void boxAlong (std::vector<float>& line, int radius)
{
    const int n = (int) line.size();
    std::vector<float> out ((size_t) n);
    float sum = 0.0f;
    auto at = [&] (int i) { return line[(size_t) juce::jlimit (0, n - 1, i)]; };
    // Primes the sum with the window centred on index 0. For radius 2 that is line[0] three times
    // (indices -2, -1 and 0 all clamp to 0) plus line[1] and line[2].
    for (int i = -radius; i <= radius; ++i)
        sum += at (i);
    for (int i = 0; i < n; ++i)
    {
        out[(size_t) i] = sum / (float) (2 * radius + 1);
        // Slides the window one step by adding the value that enters on the right and dropping the
        // one that leaves on the left, so each output costs two reads whatever the radius.
        sum += at (i + radius + 1) - at (i - radius);
    }
    // Results are kept in out until the end so the window only ever reads unsmoothed values; the
    // swap then hands them back without a copy.
    line.swap (out);
}

// One box pass over a plane of w x h floats, along rows (step 1) or columns (step w); outside
// the plane counts as zero.
void boxPass (std::vector<float>& plane, int w, int h, int radius, bool alongRows)
{
    const int lines = alongRows ? h : w;
    const int length = alongRows ? w : h;
    // Rows are contiguous in the plane, so walking a column steps by w; with w = 4, column 1 reads
    // indices 1, 5, 9 and so on.
    const int stride = alongRows ? 1 : w;
    std::vector<float> line ((size_t) length);
    // Dividing by the full window width even at the edges, where the outside counts as zeros,
    // makes values near the border fade toward zero.
    const float norm = 1.0f / (float) (2 * radius + 1);
    for (int l = 0; l < lines; ++l)
    {
        // Row l starts at index l * w, and column l starts at index l.
        const int start = alongRows ? l * w : l;
        float sum = 0.0f;
        auto at = [&] (int i) { return i < 0 || i >= length ? 0.0f : plane[(size_t) (start + i * stride)]; };
        for (int i = -radius; i <= radius; ++i)
            sum += at (i);
        for (int i = 0; i < length; ++i)
        {
            // Results go to the scratch line because writing them straight into the plane would
            // feed averaged values back into the sliding sum.
            line[(size_t) i] = sum * norm;
            sum += at (i + radius + 1) - at (i - radius);
        }
        for (int i = 0; i < length; ++i)
            plane[(size_t) (start + i * stride)] = line[(size_t) i];
    }
}
} // namespace

void addGrain (juce::Image& image, juce::Rectangle<int> area, float amount, uint32_t seed)
{
    // Clipping to the image first keeps every pixel access inside the bitmap; an area lying wholly
    // outside leaves nothing to do.
    area = area.getIntersection (image.getBounds());
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    // Each pixel moves by amount times its own noise value, so an amount of 6 changes each level
    // by at most 6 either way.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            addToPixel (data, x, y, amount * noiseAt (x, y, seed));
}

void addBrushing (juce::Image& image, juce::Rectangle<int> area, float amount, uint32_t seed)
{
    area = area.getIntersection (image.getBounds());
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    // The streak radius grows with the image width but never drops below 8. A 1000-pixel-wide
    // image gives 40, so each running mean spans 81 pixels.
    const int streak = juce::jmax (8, image.getWidth() / 25);
    // Averaging 81 noise values shrinks their spread by about sqrt(81) = 9. Multiplying by the
    // square root of the window restores roughly the original range before the extra factor of
    // 1.2.
    const float gain = std::sqrt ((float) (2 * streak + 1)) * 1.2f;
    std::vector<float> line ((size_t) area.getWidth());
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int i = 0; i < area.getWidth(); ++i)
            line[(size_t) i] = noiseAt (area.getX() + i, y, seed);
        boxAlong (line, streak);
        // One value per row, taken at x = 0 with the next seed, shifts the whole row so that
        // neighbouring rows differ.
        const float row = noiseAt (0, y, seed + 1u);
        for (int i = 0; i < area.getWidth(); ++i)
        {
            const int x = area.getX() + i;
            // The weights 0.5, 0.35 and 0.15 sum to 1 and blend the streak, the row offset and
            // fine per-pixel noise from a third seed.
            const float v = 0.5f * line[(size_t) i] * gain + 0.35f * row + 0.15f * noiseAt (x, y, seed + 2u);
            addToPixel (data, x, y, amount * v);
        }
    }
}

void blur (juce::Image& image, float sigmaPixels)
{
    // For sigma 3 the radius below is round((sqrt(37) - 1) / 2) = round(2.54) = 3. Any sigma up to
    // about 1.9 gives radius 1.
    const int w = image.getWidth(), h = image.getHeight();
    // Three boxes of this width have about the variance of the Gaussian.
    const int radius =
        juce::jmax (1, (int) std::lround ((std::sqrt (4.0f * sigmaPixels * sigmaPixels + 1.0f) - 1.0f) / 2.0f));
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    // One float plane per channel, in A, R, G, B order, each indexed as y * w + x.
    std::vector<float> planes[4];
    for (auto& plane : planes)
        plane.resize ((size_t) (w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto* p = reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y));
            const size_t i = (size_t) (y * w + x);
            planes[0][i] = p->getAlpha();
            planes[1][i] = p->getRed();
            planes[2][i] = p->getGreen();
            planes[3][i] = p->getBlue();
        }
    // Every plane gets exactly the same filtering, so alpha and the premultiplied colours blur
    // consistently with each other.
    for (auto& plane : planes)
        for (int pass = 0; pass < 3; ++pass)
        {
            boxPass (plane, w, h, radius, true);
            boxPass (plane, w, h, radius, false);
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            auto* p = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y));
            const size_t i = (size_t) (y * w + x);
            // Alpha is clamped first because it bounds the three colours written after it.
            const auto a = clampLevel (planes[0][i]);
            // Premultiplied: no colour may exceed its alpha.
            p->setARGB (a, juce::jmin (a, clampLevel (planes[1][i])), juce::jmin (a, clampLevel (planes[2][i])),
                        juce::jmin (a, clampLevel (planes[3][i])));
        }
}

juce::Rectangle<float> inkBounds (const juce::String& text, const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    // The text is laid out on a single line with its baseline starting at the origin, so the
    // bounds are relative to that point.
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);
    return path.getBounds();
}

namespace
{
juce::Path textPath (const juce::String& text, const juce::Font& font, juce::Point<float> centre)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);
    const auto ink = path.getBounds();
    // Moves the ink centre onto centre, so the placement depends on the glyph outlines rather than
    // the font's line metrics.
    path.applyTransform (juce::AffineTransform::translation (centre - ink.getCentre()));
    return path;
}
} // namespace

void drawCentred (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Point<float> centre)
{
    g.fillPath (textPath (text, font, centre));
}

void drawEngraved (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Point<float> centre,
                   juce::Colour colour)
{
    engravePath (g, textPath (text, font, centre), colour);
}

void engravePath (juce::Graphics& g, const juce::Path& path, juce::Colour colour)
{
    // The dark copy 0.45 up and the light copy 0.6 down are drawn first. The colour filled last
    // then covers all of them except thin slivers at the top and bottom.
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillPath (path, juce::AffineTransform::translation (0.0f, -0.45f));
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.fillPath (path, juce::AffineTransform::translation (0.0f, 0.6f));
    g.setColour (colour);
    g.fillPath (path);
}

void drawRecess (juce::Graphics& g, const juce::Path& path, juce::Colour fill, float depth)
{
    g.setColour (fill);
    g.fillPath (path);
    // The saved state restores the clip when the function returns, so the shadow strokes stay
    // inside the path without limiting later drawing.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (path);
    // Four strokes are each pushed further down and drawn wider: with depth 4 they sit 1, 2, 3 and
    // 4 down at widths 1.2 to 4.8. Their 0.16 blacks pile up most just inside the top edge.
    for (int i = 1; i <= 4; ++i)
    {
        const float step = depth * (float) i / 4.0f;
        g.setColour (juce::Colours::black.withAlpha (0.16f));
        g.strokePath (path, juce::PathStrokeType (step * 1.2f), juce::AffineTransform::translation (0.0f, step));
    }
    // A thin light stroke, moved 0.6 up and still clipped to the path, lightens the inside along
    // the bottom edge.
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.strokePath (path, juce::PathStrokeType (0.8f), juce::AffineTransform::translation (0.0f, -0.6f));
}
} // namespace ostrel::artwork

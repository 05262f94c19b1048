// The panel images as the table holds them, and the process-wide cache that decodes them.

#include "panel/Resources.h"
#include "tests/panel/PanelParts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

namespace
{
using ostrel::test::expectedParts;
using ostrel::test::rectOf;

// Straight from the table, past the cache.
juce::Image decode (const juce::String& fileName)
{
    // The lookup fills in size; a name not in the table gives a null pointer and so a null Image,
    // whose zero bounds then fail the size checks.
    int size = 0;
    const char* data = UiData::findByFileName (fileName, size);
    return data != nullptr ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
}

// Builds the table's file name, e.g. ("bg", 2, "jpg") gives "bg_2x.jpg" and ("air", 1) gives
// "air_1x.png"; any scale other than 1 takes the 2x suffix.
juce::String fileName (const juce::String& part, int scale, const char* extension = "png")
{
    return part + (scale == 1 ? "_1x." : "_2x.") + extension;
}

struct Difference
{
    // Sum of absolute red, green and blue differences divided by three times the pixel count.
    double mean = 0.0; // per colour channel, in 8-bit levels
    // The biggest single-channel difference seen, from 0 to 255.
    int largest = 0;
};

// How far apart two equally sized areas of two images are, colour by colour.
Difference compare (const juce::Image& a, juce::Rectangle<int> inA, const juce::Image& b, juce::Rectangle<int> inB)
{
    // Alpha is never read, only red, green and blue. Both areas are walked at inA's width and
    // height, so inB must have at least that much room inside b.
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    Difference d;
    double sum = 0.0;
    for (int y = 0; y < inA.getHeight(); ++y)
        for (int x = 0; x < inA.getWidth(); ++x)
        {
            const auto pa = da.getPixelColour (inA.getX() + x, inA.getY() + y);
            const auto pb = db.getPixelColour (inB.getX() + x, inB.getY() + y);
            for (const int diff : { std::abs (pa.getRed() - pb.getRed()), std::abs (pa.getGreen() - pb.getGreen()),
                                    std::abs (pa.getBlue() - pb.getBlue()) })
            {
                sum += diff;
                d.largest = std::max (d.largest, diff);
            }
        }
    // Three differences per pixel, so a 16 by 16 area divides the sum by 768.
    d.mean = sum / (3.0 * inA.getWidth() * inA.getHeight());
    return d;
}

// Compares two areas of one image pixel for pixel, alpha included, and stops at the first
// mismatch; inB is read at inA's size.
bool identical (const juce::Image& a, juce::Rectangle<int> inA, juce::Rectangle<int> inB)
{
    const juce::Image::BitmapData data (a, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < inA.getHeight(); ++y)
        for (int x = 0; x < inA.getWidth(); ++x)
            if (data.getPixelColour (inA.getX() + x, inA.getY() + y) !=
                data.getPixelColour (inB.getX() + x, inB.getY() + y))
                return false;
    return true;
}
} // namespace

TEST (PanelImages, EveryImageHasItsPartsSizeAtBothScales)
{
    for (const int scale : { 1, 2 })
    {
        const auto background = decode (fileName ("bg", scale, "jpg"));
        // The 2x background is exactly twice the 1000 by 460 design size each way.
        EXPECT_EQ (background.getBounds(), juce::Rectangle<int> (1000 * scale, 460 * scale)) << scale << "x background";
        for (const auto& part : expectedParts())
        {
            const auto box = rectOf (part.box);
            const auto strip = decode (fileName (part.name, scale));
            EXPECT_EQ (strip.getWidth(), box.getWidth() * scale) << part.name << " at " << scale << "x";
            // Frames are stacked vertically, one box height each, so a strip is frames boxes tall.
            EXPECT_EQ (strip.getHeight(), box.getHeight() * part.frames * scale) << part.name << " at " << scale << "x";
            if (part.knob)
            {
                // Only knobs carry a shadow image, and it is sized to the shadowBox rather than
                // the box.
                const auto shadow = decode (fileName (juce::String (part.name) + "_shadow", scale));
                EXPECT_EQ (shadow.getBounds(), rectOf (part.shadowBox).withZeroOrigin() * scale)
                    << part.name << " shadow at " << scale << "x";
            }
        }
    }
}

// The background is a JPEG and the strips are exact, so the two agree only to within the
// JPEG's error, which stays near a dozen levels at its worst pixel; the same lamp drawn a single
// pixel to the side already differs by 28 or more somewhere, and lit by far more.
TEST (PanelImages, AnUnlitLampIsTheBackgroundUnderItsBoxAndALitOneIsNot)
{
    // An unlit frame must stay under both same-image limits; a lit frame must pass kLitMean on
    // average.
    constexpr double kSameMean = 3.0;
    constexpr int kSameLargest = 16;
    constexpr double kLitMean = 8.0;
    for (const int scale : { 1, 2 })
    {
        const auto background = decode (fileName ("bg", scale, "jpg"));
        for (const auto& part : expectedParts())
        {
            if (part.knob)
                continue;
            // The layout box turned into background pixels at this scale.
            const auto under = rectOf (part.box) * scale;
            const auto strip = decode (fileName (part.name, scale));
            // Frame 0, at the top of the strip, is matched against the background under the box.
            const auto unlit = compare (strip, under.withZeroOrigin(), background, under);
            EXPECT_LT (unlit.mean, kSameMean) << part.name << " at " << scale << "x";
            EXPECT_LT (unlit.largest, kSameLargest) << part.name << " at " << scale << "x";
            // Frame 1 starts one box height down the strip.
            const auto lit = compare (strip, under.withZeroOrigin().withY (under.getHeight()), background, under);
            EXPECT_GT (lit.mean, kLitMean) << part.name << " at " << scale << "x";
        }
    }
}

TEST (PanelImages, KnobFramesTurnFromFrameToFrameOverAClearGround)
{
    for (const auto& part : expectedParts())
    {
        if (!part.knob)
            continue;
        const auto strip = decode (fileName (part.name, 1));
        const auto frame = rectOf (part.box).withZeroOrigin();
        for (int i = 0; i < part.frames; ++i)
        {
            const auto here = frame.withY (i * frame.getHeight());
            // The top-left pixel of each frame must be fully transparent.
            EXPECT_EQ (strip.getPixelAt (here.getX(), here.getY()).getAlpha(), 0) << part.name << " frame " << i;
            if (i > 0)
            {
                // Each frame is compared with the one directly above it.
                EXPECT_FALSE (identical (strip, here, here.withY (here.getY() - frame.getHeight())))
                    << part.name << " frames " << i - 1 << " and " << i << " are the same";
            }
        }
    }
}

namespace
{
// Every test starts and ends with an empty cache.
class PanelImageCache : public ::testing::Test
{
protected:
    // The cache is process-wide, so clearing before and after keeps one test's entries out of
    // another's counts.
    void SetUp() override { kelvra::ui::clearPanelImageCache(); }
    void TearDown() override { kelvra::ui::clearPanelImageCache(); }

    static auto& cache() { return kelvra::ui::panelImageCache(); }
};
} // namespace

TEST_F (PanelImageCache, DecodesAnImageOnceAndOnlyAtTheResolutionInUse)
{
    // hiDpi true selects the 2x file, glow_2x.png.
    const auto glow = kelvra::ui::panelImage ("glow", "png", true);
    EXPECT_EQ (glow.getBounds(), juce::Rectangle<int> (324, 184));
    const auto again = kelvra::ui::panelImage ("glow", "png", true);
    // The same pixel data object means the second call came from the cache.
    EXPECT_EQ (again.getPixelData(), glow.getPixelData()) << "decoded a second time";
    EXPECT_EQ (cache().size(), 1u);
    EXPECT_EQ (cache().count ("glow_2x.png"), 1u);
    EXPECT_EQ (cache().count ("glow_1x.png"), 0u);
}

TEST_F (PanelImageCache, FindsShadowsAndTheBackgroundByTheirNames)
{
    EXPECT_EQ (kelvra::ui::panelImage ("low_freq_shadow", "png", false).getBounds(), juce::Rectangle<int> (143, 143));
    // 2000 by 920, the same 2x size the table test expects.
    EXPECT_EQ (kelvra::ui::panelImage ("bg", "jpg", true).getBounds(), juce::Rectangle<int> (2000, 920));
    EXPECT_EQ (kelvra::ui::panelImage ("air", "png", false).getBounds(), juce::Rectangle<int> (49, 3136));
}

TEST_F (PanelImageCache, RemembersWhatIsMissingAsANullImage)
{
    const struct
    {
        const char* part;
        const char* extension;
        bool hiDpi;
        const char* fileName;
    } missing[] {
        { "nothing", "png", false, "nothing_1x.png" },
        { "bg", "png", false, "bg_1x.png" },
        { "ui_layout", "json", true, "ui_layout_2x.json" },
        { "GLOW", "png", true, "GLOW_2x.png" },
    };
    // "bg" misses because the background is a JPEG, "ui_layout" because the layout is stored
    // without a scale suffix, and "GLOW" because names are matched case by case.
    for (const auto& row : missing)
    {
        EXPECT_TRUE (kelvra::ui::panelImage (row.part, row.extension, row.hiDpi).isNull()) << row.fileName;
        const auto entry = cache().find (row.fileName);
        ASSERT_NE (entry, cache().end()) << row.fileName;
        EXPECT_TRUE (entry->second.isNull()) << row.fileName;
    }
    // Each miss adds exactly one entry.
    EXPECT_EQ (cache().size(), std::size (missing));
}

TEST_F (PanelImageCache, AfterClearingTheNextAskDecodesAgain)
{
    const auto first = kelvra::ui::panelImage ("clip", "png", false);
    ASSERT_TRUE (first.isValid());
    kelvra::ui::clearPanelImageCache();
    EXPECT_TRUE (cache().empty());
    const auto second = kelvra::ui::panelImage ("clip", "png", false);
    // New pixel data at the same size shows the image was decoded afresh.
    EXPECT_NE (second.getPixelData(), first.getPixelData());
    EXPECT_EQ (second.getBounds(), first.getBounds());
}

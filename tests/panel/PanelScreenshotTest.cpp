// The whole panel composed from its images the way the front panel paints them, at 1x and 2x,
// written under the build folder for a person to look at: every knob at mid travel over its
// shadow, the tube glowing and a few lamps lit; and the logos as the views draw them. Rendering
// into an image needs no display.

#include "panel/Resources.h"
#include "tests/panel/PanelParts.h"
#include "tests/support/Screenshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

namespace
{
using ostrel::test::saveScreenshot;

using ostrel::test::expectedParts;
using ostrel::test::rectOf;

// The panel's size in design units; part boxes are given in these, and each render multiplies them
// by its scale.
constexpr int kPanelWidth = 1000;
constexpr int kPanelHeight = 460;

// Draws one frame of a part's vertical strip, stretched over the part's box. The strip is cut into
// part.frames equal rows. A null image draws nothing, and opacity is reset to 1 so later drawing
// stays opaque.
void drawFrame (juce::Graphics& g, const ostrel::test::ExpectedPart& part, int frame, float opacity, bool hiDpi)
{
    const auto strip = kelvra::ui::panelImage (part.name, "png", hiDpi);
    if (strip.isNull())
        return;
    // For example, a 500-pixel strip with 5 frames gives 100-pixel frames, so frame 2 is read from
    // source rows 200 to 299.
    const int frameHeight = strip.getHeight() / part.frames;
    const auto box = rectOf (part.box);
    g.setOpacity (opacity);
    g.drawImage (strip, box.getX(), box.getY(), box.getWidth(), box.getHeight(), 0, frame * frameHeight,
                 strip.getWidth(), frameHeight);
    g.setOpacity (1.0f);
}

// Composes the panel into an RGB image scale times the design size. The scale transform lets every
// draw use design units, and hiDpi selects the image set for scales above 1.
juce::Image renderPanel (int scale)
{
    const bool hiDpi = scale > 1;
    juce::Image panel (juce::Image::RGB, kPanelWidth * scale, kPanelHeight * scale, true, juce::SoftwareImageType());
    juce::Graphics g (panel);
    g.addTransform (juce::AffineTransform::scale ((float) scale));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const auto background = kelvra::ui::panelImage ("bg", "jpg", hiDpi);
    // s is background pixels per design unit. The drawn height is capped at the panel height and
    // mapped back to source rows: a 2000×1000 background gives s = 2, a height of min(500, 460) =
    // 460, and 920 source rows.
    const float s = (float) background.getWidth() / (float) kPanelWidth;
    const int height = juce::jmin (juce::roundToInt ((float) background.getHeight() / s), kPanelHeight);
    g.drawImage (background, 0, 0, kPanelWidth, height, 0, 0, background.getWidth(),
                 juce::roundToInt ((float) height * s));

    // Parts are drawn in layout order, so later parts paint over earlier ones where their boxes
    // overlap.
    for (const auto& part : expectedParts())
    {
        if (part.knob)
        {
            g.drawImage (kelvra::ui::panelImage (juce::String (part.name) + "_shadow", "png", hiDpi),
                         rectOf (part.shadowBox).toFloat(), juce::RectanglePlacement::stretchToFit);
            // Each knob is drawn over its stretched shadow at mid travel: with 5 frames, 0.5 × 4
            // gives frame 2.
            drawFrame (g, part, juce::roundToInt (0.5f * (float) (part.frames - 1)), 1.0f, hiDpi);
        }
        else if (juce::StringArray { "glow", "autogain", "chan3", "stage1", "os1", "eqin", "clip" }.contains (
                     part.name))
        {
            // Only these lamps are shown lit, at frame 1, with the glow at 80 % opacity. Every
            // other non-knob part is left as the background draws it.
            drawFrame (g, part, 1, std::strcmp (part.name, "glow") == 0 ? 0.8f : 1.0f, hiDpi);
        }
    }
    return panel;
}

} // namespace

TEST (PanelScreenshot, ComposesThePanelAtBothScales)
{
    for (const int scale : { 1, 2 })
    {
        const auto panel = renderPanel (scale);
        // Each render must be exactly the design size times the scale.
        ASSERT_EQ (panel.getBounds(), juce::Rectangle<int> (kPanelWidth * scale, kPanelHeight * scale));

        // A knob over the background, not the background alone.
        const auto bare = kelvra::ui::panelImage ("bg", "jpg", scale > 1);
        // This is the centre of the first part's box in pixels. The pixel there must differ from
        // the bare background, which shows the part was painted over it.
        const auto knobCentre = rectOf (expectedParts().front().box).getCentre() * scale;
        EXPECT_NE (panel.getPixelAt (knobCentre.x, knobCentre.y), bare.getPixelAt (knobCentre.x, knobCentre.y));

        // The files are named panel_1x.png and panel_2x.png.
        saveScreenshot (panel, juce::String ("panel_") + (scale == 1 ? "1x" : "2x") + ".png");
    }
}

TEST (PanelScreenshot, DrawsEveryLogoOnTheGroundItIsMadeFor)
{
    // Each logo file is paired with the ground colour it is drawn on.
    const struct
    {
        const char* file;
        juce::Colour ground;
    } logos[] {
        { "monogram-cream.svg", juce::Colour (0xff30151c) },
        { "monogram-dark.svg", juce::Colour (0xfff4eada) },
        { "vesk-horizontal-reversed.svg", juce::Colour (0xff30151c) },
        { "wordmark-cream.svg", juce::Colour (0xff30151c) },
        { "wordmark-dark.svg", juce::Colour (0xfff4eada) },
    };
    constexpr int kRowHeight = 140;
    // The logos are stacked in one 600-pixel-wide sheet, one 140-pixel row per logo.
    juce::Image sheet (juce::Image::RGB, 600, kRowHeight * (int) std::size (logos), true, juce::SoftwareImageType());
    juce::Graphics g (sheet);
    for (size_t i = 0; i < std::size (logos); ++i)
    {
        int size = 0;
        const char* data = UiData::findByFileName (logos[i].file, size);
        // Each assert stops the test at the first logo that can't be found, parsed or turned into
        // a drawable, and names that file.
        ASSERT_NE (data, nullptr) << logos[i].file;
        const auto xml = juce::parseXML (juce::String::fromUTF8 (data, size));
        ASSERT_NE (xml, nullptr) << logos[i].file;
        const auto drawable = juce::Drawable::createFromSVG (*xml);
        ASSERT_NE (drawable, nullptr) << logos[i].file;

        const juce::Rectangle<int> row (0, kRowHeight * (int) i, sheet.getWidth(), kRowHeight);
        g.setColour (logos[i].ground);
        g.fillRect (row);
        // The logo is centred and fitted inside its row, less a 24-pixel margin on every side.
        drawable->drawWithin (g, row.reduced (24).toFloat(), juce::RectanglePlacement::centred, 1.0f);
        int inked = 0;
        for (int y = row.getY(); y < row.getBottom(); ++y)
            for (int x = row.getX(); x < row.getRight(); ++x)
                inked += sheet.getPixelAt (x, y) != logos[i].ground ? 1 : 0;
        // At least 1 % of the row must differ from its ground colour: 600 × 140 / 100 = 840
        // pixels.
        EXPECT_GT (inked, row.getWidth() * row.getHeight() / 100) << logos[i].file << " draws next to nothing";
    }
    saveScreenshot (sheet, "logos.png");
}

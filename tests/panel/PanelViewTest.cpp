// The front panel as a view: its controls and their places, what it paints at 1x and 2x, the
// animation, the MIDI-learn marks, the value bubble, its clicks, and that repainting only what a
// tick or an event changed leaves exactly the pixels a whole repaint would.

#include "panel/Resources.h"
#include "tests/panel/PanelAnimation.h"
#include "tests/panel/PanelFixture.h"
#include "tests/panel/PanelParts.h"
#include "tests/support/MessagePump.h"
#include "tests/support/SamePixels.h"
#include "tests/support/Screenshot.h"

#include <cmath>

namespace
{
using ostrel::test::expectedParts;
using ostrel::test::PanelFixture;
using ostrel::test::rectOf;
using ostrel::test::samePixels;
using Kind = kelvra::ui::OstrelPanel::Control::Kind;

constexpr double kTick = 0.016;

juce::Image blankPanel (float scale)
{
    return { juce::Image::ARGB, juce::roundToInt (1000 * scale), juce::roundToInt (460 * scale), true,
             juce::SoftwareImageType() };
}

// Paints the panel into the image as a window at that scale would: the whole of it, or only the
// physical pixels covering the given areas (the rounding a window's repaint does).
void paintInto (juce::Image& image, kelvra::ui::OstrelPanel& panel, float scale,
                const juce::RectangleList<int>* area = nullptr)
{
    juce::Graphics g (image);
    if (area != nullptr)
    {
        juce::RectangleList<int> physical;
        for (const auto& r : *area)
            physical.add (
                r.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer());
        g.reduceClipRegion (physical);
    }
    g.addTransform (juce::AffineTransform::scale (scale));
    panel.paintEntireComponent (g, false);
}

juce::Image render (kelvra::ui::OstrelPanel& panel, float scale)
{
    auto image = blankPanel (scale);
    paintInto (image, panel, scale);
    return image;
}

const ostrel::test::ExpectedPart& expected (const char* name)
{
    for (const auto& part : expectedParts())
        if (juce::String (part.name) == name)
            return part;
    throw std::runtime_error ("no part");
}

// The part's box as the artwork alone makes it at that scale: the background, for a knob its
// shadow, then one frame of the strip at the opacity.
juce::Image composeBox (const ostrel::test::ExpectedPart& part, int frame, float opacity, int scale)
{
    const bool hiDpi = scale > 1;
    const auto box = rectOf (part.box);
    juce::Image image (juce::Image::ARGB, box.getWidth() * scale, box.getHeight() * scale, true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (
        juce::AffineTransform::translation ((float) -box.getX(), (float) -box.getY()).scaled ((float) scale));
    const auto bg = kelvra::ui::panelImage ("bg", "jpg", hiDpi);
    g.drawImage (bg, 0, 0, 1000, 460, 0, 0, bg.getWidth(), bg.getHeight());
    if (part.knob)
        g.drawImage (kelvra::ui::panelImage (juce::String (part.name) + "_shadow", "png", hiDpi),
                     rectOf (part.shadowBox).toFloat(), juce::RectanglePlacement::stretchToFit);
    const auto strip = kelvra::ui::panelImage (part.name, "png", hiDpi);
    const int frameHeight = strip.getHeight() / part.frames;
    g.setOpacity (opacity);
    g.drawImage (strip, box.getX(), box.getY(), box.getWidth(), box.getHeight(), 0, frame * frameHeight,
                 strip.getWidth(), frameHeight);
    return image;
}

juce::Image boxOf (const juce::Image& panelImage, const ostrel::test::ExpectedPart& part, int scale)
{
    return panelImage.getClippedImage (rectOf (part.box) * scale).createCopy();
}

struct PanelView : PanelFixture
{
    double now = 100.0;

    // Runs the animation until nothing moves any more.
    void settle (int ticks = 400)
    {
        for (int i = 0; i < ticks; ++i)
            panel->animate (now += kTick);
    }

    void setRaw (const juce::String& id, float plain)
    {
        auto& p = param (id);
        p.setValueNotifyingHost (p.convertTo0to1 (plain));
    }
};

TEST_F (PanelView, HasItsThirtyThreeControlsOverTheirParts)
{
    const auto& controls = panel->getControls();
    ASSERT_EQ (controls.size(), 33u);

    const auto& layout = kelvra::ui::panelLayout()["parts"];
    for (const auto& c : controls)
    {
        const auto& part = expected (c->partName.toRawUTF8());
        const auto area = part.knob ? kelvra::ui::knobHitBox (layout, c->partName) : rectOf (part.box).toFloat();
        EXPECT_EQ (c->getBounds(), area.getSmallestIntegerContainer()) << c->partName;
        EXPECT_EQ (c->kind == Kind::knob, part.knob) << c->partName;
        EXPECT_TRUE (c->isVisible()) << c->partName;
        EXPECT_FALSE (c->getTooltip().isEmpty()) << c->partName;
    }

    // Creation order and binding: knobs, stage keys, channel keys, os keys, then the rest.
    const struct
    {
        int index;
        const char* part;
        const char* id;
        Kind kind;
        int value;
    } rows[] = {
        { 0, "low_freq", "lowFreq", Kind::knob, -1 }, { 17, "output", "output", Kind::knob, -1 },
        { 18, "stage0", "stage", Kind::radio, 0 },    { 20, "stage2", "stage", Kind::radio, 2 },
        { 21, "chan0", "chan", Kind::channelKey, 0 }, { 25, "chan4", "chan", Kind::channelKey, 4 },
        { 26, "os0", "os", Kind::radio, 0 },          { 29, "autogain", "autogain", Kind::toggle, -1 },
        { 30, "eqin", "eqin", Kind::toggle, -1 },     { 31, "delta", "delta", Kind::instantToggle, -1 },
        { 32, "glow", "stage", Kind::menuKey, -1 },
    };
    for (const auto& row : rows)
    {
        const auto& c = *controls[(size_t) row.index];
        EXPECT_EQ (c.partName, row.part);
        EXPECT_EQ (c.paramId, row.id) << row.part;
        EXPECT_TRUE (c.kind == row.kind) << row.part;
        EXPECT_EQ (c.value, row.value) << row.part;
    }
    EXPECT_TRUE (controls[32]->getTooltip().endsWith ("click the tube window to pick one"));
}

// A knob's box holds its shadow and the strip frame of its value, and a lit lamp frame 1 over the
// background, each from the image set of the scale painted at.
TEST_F (PanelView, PaintsTheFramesOfItsStripsAtBothScales)
{
    setRaw ("stage", 2.0f);    // IRON lit
    setRaw ("eqin", 1.0f);     // lit
    setRaw ("autogain", 0.0f); // unlit
    param ("drive").setValueNotifyingHost (40.0f / 63.0f);
    param ("lowFreq").setValueNotifyingHost (param ("lowFreq").convertTo0to1 (2.0f)); // frame 2 of 5

    for (const int scale : { 1, 2 })
    {
        const auto image = render (*panel, (float) scale);
        const struct
        {
            const char* part;
            int frame;
            bool drawn; // false: the box shows the background alone
        } rows[] = { { "drive", 40, true }, { "low_freq", 2, true }, { "stage2", 1, true },
                     { "eqin", 1, true },   { "stage0", 1, false },  { "autogain", 1, false } };
        for (const auto& row : rows)
        {
            const auto& part = expected (row.part);
            const auto painted = boxOf (image, part, scale);
            EXPECT_EQ (samePixels (painted, composeBox (part, row.frame, row.drawn ? 1.0f : 0.0f, scale)), true)
                << row.part << " at " << scale << "x";
            if (part.knob)
            {
                EXPECT_FALSE (samePixels (painted, composeBox (part, row.frame - 1, 1.0f, scale)))
                    << row.part << " must not match its neighbouring frame at " << scale << "x";
            }
        }
    }
}

// The background and the shadows come from one layer drawn once; the panel drawn image by image
// must look exactly the same.
TEST_F (PanelView, TheCachedShadowLayerChangesNoPixel)
{
    setRaw ("stage", 2.0f);
    setRaw ("autogain", 1.0f);
    for (const auto* id : { "lowBoost", "highFreq", "dip", "drive", "output", "airFreq" })
        param (id).setValueNotifyingHost (0.73f);
    settle();
    for (const int scale : { 1, 2 })
    {
        kelvra::ui::clearPanelImageCache();
        const auto cached = render (*panel, (float) scale);
        ASSERT_NE (kelvra::ui::panelImageCache().count (scale == 2 ? "base_2x" : "base_1x"), 0u);
        ASSERT_TRUE (kelvra::ui::panelImageCache()[scale == 2 ? "base_2x" : "base_1x"].isValid());

        // A null layer in the cache makes the panel draw every image itself.
        kelvra::ui::clearPanelImageCache();
        kelvra::ui::panelImageCache()[scale == 2 ? "base_2x" : "base_1x"] = juce::Image();
        EXPECT_TRUE (samePixels (cached, render (*panel, (float) scale))) << scale << "x";
    }
    kelvra::ui::clearPanelImageCache();
}

TEST_F (PanelView, ShowsTheClipLampOnlyWhileHeld)
{
    const auto& clip = expected ("clip");
    const auto unlit = boxOf (render (*panel, 1.0f), clip, 1);
    EXPECT_TRUE (samePixels (unlit, composeBox (clip, 1, 0.0f, 1)));

    processor.clipHoldUntilMs = juce::Time::getMillisecondCounterHiRes() + 60000.0;
    EXPECT_FALSE (panel->takeChangedArea().isEmpty());
    EXPECT_TRUE (samePixels (boxOf (render (*panel, 1.0f), clip, 1), composeBox (clip, 1, panel->getBrightness(), 1)));

    processor.clipHoldUntilMs = juce::Time::getMillisecondCounterHiRes() - 1.0;
    EXPECT_TRUE (panel->takeChangedArea().containsRectangle (rectOf (clip.box)));
    EXPECT_TRUE (samePixels (boxOf (render (*panel, 1.0f), clip, 1), unlit));
}

TEST_F (PanelView, AnimatesBrightnessAndGlowByTheMeasuredTime)
{
    setRaw ("stage", 1.0f);
    setRaw ("drive", 0.0f);
    processor.inputRms = 0.001f; // -60 dB

    // The first tick counts as 1/60 s whatever the clock says.
    panel->animate (now);
    const double first = 1.0 - std::exp (-(1.0 / 60.0) / 0.25);
    EXPECT_NEAR (panel->getGlow(), first * 0.304, 1e-6);
    EXPECT_EQ (panel->getTickCount(), 1);

    settle();
    EXPECT_NEAR (panel->getGlow(), 0.304, 1e-4);
    EXPECT_NEAR (panel->getBrightness(), 1.0, 1e-6);

    // Bypass dims the lamps towards 0.15 with a 60 ms time constant, the glow with them.
    setRaw ("bypass", 1.0f);
    panel->animate (now += kTick);
    EXPECT_NEAR (panel->getBrightness(), 1.0 + (1.0 - std::exp (-kTick / 0.06)) * (0.15 - 1.0), 1e-5);
    settle();
    EXPECT_NEAR (panel->getBrightness(), 0.15, 1e-4);
    settle (1000);
    EXPECT_NEAR (panel->getGlow(), 0.304 * 0.15, 1e-4);
    setRaw ("bypass", 0.0f);
    settle();

    // Full drive and a loud input: the glow rises with 0.25 s and, at CLEAN, falls with 0.9 s.
    setRaw ("drive", 10.0f);
    processor.inputRms = 1.0f; // 0 dB
    const auto before = panel->getGlow();
    panel->animate (now += 0.1);
    EXPECT_NEAR (panel->getGlow(), before + (1.0 - std::exp (-0.1 / 0.25)) * (1.0 - before), 1e-5);
    settle();
    EXPECT_NEAR (panel->getGlow(), 1.0, 1e-4);
    setRaw ("stage", 0.0f);
    panel->animate (now += 0.05);
    EXPECT_NEAR (panel->getGlow(), 1.0 * std::exp (-0.05 / 0.9), 1e-5);

    // A stalled timer counts as at most 0.1 s.
    panel->animate (now += 5.0);
    EXPECT_NEAR (panel->getGlow(), 1.0 * std::exp (-0.05 / 0.9) * std::exp (-0.1 / 0.9), 1e-5);
}

TEST_F (PanelView, MarksTheLearningControlAndTheLearnedControllers)
{
    setRaw ("stage", 0.0f); // no glow to move while the ring pulses
    settle();
    const auto plain = render (*panel, 1.0f);
    panel->setMidiLearnState ("drive", { { 7, "drive" }, { 20, "chan" }, { 21, "stage" } });
    const auto marked = render (*panel, 1.0f);

    const auto changedIn = [&] (juce::Rectangle<int> r)
    { return !samePixels (plain.getClippedImage (r).createCopy(), marked.getClippedImage (r).createCopy()); };
    const auto labelArea = [] (const kelvra::ui::OstrelPanel::Control& c)
    { return juce::Rectangle<int> (c.getX(), c.getBottom() - 2, c.getWidth(), 12); };

    // The ring around "drive", its label, a label under every channel key and under the glow
    // window, none under the stage keys, nothing under "output".
    const auto& drive = control ("drive");
    EXPECT_TRUE (changedIn (drive.getBounds().expanded (5).withHeight (6)));
    EXPECT_TRUE (changedIn (labelArea (drive)));
    for (const auto* key : { "chan0", "chan2", "chan4", "glow" })
        EXPECT_TRUE (changedIn (labelArea (control (key)))) << key;
    for (const auto* quiet : { "stage0", "stage1", "stage2", "output" })
        EXPECT_FALSE (changedIn (labelArea (control (quiet)))) << quiet;

    // The ring pulses between 0.10 and 0.80 of full alpha, one step per tick.
    int lowest = 255, highest = 0;
    for (int i = 0; i < 60; ++i)
    {
        panel->animate (now += kTick);
        const auto a = std::sin ((float) panel->getTickCount() * 0.15f) * 0.35f + 0.45f;
        lowest = std::min (lowest, juce::roundToInt (a * 255.0f));
        highest = std::max (highest, juce::roundToInt (a * 255.0f));
    }
    EXPECT_EQ (lowest, 26);
    EXPECT_EQ (highest, 204);

    panel->setMidiLearnState ({}, {});
    EXPECT_TRUE (samePixels (render (*panel, 1.0f), plain));
}

TEST_F (PanelView, BubbleNamesTheEditedSideOfBandKnobs)
{
    auto& boost = control ("low_boost");
    auto& drive = control ("drive");
    EXPECT_TRUE (panel->bubbleText (boost).isEmpty()); // neither hovered nor dragged

    boost.hover = true;
    drive.hover = true;
    param ("lowBoost").setValueNotifyingHost (param ("lowBoost").convertTo0to1 (2.5f));
    param ("lowBoost2").setValueNotifyingHost (param ("lowBoost2").convertTo0to1 (7.5f));

    const struct
    {
        float chan;
        int side;
        const char* boostText;
    } rows[] = {
        { 0.0f, 1, "2.5" }, { 1.0f, 0, "L  2.5" }, { 1.0f, 1, "R  7.5" }, { 2.0f, 0, "M  2.5" }, { 2.0f, 1, "S  7.5" }
    };
    for (const auto& row : rows)
    {
        setRaw ("chan", row.chan);
        processor.editSide = row.side;
        panel->animate (now += kTick);
        EXPECT_EQ (panel->bubbleText (boost), row.boostText) << row.chan << "/" << row.side;
        EXPECT_EQ (panel->bubbleText (drive), param ("drive").getCurrentValueAsText()) << "no side letter";
    }
}

TEST_F (PanelView, LogoClicksAreLeftButtonOnly)
{
    int clicks = 0;
    panel->onLogoClick = [&] { ++clicks; };
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto press = [&] (juce::Point<float> at, juce::ModifierKeys mods)
    {
        const auto time = juce::Time::getCurrentTime();
        panel->mouseDown (juce::MouseEvent (source, at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, panel.get(), panel.get(),
                                            time, at, time, 1, false));
    };
    const struct
    {
        juce::Point<float> at;
        juce::ModifierKeys mods;
        int expected;
    } rows[] = {
        { { 84, 12 }, juce::ModifierKeys::leftButtonModifier, 1 },
        { { 313, 73 }, juce::ModifierKeys::leftButtonModifier, 1 },
        { { 314, 40 }, juce::ModifierKeys::leftButtonModifier, 0 },
        { { 200, 74 }, juce::ModifierKeys::leftButtonModifier, 0 },
        { { 200, 40 }, juce::ModifierKeys::rightButtonModifier, 0 },
    };
    for (const auto& row : rows)
    {
        clicks = 0;
        press (row.at, row.mods);
        EXPECT_EQ (clicks, row.expected) << row.at.toString();
    }
}

// The heart of repainting by region: after any change, painting only the area the panel asks
// for over the previous frame gives exactly the frame a whole repaint gives; and once nothing
// moves, a tick asks for nothing.
// The panel as a window holds it, with the areas it asks to repaint kept for the test to paint.
struct RecordingPanel : kelvra::ui::OstrelPanel
{
    using OstrelPanel::OstrelPanel;
    void repaintArea (const juce::RectangleList<int>& area) override { asked.add (area); }
    juce::RectangleList<int> asked;
};

TEST_F (PanelView, RepaintingTheChangedAreaGivesTheWholeFrame)
{
    panel = std::make_unique<RecordingPanel> (processor, nullptr);
    auto& recorder = static_cast<RecordingPanel&> (*panel);
    panel->setSize (1000, 460);
    panel->setCurveVisible (true);
    setRaw ("stage", 1.0f);

    for (const float scale : { 1.0f, 2.0f, 1.5f })
    {
        settle();
        recorder.repaintChanged();
        recorder.asked.clear();
        auto screen = render (*panel, scale);
        panel->animate (now += kTick);
        recorder.repaintChanged();
        ASSERT_TRUE (recorder.asked.isEmpty()) << "an idle tick repaints nothing";

        const struct
        {
            const char* what;
            std::function<void()> change;
        } steps[] = {
            { "glow rising",
              [&]
              {
                  setRaw ("drive", 10.0f);
                  processor.inputRms = 0.31622777f; // -10 dB
              } },
            { "bypass dims the lamps", [&] { setRaw ("bypass", 1.0f); } },
            { "host moves a knob", [&] { setRaw ("lowBoost", 6.0f); } },
            { "hover shows a bubble", [&] { control ("high_boost").hover = true; } },
            { "the bubble's value changes", [&] { setRaw ("highBoost", 3.5f); } },
            { "learning pulses",
              [&] {
                  panel->setMidiLearnState ("air", { { 3, "air2" } });
              } },
            { "clip lamp lights", [&] { processor.clipHoldUntilMs = juce::Time::getMillisecondCounterHiRes() + 1e6; } },
            { "host switches to M/S",
              [&]
              {
                  setRaw ("chan", 2.0f);
                  processor.editSide = 1;
              } },
            { "a set-B value moves", [&] { setRaw ("air2", 8.0f); } },
            { "the stage changes", [&] { setRaw ("stage", 2.0f); } },
            { "hover ends", [&] { control ("high_boost").hover = false; } },
            { "clip lamp goes out", [&] { processor.clipHoldUntilMs = 0.0; } },
            { "bypass off", [&] { setRaw ("bypass", 0.0f); } },
        };
        for (const auto& step : steps)
        {
            step.change();
            // A control event repaints what it changed at once; the next ticks what they move.
            for (int tick = 0; tick < 3; ++tick)
            {
                recorder.repaintChanged();
                const auto area = std::exchange (recorder.asked, {});
                paintInto (screen, *panel, scale, &area);
                const auto whole = render (*panel, scale);
                // Between whole pixels the renderer resamples the artwork from where each clipped
                // span starts, so at a fractional scale even repainting an unchanged area moves a
                // few channels by one level: there, the frames must agree within that.
                const int tolerance = scale == std::floor (scale) ? 0 : 2;
                ASSERT_LE (ostrel::test::largestChannelDifference (screen, whole), tolerance)
                    << step.what << ", tick " << tick << " at " << scale << "x: differs in "
                    << ostrel::test::differingArea (screen, whole).toString() << " after repainting "
                    << area.getBounds().toString();
                panel->animate (now += kTick);
            }
        }
        recorder.repaintChanged();
        recorder.asked.clear();
        panel->setMidiLearnState ({}, {});
        setRaw ("chan", 0.0f);
        setRaw ("stage", 1.0f);
        setRaw ("drive", 3.0f);
    }
}
} // namespace

// The whole panel in a window on the display, as a user first sees it and in use, at 100 % and
// 200 %: written under the build folder for a person to look at.
TEST_F (PanelView, ScreenshotsInAWindow)
{
    const auto shoot = [&] (const char* name)
    {
        for (const float scale : { 1.0f, 2.0f })
        {
            juce::Component window;
            window.setOpaque (true);
            window.setSize (juce::roundToInt (1000 * scale), juce::roundToInt (460 * scale));
            panel->setTransform (juce::AffineTransform::scale (scale));
            window.addAndMakeVisible (*panel);
            window.addToDesktop (0);
            window.setVisible (true);
            // The picture shows the panel at rest: its lamps lit and the tube's glow risen.
            ASSERT_TRUE (ostrel::test::pumpPostedMessages());
            ostrel::test::runAnimationToRest (*panel);
            const auto shot = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
            EXPECT_EQ (shot.getWidth(), window.getWidth());
            ostrel::test::saveScreenshot (shot,
                                          juce::String (name) + "_" + juce::String ((int) (scale * 100)) + ".png");
            window.removeChildComponent (panel.get());
        }
    };
    shoot ("front_panel_default");

    setRaw ("stage", 2.0f);
    setRaw ("os", 2.0f);
    setRaw ("autogain", 1.0f);
    setRaw ("drive", 6.5f);
    setRaw ("lowBoost", 5.0f);
    setRaw ("highBoost", 4.0f);
    setRaw ("highBw", 3.0f);
    setRaw ("dip", 3.0f);
    setRaw ("air", 6.0f);
    setRaw ("air2", 2.0f);
    panel->selectChannelKey (4);
    processor.inputRms = 0.39810717f; // -8 dB
    processor.clipHoldUntilMs = juce::Time::getMillisecondCounterHiRes() + 60000.0;
    panel->setMidiLearnState ("output", { { 74, "drive" } });
    panel->setCurveVisible (true);
    control ("high_boost").hover = true;
    shoot ("front_panel_in_use");
}

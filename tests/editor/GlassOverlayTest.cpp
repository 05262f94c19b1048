// The glass overlay: where it puts the card, the content and the close button, when it asks to
// be closed (outside clicks, Escape, the close button), and what its glass shows.

#include "editor/GlassOverlay.h"
#include "style/GlassSettings.h"
#include "style/Palette.h"

#include "tests/support/MessagePump.h"
#include "tests/support/RecordingGraphics.h"

#include <gtest/gtest.h>

namespace
{
namespace palette = vesk::palette;
using ostrel::test::DrawnOp;
using ostrel::test::RecordingGraphics;

// A flat backdrop for the overlay to blur. Its default 1000 by 500 size matches the Overlay
// fixture's default bounds, so the captured backdrop covers the whole overlay.
struct Backdrop : juce::Component
{
    explicit Backdrop (juce::Colour c, int width = 1000, int height = 500)
        : colour (c)
    {
        setSize (width, height);
    }
    void paint (juce::Graphics& g) override
    {
        // A transparent colour paints nothing at all. This gives the reference image of a backdrop
        // that adds nothing, which the capture-failure test compares against.
        if (!colour.isTransparent())
            g.fillAll (colour);
    }
    // The colour is read on every paint. Changing it and repainting would change the backdrop
    // itself, which lets a test show that the glass keeps its first capture.
    juce::Colour colour;
};

// Counts presses, so a test can tell whether a click reached the card's content or was handled by
// the overlay.
struct Content : juce::Component
{
    void mouseDown (const juce::MouseEvent&) override { ++clicks; }
    int clicks = 0;
};

// Builds an overlay over its own backdrop and counts close requests. The close function captures
// this, so the fixture must stay where it was built.
struct Overlay
{
    explicit Overlay (juce::Colour backdropColour = juce::Colours::darkgrey, bool withClose = true,
                      juce::Point<int> cardSize = { 600, 300 }, juce::Rectangle<int> bounds = { 0, 0, 1000, 500 })
        : backdrop (backdropColour)
    {
        auto view = std::make_unique<Content>();
        // The raw pointer is taken before the move, because view is empty afterwards.
        content = view.get();
        // With withClose false an empty std::function is passed, and the tests expect clicks and
        // keys then close nothing.
        overlay = std::make_unique<vesk::GlassOverlay> (backdrop, std::move (view), cardSize,
                                                        withClose ? std::function<void()> ([this] { ++closes; })
                                                                  : std::function<void()>());
        // With the defaults a 600 by 300 card in 1000 by 500 bounds is centred at (200, 100). The
        // click cases rely on this.
        overlay->setBounds (bounds);
        overlay->setVisible (true);
    }

    // The button is found by its component name. The CloseButton test checks that this name is
    // "close".
    juce::Button* closeButton() const
    {
        for (auto* child : overlay->getChildren())
            if (child->getName() == "close")
                return dynamic_cast<juce::Button*> (child);
        return nullptr;
    }

    // The overlay is not on the desktop, so the click is routed by hand. The event is built in
    // overlay coordinates, then given to whichever child the hit test returns.
    void clickAt (juce::Point<int> position) const
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(), {},
                                      juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, overlay.get(),
                                      overlay.get(), now, position.toFloat(), now, 1, false);
        // The framework hands the click to whatever lies there; the overlay hears only its own.
        auto* target = overlay->getComponentAt (position);
        // Only a hit on the overlay itself reaches its mouseDown. A hit on the content is
        // converted first: a click at (200, 200) reaches the content at (0, 100).
        if (target == overlay.get())
            overlay->mouseDown (event);
        else if (target != nullptr)
            target->mouseDown (event.getEventRelativeTo (target));
    }

    // Paints the overlay and its children into a cleared software ARGB image of its size, so pixel
    // reads do not depend on any window.
    juce::Image render() const
    {
        juce::Image image (juce::Image::ARGB, overlay->getWidth(), overlay->getHeight(), true,
                           juce::SoftwareImageType());
        juce::Graphics g (image);
        overlay->paintEntireComponent (g, false);
        return image;
    }

    // Declared before overlay, so the backdrop exists when the overlay's constructor receives it
    // and outlives the overlay on destruction.
    Backdrop backdrop;
    Content* content = nullptr;
    int closes = 0;
    std::unique_ptr<vesk::GlassOverlay> overlay;
};

// The using declaration makes paintButton public, so the test can call it directly on a recording
// canvas.
struct ProbeClose : vesk::GlassOverlay::CloseButton
{
    using vesk::GlassOverlay::CloseButton::paintButton;
};
} // namespace

TEST (GlassOverlay, CentresTheCardAndPutsTheCloseButtonAtItsTopRight)
{
    const struct
    {
        juce::Rectangle<int> bounds;
        juce::Point<int> card;
        juce::Rectangle<int> expected;
    } cases[] = {
        { { 0, 0, 1000, 500 }, { 600, 300 }, { 200, 100, 600, 300 } },
        { { 0, 0, 1001, 501 }, { 301, 151 }, { 350, 175, 301, 151 } }, // halves taken in whole pixels
        { { 0, 0, 400, 300 }, { 600, 400 }, { -100, -50, 600, 400 } }, // larger than the overlay
    };
    // In the third case the card is larger than the overlay: (400 - 600) / 2 = -100 and (300 -
    // 400) / 2 = -50, so the card overhangs on every side.
    for (const auto& c : cases)
    {
        const Overlay fixture (juce::Colours::grey, true, c.card, c.bounds);
        EXPECT_EQ (fixture.content->getBounds(), c.expected) << c.bounds.toString();
        ASSERT_NE (fixture.closeButton(), nullptr);
        // For the card at (200, 100, 600, 300) the button sits at (758, 114). That is 14 px in
        // from the card's right edge (800 - 758 - 28) and 14 px down from its top.
        EXPECT_EQ (fixture.closeButton()->getBounds(),
                   juce::Rectangle<int> (c.expected.getRight() - 42, c.expected.getY() + 14, 28, 28))
            << c.bounds.toString();
        // The button lies above the content.
        EXPECT_EQ (fixture.overlay->getIndexOfChildComponent (fixture.closeButton()), 1);
    }

    const Overlay fixture;
    ASSERT_NE (fixture.closeButton(), nullptr);
    EXPECT_EQ (fixture.closeButton()->getTooltip(), "Close");
    EXPECT_TRUE (fixture.overlay->getWantsKeyboardFocus());
}

TEST (GlassOverlay, AClickOutsideTheCardAsksToCloseAndOneInsideReachesTheContent)
{
    const struct
    {
        juce::Point<int> at;
        bool closes;
        const char* where;
    } cases[] = {
        { { 199, 200 }, true, "one pixel left of the card" }, { { 200, 200 }, false, "the card's left edge" },
        { { 500, 100 }, false, "the card's top edge" },       { { 799, 399 }, false, "the card's last pixel" },
        { { 800, 200 }, true, "just right of the card" },     { { 500, 400 }, true, "just below the card" },
        { { 500, 99 }, true, "just above the card" },         { { 5, 5 }, true, "a corner of the overlay" },
    };
    // The card covers x 200 to 799 and y 100 to 399. getRight is 800, so x 800 is already outside,
    // and so is y 400.
    for (const auto& c : cases)
    {
        Overlay fixture;
        fixture.clickAt (c.at);
        EXPECT_EQ (fixture.closes, c.closes ? 1 : 0) << c.where;
        EXPECT_EQ (fixture.content->clicks, c.closes ? 0 : 1) << c.where;
    }

    // Without a close function nothing happens.
    Overlay fixture (juce::Colours::grey, false);
    // A click outside the card with no close function counts nothing.
    fixture.clickAt ({ 5, 5 });
    EXPECT_EQ (fixture.closes, 0);
}

TEST (GlassOverlay, EscapeWithoutModifiersAsksToClose)
{
    const auto escape = juce::KeyPress::escapeKey;
    const struct
    {
        juce::KeyPress key;
        bool closes;
        const char* name;
    } cases[] = {
        { juce::KeyPress (escape), true, "Escape" },
        { juce::KeyPress (escape, juce::ModifierKeys::shiftModifier, 0), false, "Shift+Escape" },
        { juce::KeyPress (escape, juce::ModifierKeys::ctrlModifier, 0), false, "Ctrl+Escape" },
        { juce::KeyPress (escape, juce::ModifierKeys::altModifier, 0), false, "Alt+Escape" },
        { juce::KeyPress (escape, juce::ModifierKeys::leftButtonModifier, 0), true, "Escape with a mouse button held" },
        { juce::KeyPress (juce::KeyPress::returnKey), false, "Return" },
        { juce::KeyPress ('w', juce::ModifierKeys::ctrlModifier, 'w'), false, "Ctrl+W" },
    };
    // Mouse buttons held do not block Escape; Shift, Ctrl or Alt do. Any key other than Escape is
    // never consumed.
    for (const auto& c : cases)
    {
        Overlay fixture;
        // keyPressed returns true only when the key asked for closing. Otherwise the key is left
        // for a parent component.
        EXPECT_EQ (fixture.overlay->keyPressed (c.key), c.closes) << c.name << ": consumed";
        EXPECT_EQ (fixture.closes, c.closes ? 1 : 0) << c.name;
    }

    Overlay fixture (juce::Colours::grey, false);
    // With no close function Escape is not consumed either, so a parent can still act on it.
    EXPECT_FALSE (fixture.overlay->keyPressed (juce::KeyPress (escape))) << "passed on when nothing can close";
}

TEST (GlassOverlay, TheCloseButtonAsksToClose)
{
    Overlay fixture;
    ASSERT_NE (fixture.closeButton(), nullptr);
    // triggerClick posts the click, so the close count is read only after the message queue has
    // run.
    fixture.closeButton()->triggerClick();
    // The click arrives as a message.
    ASSERT_TRUE (ostrel::test::pumpPostedMessages());
    EXPECT_EQ (fixture.closes, 1);

    // Without a close function the button still exists, but clicking it does nothing.
    Overlay silent (juce::Colours::grey, false);
    ASSERT_NE (silent.closeButton(), nullptr);
    silent.closeButton()->triggerClick();
    ASSERT_TRUE (ostrel::test::pumpPostedMessages());
    EXPECT_EQ (silent.closes, 0);
}

TEST (GlassOverlay, TheCardShowsTheBackdropAsItWasWhenTheOverlayOpened)
{
    Overlay red (juce::Colours::red);
    Overlay blue (juce::Colours::blue);
    // (300, 300) lies inside the card, which spans y 100 to 399. A margin of 40 in each channel
    // tells the two blurred backdrops apart despite tint and blur.
    const juce::Point<int> inCard (300, 300);
    const auto throughRed = red.render().getPixelAt (inCard.x, inCard.y);
    const auto throughBlue = blue.render().getPixelAt (inCard.x, inCard.y);
    EXPECT_GT (throughRed.getRed(), throughBlue.getRed() + 40);
    EXPECT_GT (throughBlue.getBlue(), throughRed.getBlue() + 40);

    // Taken once: repainting the backdrop later changes nothing in the glass.
    red.backdrop.colour = juce::Colours::blue;
    // Repaint the changed backdrop; the glass must still show the red it captured when the overlay
    // opened.
    red.backdrop.repaint();
    EXPECT_EQ (red.render().getPixelAt (inCard.x, inCard.y), throughRed);

    // Outside the card, far from its shadow: the dimming veil, black at 0x59.
    EXPECT_EQ (red.render().getPixelAt (10, 490).getAlpha(), 0x59);
    // A brightness of 0 means the veil is pure black. (10, 490) is 91 px below the card's bottom
    // edge at 399.
    EXPECT_EQ (red.render().getPixelAt (10, 490).getBrightness(), 0.0f);
}

TEST (GlassOverlay, ABackdropThatCannotBeCapturedLeavesOnlyTheTint)
{
    // Zero size: no image to blur; the card shows what a transparent backdrop would give.
    Overlay transparent (juce::Colours::transparentBlack);
    // A 0 by 0 backdrop yields no image to capture.
    Backdrop empty (juce::Colours::red, 0, 0);
    vesk::GlassOverlay overlay (empty, std::make_unique<Content>(), { 600, 300 }, [] {});
    overlay.setBounds (0, 0, 1000, 500);

    juce::Image image (juce::Image::ARGB, 1000, 500, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        overlay.paintEntireComponent (g, false);
    }
    const auto expected = transparent.render();
    // The points sample the card's middle, near its top edge, near its bottom-left corner, and the
    // veil outside the card.
    for (const juce::Point<int> at : { juce::Point<int> (300, 300), { 500, 110 }, { 210, 390 }, { 10, 10 } })
        EXPECT_EQ (image.getPixelAt (at.x, at.y), expected.getPixelAt (at.x, at.y)) << at.toString();
}

TEST (GlassOverlay, TheTintFollowsTheGlassAlpha)
{
    const auto previous = vesk::glassAlpha();
    // Glass alpha is a shared setting. It is set for this paint only.
    vesk::setGlassAlpha (1.0f);
    Overlay fixture (juce::Colours::red);
    RecordingGraphics canvas (1000, 500);
    fixture.overlay->paint (canvas.g);
    // Restored before any assertion, because a failing ASSERT_EQ returns early and would leave the
    // setting changed for later tests.
    vesk::setGlassAlpha (previous);

    const auto tint = canvas.opsIn (palette::warm1);
    // Exactly one drawing op in warm1 is expected, covering the card's bounds at (200, 100, 600,
    // 300).
    ASSERT_EQ (tint.size(), 1u);
    EXPECT_EQ (tint.front().bounds, juce::Rectangle<float> (200, 100, 600, 300));
}

TEST (CloseButton, IsAFaintDiscWithACreamCrossThatSinksWhenPressed)
{
    const struct
    {
        bool highlighted;
        bool down;
        int discAlpha;
        float crossCentreY;
    } cases[] = { { false, false, 26, 14.0f }, { true, false, 41, 14.0f }, { true, true, 41, 14.5f } };
    for (const auto& c : cases)
    {
        ProbeClose button;
        button.setSize (28, 28);
        RecordingGraphics canvas (40, 40);
        button.paintButton (canvas.g, c.highlighted, c.down);

        const auto paths = canvas.opsOf (DrawnOp::Kind::path);
        // The four paths are the disc, its 0x33 ring and the cross's two strokes.
        ASSERT_EQ (paths.size(), 4u);
        EXPECT_EQ (paths[0].colour, palette::paper.withAlpha ((juce::uint8) c.discAlpha));
        // Inset by half a pixel, so a 1 px outline stays inside the 28 px button.
        EXPECT_EQ (paths[0].bounds, juce::Rectangle<float> (0.5f, 0.5f, 27.0f, 27.0f));
        EXPECT_EQ (paths[1].colour, palette::paper.withAlpha ((juce::uint8) 0x33));
        for (const auto& line : { paths[2], paths[3] })
        {
            EXPECT_EQ (line.colour, palette::warmCream);
            EXPECT_NEAR (line.bounds.getCentreX(), 14.0f, 1e-4f);
            EXPECT_NEAR (line.bounds.getCentreY(), c.crossCentreY, 1e-4f);
            // 8 px across, plus the stroke's ends.
            EXPECT_NEAR (line.bounds.getWidth(), 8.0f + 1.6f * std::sqrt (0.5f), 0.01f);
        }
    }
    // This name is what the fixture's closeButton searches for.
    EXPECT_EQ (ProbeClose().getName(), "close");
}

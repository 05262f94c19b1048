/*
 * Draws a dimmed, frosted card over a backdrop and hosts one optional content view inside it, with
 * a round close button. The constructor blurs one snapshot of the backdrop. `resized` centres the
 * card and places the content and button. `paint` stacks dimming, shadow, blurred backdrop, tint,
 * sheen and outline. The close button, a click outside the card and an unmodified Escape all call
 * the same close function; the overlay only calls it.
 */
#include "editor/GlassOverlay.h"

#include "style/Blur.h"
#include "style/GlassSettings.h"
#include "style/Palette.h"

namespace vesk
{
namespace
{
constexpr float kCardCorner = 16.0f;
constexpr int kCloseSize = 28;       // px
constexpr int kCloseFromRight = 42;  // px from the card's right edge to the button's left
constexpr int kCloseFromTop = 14;    // px
constexpr float kCrossInset = 10.0f; // px from the button's top left to the cross
constexpr float kCrossStroke = 1.6f;
constexpr int kEscape = 27;
} // namespace

GlassOverlay::CloseButton::CloseButton()
    : juce::Button ("close")
{
}

void GlassOverlay::CloseButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // One pixel less than the button, so the 1 px outline drawn from the half-pixel offset stays
    // inside; a zero-size button gives 0 rather than a negative size.
    const auto w = (float) juce::jmax (0, getWidth() - 1);
    const auto h = (float) juce::jmax (0, getHeight() - 1);

    g.setColour (palette::paper.withAlpha (highlighted ? 0.16f : 0.10f));
    g.fillEllipse (0.5f, 0.5f, w, h);
    g.setColour (palette::paper.withAlpha ((juce::uint8) 0x33));
    g.drawEllipse (0.5f, 0.5f, w, h, 1.0f);

    // The cross keeps a 10 px margin: 8 px across on the 28 px button, sinking half a pixel
    // while pressed.
    const auto top = kCrossInset + (down ? 0.5f : 0.0f);
    // Only the vertical ends sink when pressed; the x ends stay at the inset. The max makes a
    // button 20 px or smaller collapse the cross to a point instead of drawing it reversed.
    const auto right = kCrossInset + juce::jmax (0.0f, w - 19.0f);
    const auto bottom = top + juce::jmax (0.0f, h - 19.0f);
    g.setColour (palette::warmCream);
    g.drawLine (kCrossInset, top, right, bottom, kCrossStroke);
    g.drawLine (right, top, kCrossInset, bottom, kCrossStroke);
}

GlassOverlay::GlassOverlay (juce::Component& backdropComponent, std::unique_ptr<juce::Component> contentView,
                            juce::Point<int> size, std::function<void()> closeFunction)
    : content (std::move (contentView))
    , cardSize (size)
    , onClose (std::move (closeFunction))
{
    // Taken once here, so the glass keeps showing the backdrop as it was when the overlay was
    // built; a failed snapshot leaves the image null and paint skips that layer.
    const auto snapshot = backdropComponent.createComponentSnapshot (backdropComponent.getLocalBounds(), true, 1.0f);
    if (snapshot.isValid())
        backdrop = blurredCopy (snapshot);

    if (content != nullptr)
        addAndMakeVisible (*content);
    addAndMakeVisible (closeButton);
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    closeButton.setTooltip ("Close");
    setWantsKeyboardFocus (true);
}

void GlassOverlay::resized()
{
    // Integer halves centre the card: a 1000 x 500 overlay with a 600 x 400 card gives x = 500 -
    // 300 = 200 and y = 250 - 200 = 50. A card larger than the overlay gets negative coordinates.
    card = { getWidth() / 2 - cardSize.x / 2, getHeight() / 2 - cardSize.y / 2, cardSize.x, cardSize.y };
    if (content != nullptr)
        content->setBounds (card);
    // The button spans from right - 42 to right - 14, so it sits 14 px in from both the card's
    // right and top edges.
    closeButton.setBounds (card.getRight() - kCloseFromRight, card.getY() + kCloseFromTop, kCloseSize, kCloseSize);
}

void GlassOverlay::mouseDown (const juce::MouseEvent& event)
{
    // Clicks inside the card that reach the overlay itself, with no content under them, are
    // ignored.
    if (!card.contains (event.getPosition()) && onClose)
        onClose();
}

bool GlassOverlay::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers =
        juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier;
    // Holding any of Shift, Ctrl or Alt, or having no close function, leaves the key unhandled,
    // and returning false passes it on to the parents.
    if (key.getKeyCode() == kEscape && !key.getModifiers().testFlags (modifiers) && onClose)
    {
        onClose();
        return true;
    }
    return false;
}

void GlassOverlay::paint (juce::Graphics& g)
{
    // Dims the whole overlay, outside the card too.
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x59));

    const auto area = card.toFloat();
    juce::Path shape;
    shape.addRoundedRectangle (area, kCardCorner);
    juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x73), 30, { 0, 8 }).drawForPath (g, shape);

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    if (backdrop.isValid())
    {
        // The quarter-size blur stretched over the whole overlay, seen only through the card.
        g.setFillType (juce::FillType (
            backdrop, juce::AffineTransform::scale ((float) getWidth() / (float) backdrop.getWidth(),
                                                    (float) getHeight() / (float) backdrop.getHeight())));
        g.fillPath (shape);
    }

    g.setColour (palette::warm1.withAlpha (glassAlpha()));
    g.fillPath (shape);

    // A faint sheen fading from the card's top edge to clear at its bottom.
    g.setGradientFill (juce::ColourGradient::vertical (palette::paper.withAlpha ((juce::uint8) 0x0f), area.getY(),
                                                       palette::paper.withAlpha ((juce::uint8) 0x00),
                                                       area.getBottom()));
    g.fillPath (shape);

    g.setColour (palette::paper.withAlpha ((juce::uint8) 0x24));
    g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (0.0f, area.getWidth() - 1.0f),
                            juce::jmax (0.0f, area.getHeight() - 1.0f), kCardCorner, 1.0f);
}
} // namespace vesk

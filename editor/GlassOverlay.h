#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vesk
{
// A sheet of frosted glass over the editor: it dims everything, shows one content view in a
// centred card whose glass is a blurred copy of the backdrop taken when the overlay is built,
// and asks its owner to close it (the close function) on the round close button, on a click
// outside the card and on Escape. The owner lays it over its surface and destroys it to close
// it; the overlay owns its content. Without a close function it never closes itself. Message
// thread only.
class GlassOverlay : public juce::Component
{
public:
    // The round button at the card's top right: a faint paper disc with a cream cross.
    class CloseButton : public juce::Button
    {
    public:
        CloseButton();

    protected:
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    };

    GlassOverlay (juce::Component& backdrop, std::unique_ptr<juce::Component> content, juce::Point<int> cardSize,
                  std::function<void()> onClose);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

private:
    juce::Image backdrop; // null when the backdrop could not be captured
    std::unique_ptr<juce::Component> content;
    juce::Point<int> cardSize;
    juce::Rectangle<int> card;
    CloseButton closeButton;
    std::function<void()> onClose;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlassOverlay)
};
} // namespace vesk

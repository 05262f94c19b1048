#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{
// The overlays' glass push button: a translucent rounded key with capital text, drawn by
// vesk::drawGlassButton. Its owner sets accent and lit and repaints; the button never changes
// them. Message thread.
class GlassButton : public juce::Button
{
public:
    explicit GlassButton (const juce::String& text);

    bool accent = false; // filled with the accent colour: the view's primary action
    bool lit = false;    // drawn as switched on

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlassButton)
};
} // namespace vesk

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::parts
{
// The top bar's small flat key: a short capital label or a symbol glyph, transparent until the
// mouse is over it, and, for keys that show their toggle state (the A and B slots), a filled
// cream key while on. Message thread.
class ToolKey : public juce::Button
{
public:
    ToolKey (const juce::String& name, bool showsToggleState = false);

    // UTF-8 symbol drawn instead of the text; it must live for the whole process (a literal).
    const char* glyph = nullptr;
    float glyphSize = 15.0f; // px, font height of the glyph
    bool showsToggleState;

    // Draws the glyph centred in the area at a font height of glyphSize px in the system symbol
    // face, or in an outline of our own where no face has it.
    static void drawGlyph (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour, const char* glyph,
                           float glyphSize);

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolKey)
};
} // namespace vesk::parts

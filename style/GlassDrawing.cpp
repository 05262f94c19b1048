/*
 * Paints the glass keys, text fields and wells of the glass views from palette colours and the
 * process-wide settings. The bool overload of drawGlassButton hands accent keys to the colour
 * overload with accentColour(). Both overloads share the fill, outline and key-text helpers below
 * and the same 6 px corner, and a disabled key scales every alpha by kDisabledOpacity.
 */
#include "style/GlassDrawing.h"

#include "style/GlassSettings.h"
#include "style/Palette.h"
#include "style/Typefaces.h"

namespace vesk
{
namespace
{
constexpr float kCorner = 6.0f;
constexpr float kDisabledOpacity = 0.4f;
constexpr float kHoverLighten = 0.12f;
constexpr float kDownDarken = 0.15f;

// The framework's brighter and darker are the accent's hover and press steps, to the byte.
juce::Colour accentFill (juce::Colour accent, bool highlighted, bool down, float opacity)
{
    // A step of 0 leaves the colour as it is, so a resting key keeps the exact accent; opacity
    // then scales the alpha, 0.4 when disabled.
    return accent.brighter (highlighted ? kHoverLighten : 0.0f)
        .darker (down ? kDownDarken : 0.0f)
        .withMultipliedAlpha (opacity);
}

void outline (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    g.setColour (colour);
    // Inset by half a pixel so the 1 px stroke sits on pixel centres inside the area; jmax keeps a
    // narrow area from giving a negative size.
    g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (0.0f, area.getWidth() - 1.0f),
                            juce::jmax (0.0f, area.getHeight() - 1.0f), kCorner, 1.0f);
}

void paintKey (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, bool down, float textHeight,
               juce::Colour textColour)
{
    g.setColour (textColour);
    g.setFont (uiFont (2, textHeight, 0.08f));
    g.drawText (text, area.translated (0.0f, down ? 1.0f : 0.0f), juce::Justification::centred, false);
}
} // namespace

void drawGlassButton (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, bool highlighted,
                      bool down, bool enabled, juce::Colour accent, float textHeight)
{
    const float f = enabled ? 1.0f : kDisabledOpacity;
    g.setColour (accentFill (accent, highlighted, down, f));
    g.fillRoundedRectangle (area, kCorner);
    outline (g, area, palette::paper.withAlpha (0.18f * f));
    // The text colour follows the given fill rather than the process-wide accent, so a custom
    // accent still gets warm0 or white by its own brightness.
    paintKey (g, area, text, down, textHeight, textOnAccent (accent).withMultipliedAlpha (f));
}

void drawGlassButton (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, bool highlighted,
                      bool down, bool enabled, bool accent, bool lit, float textHeight)
{
    if (accent)
    {
        // lit has no effect on an accent key.
        drawGlassButton (g, area, text, highlighted, down, enabled, accentColour(), textHeight);
        return;
    }
    const float f = enabled ? 1.0f : kDisabledOpacity;
    // lit wins over highlighted; a disabled plain key at rest gets 0.4 × 0.06 = 0.024 alpha, a
    // disabled lit one 0.4 × 0.16 = 0.064.
    const auto fill = lit ? 0.16f : highlighted ? 0.10f : 0.06f;
    g.setColour (palette::paper.withAlpha (f * fill));
    g.fillRoundedRectangle (area, kCorner);
    outline (g, area, palette::paper.withAlpha (f * (lit ? 0.32f : 0.18f)));
    const auto textColour = lit ? palette::warmCream : palette::warmCream.withAlpha ((juce::uint8) 0xe0);
    paintKey (g, area, text, down, textHeight, textColour.withMultipliedAlpha (f));
}

void styleField (juce::TextEditor& field, const juce::String& placeholder, bool withIcon)
{
    field.setFont (uiFont (1, 15.0f, 0.02f));
    // setFont alone changes only text added afterwards; this restyles what the field already
    // holds.
    field.applyFontToAllText (field.getFont());
    field.setTextToShowWhenEmpty (placeholder, palette::warm6);

    // Background and both outlines are transparent so that the well the owner paints shows
    // through.
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    field.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    field.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    field.setColour (juce::TextEditor::textColourId, palette::warmCream);
    field.setColour (juce::TextEditor::highlightColourId, palette::paper.withAlpha ((juce::uint8) 0x33));
    field.setColour (juce::CaretComponent::caretColourId, palette::warmCream);

    // Room for the owner's search icon on the left.
    constexpr int kIconIndent = 32;
    constexpr int kPlainIndent = 10;
    constexpr int kTopIndent = 7;
    field.setIndents (withIcon ? kIconIndent : kPlainIndent, kTopIndent);
}

void drawWell (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (palette::warm0.withAlpha ((juce::uint8) 0x8c));
    g.fillRoundedRectangle (area, kCorner);
    outline (g, area, palette::paper.withAlpha ((juce::uint8) 0x1a));
}
} // namespace vesk

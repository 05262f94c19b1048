// The meta plate's painting: the dimmed, blurred backdrop, the dark glass card with its hairline
// texture and rivets, captions, recessed wells, tag chips and the two buttons.

#include "browser/PresetMetaPlate.h"

#include "browser/PresetMetaPlateLayout.h"
#include "style/PaintHelpers.h"
#include "style/Palette.h"
#include "style/Typefaces.h"

namespace vesk
{
namespace
{
using namespace metaplate;

// Corner radius of the card in pixels.
constexpr float kCardCorner = 10.0f;
constexpr float kWellCorner = 5.0f;
constexpr float kChipCorner = 4.0f;
// Spacing of the one-pixel vertical hairlines across the card: one line every 3 pixels.
constexpr float kHairlinePitch = 3.0f;
constexpr float kRivetInset = 17.0f; // rivet centres from the card's edges

// Used, with various alphas, for shadows, the card's dark edge and the chip fills.
const juce::Colour kBlack = juce::Colours::black;

juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// Must match chipFont in PresetMetaPlate.cpp, since tagLayout measures chip widths with that one.
juce::Font chipFont()
{
    return uiFont (1, 11.0f, 0.12f);
}

// A one-pixel outline half a pixel inside the rectangle, so that it lands on whole pixels.
void outlineInside (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour colour)
{
    g.setColour (colour);
    // For r at x = 10 and 20 wide, the stroke runs from 10.5 to 29.5, centred on the first and
    // last pixel columns; jmax keeps sizes non-negative for rectangles under one pixel.
    g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (r.getWidth() - 1.0f, 0.0f),
                            juce::jmax (r.getHeight() - 1.0f, 0.0f), corner, 1.0f);
}

// Text left-aligned and vertically centred in a box the text's width plus 4 wide, never cut.
void boxedText (juce::Graphics& g, const juce::String& text, float x, float y, float height, const juce::Font& font,
                juce::Colour colour)
{
    g.setFont (font);
    g.setColour (colour);
    // The box is 4 pixels wider than the measured text and ellipsis is off, so text is not
    // shortened or cut.
    g.drawText (text, juce::Rectangle<float> (x, y, font.getStringWidthFloat (text) + 4.0f, height),
                juce::Justification::centredLeft, false);
}

// The same, centred on x.
void centredText (juce::Graphics& g, const juce::String& text, float x, float y, float height, const juce::Font& font,
                  juce::Colour colour)
{
    // Shifts the box left by half the text's width so the text's middle lands on x.
    boxedText (g, text, x - font.getStringWidthFloat (text) / 2.0f, y, height, font, colour);
}

void drawBackdrop (juce::Graphics& g, const juce::Image& backdrop, juce::Rectangle<float> area)
{
    // A null backdrop, left when the snapshot failed, draws nothing, leaving only the dim layer
    // over the host.
    if (backdrop.isValid())
        g.drawImage (backdrop, area, juce::RectanglePlacement::stretchToFit);
}
} // namespace

// Paints back to front: backdrop and dim layer, the card's shadow, body and edges, rivets, title
// and rule, captions and wells, category text, the tag row, then the buttons.
void PresetMetaPlate::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto origin = cardOrigin();
    const auto X = origin.x;
    const auto Y = origin.y;
    const juce::Rectangle<float> card (X, Y, kCardWidth, kCardHeight);

    // The half-size blurred snapshot is stretched over the whole plate, then darkened by a 60%
    // layer.
    drawBackdrop (g, backdrop, bounds);
    g.setColour (palette::warm0.withAlpha (0.6f));
    g.fillRect (bounds);

    juce::Path cardPath;
    cardPath.addRoundedRectangle (card, kCardCorner);
    // The shadow is drawn before the body, so the body covers its part under the card.
    drawPathShadow (g, cardPath, kBlack.withAlpha (0.73f), 0.0f, 18.0f, 40.0f);

    {
        // Scoped so the clip to the card's shape ends with the body; the backdrop is drawn again
        // inside it so the card shows the blur without the dim layer, under its own tint.
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (cardPath);
        drawBackdrop (g, backdrop, bounds);
        g.setGradientFill (juce::ColourGradient::vertical (palette::warm2.withAlpha (0.72f), Y,
                                                           palette::warm0.withAlpha (0.82f), Y + kCardHeight));
        g.fillRect (card);
        // A sheen fading from the top-left corner to transparent along a diagonal.
        g.setGradientFill (juce::ColourGradient (palette::paper.withAlpha (0.1f), X, Y, palette::paper.withAlpha (0.0f),
                                                 X + 62.016f, Y + 105.7312f, false));
        g.fillRect (card);
        g.setColour (palette::paper.withAlpha (0.015f));
        // One-pixel vertical hairlines, kHairlinePitch apart, across the card's full width.
        for (float x = X; x < X + kCardWidth; x += kHairlinePitch)
            g.fillRect (x, Y, 1.0f, kCardHeight);
    }

    drawInnerShadow (g, cardPath, palette::paper.withAlpha (0.28f), 0.0f, 1.0f, 0.0f);
    g.setColour (palette::paper.withAlpha (0.12f));
    g.drawRoundedRectangle (X + 1.5f, Y + 1.5f, kCardWidth - 3.0f, kCardHeight - 3.0f, kCardCorner - 1.0f, 1.0f);
    g.setColour (kBlack.withAlpha (0.6f));
    g.drawRoundedRectangle (X + 0.5f, Y + 0.5f, kCardWidth - 1.0f, kCardHeight - 1.0f, kCardCorner, 1.0f);

    // One rivet near each corner, kRivetInset from both edges.
    for (const auto& [cx, cy] :
         { std::pair { kRivetInset, kRivetInset }, std::pair { kCardWidth - kRivetInset, kRivetInset },
           std::pair { kRivetInset, kCardHeight - kRivetInset },
           std::pair { kCardWidth - kRivetInset, kCardHeight - kRivetInset } })
        drawPlateRivet (g, X + cx, Y + cy);

    drawLabel (g, title.toUpperCase(), X + kContentLeft, Y + kTitleTop, kTitleHeight, 0, uiFont (2, 15.0f, 0.16f),
               palette::warmCream);

    // The rule's gradient is transparent at both ends and brightest at its middle.
    juce::ColourGradient rule (palette::paper.withAlpha (0.0f), X + kContentLeft, 0.0f, palette::paper.withAlpha (0.0f),
                               X + kContentRight, 0.0f, false);
    rule.addColour (0.5, palette::paper.withAlpha (0.22f));
    g.setGradientFill (rule);
    g.fillRect (X + kContentLeft, Y + kRuleTop, kContentRight - kContentLeft, 1.0f);

    const auto captionFont = uiFont (1, 9.0f, 0.3f);
    // Captions are drawn relative to the card's corner, with the category caption on the name
    // caption's line.
    for (const auto& [text, x, y] : { std::tuple { "NAME", kContentLeft, kNameCaptionTop },
                                      std::tuple { "CATEGORY", kCategoryLeft, kNameCaptionTop },
                                      std::tuple { "TAGS", kContentLeft, kTagsCaptionTop },
                                      std::tuple { "DESCRIPTION", kContentLeft, kDescriptionCaptionTop } })
        boxedText (g, text, X + x, Y + y, kCaptionHeight, captionFont, palette::warm7);

    const auto category = categoryWellArea();
    // The name well lights only when the name is editable; the category well lights on hover
    // rather than on focus.
    drawPlateWell (g, kNameWell + origin, nameEditable && nameField.hasKeyboardFocus (true));
    drawPlateWell (g, category, hover == kHoverCategory);
    drawPlateWell (g, tagsWellArea(), tagField.hasKeyboardFocus (true));
    drawPlateWell (g, kDescriptionWell + origin, descriptionField.hasKeyboardFocus (true));

    // The chosen category is drawn by the plate itself, since no field holds it.
    drawLabel (g, options.categories[categoryIndex], category.getX() + 10.0f, category.getY(), kWellHeight, 0,
               uiFont (2, 15.0f, 0.02f), palette::warmCream);
    // A fixed UTF-8 glyph in gold near the well's right end.
    drawLabel (g, utf8 ("\xe2\x96\xbe"), category.getRight() - 12.0f, category.getY(), kWellHeight, 1,
               uiFont (4, 13.0f, 0.0f), palette::gold);

    const auto font = chipFont();
    const auto layout = tagLayout();
    // A hovered chip gets a brighter outline and a gold remove glyph.
    for (int i = 0; i < layout.chips; ++i)
    {
        const auto c = layout.rectangles[(size_t) i];
        const auto lit = hover == kHoverChip + i;
        g.setColour (kBlack.withAlpha ((juce::uint8) 0x4c));
        g.fillRoundedRectangle (c, kChipCorner);
        outlineInside (g, c, kChipCorner, palette::paper.withAlpha (lit ? 0.24f : 0.12f));
        boxedText (g, tags[i].toUpperCase(), c.getX() + 8.0f, c.getY(), c.getHeight(), font, palette::warm8);
        centredText (g, utf8 ("\xc3\x97"), c.getRight() - 9.0f, c.getY(), c.getHeight(), uiFont (4, 12.0f, 0.0f),
                     lit ? palette::gold : palette::warm7);
    }

    // The marker is the rectangle right after the chips and shows how many were left out; 7 tags
    // with 5 chips shows "+2".
    if (layout.chips < tags.size())
    {
        const auto m = layout.rectangles[(size_t) layout.chips];
        centredText (g, "+" + juce::String (tags.size() - layout.chips), m.getCentreX(), m.getY(), kChipHeight, font,
                     palette::warm7);
    }

    const auto u = layout.rectangles.back();
    // While editing, the plate draws the field's chip frame behind the transparent editor, which
    // draws only the text.
    if (tagEditing)
    {
        g.setColour (kBlack.withAlpha ((juce::uint8) 0x4c));
        g.fillRoundedRectangle (u, kChipCorner);
        outlineInside (g, u, kChipCorner, palette::amber.withAlpha ((juce::uint8) 0x73));
        if (const auto hint = suggestionArea(); !hint.isEmpty())
            drawLabel (g, suggestionHint(), hint.getX(), hint.getY(), hint.getHeight(), 0, font, palette::warm7);
    }
    else
    {
        const auto lit = hover == kHoverAddTag;
        // "+ ADD TAG" gets a dashed outline, 3 pixels on and 2 off; the dashes are stroked into a
        // path and filled.
        juce::Path outline;
        outline.addRoundedRectangle (u.getX() + 0.5f, u.getY() + 0.5f, juce::jmax (u.getWidth() - 1.0f, 0.0f),
                                     juce::jmax (u.getHeight() - 1.0f, 0.0f), kChipCorner);
        juce::Path dashed;
        const float dashes[] { 3.0f, 2.0f };
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes, 2);
        g.setColour (palette::paper.withAlpha (lit ? 0.35f : 0.2f));
        g.fillPath (dashed);
        centredText (g, "+ ADD TAG", u.getCentreX(), u.getY(), u.getHeight(), font,
                     lit ? palette::warm8 : palette::warm7);
    }

    // Button sizes come from saveButtonArea and cancelButtonArea, which measure with the same font
    // used for their text here.
    drawPlateButton (g, cancelButtonArea(), "CANCEL", hover == kHoverCancel, false);
    drawPlateButton (g, saveButtonArea(), "SAVE", hover == kHoverSave, true);
}

// A focused or lit well gets a soft amber ring 1 pixel outside it and an amber frame in place of
// the faint one.
void PresetMetaPlate::drawPlateWell (juce::Graphics& g, juce::Rectangle<float> r, bool focused) const
{
    juce::Path well;
    well.addRoundedRectangle (r, kWellCorner);
    g.setColour (palette::warm0.withAlpha ((juce::uint8) 0x8c));
    g.fillPath (well);
    drawInnerShadow (g, well, kBlack.withAlpha ((juce::uint8) 0x73), 0.0f, 1.0f, 3.0f);

    auto frame = palette::paper.withAlpha ((juce::uint8) 0x17);
    if (focused)
    {
        g.setColour (palette::amber.withAlpha ((juce::uint8) 0x1f));
        g.drawRoundedRectangle (r.expanded (1.0f), kWellCorner + 1.0f, 2.0f);
        frame = palette::amber.withAlpha ((juce::uint8) 0x8c);
    }
    outlineInside (g, r, kWellCorner, frame);
}

// Hover raises both gradient ends by 0.06 alpha; the primary button gets an amber outline and gold
// text.
void PresetMetaPlate::drawPlateButton (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text,
                                       bool hovered, bool primary) const
{
    juce::Path key;
    key.addRoundedRectangle (r, kWellCorner);
    drawPathShadow (g, key, kBlack.withAlpha ((juce::uint8) 0x73), 0.0f, 2.0f, 6.0f);

    const auto lift = hovered ? 0.06f : 0.0f;
    g.setGradientFill (juce::ColourGradient::vertical (palette::paper.withAlpha (0.16f + lift), r.getY(),
                                                       palette::paper.withAlpha (0.04f + lift), r.getBottom()));
    g.fillPath (key);
    drawInnerShadow (g, key, palette::paper.withAlpha ((juce::uint8) 0x40), 0.0f, 1.0f, 0.0f);
    outlineInside (g, r, kWellCorner,
                   primary ? palette::amber.withAlpha ((juce::uint8) 0x73)
                           : palette::paper.withAlpha ((juce::uint8) 0x2e));

    // This font must match buttonFont in PresetMetaPlate.cpp, which sizes the button areas.
    centredText (g, text, r.getCentreX(), r.getY(), r.getHeight(), uiFont (2, 10.0f, 0.2f),
                 primary ? palette::gold : palette::warmCream);
}

void PresetMetaPlate::drawPlateRivet (juce::Graphics& g, float cx, float cy) const
{
    g.setColour (palette::paper.withAlpha ((juce::uint8) 0x0f));
    // A faint 18-pixel halo around the rivet.
    g.fillEllipse (cx - 9.0f, cy - 9.0f, 18.0f, 18.0f);
    g.setColour (kBlack.withAlpha ((juce::uint8) 0x99));
    // A dark disc one pixel larger in radius than the head and centred 2 pixels below it, read as
    // the rivet's drop shadow.
    g.fillEllipse (cx - 6.5f, cy - 4.5f, 13.0f, 13.0f);

    // Lit from the upper left: the highlight sits off centre and falls off over 9.6 px.
    juce::ColourGradient head (palette::warm9, cx - 1.8f, cy - 2.4f, palette::warm4, cx + 7.8f, cy - 2.4f, true);
    // A middle stop halfway between the highlight and edge tones.
    head.addColour (0.5625, palette::warm7);
    g.setGradientFill (head);
    g.fillEllipse (cx - 6.0f, cy - 6.0f, 12.0f, 12.0f);

    g.setColour (kBlack.withAlpha ((juce::uint8) 0x73));
    // A dark one-pixel rim around the head.
    g.drawEllipse (cx - 5.5f, cy - 5.5f, 11.0f, 11.0f, 1.0f);
}
} // namespace vesk

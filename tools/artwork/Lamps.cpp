// The lamps: backlit push keys along the bottom row, jewel lamps for EQ IN and PEAK, and the tube
// behind the window at the top. The same code draws them unlit into the background and lit over a
// copy of it, so an unlit frame is the background itself.

#include "tools/artwork/Artwork.h"
#include "tools/artwork/Painting.h"

#include "style/Palette.h"
#include "style/Typefaces.h"

#include <cstring>

namespace ostrel::artwork
{
namespace
{
namespace palette = vesk::palette;

// Keys stand this far inside their boxes: neighbouring boxes overlap by two units, so this leaves
// a gap between the caps and keeps a lit cap's light inside its own box.
constexpr float kKeyInset = 2.0f;
constexpr float kKeyCorner = 2.2f;

const juce::Colour kLitCore { 0xffffd98c };
const juce::Colour kLitEdge { 0xffc06e1a };
const juce::Colour kLitLegend { 0xff3a1c08 };

const juce::Colour kPeakCore { 0xffffb08a };
const juce::Colour kPeakEdge { 0xffc8321c };

bool named (const Part& lamp, const char* name)
{
    return std::strcmp (lamp.name, name) == 0;
}

juce::String keyLegend (const Part& lamp)
{
    static const std::pair<const char*, const char*> legends[] {
        { "chan0", "STEREO" }, { "chan1", "L" },      { "chan2", "R" },     { "chan3", "M" },
        { "chan4", "S" },      { "stage0", "CLEAN" }, { "stage1", "TUBE" }, { "stage2", "IRON" },
        { "os0", "1x" },       { "os1", "2x" },       { "os2", "4x" },
    };
    for (const auto& [name, legend] : legends)
        if (named (lamp, name))
            return legend;
    return {};
}

void drawKey (juce::Graphics& g, const Part& lamp, bool lit)
{
    const auto cap = lamp.box.rect().reduced (kKeyInset);
    const auto c = cap.getCentre();

    if (lit)
    {
        // Light spilling from the cap onto the well around it.
        g.setColour (palette::amber.withAlpha (0.22f));
        g.drawRoundedRectangle (cap.expanded (0.9f), kKeyCorner + 0.8f, 1.4f);
        juce::ColourGradient glow (kLitCore, c.translated (0.0f, -0.15f * cap.getHeight()), kLitEdge,
                                   c.translated (0.62f * cap.getWidth(), 0.0f), true);
        glow.addColour (0.55, palette::amber);
        g.setGradientFill (glow);
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2c2a2e), cap.getTopLeft(), juce::Colour (0xff121113),
                                                 cap.getBottomLeft(), false));
    }
    g.fillRoundedRectangle (cap, kKeyCorner);

    // The cap's glassy top edge and its darker lower lip.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (lit ? 0.45f : 0.16f), cap.getTopLeft(),
                                             juce::Colours::transparentWhite, cap.getTopLeft().translated (0.0f, 4.0f),
                                             false));
    g.drawRoundedRectangle (cap.reduced (0.5f), kKeyCorner - 0.4f, 0.7f);
    g.setColour (juce::Colours::black.withAlpha (lit ? 0.35f : 0.7f));
    g.drawRoundedRectangle (cap, kKeyCorner, 0.6f);

    const auto legend = keyLegend (lamp);
    if (legend.isNotEmpty())
    {
        g.setColour (lit ? kLitLegend.withAlpha (0.9f) : palette::cream.withAlpha (0.62f));
        drawCentred (g, legend, vesk::uiFont (2, 8.0f, 0.08f), c);
    }
    else
    {
        // A toggle key: a short bar lamp set into the cap.
        const auto bar = juce::Rectangle<float> (cap.getWidth() * 0.45f, 2.2f).withCentre (c);
        g.setColour (lit ? juce::Colour (0xfffff1cf) : juce::Colours::black.withAlpha (0.55f));
        g.fillRoundedRectangle (bar, 1.1f);
        if (!lit)
        {
            g.setColour (juce::Colours::white.withAlpha (0.08f));
            g.drawHorizontalLine (juce::roundToInt (bar.getBottom()), bar.getX(), bar.getRight());
        }
    }
}

// A round jewel lamp in a bright bezel.
void drawJewel (juce::Graphics& g, const Part& lamp, bool lit, juce::Colour core, juce::Colour edge, juce::Colour dark)
{
    const auto box = lamp.box.rect();
    const auto c = box.getCentre();
    const float r = 0.5f * box.getWidth() - 0.8f;
    const auto ring = juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (c);

    if (lit)
    {
        g.setGradientFill (juce::ColourGradient (edge.withAlpha (0.35f), c, edge.withAlpha (0.0f),
                                                 c.translated (r + 0.8f, 0.0f), true));
        g.fillEllipse (ring.expanded (0.8f));
    }
    // The bezel: turned metal, bright where it faces the light.
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillEllipse (ring.expanded (0.5f).translated (0.0f, 0.5f));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff9a9894), ring.getTopLeft(), juce::Colour (0xff26262a),
                                             ring.getBottomRight(), false));
    g.fillEllipse (ring);
    const auto inner = ring.reduced (0.16f * r);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1c1c20), inner.getTopLeft(), juce::Colour (0xff6e6c6a),
                                             inner.getBottomRight(), false));
    g.fillEllipse (inner);

    const auto glass = inner.reduced (0.06f * r + 0.3f);
    if (lit)
    {
        juce::ColourGradient light (core, glass.getCentre().translated (-0.1f * r, -0.12f * r), edge,
                                    glass.getCentre().translated (glass.getWidth() * 0.55f, 0.0f), true);
        g.setGradientFill (light);
    }
    else
    {
        juce::ColourGradient unlit (dark.brighter (0.35f), glass.getCentre().translated (-0.1f * r, -0.15f * r),
                                    dark.darker (0.6f), glass.getCentre().translated (glass.getWidth() * 0.55f, 0.0f),
                                    true);
        g.setGradientFill (unlit);
    }
    g.fillEllipse (glass);

    // The cut facets catch a window of light up to the left.
    const auto spark =
        juce::Rectangle<float> (glass.getWidth() * 0.42f, glass.getHeight() * 0.26f)
            .withCentre (glass.getCentre().translated (-0.18f * glass.getWidth(), -0.24f * glass.getHeight()));
    g.setColour (juce::Colours::white.withAlpha (lit ? 0.55f : 0.22f));
    g.fillEllipse (spark);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawEllipse (glass, 0.4f);
}

// The tube seen through the window, lying on its side: the glass envelope with its getter flash
// and base, the mica spacers and rods, and the plate with the slot through which the heater glows.
void drawTubeWindow (juce::Graphics& g, const Part& lamp, bool lit)
{
    const auto box = lamp.box.rect();
    const float x = box.getX(), y = box.getY();
    auto at = [x, y] (float dx, float dy) { return juce::Point<float> (x + dx, y + dy); };
    auto area = [x, y] (float dx, float dy, float w, float h) { return juce::Rectangle<float> (x + dx, y + dy, w, h); };
    // A vertical gradient across a horizontal cylinder: lit along the top, dark underneath.
    auto cylinder = [] (juce::Rectangle<float> r, juce::Colour top, juce::Colour middle, juce::Colour bottom)
    {
        juce::ColourGradient shade (top, r.getTopLeft(), bottom, r.getBottomLeft(), false);
        shade.addColour (0.35, middle);
        return shade;
    };
    const juce::Colour heat { 0xffff8a2e };

    // The chassis behind the glass.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff121012), box.getTopLeft(), juce::Colour (0xff060506),
                                             box.getBottomLeft(), false));
    g.fillRect (box);
    if (lit)
    {
        g.setGradientFill (juce::ColourGradient (heat.withAlpha (0.42f), at (72.0f, 23.0f), heat.withAlpha (0.0f),
                                                 at (150.0f, 23.0f), true));
        g.fillRect (box);
    }

    // The base the tube plugs into, at the right, and its metal collar.
    const auto base = area (134.0f, 8.0f, 22.0f, 30.0f);
    g.setGradientFill (
        cylinder (base, juce::Colour (0xff4a4644), juce::Colour (0xff1e1c1b), juce::Colour (0xff080808)));
    g.fillRoundedRectangle (base, 3.0f);
    const auto collar = area (131.0f, 9.0f, 5.0f, 28.0f);
    g.setGradientFill (
        cylinder (collar, juce::Colour (0xffb8b6b2), juce::Colour (0xff6a6866), juce::Colour (0xff1c1c1c)));
    g.fillRect (collar);

    const auto envelope = area (7.0f, 6.0f, 128.0f, 34.0f);
    juce::Path glass;
    glass.addRoundedRectangle (envelope.getX(), envelope.getY(), envelope.getWidth(), envelope.getHeight(), 17.0f,
                               17.0f, true, false, true, false);
    {
        juce::Graphics::ScopedSaveState inside (g);
        g.reduceClipRegion (glass);

        // The glass itself, seen through: faintly grey where it curves away at top and bottom.
        g.setGradientFill (cylinder (envelope, juce::Colours::white.withAlpha (0.1f),
                                     juce::Colours::white.withAlpha (0.0f), juce::Colours::white.withAlpha (0.07f)));
        g.fillRect (envelope);
        if (lit)
        {
            g.setGradientFill (juce::ColourGradient (heat.withAlpha (0.45f), at (72.0f, 23.0f), heat.withAlpha (0.0f),
                                                     at (72.0f, 62.0f), true));
            g.fillRect (envelope);
        }

        // The getter's mirror at the closed end: dark silver with a bright curved reflection.
        juce::ColourGradient mirror (juce::Colour (0xff8c8884), at (10.0f, 7.0f), juce::Colour (0xff121112),
                                     at (18.0f, 38.0f), false);
        mirror.addColour (0.45, juce::Colour (0xff3a3837));
        g.setGradientFill (mirror);
        g.fillRect (area (7.0f, 6.0f, 16.0f, 34.0f));
        juce::Path gleam;
        gleam.addCentredArc (x + 24.0f, y + 23.0f, 13.5f, 14.0f, 0.0f, -2.6f, -1.1f, true);
        g.setColour (juce::Colours::white.withAlpha (0.4f));
        g.strokePath (gleam, juce::PathStrokeType (1.1f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, at (16.0f, 0.0f),
                                                 juce::Colour (0xff0e0d0e).withAlpha (0.9f), at (25.0f, 0.0f), false));
        g.fillRect (area (16.0f, 6.0f, 9.0f, 34.0f));

        // Rods and mica spacers holding the electrodes.
        for (const float ry : { 12.2f, 33.2f })
        {
            g.setColour (juce::Colour (0xff8e8c8a).withAlpha (0.7f));
            g.fillRect (area (27.0f, ry, 96.0f, 0.7f));
        }
        for (const float mx : { 28.5f, 118.5f })
        {
            const auto mica = area (mx, 9.0f, 2.6f, 28.0f);
            g.setColour ((lit ? juce::Colour (0xffc49a6c) : juce::Colour (0xff7c7064)).withAlpha (0.75f));
            g.fillRect (mica);
            g.setColour (juce::Colours::white.withAlpha (0.2f));
            g.fillRect (mica.withWidth (0.7f));
        }

        // The heater's slot between the plate halves.
        const auto slot = area (34.0f, 21.0f, 80.0f, 4.0f);
        g.setColour (juce::Colour (0xff050404));
        g.fillRect (slot);
        if (lit)
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xffffb050), slot.getCentre(),
                                                     juce::Colour (0xffa03c08),
                                                     slot.getCentre().translated (44.0f, 0.0f), true));
            g.fillRect (slot);
            g.setColour (juce::Colour (0xfffff4d6));
            g.fillRect (area (34.0f, 22.65f, 80.0f, 0.7f));
        }
        else
        {
            g.setColour (juce::Colour (0xff5a5552));
            g.fillRect (area (34.0f, 22.6f, 80.0f, 0.9f));
        }

        // The plate: two formed halves, with their seams and folded ends.
        for (const auto half : { area (34.0f, 13.5f, 80.0f, 7.5f), area (34.0f, 25.0f, 80.0f, 7.5f) })
        {
            const bool upper = half.getY() < slot.getY();
            g.setGradientFill (
                cylinder (half, juce::Colour (0xff68676a), juce::Colour (0xff38373a), juce::Colour (0xff151416)));
            g.fillRect (half);
            for (const float sx : { 20.0f, 40.0f, 60.0f })
            {
                g.setColour (juce::Colours::black.withAlpha (0.35f));
                g.fillRect (juce::Rectangle<float> (half.getX() + sx, half.getY(), 0.7f, half.getHeight()));
                g.setColour (juce::Colours::white.withAlpha (0.08f));
                g.fillRect (juce::Rectangle<float> (half.getX() + sx + 0.7f, half.getY(), 0.5f, half.getHeight()));
            }
            for (const float ex : { 0.0f, 78.6f })
            {
                g.setColour (juce::Colour (0xff8a898c).withAlpha (0.6f));
                g.fillRect (juce::Rectangle<float> (half.getX() + ex, half.getY(), 1.4f, half.getHeight()));
            }
            if (lit)
            {
                // Lit from the slot: warm near it, fading towards the far edge.
                const auto nearEdge = upper ? half.getBottomLeft() : half.getTopLeft();
                const auto farEdge = upper ? half.getTopLeft() : half.getBottomLeft();
                g.setGradientFill (
                    juce::ColourGradient (heat.withAlpha (0.4f), nearEdge, heat.withAlpha (0.0f), farEdge, false));
                g.fillRect (half);
                const auto rim = upper ? half.withTop (half.getBottom() - 0.8f) : half.withHeight (0.8f);
                g.setColour (juce::Colour (0xffffb870).withAlpha (0.5f));
                g.fillRect (rim);
            }
        }

        if (lit)
        {
            // The glow blooming out of the slot.
            for (int i = 1; i <= 4; ++i)
            {
                const float spread = 1.6f * (float) i;
                g.setColour (heat.withAlpha (0.09f));
                g.fillRoundedRectangle (slot.expanded (spread * 0.6f, spread), spread);
            }
        }

        // Reflections along the curve of the glass.
        juce::ColourGradient streak (juce::Colours::white.withAlpha (0.0f), at (14.0f, 0.0f),
                                     juce::Colours::white.withAlpha (0.0f), at (130.0f, 0.0f), false);
        streak.addColour (0.2, juce::Colours::white.withAlpha (lit ? 0.5f : 0.42f));
        streak.addColour (0.75, juce::Colours::white.withAlpha (lit ? 0.42f : 0.34f));
        g.setGradientFill (streak);
        g.fillRoundedRectangle (area (14.0f, 8.4f, 116.0f, 1.8f), 0.9f);
        streak.multiplyOpacity (0.3f);
        g.setGradientFill (streak);
        g.fillRoundedRectangle (area (16.0f, 36.0f, 112.0f, 1.2f), 0.6f);
    }
    g.setColour (juce::Colours::white.withAlpha (lit ? 0.2f : 0.14f));
    g.strokePath (glass, juce::PathStrokeType (0.6f));

    // The window's own glass: its shadowed upper edge and a faint sheen.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.6f), box.getTopLeft(),
                                             juce::Colours::transparentBlack, box.getTopLeft().translated (0.0f, 5.0f),
                                             false));
    g.fillRect (box);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.06f), at (0.0f, 0.0f),
                                             juce::Colours::transparentWhite, at (60.0f, 46.0f), false));
    g.fillRect (box);
}
} // namespace

void drawLamp (juce::Graphics& g, const Part& lamp, bool lit)
{
    if (named (lamp, "glow"))
        drawTubeWindow (g, lamp, lit);
    else if (named (lamp, "eqin"))
        drawJewel (g, lamp, lit, kLitCore, kLitEdge, juce::Colour (0xff3a2410));
    else if (named (lamp, "clip"))
        drawJewel (g, lamp, lit, kPeakCore, kPeakEdge, juce::Colour (0xff3a1210));
    else
        drawKey (g, lamp, lit);
}

juce::Image lampStrip (const Part& lamp, const juce::Image& background, int scale)
{
    const int w = lamp.box.width() * scale, h = lamp.box.height() * scale;
    juce::Image strip (juce::Image::ARGB, w, 2 * h, true, juce::SoftwareImageType());
    {
        const juce::Image::BitmapData from (background, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData to (strip, juce::Image::BitmapData::writeOnly);
        for (int frame = 0; frame < 2; ++frame)
            for (int row = 0; row < h; ++row)
                std::memcpy (to.getLinePointer (frame * h + row),
                             from.getPixelPointer (lamp.box.x1 * scale, lamp.box.y1 * scale + row),
                             (size_t) (w * from.pixelStride));
    }
    juce::Graphics g (strip);
    g.reduceClipRegion (0, h, w, h);
    g.addTransform (
        juce::AffineTransform::translation ((float) -lamp.box.x1, (float) (-lamp.box.y1 + lamp.box.height()))
            .scaled ((float) scale));
    drawLamp (g, lamp, true);
    return strip;
}
} // namespace ostrel::artwork

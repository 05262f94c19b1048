// The panel behind the controls: the chassis with its rack ears, the painted front plate, the
// legends and knob scales, the wells of the key row and the window of the tube, with every lamp
// drawn unlit.

#include "tools/artwork/Artwork.h"
#include "tools/artwork/Painting.h"

#include "processor/ParameterLayout.h"
#include "style/Palette.h"
#include "style/Typefaces.h"

#include <cmath>
#include <cstring>

namespace ostrel::artwork
{
namespace
{
namespace palette = vesk::palette;

// The front plate: the layout's "door".
const juce::Rectangle<float> kDoor { 44.0f, 5.0f, 912.0f, 445.0f };

const juce::Colour kChassis = palette::chassis;
// kFaceTop is also darkened to fill the maker's chevron in drawNames, so changing it changes the
// mark as well as the plate's gradient.
const juce::Colour kFaceTop = palette::warm2.interpolatedWith (juce::Colour (0xff2c2a2c), 0.45f);
const juce::Colour kFaceBottom = palette::warm1.interpolatedWith (juce::Colour (0xff1e1c1e), 0.45f);
const juce::Colour kLegend = palette::cream.withAlpha (0.93f);
const juce::Colour kLegendSoft = palette::cream.withAlpha (0.72f);
const juce::Colour kRule = palette::cream.withAlpha (0.32f);
const juce::Colour kWell { 0xff0c0c0f };

// Seeds of the textures: any fixed numbers do.
constexpr uint32_t kChassisSeed = 11u;
constexpr uint32_t kFaceSeed = 23u;

constexpr float kPi = juce::MathConstants<float>::pi;

// Angles run clockwise from straight up, because y grows downwards: angle 0 puts the point r above
// the centre, and pi/2 puts it r to the right. This matches the angle knobAngle returns.
juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
{
    return centre + juce::Point<float> (radius * std::sin (angle), -radius * std::cos (angle));
}

bool named (const Part& p, const char* name)
{
    // Part names are compared as C strings and must match exactly, with case and underscores
    // included.
    return std::strcmp (p.name, name) == 0;
}

// ---------------------------------------------------------------------------------------------
// Knob scales

struct Mark
{
    float position; // 0 to 1 along the knob's sweep
    juce::String label;
    bool major;
};

// A frequency as the scale prints it: whole hertz below 1 kHz, kilohertz with a "k" above.
juce::String shortFrequency (float hz)
{
    // For example, 82.4 Hz prints "82". 1500 Hz leaves 500 over a whole kilohertz, so it prints
    // "1.5k" with one decimal. 10000 Hz divides evenly and prints "10k".
    if (hz < 1000.0f)
        return juce::String (juce::roundToInt (hz));
    const float k = hz / 1000.0f;
    return (std::fmod (hz, 1000.0f) == 0.0f ? juce::String (juce::roundToInt (k)) : juce::String (k, 1)) + "k";
}

template <size_t N>
std::vector<Mark> steps (const std::array<float, N>& table)
{
    std::vector<Mark> marks;
    for (size_t i = 0; i < N; ++i)
        marks.push_back ({ (float) i / (float) (N - 1), shortFrequency (table[i]), true });
    return marks;
}

// 0 to 10, every number printed or only the even ones.
std::vector<Mark> zeroToTen (bool everyNumber)
{
    std::vector<Mark> marks;
    for (int i = 0; i <= 10; ++i)
    {
        const bool printed = everyNumber || i % 2 == 0;
        // Unprinted marks get an empty label and a minor tick. With everyNumber false, i = 3 gives
        // position 0.3 with no label and a short tick.
        marks.push_back ({ (float) i / 10.0f, printed ? juce::String (i) : juce::String(), printed });
    }
    return marks;
}

std::vector<Mark> scaleOf (const Part& knob)
{
    namespace tables = kelvra::freqTables;
    // Names matched below take their positions and labels from the frequency tables. Any other
    // knob falls through to a 0 to 10 scale, with every number on knobs of radius over 20 and only
    // the even ones on smaller knobs.
    const bool large = knob.radius > 20.0f;
    if (named (knob, "low_freq"))
        return steps (tables::low);
    if (named (knob, "high_freq"))
        return steps (tables::high);
    if (named (knob, "high_atsel"))
        return steps (tables::attenSelect);
    if (named (knob, "lm_freq"))
        return steps (tables::lowMid);
    if (named (knob, "dip_freq"))
        return steps (tables::dip);
    if (named (knob, "hm_freq"))
        return steps (tables::highMid);
    if (named (knob, "air_freq"))
        return steps (tables::air);
    if (named (knob, "high_bw"))
    {
        // The eleven ticks keep their even/odd major pattern, but only the two ends keep a label.
        // The equality tests hold exactly because 0/10 and 10/10 are computed exactly in float.
        auto marks = zeroToTen (false);
        for (auto& m : marks)
            m.label = m.position == 0.0f ? "SHARP" : m.position == 1.0f ? "BROAD" : juce::String();
        return marks;
    }
    if (named (knob, "output"))
    {
        std::vector<Mark> marks;
        // There are nine ticks, from -12 dB at position 0, through 0 dB at 0.5, to +12 dB at 1.
        // Only the multiples of 6 (-12, -6, 0, +6, +12) are labelled and long, and positive values
        // get a plus sign.
        for (int db = -12; db <= 12; db += 3)
        {
            const bool printed = db % 6 == 0;
            const auto text = db > 0 ? "+" + juce::String (db) : juce::String (db);
            marks.push_back ({ (float) (db + 12) / 24.0f, printed ? text : juce::String(), printed });
        }
        return marks;
    }
    return zeroToTen (large);
}

void drawScale (juce::Graphics& g, const Part& knob)
{
    const auto c = knob.box.centre();
    const float r = knob.radius;
    // Sizes are given for a knob of radius 25 and scaled by k. At r = 25 the ticks run from 28.2
    // to 31.8 units out, and minor ticks stop 55% of the way along.
    const float k = r / 25.0f;
    const bool large = r > 20.0f;
    const float tickIn = r + 3.2f * k, tickOut = r + 6.8f * k;
    const auto font = vesk::uiFont (1, large ? 8.4f : 7.4f, 0.02f);

    for (const auto& mark : scaleOf (knob))
    {
        const float a = knobAngle (mark.position);
        juce::Path tick;
        tick.startNewSubPath (polar (c, tickIn, a));
        tick.lineTo (polar (c, mark.major ? tickOut : tickIn + 0.55f * (tickOut - tickIn), a));
        // A wider, darker copy of each tick goes down first, nudged 0.4 units up, so the cream
        // stroke drawn over it keeps a dark upper edge.
        g.setColour (juce::Colours::black.withAlpha (0.4f));
        g.strokePath (tick, juce::PathStrokeType (mark.major ? 1.5f : 1.1f),
                      juce::AffineTransform::translation (0.0f, -0.4f));
        g.setColour (mark.major ? kLegend : kLegendSoft);
        g.strokePath (tick, juce::PathStrokeType (mark.major ? 1.0f : 0.7f));

        if (mark.label.isNotEmpty())
        {
            // Each label keeps the same gap from its tick, whichever way its box is turned.
            const auto ink = inkBounds (mark.label, font);
            // reach is half the label's ink extent along the radius. At the top of the sweep (a =
            // 0) it is half the ink height, and level with the centre it would be half the width.
            // Adding it to the gap puts the label's near edge, not its centre, at that gap.
            const float reach =
                0.5f * (std::abs (std::sin (a)) * ink.getWidth() + std::abs (std::cos (a)) * ink.getHeight());
            // Plain print: at this size an engraver's edge would only blur the figures.
            g.setColour (kLegend);
            drawCentred (g, mark.label, font, polar (c, tickOut + 2.4f * k + reach, a));
        }
    }
}

// What each knob is called under it, and the section titles over the groups.
const char* captionOf (const Part& knob)
{
    // The search is linear and the first match wins. A knob whose name is missing from the table
    // gets an empty caption.
    static const std::pair<const char*, const char*> captions[] {
        { "low_freq", "FREQUENCY" },  { "low_boost", "BOOST" },      { "low_atten", "ATTEN" },
        { "high_freq", "FREQUENCY" }, { "high_bw", "BANDWIDTH" },    { "high_boost", "BOOST" },
        { "high_atten", "ATTEN" },    { "high_atsel", "ATTEN SEL" }, { "lm_freq", "FREQUENCY" },
        { "lm_peak", "PEAK" },        { "dip_freq", "FREQUENCY" },   { "dip", "DEPTH" },
        { "hm_freq", "FREQUENCY" },   { "hm_peak", "PEAK" },         { "air_freq", "FREQUENCY" },
        { "air", "BOOST" },           { "drive", "DRIVE" },          { "output", "LEVEL" },
    };
    for (const auto& [name, caption] : captions)
        if (named (knob, name))
            return caption;
    return "";
}

// first and last are part names. The title is centred between their knob centres, and the rule
// runs out past each by the section's reach.
struct Section
{
    const char* title;
    const char* first;
    const char* last;
};

const Section kSections[] {
    { "LOW", "low_freq", "low_atten" }, { "HIGH", "high_freq", "high_atten" }, { "LOW MID", "lm_freq", "lm_peak" },
    { "DIP", "dip_freq", "dip" },       { "HIGH MID", "hm_freq", "hm_peak" },  { "AIR", "air_freq", "air" },
    { "OUTPUT", "drive", "output" },
};

void drawCaption (juce::Graphics& g, const Part& knob)
{
    const bool large = knob.radius > 20.0f;
    const auto font = vesk::uiFont (2, large ? 9.0f : 8.0f, 0.14f);
    const auto c = knob.box.centre();
    // The caption is centred 51 units below a large knob's centre and 41 below a small one's.
    drawEngraved (g, captionOf (knob), font, { c.x, c.y + (large ? 51.0f : 41.0f) }, kLegend);
}

// A title over a group, centred on x, with a rule running out to either side of it.
void drawSectionTitle (juce::Graphics& g, const juce::String& title, float left, float right, float x, float y)
{
    const auto font = vesk::uiFont (2, 9.5f, 0.28f);
    const auto ink = inkBounds (title, font);
    // The rules stop 7 units short of the title's ink on each side. For example, ink 40 units wide
    // centred at x = 300 leaves the rules ending at 273 and starting at 327.
    const float half = 0.5f * ink.getWidth() + 7.0f;
    for (const auto& [from, to] : { std::pair (left, x - half), std::pair (x + half, right) })
    {
        // The dark strip sits half a unit above the light one, which covers its lower part,
        // leaving a dark line along the upper edge.
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.fillRect (juce::Rectangle<float> (from, y - 0.9f, to - from, 0.8f));
        g.setColour (kRule);
        g.fillRect (juce::Rectangle<float> (from, y - 0.4f, to - from, 0.8f));
    }
    // Little end stops turned down towards the knobs.
    for (const float end : { left, right })
    {
        g.setColour (kRule);
        // Each stop is a 4-unit strip hanging down from the rule's height at both outer ends.
        g.fillRect (juce::Rectangle<float> (end - 0.4f, y - 0.4f, 0.8f, 4.0f));
    }
    drawEngraved (g, title, font, { x, y }, kLegend);
}

// ---------------------------------------------------------------------------------------------
// Hardware

void drawScrew (juce::Graphics& g, juce::Point<float> c, float r, float slotAngle)
{
    const auto head = juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (c);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    // The drop shadow lies 0.8 units down and 0.3 left. The rim's gradient runs light to dark from
    // top left, and the inner face, 18% of the radius in, runs the other way, so rim and face
    // shade oppositely.
    g.fillEllipse (head.expanded (0.8f).translated (-0.3f, 0.8f));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffb4b3b2), head.getTopLeft(), juce::Colour (0xff3c3c40),
                                             head.getBottomRight(), false));
    g.fillEllipse (head);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff6e6d70), head.getBottomRight(),
                                             juce::Colour (0xff8c8b8c), head.getTopLeft(), false));
    g.fillEllipse (head.reduced (0.18f * r));
    // A cross-point recess.
    for (const float a : { slotAngle, slotAngle + 0.5f * kPi })
    {
        juce::Path slot;
        // Each slot crosses the whole recess, 0.55 r to either side of the centre. The second one
        // is turned a quarter turn from the first.
        slot.startNewSubPath (polar (c, 0.55f * r, a));
        slot.lineTo (polar (c, 0.55f * r, a + kPi));
        g.setColour (juce::Colours::black.withAlpha (0.75f));
        g.strokePath (slot, juce::PathStrokeType (0.22f * r));
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.strokePath (slot, juce::PathStrokeType (0.08f * r), juce::AffineTransform::translation (0.06f * r, 0.25f));
    }
}

void drawRackEar (juce::Graphics& g, float x)
{
    // x is the centre line of the ear. Each ear has two slotted holes, at y 40 and 420, with the
    // screw sitting 3 units left of the slot's centre.
    for (const float y : { 40.0f, 420.0f })
    {
        // A slotted mounting hole with its screw.
        const auto slot = juce::Rectangle<float> (24.0f, 12.0f).withCentre ({ x, y });
        juce::Path hole;
        hole.addRoundedRectangle (slot, 6.0f);
        drawRecess (g, hole, juce::Colour (0xff08080a), 2.0f);
        drawScrew (g, { x - 3.0f, y }, 5.2f, 0.35f);
    }
}

void drawFacePlate (juce::Image& image, juce::Graphics& g, int scale)
{
    // The plate stands off the chassis: a soft shadow around and below it.
    for (int i = 6; i >= 1; --i)
    {
        // Six layers, each 9% black, go from the widest (spread 5.4, dropped 3.24) to the
        // narrowest. Where they overlap near the plate they stack, so the shadow darkens towards
        // the plate's edge.
        const float spread = (float) i * 0.9f;
        g.setColour (juce::Colours::black.withAlpha (0.09f));
        g.fillRoundedRectangle (kDoor.expanded (spread).translated (0.0f, 0.6f * spread), 3.0f + spread);
    }
    g.setGradientFill (juce::ColourGradient (kFaceTop, kDoor.getTopLeft(), kFaceBottom, kDoor.getBottomLeft(), false));
    g.fillRoundedRectangle (kDoor, 3.0f);
    // addGrain works on pixels rather than through g's transform, so the door is scaled to pixels
    // first: at scale 2 it becomes 88, 10, 1824, 890. Grain goes in after the base gradient and
    // under the light and edge layers that follow.
    addGrain (image, (kDoor * (float) scale).toNearestInt(), 2.2f, kFaceSeed);

    // Light pooling towards the top, and the plate's rolled edges.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.05f), { 500.0f, -120.0f },
                                             juce::Colours::transparentWhite, { 500.0f, 330.0f }, true));
    g.fillRoundedRectangle (kDoor, 3.0f);
    g.setGradientFill (
        juce::ColourGradient (juce::Colours::transparentBlack, kDoor.getCentre().translated (0.0f, -40.0f),
                              juce::Colours::black.withAlpha (0.22f), { kDoor.getX(), kDoor.getBottom() }, true));
    g.fillRoundedRectangle (kDoor, 3.0f);
    g.setColour (juce::Colours::white.withAlpha (0.16f));
    // Drawn through the scale transform, this is a one-unit highlight at y = 6, just inside the
    // plate's top edge at 5.
    g.drawHorizontalLine (6, kDoor.getX() + 3.0f, kDoor.getRight() - 3.0f);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawRoundedRectangle (kDoor, 3.0f, 0.7f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.08f), kDoor.getTopLeft(),
                                             juce::Colours::black.withAlpha (0.25f), kDoor.getBottomLeft(), false));
    g.drawRoundedRectangle (kDoor.reduced (1.0f), 2.5f, 1.0f);

    for (const auto& p : { juce::Point<float> (58.0f, 19.0f), juce::Point<float> (942.0f, 19.0f),
                           juce::Point<float> (58.0f, 436.0f), juce::Point<float> (942.0f, 436.0f) })
        drawScrew (g, p, 4.6f, 0.2f + 0.1f * p.x / 100.0f);
}

// The name plate at the top left and the maker's name at the top right.
void drawNames (juce::Graphics& g)
{
    const auto title = vesk::uiFont (3, 33.0f, 0.2f);
    const auto titleInk = inkBounds ("OSTREL", title);
    // Text is drawn centred on the given point, so the title's centre is set half its ink width
    // right of x = 92 to put its left edge there.
    const juce::Point<float> titleCentre (92.0f + 0.5f * titleInk.getWidth(), 36.0f);
    drawEngraved (g, "OSTREL", title, titleCentre, palette::cream);

    // The tagline spaced out to the name's width; the spacing grows in proportion to the tracking.
    const juce::String tagline ("HYBRID TUBE PROGRAM EQ");
    const float lineSize = 7.6f;
    const float untracked = inkBounds (tagline, vesk::uiFont (1, lineSize, 0.0f)).getWidth();
    // The first guess assumes each of the tagline's length-1 gaps widens by tracking times size.
    // The measured result then scales the guess by needed over achieved extra width. For example,
    // title 150 and untracked 110 need 40 more; 22 characters give 40 / (21 × 7.6) ≈ 0.251. If
    // that reaches 146, the final tracking is 0.251 × 40 / 36 ≈ 0.279.
    const float guess = (titleInk.getWidth() - untracked) / ((float) (tagline.length() - 1) * lineSize);
    const float reached = inkBounds (tagline, vesk::uiFont (1, lineSize, guess)).getWidth();
    const auto line = vesk::uiFont (1, lineSize, guess * (titleInk.getWidth() - untracked) / (reached - untracked));
    drawEngraved (g, tagline, line, { 92.0f + 0.5f * inkBounds (tagline, line).getWidth(), 61.0f }, kLegendSoft);
    g.setColour (palette::amber.withAlpha (0.8f));
    // An amber rule one unit high, exactly the title's width, sits between the title at y 36 and
    // the tagline at y 61.
    g.fillRect (juce::Rectangle<float> (92.0f, 52.0f, titleInk.getWidth(), 1.0f));

    const auto maker = vesk::uiFont (6, 13.0f, 0.04f);
    const juce::String makerName ("Vesk DSP");
    const auto makerInk = inkBounds (makerName, maker);
    const float makerRight = 920.0f;
    drawEngraved (g, makerName, maker, { makerRight - 0.5f * makerInk.getWidth(), 38.0f }, kLegend);
    juce::Path badge, chevron;
    makerMark (badge, chevron);
    const float markSize = 14.0f;
    // The mark comes as a unit square, so scaling by 14 gives a 14-unit mark. It is placed to end
    // 6 units left of the maker's name, and its top at 31 centres it on the name's line at y 38.
    const auto placeMark = juce::AffineTransform::scale (markSize).translated (
        makerRight - makerInk.getWidth() - markSize - 6.0f, 38.0f - 0.5f * markSize);
    badge.applyTransform (placeMark);
    chevron.applyTransform (placeMark);
    engravePath (g, badge, kLegend);
    g.setColour (kFaceTop.darker (0.3f));
    g.fillPath (chevron);
}

void drawGlowBezel (juce::Graphics& g, const Part& glow)
{
    const auto box = glow.box.rect();
    // The bezel frame extends 5 units beyond the window on every side. A dark one-unit line hugs
    // the window edge itself.
    const auto frame = box.expanded (5.0f);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillRoundedRectangle (frame.expanded (1.0f).translated (0.0f, 1.2f), 5.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff5a5a60), frame.getTopLeft(), juce::Colour (0xff1e1e22),
                                             frame.getBottomLeft(), false));
    g.fillRoundedRectangle (frame, 4.5f);
    g.setColour (juce::Colours::white.withAlpha (0.22f));
    g.drawRoundedRectangle (frame.reduced (0.5f), 4.0f, 0.6f);
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.drawRoundedRectangle (box.expanded (0.5f), 1.5f, 1.0f);
}

// The key row: a recessed well under each group of keys, with the group's name above it.
void drawKeyRow (juce::Graphics& g)
{
    struct Group
    {
        const char* title;
        const char* first;
        const char* last;
    };
    const Group groups[] {
        { "AUTO GAIN", "autogain", "autogain" }, { "CHANNEL", "chan0", "chan4" },  { "STAGE", "stage0", "stage2" },
        { "DELTA", "delta", "delta" },           { "OVERSAMPLING", "os0", "os2" }, { "EQ IN", "eqin", "eqin" },
    };
    const auto font = vesk::uiFont (2, 8.0f, 0.2f);
    for (const auto& group : groups)
    {
        // A group's well spans the union of its first and last key boxes, grown by 1.5 units.
        // Single-key groups give first and last the same name.
        const auto from = part (group.first).box.rect();
        const auto to = part (group.last).box.rect();
        const auto keys = from.getUnion (to);
        // The EQ IN group gets its title but no well.
        if (std::strcmp (group.first, "eqin") != 0)
        {
            juce::Path well;
            well.addRoundedRectangle (keys.expanded (1.5f), 3.5f);
            drawRecess (g, well, kWell, 2.2f);
        }
        drawEngraved (g, group.title, font, { keys.getCentreX(), 402.0f }, kLegend);
    }
    const auto& clip = part ("clip");
    // The PEAK legend sits 13 units right of the clip lamp's right edge, level with the lamp's
    // centre.
    drawEngraved (g, "PEAK", vesk::uiFont (2, 7.5f, 0.2f), { clip.box.rect().getRight() + 13.0f, clip.centreY },
                  kLegend);
}
} // namespace

juce::Image drawBackground (int scale)
{
    auto image = blankImage ((int) kPanelWidth, (int) kPanelHeight, scale);
    juce::Graphics g (image);
    // From here on every drawing call is in design units. Helpers that write pixels directly, such
    // as addBrushing and addGrain, are handed pixel rectangles instead.
    g.addTransform (juce::AffineTransform::scale ((float) scale));

    g.setColour (kChassis);
    g.fillAll();
    // Brushing covers the whole image before anything else, so every later layer lies over the
    // brushed chassis.
    addBrushing (image, image.getBounds(), 4.0f, kChassisSeed);
    drawRackEar (g, 22.0f);
    drawRackEar (g, 978.0f);

    drawFacePlate (image, g, scale);
    drawNames (g);
    drawGlowBezel (g, part ("glow"));

    for (const auto& section : kSections)
    {
        const auto from = part (section.first).box.centre();
        const auto to = part (section.last).box.centre();
        // Sections whose first knob sits above y = 200 are titled at y = 106, and the rest at y =
        // 266. The two rows also get different rule reaches.
        const bool top = from.y < 200.0f;
        const float reach = top ? 47.0f : 32.0f;
        // The output section's rule stops short of the peak lamp at its end.
        const float right =
            std::strcmp (section.last, "output") == 0 ? part ("clip").box.rect().getX() - 7.0f : to.x + reach;
        drawSectionTitle (g, section.title, from.x - reach, right, 0.5f * (from.x + to.x), top ? 106.0f : 266.0f);
    }
    // Every knob part gets its scale and caption here. The knob art itself is not in the
    // background.
    for (const auto& p : parts())
        if (p.knob)
        {
            drawScale (g, p);
            drawCaption (g, p);
        }

    // Seams under the name plate and between the two rows of knobs.
    for (const float y : { 84.0f, 245.0f })
    {
        g.setColour (juce::Colours::black.withAlpha (0.4f));
        // Each seam is a dark strip with a faint light strip directly under it, running from x 60
        // to 940.
        g.fillRect (juce::Rectangle<float> (60.0f, y, 880.0f, 0.8f));
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.fillRect (juce::Rectangle<float> (60.0f, y + 0.8f, 880.0f, 0.8f));
    }

    drawKeyRow (g);
    // Unlit lamps are painted last, so nothing else in the background lies over a lamp's box.
    // Every part that is not a knob goes through drawLamp here.
    for (const auto& p : parts())
        if (!p.knob)
            drawLamp (g, p, false);
    return image;
}
} // namespace ostrel::artwork

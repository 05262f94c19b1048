// The logos, written as SVG: the product's monogram and wordmark in cream for dark grounds and
// in a dark tone for light ones, and the maker's horizontal logo for dark grounds. The letters
// are Barlow's own outlines, so the files need no font.

#include "tools/artwork/Artwork.h"
#include "tools/artwork/Painting.h"

#include "style/Palette.h"
#include "style/Typefaces.h"

namespace ostrel::artwork
{
namespace
{
namespace palette = vesk::palette;

juce::String hexColour (juce::Colour c)
{
    // Six hex digits with no alpha, lowercased, so pure red becomes "#ff0000".
    return "#" + c.toDisplayString (false).toLowerCase();
}

juce::String coordinate (float v)
{
    // Two decimals are far below a pixel at any size the views draw the logos.
    auto text = juce::String (v, 2);
    // The guard keeps zeros that belong to a whole number such as "100" from being trimmed. With
    // it, "12.50" becomes "12.5" and "3.00" becomes "3".
    if (text.contains ("."))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    // A tiny negative value such as -0.001 formats as "-0.00" and trims to "-0", which is written
    // as "0".
    return text == "-0" ? juce::String ("0") : text;
}

juce::String pathData (const juce::Path& path)
{
    // Each path element maps to an absolute SVG command letter. The commands are joined with no
    // separator, because every one starts with its own letter.
    juce::StringArray parts;
    auto point = [] (float x, float y) { return coordinate (x) + " " + coordinate (y); };
    for (juce::Path::Iterator i (path); i.next();)
    {
        switch (i.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
                parts.add ("M" + point (i.x1, i.y1));
                break;
            case juce::Path::Iterator::lineTo:
                parts.add ("L" + point (i.x1, i.y1));
                break;
            // Control point first, then end point, the order SVG's Q expects.
            case juce::Path::Iterator::quadraticTo:
                parts.add ("Q" + point (i.x1, i.y1) + " " + point (i.x2, i.y2));
                break;
            case juce::Path::Iterator::cubicTo:
                parts.add ("C" + point (i.x1, i.y1) + " " + point (i.x2, i.y2) + " " + point (i.x3, i.y3));
                break;
            case juce::Path::Iterator::closePath:
                parts.add ("Z");
                break;
        }
    }
    return parts.joinIntoString ("");
}

juce::Path textOutline (const juce::String& text, const juce::Font& font, float x, float baseline)
{
    // Lays the text out on one line starting at x, with the baseline at the given y. Glyphs rise
    // above the baseline, so with a baseline of 0 they sit at negative y.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, x, baseline);
    juce::Path path;
    glyphs.createPath (path);
    return path;
}

juce::String svgDocument (juce::Rectangle<float> viewBox, const juce::StringArray& elements)
{
    juce::StringArray lines;
    lines.add ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    // The width and height equal the viewBox size, so one unit maps to one pixel at natural size.
    // The document is joined with LF, unlike the layout text's CRLF.
    lines.add ("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" + coordinate (viewBox.getX()) + " " +
               coordinate (viewBox.getY()) + " " + coordinate (viewBox.getWidth()) + " " +
               coordinate (viewBox.getHeight()) + "\" width=\"" + coordinate (viewBox.getWidth()) + "\" height=\"" +
               coordinate (viewBox.getHeight()) + "\">");
    lines.addArray (elements);
    lines.add ("</svg>");
    return lines.joinIntoString ("\n") + "\n";
}

juce::String filledPath (const juce::Path& path, juce::Colour colour)
{
    // Uses SVG's default nonzero fill rule.
    return "  <path fill=\"" + hexColour (colour) + "\" d=\"" + pathData (path) + "\"/>";
}

// The monogram: a ring around the chicken-head pointer of the panel's selectors, turned a little
// past the middle of its sweep, in a square of 256.
juce::String monogram (juce::Colour colour)
{
    juce::Path ring;
    // Two circles share the centre 128, 128. The evenodd rule below makes the inner one a hole,
    // leaving a ring (216 - 172) / 2 = 22 units thick.
    ring.addEllipse (20.0f, 20.0f, 216.0f, 216.0f);
    ring.addEllipse (42.0f, 42.0f, 172.0f, 172.0f);
    auto pointer = chickenHeadOutline();
    // Scaled and rotated about the outline's own origin first, then moved to the square's centre
    // at 128, 128.
    pointer.applyTransform (
        juce::AffineTransform::scale (62.0f).rotated (knobAngle (0.62f)).translated (128.0f, 128.0f));
    return svgDocument (
        { 0.0f, 0.0f, 256.0f, 256.0f },
        { "  <path fill=\"" + hexColour (colour) + "\" fill-rule=\"evenodd\" d=\"" + pathData (ring) + "\"/>",
          filledPath (pointer, colour) });
}

juce::String wordmark (juce::Colour colour)
{
    const auto outline = textOutline ("OSTREL", vesk::uiFont (3, 100.0f, 0.16f), 0.0f, 0.0f);
    const auto ink = outline.getBounds();
    // The viewBox is the ink bounds with a 4-unit margin, so glyphs lying at negative y stay in
    // view.
    return svgDocument (ink.expanded (4.0f).withY (ink.getY() - 4.0f), { filledPath (outline, colour) });
}

juce::String makerLogo (juce::Colour colour, juce::Colour accent)
{
    // The maker's badge, then the name: "Vesk" heavy, "DSP" light.
    juce::Path badge, chevron;
    makerMark (badge, chevron);
    const auto markSize = 56.0f;
    // makerMark gives unit-square paths. Scaling by 56 and shifting up by 56 puts the badge's
    // bottom on the text baseline at y = 0 and its top at -56.
    const auto placeMark = juce::AffineTransform::scale (markSize).translated (0.0f, -markSize);
    badge.applyTransform (placeMark);
    chevron.applyTransform (placeMark);

    // Starting at x = 72 leaves 16 units between the 56-wide badge and the name. "DSP" starts 14
    // units past the name's right edge.
    const auto name = textOutline ("Vesk", vesk::uiFont (6, 60.0f, 0.0f), 72.0f, 0.0f);
    const auto dsp = textOutline ("DSP", vesk::uiFont (4, 60.0f, 0.04f), name.getBounds().getRight() + 14.0f, 0.0f);
    // The union of all three outlines, plus a 4-unit margin, sets the viewBox.
    const auto all = badge.getBounds().getUnion (name.getBounds()).getUnion (dsp.getBounds());
    return svgDocument (all.expanded (4.0f), { filledPath (badge, accent), filledPath (chevron, palette::warm0),
                                               filledPath (name, colour), filledPath (dsp, colour) });
}
} // namespace

void makerMark (juce::Path& badge, juce::Path& chevron)
{
    // Both paths are cleared first, so the caller's paths are replaced rather than appended to.
    badge.clear();
    badge.addRoundedRectangle (0.0f, 0.0f, 1.0f, 1.0f, 0.18f);
    juce::Path line;
    line.startNewSubPath (0.23f, 0.21f);
    line.lineTo (0.5f, 0.77f);
    line.lineTo (0.77f, 0.21f);
    chevron.clear();
    // The V polyline becomes a filled outline 0.125 wide, with mitred joins and square caps, so
    // the SVG can fill it like the other shapes.
    juce::PathStrokeType (0.125f, juce::PathStrokeType::mitered, juce::PathStrokeType::square)
        .createStrokedPath (chevron, line);
}

std::vector<Logo> logos()
{
    // Each call rebuilds all five documents, each paired with its file name.
    return {
        { "monogram-cream.svg", monogram (palette::cream) },
        { "monogram-dark.svg", monogram (palette::warm0) },
        { "vesk-horizontal-reversed.svg", makerLogo (palette::cream, palette::amber) },
        { "wordmark-cream.svg", wordmark (palette::cream) },
        { "wordmark-dark.svg", wordmark (palette::warm0) },
    };
}
} // namespace ostrel::artwork

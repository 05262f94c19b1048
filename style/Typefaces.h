#pragma once

#include <juce_graphics/juce_graphics.h>

// Every text the plug-in draws is set in one of seven embedded faces, fetched here by index:
//   0 Barlow Condensed Regular, 1 SemiBold, 2 Bold, 3 Black; 4 Barlow Regular, 5 SemiBold, 6 Bold.
// The faces are turned into typefaces once per process (on the first call, from any thread) and
// shared by every instance and view.
namespace vesk
{
using FontFace = int;

// The embedded font built from the file of that name ("Barlow-Bold.ttf"), exactly as the
// platform reads it; null when no font resource has that name.
juce::Typeface::Ptr loadEmbeddedTypeface (const juce::String& fileName);

// A typeface made by the platform from the bytes of a font file; null for bytes that are not
// one (the platform's own reader would crash on them). A file the platform can open but not
// name gives a typeface without a name, which uiFont treats as missing.
juce::Typeface::Ptr typefaceFromFontData (const void* data, size_t size);

// The face's typeface: the embedded font, with the characters it lacks (the arrows and triangles
// of our texts among them) taken from the system's symbol face, or drawn when there is none, so
// that no text shows a missing-glyph box. Null when the face could not be loaded. face: 0 to 6.
juce::Typeface::Ptr uiTypeface (FontFace face);

// The font every view draws with: size is the face's point height in pixels, tracking the extra
// space after each glyph in ems. A face that could not be loaded gives the framework's default
// font at the same point height.
juce::Font uiFont (FontFace face, float size, float tracking);

// uiFont's rule for any typeface: null or unusable (no name, as the platform makes of bytes it
// cannot read) gives the framework's default font.
juce::Font fontFor (const juce::Typeface::Ptr& typeface, float size, float tracking);

// A system face that has the symbols the embedded faces lack ("Segoe UI Symbol" where the system
// has it, else DejaVu Sans where installed), found by family name once per process; null when the
// system has none.
juce::Typeface::Ptr symbolTypeface();

// Whether the typeface draws every character of the text as a glyph of its own rather than its
// missing-glyph box.
bool typefaceCovers (juce::Typeface&, const juce::String& text);
} // namespace vesk

#pragma once

#include <juce_graphics/juce_graphics.h>

// The named colours every view paints with. Each is a constant of its own, initialised from a
// literal in every translation unit that includes this header before anything of that unit's
// own: no colour depends on another static, so no order of static initialisation can show a
// view a colour that is not there yet. The warm tones are written out as the values warm()
// gives for their sources (a test holds the two together).
namespace vesk::palette
{
// The cool slate ramp, darkest first; the look-and-feel colour scheme uses it as it stands.
const juce::Colour slate0 { 0xff0e1424 };
const juce::Colour slate1 { 0xff172036 };
const juce::Colour slate2 { 0xff222d48 };
const juce::Colour slate3 { 0xff323e5c };
const juce::Colour slate4 { 0xff4a5672 };
const juce::Colour slate5 { 0xff68728a };
const juce::Colour slate6 { 0xff8c95a8 };
const juce::Colour slate7 { 0xffb3b9c6 };
const juce::Colour slate8 { 0xffd5d8df };
const juce::Colour slate9 { 0xffebecef };

const juce::Colour cream { 0xfff4f1ea };    // light text; source of warmCream
const juce::Colour paper { 0xfff4eada };    // light overlay at low alpha: highlights, glass, sheens
const juce::Colour gold { 0xfff5deae };     // highlighted and ticked menu text, titles
const juce::Colour amber { 0xffe4a43c };    // the control accent
const juce::Colour oxblood { 0xff7a1e1a };  // the hue of the warm tones; accent fill of glass buttons
const juce::Colour tipPaper { 0xfff3ead3 }; // tooltip background
const juce::Colour tipInk { 0xff1d1a10 };   // tooltip text
const juce::Colour coral { 0xffe8806e };
const juce::Colour ivory { 0xfff6eee0 };
const juce::Colour linen { 0xffefe6d0 };
const juce::Colour chassis { 0xff1a1c22 }; // the metal behind the front plate, and around the panel

// The preset browser's chips, one pair per drive stage.
struct Chip
{
    juce::Colour fill;
    juce::Colour text;
};
const Chip chipClean { juce::Colour (0xffe8dec6), juce::Colour (0xff2a1a14) };
const Chip chipTube { juce::Colour (0xffd98a2b), juce::Colour (0xff2a1406) };
const Chip chipIron { juce::Colour (0xff5e1612), juce::Colour (0xfff4eada) };

// The colour moved 65 % of the way toward oxblood's hue and saturation at its own lightness and
// alpha, in the framework's colour arithmetic.
juce::Colour warm (juce::Colour);

// warm() of the slate ramp and of cream: warm0 darkest (outlines, dark text on light glass),
// warm1 and warm2 dark grounds, warm3 to warm5 mid tones, warm6 dim text, warm7 soft text, warm8
// light text, warm9 the lightest tint, warmCream the main text of menus and overlays.
const juce::Colour warm0 { 0xff1f0d12 };
const juce::Colour warm1 { 0xff30151c };
const juce::Colour warm2 { 0xff441d25 };
const juce::Colour warm3 { 0xff5d2830 };
const juce::Colour warm4 { 0xff7e363d };
const juce::Colour warm5 { 0xffa5474c };
const juce::Colour warm6 { 0xffbf7174 };
const juce::Colour warm7 { 0xffd5a1a3 };
const juce::Colour warm8 { 0xffe7cbcc };
const juce::Colour warm9 { 0xfff4e5e5 };
const juce::Colour warmCream { 0xfff7e9e6 };
} // namespace vesk::palette

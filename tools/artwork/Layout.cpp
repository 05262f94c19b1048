/*
 * Holds the panel's fixed table of parts and writes it out as layout text. parts() builds the
 * table once, as a function-local static, and every other call reads that same vector. part()
 * looks entries up by name. layoutJson() walks the table in order and writes one JSON object per
 * part, so the text lists parts in exactly the table's order. Knobs get whole-number centre and
 * radius and a shadowBox entry. Lamps get one decimal and no shadowBox.
 */
#include "tools/artwork/Layout.h"

#include <cstring>

namespace ostrel::artwork
{
namespace
{
// Knobs are written with whole numbers, lamps with a fraction on their centre and radius: both
// read as numbers.
juce::String number (float value, bool withFraction)
{
    // One decimal place, so a lamp centre of 500 is written "500.0".
    if (withFraction)
        return juce::String (value, 1);
    // Rounded to the nearest whole number, so 162.0 becomes "162".
    return juce::String (juce::roundToInt (value));
}

juce::String list (std::initializer_list<juce::String> items)
{
    // Joins already formatted items inside brackets, e.g. "39", "97", "182", "240" becomes "[39,
    // 97, 182, 240]".
    return "[" + juce::StringArray (items).joinIntoString (", ") + "]";
}

juce::String boxText (const Box& box)
{
    // Corners in x1, y1, x2, y2 order, written as integers.
    return list ({ juce::String (box.x1), juce::String (box.y1), juce::String (box.x2), juce::String (box.y2) });
}
} // namespace

const std::vector<Part>& parts()
{
    // Built on first call and kept for the program's life, so the returned reference and the name
    // pointers in it stay valid. Each entry holds name, knob flag, frames, centre x and y, radius,
    // shadowBox, then box. Lamps leave shadowBox at its all-zero default.
    static const std::vector<Part> table {
        { "low_freq", true, 5, 129, 162, 25, { 39, 97, 182, 240 }, { 96, 130, 161, 195 } },
        { "low_boost", true, 64, 234, 162, 25, { 144, 97, 287, 240 }, { 201, 130, 266, 195 } },
        { "low_atten", true, 64, 339, 162, 25, { 249, 97, 392, 240 }, { 306, 130, 371, 195 } },
        { "high_freq", true, 7, 463, 162, 25, { 373, 97, 516, 240 }, { 430, 130, 495, 195 } },
        { "high_bw", true, 64, 565, 162, 25, { 475, 97, 618, 240 }, { 532, 130, 597, 195 } },
        { "high_boost", true, 64, 668, 162, 25, { 578, 97, 721, 240 }, { 635, 130, 700, 195 } },
        { "high_atten", true, 64, 770, 162, 25, { 680, 97, 823, 240 }, { 737, 130, 802, 195 } },
        { "high_atsel", true, 3, 873, 162, 25, { 783, 97, 926, 240 }, { 840, 130, 905, 195 } },
        { "lm_freq", true, 5, 116, 318, 19, { 47, 268, 156, 377 }, { 91, 294, 140, 343 } },
        { "lm_peak", true, 64, 197, 318, 19, { 128, 268, 237, 377 }, { 172, 294, 221, 343 } },
        { "dip_freq", true, 11, 278, 318, 19, { 209, 268, 318, 377 }, { 253, 294, 302, 343 } },
        { "dip", true, 64, 358, 318, 19, { 289, 268, 398, 377 }, { 333, 294, 382, 343 } },
        { "hm_freq", true, 5, 439, 318, 19, { 370, 268, 479, 377 }, { 414, 294, 463, 343 } },
        { "hm_peak", true, 64, 520, 318, 19, { 451, 268, 560, 377 }, { 495, 294, 544, 343 } },
        { "air_freq", true, 5, 621, 318, 19, { 552, 268, 661, 377 }, { 596, 294, 645, 343 } },
        { "air", true, 64, 703, 318, 19, { 634, 268, 743, 377 }, { 678, 294, 727, 343 } },
        { "drive", true, 64, 804, 318, 19, { 735, 268, 844, 377 }, { 779, 294, 828, 343 } },
        { "output", true, 64, 884, 318, 19, { 815, 268, 924, 377 }, { 859, 294, 908, 343 } },
        { "glow", false, 2, 500, 40, 81, {}, { 419, 17, 581, 63 } },
        { "clip", false, 2, 908, 268, 8, {}, { 900, 260, 916, 276 } },
        { "autogain", false, 2, 170, 424, 17, {}, { 153, 413, 187, 435 } },
        { "chan0", false, 2, 277, 424, 24, {}, { 253, 411, 301, 437 } },
        { "chan1", false, 2, 312, 424, 13, {}, { 299, 411, 325, 437 } },
        { "chan2", false, 2, 336, 424, 13, {}, { 323, 411, 349, 437 } },
        { "chan3", false, 2, 360, 424, 13, {}, { 347, 411, 373, 437 } },
        { "chan4", false, 2, 384, 424, 13, {}, { 371, 411, 397, 437 } },
        { "stage0", false, 2, 476, 424, 23, {}, { 453, 411, 499, 437 } },
        { "stage1", false, 2, 520, 424, 23, {}, { 497, 411, 543, 437 } },
        { "stage2", false, 2, 564, 424, 23, {}, { 541, 411, 587, 437 } },
        { "delta", false, 2, 658, 424, 17, {}, { 641, 413, 675, 435 } },
        { "os0", false, 2, 729, 424, 16, {}, { 713, 411, 745, 437 } },
        { "os1", false, 2, 759, 424, 16, {}, { 743, 411, 775, 437 } },
        { "os2", false, 2, 789, 424, 16, {}, { 773, 411, 805, 437 } },
        { "eqin", false, 2, 870, 424, 15, {}, { 855, 409, 885, 439 } },
    };
    return table;
}

const Part& part (const char* name)
{
    // Linear search, and the first entry with a matching name wins.
    for (const auto& p : parts())
        if (std::strcmp (p.name, name) == 0)
            return p;
    // An unknown name asserts in debug builds. Otherwise it falls through and returns the first
    // entry (low_freq), so the caller always gets a reference and never a null.
    jassertfalse;
    return parts().front();
}

juce::String layoutJson()
{
    juce::StringArray lines;
    lines.add ("{");
    lines.add ("  \"size\": [1000.0, 460.0],");
    lines.add ("  \"door\": [44, 5, 956.0, 450.0],");
    lines.add ("  \"screen\": null,");
    lines.add ("  \"bands\": [],");
    lines.add ("  \"parts\": {");
    const auto& all = parts();
    for (size_t i = 0; i < all.size(); ++i)
    {
        const auto& p = all[i];
        // The knob flag alone picks the number format for centre and radius.
        const bool fraction = !p.knob;
        lines.add ("    \"" + juce::String (p.name) + "\": {");
        lines.add ("      \"kind\": \"" + juce::String (p.knob ? "knob" : "lamp") + "\",");
        lines.add ("      \"frames\": " + juce::String (p.frames) + ",");
        lines.add ("      \"centre\": " + list ({ number (p.centreX, fraction), number (p.centreY, fraction) }) + ",");
        lines.add ("      \"radius\": " + number (p.radius, fraction) + ",");
        // Only knobs get this line. It ends with a comma because box always follows.
        if (p.knob)
            lines.add ("      \"shadowBox\": " + boxText (p.shadowBox) + ",");
        lines.add ("      \"box\": " + boxText (p.box));
        // The last part closes without a trailing comma, keeping the object valid JSON.
        lines.add (i + 1 < all.size() ? "    }," : "    }");
    }
    lines.add ("  }");
    lines.add ("}");
    // CRLF between lines plus one more at the end, so the text ends with a line break.
    return lines.joinIntoString ("\r\n") + "\r\n";
}
} // namespace ostrel::artwork

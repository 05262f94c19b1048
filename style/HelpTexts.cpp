/*
 * Builds, once, a map from parameter ids to joined help lines out of a fixed table, and answers
 * lookups from it. helpText tries the map first, then falls back to the set-A partner of a set-B
 * band id by matching positions in bandParamIdsB and bandParamIdsA, so those two id lists must
 * stay in step.
 */
#include "style/HelpTexts.h"

#include "processor/ParameterIds.h"

#include <map>

namespace kelvra::ui
{
namespace
{
// One table row: the capitals label, the parameter id it belongs to and the sentence after the
// separator.
struct HelpRow
{
    const char* label;
    const char* id;
    const char* help;
};

// The set-A band ids in their layout order, then the globals, then the clip lamp.
const HelpRow kHelpRows[] = {
    { "LOW FREQUENCY", "lowFreq", "where BOOST and ATTEN work in the lows" },
    { "LOW BOOST", "lowBoost", "a broad lift of the lows; with ATTEN it becomes the classic bump and dip" },
    { "LOW ATTEN", "lowAtten", "cuts the lows just above the boost: tightens the low mids" },
    { "HIGH FREQUENCY", "highFreq", "where the high BOOST peaks" },
    { "BANDWIDTH", "highBw", "SHARP: a focused peak. BROAD: a wide, gentle lift" },
    { "HIGH BOOST", "highBoost", "presence and sparkle at HIGH FREQUENCY" },
    { "HIGH ATTEN", "highAtten", "a gentle high cut from ATTEN SEL up: softens the top" },
    { "ATTEN SEL", "highAttSel", "where the high attenuation starts: 5, 10 or 20 kHz" },
    { "LOW MID FREQUENCY", "lmFreq", "where the low-mid PEAK works" },
    { "LOW MID PEAK", "lmPeak", "body and warmth" },
    { "DIP FREQUENCY", "dipFreq", "where the DIP cuts" },
    { "DIP", "dip", "a broad cut: mud, boxiness or harshness" },
    { "HIGH MID FREQUENCY", "hmFreq", "where the high-mid PEAK works" },
    { "HIGH MID PEAK", "hmPeak", "bite and clarity" },
    { "AIR FREQUENCY", "airFreq", "where the air shelf starts: 2.5 to 40 kHz" },
    { "AIR", "air", "an open, silky top that never gets harsh" },
    { "DRIVE", "drive", "how hard the tube stage works: warmth, density, harmonics" },
    { "OUTPUT", "output", "output level" },
    { "STAGE", "stage", "CLEAN: the EQ only. TUBE: the tube make-up stage. IRON: tube plus output transformer" },
    { "CHANNEL", "chan",
      "STEREO: one curve. L / R or M / S: each side its own curve, the lit key is the side you edit; right-click: "
      "copy, swap or reset a side" },
    { "AUTO GAIN", "autogain", "keeps the output level close to the input, for a fair A/B" },
    { "EQ IN", "eqin", "lit: the curves are in. Off: only the tube and iron colour" },
    { "BYPASS", "bypass", "OSTREL off, latency kept" },
    { "OS", "os", "oversampling: cleaner top end and air, more CPU" },
    { "DELTA", "delta", "listen to only what OSTREL adds and takes away" },
    { "PEAK", "clip", "lights when the output reaches 0 dBFS" },
};

const std::map<juce::String, juce::String>& helpMap()
{
    // A function-local static is initialised exactly once even when several threads call first,
    // and is only read afterwards.
    static const std::map<juce::String, juce::String> texts = []
    {
        std::map<juce::String, juce::String> built;
        for (const auto& row : kHelpRows)
            built.emplace (row.id, joinHelp (row.label, row.help));
        return built;
    }();
    return texts;
}
} // namespace

juce::String helpText (const juce::String& parameterId)
{
    const auto& texts = helpMap();
    // Set-A ids and the table's extra ids (os, delta, clip) are answered here without the set-B
    // search.
    if (const auto found = texts.find (parameterId); found != texts.end())
        return found->second;

    // The second parameter set of dual and mid/side modes shares the help of its partner.
    for (size_t i = 0; i < bandParamIdsB.size(); ++i)
        if (parameterId == bandParamIdsB[i])
            return texts.at (bandParamIdsA[i]);
    // An unknown or differently cased id gives an empty string, which callers can test with
    // isEmpty.
    return {};
}

juce::String joinHelp (const juce::String& label, const juce::String& help)
{
    // The separator is given as explicit UTF-8 bytes; label "OUTPUT" and help "output level" give
    // "OUTPUT · output level".
    return label + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) + help;
}
} // namespace kelvra::ui

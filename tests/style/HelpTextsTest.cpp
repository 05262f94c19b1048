// The control help texts: every row as the panel's tooltips and the menus show it, the second
// parameter set borrowing its partner's help, and what unknown ids give.

#include "style/HelpTexts.h"
#include "processor/OstrelProcessor.h"
#include "processor/ParameterIds.h"
#include "style/ParameterText.h"

#include <gtest/gtest.h>

namespace
{
using kelvra::ui::helpText;

// The separator between label and sentence: a space, the middle dot and a space. It is built from
// UTF-8 bytes so that it decodes to a single dot character.
const juce::String kDot = juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 "));

// One expected help row: the id passed to helpText, the capital label before the dot and the
// sentence after it.
struct Row
{
    const char* id;
    const char* label;
    const char* help;
};

// Order matters: the leading rows must match bandParamIdsA one by one. The "clip" row is an id
// that helpText answers alongside the parameters.
const Row kRows[] = {
    { "lowFreq", "LOW FREQUENCY", "where BOOST and ATTEN work in the lows" },
    { "lowBoost", "LOW BOOST", "a broad lift of the lows; with ATTEN it becomes the classic bump and dip" },
    { "lowAtten", "LOW ATTEN", "cuts the lows just above the boost: tightens the low mids" },
    { "highFreq", "HIGH FREQUENCY", "where the high BOOST peaks" },
    { "highBw", "BANDWIDTH", "SHARP: a focused peak. BROAD: a wide, gentle lift" },
    { "highBoost", "HIGH BOOST", "presence and sparkle at HIGH FREQUENCY" },
    { "highAtten", "HIGH ATTEN", "a gentle high cut from ATTEN SEL up: softens the top" },
    { "highAttSel", "ATTEN SEL", "where the high attenuation starts: 5, 10 or 20 kHz" },
    { "lmFreq", "LOW MID FREQUENCY", "where the low-mid PEAK works" },
    { "lmPeak", "LOW MID PEAK", "body and warmth" },
    { "dipFreq", "DIP FREQUENCY", "where the DIP cuts" },
    { "dip", "DIP", "a broad cut: mud, boxiness or harshness" },
    { "hmFreq", "HIGH MID FREQUENCY", "where the high-mid PEAK works" },
    { "hmPeak", "HIGH MID PEAK", "bite and clarity" },
    { "airFreq", "AIR FREQUENCY", "where the air shelf starts: 2.5 to 40 kHz" },
    { "air", "AIR", "an open, silky top that never gets harsh" },
    { "drive", "DRIVE", "how hard the tube stage works: warmth, density, harmonics" },
    { "output", "OUTPUT", "output level" },
    { "stage", "STAGE", "CLEAN: the EQ only. TUBE: the tube make-up stage. IRON: tube plus output transformer" },
    { "chan", "CHANNEL",
      "STEREO: one curve. L / R or M / S: each side its own curve, the lit key is the side you edit; right-click: "
      "copy, "
      "swap or reset a side" },
    { "autogain", "AUTO GAIN", "keeps the output level close to the input, for a fair A/B" },
    { "eqin", "EQ IN", "lit: the curves are in. Off: only the tube and iron colour" },
    { "bypass", "BYPASS", "OSTREL off, latency kept" },
    { "os", "OS", "oversampling: cleaner top end and air, more CPU" },
    { "delta", "DELTA", "listen to only what OSTREL adds and takes away" },
    { "clip", "PEAK", "lights when the output reaches 0 dBFS" },
};
} // namespace

TEST (HelpTexts, EveryControlReadsLabelMiddleDotSentence)
{
    for (const auto& row : kRows)
    {
        const auto text = helpText (row.id);
        // The whole string must match exactly, so extra spaces, a different case or a changed
        // separator all fail.
        EXPECT_EQ (text, juce::String (row.label) + kDot + row.help) << row.id;
        // One separator only, and the dot is U+00B7 itself, not its UTF-8 bytes read as Latin-1.
        EXPECT_EQ (text.indexOf (kDot), text.lastIndexOf (kDot)) << row.id;
        // kDot begins with a space, so the dot sits at the label length plus one. For "DRIVE", of
        // length 5, index 6 must hold 0xb7.
        EXPECT_EQ (text[juce::String (row.label).length() + 1], (juce::juce_wchar) 0xb7) << row.id;
    }
}

// The loop runs over bandParamIdsA's length, so kRows must list at least that many rows, in the
// same order as the band ids.
TEST (HelpTexts, TheFirstSixteenRowsAreTheBandsInLayoutOrder)
{
    for (size_t i = 0; i < kelvra::bandParamIdsA.size(); ++i)
        EXPECT_STREQ (kRows[i].id, kelvra::bandParamIdsA[i]) << "row " << i + 1;
}

TEST (HelpTexts, TheSecondSetBorrowsItsPartnersHelp)
{
    for (size_t i = 0; i < kelvra::bandParamIdsB.size(); ++i)
    {
        const auto partner = helpText (kelvra::bandParamIdsA[i]);
        // Requires the partner to have text, so two empty strings cannot pass as equal.
        ASSERT_TRUE (partner.isNotEmpty()) << kelvra::bandParamIdsA[i];
        // Each id in the second set must return exactly its partner's text, label included.
        EXPECT_EQ (helpText (kelvra::bandParamIdsB[i]), partner) << kelvra::bandParamIdsB[i];
    }
}

TEST (HelpTexts, UnknownIdsGiveNothing)
{
    // Only band ids have a second set; ids are exact and case-sensitive.
    for (const char* id : { "drive2", "stage2", "chan2", "os2", "delta2", "clip2", "LowFreq", "lowfreq", "lowFreq ",
                            "air22", "", "2", "nothing" })
        EXPECT_TRUE (helpText (id).isEmpty()) << "\"" << id << "\"";
}

// joinHelp always places kDot between the two parts, even when one or both of them is empty.
TEST (HelpTexts, JoinKeepsTheSeparatorWhateverIsMissing)
{
    const struct
    {
        juce::String label;
        juce::String help;
        juce::String expected;
    } cases[] = {
        { "TOOLTIPS", "show or hide these help balloons",
          juce::String ("TOOLTIPS") + kDot + "show or hide these help balloons" },
        { "TOOLTIPS", {}, juce::String ("TOOLTIPS") + kDot },
        { {}, "a sentence", kDot + "a sentence" },
        { {}, {}, kDot },
    };
    for (const auto& c : cases)
        EXPECT_EQ (kelvra::ui::joinHelp (c.label, c.help), c.expected) << c.expected;
}

TEST (ParameterText, ShowsTheCurrentValueTextOrAQuestionMark)
{
    OstrelProcessor processor;
    auto* output = processor.apvts.getParameter ("output");
    ASSERT_NE (output, nullptr);
    // Moves the value to the far side of the default in normalised terms, 0.9 when the default is
    // below 0.5 and 0.1 otherwise, so the current text and the default text can differ.
    output->setValueNotifyingHost (output->getDefaultValue() < 0.5f ? 0.9f : 0.1f);

    // parameterText must give the same text the parameter reports for its current value.
    EXPECT_EQ (kelvra::ui::parameterText (processor, "output"), output->getCurrentValueAsText());
    EXPECT_NE (kelvra::ui::parameterText (processor, "output"),
               output->getText (output->getDefaultValue(), 1024)); // it follows the value, not the default
    // An unknown id and an empty id both give "?" instead of an empty string.
    EXPECT_EQ (kelvra::ui::parameterText (processor, "nothing"), "?");
    EXPECT_EQ (kelvra::ui::parameterText (processor, ""), "?");
}

// The host state block through the processor's state calls, as a host makes them: its layout,
// restore and save of every part of it, the cleaning of what it holds, and blocks that must be
// refused without harm.

#include "state/Platform.h"

#include "state/FactoryPresetTable.h"
#include "state/UserPresetFiles.h"
#include "tests/state/StateBlock.h"
#include "tests/state/TempHome.h"
#include "tests/state/platform/PlatformRig.h"
#include "tests/support/ChangeCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using Bank = kelvra::Platform::Bank;
using ostrel::test::describe;
using ostrel::test::differences;
using ostrel::test::parameterValues;
using ostrel::test::playsFiniteAudio;
using ostrel::test::ProcessorRig;
using ostrel::test::restoreState;
using ostrel::test::saveState;
using ostrel::test::stateBlock;
using ostrel::test::stateText;

namespace StateConstants
{
// Worked from defaultTexts: 16 entries in the first band, 9 globals and the same 16 again with "2"
// appended give 16 + 9 + 16 = 41. The first test checks the table against this count before it
// compares any bytes.
constexpr int parameterCount = 41;
// The platform's timer period: its turns apply learned controllers and run the queue.
constexpr int platformTimerMs = 33;
// The upper bound, in milliseconds, for pumping the message loop while waiting for a learned
// controller to move its parameter.
constexpr int waitMs = 5000;
// The short block length used for fades and for the threaded audio loop. The threaded rig is
// prepared with this as its maximum block, so its processBlock calls never exceed what was
// prepared.
constexpr int blockSize = 512;
// 1 << 20 = 1048576 bytes, the size of the two random-byte rows of the malformed-block test.
constexpr int megabyte = 1 << 20;
// The declaration ends in one space because blockText puts the root straight after it. Saved texts
// are compared exactly, so that space is part of what the writer must produce.
const juce::String declaration { "<?xml version=\"1.0\" encoding=\"UTF-8\"?> " };
} // namespace StateConstants

// (id, value text) pairs in order.
using ValueTexts = std::vector<std::pair<std::string, std::string>>;

// Every parameter's default as the block writes it, in layout order: choices by index, switches
// as 0 or 1, knobs 0..10, "output" in dB.
const ValueTexts& defaultTexts()
{
    // A function-local static built once, on the first call, and shared by every later call. C++
    // makes that first initialisation thread-safe. Callers get a const reference, so anything that
    // changes values copies it first, as defaultsWith does.
    static const ValueTexts texts = []
    {
        // The sixteen ids of the first band, in layout order. The loop at the end appends the same
        // ids with "2" for the second band, keeping the same default texts.
        const ValueTexts bandSet {
            { "lowFreq", "2.0" }, { "lowBoost", "0.0" },  { "lowAtten", "0.0" },  { "highFreq", "4.0" },
            { "highBw", "5.0" },  { "highBoost", "0.0" }, { "highAtten", "0.0" }, { "highAttSel", "1.0" },
            { "lmFreq", "2.0" },  { "lmPeak", "0.0" },    { "dipFreq", "4.0" },   { "dip", "0.0" },
            { "hmFreq", "2.0" },  { "hmPeak", "0.0" },    { "airFreq", "3.0" },   { "air", "0.0" },
        };
        // The nine global parameters. They sit between the two bands, so the written order is band
        // one, then these, then band two.
        const ValueTexts globals { { "drive", "3.0" },  { "output", "0.0" },   { "stage", "1.0" },
                                   { "chan", "0.0" },   { "autogain", "0.0" }, { "eqin", "1.0" },
                                   { "bypass", "0.0" }, { "os", "1.0" },       { "delta", "0.0" } };
        // Starts from a copy of the first band so the globals can be appended behind it.
        ValueTexts all (bandSet);
        all.insert (all.end(), globals.begin(), globals.end());
        // For example "lowFreq" with "2.0" becomes "lowFreq2" with "2.0", and "air" becomes
        // "air2".
        for (const auto& [id, text] : bandSet)
            all.emplace_back (id + "2", text);
        return all;
    }();
    return texts;
}

// Joins the elements with no whitespace, matching the writer's one-line form. Values are pasted in
// verbatim, so odd texts such as " 5" or "abc" reach the reader exactly as a row wrote them.
juce::String paramElements (const ValueTexts& values)
{
    juce::String text;
    for (const auto& [id, value] : values)
        text << "<PARAM id=\"" << id << "\" value=\"" << value << "\"/>";
    return text;
}

// The whole text of a block: the declaration, then the root with these attributes and children.
juce::String blockText (const juce::String& rootAttributes, const juce::String& children)
{
    // stateVersion="1" always comes first, then the caller's attributes, then the children with
    // nothing between them. Passing "" for children gives a root with no MIDI element, which the
    // MIDI test uses to clear bindings.
    return StateConstants::declaration + "<OSTREL stateVersion=\"1\" " + rootAttributes + ">" + children + "</OSTREL>";
}

// The default values with some replaced by other texts.
ValueTexts defaultsWith (const ValueTexts& replacements)
{
    // A copy, so the shared table is left untouched. The order stays in layout order whatever the
    // replacements are, and an id that is not in the table is silently ignored.
    auto values = defaultTexts();
    for (const auto& [id, text] : replacements)
        for (auto& value : values)
            if (value.first == id)
                value.second = text;
    return values;
}

// The value text the block writes for a parameter, "" when it writes none.
juce::String savedValueText (OstrelProcessor& processor, const juce::String& id)
{
    // Saves through the host call and parses the text part. "(no XML)" is kept distinct from "" so
    // a failed parse never passes for "no such element".
    const auto xml = juce::parseXML (stateText (saveState (processor)));
    if (xml == nullptr)
        return "(no XML)";
    // Only PARAM children are searched, and the first one with the id wins.
    for (const auto* element : xml->getChildWithTagNameIterator ("PARAM"))
        if (element->getStringAttribute ("id") == id)
            return element->getStringAttribute ("value");
    // An empty string means the save wrote no PARAM element for this id.
    return {};
}

float realValue (OstrelProcessor& processor, const char* id)
{
    // Reads the raw parameter value (drive 0..10, output in dB) rather than the normalised 0..1
    // value that ProcessorRig::value returns. The row tables state values in the raw form.
    return processor.apvts.getRawParameterValue (id)->load();
}

using ostrel::test::ChangeCounter;

// Each test gets its own rig. Members are built before the constructor body runs, so
// resetLibraryState runs after this fixture's processor already exists, and before any rig a test
// makes itself.
class PlatformStateTest : public ::testing::Test
{
protected:
    // Clears the library state so tests don't see each other's user presets or settings.
    PlatformStateTest() { ostrel::test::resetLibraryState(); }

    // Declared before the two references, and members initialise in declaration order, so
    // processor and platform bind to an already constructed rig.
    ProcessorRig rig;
    OstrelProcessor& processor = rig.processor;
    kelvra::Platform& platform = rig.platform;
};
} // namespace

// A fresh instance is Init from the factory bank, with every default and an empty MIDI element.
TEST_F (PlatformStateTest, AFreshInstanceWritesTheBlockByteForByte)
{
    // Guards the table itself: if a parameter were added or lost, the byte comparison below would
    // fail without saying why.
    ASSERT_EQ ((int) defaultTexts().size(), StateConstants::parameterCount);
    const auto text =
        blockText ("presetName=\"Init\" presetBank=\"factory\"", paramElements (defaultTexts()) + "<MIDI/>");
    // stateBlock wraps the text in the header and a trailing zero, giving the bytes the processor
    // should produce.
    const auto expected = stateBlock (text);

    const auto block = saveState (processor);
    EXPECT_EQ (stateText (block), text) << "the text";
    // Size is the 4-byte magic, the 4-byte length, the text and one zero byte.
    ASSERT_EQ (block.getSize(), expected.getSize()) << "header, text and one zero byte";
    EXPECT_EQ (std::memcmp (block.getData(), "VC2!", 4), 0) << "magic";
    // The length sits at offset 4, little-endian, and counts the text alone. For a text of N bytes
    // the block is N + 9 bytes, so the field must equal size - 9.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + 4),
               (juce::uint32) block.getSize() - 9)
        << "length";
    EXPECT_EQ (block[block.getSize() - 1], 0) << "trailing zero";
    EXPECT_FALSE (stateText (block).containsAnyOf ("\r\n")) << "one line";
    // The whole block, byte for byte, including the header.
    EXPECT_TRUE (block == expected);
    // A uiSize of 0 stands for "not set", which is why the text above carries no uiSize attribute.
    EXPECT_EQ (platform.uiSize.load(), 0.0f) << "no uiSize written while it is not set";
}

// For each row, the test restores the block and then checks that the save gives back the same text
// and bytes.
TEST_F (PlatformStateTest, RestoringAndSavingUntouchedGivesTheSameBytes)
{
    const auto defaults = paramElements (defaultTexts());
    // Unknown ids, including one with an extra attribute, and bindings that include a second-band
    // parameter. These must all pass through untouched.
    const auto unknown =
        juce::String ("<PARAM id=\"tilt\" value=\"0.25\"/><PARAM id=\"tape\" value=\"on\" extra=\"kept\"/>");
    const auto midi = juce::String ("<MIDI><CC cc=\"7\" param=\"drive\"/><CC cc=\"74\" param=\"air2\"/></MIDI>");
    // The value-texts row uses spellings the writer would not produce ("5", "+2", "7.5e0", " 5",
    // "abc"). Because nothing moves these parameters, the save must repeat them verbatim.
    const struct
    {
        const char* name;
        juce::String text;
    } rows[] = {
        { "a fresh instance's block", blockText ("presetName=\"Init\" presetBank=\"factory\"", defaults + "<MIDI/>") },
        { "a factory preset with an editor size",
          blockText ("presetName=\"Hot Tube\" presetBank=\"factory\" uiSize=\"1.25\"", defaults + "<MIDI/>") },
        { "a user preset", blockText ("presetName=\"Pad 2\" presetBank=\"user\"", defaults + "<MIDI/>") },
        // As the writer escapes it: "Été" & <more> in quotes.
        { "a file preset whose name needs escaping",
          blockText ("presetName=\"&quot;&#201;t&#233;&quot; &amp; &lt;more&gt;\" presetBank=\"file\"",
                     defaults + "<MIDI/>") },
        { "value texts written by something else", blockText ("presetName=\"Init\" presetBank=\"factory\"",
                                                              paramElements (defaultsWith ({ { "drive", "5" },
                                                                                             { "output", "-3.50" },
                                                                                             { "lowBoost", "+2" },
                                                                                             { "stage", "2.00000" },
                                                                                             { "air2", "7.5e0" },
                                                                                             { "highBw", " 5" },
                                                                                             { "dip", "abc" } })) +
                                                                  "<MIDI/>") },
        { "unknown parameters and MIDI bindings",
          blockText ("presetName=\"Init\" presetBank=\"factory\"", defaults + unknown + midi) },
    };
    // Each row takes three paths: into a fresh instance, into one already holding other state, and
    // back in from its own save.
    for (const auto& row : rows)
    {
        const auto block = stateBlock (row.text);
        // A new rig per row so nothing carries over between rows.
        ProcessorRig fresh;
        restoreState (fresh.processor, block);
        // ASSERT ends the test at the first rejected row, since the comparisons after it would be
        // meaningless.
        ASSERT_TRUE (fresh.processor.lastStateAccepted()) << row.name;
        EXPECT_EQ (stateText (saveState (fresh.processor)), row.text) << row.name;
        // Byte equality with the input block, header and trailing zero included, not just the same
        // text.
        EXPECT_TRUE (saveState (fresh.processor) == block) << row.name << ": the bytes";

        // Into an instance that held something else, and once more from its own save.
        ProcessorRig used;
        // The used instance gets a factory preset, a moved drive and a cc 9 binding. The restore
        // must replace all three, so cc 9 must not appear in any row's save.
        ASSERT_TRUE (used.platform.loadFactoryByName ("Vocal Silk"));
        used.set ("drive", 0.9f);
        used.platform.midiLearn.restore (juce::ValueTree::fromXml ("<MIDI><CC cc=\"9\" param=\"air\"/></MIDI>"));
        restoreState (used.processor, block);
        EXPECT_EQ (stateText (saveState (used.processor)), row.text) << row.name << ": over another state";
        // Saving and restoring again must give a fixed point: the same text a second time.
        restoreState (fresh.processor, saveState (fresh.processor));
        EXPECT_EQ (stateText (saveState (fresh.processor)), row.text) << row.name << ": restored from its own save";
    }
}

// Checks how unknown entries are placed in the save and when a known value's text is rewritten.
TEST_F (PlatformStateTest, UnknownParametersAreKeptBehindTheKnownOnesAndMovedValuesAreWrittenAfresh)
{
    // An unknown entry between known ones, and known ones out of order.
    auto values = defaultsWith ({ { "drive", "6" } });
    // Swaps lowFreq and lowBoost so the known entries arrive out of layout order.
    std::swap (values[0], values[1]);
    // The first five values, then an unknown PARAM and an element of another tag, then the rest.
    // This puts the unknown ones in the middle of known ones.
    const auto children = paramElements (ValueTexts (values.begin(), values.begin() + 5)) +
                          "<PARAM id=\"tilt\" value=\"x y\"/><OTHER id=\"kept in the tree only\"/>" +
                          paramElements (ValueTexts (values.begin() + 5, values.end())) + "<MIDI/>";
    restoreState (processor, stateBlock (blockText ("presetName=\"Init\" presetBank=\"factory\"", children)));
    ASSERT_TRUE (processor.lastStateAccepted());

    // Expected save: known parameters back in layout order, then the unknown PARAM, then MIDI. The
    // OTHER element is not written, as the expected text shows.
    const auto expected =
        blockText ("presetName=\"Init\" presetBank=\"factory\"",
                   paramElements (defaultsWith ({ { "drive", "6" } })) + "<PARAM id=\"tilt\" value=\"x y\"/><MIDI/>");
    EXPECT_EQ (stateText (saveState (processor)), expected);

    // A moved parameter is written as its value; the others keep their texts.
    rig.set ("drive", 0.25f);
    // 0.25 normalised on drive's 0..10 range is 2.5, and a moved value is written from the value,
    // so "2.5".
    EXPECT_EQ (savedValueText (processor, "drive"), "2.5");
    // 0.6 gives 6, the value the "6" text was read as, so the save writes "6" again rather than a
    // freshly formatted "6.0".
    rig.set ("drive", 0.6f);
    EXPECT_EQ (savedValueText (processor, "drive"), "6") << "back where it was restored: the old text again";
    EXPECT_EQ (savedValueText (processor, "tilt"), "x y");
}

// Each row feeds one odd entry for a single id and checks both the parameter's real value and the
// text the next save writes for it.
TEST_F (PlatformStateTest, ValuesAreCleanedBeforeTheyReachTheParameters)
{
    // Each row restores the defaults with one entry changed, into an instance whose drive was
    // moved to 7 first.
    const struct
    {
        const char* name;
        const char* id;
        const char* element; // the PARAM element, or "" for none
        float value;         // the parameter's real value afterwards
        const char* written; // its text in the next save
    } rows[] = {
        { "inf is dropped: the default", "drive", "<PARAM id=\"drive\" value=\"inf\"/>", 3.0f, "3.0" },
        { "-inf is dropped", "drive", "<PARAM id=\"drive\" value=\"-inf\"/>", 3.0f, "3.0" },
        { "nan is dropped", "output", "<PARAM id=\"output\" value=\"nan\"/>", 0.0f, "0.0" },
        { "too large for a float is dropped", "output", "<PARAM id=\"output\" value=\"1e39\"/>", 0.0f, "0.0" },
        { "above the range: its end", "drive", "<PARAM id=\"drive\" value=\"99\"/>", 10.0f, "10.0" },
        { "below the range: its start", "output", "<PARAM id=\"output\" value=\"-100\"/>", -12.0f, "-12.0" },
        { "a choice past its last entry", "lowFreq", "<PARAM id=\"lowFreq\" value=\"7\"/>", 4.0f, "4.0" },
        { "not a number reads as 0, inside the range", "drive", "<PARAM id=\"drive\" value=\"abc\"/>", 0.0f, "abc" },
        { "not a number reads as 0, clamped", "airFreq2", "<PARAM id=\"airFreq2\" value=\"abc\"/>", 0.0f, "abc" },
        { "between two steps: on a step, text kept", "stage", "<PARAM id=\"stage\" value=\"1.6\"/>", 2.0f, "1.6" },
        { "no value: the default", "drive", "<PARAM id=\"drive\"/>", 3.0f, "3.0" },
        { "no element: the parameter tree gives the default", "drive", "", 3.0f, "3.0" },
        { "a second element of the same id is dropped", "drive",
          "<PARAM id=\"drive\" value=\"4\"/><PARAM id=\"drive\" value=\"nan\"/>", 4.0f, "4" },
        { "an element of another type with the id counts as it", "drive", "<OTHER id=\"drive\" value=\"1e30\"/>", 10.0f,
          "10.0" },
    };
    // Worked rows: drive 99 clamps to its end, 10.0. Output -100 goes to its start, -12.0. lowFreq
    // 7 past the last choice gives 4.0. stage 1.6 lands on the step 2.0 yet keeps the text "1.6".
    // Dropped entries fall back to the default and write it afresh.
    for (const auto& row : rows)
    {
        // All defaults except the row's id, so row.element is the only entry for that id, or there
        // is none. It is placed first, ahead of the others.
        ValueTexts others;
        for (const auto& value : defaultTexts())
            if (value.first != row.id)
                others.push_back (value);

        ProcessorRig fresh;
        // drive set to 0.7 normalised is 7. A dropped or missing drive entry must then yield the
        // default 3, not keep 7 from before the restore.
        fresh.set ("drive", 0.7f);
        restoreState (fresh.processor, stateBlock (blockText ("presetName=\"Init\" presetBank=\"factory\"",
                                                              row.element + paramElements (others) + "<MIDI/>")));
        ASSERT_TRUE (fresh.processor.lastStateAccepted()) << row.name;
        EXPECT_FLOAT_EQ (realValue (fresh.processor, row.id), row.value) << row.name;
        // The duplicate row shows that the first element wins: 4 with text "4". The OTHER row
        // shows that the tag is not checked: 1e30 counts as drive and clamps to 10.
        EXPECT_EQ (savedValueText (fresh.processor, row.id), juce::String (row.written)) << row.name;
        // Whatever was cleaned, processing must still give finite samples.
        EXPECT_TRUE (playsFiniteAudio (fresh.processor)) << row.name;
    }
}

// Restore always ends in slot A, with a host program that matches the restored name.
TEST_F (PlatformStateTest, TheIdentityComesBackInSlotAWithItsHostProgram)
{
    // A file for "Pad 2" in the presets folder, so the user-preset row names an existing file. The
    // "Pad 9" row has none and still keeps the user bank.
    ostrel::test::writeRawText (kelvra::presets::presetsFolder().getChildFile ("Pad 2.ostrel"),
                                "<OSTRELPRESET presetName=\"Pad 2\"/>");
    // Per the rows, the program is the factory index only for an exact factory name ("Hot tube"
    // gets 0), and bank names match case-sensitively ("USER" reads as factory). User names that
    // carry a path, ".", ".." or nothing come back in the file bank.
    const struct
    {
        const char* name;
        const char* attributes;
        std::string identity;
        int program;
    } rows[] = {
        { "a factory preset", "presetName=\"Hot Tube\" presetBank=\"factory\"", "Hot Tube/factory/A",
          kelvra::presets::factoryIndexOf ("Hot Tube") },
        { "a name that is no factory preset", "presetName=\"Hot tube\" presetBank=\"factory\"", "Hot tube/factory/A",
          0 },
        { "a user preset", "presetName=\"Pad 2\" presetBank=\"user\"", "Pad 2/user/A", 0 },
        { "a user preset whose file has gone", "presetName=\"Pad 9\" presetBank=\"user\"", "Pad 9/user/A", 0 },
        { "a file preset", "presetName=\"Loose\" presetBank=\"file\"", "Loose/file/A", 0 },
        { "the bank in other letter case", "presetName=\"Hot Tube\" presetBank=\"USER\"", "Hot Tube/factory/A",
          kelvra::presets::factoryIndexOf ("Hot Tube") },
        { "an unknown bank", "presetName=\"Hot Tube\" presetBank=\"cloud\"", "Hot Tube/factory/A",
          kelvra::presets::factoryIndexOf ("Hot Tube") },
        { "no bank", "presetName=\"Loose\"", "Loose/factory/A", 0 },
        { "no name", "presetBank=\"factory\"", "Init/factory/A", 0 },
        // The name of a user preset turns into a file path later: one that would leave the
        // presets folder names no user preset.
        { "a user preset name with a path", "presetName=\"../../evil\" presetBank=\"user\"", "../../evil/file/A", 0 },
        { "a user preset name with a backslash", "presetName=\"a\\b\" presetBank=\"user\"", "a\\b/file/A", 0 },
        { "a user preset named .", "presetName=\".\" presetBank=\"user\"", "./file/A", 0 },
        { "a user preset named ..", "presetName=\"..\" presetBank=\"user\"", "../file/A", 0 },
        { "a user preset without a name", "presetName=\"\" presetBank=\"user\"", "/file/A", 0 },
    };
    for (const auto& row : rows)
    {
        ProcessorRig fresh;
        // Starts in slot B so the restore must visibly move back to A.
        fresh.platform.selectSlot (1);
        ASSERT_EQ (fresh.platform.activeSlot(), 1) << row.name;
        restoreState (fresh.processor, stateBlock (blockText (row.attributes, "<MIDI/>")));
        ASSERT_TRUE (fresh.processor.lastStateAccepted()) << row.name;
        EXPECT_EQ (describe (fresh.platform.identity()), row.identity) << row.name;
        // The host's program number, checked with the identity so the two stay in step.
        EXPECT_EQ (fresh.processor.getCurrentProgram(), row.program) << row.name;
    }
}

// Per the rows, sizes clamp to 0.75..2.0, and absent, zero, negative or NaN sizes leave the
// current one in place.
TEST_F (PlatformStateTest, TheEditorSizeIsRestoredClampedOrLeftAlone)
{
    const struct
    {
        const char* name;
        const char* attribute;
        float restored;
        const char* written; // "" for no attribute
    } rows[] = {
        { "a size", "uiSize=\"1.5\"", 1.5f, "1.5" },
        { "too large", "uiSize=\"3\"", 2.0f, "2.0" },
        { "too small", "uiSize=\"0.5\"", 0.75f, "0.75" },
        { "huge", "uiSize=\"1e300\"", 2.0f, "2.0" },
        { "absent: the current size stays", "", 1.25f, "1.25" },
        { "0: the current size stays", "uiSize=\"0\"", 1.25f, "1.25" },
        { "negative: the current size stays", "uiSize=\"-1\"", 1.25f, "1.25" },
        { "not a number: the current size stays", "uiSize=\"nan\"", 1.25f, "1.25" },
    };
    for (const auto& row : rows)
    {
        ProcessorRig fresh;
        // 1.25 first, so a left-alone size can be told apart from a fresh instance's unset 0.
        fresh.platform.setUiSize (1.25f);
        restoreState (fresh.processor,
                      stateBlock (blockText (
                          juce::String ("presetName=\"Init\" presetBank=\"factory\" ") + row.attribute, "<MIDI/>")));
        ASSERT_TRUE (fresh.processor.lastStateAccepted()) << row.name;
        // Exact float comparison holds because 0.75, 1.25, 1.5 and 2.0 are all exact binary
        // fractions.
        EXPECT_EQ (fresh.platform.uiSize.load(), row.restored) << row.name;

        const auto xml = juce::parseXML (stateText (saveState (fresh.processor)));
        ASSERT_NE (xml, nullptr) << row.name;
        EXPECT_EQ (xml->getStringAttribute ("uiSize"), juce::String (row.written)) << row.name;
    }
}

TEST_F (PlatformStateTest, MidiBindingsComeBackAndAStateWithoutThemClearsThem)
{
    // Of six bindings only cc 7 and cc 74 are kept. The inline notes give why each of the others
    // is not.
    const auto midi = juce::String ("<MIDI>"
                                    "<CC cc=\"7\" param=\"drive\"/>"
                                    "<CC cc=\"74\" param=\"output\"/>"
                                    "<CC cc=\"120\" param=\"air\"/>"         // a channel-mode message
                                    "<CC cc=\"-2147483648\" param=\"air\"/>" // far out of range
                                    "<CC cc=\"21\" param=\"tilt\"/>"         // no such parameter
                                    "<CC param=\"lowBoost\"/>"               // no controller
                                    "</MIDI>");
    restoreState (processor, stateBlock (blockText ("presetName=\"Init\" presetBank=\"factory\"", midi)));
    ASSERT_TRUE (processor.lastStateAccepted());
    EXPECT_EQ (platform.midiLearn.ccOf ("drive"), 7);
    EXPECT_EQ (platform.midiLearn.ccOf ("output"), 74);
    // Both bindings to air were rejected, so air has none. -1 means no controller.
    EXPECT_EQ (platform.midiLearn.ccOf ("air"), -1);
    EXPECT_EQ (platform.midiLearn.ccOf ("lowBoost"), -1);
    // The save lists only the two kept bindings, in the order they were given.
    EXPECT_TRUE (
        stateText (saveState (processor))
            .endsWith ("<MIDI><CC cc=\"7\" param=\"drive\"/><CC cc=\"74\" param=\"output\"/></MIDI></OSTREL>"));

    // Bound controllers drive their parameters.
    juce::AudioBuffer<float> audio (2, 64);
    // Silence is enough: only the controller event matters here.
    audio.clear();
    juce::MidiBuffer events;
    // Controller 7 at 127 on channel 1, at sample 0. A full-scale controller should put drive at
    // the top of its 0..10 range.
    events.addEvent (juce::MidiMessage::controllerEvent (1, 7, 127), 0);
    processor.processBlock (audio, events);
    // Learned controllers are applied on the platform timer's turns, so the message loop is pumped
    // until drive reads 10, for at most waitMs.
    EXPECT_TRUE (ostrel::test::pumpMessagesUntil ([this] { return realValue (processor, "drive") == 10.0f; },
                                                  StateConstants::waitMs));

    // A block with no children at all: no PARAM and no MIDI element.
    restoreState (processor, stateBlock (blockText ("presetName=\"Init\" presetBank=\"factory\"", "")));
    EXPECT_TRUE (platform.midiLearn.mappings().empty()) << "no MIDI element: no bindings";
}

TEST_F (PlatformStateTest, ARestoreEmptiesTheSlotsTheQueueAndTheHistory)
{
    // Counts change messages to check that the restore announces itself exactly once.
    ChangeCounter editor;
    platform.changes.addChangeListener (&editor);

    // A holds Vocal Silk and B holds Hot Tube, which leaves undo history to be cleared.
    ASSERT_TRUE (platform.loadFactoryByName ("Vocal Silk"));
    platform.selectSlot (1);
    ASSERT_TRUE (platform.loadFactoryByName ("Hot Tube"));
    ASSERT_TRUE (platform.canUndo());
    // Drains everything already posted so the count below starts from this point.
    ASSERT_TRUE (ostrel::test::pumpPostedMessages());
    editor.count = 0;

    // A host program change that has not run yet is dropped by the restore.
    std::thread host ([this] { processor.setCurrentProgram (5); });
    // Joined before the restore, so the program change has been posted but has not run on the
    // message thread.
    host.join();

    const auto block = stateBlock (
        blockText ("presetName=\"Restored\" presetBank=\"file\"", paramElements (defaultsWith ({ { "drive", "5" } }))));
    restoreState (processor, block);
    // A snapshot taken right after the restore, before any message runs, to compare against later.
    const auto restored = parameterValues (processor);
    EXPECT_EQ (describe (platform.identity()), "Restored/file/A");
    // restoreState runs on this test's thread, which is the message thread, so the history is
    // already empty on return.
    EXPECT_FALSE (platform.canUndo()) << "the history is cleared on the message thread";
    // The host's program change was posted before the restore, and the restore posts its change
    // message: both have come once what was posted by now has, and the timer's turn after them
    // would run anything left queued.
    ASSERT_TRUE (ostrel::test::pumpUntilTimersHaveRun (StateConstants::platformTimerMs));
    // One message, even though the posted program change also comes through the loop: dropping it
    // sends none.
    EXPECT_EQ (editor.count, 1) << "one change message";
    EXPECT_EQ (describe (platform.identity()), "Restored/file/A") << "the host program was dropped";
    EXPECT_EQ (differences (restored, parameterValues (processor)), "");
    EXPECT_EQ (platform.copyButtonLabel(), juce::String (juce::CharPointer_UTF8 ("A \xe2\x86\x92 B")));

    // B is empty again: switching to it keeps the restored sound.
    platform.selectSlot (1);
    EXPECT_EQ (describe (platform.identity()), "Restored/file/B");
    EXPECT_EQ (differences (restored, parameterValues (processor)), "");
    EXPECT_EQ (ostrel::test::undoNames (processor.undoManager), "A/B: B");
    platform.changes.removeChangeListener (&editor);
}

// In-process and through the VST3 module (Vst3StateTest): a restore that arrives while a queued
// change waits for the fade-out drops the change and lets the audio fade back in.
TEST_F (PlatformStateTest, ARestoreWhileAFadeWaitsDropsTheQueuedChangeAndFadesBackIn)
{
    // The fade tokens: requested is set by a queued change, acknowledged by the audio once it has
    // faded out, and applied once the change has run. gain is the current fade level.
    auto& fade = platform.fade;
    // One long block first, so audio counts as running and the load below is queued behind a fade
    // instead of applied at once.
    rig.block();
    ASSERT_TRUE (platform.loadFactoryByName ("Vocal Silk"));
    // The token the load requested. applied still differs from it, which shows the load is
    // waiting.
    const auto token = fade.requested.load();
    ASSERT_NE (fade.applied.load(), token) << "the load waits for the fade-out";

    // The audio fades out and goes silent; the message loop does not turn, so the load stays
    // queued.
    for (int i = 0; i < 20 && fade.acknowledged.load() != token; ++i)
        rig.block (StateConstants::blockSize);
    ASSERT_EQ (fade.acknowledged.load(), token);
    // An exact 0: the fade-out has fully finished before the restore.
    ASSERT_EQ (fade.gain, 0.0f);

    restoreState (processor, stateBlock (blockText ("presetName=\"Restored\" presetBank=\"file\"",
                                                    paramElements (defaultsWith ({ { "drive", "5" } }))) +
                                         "<MIDI/>"));
    const auto restored = parameterValues (processor);
    // The restore brings applied up to the waiting token, so audio no longer waits on the dropped
    // load.
    EXPECT_EQ (fade.applied.load(), token) << "the wait ended with the restore";
    EXPECT_EQ (realValue (processor, "drive"), 5.0f);

    // Up to 100 short blocks until gain is back at 1.
    int blocks = 0;
    while (fade.gain < 1.0f && blocks < 100)
    {
        rig.block (StateConstants::blockSize);
        ++blocks;
    }
    EXPECT_EQ (fade.gain, 1.0f) << "faded back in";
    // At least three blocks, showing that the fade-in comes after a hold rather than on the very
    // next block.
    EXPECT_GE (blocks, 3) << "after the hold";

    // The timer's turn is what would run the load, had it stayed queued.
    ASSERT_TRUE (ostrel::test::pumpUntilTimersHaveRun (StateConstants::platformTimerMs));
    EXPECT_EQ (describe (platform.identity()), "Restored/file/A") << "the queued load never runs";
    EXPECT_EQ (differences (restored, parameterValues (processor)), "");
    EXPECT_FALSE (platform.canUndo());
}

// Checks several forms the framework allows; each must restore to the same preset and values and
// save back as the canonical text.
TEST_F (PlatformStateTest, AcceptsWhatTheFrameworkFormAllows)
{
    const auto text = blockText ("presetName=\"Hot Tube\" presetBank=\"factory\"",
                                 paramElements (defaultsWith ({ { "drive", "8" } })) + "<MIDI/>");
    auto trailing = stateBlock (text);
    // What the VST3 client appends: eight zero bytes, a zero length and its marker.
    const char trailer[] = "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0JUCEPrivateData";
    // sizeof counts the literal's own terminator, so -1 appends 31 bytes: 16 zero bytes and the
    // 15-character marker.
    trailing.append (trailer, sizeof (trailer) - 1);

    const struct
    {
        const char* name;
        juce::MemoryBlock block;
    } rows[] = {
        { "a root tag in other letter case", stateBlock (text.replace ("OSTREL", "ostrel")) },
        { "a length beyond the block: the bytes present",
          [&]
          {
              // The length field claims 1000 more bytes than the text.
              auto block = stateBlock (text, (std::uint32_t) text.getNumBytesAsUTF8() + 1000);
              // Dropping the last byte removes the trailing zero, so the block just ends where the
              // text does.
              block.setSize (block.getSize() - 1);
              return block;
          }() },
        { "a format layer's data behind the block", trailing },
        { "no XML declaration", stateBlock (text.fromFirstOccurrenceOf ("?> ", false, false)) },
    };
    for (const auto& row : rows)
    {
        ProcessorRig fresh;
        restoreState (fresh.processor, row.block);
        EXPECT_TRUE (fresh.processor.lastStateAccepted()) << row.name;
        EXPECT_EQ (describe (fresh.platform.identity()), "Hot Tube/factory/A") << row.name;
        EXPECT_EQ (realValue (fresh.processor, "drive"), 8.0f) << row.name;
        // The save still writes the canonical form, declaration included.
        EXPECT_EQ (stateText (saveState (fresh.processor)), text) << row.name;
    }
}

// What our writer never writes but a block from elsewhere may hold, read without harm and in
// time proportional to the block.
TEST_F (PlatformStateTest, OddContentIsReadSafely)
{
    const auto canonical = blockText ("presetName=\"Init\" presetBank=\"factory\"",
                                      paramElements (defaultsWith ({ { "drive", "6" } })) + "<MIDI/>");
    // Inserts children just before the empty MIDI element, so they arrive after every known PARAM.
    const auto withChildren = [] (const juce::String& text, const juce::String& children)
    { return text.replace ("<MIDI/>", children + "<MIDI/>"); };
    // 50000 further drive entries, each NaN. The first drive entry, 6, wins, so the value and the
    // save stay canonical.
    const auto manyDrives = juce::String::repeatedString ("<PARAM id=\"drive\" value=\"nan\"/>", 50000);
    // The framework's own conversion would take this attribute for 2 GB of binary data.
    const auto binary = juce::String ("<PARAM id=\"tilt\" base64:v=\"2000000000.AAAA\"/>");

    const struct
    {
        const char* name;
        juce::String text;
        juce::String saved;
    } rows[] = {
        { "text between the elements", canonical.replace ("<MIDI/>", "some words<MIDI/>"), canonical },
        { "an attribute named as binary data", withChildren (canonical, binary), withChildren (canonical, binary) },
        { "50000 more entries for one parameter", withChildren (canonical, manyDrives), canonical },
    };
    for (const auto& row : rows)
    {
        ProcessorRig fresh;
        restoreState (fresh.processor, stateBlock (row.text));
        EXPECT_TRUE (fresh.processor.lastStateAccepted()) << row.name;
        EXPECT_EQ (realValue (fresh.processor, "drive"), 6.0f) << row.name;
        EXPECT_EQ (stateText (saveState (fresh.processor)), row.saved) << row.name;
    }
}

// Blocks come from project files: whatever they hold, a bad one changes nothing but dropping a
// host program change that has not run yet, and the plug-in goes on playing.
TEST_F (PlatformStateTest, MalformedBlocksChangeNothingButThePendingProgram)
{
    // The smallest acceptable text: an identity and an empty MIDI element.
    const auto good = blockText ("presetName=\"Init\" presetBank=\"factory\"", "<MIDI/>");
    // Writes the magic and a chosen signed length, then a 9-byte root and a zero. The signed
    // length lets a row write -1.
    const auto header = [] (std::uint32_t magic, std::int32_t length)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt ((int) magic);
        out.writeInt (length);
        out.write ("<OSTREL/>", 9);
        out.writeByte (0);
        return block;
    };
    const auto randomBytes = [] (size_t size, bool withMagic)
    {
        // A fixed seed, so the random bytes are the same on every run.
        juce::Random random (42);
        juce::MemoryBlock block (size);
        for (size_t i = 0; i < size; ++i)
            block[i] = (char) random.nextInt (256);
        if (withMagic)
            block.copyFrom ("VC2!", 0, 4);
        return block;
    };
    // Ten levels of ten-fold entities: a few hundred bytes that expand to gigabytes.
    juce::String laughs ("<!DOCTYPE OSTREL [<!ENTITY l0 \"lol\">");
    for (int level = 1; level <= 9; ++level)
    {
        laughs << "<!ENTITY l" << level << " \"";
        for (int i = 0; i < 10; ++i)
            laughs << "&l" << (level - 1) << ";";
        laughs << "\">";
    }
    // The root's name refers to l9, nine levels of tenfold copies: 10^9 copies of "lol".
    laughs << "]><OSTREL presetName=\"&l9;\"/>";
    // 100000 opening tags that never close.
    const auto deep = "<OSTREL>" + juce::String::repeatedString ("<a>", 100000) + "</OSTREL>";
    // 0xff and 0xfe never occur in UTF-8 text.
    const char invalidUtf8[] = "<OSTREL presetName=\"\xff\xfe\"/>";

    const struct
    {
        const char* name;
        juce::MemoryBlock block;
    } rows[] = {
        { "empty", {} },
        { "shorter than the header", juce::MemoryBlock ("VC2!\x01\0\0", 8) },
        { "another magic",
          [&]
          {
              auto b = stateBlock (good);
              // Only the first magic byte changes; the rest of the block is valid.
              b[0] = 'X';
              return b;
          }() },
        { "a length of 0", header (ostrel::test::kStateMagic, 0) },
        { "a negative length", header (ostrel::test::kStateMagic, -1) },
        { "not XML", stateBlock ("OSTREL presetName=Init") },
        { "XML cut short", stateBlock (good.dropLastCharacters (10)) },
        { "a length beyond the block, which ends inside the text",
          [&]
          {
              auto block = stateBlock (good);
              // Halving the block cuts the text partway, while the header still claims all of it.
              block.setSize (block.getSize() / 2);
              return block;
          }() },
        { "another root tag", stateBlock (good.replace ("OSTREL", "OSTRELPRESET")) },
        { "an entity bomb", stateBlock (laughs) },
        { "an entity without a DTD", stateBlock ("<OSTREL><!ENTITY x \"y\"></OSTREL>") },
        { "elements nested 100000 deep", stateBlock (deep) },
        { "an element with 100 attributes", stateBlock ("<OSTREL " +
                                                        []
                                                        {
                                                            // a0="0" through a99="99" on the root.
                                                            juce::String attributes;
                                                            for (int i = 0; i < 100; ++i)
                                                                attributes << "a" << i << "=\"" << i << "\" ";
                                                            return attributes;
                                                        }() +
                                                        "/>") },
        { "a processing instruction before text", stateBlock ("<OSTREL><?p?>text</OSTREL>") },
        { "an entity that is markup", stateBlock ("<OSTREL>&<a>;</OSTREL>") },
        { "text ending in a character reference", stateBlock ("<OSTREL presetName=\"&#x4") },
        { "text that is not UTF-8", ostrel::test::rawStateBlock (invalidUtf8, sizeof (invalidUtf8) - 1) },
        { "1 MB of random bytes", randomBytes (StateConstants::megabyte, false) },
        { "the magic, then 1 MB of random bytes", randomBytes (StateConstants::megabyte, true) },
    };
    for (const auto& row : rows)
    {
        // Each row gets a full good state first: a user identity, uiSize, a moved drive, an
        // unknown parameter and a binding.
        ProcessorRig fresh;
        // Something of everything the block holds, and an undo history.
        restoreState (fresh.processor, stateBlock (blockText ("presetName=\"Pad 2\" presetBank=\"user\" uiSize=\"1.5\"",
                                                              paramElements (defaultsWith ({ { "drive", "6" } })) +
                                                                  "<PARAM id=\"tilt\" value=\"1\"/>"
                                                                  "<MIDI><CC cc=\"7\" param=\"drive\"/></MIDI>")));
        ASSERT_TRUE (fresh.processor.lastStateAccepted()) << row.name;
        // Moving air adds an undo entry, so the test can check that a rejected block leaves the
        // history alone.
        fresh.set ("air", 0.4f);
        const auto before = saveState (fresh.processor);
        const auto history = ostrel::test::undoNames (fresh.processor.undoManager);

        // A program change posted from another thread just before the bad restore.
        std::thread host ([&] { fresh.processor.setCurrentProgram (5); });
        host.join();
        restoreState (fresh.processor, row.block);
        // The block is refused, and the save matches the earlier one at once.
        EXPECT_FALSE (fresh.processor.lastStateAccepted()) << row.name;
        EXPECT_EQ (stateText (saveState (fresh.processor)), stateText (before)) << row.name;

        // The program change was posted from the host's thread before the restore.
        ASSERT_TRUE (ostrel::test::pumpPostedMessages()) << row.name;
        EXPECT_EQ (describe (fresh.platform.identity()), "Pad 2/user/A") << row.name << ": the program was dropped";
        EXPECT_TRUE (saveState (fresh.processor) == before) << row.name;
        // The undo history is unchanged: a refused block adds and removes nothing.
        EXPECT_EQ (ostrel::test::undoNames (fresh.processor.undoManager), history) << row.name;
        EXPECT_TRUE (playsFiniteAudio (fresh.processor)) << row.name;
    }
}

// Under ThreadSanitizer this checks what a restore from a host thread shares with the audio
// thread: the parameter values, the MIDI map and the fade tokens.
TEST_F (PlatformStateTest, RestoresFromAHostThreadWhileAudioPlays)
{
    // Prepared for 512-sample blocks, the size the audio thread below processes.
    ProcessorRig playing (ProcessorRig::kRate, StateConstants::blockSize);
    std::atomic<bool> stop { false };
    std::atomic<bool> finite { true };
    std::thread audio (
        [&]
        {
            // The buffer and MIDI storage are made before the loop so each turn reuses them.
            juce::AudioBuffer<float> buffer (2, StateConstants::blockSize);
            juce::MidiBuffer midi;
            // Reserves MIDI storage up front so adding one event per block does not need to grow
            // it.
            midi.ensureSize (64);
            for (int n = 0; !stop.load(); ++n)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < StateConstants::blockSize; ++i)
                        buffer.setSample (c, i, 0.5f * std::sin (0.03f * (float) i));
                midi.clear();
                // Controller 7 cycles through 0..127. Block 0 binds it to drive and block 1 to
                // output, so the controller path reads the map while restores change it.
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, n % 128), 0);
                playing.processor.processBlock (buffer, midi);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < StateConstants::blockSize; ++i)
                        if (!std::isfinite (buffer.getSample (c, i)))
                            finite.store (false);
                // A short pause so the host thread's restores interleave with processing.
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });

    // The two states differ in identity, uiSize, drive, oversampling and the binding's target. The
    // NaN output is dropped on restore.
    const std::array<juce::MemoryBlock, 2> blocks {
        stateBlock (blockText ("presetName=\"Hot Tube\" presetBank=\"factory\"",
                               paramElements (defaultsWith ({ { "drive", "9" }, { "os", "2.0" } })) +
                                   "<MIDI><CC cc=\"7\" param=\"drive\"/></MIDI>")),
        stateBlock (blockText ("presetName=\"Init\" presetBank=\"factory\" uiSize=\"1.5\"",
                               paramElements (defaultsWith ({ { "output", "nan" }, { "os", "0.0" } })) +
                                   "<MIDI><CC cc=\"7\" param=\"output\"/></MIDI>")),
    };
    std::thread host (
        [&]
        {
            // 40 restores alternating between the blocks, 20 of each, each followed by a save, 3
            // ms apart.
            for (int i = 0; i < 40; ++i)
            {
                restoreState (playing.processor, blocks[(size_t) (i % 2)]);
                (void) saveState (playing.processor);
                std::this_thread::sleep_for (std::chrono::milliseconds (3));
            }
        });
    // The host finishes first, then the audio loop is stopped and joined, so no processing is
    // still running for the checks below.
    host.join();
    stop.store (true);
    audio.join();
    EXPECT_TRUE (finite.load());

    // A final restore with audio stopped, so the identity and drive checked next are certain.
    restoreState (playing.processor, blocks[0]);
    EXPECT_EQ (describe (playing.platform.identity()), "Hot Tube/factory/A");
    EXPECT_EQ (realValue (playing.processor, "drive"), 9.0f);
}

// Bank names written by the platform must read back to the same bank.
TEST (PlatformBankNames, WriteAndReadBack)
{
    const struct
    {
        Bank bank;
        const char* written;
    } written[] = { { Bank::factory, "factory" }, { Bank::user, "user" }, { Bank::file, "file" } };
    for (const auto& row : written)
    {
        EXPECT_EQ (kelvra::Platform::bankName (row.bank), juce::String (row.written));
        EXPECT_EQ (kelvra::Platform::bankFromName (row.written), row.bank) << row.written;
    }

    // Matching is exact: other letter case, surrounding spaces, an unknown name or an empty one
    // all read as the factory bank.
    for (const auto* text : { "", "User", "FILE", " user", "cloud", "factory " })
        EXPECT_EQ (kelvra::Platform::bankFromName (text), Bank::factory) << "\"" << text << "\"";
}

/*
 * Exercises the preset file reader and writer on disk. A write followed by a read must give back
 * the same preset, minus the values the writer leaves out, and writing again what was read must
 * produce identical bytes. The fixture rebuilds an empty folder under the test home before each
 * test and removes it afterwards, and its helpers turn text or raw bytes into files there for
 * readPresetFile. Other groups feed the reader malformed XML, entity declarations, oversized or
 * endless inputs, pipes, devices and files in other text encodings, expecting either a refusal or
 * a given name and drive value. The tag parser and the meta attribute check are tested as plain
 * functions at the end.
 */
#include "state/PresetFile.h"
#include "processor/ParameterLayout.h"
#include "tests/state/TempHome.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/Texts.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

namespace
{
using kelvra::presets::readPresetFile;
using kelvra::presets::writePresetFile;

class PresetFileTest : public ::testing::Test
{
protected:
    // Deletes first, so leftovers from an earlier aborted run cannot show up as files in this one;
    // the no-temporary-file check depends on the folder starting empty.
    void SetUp() override
    {
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory().wasOk());
    }
    void TearDown() override { folder.deleteRecursively(); }

    // The default name gives most cases the preset extension, and tests that rely on a file name
    // pass their own.
    juce::File fileWith (const juce::String& text, const juce::String& name = "test.ostrel")
    {
        const auto file = folder.getChildFile (name);
        ostrel::test::writeRawText (file, text);
        return file;
    }

    // A file of exactly these bytes.
    juce::File fileWithBytes (const std::string& bytes)
    {
        const auto file = folder.getChildFile ("bytes.ostrel");
        // EXPECT rather than ASSERT, because the helper must still return a file; a failed write
        // then shows up as a failed read.
        EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size())) << file.getFullPathName();
        return file;
    }

    // A preset file around one attribute list, as another tool might write it.
    juce::File presetWith (const juce::String& attributes)
    {
        // Starts with an XML declaration and wraps a self-closing root, so each case only varies
        // the attributes.
        return fileWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OSTRELPRESET " + attributes + "/>\n");
    }

    const juce::File folder = ostrel::test::tempHome().getChildFile ("files");
};

// The padded name, category and description test trimming on write, and the quoted tag holds a
// comma that must survive the comma-separated attribute. Four of the eight values (bypass, os,
// delta and presetName) are ones the writer drops.
kelvra::PresetData samplePreset()
{
    kelvra::PresetData preset;
    preset.name = "  Warm Pad  ";
    preset.meta.category = " Keys ";
    preset.meta.tags = { "warm", "bus", "\"a,b\"" };
    preset.meta.description = "  Soft and round. ";
    preset.values.set ("lowFreq", 3.0);
    preset.values.set ("bypass", 1.0);
    preset.values.set ("drive", 7.25);
    preset.values.set ("os", 2.0);
    preset.values.set ("presetName", 5.0);
    preset.values.set ("output", -3.5);
    preset.values.set ("delta", 1.0);
    // 0.1f widened to double is not 0.1, so the file must hold enough digits for the float to come
    // back unchanged.
    preset.values.set ("air", static_cast<double> (0.1f));
    return preset;
}

// The bytes of a preset file named by these bytes.
std::string presetNamedBytes (const std::string& nameBytes)
{
    // The declaration says UTF-8 whatever the name bytes are, so the reader has to cope with bytes
    // that contradict it.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OSTRELPRESET drive=\"5.0\" presetName=\"" + nameBytes +
           "\"/>\n";
}

using ostrel::test::repeated;

// The text in UTF-16 behind its byte order mark.
std::string utf16Bytes (const std::string& utf8, bool bigEndian)
{
    // Decoding into a juce::String first lets toUTF16 produce surrogate pairs for characters that
    // need them.
    const auto text = juce::String (juce::CharPointer_UTF8 (utf8.c_str()));
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    // Stops at the terminating zero unit, so no trailing zero is written.
    for (const auto* units = text.toUTF16().getAddress(); *units != 0; ++units)
    {
        const auto unit = static_cast<juce::uint16> (*units);
        const auto high = static_cast<char> (unit >> 8);
        const auto low = static_cast<char> (unit & 0xFF);
        // Big-endian puts each unit's high byte first, and little-endian puts its low byte first.
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

juce::String attributeText (const juce::File& file, const char* attribute)
{
    const auto xml = juce::parseXML (file);
    // The two placeholder texts tell a file that failed to parse apart from one that lacks the
    // attribute.
    return xml == nullptr ? juce::String ("<not xml>") : xml->getStringAttribute (attribute, "<absent>");
}
} // namespace

TEST_F (PresetFileTest, WrittenPresetReadsBackWithEveryFieldAndWithoutSessionValues)
{
    const auto file = folder.getChildFile ("Warm Pad.ostrel");
    ASSERT_TRUE (writePresetFile (file, samplePreset()));

    const auto read = readPresetFile (file);
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->name, "Warm Pad") << "the name is written trimmed";
    EXPECT_EQ (read->meta.category, "Keys");
    EXPECT_EQ (read->meta.tags, juce::StringArray ({ "warm", "bus", "\"a,b\"" }))
        << "a quoted tag keeps its comma through the round trip";
    EXPECT_EQ (read->meta.description, "Soft and round.");

    // Eight values were set. bypass, os, delta and presetName are dropped, which leaves lowFreq,
    // drive, output and air.
    ASSERT_EQ (read->values.size(), 4) << "bypass, os, delta and a meta-named value are not written";
    // lowFreq was set first and is still first, so values are written in insertion order.
    EXPECT_EQ (read->values.getName (0).toString(), "lowFreq");
    EXPECT_EQ (static_cast<double> (read->values["lowFreq"]), 3.0);
    EXPECT_EQ (static_cast<double> (read->values["drive"]), 7.25);
    EXPECT_EQ (static_cast<double> (read->values["output"]), -3.5);
    EXPECT_EQ (static_cast<float> (static_cast<double> (read->values["air"])), 0.1f)
        << "a captured float comes back as the same float";
}

TEST_F (PresetFileTest, LayoutFollowsTheValueOrderAndRewritingIsByteStable)
{
    kelvra::PresetData preset;
    preset.name = "Layout";
    // Sets every parameter ID, each to a different multiple of 0.25, so both order and value show
    // in the file.
    for (size_t i = 0; i < kelvra::paramIds.size(); ++i)
        preset.values.set (kelvra::paramIds[i], 0.25 * static_cast<double> (i));

    const auto first = folder.getChildFile ("first.ostrel");
    ASSERT_TRUE (writePresetFile (first, preset));

    const auto text = first.loadFileAsString();
    // The header is followed by an empty line. The next check strips CR LF pairs and expects no
    // bare LF to remain.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<OSTRELPRESET ")) << text;
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";

    const auto xml = juce::parseXML (first);
    ASSERT_NE (xml, nullptr);
    juce::StringArray expectedOrder;
    for (const auto* id : kelvra::paramIds)
        if (juce::String (id) != "bypass" && juce::String (id) != "os" && juce::String (id) != "delta")
            expectedOrder.add (id);
    // The four meta attributes come after all the values, in this order, even when they are empty.
    expectedOrder.addArray ({ "presetName", "presetCategory", "presetTags", "presetDescription" });
    juce::StringArray order;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        order.add (xml->getAttributeName (i));
    EXPECT_EQ (order.joinIntoString (" "), expectedOrder.joinIntoString (" "));
    EXPECT_EQ (xml->getStringAttribute ("presetCategory"), "User") << "an empty category is written as User";
    EXPECT_EQ (xml->getNumChildElements(), 0);

    const auto read = readPresetFile (first);
    ASSERT_TRUE (read.has_value());
    const auto second = folder.getChildFile ("second.ostrel");
    ASSERT_TRUE (writePresetFile (second, *read));

    juce::MemoryBlock a, b;
    first.loadFileAsData (a);
    second.loadFileAsData (b);
    // Comparing raw bytes rather than parsed values catches any drift in number format, attribute
    // order or line endings.
    EXPECT_TRUE (a == b) << "a preset read and written again must not change a byte";
}

TEST_F (PresetFileTest, NumbersAreWrittenAsTheFrameworkWritesDoubles)
{
    // Whole numbers keep a trailing .0, and 0.1f widened to double shows its float error in
    // sixteen significant digits.
    const std::pair<double, const char*> cases[] = {
        { 2.0, "2.0" }, { -3.0, "-3.0" }, { 0.0, "0.0" },     { 10.0, "10.0" },
        { 4.5, "4.5" }, { 7.25, "7.25" }, { -12.0, "-12.0" }, { static_cast<double> (0.1f), "0.1000000014901161" },
    };
    for (const auto& [value, expected] : cases)
    {
        kelvra::PresetData preset;
        preset.values.set ("drive", value);
        // Each pass overwrites the same file, which also covers replacing an existing one.
        const auto file = folder.getChildFile ("number.ostrel");
        ASSERT_TRUE (writePresetFile (file, preset));
        EXPECT_EQ (attributeText (file, "drive"), expected) << "value " << value;
    }
}

TEST_F (PresetFileTest, TagsAreWrittenCommaSeparated)
{
    kelvra::PresetData preset;
    preset.meta.tags = { "warm", "bus" };
    const auto file = folder.getChildFile ("tags.ostrel");
    ASSERT_TRUE (writePresetFile (file, preset));
    // Tags are joined by a comma and a space.
    EXPECT_EQ (attributeText (file, "presetTags"), "warm, bus");
}

TEST_F (PresetFileTest, AFailedWriteLeavesTheOldFileAsItWas)
{
    const auto file = folder.getChildFile ("Keep.ostrel");
    ASSERT_TRUE (writePresetFile (file, samplePreset()));
    juce::MemoryBlock before;
    file.loadFileAsData (before);

    auto bigger = samplePreset();
    // "longer text " is 12 characters repeated 50 times, which gives a 600-character description,
    // far more than the 64-byte limit set below allows.
    bigger.meta.description = juce::String::repeatedString ("longer text ", 50);

    {
        // A full disk, as far as this process can tell: writes stop short after a few bytes. Root
        // ignores file permissions, but not this limit.
        struct rlimit saved
        {
        };
        // The current limits are saved so they can be restored whatever the write does.
        ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &saved), 0);
        // Going past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. With the
        // signal ignored, the write fails with an error instead, and the writer has to notice it.
        const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        struct rlimit tiny = saved;
        // Only the soft limit is lowered, so setrlimit can raise it back afterwards.
        tiny.rlim_cur = 64;
        ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &tiny), 0);

        const auto written = writePresetFile (file, bigger);

        // Restored straight after the write, so later writes in this test are not cut short.
        setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);
        EXPECT_FALSE (written) << "a short write is a failed write";
    }

    juce::MemoryBlock after;
    file.loadFileAsData (after);
    EXPECT_TRUE (before == after) << "the old preset must survive a failed write";
    // The old file must be the only file left, meaning anything the write created beside it was
    // removed.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), 1) << "no temporary file is left behind";

    const auto missingFolder = folder.getChildFile ("missing").getChildFile ("x.ostrel");
    // The writer does not create missing parent folders.
    EXPECT_FALSE (writePresetFile (missingFolder, samplePreset()));
    EXPECT_FALSE (missingFolder.getParentDirectory().exists());

    const auto aFolder = folder.getChildFile ("folder.ostrel");
    ASSERT_TRUE (aFolder.createDirectory().wasOk());
    // A directory at the target path must stay a directory.
    EXPECT_FALSE (writePresetFile (aFolder, samplePreset())) << "a folder in the way is not replaced";
    EXPECT_TRUE (aFolder.isDirectory());
}

TEST_F (PresetFileTest, OnlyNumberTextsBecomeValues)
{
    struct Case
    {
        const char* text;
        bool kept;
        double value;
    };
    // Leading and trailing spaces, a sign and an exponent are accepted. Hex, a unit suffix, inf, a
    // lone sign, a lone dot and empty text are not.
    const Case cases[] = {
        { "1e3", true, 1000.0 }, { "-0.5", true, -0.5 }, { " 7 ", true, 7.0 }, { "+2.5", true, 2.5 },
        { "3.0", true, 3.0 },    { "abc", false, 0 },    { "", false, 0 },     { "+", false, 0 },
        { ".", false, 0 },       { "0x10", false, 0 },   { "5 dB", false, 0 }, { "inf", false, 0 },
    };
    for (const auto& c : cases)
    {
        const auto read = readPresetFile (presetWith (juce::String ("drive=\"") + c.text + "\""));
        ASSERT_TRUE (read.has_value()) << c.text;
        // A rejected text drops only that value, and the file still reads as a preset.
        EXPECT_EQ (read->values.contains ("drive"), c.kept) << "\"" << c.text << "\"";
        if (c.kept)
        {
            EXPECT_EQ (static_cast<double> (read->values["drive"]), c.value) << "\"" << c.text << "\"";
        }
    }

    // Too large for a double: still a number here; the load turns it into the default.
    const auto huge = readPresetFile (presetWith ("drive=\"1e999\""));
    ASSERT_TRUE (huge.has_value());
    ASSERT_TRUE (huge->values.contains ("drive"));
    EXPECT_FALSE (std::isfinite (static_cast<double> (huge->values["drive"])));
}

TEST_F (PresetFileTest, MissingMetaTakesItsDefaults)
{
    struct Case
    {
        const char* label;
        const char* attributes;
        const char* name;
        const char* category;
        const char* description;
    };
    const Case cases[] = {
        { "no name: the file name", "drive=\"2.0\"", "Warm Pad", "User", "" },
        { "an empty name stays empty", "presetName=\"\"", "", "User", "" },
        { "the name is not trimmed", "presetName=\" Lead \"", " Lead ", "User", "" },
        { "empty category", "presetCategory=\"\"", "Warm Pad", "User", "" },
        { "category of spaces", "presetCategory=\"   \"", "Warm Pad", "User", "" },
        { "category and description trimmed", "presetCategory=\" Keys \" presetDescription=\" Soft. \"", "Warm Pad",
          "Keys", "Soft." },
    };
    for (const auto& c : cases)
    {
        // There is no XML declaration here, and the file is named Warm Pad.ostrel so the name
        // fallback has something to use.
        const auto file = fileWith (juce::String ("<OSTRELPRESET ") + c.attributes + "/>", "Warm Pad.ostrel");
        const auto read = readPresetFile (file);
        ASSERT_TRUE (read.has_value()) << c.label;
        EXPECT_EQ (read->name, c.name) << c.label;
        EXPECT_EQ (read->meta.category, c.category) << c.label;
        EXPECT_EQ (read->meta.description, c.description) << c.label;
        EXPECT_TRUE (read->meta.tags.isEmpty()) << c.label;
    }
}

TEST_F (PresetFileTest, RootTagIsAcceptedInAnyLetterCase)
{
    for (const char* tag : { "OSTRELPRESET", "ostrelpreset", "OstrelPreset" })
    {
        const auto read = readPresetFile (fileWith (juce::String ("<") + tag + " drive=\"4.0\"/>"));
        ASSERT_TRUE (read.has_value()) << tag;
        EXPECT_EQ (static_cast<double> (read->values["drive"]), 4.0) << tag;
    }
}

TEST_F (PresetFileTest, BrokenAndHostileFilesAreNotPresets)
{
    // A file beside the preset that an external entity would pull in.
    ostrel::test::writeRawText (folder.getChildFile ("secret.txt"), "SECRET");
    // evil.dtd declares the entity that the external-DTD case refers to.
    ostrel::test::writeRawText (folder.getChildFile ("evil.dtd"), "<!ENTITY e \"SECRET\">");

    // Each entity from b to f repeats the one below it sixteen times, so one &f; stands for 16^5 =
    // 1,048,576 copies of a.
    const juce::String laughs =
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE OSTRELPRESET [\n"
        " <!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">\n"
        " <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
        " <!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
        " <!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n"
        " <!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n"
        " <!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">\n"
        "]>\n"
        "<OSTRELPRESET presetName=\"&f;&f;&f;&f;&f;&f;&f;&f;\" presetDescription=\"&f;&f;&f;\"/>\n";

    // Valid in every way but its size.
    const auto huge = "<OSTRELPRESET drive=\"5.0\" presetName=\"Huge\"/>\n<!--" +
                      juce::String::repeatedString ("padding ", 150 * 1024) + "-->\n";

    // Every case must give no preset. A case that hung or crashed the reader would stop the whole
    // test binary.
    const std::pair<const char*, juce::String> cases[] = {
        { "empty file", "" },
        { "plain text", "drive = 5" },
        { "truncated", "<?xml version=\"1.0\"?>\n<OSTRELPRESET drive=\"5.0\" presetName=\"Cut" },
        { "wrong root", "<PRESET drive=\"5.0\"/>" },
        { "root inside another element", "<WRAP><OSTRELPRESET drive=\"5.0\"/></WRAP>" },
        { "entity expansion bomb", laughs },
        // The framework's entity expansion never gets past this value: it would spin for ever.
        { "entity that stalls the parser",
          "<!DOCTYPE OSTRELPRESET [<!ENTITY a \"ab;&c;\">]><OSTRELPRESET presetName=\"&a;\"/>" },
        { "lower-case doctype", "<!doctype x [<!entity a \"b\">]><OSTRELPRESET presetName=\"&a;\"/>" },
        { "entity declaration without doctype", "<!ENTITY a \"b\"><OSTRELPRESET presetName=\"x\"/>" },
        { "external entity from a file beside it",
          "<!DOCTYPE OSTRELPRESET [<!ENTITY e SYSTEM \"secret.txt\">]><OSTRELPRESET presetName=\"&e;\"/>" },
        { "external DTD beside it", "<!DOCTYPE OSTRELPRESET SYSTEM \"evil.dtd\"><OSTRELPRESET presetName=\"&e;\"/>" },
        { "over 1 MiB", huge },
        // The parser would read for ever, recurse until the stack runs out, or read past the end.
        { "processing instruction before text", "<OSTRELPRESET presetName=\"x\"><?p?>text</OSTRELPRESET>" },
        { "nested 100000 deep", "<OSTRELPRESET>" + juce::String::repeatedString ("<a>", 100000) },
        { "ending inside a character reference", "<OSTRELPRESET presetName=\"&#x" },
    };
    for (const auto& [label, text] : cases)
        EXPECT_FALSE (readPresetFile (fileWith (text)).has_value()) << label;

    // A default juce::File has no path at all.
    EXPECT_FALSE (readPresetFile (juce::File()).has_value()) << "no path";
    EXPECT_FALSE (readPresetFile (folder.getChildFile ("absent.ostrel")).has_value()) << "no file";
    EXPECT_FALSE (readPresetFile (folder).has_value()) << "a folder";
}

// A named pipe holds a plain open() until a writer comes, and a device gives bytes without end:
// neither is a preset, and the reader turns both down at once. It reads in a copy of this process,
// so that a reader that waits shows as a failure rather than a test that never ends.
TEST_F (PresetFileTest, PipesAndDevicesAreNotPresetsAndHoldNothingUp)
{
    const auto pipe = folder.getChildFile ("Pipe.ostrel");
    // A named pipe with no writer, so a plain open() for reading would wait.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);
    const auto device = folder.getChildFile ("Zero.ostrel");
    // A symbolic link with the preset extension that points at /dev/zero, so only the file's kind,
    // not its name, sets it apart.
    ASSERT_EQ (::symlink ("/dev/zero", device.getFullPathName().toRawUTF8()), 0);

    // Both reads must return no preset for the child to report success.
    ostrel::test::ForkedChild reader ([&] { return !readPresetFile (pipe) && !readPresetFile (device); });
    EXPECT_TRUE (reader.succeeded()) << "the reader waited on the pipe or read the device without end";
}

// Preset files come from other people. Bytes that are not UTF-8 in the strict sense are read as
// Windows code page 1252, as the framework reads them, so a file another tool wrote in it still
// loads; overlong forms above all, which the framework would take for UTF-8 and then write past
// the end of a buffer with, come out as the code page characters they are made of.
TEST_F (PresetFileTest, FilesThatAreNotStrictUtf8ReadAsWindows1252)
{
    // About 8 KB: 81 bytes around the name.
    constexpr int kEightKilobytesOfPairs = 4055;
    // 4055 pairs of two bytes make 8,110 bytes, which with the 81 bytes around the name give
    // 8,191, one short of 8 KiB.
    const std::string overlongR = "\xC1\xB2";
    const std::string overlongRAsCodePage = "\xC3\x81\xC2\xB2"; // "Á²" in UTF-8
    const struct
    {
        const char* label;
        std::string bytes;
        std::string expectedName; // UTF-8
    } rows[] = {
        { "8 KB of overlong pairs", presetNamedBytes (repeated (overlongR, kEightKilobytesOfPairs)),
          repeated (overlongRAsCodePage, kEightKilobytesOfPairs) },
        { "200000 overlong pairs", presetNamedBytes (repeated (overlongR, 200000)),
          repeated (overlongRAsCodePage, 200000) },
        { "overlong pairs behind a UTF-8 byte order mark", "\xEF\xBB\xBF" + presetNamedBytes (repeated (overlongR, 64)),
          repeated (overlongRAsCodePage, 64) },
        { "an overlong three-byte slash", presetNamedBytes ("\xE0\x80\xAF"), "\xC3\xA0\xE2\x82\xAC\xC2\xAF" },
        { "a surrogate", presetNamedBytes ("\xED\xA0\x80"), "\xC3\xAD\xC2\xA0\xE2\x82\xAC" },
        { "above U+10FFFF", presetNamedBytes ("\xF4\x90\x80\x80"), "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC" },
        { "a lone continuation byte", presetNamedBytes ("a\x80"), "a\xE2\x82\xAC" },
        { "a sequence cut short", presetNamedBytes ("\xE2\x82"), "\xC3\xA2\xE2\x80\x9A" },
        { "Windows-1252 text", presetNamedBytes ("Caf\xE9 \x93quoted\x94"),
          "Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D" },
    };
    // Each row must read, with the name given as the UTF-8 form of its code page reading and drive
    // left intact.
    for (const auto& row : rows)
    {
        const auto read = readPresetFile (fileWithBytes (row.bytes));
        ASSERT_TRUE (read.has_value()) << row.label;
        EXPECT_EQ (read->name, juce::String (juce::CharPointer_UTF8 (row.expectedName.c_str()))) << row.label;
        EXPECT_EQ (static_cast<double> (read->values["drive"]), 5.0) << row.label;
    }

    // Cut short at the very end of the file, behind the root element, where the parser stops.
    const auto cutShort = readPresetFile (fileWithBytes (presetNamedBytes ("x") + "\xF0\x9F"));
    ASSERT_TRUE (cutShort.has_value());
    EXPECT_EQ (cutShort->name, "x");
}

// The file's text ends at its first zero (a zero unit in UTF-16), as it does for the parser. A
// byte order mark says how the rest is encoded.
TEST_F (PresetFileTest, TextEncodingsOfAByteOrderMark)
{
    // Uses one-, two-, three- and four-byte UTF-8 sequences, so the UTF-16 forms include a
    // surrogate pair.
    const std::string name = "Caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x8E\xB9";
    const auto expectedName = juce::String (juce::CharPointer_UTF8 (name.c_str()));
    const auto text = presetNamedBytes (name);
    const auto utf16 = utf16Bytes (text, false);
    const auto withLoneUnit = [&] (const char* unit)
    {
        // The name's first letter in little-endian UTF-16 marks the spot just before the name
        // where a single extra unit is spliced in.
        const auto at = utf16.find ("C\0");
        return utf16.substr (0, at) + std::string (unit, 2) + utf16.substr (at);
    };

    const struct
    {
        const char* label;
        std::string bytes;
        bool read;
    } rows[] = {
        { "UTF-8", text, true },
        { "UTF-8 behind its byte order mark", "\xEF\xBB\xBF" + text, true },
        { "UTF-16 little-endian", utf16, true },
        { "UTF-16 big-endian", utf16Bytes (text, true), true },
        { "not UTF-8 behind a zero byte", text + std::string ("\0\xC1\xB2", 3), true },
        { "UTF-16 with bytes behind a zero unit", utf16 + std::string ("\0\0\x01", 3), true },
        { "UTF-16 with a lone high surrogate", withLoneUnit ("\x3C\xD8"), false },
        { "UTF-16 with a lone low surrogate", withLoneUnit ("\xB9\xDF"), false },
        { "UTF-16 with half a unit at its end", utf16 + "<", false },
        { "UTF-16 without a byte order mark", utf16.substr (2), false },
    };
    for (const auto& row : rows)
    {
        const auto read = readPresetFile (fileWithBytes (row.bytes));
        // ASSERT, so a row whose outcome differs stops before its name and value are checked.
        ASSERT_EQ (read.has_value(), row.read) << row.label;
        if (row.read)
        {
            EXPECT_EQ (read->name, expectedName) << row.label;
            EXPECT_EQ (static_cast<double> (read->values["drive"]), 5.0) << row.label;
        }
    }
}

TEST_F (PresetFileTest, AnUndeclaredEntityPullsInNoFile)
{
    ostrel::test::writeRawText (folder.getChildFile ("secret"), "SECRET");
    const auto read = readPresetFile (presetWith ("presetName=\"&secret;\" presetDescription=\"&secret;\""));
    // Either outcome passes: the reader may refuse the file, or read it without the entity pulling
    // in the other file's text.
    if (read.has_value())
    {
        EXPECT_FALSE (read->name.contains ("SECRET"));
        EXPECT_FALSE (read->meta.description.contains ("SECRET"));
    }
}

TEST (PresetTags, ParsingTable)
{
    // A leading # is stripped, tags are lower-cased, and repeats after the first are dropped.
    // Commas and semicolons separate tags unless quoted, blank pieces vanish, and inner spaces
    // stay.
    const std::pair<const char*, juce::StringArray> cases[] = {
        { "#Vocal, vocal; Bright", { "vocal", "bright" } },
        { "##drums", { "drums" } },
        { "# Warm ,  # ", { "warm" } },
        { "\"a,b\", c", { "\"a,b\"", "c" } },
        { "UPPER;lower;Upper", { "upper", "lower" } },
        { "", {} },
        { " , ;; ", {} },
        { "two words, one", { "two words", "one" } },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (kelvra::presets::parseTags (text).joinIntoString ("|"), expected.joinIntoString ("|"))
            << "\"" << text << "\"";
}

TEST (PresetTags, MetaAttributeNamesAreExact)
{
    // The match is exact and case-sensitive, so only the four meta names count.
    const std::pair<const char*, bool> cases[] = {
        { "presetName", true },  { "presetCategory", true }, { "presetTags", true }, { "presetDescription", true },
        { "presetname", false }, { "PRESETNAME", false },    { "drive", false },     { "", false },
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ (kelvra::presets::isMetaAttribute (name), expected) << "\"" << name << "\"";
}

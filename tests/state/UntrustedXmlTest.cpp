// The reader for XML from outside: what it parses, and what it refuses where the framework's
// parser could hang, recurse without bound or read past the end of the text. It reads what it
// accepts as the framework's parser reads it, in time that grows with the text alone.

#include "state/UntrustedXml.h"
#include "tests/support/Texts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace
{
juce::String nested (int depth)
{
    return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
}

// Text from bytes as they stand, valid UTF-8 or not.
juce::String rawText (const char* bytes)
{
    return juce::String (juce::CharPointer_UTF8 (bytes), juce::CharPointer_UTF8 (bytes + std::strlen (bytes)));
}

using ostrel::test::repeated;

// Every byte of a literal, zeros included, but not its terminating zero.
template <size_t N>
std::string allBytes (const char (&bytes)[N])
{
    return std::string (bytes, N - 1);
}

// An element as both readers must give it: tag, attributes in order (the first of two of one
// name, which is the one the framework's element answers for), then the children, text as text.
std::string layoutOf (const juce::XmlElement& element)
{
    if (element.isTextElement())
        return "\"" + element.getText().toStdString() + "\"";
    std::string layout = "<" + element.getTagName().toStdString();
    juce::StringArray names;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (const auto name = element.getAttributeName (i); !names.contains (name))
        {
            names.add (name);
            layout += " " + name.toStdString() + "=[" + element.getAttributeValue (i).toStdString() + "]";
        }
    layout += ">";
    for (const auto* child : element.getChildIterator())
        layout += layoutOf (*child);
    return layout + "</>";
}

std::string layoutOf (const std::unique_ptr<juce::XmlElement>& element)
{
    return element != nullptr ? layoutOf (*element) : "(none)";
}

// Text that holds a zero character, with whatever follows it.
template <size_t N>
juce::String withZero (const char (&bytes)[N])
{
    return juce::String (juce::CharPointer_UTF8 (bytes), juce::CharPointer_UTF8 (bytes + N - 1));
}
} // namespace

TEST (UntrustedXml, ParsesWhatOurFormatsAndTheirWritersUse)
{
    const struct
    {
        const char* name;
        juce::String text;
        const char* rootTag;
    } rows[] = {
        { "a state block's text",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <OSTREL a=\"1\"><PARAM id=\"x\" value=\"2.0\"/><MIDI/></OSTREL>",
          "OSTREL" },
        { "a preset file's text",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<OSTRELPRESET\r\n  drive=\"3.0\"/>\r\n", "OSTRELPRESET" },
        { "escaped characters", "<a n=\"&quot;&#201;t&#233;&quot; &amp; &lt;&gt; &#x41;\"/>", "a" },
        { "text that is not ASCII", juce::String (juce::CharPointer_UTF8 ("<a n=\"\xc3\x89t\xc3\xa9\"/>")), "a" },
        { "comments and processing instructions before the root", "<!-- c --><?p x?><a/>", "a" },
        { "a comment before text in an element", "<a><!-- c -->text</a>", "a" },
        { "a processing instruction before an element", "<a><?p?><b/></a>", "a" },
        { "CDATA", "<a><![CDATA[</a> <?p?> & <!DOC]]></a>", "a" },
        { "64 levels deep", nested (64), "a" },
        { "anything behind a zero character is not read", withZero ("<a/>\0<!DOCTYPE x>\xff"), "a" },
    };
    for (const auto& row : rows)
    {
        const auto xml = kelvra::parseUntrustedXml (row.text);
        ASSERT_NE (xml, nullptr) << row.name;
        EXPECT_EQ (xml->getTagName(), juce::String (row.rootTag)) << row.name;
    }

    const auto escaped = kelvra::parseUntrustedXml ("<a n=\"&quot;&#201;t&#233;&quot; &amp; &lt;&gt; &#x41;\"/>");
    ASSERT_NE (escaped, nullptr);
    EXPECT_EQ (escaped->getStringAttribute ("n"),
               juce::String (juce::CharPointer_UTF8 ("\"\xc3\x89t\xc3\xa9\" & <> A")));
}

TEST (UntrustedXml, RefusesWhatTheParserCannotReadSafely)
{
    const struct
    {
        const char* name;
        juce::String text;
    } rows[] = {
        { "a DTD", "<!DOCTYPE a [<!ENTITY x \"y\">]><a>&x;</a>" },
        { "a DTD in lower case", "<!doctype a><a/>" },
        { "an entity without a DTD", "<a><!ENTITY x \"y\"></a>" },
        { "an external DTD", "<!DOCTYPE a SYSTEM \"settings.xml\"><a/>" },
        { "65 levels deep", nested (65) },
        { "100000 levels deep, never closed", juce::String::repeatedString ("<a>", 100000) },
        { "levels hidden from a naive count by a quoted close tag",
          juce::String::repeatedString ("<a b=\"</a>\">", 100) },
        { "levels hidden from a naive count by a commented close tag",
          juce::String::repeatedString ("<a><!--</a>-->", 100) },
        { "a processing instruction before text, which the parser would read for ever", "<a><?p?>text</a>" },
        { "the same behind white space", "<a>x <?p?>  text</a>" },
        { "an entity that is markup", "<a>&<b><b>;</a>" },
        { "text ending inside a hexadecimal reference", "<a b=\"&#x" },
        { "text ending inside a hexadecimal reference with digits", "<a>&#x1F60" },
        { "text that is not UTF-8", rawText ("<a b=\"\xff\"/>") },
        { "a sequence cut short", rawText ("<a><!-- \xf0-->") },
        // The framework's own check lets these through; its text handling then writes past the end
        // of a buffer for the overlong forms.
        { "an overlong \"r\"", rawText ("<a b=\"\xc1\xb2\"/>") },
        { "64 overlong pairs", rawText ((std::string ("<a b=\"") + repeated ("\xc1\xb2", 64) + "\"/>").c_str()) },
        { "an overlong zero", rawText ("<a b=\"\xc0\x80\"/>") },
        { "an overlong four-byte form", rawText ("<a b=\"\xf0\x80\x80\xaf\"/>") },
        { "a surrogate", rawText ("<a b=\"\xed\xa0\x80\"/>") },
        { "above U+10FFFF", rawText ("<a b=\"\xf4\x90\x80\x80\"/>") },
    };
    for (const auto& row : rows)
        EXPECT_EQ (kelvra::parseUntrustedXml (row.text), nullptr) << row.name;

    EXPECT_TRUE (kelvra::declaresDtdOrEntities ("<!DocType a>"));
    EXPECT_FALSE (kelvra::declaresDtdOrEntities ("<a doctype=\"entity\"/>"));
}

// Bytes from outside: checked for strict UTF-8 up to the first zero byte, where the text ends as
// it does for the parser, and never read beyond it.
TEST (UntrustedXml, BytesAreTextUpToTheirFirstZero)
{
    const struct
    {
        const char* name;
        std::string bytes;
        bool parsed;
    } rows[] = {
        { "a text without a zero", "<a b=\"\xc3\xa9\"/>", true },
        { "a text and its closing zero", allBytes ("<a/>\0"), true },
        { "bytes that are not UTF-8 behind the zero", allBytes ("<a/>\0\xc1\xb2\xff"), true },
        { "an overlong form before the zero", allBytes ("<a b=\"\xc1\xb2\"/>\0"), false },
        { "a sequence the zero cuts short", allBytes ("<a/>\xc3\0\xa9"), false },
        { "a zero first", allBytes ("\0<a/>"), false },
    };
    for (const auto& row : rows)
        EXPECT_EQ (kelvra::parseUntrustedXml (row.bytes.data(), row.bytes.size()) != nullptr, row.parsed) << row.name;

    EXPECT_EQ (kelvra::parseUntrustedXml (nullptr, 0), nullptr);
}

// An empty file reaches the parser as a buffer of no bytes, which must not be read at all.
TEST (UntrustedXml, NoBytesAreNoDocument)
{
    const auto* bytes = new char[1] {};
    std::unique_ptr<const char[]> owner (bytes);
    EXPECT_EQ (kelvra::parseUntrustedXml (bytes + 1, 0), nullptr);
    EXPECT_EQ (kelvra::parseUntrustedXml (bytes, 1), nullptr);
}

// Texts the framework's parser finishes on: ours must give the very same elements, attributes
// and text, odd and broken forms included, since files written or edited for older builds were
// read by it.
TEST (UntrustedXml, ReadsWhatItAcceptsAsTheFrameworksParserDoes)
{
    const char* const cases[] = {
        "<a/>",
        "<a b=\"1\" c='2'/>",
        "<a b=\"1\" b=\"2\"/>",
        "<a b=\"x&\"/>",
        "<a b=\"x&",
        "<a b=c d=\"1\"/>",
        "<a b=\"&#1a;&#;&#x41 z&#xZ;&#0;&#0000000000001;\"/>",
        "<a b=\"&foo;&bar\"/>",
        "<a b=\"&foo\" c=\"x;\"/>",
        "<a>&x&y;z&w</a>",
        "<a>&x;&y</a>&z;",
        "<a>&x</a><!-- ; -->",
        "<a><b></b </a>",
        "<a><b><c></d",
        "<a> <!-- c --> x <!-- d --> <b/></a>",
        "<a><b><!-- c</b></a>",
        "<a><b><?p</b></a>",
        "<a>  </a>",
        "<a> t &amp; u\r\nv\rw </a>",
        "<a>&#x20;&#32;</a>",
        "<a>&foo;</a>",
        "<a><b/><c>x</c><d><e/></d></a>",
        "<a><!-- c -->x<!-- d --><b/></a>",
        "<a><![CDATA[ <b> & ]]>tail</a>",
        "<a></b>x",
        "<a><b></a>",
        "<a><b",
        "<a>x",
        "<a><",
        "< a/>",
        "<a\n  b = \"1\"\n/>",
        "<?xml version=\"1.0\"?>\n<!-- lead -->\n<a/>trailing <b/>",
        "x<a/>",
        "",
        "   ",
        "<a b=\"1\" !/>",
        "<a b \"1\"/>",
        "<a:b c.d=\"1\" e-f='2'/>",
        "<\xc3\xa9l\xc3\xa9 \xc3\xa9=\"\xe2\x9c\x93\"/>",
    };
    for (const auto* text : cases)
    {
        const auto document = juce::String::fromUTF8 (text);
        EXPECT_EQ (layoutOf (kelvra::parseUntrustedXml (document)), layoutOf (juce::XmlDocument::parse (document)))
            << text;
    }

    // Many more, made at random of the pieces that the readers treat apart. Processing
    // instructions stay out of elements and "&" out of the way of "<": the framework's parser
    // never finishes on the one and reads the other as markup, and the reader refuses both.
    const char* const pieces[] = {
        "<a",
        "<b",
        "<c:d",
        "</a>",
        "</b>",
        ">",
        "/>",
        " ",
        "\n",
        "\r\n",
        "\r",
        "\t",
        "x",
        "\xc3\xa9",
        "=",
        "\"",
        "'",
        "&amp;",
        "&QUOT;",
        "&#65;",
        "&#x42;",
        "&#;",
        "&#x;",
        "&#1x;",
        "&foo;",
        "&",
        ";",
        "<!-- c -->",
        "<![CDATA[d&]]>",
        "b=\"v\"",
        "b='w'",
        "e=\"&lt;&gt;\"",
        "f=\"a&#10;b\"",
        "<",
        "!",
        "]]>",
        "-->",
    };
    juce::Random random (20261214);
    int compared = 0;
    for (int round = 0; round < 20000; ++round)
    {
        juce::String document;
        const auto count = 1 + random.nextInt (24);
        for (int i = 0; i < count; ++i)
            document += juce::String::fromUTF8 (pieces[random.nextInt ((int) std::size (pieces))]);
        if (document.contains ("&<") || document.endsWith ("&#x"))
            continue;
        ++compared;
        ASSERT_EQ (layoutOf (kelvra::parseUntrustedXml (document)), layoutOf (juce::XmlDocument::parse (document)))
            << document;
    }
    EXPECT_GT (compared, 15000);

    // Where the framework's parser would make text that is no UTF-8 of a number that is no
    // character, the reader puts the replacement character.
    const auto odd = kelvra::parseUntrustedXml ("<a b=\"&#55296;|&#x110000;|&#99999999999;\"/>");
    ASSERT_NE (odd, nullptr);
    EXPECT_EQ (odd->getStringAttribute ("b"), juce::String::fromUTF8 ("\xef\xbf\xbd|\xef\xbf\xbd|\xef\xbf\xbd"));
}

// Shapes of text that the framework's parser takes time for that grows faster than the text: one
// value of many escaped characters (it copies the whole value again for each of them), and text
// that makes it look ahead through the rest of the document again and again (an entity without
// its ";" asks at every "&", and a closing tag, comment or instruction without its end is asked
// for at every level it closes). Host states and settings files of a few megabytes, and a preset
// file at its 1 MiB limit, took it minutes. The bound is only a guard against that, far above what
// the reader takes even in a sanitizer build; the benchmark shows the growth.
TEST (UntrustedXml, ReadingTimeGrowsWithTheTextAlone)
{
    constexpr int kEscapes = 4 * 1024 * 1024;
    constexpr int kPresetLimit = 1024 * 1024;
    constexpr double kHangGuardSeconds = 30.0;
    const auto deep = [] (const juce::String& inside)
    { return juce::String::repeatedString ("<a>", kelvra::kMaxXmlNestingDepth) + inside; };
    const auto subText = [] (const juce::XmlElement& xml) { return xml.getAllSubText().length(); };
    const struct
    {
        const char* name;
        juce::String text;
        std::function<int (const juce::XmlElement&)> lengthRead; // null: the text is refused
        int expectedLength;
    } rows[] = {
        { "an attribute", "<a v=\"" + juce::String::repeatedString ("&amp;", kEscapes) + "\"/>",
          [] (const juce::XmlElement& xml) { return xml.getStringAttribute ("v").length(); }, kEscapes },
        { "text", "<a>" + juce::String::repeatedString ("x&lt;", kEscapes / 2) + "</a>", subText, kEscapes },
        { "many children", "<a>" + juce::String::repeatedString ("<b/>", kEscapes / 4) + "</a>",
          [] (const juce::XmlElement& xml) { return xml.getNumChildElements(); }, kEscapes / 4 },
        // Refused, as the framework's parser refuses it, once it has looked ahead for the ";".
        { "entities without a \";\" at the preset file limit",
          "<a>" + juce::String::repeatedString ("&a", kPresetLimit / 2 - 4) + "</a>", nullptr, 0 },
        { "a closing tag without its end", deep ("</a" + juce::String::repeatedString ("x", kPresetLimit)), subText,
          0 },
        { "a comment without its end", deep ("<!--" + juce::String::repeatedString ("x", kPresetLimit)), nullptr, 0 },
        { "an instruction without its end", deep ("<?" + juce::String::repeatedString ("x", kPresetLimit)), nullptr,
          0 },
    };
    for (const auto& row : rows)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto xml = kelvra::parseUntrustedXml (row.text);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (row.lengthRead == nullptr)
        {
            EXPECT_EQ (xml, nullptr) << row.name;
        }
        else
        {
            ASSERT_NE (xml, nullptr) << row.name;
            EXPECT_EQ (row.lengthRead (*xml), row.expectedLength) << row.name;
        }
        EXPECT_LT (took.count(), kHangGuardSeconds) << row.name;
    }

    // Attributes are looked through one by one: an element with thousands is not one of ours.
    juce::String many ("<a");
    for (int i = 0; i < 257; ++i)
        many << " n" << i << "=\"\"";
    EXPECT_EQ (kelvra::parseUntrustedXml (many + "/>"), nullptr);
    EXPECT_NE (kelvra::parseUntrustedXml (many.upToLastOccurrenceOf (" n256", false, false) + "/>"), nullptr);
}

// The reader for XML from outside: what it parses, and what it refuses before the framework's
// parser could hang, recurse without bound or read past the end of the text.

#include "state/UntrustedXml.h"
#include "tests/support/Texts.h"

#include <gtest/gtest.h>

#include <cstring>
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

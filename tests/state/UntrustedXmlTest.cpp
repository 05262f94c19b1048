// The reader for XML from outside: what it parses, and what it refuses before the framework's
// parser could hang, recurse without bound or read past the end of the text.

#include "state/UntrustedXml.h"

#include <gtest/gtest.h>

#include <cstring>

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
    };
    for (const auto& row : rows)
        EXPECT_EQ (kelvra::parseUntrustedXml (row.text), nullptr) << row.name;

    EXPECT_TRUE (kelvra::declaresDtdOrEntities ("<!DocType a>"));
    EXPECT_FALSE (kelvra::declaresDtdOrEntities ("<a doctype=\"entity\"/>"));
}

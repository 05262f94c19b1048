#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

// XML that comes from outside the plug-in: preset files other people made, the host state blocks
// that projects carry and the settings file that anyone may edit. The framework's parser (JUCE
// 7.0.5) trusts its input: it expands entities without limit and loads external ones from files
// beside a document, recurses once per level of nesting, never finishes on a processing
// instruction followed by text inside an element, steps past the end of a text that ends inside
// a hexadecimal character reference, and copies a value again for each escaped character in it.
// Its String, made from bytes with overlong UTF-8 forms, writes past the end of its own buffer.
// Neither of our formats needs any of that, so such input is refused before a String is made,
// and what is accepted is read by a reader of our own that gives what the framework's parser
// gives, without recursing and in time that grows with the text alone.
namespace kelvra
{
// Far deeper than anything we write (a state block nests three levels, a preset file one) and
// far shallower than what would exhaust the stack of a host's thread.
constexpr int kMaxXmlNestingDepth = 64;

// True when the text holds a DOCTYPE or ENTITY declaration, in any letter case.
bool declaresDtdOrEntities (const juce::String& text);

// The parsed document, or null when the bytes are not XML or are refused: the text is not strict
// UTF-8 (isStrictUtf8; checked before any String is made of it), declares a DTD or entities, has
// an "&" directly before a "<" (which the framework's parser would read as markup), ends inside a
// hexadecimal character reference, nests elements deeper than kMaxXmlNestingDepth, gives one
// element more attributes than any of ours holds, or would keep the framework's parser from ever
// finishing.
//
// The text ends at the first zero byte, or with the bytes when they hold none: the parser reads
// no further, and what lies behind a zero is neither checked nor made into text. A host state
// block puts a zero behind its text, and a format layer may put its own data behind that.
//
// Read from the text alone: nothing in it can make the reader fetch another file.
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* bytes, size_t size);

// The same for a text already held as a String, up to its first zero character. Bytes from
// outside go to the entry above, before a String is made of them.
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text);
} // namespace kelvra

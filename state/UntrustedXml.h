#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// XML that comes from outside the plug-in: preset files other people made and the host state
// blocks that projects carry. The framework's parser (JUCE 7.0.5) trusts its input: it expands
// entities without limit and loads external ones from files beside a document, recurses once per
// level of nesting, never finishes on a processing instruction followed by text inside an
// element, and steps past the end of a text that is not valid UTF-8 or that ends inside a
// hexadecimal character reference. Neither of our formats needs any of that, so such texts are
// refused before the parser sees them.
namespace kelvra
{
// Far deeper than anything we write (a state block nests three levels, a preset file one) and
// far shallower than what would exhaust the stack of a host's thread.
constexpr int kMaxXmlNestingDepth = 64;

// True when the text holds a DOCTYPE or ENTITY declaration, in any letter case.
bool declaresDtdOrEntities (const juce::String& text);

// The parsed document, or null when the text is not XML or is refused: it declares a DTD or
// entities, is not valid UTF-8, has an "&" directly before a "<" (which the parser would read
// as markup), ends inside a hexadecimal character reference, nests elements deeper than
// kMaxXmlNestingDepth, or would keep the parser from ever finishing. Only the text up to its
// first zero character counts, as for the parser. Parsed from the text alone, so the parser
// has no folder to resolve anything against.
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text);
} // namespace kelvra

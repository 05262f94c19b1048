#include "state/UntrustedXml.h"

#include "state/StrictUtf8.h"

#include <cstring>

namespace kelvra
{
namespace
{
using Text = juce::CharPointer_UTF8;
using Ascii = juce::CharPointer_ASCII;

// At most this many hexadecimal digits make up a character reference for the parser.
constexpr int kMaxHexReferenceDigits = 8;
constexpr int kMaxDecimalReferenceDigits = 12;

// Whether the text ends in "&#x" and up to eight hexadecimal digits: the parser's reading of a
// reference there steps over the terminating zero and on into whatever memory follows.
bool endsInsideHexReference (const juce::String& whole)
{
    // Only a reference within the last few characters can be unfinished, so only those are
    // searched: a large text costs no more than a small one.
    constexpr int kReferenceStart = 3; // "&#x"
    const auto text = whole.getLastCharacters (kReferenceStart + kMaxHexReferenceDigits);
    const auto reference = juce::jmax (text.lastIndexOf ("&#x"), text.lastIndexOf ("&#X"));
    if (reference < 0)
        return false;
    const auto digits = text.substring (reference + kReferenceStart);
    return digits.length() <= kMaxHexReferenceDigits && digits.containsOnly ("0123456789abcdefABCDEF");
}

// Follows the framework's reader step for step over a text, without building anything and
// without recursing, to learn how deep the reader's recursion would go and whether it would
// finish at all. Every move here is the reader's own move on the same character pointer, so the
// two keep to the same place in the text. Only for valid UTF-8 without a DTD, without "&<" and
// not ending inside a hexadecimal reference: those the reader cannot be followed through.
class ReaderProbe
{
public:
    explicit ReaderProbe (Text text)
        : input (text)
    {
    }

    // True when the reader would nest deeper than the limit or never finish.
    bool refuses (int depthLimit)
    {
        if (input.isEmpty())
            return false;

        // The header: white space, comments and processing instructions, the declaration among
        // them. A DTD cannot follow; it was refused.
        skipNextWhiteSpace();

        int depth = 0;
        bool readingElement = true;
        for (;;)
        {
            if (readingElement)
            {
                switch (readNextElement())
                {
                    case Element::open:
                        if (++depth > depthLimit)
                            return true;
                        break;
                    case Element::closed:
                        if (depth == 0)
                            return false;
                        break;
                    case Element::none:
                        // The children loop that asked for it ends; so does its element.
                        if (depth == 0 || --depth == 0)
                            return false;
                        break;
                }
                readingElement = false;
                continue;
            }

            switch (readChild())
            {
                case Child::element:
                    readingElement = true;
                    break;
                case Child::end:
                    if (--depth == 0)
                        return false;
                    break;
                case Child::more:
                    break;
                case Child::stuck:
                    return true;
            }
        }
    }

private:
    // What reading an element gave: nothing, an element without children, or an element
    // whose children follow.
    enum class Element
    {
        none,
        closed,
        open
    };

    // What one turn of an element's children loop found.
    enum class Child
    {
        element, // a child element starts here
        end,     // the loop ends: a closing tag, the end of the text or an error
        more,    // text, a comment or a CDATA section was read; the loop goes on
        stuck    // the loop would go round for ever without moving
    };

    static bool isNameCharacter (juce::juce_wchar c)
    {
        constexpr juce::juce_wchar kFirstNonTableCharacter = 160;
        if (c >= kFirstNonTableCharacter)
            return juce::CharacterFunctions::isLetterOrDigit (c);
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == ':' || c == '.';
    }

    static Text endOfName (Text p)
    {
        while (isNameCharacter (*p))
            ++p;
        return p;
    }

    juce::juce_wchar readNextChar()
    {
        const auto c = input.getAndAdvance();
        if (c == 0)
        {
            outOfData = true;
            --input;
        }
        return c;
    }

    // White space, comments and processing instructions.
    void skipNextWhiteSpace()
    {
        for (;;)
        {
            input.incrementToEndOfWhitespace();
            if (input.isEmpty())
            {
                outOfData = true;
                return;
            }
            if (*input != '<')
                return;

            if (input[1] == '!' && input[2] == '-' && input[3] == '-')
            {
                input += 4;
                const auto close = input.indexOf (Ascii ("-->"));
                if (close < 0)
                {
                    outOfData = true;
                    return;
                }
                input += close + 3;
                continue;
            }
            if (input[1] == '?')
            {
                input += 2;
                const auto close = input.indexOf (Ascii ("?>"));
                if (close < 0)
                {
                    outOfData = true;
                    return;
                }
                input += close + 2;
                continue;
            }
            return;
        }
    }

    void skipEntity()
    {
        ++input;
        if (input.compareIgnoreCaseUpTo (Ascii ("amp;"), 4) == 0)
            input += 4;
        else if (input.compareIgnoreCaseUpTo (Ascii ("quot;"), 5) == 0 ||
                 input.compareIgnoreCaseUpTo (Ascii ("apos;"), 5) == 0)
            input += 5;
        else if (input.compareIgnoreCaseUpTo (Ascii ("lt;"), 3) == 0 ||
                 input.compareIgnoreCaseUpTo (Ascii ("gt;"), 3) == 0)
            input += 3;
        else if (*input == '#')
        {
            ++input;
            if (*input == 'x' || *input == 'X')
            {
                ++input;
                int digits = 0;
                while (input[0] != ';')
                {
                    if (juce::CharacterFunctions::getHexDigitValue (input[0]) < 0 || ++digits > kMaxHexReferenceDigits)
                        break;
                    ++input;
                }
                ++input;
            }
            else if (input[0] >= '0' && input[0] <= '9')
            {
                int digits = 0;
                for (;;)
                {
                    const auto c = input[0];
                    if (c == 0)
                        return;
                    if (c == ';' || ++digits > kMaxDecimalReferenceDigits)
                        break;
                    ++input;
                }
                ++input;
            }
        }
        else
        {
            const auto semicolon = input.indexOf ((juce::juce_wchar) ';');
            if (semicolon < 0)
                outOfData = true;
            else
                input += semicolon + 1;
        }
    }

    void skipQuotedString()
    {
        const auto quote = readNextChar();
        while (!outOfData)
        {
            const auto c = readNextChar();
            if (c == quote)
                return;
            --input;

            if (c == '&')
            {
                skipEntity();
                continue;
            }
            for (;;)
            {
                const auto character = *input;
                if (character == quote)
                {
                    ++input;
                    return;
                }
                if (character == '&')
                    break;
                if (character == 0)
                {
                    outOfData = true;
                    break;
                }
                ++input;
            }
        }
    }

    Element readNextElement()
    {
        skipNextWhiteSpace();
        if (outOfData || *input != '<')
            return Element::none;

        ++input;
        auto end = endOfName (input);
        if (end == input)
        {
            skipNextWhiteSpace();
            end = endOfName (input);
            if (end == input)
                return Element::none;
        }
        input = end;

        for (;;)
        {
            skipNextWhiteSpace();
            const auto c = *input;
            if (c == '/' && input[1] == '>')
            {
                input += 2;
                return Element::closed;
            }
            if (c == '>')
            {
                ++input;
                return Element::open;
            }
            if (!isNameCharacter (c))
                return Element::closed;

            input = endOfName (input);
            skipNextWhiteSpace();
            if (readNextChar() != '=')
                return Element::closed;
            skipNextWhiteSpace();
            if (*input != '"' && *input != '\'')
                return Element::closed;
            skipQuotedString();
        }
    }

    Child readChild()
    {
        const auto before = input;
        skipNextWhiteSpace();
        if (outOfData)
            return Child::end;

        if (*input == '<')
        {
            if (input[1] == '/')
            {
                const auto close = input.indexOf ((juce::juce_wchar) '>');
                if (close >= 0)
                    input += close + 1;
                return Child::end;
            }
            if (input[1] == '!' && juce::CharacterFunctions::compareUpTo (input + 2, Ascii ("[CDATA["), 7) == 0)
            {
                input += 9;
                for (;;)
                {
                    const auto c = *input;
                    if (c == 0)
                    {
                        outOfData = true;
                        break;
                    }
                    if (c == ']' && input[1] == ']' && input[2] == '>')
                    {
                        input += 3;
                        break;
                    }
                    ++input;
                }
                return Child::more;
            }
            return Child::element;
        }

        // Text: the reader goes back to before the white space it skipped and reads from there.
        // When that lands on a processing instruction it reads nothing, and its next turn finds
        // the very same place again.
        input = before;
        for (;;)
        {
            const auto c = *input;
            if (c == '<')
            {
                if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                {
                    input += 4;
                    const auto close = input.indexOf (Ascii ("-->"));
                    if (close < 0)
                    {
                        outOfData = true;
                        return Child::end;
                    }
                    input += close + 3;
                    continue;
                }
                break;
            }
            if (c == 0)
            {
                outOfData = true;
                return Child::end;
            }
            if (c == '&')
            {
                // No entity can be markup here: "&<" was refused.
                skipEntity();
                continue;
            }
            for (;; ++input)
            {
                auto next = *input;
                if (next == '\r')
                {
                    next = '\n';
                    if (input[1] == '\n')
                        continue;
                }
                if (next == '<' || next == '&')
                    break;
                if (next == 0)
                {
                    outOfData = true;
                    return Child::end;
                }
            }
        }
        return input == before ? Child::stuck : Child::more;
    }

    Text input;
    bool outOfData = false;
};
} // namespace

bool declaresDtdOrEntities (const juce::String& text)
{
    // Both declarations begin "<!", which has no other letter case: only where that stands does
    // the rest need comparing, so a large file costs one plain search instead of two that fold
    // the case of every character.
    for (auto p = text.getCharPointer();;)
    {
        const auto found = p.indexOf (Ascii ("<!"));
        if (found < 0)
            return false;
        p += found + 2;
        if (p.compareIgnoreCaseUpTo (Ascii ("DOCTYPE"), 7) == 0 || p.compareIgnoreCaseUpTo (Ascii ("ENTITY"), 6) == 0)
            return true;
    }
}

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* bytes, size_t size)
{
    if (bytes == nullptr)
        return nullptr;

    // What the parser would read: the bytes up to the first zero.
    const auto* zero = static_cast<const char*> (std::memchr (bytes, 0, size));
    const auto* const end = zero != nullptr ? zero : bytes + size;
    // No text is no document; the framework would read a byte of it to find that out.
    if (end == bytes)
        return nullptr;
    if (!isStrictUtf8 (bytes, static_cast<size_t> (end - bytes)))
        return nullptr;

    // Copied byte for byte between the two pointers; only valid text is ever decoded.
    const juce::String text { Text (bytes), Text (end) };
    if (declaresDtdOrEntities (text) || text.contains ("&<") || endsInsideHexReference (text) ||
        ReaderProbe (text.getCharPointer()).refuses (kMaxXmlNestingDepth))
        return nullptr;

    return juce::XmlDocument::parse (text);
}

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    return parseUntrustedXml (bytes, std::strlen (bytes));
}
} // namespace kelvra

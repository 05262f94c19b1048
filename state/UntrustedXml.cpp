#include "state/UntrustedXml.h"

#include "state/StrictUtf8.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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

// The attributes an element may hold. Ours hold at most 46 (a preset file's root); each one
// added looks through those before it, so thousands on one element would take long enough to
// stall the host.
constexpr int kMaxAttributesPerElement = 256;

// Reads a document as the framework's reader reads it, step for step over the same text and
// with the same results, but building what it reads in time that grows with the text alone,
// without recursing and without ever reading past the text's end. The framework's reader grows
// an attribute's value by one piece at a time, each of which copies all of it again, and appends
// each child by walking the children before it: a value full of escaped characters took it
// seconds per megabyte. Every move here is the framework reader's own move on the same character
// pointer, so the two keep to the same place in the text and give the same elements, attributes
// and text. Only for valid UTF-8 without a DTD, without "&<" and not ending inside a hexadecimal
// reference: those the framework's reader cannot be followed through.
class Reader
{
public:
    explicit Reader (Text text)
        : input (text)
    {
    }

    // The document's element; null where the framework's reader gives none or fails, and where
    // it would nest deeper than the limit, never finish, or an element holds more attributes than
    // any of ours.
    std::unique_ptr<juce::XmlElement> read (int depthLimit)
    {
        if (input.isEmpty())
            return nullptr;

        // The header: white space, comments and processing instructions, the declaration among
        // them. A DTD cannot follow; it was refused.
        skipNextWhiteSpace();

        auto root = readElement();
        if (refused || root.element == nullptr)
            return nullptr;

        std::vector<Open> open;
        if (root.open)
            open.push_back ({ std::move (root.element), {} });
        while (!open.empty())
        {
            if ((int) open.size() > depthLimit)
                return nullptr;

            const auto child = readChild (open.back().children);
            if (refused || child == Child::stuck)
                return nullptr;
            if (child == Child::more)
                continue;
            if (child == Child::element)
            {
                auto head = readElement();
                if (refused)
                    return nullptr;
                if (head.element != nullptr && head.open)
                {
                    open.push_back ({ std::move (head.element), {} });
                    continue;
                }
                if (head.element != nullptr)
                {
                    open.back().children.push_back (std::move (head.element));
                    continue;
                }
                // Nothing read: the element's children end here, as at its closing tag.
            }

            auto finished = close (std::move (open.back()));
            open.pop_back();
            if (open.empty())
                root.element = std::move (finished);
            else
                open.back().children.push_back (std::move (finished));
        }

        // The framework's reader goes on after an error, and its last error decides: one it
        // carries on from (an unknown entity, say) clears an earlier one it does not.
        return errorOccurred ? nullptr : std::move (root.element);
    }

private:
    // An element whose children are being read.
    struct Open
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    // What reading an element gave: nothing, or an element whose children follow (open) or not.
    struct Head
    {
        std::unique_ptr<juce::XmlElement> element;
        bool open = false;
    };

    // What one turn of an element's children loop found.
    enum class Child
    {
        element, // a child element starts here
        end,     // the loop ends: a closing tag, the end of the text or an error
        more,    // text, a comment or a CDATA section was read; the loop goes on
        stuck    // the loop would go round for ever without moving
    };

    // The element with its children, each put in front of those after it: appending walks them all.
    static std::unique_ptr<juce::XmlElement> close (Open&& finished)
    {
        for (auto child = finished.children.rbegin(); child != finished.children.rend(); ++child)
            finished.element->prependChildElement (child->release());
        return std::move (finished.element);
    }

    // Where a piece of markup next starts in the text, remembered. The reader looks ahead for the
    // end of a comment, of a processing instruction, of a closing tag and of an entity's name,
    // and may ask again from within a stretch it has already looked through: it reads on after an
    // entity without its ";" and asks again at the next "&", and a closing tag without its ">" is
    // looked for again at each level it closes. What one search found holds for every point
    // between where it began and what it found (the end of the text, when it found nothing), so
    // no stretch is looked through again and again. The markup is ASCII, which UTF-8 holds only
    // as itself: finding its bytes finds its characters.
    class NextMarkup
    {
    public:
        explicit NextMarkup (const char* markupToFind)
            : markup (markupToFind)
        {
        }

        // Where the markup first starts at or after this point, or null when it does not.
        const char* from (Text at)
        {
            const auto* point = at.getAddress();
            if (searchedFrom == nullptr || point < searchedFrom || (found != nullptr && point > found))
            {
                searchedFrom = point;
                found = std::strstr (point, markup);
            }
            return found;
        }

    private:
        const char* const markup;
        const char* searchedFrom = nullptr;
        const char* found = nullptr;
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

    static void appendBytes (std::string& out, Text start, Text end)
    {
        out.append (start.getAddress(), static_cast<size_t> (end.getAddress() - start.getAddress()));
    }

    // A character as the reader's text would hold it: nothing for a zero, and in place of what is
    // no character at all (a surrogate, a number beyond U+10FFFF) the replacement character,
    // where the framework's text would hold bytes that are not UTF-8.
    static void appendCharacter (std::string& out, juce::juce_wchar c)
    {
        constexpr auto kFirstSurrogate = 0xd800u;
        constexpr auto kLastSurrogate = 0xdfffu;
        constexpr auto kLastCharacter = 0x10ffffu;
        constexpr juce::juce_wchar kReplacement = 0xfffd;

        const auto code = static_cast<std::uint32_t> (c);
        if (code == 0)
            return;
        if (code > kLastCharacter || (code >= kFirstSurrogate && code <= kLastSurrogate))
            c = kReplacement;

        char bytes[8] {};
        juce::CharPointer_UTF8 writer (bytes);
        writer.write (c);
        out.append (bytes, static_cast<size_t> (writer.getAddress() - bytes));
    }

    static juce::String textOf (const std::string& bytes)
    {
        return juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size()));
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
                const auto* close = commentEnd.from (input);
                if (close == nullptr)
                {
                    outOfData = true;
                    return;
                }
                input = Text (close + 3);
                continue;
            }
            if (input[1] == '?')
            {
                input += 2;
                const auto* close = instructionEnd.from (input);
                if (close == nullptr)
                {
                    outOfData = true;
                    return;
                }
                input = Text (close + 2);
                continue;
            }
            return;
        }
    }

    void readEntity (std::string& out)
    {
        ++input;
        if (input.compareIgnoreCaseUpTo (Ascii ("amp;"), 4) == 0)
        {
            input += 4;
            out += '&';
        }
        else if (input.compareIgnoreCaseUpTo (Ascii ("quot;"), 5) == 0)
        {
            input += 5;
            out += '"';
        }
        else if (input.compareIgnoreCaseUpTo (Ascii ("apos;"), 5) == 0)
        {
            input += 5;
            out += '\'';
        }
        else if (input.compareIgnoreCaseUpTo (Ascii ("lt;"), 3) == 0)
        {
            input += 3;
            out += '<';
        }
        else if (input.compareIgnoreCaseUpTo (Ascii ("gt;"), 3) == 0)
        {
            input += 3;
            out += '>';
        }
        else if (*input == '#')
        {
            std::int64_t code = 0;
            ++input;
            if (*input == 'x' || *input == 'X')
            {
                ++input;
                int digits = 0;
                while (input[0] != ';')
                {
                    const auto digit = juce::CharacterFunctions::getHexDigitValue (input[0]);
                    if (digit < 0 || ++digits > kMaxHexReferenceDigits)
                    {
                        errorOccurred = false;
                        break;
                    }
                    code = (code << 4) | digit;
                    ++input;
                }
                // The framework's reader steps over whatever ended the reference, the end of the
                // text too; a text ending there was refused.
                if (!input.isEmpty())
                    ++input;
            }
            else if (input[0] >= '0' && input[0] <= '9')
            {
                int digits = 0;
                for (;;)
                {
                    const auto c = input[0];
                    if (c == 0)
                    {
                        errorOccurred = false;
                        return;
                    }
                    if (c == ';')
                        break;
                    if (++digits > kMaxDecimalReferenceDigits)
                    {
                        errorOccurred = false;
                        break;
                    }
                    code = code * 10 + ((int) c - '0');
                    ++input;
                }
                ++input;
            }
            else
            {
                errorOccurred = false;
                out += '&';
                return;
            }
            appendCharacter (out, static_cast<juce::juce_wchar> (code));
        }
        else
        {
            // A name the reader does not know stands for itself, without "&" and ";".
            const auto* semicolon = entityEnd.from (input);
            if (semicolon == nullptr)
            {
                outOfData = true;
                out += '&';
            }
            else
            {
                appendBytes (out, input, Text (semicolon));
                input = Text (semicolon + 1);
                errorOccurred = false;
            }
        }
    }

    juce::String readQuotedString()
    {
        std::string value;
        const auto quote = readNextChar();
        while (!outOfData)
        {
            const auto c = readNextChar();
            if (c == quote)
                break;
            --input;

            if (c == '&')
            {
                readEntity (value);
                continue;
            }
            const auto start = input;
            for (;;)
            {
                const auto character = *input;
                if (character == quote)
                {
                    appendBytes (value, start, input);
                    ++input;
                    return textOf (value);
                }
                if (character == '&')
                {
                    appendBytes (value, start, input);
                    break;
                }
                if (character == 0)
                {
                    errorOccurred = true;
                    outOfData = true;
                    break;
                }
                ++input;
            }
        }
        return textOf (value);
    }

    // An attribute the element does not have yet; of two of one name the first counts, as it does
    // for the framework's element. False past the attributes any element of ours holds.
    static bool addAttribute (juce::XmlElement& element, const juce::String& name, const juce::String& value)
    {
        if (element.hasAttribute (name))
            return true;
        if (element.getNumAttributes() >= kMaxAttributesPerElement)
            return false;
        element.setAttribute (name, value);
        return true;
    }

    Head readElement()
    {
        skipNextWhiteSpace();
        if (outOfData || *input != '<')
            return {};

        ++input;
        auto end = endOfName (input);
        if (end == input)
        {
            skipNextWhiteSpace();
            end = endOfName (input);
            if (end == input)
            {
                errorOccurred = true;
                return {};
            }
        }

        Head head;
        head.element = std::make_unique<juce::XmlElement> (juce::String (input, end));
        input = end;

        for (;;)
        {
            skipNextWhiteSpace();
            const auto c = *input;
            if (c == '/' && input[1] == '>')
            {
                input += 2;
                return head;
            }
            if (c == '>')
            {
                ++input;
                head.open = true;
                return head;
            }
            if (!isNameCharacter (c))
            {
                // Something else than an attribute: an error, unless the text has run out.
                if (!outOfData)
                    errorOccurred = true;
                return head;
            }

            const auto nameStart = input;
            input = endOfName (input);
            const juce::String name (nameStart, input);
            skipNextWhiteSpace();
            if (readNextChar() != '=')
            {
                errorOccurred = true;
                return head;
            }
            skipNextWhiteSpace();
            if (*input != '"' && *input != '\'')
                return head; // the element ends here, without children
            if (!addAttribute (*head.element, name, readQuotedString()))
            {
                refused = true;
                return {};
            }
        }
    }

    Child readChild (std::vector<std::unique_ptr<juce::XmlElement>>& children)
    {
        const auto before = input;
        skipNextWhiteSpace();
        if (outOfData)
        {
            errorOccurred = true; // the text ends inside an element
            return Child::end;
        }

        if (*input == '<')
        {
            if (input[1] == '/')
            {
                if (const auto* close = tagEnd.from (input))
                    input = Text (close + 1);
                return Child::end;
            }
            if (input[1] == '!' && juce::CharacterFunctions::compareUpTo (input + 2, Ascii ("[CDATA["), 7) == 0)
            {
                input += 9;
                const auto start = input;
                for (;;)
                {
                    const auto c = *input;
                    if (c == 0)
                    {
                        errorOccurred = true;
                        outOfData = true;
                        return Child::more;
                    }
                    if (c == ']' && input[1] == ']' && input[2] == '>')
                    {
                        children.emplace_back (juce::XmlElement::createTextElement (juce::String (start, input)));
                        input += 3;
                        return Child::more;
                    }
                    ++input;
                }
            }
            return Child::element;
        }

        // Text: the reader goes back to before the white space it skipped and reads from there.
        // When that lands on a processing instruction it reads nothing, and its next turn finds
        // the very same place again.
        input = before;
        std::string text;
        bool worthKeeping = false; // white space alone is left out
        for (;;)
        {
            const auto c = *input;
            if (c == '<')
            {
                if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                {
                    input += 4;
                    const auto* close = commentEnd.from (input);
                    if (close == nullptr)
                        return runOutOfText();
                    input = Text (close + 3);
                    continue;
                }
                break;
            }
            if (c == 0)
                return runOutOfText();
            if (c == '&')
            {
                // No entity can be markup here: "&<" was refused.
                std::string entity;
                readEntity (entity);
                worthKeeping = worthKeeping || textOf (entity).containsNonWhitespaceChars();
                text += entity;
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
                    return runOutOfText();
                appendCharacter (text, next);
                worthKeeping = worthKeeping || !juce::CharacterFunctions::isWhitespace (next);
            }
        }

        if (worthKeeping)
            children.emplace_back (juce::XmlElement::createTextElement (textOf (text)));
        return input == before ? Child::stuck : Child::more;
    }

    // Text that ends inside an element's children, the text read so far with it.
    Child runOutOfText()
    {
        errorOccurred = true;
        outOfData = true;
        return Child::end;
    }

    Text input;
    NextMarkup commentEnd { "-->" };
    NextMarkup instructionEnd { "?>" };
    NextMarkup tagEnd { ">" };
    NextMarkup entityEnd { ";" };
    bool outOfData = false;
    // The framework reader's error flag, set and cleared as it sets and clears its own.
    bool errorOccurred = false;
    // Refused by a rule of ours rather than by the framework's reader.
    bool refused = false;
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
    if (declaresDtdOrEntities (text) || text.contains ("&<") || endsInsideHexReference (text))
        return nullptr;

    return Reader (text.getCharPointer()).read (kMaxXmlNestingDepth);
}

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    return parseUntrustedXml (bytes, std::strlen (bytes));
}
} // namespace kelvra

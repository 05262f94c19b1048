#include "online/Manifest.h"

#include <cmath>

namespace vesk::online
{
namespace
{
const juce::Identifier kSigMember { "sig" };

bool isDigit (juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

bool isJsonSpace (juce::juce_wchar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The characters a number's text may run over; the shape is checked once the run is taken.
bool isNumberChar (juce::juce_wchar c)
{
    return isDigit (c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

int skipDigits (juce::String::CharPointerType& p)
{
    int count = 0;
    for (; isDigit (*p); ++p)
        ++count;
    return count;
}

// Whether the number's text is a JSON number within the bounds in Manifest.h and exactly the text
// canonicalJson writes for the value the parser reads from it. Any other text for the same value
// would pass the signature too, and a text the writer cannot give back (a value out of range, which
// it writes as null or reads as another value) would mean something the signer never saw.
bool isCanonicalNumber (const juce::String& number)
{
    if (number.length() > kMaxNumberChars)
        return false;

    auto p = number.getCharPointer();
    if (*p == '-')
        ++p;
    const bool leadingZero = *p == '0';
    const auto integerDigits = skipDigits (p);
    if (integerDigits == 0 || integerDigits > kMaxIntegerDigits || (leadingZero && integerDigits > 1))
        return false;
    if (*p == '.')
    {
        ++p;
        if (skipDigits (p) == 0)
            return false;
    }
    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        const auto exponentDigits = skipDigits (p);
        if (exponentDigits == 0 || exponentDigits > kMaxExponentDigits)
            return false;
    }
    if (!p.isEmpty())
        return false;

    // Within the bounds the parser reads the number without overflow, alone as in the manifest.
    return canonicalJson (juce::JSON::fromString (number)) == number;
}

// One pass over the text before the framework's parser sees it, refusing what the parser must
// not be given or would read loosely: nesting deeper than the limit (it recurses once per level),
// numbers outside the canonical form (it gathers a number's digits in a 64-bit integer and its
// exponent in an int without a bound), and anything but white space after the outermost object or
// array (it stops there and ignores the rest).
//
// Strings are skipped the way the parser reads them: double- or single-quoted, a backslash taking
// the next character with it. Where this scan enters a string the parser either reads a string too
// or stops with an error there, so it never sees a bracket or a number that the scan skipped. Every
// number the parser reads starts with a minus or a digit outside strings, where the scan checks it.
bool isFitForTheParser (juce::String::CharPointerType p)
{
    int depth = 0;
    bool closed = false;
    for (;;)
    {
        const auto start = p;
        const auto c = p.getAndAdvance();
        if (c == 0)
            return true;

        if (closed)
        {
            if (!isJsonSpace (c))
                return false;
        }
        else if (c == '"' || c == '\'')
        {
            for (;;)
            {
                const auto s = p.getAndAdvance();
                if (s == 0)
                    return false;
                if (s == c)
                    break;
                if (s == '\\' && p.getAndAdvance() == 0)
                    return false;
            }
        }
        else if (c == '{' || c == '[')
        {
            if (++depth > kMaxManifestDepth)
                return false;
        }
        else if (c == '}' || c == ']')
        {
            if (depth > 0 && --depth == 0)
                closed = true;
        }
        else if (c == '-' || isDigit (c))
        {
            while (isNumberChar (*p))
                ++p;
            if (!isCanonicalNumber (juce::String (start, p)))
                return false;
        }
    }
}

void writeString (juce::MemoryOutputStream& out, const juce::String& text)
{
    out << '"';
    for (auto p = text.getCharPointer();;)
    {
        const auto c = p.getAndAdvance();
        switch (c)
        {
            case 0:
                out << '"';
                return;
            case '"':
                out << "\\\"";
                break;
            case '\\':
                out << "\\\\";
                break;
            case '\b':
                out << "\\b";
                break;
            case '\t':
                out << "\\t";
                break;
            case '\n':
                out << "\\n";
                break;
            case '\f':
                out << "\\f";
                break;
            case '\r':
                out << "\\r";
                break;
            default:
                if (c < 0x20)
                    out << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
                else
                    out.appendUTF8Char (c); // U+007F and everything above stay raw UTF-8
                break;
        }
    }
}

void writeValue (juce::MemoryOutputStream& out, const juce::var& v)
{
    if (v.isString())
    {
        writeString (out, v.toString());
    }
    else if (v.isBool())
    {
        out << (static_cast<bool> (v) ? "true" : "false");
    }
    else if (v.isInt())
    {
        out << juce::String (static_cast<int> (v));
    }
    else if (v.isInt64())
    {
        out << juce::String (static_cast<juce::int64> (v));
    }
    else if (v.isDouble())
    {
        // The framework's double text (3.0, 4.5, 1.0e20), as juce::var writes a double.
        const auto d = static_cast<double> (v);
        out << (std::isfinite (d) ? v.toString() : juce::String ("null"));
    }
    else if (const auto* array = v.getArray())
    {
        out << '[';
        for (int i = 0; i < array->size(); ++i)
        {
            if (i > 0)
                out << ", ";
            writeValue (out, array->getReference (i));
        }
        out << ']';
    }
    else if (auto* object = v.getDynamicObject())
    {
        out << '{';
        const auto& members = object->getProperties();
        for (int i = 0; i < members.size(); ++i)
        {
            if (i > 0)
                out << ", ";
            writeString (out, members.getName (i).toString());
            out << ": ";
            writeValue (out, members.getValueAt (i));
        }
        out << '}';
    }
    else
    {
        // Void, and kinds the parser never makes (undefined, methods, binary data, other objects).
        out << "null";
    }
}

// The key's modulus. juce::RSAKey keeps its parts private; its text is "exponent,modulus" in hex.
juce::BigInteger modulusOf (const juce::RSAKey& key)
{
    juce::BigInteger n;
    n.parseString (key.toString().fromFirstOccurrenceOf (",", false, false), 16);
    return n;
}

bool isHexDigits (const juce::String& s)
{
    return s.isNotEmpty() && s.containsOnly ("0123456789abcdefABCDEF");
}

// A version part's leading decimal digits without leading zeros, after any white space: "0012-rc"
// gives "12"; an empty or missing part, "0" and "-1" give an empty text, the value 0.
juce::String leadingNumber (const juce::String& part)
{
    auto p = part.getCharPointer().findEndOfWhitespace();
    while (*p == '0')
        ++p;
    auto end = p;
    skipDigits (end);
    return juce::String (p, end);
}

// Any fixed pattern will do; it only keeps the key from being a plain text in the binary.
constexpr juce::uint8 kMask[] = { 0x5a, 0xc3, 0x17, 0x9e, 0x3d, 0x61, 0xb4, 0x28,
                                  0xe7, 0x0f, 0x92, 0x4b, 0xd6, 0x73, 0x1c, 0xa5 };
} // namespace

juce::var parseBoundedJson (const juce::String& text)
{
    if (text.getNumBytesAsUTF8() > (size_t) kMaxManifestBytes || !isFitForTheParser (text.getCharPointer()))
        return {};
    return juce::JSON::parse (text);
}

juce::String canonicalJson (const juce::var& value)
{
    juce::MemoryOutputStream out;
    writeValue (out, value);
    return out.toUTF8();
}

juce::var parseSignedManifest (const juce::String& text, const juce::RSAKey& key)
{
    auto manifest = parseBoundedJson (text);
    if (manifest.getDynamicObject() != nullptr && verifySignature (manifest, key))
        return manifest;
    return {};
}

bool verifySignature (const juce::var& manifest, const juce::RSAKey& key)
{
    const auto* object = manifest.getDynamicObject();
    if (object == nullptr || !key.isValid())
        return false;

    const auto& sigValue = object->getProperty (kSigMember);
    if (!sigValue.isString())
        return false;

    // The framework's hex reader skips characters that are not digits, so "ab-cd" would read as
    // abcd; such a text is refused here instead.
    const auto sigText = sigValue.toString();
    if (!isHexDigits (sigText))
        return false;

    juce::BigInteger s;
    s.parseString (sigText, 16);

    // applyToValue splits a value of the modulus or more into pieces and works on each, which
    // would let one number stand for several signatures; only a single residue is a signature.
    const auto n = modulusOf (key);
    if (s.isZero() || s >= n)
        return false;
    if (!key.applyToValue (s))
        return false;

    return s == sha256AsBigInteger (unsignedJson (manifest));
}

juce::String unsignedJson (const juce::var& manifest)
{
    auto* object = manifest.getDynamicObject();
    if (object == nullptr)
        return {};

    auto withoutSig = std::make_unique<juce::DynamicObject>();
    const auto& members = object->getProperties();
    for (int i = 0; i < members.size(); ++i)
        if (members.getName (i) != kSigMember)
            withoutSig->setProperty (members.getName (i), members.getValueAt (i));

    return canonicalJson (juce::var (withoutSig.release()));
}

juce::BigInteger sha256AsBigInteger (const juce::String& text)
{
    const juce::SHA256 digest (text.toUTF8());
    juce::BigInteger value;
    value.loadFromMemoryBlock (digest.getRawData());
    return value;
}

int compareVersions (const juce::String& a, const juce::String& b)
{
    juce::StringArray partsA, partsB;
    partsA.addTokens (a.trim(), ".", "");
    partsB.addTokens (b.trim(), ".", "");

    const auto count = juce::jmax (partsA.size(), partsB.size());
    for (int i = 0; i < count; ++i)
    {
        // Digits compared as text, without leading zeros: a part of any length compares by value.
        const auto x = leadingNumber (partsA[i]);
        const auto y = leadingNumber (partsB[i]);
        if (x.length() != y.length())
            return x.length() < y.length() ? -1 : 1;
        if (const auto order = x.compare (y); order != 0)
            return order < 0 ? -1 : 1;
    }
    return 0;
}

juce::MemoryBlock maskKeyText (const juce::String& keyText)
{
    juce::MemoryBlock bytes (keyText.toRawUTF8(), keyText.getNumBytesAsUTF8());
    auto* data = static_cast<juce::uint8*> (bytes.getData());
    for (size_t i = 0; i < bytes.getSize(); ++i)
        data[i] ^= kMask[i % sizeof (kMask)];
    return bytes;
}

juce::String unmaskKeyText (const void* maskedBytes, size_t size)
{
    juce::MemoryBlock bytes (maskedBytes, size);
    auto* data = static_cast<juce::uint8*> (bytes.getData());
    for (size_t i = 0; i < size; ++i)
        data[i] ^= kMask[i % sizeof (kMask)];
    return bytes.toString();
}
} // namespace vesk::online

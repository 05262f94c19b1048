#include "online/Manifest.h"

#include <cmath>

namespace vesk::online
{
namespace
{
const juce::Identifier kSigMember { "sig" };

// Whether the opening brackets of the text, outside strings, ever nest deeper than the limit.
// Strings are skipped the way the framework's parser reads them: double- or single-quoted, a
// backslash taking the next character with it. Where this scan enters a string the parser either
// reads a string too or stops with an error there, so it never sees a bracket the scan skipped.
bool nestsDeeperThan (juce::String::CharPointerType p, int limit)
{
    int depth = 0;
    for (;;)
    {
        const auto c = p.getAndAdvance();
        if (c == 0)
            return false;

        if (c == '"' || c == '\'')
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
            if (++depth > limit)
                return true;
        }
        else if ((c == '}' || c == ']') && depth > 0)
        {
            --depth;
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

// Any fixed pattern will do; it only keeps the key from being a plain text in the binary.
constexpr juce::uint8 kMask[] = { 0x5a, 0xc3, 0x17, 0x9e, 0x3d, 0x61, 0xb4, 0x28,
                                  0xe7, 0x0f, 0x92, 0x4b, 0xd6, 0x73, 0x1c, 0xa5 };
} // namespace

juce::var parseBoundedJson (const juce::String& text)
{
    if (text.getNumBytesAsUTF8() > (size_t) kMaxManifestBytes)
        return {};
    // The framework's parser recurses once per level; a deep text would run out of stack.
    if (nestsDeeperThan (text.getCharPointer(), kMaxManifestDepth))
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
        const auto x = i < partsA.size() ? partsA[i].getIntValue() : 0;
        const auto y = i < partsB.size() ? partsB[i].getIntValue() : 0;
        if (x != y)
            return x < y ? -1 : 1;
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

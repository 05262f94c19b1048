#include "state/PresetFile.h"

#include "state/FileAccess.h"
#include "state/SafeFileWrite.h"
#include "state/SessionParameters.h"
#include "state/StrictUtf8.h"
#include "state/UntrustedXml.h"

#include <algorithm>
#include <array>
#include <string>

namespace kelvra::presets
{
namespace
{
const juce::Identifier rootTag { "OSTRELPRESET" };
const juce::Identifier nameAttribute { "presetName" };
const juce::Identifier categoryAttribute { "presetCategory" };
const juce::Identifier tagsAttribute { "presetTags" };
const juce::Identifier descriptionAttribute { "presetDescription" };

const juce::String defaultCategory { "User" };

// A preset file is a few kilobytes; anything this large is not one.
constexpr juce::int64 kMaxFileBytes = 1024 * 1024;

// The framework's double text: "3.0" for whole numbers, so a choice index reads back exactly.
juce::String numberText (double value)
{
    return juce::var (value).toString();
}

// A number is digits with the signs, point and exponent letters only; anything else ("abc",
// "+", ".", "0x10") is not a value of ours.
bool looksLikeNumber (const juce::String& trimmed)
{
    return trimmed.isNotEmpty() && trimmed.containsOnly ("0123456789.-+eE") && trimmed.containsAnyOf ("0123456789");
}

// The whole file, or nothing when it cannot be read, is not a regular file or passes the size cap.
std::optional<juce::MemoryBlock> readCappedBytes (const juce::File& file)
{
    auto read = readRegularFile (file, kMaxFileBytes);
    if (read.outcome != RegularFileRead::Outcome::read)
        return std::nullopt;
    return std::move (read.bytes);
}

constexpr size_t kUtf8MarkBytes = 3;
constexpr size_t kUtf16UnitBytes = 2;

// UTF-16 (the text behind its byte order mark) as UTF-8, or nothing when it holds a surrogate
// without its partner or ends in half a unit. Like a UTF-8 text it ends at its first zero.
std::optional<std::string> utf8FromUtf16 (const char* bytes, size_t size, bool bigEndian)
{
    constexpr juce::juce_wchar kFirstHighSurrogate = 0xD800;
    constexpr juce::juce_wchar kFirstLowSurrogate = 0xDC00;
    constexpr juce::juce_wchar kLastLowSurrogate = 0xDFFF;
    constexpr juce::juce_wchar kFirstSupplementary = 0x10000;
    constexpr int kBitsPerSurrogate = 10;
    constexpr size_t kUtf8BytesPerUnit = 3; // a pair of two units takes four

    const auto* p = reinterpret_cast<const unsigned char*> (bytes);
    const auto unitAt = [&] (size_t i)
    { return static_cast<juce::juce_wchar> (bigEndian ? (p[i] << 8) | p[i + 1] : (p[i + 1] << 8) | p[i]); };

    std::string utf8 (size / kUtf16UnitBytes * kUtf8BytesPerUnit, '\0');
    juce::CharPointer_UTF8 out (utf8.data());
    size_t i = 0;
    for (; i + kUtf16UnitBytes <= size; i += kUtf16UnitBytes)
    {
        auto c = unitAt (i);
        if (c == 0)
            break;
        if (c >= kFirstLowSurrogate && c <= kLastLowSurrogate)
            return std::nullopt;
        if (c >= kFirstHighSurrogate && c < kFirstLowSurrogate)
        {
            i += kUtf16UnitBytes;
            const auto low = i + kUtf16UnitBytes <= size ? unitAt (i) : 0;
            if (low < kFirstLowSurrogate || low > kLastLowSurrogate)
                return std::nullopt;
            c = kFirstSupplementary + ((c - kFirstHighSurrogate) << kBitsPerSurrogate) + (low - kFirstLowSurrogate);
        }
        out.write (c);
    }
    if (i < size && i + kUtf16UnitBytes > size)
        return std::nullopt;

    utf8.resize (static_cast<size_t> (out.getAddress() - utf8.data()));
    return utf8;
}

// Windows code page 1252: Latin-1 but for the printable characters in 0x80..0x9f; the five
// codes it leaves undefined map to themselves, as the framework maps them.
juce::String fromWindows1252 (const char* bytes, size_t size)
{
    static constexpr std::array<juce::juce_wchar, 32> kHighControls {
        0x20ac, 0x0081, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008d, 0x017d, 0x008f, 0x0090, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
        0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x009d, 0x017e, 0x0178,
    };
    constexpr unsigned char kFirstHighControl = 0x80;
    constexpr unsigned char kLastHighControl = 0x9f;

    constexpr size_t kMostUtf8BytesPerCharacter = 3;

    std::string utf8 (size * kMostUtf8BytesPerCharacter, '\0');
    juce::CharPointer_UTF8 out (utf8.data());
    for (size_t i = 0; i < size; ++i)
    {
        const auto byte = static_cast<unsigned char> (bytes[i]);
        const bool control = byte >= kFirstHighControl && byte <= kLastHighControl;
        out.write (control ? kHighControls[(size_t) (byte - kFirstHighControl)] : static_cast<juce::juce_wchar> (byte));
    }
    // Made by the framework's own encoder, so UTF-8 in the strict sense.
    return juce::String (juce::CharPointer_UTF8 (utf8.data()), out);
}

// Parsed from the file's bytes, never from the file, so the parser has no folder to resolve
// against. A byte order mark is honoured as the framework's reading of a text file honours it,
// and no text is made of UTF-8 that is not UTF-8 in the strict sense.
std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file)
{
    const auto content = readCappedBytes (file);
    if (!content.has_value())
        return nullptr;

    const auto* bytes = static_cast<const char*> (content->getData());
    auto size = content->getSize();

    if (size >= kUtf16UnitBytes && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes) ||
                                    juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes)))
    {
        const auto utf8 = utf8FromUtf16 (bytes + kUtf16UnitBytes, size - kUtf16UnitBytes,
                                         juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes));
        return utf8.has_value() ? parseUntrustedXml (utf8->data(), utf8->size()) : nullptr;
    }

    if (size >= kUtf8MarkBytes && juce::CharPointer_UTF8::isByteOrderMark (bytes))
    {
        bytes += kUtf8MarkBytes;
        size -= kUtf8MarkBytes;
    }
    // Like the framework's reading of a text file, bytes that are not UTF-8 are read as Windows
    // code page 1252, so that a preset another tool wrote in it still loads. Unlike it, the check
    // is strict: overlong forms, which the framework takes for UTF-8 and then overruns a buffer
    // with, come out as the two or three code page characters they are made of.
    const auto end = std::find (bytes, bytes + size, '\0');
    const auto textBytes = static_cast<size_t> (end - bytes);
    if (isStrictUtf8 (bytes, textBytes))
        return parseUntrustedXml (bytes, textBytes);
    return parseUntrustedXml (fromWindows1252 (bytes, textBytes));
}

} // namespace

bool isMetaAttribute (const juce::String& attributeName)
{
    return attributeName == nameAttribute.toString() || attributeName == categoryAttribute.toString() ||
           attributeName == tagsAttribute.toString() || attributeName == descriptionAttribute.toString();
}

juce::StringArray parseTags (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text, ",;", "\"");

    juce::StringArray tags;
    for (const auto& token : tokens)
    {
        const auto tag = token.trim().trimCharactersAtStart ("#").trim().toLowerCase();
        if (tag.isNotEmpty())
            tags.addIfNotAlreadyThere (tag);
    }
    return tags;
}

bool writePresetFile (const juce::File& file, const PresetData& preset)
{
    juce::XmlElement root (rootTag);

    for (const auto& value : preset.values)
    {
        const auto id = value.name.toString();
        if (isSessionParameter (id) || isMetaAttribute (id))
            continue;
        root.setAttribute (value.name, numberText (static_cast<double> (value.value)));
    }

    const auto category = preset.meta.category.trim();
    root.setAttribute (nameAttribute, preset.name.trim());
    root.setAttribute (categoryAttribute, category.isEmpty() ? defaultCategory : category);
    root.setAttribute (tagsAttribute, preset.meta.tags.joinIntoString (", "));
    root.setAttribute (descriptionAttribute, preset.meta.description.trim());

    // The framework's default text format: XML header, CR LF line ends, long lines wrapped.
    const auto text = root.toString();
    return replaceFileContent (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

std::optional<PresetData> readPresetFile (const juce::File& file)
{
    if (file == juce::File() || !file.existsAsFile())
        return std::nullopt;

    const auto xml = parseFile (file);
    // Compared by hand: hasTagName asserts in debug builds when only the letter case differs.
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase (rootTag.toString()))
        return std::nullopt;

    PresetData preset;
    preset.name = xml->hasAttribute (nameAttribute.toString()) ? xml->getStringAttribute (nameAttribute)
                                                               : file.getFileNameWithoutExtension();

    const auto category = xml->getStringAttribute (categoryAttribute, defaultCategory).trim();
    preset.meta.category = category.isEmpty() ? defaultCategory : category;
    preset.meta.tags = parseTags (xml->getStringAttribute (tagsAttribute));
    preset.meta.description = xml->getStringAttribute (descriptionAttribute).trim();

    // Unknown ids and session parameters are kept here; the loads skip them.
    for (int i = 0; i < xml->getNumAttributes(); ++i)
    {
        const auto name = xml->getAttributeName (i);
        if (isMetaAttribute (name))
            continue;

        const auto text = xml->getAttributeValue (i).trim();
        if (looksLikeNumber (text))
            preset.values.set (juce::Identifier (name), text.getDoubleValue());
    }

    return preset;
}
} // namespace kelvra::presets

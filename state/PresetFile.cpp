#include "state/PresetFile.h"

#include "state/SessionParameters.h"
#include "state/UntrustedXml.h"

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

// The whole file as text, or nothing when it cannot be read or passes the size cap. The cap is
// also enforced while reading, for files whose size the file system does not report.
std::optional<juce::String> readCappedText (const juce::File& file)
{
    if (file.getSize() > kMaxFileBytes)
        return std::nullopt;

    juce::FileInputStream in (file);
    if (!in.openedOk())
        return std::nullopt;

    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes, static_cast<ssize_t> (kMaxFileBytes + 1));
    if (static_cast<juce::int64> (bytes.getSize()) > kMaxFileBytes)
        return std::nullopt;

    return juce::String::createStringFromData (bytes.getData(), static_cast<int> (bytes.getSize()));
}

// Writes beside the target, then replaces it. The framework's stream does not report a short
// write at its final flush (a full disk, a file size limit), so the written size is checked
// before the old file is given up.
bool replaceWithText (const juce::File& target, const juce::String& text)
{
    juce::TemporaryFile temporary (target);
    const auto size = text.getNumBytesAsUTF8();
    {
        juce::FileOutputStream out (temporary.getFile());
        if (!out.openedOk() || !out.write (text.toRawUTF8(), size))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    if (temporary.getFile().getSize() != static_cast<juce::int64> (size))
        return false;
    return temporary.overwriteTargetFileWithTemporary();
}

std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file)
{
    const auto text = readCappedText (file);
    if (!text.has_value())
        return nullptr;

    // Parsed from the text, never from the file, so the parser has no folder to resolve against.
    return parseUntrustedXml (*text);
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
    // Replacing removes the target first, which would take an empty folder in the way with it.
    if (file == juce::File() || file.isDirectory())
        return false;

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
    return replaceWithText (file, root.toString());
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

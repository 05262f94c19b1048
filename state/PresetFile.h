#pragma once

#include "state/PresetData.h"

#include <optional>

// Preset files: one XML element "OSTRELPRESET" whose attributes hold the parameter values in
// their order, then "presetName", "presetCategory", "presetTags" and "presetDescription".
namespace kelvra::presets
{
// Written with replaceFileContent, so a failed write leaves the old file as it was. Its
// temporary file is hidden and has an extension of its own, so that one left behind by a crash
// never lists as a preset. Session parameters and values named like the meta attributes are left
// out.
bool writePresetFile (const juce::File& file, const PresetData& preset);

// Empty when the file is missing, a folder, over 1 MiB, not XML, XML that parseUntrustedXml
// refuses (a DTD or entities among other things), or has another root element. The text is UTF-8,
// after a byte order mark or without one, or UTF-16 after its byte order mark (refused when a
// surrogate lacks its partner or the text ends in half a unit). Text that is not strictly UTF-8 is
// read as Windows code page 1252, as the framework reads a text file: presets made by hand often
// are in it. Overlong UTF-8 forms are read so too, and come out as the code page characters of
// their bytes. The text ends at the first zero (a zero unit in UTF-16), as it does for the
// parser. Files come from other people, so nothing in one can make the reader fetch other files,
// expand text without bound, fail to finish or write past the end of a buffer.
std::optional<PresetData> readPresetFile (const juce::File& file);

// Tags from a text split at "," and ";" (not inside double quotes), "#" prefixes dropped,
// lower case, no empties, no repeats.
juce::StringArray parseTags (const juce::String& text);

// True for the four meta attribute names (exact comparison).
bool isMetaAttribute (const juce::String& attributeName);
} // namespace kelvra::presets

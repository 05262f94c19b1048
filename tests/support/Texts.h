#pragma once

#include <juce_graphics/juce_graphics.h>

#include <string>

// Texts as tests write them and compare them.
namespace ostrel::test
{
// Test texts are written as UTF-8 escapes in plain literals; the framework reads a bare char*
// as ASCII.
inline juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// A list as one line, for comparing whole lists in one expectation.
inline std::string joined (const juce::StringArray& list)
{
    return list.joinIntoString ("|").toStdString();
}

// The bytes, times over.
inline std::string repeated (const std::string& bytes, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += bytes;
    return text;
}

// A colour as eight hex digits, ARGB, so that a failed comparison shows which channel is off.
inline std::string hex (juce::Colour colour)
{
    return juce::String::toHexString ((juce::int64) colour.getARGB()).paddedLeft ('0', 8).toStdString();
}
} // namespace ostrel::test

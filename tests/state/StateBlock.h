#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

// Host state blocks as tests build and read them: the framework's binary XML form, that is the
// magic "VC2!", the text's length (32 bits, little-endian), the text and a zero byte. Only
// the framework's core, so the in-process tests and the module tests can both use it.
namespace ostrel::test
{
constexpr std::uint32_t kStateMagic = 0x21324356;
constexpr int kStateHeaderBytes = 8;

// A block around the text; lengthField replaces the true length, to forge one.
inline juce::MemoryBlock stateBlock (const juce::String& text, std::optional<std::uint32_t> lengthField = {})
{
    const auto bytes = text.getNumBytesAsUTF8();
    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out (block, false);
        out.writeInt ((int) kStateMagic);
        out.writeInt ((int) lengthField.value_or ((std::uint32_t) bytes));
        out.write (text.toRawUTF8(), bytes);
        out.writeByte (0);
    }
    return block;
}

// A block around bytes that need not be text at all, let alone UTF-8.
inline juce::MemoryBlock rawStateBlock (const char* bytes, size_t size)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt ((int) kStateMagic);
    out.writeInt ((int) size);
    out.write (bytes, size);
    out.writeByte (0);
    return block;
}

// The text of a block, as long as its length field says (and the block allows).
inline juce::String stateText (const void* data, size_t size)
{
    if (size < (size_t) kStateHeaderBytes)
        return {};
    const auto length = (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (data) + 4);
    const auto* text = static_cast<const char*> (data) + kStateHeaderBytes;
    return juce::String::fromUTF8 (text, (int) juce::jmin (length, size - (size_t) kStateHeaderBytes));
}

inline juce::String stateText (const juce::MemoryBlock& block)
{
    return stateText (block.getData(), block.getSize());
}

// The same block with its text edited: one replacement, which must find its text.
inline juce::MemoryBlock withReplaced (const juce::MemoryBlock& block, const juce::String& find,
                                       const juce::String& replacement)
{
    const auto text = stateText (block);
    if (!text.contains (find))
        ADD_FAILURE() << "no \"" << find << "\" in the block to replace";
    return stateBlock (text.replace (find, replacement));
}

inline std::vector<std::uint8_t> bytesOf (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const std::uint8_t*> (block.getData());
    return { data, data + block.getSize() };
}

inline juce::MemoryBlock blockOf (const std::vector<std::uint8_t>& bytes)
{
    return { bytes.data(), bytes.size() };
}
} // namespace ostrel::test

// Host state blocks whose text is not UTF-8 in the strict sense. The framework's text handling
// sizes a buffer from the characters it decodes but copies the raw bytes, so an overlong form in
// a block would write past the end of that buffer and bring the host down; such a block must be
// refused before any text is made of it, like any other malformed block.

#include "state/Platform.h"

#include "tests/state/StateBlock.h"
#include "tests/state/TempHome.h"
#include "tests/state/platform/PlatformRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
using ostrel::test::describe;
using ostrel::test::playsFiniteAudio;
using ostrel::test::ProcessorRig;
using ostrel::test::restoreState;
using ostrel::test::saveState;
using ostrel::test::stateBlock;
using ostrel::test::stateText;

const std::string declaration { "<?xml version=\"1.0\" encoding=\"UTF-8\"?> " };

std::string repeated (const std::string& bytes, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += bytes;
    return text;
}

// A block around text bytes as they stand, followed by the zero byte of the framework's form.
juce::MemoryBlock blockOfBytes (const std::string& text)
{
    return ostrel::test::rawStateBlock (text.data(), text.size());
}

// The block of a state named by these bytes, with nothing else in it.
juce::MemoryBlock namedBlock (const std::string& nameBytes)
{
    return blockOfBytes (declaration + "<OSTREL presetName=\"" + nameBytes + "\"/>");
}

class PlatformStateUtf8Test : public ::testing::Test
{
protected:
    PlatformStateUtf8Test() { ostrel::test::resetLibraryState(); }
};
} // namespace

TEST_F (PlatformStateUtf8Test, ABlockThatIsNotStrictUtf8ChangesNothing)
{
    const auto overlongName = namedBlock (repeated ("\xC1\xB2", 64));
    ASSERT_EQ (overlongName.getSize(), 199u) << "the block a host was seen to fail on";

    const struct
    {
        const char* name;
        juce::MemoryBlock block;
    } rows[] = {
        { "64 overlong pairs in the name", overlongName },
        { "200000 overlong pairs in the name", namedBlock (repeated ("\xC1\xB2", 200000)) },
        { "an overlong zero", namedBlock ("a\xC0\x80z") },
        { "an overlong three-byte form", namedBlock ("\xE0\x80\xAF") },
        { "an overlong four-byte form", namedBlock ("\xF0\x80\x80\xAF") },
        { "an overlong form in an element's name",
          blockOfBytes (declaration + "<OSTREL presetName=\"Init\"><PARAM\xC1\xB2 id=\"drive\"/></OSTREL>") },
        { "a surrogate", namedBlock ("\xED\xA0\x80") },
        { "above U+10FFFF", namedBlock ("\xF4\x90\x80\x80") },
        { "a lone continuation byte", namedBlock ("a\x80") },
        { "a sequence cut short at the end of the text", blockOfBytes (declaration + "<OSTREL/>\xE2\x82") },
    };
    for (const auto& row : rows)
    {
        ProcessorRig fresh;
        restoreState (fresh.processor,
                      stateBlock (declaration +
                                  "<OSTREL presetName=\"Pad 2\" presetBank=\"user\" uiSize=\"1.5\">"
                                  "<PARAM id=\"drive\" value=\"6.0\"/><MIDI><CC cc=\"7\" param=\"drive\"/></MIDI>"
                                  "</OSTREL>"));
        ASSERT_TRUE (fresh.processor.lastStateAccepted()) << row.name;
        fresh.set ("air", 0.4f);
        const auto before = saveState (fresh.processor);

        restoreState (fresh.processor, row.block);
        EXPECT_FALSE (fresh.processor.lastStateAccepted()) << row.name;
        EXPECT_EQ (describe (fresh.platform.identity()), "Pad 2/user/A") << row.name;
        EXPECT_EQ (stateText (saveState (fresh.processor)), stateText (before)) << row.name;
        EXPECT_TRUE (playsFiniteAudio (fresh.processor)) << row.name;
    }
}

// The text of a block ends at its first zero byte, as it does for the framework's parser: the
// zero the form puts behind the text, and whatever a format layer appends after that, are never
// text and are not checked.
TEST_F (PlatformStateUtf8Test, TextInEveryFormTheStandardAllowsIsRestored)
{
    const std::string name = "Caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x8E\xB9";
    auto trailing = namedBlock (name);
    trailing.append ("\xC1\xB2\xFF", 3);

    const struct
    {
        const char* label;
        juce::MemoryBlock block;
    } rows[] = {
        { "two-, three- and four-byte characters", namedBlock (name) },
        { "bytes that are not UTF-8 behind the zero byte", trailing },
    };
    for (const auto& row : rows)
    {
        ProcessorRig fresh;
        restoreState (fresh.processor, row.block);
        EXPECT_TRUE (fresh.processor.lastStateAccepted()) << row.label;
        EXPECT_EQ (fresh.platform.identity().name, juce::String (juce::CharPointer_UTF8 (name.c_str()))) << row.label;
    }
}

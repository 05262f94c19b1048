// The check that bytes from outside are UTF-8 before any text is made of them: every form the
// standard allows passes, and every form it forbids, the overlong ones above all, is refused.

#include "state/StrictUtf8.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Passing size() rather than stopping at a terminator means a row such as "a\0b" is checked as all
// three of its bytes.
bool strict (const std::string& bytes)
{
    return kelvra::isStrictUtf8 (bytes.data(), bytes.size());
}

// A printable form of the bytes for a failure message: "C1 B2".
std::string hex (const std::string& bytes)
{
    // Each byte prints as two characters looked up by nibble in this table, for example 0xC1 gives
    // digits[12] 'C' then digits[1] '1'.
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const auto c : bytes)
    {
        // char may be signed, so without the cast a byte from 0x80 up would be negative and byte
        // >> 4 would index outside digits.
        const auto byte = static_cast<unsigned char> (c);
        // The space goes in only between bytes, so there is no leading or trailing space, and
        // empty input gives an empty string.
        if (!text.empty())
            text += ' ';
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}
} // namespace

TEST (StrictUtf8, Table)
{
    // Where a hex escape is followed by a letter that is also a hex digit, the rows split the
    // literal, since "\xB2cd" would otherwise be read as one escape.
    const struct
    {
        const char* name;
        // A std::string keeps its length through embedded zero bytes, as long as the row builds it
        // with an explicit size, as in std::string ("a\0b", 3).
        std::string bytes;
        bool valid;
    } rows[] = {
        { "nothing", "", true },
        { "ASCII", "<a b=\"c\"/>", true },
        { "a zero byte is U+0000", std::string ("a\0b", 3), true },
        { "the smallest two-byte form, U+0080", "\xC2\x80", true },
        { "the largest two-byte form, U+07FF", "\xDF\xBF", true },
        { "the smallest three-byte form, U+0800", "\xE0\xA0\x80", true },
        { "a three-byte form, U+20AC", "\xE2\x82\xAC", true },
        { "the last code point before the surrogates, U+D7FF", "\xED\x9F\xBF", true },
        { "the first code point after the surrogates, U+E000", "\xEE\x80\x80", true },
        { "a byte order mark, U+FEFF", "\xEF\xBB\xBF", true },
        { "the largest three-byte form, U+FFFF", "\xEF\xBF\xBF", true },
        { "the smallest four-byte form, U+10000", "\xF0\x90\x80\x80", true },
        { "a four-byte form, U+1F3B9", "\xF0\x9F\x8E\xB9", true },
        { "the last code point, U+10FFFF", "\xF4\x8F\xBF\xBF", true },
        { "mixed text", "Caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x8E\xB9!", true },

        { "overlong two-byte zero", "\xC0\x80", false },
        { "overlong two-byte \"r\"", "\xC1\xB2", false },
        { "overlong two-byte in text",
          "ab\xC1\xB2"
          "cd",
          false },
        { "overlong three-byte zero", "\xE0\x80\x80", false },
        { "overlong three-byte U+07FF", "\xE0\x9F\xBF", false },
        { "overlong four-byte zero", "\xF0\x80\x80\x80", false },
        { "overlong four-byte U+FFFF", "\xF0\x8F\xBF\xBF", false },
        { "the first surrogate, U+D800", "\xED\xA0\x80", false },
        { "the last surrogate, U+DFFF", "\xED\xBF\xBF", false },
        { "a surrogate pair written as two characters", "\xED\xA0\xBD\xED\xBE\xB9", false },
        { "just above the range, U+110000", "\xF4\x90\x80\x80", false },
        { "a lead byte for above the range, F5", "\xF5\x80\x80\x80", false },
        { "a lead byte F8", "\xF8\x88\x80\x80\x80", false },
        { "FF", "\xFF", false },
        { "FE FF", "\xFE\xFF", false },
        { "two-byte form cut short at the end", "ab\xC3", false },
        { "three-byte form cut short at the end", "ab\xE2\x82", false },
        { "four-byte form cut short at the end", "ab\xF0\x9F\x8E", false },
        { "a lead byte followed by ASCII",
          "\xC3"
          "a",
          false },
        { "a three-byte form with ASCII as its last byte",
          "\xE2\x82"
          "a",
          false },
        { "a four-byte form with a lead byte inside", "\xF0\x9F\xC3\xA9", false },
        { "a lone continuation byte", "a\x80z", false },
        { "a lone continuation byte at the end", "abc\xBF", false },
        { "a continuation byte too many", "\xC3\xA9\xA9", false },
        { "a cut-short form before a zero byte", std::string ("\xC3\0", 2), false },
    };
    // EXPECT_EQ rather than ASSERT_EQ lets the loop go on past a failing row, so one run reports
    // every mismatch, each with its name and hex bytes.
    for (const auto& row : rows)
        EXPECT_EQ (strict (row.bytes), row.valid) << row.name << " (" << hex (row.bytes) << ")";
}

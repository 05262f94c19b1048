#pragma once

#include <cstddef>

namespace kelvra
{
// Whether the bytes are UTF-8 in the strict sense of the Unicode standard: every character in its
// shortest form (no overlong "C0 80" for a zero or "C1 B2" for an "r"), no UTF-16 surrogates
// (U+D800..U+DFFF), nothing above U+10FFFF, no sequence cut short and no continuation byte on its
// own.
//
// The framework's own check (JUCE 7.0.5) lets overlong forms through, and a String made from a
// character pointer alone then sizes its buffer from the decoded characters but copies the raw
// bytes, writing past the end of it. So bytes from outside are checked here before any String is
// made of them.
//
// A zero byte is the character U+0000, as valid as any other; where a text ends is for the
// caller to say.
bool isStrictUtf8 (const char* bytes, std::size_t size) noexcept;
} // namespace kelvra

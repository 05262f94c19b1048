#pragma once

#include <juce_core/juce_core.h>
#include <juce_cryptography/juce_cryptography.h>

// The signed update manifest: a JSON object whose "sig" member is the maker's raw RSA signature of
// the SHA-256 digest of the object's canonical text without "sig". The digest covers the object as
// parsed, not the bytes received, so the canonical text is written here rather than by the
// framework's JSON writer, whose escapes and number text could change between releases.
//
// The signing tool compiles this file too, so both sides write the same text byte for byte.
namespace vesk::online
{
// The most a manifest text may hold in UTF-8 bytes, and the deepest nesting of objects and arrays
// it may have; anything beyond is refused before it is parsed.
constexpr int kMaxManifestBytes = 64 * 1024;
constexpr int kMaxManifestDepth = 8;

// The longest number a manifest may hold, in characters, and the most digits before its decimal
// point and in its exponent. The canonical text of a double needs at most 6 digits before the
// point and 3 in the exponent; 18 digits keep every integer within 64 bits.
constexpr int kMaxNumberChars = 32;
constexpr int kMaxIntegerDigits = 18;
constexpr int kMaxExponentDigits = 3;

// The parsed object or array when the text stays within the bounds above and parses; otherwise a
// void value. The text must be one object or array with nothing but white space after it, and
// each number in it must be written as canonicalJson writes the value it reads as: one value has
// one text, so a signature over the canonical text covers exactly what was received.
juce::var parseBoundedJson (const juce::String& text);

// The value in canonical form, one line: ", " and ": " separators; strings as raw UTF-8, with the
// escapes \" \\ \b \t \n \f \r and \u00XX for the other control characters; integers in decimal;
// other numbers in the framework's double text; true, false, null. Non-finite numbers are null.
juce::String canonicalJson (const juce::var& value);

// The manifest object when the text parses to an object whose signature verifies with key;
// otherwise a void value.
juce::var parseSignedManifest (const juce::String& text, const juce::RSAKey& key);

// True when the manifest's "sig" is the key's signature of its digest. The signature text must be
// hexadecimal digits only, and its value lie strictly between 0 and the key's modulus.
bool verifySignature (const juce::var& manifest, const juce::RSAKey& key);

// The manifest without "sig" in canonical form; empty for a value that is not an object.
juce::String unsignedJson (const juce::var& manifest);

// The SHA-256 digest of the text's UTF-8 bytes as an unsigned number, first byte least
// significant.
juce::BigInteger sha256AsBigInteger (const juce::String& text);

// -1, 0 or 1 comparing dot-separated version texts part by part; a missing part counts as 0 and a
// part's value is its leading decimal digits as an unsigned number of any size ("1-beta" is 1,
// "-1" is 0).
int compareVersions (const juce::String& a, const juce::String& b);

// The verification key lives in the program XOR-ed with a fixed pattern, so that it is not a
// plain text in the binary. maskKeyText gives the bytes to store for a key's text
// (juce::RSAKey::toString); unmaskKeyText turns them back into the text.
juce::MemoryBlock maskKeyText (const juce::String& keyText);
juce::String unmaskKeyText (const void* maskedBytes, size_t size);
} // namespace vesk::online

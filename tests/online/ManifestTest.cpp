#include "online/Manifest.h"
#include "online/UpdateChecker.h"

#include "tests/online/ManifestVectors.h"
#include "tests/online/RunTimeSigner.h"
#include "tests/support/Texts.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
namespace m = ostrel::test::manifests;

const juce::RSAKey& testKey()
{
    static const juce::RSAKey key (m::kTestPublicKey);
    return key;
}

using ostrel::test::utf8;

bool verifies (const juce::String& manifestText)
{
    return !vesk::online::parseSignedManifest (manifestText, testKey()).isVoid();
}

juce::String sigOf (const juce::String& manifestText)
{
    return juce::JSON::parse (manifestText)["sig"].toString();
}

juce::String withSig (const juce::String& manifestText, const juce::String& newSig)
{
    return manifestText.replace ("\"sig\": \"" + sigOf (manifestText) + "\"", "\"sig\": " + newSig);
}

juce::BigInteger modulus()
{
    juce::BigInteger n;
    n.parseString (juce::String (m::kTestPublicKey).fromFirstOccurrenceOf (",", false, false), 16);
    return n;
}

TEST (SignedManifest, EverySignedVectorVerifiesAndForeignSignaturesDoNot)
{
    const struct
    {
        const char* name;
        const char* manifest;
        bool valid;
    } cases[] = {
        { "1.1.2", m::kLatest112, true },
        { "1.1.2 critical", m::kCritical112, true },
        { "1.1.1", m::kLatest111, true },
        { "1.0.9", m::kLatest109, true },
        { "other product", m::kOtherProduct, true },
        { "no download", m::kNoDownload, true },
        { "http download", m::kHttpDownload, true },
        { "another key", m::kSignedByOtherKey, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (verifies (utf8 (c.manifest)), c.valid) << c.name;
}

// The signed text is this product's canonical form, not the framework's JSON writer: non-ASCII
// stays raw UTF-8 (the framework writes \u00b7 for "·") and the control characters other than
// the five named ones are \u escapes (the framework writes \a for a bell). The writer alone: the
// framework's parser reads these texts, numbers in any form (a manifest's must be canonical).
TEST (SignedManifest, CanonicalTextFollowsTheFormat)
{
    const struct
    {
        const char* json;
        const char* canonical;
    } cases[] = {
        { R"({"a":1,"b":[1,2],"c":{},"d":[]})", R"({"a": 1, "b": [1, 2], "c": {}, "d": []})" },
        { "{\"s\": \"\\u00b7 \\u00e9 \xc2\xb7\"}", "{\"s\": \"\xc2\xb7 \xc3\xa9 \xc2\xb7\"}" },
        { R"({"s": "\" \\ \/ \b \t \n \f \r"})", R"({"s": "\" \\ / \b \t \n \f \r"})" },
        { R"({"s": "\a \u0001 \u001f \u007f"})", "{\"s\": \"\\u0007 \\u0001 \\u001f \x7f\"}" },
        { R"({"s": 'single'})", R"({"s": "single"})" },
        { R"({"t": true, "f": false, "n": null})", R"({"t": true, "f": false, "n": null})" },
        { R"({"i": 100, "neg": -3, "big": 3000000000, "zero": 0})",
          R"({"i": 100, "neg": -3, "big": 3000000000, "zero": 0})" },
        { R"({"e": 1e2, "half": 0.25, "third": 0.3333333333333333, "huge": 1.5e20, "tiny": 1e-7, "nz": 0.0})",
          R"({"e": 100.0, "half": 0.25, "third": 0.3333333333333333, "huge": 1.5e20, "tiny": 1.0e-7, "nz": 0.0})" },
    };

    for (const auto& c : cases)
    {
        const auto parsed = juce::JSON::parse (utf8 (c.json));
        EXPECT_EQ (vesk::online::canonicalJson (parsed), utf8 (c.canonical)) << c.json;
    }
}

TEST (SignedManifest, UnsignedJsonDropsOnlyTheSigMember)
{
    const auto manifest = juce::JSON::parse (utf8 (m::kLatest112));
    const auto canonical = vesk::online::unsignedJson (manifest);
    EXPECT_EQ (utf8 (m::kLatest112),
               canonical.dropLastCharacters (1) + ", \"sig\": \"" + sigOf (utf8 (m::kLatest112)) + "\"}");
    EXPECT_TRUE (canonical.contains (juce::String::fromUTF8 ("Drive \xc2\xb7 TUBE")));

    EXPECT_EQ (vesk::online::unsignedJson (juce::JSON::parse (R"({"Sig": "1", "sig": "2"})")), R"({"Sig": "1"})");
    EXPECT_EQ (vesk::online::unsignedJson (juce::var ("{}")), juce::String());
    EXPECT_EQ (vesk::online::unsignedJson (juce::JSON::parse ("[1]")), juce::String());
}

TEST (SignedManifest, DigestIsReadLittleEndian)
{
    // SHA-256 of "abc" is ba7816bf...f20015ad; its first byte is the least significant.
    const auto value = vesk::online::sha256AsBigInteger ("abc");
    EXPECT_EQ (value.toString (16), "ad1500f261ff10b49c7a1796a36103b02322ae5dde404141eacf018fbf1678ba");
}

// Variants of a validly signed manifest, none re-signed: only white space between tokens may
// change without breaking the signature.
TEST (SignedManifest, ChangesOtherThanWhiteSpaceBreakTheSignature)
{
    const auto good = utf8 (m::kLatest112);
    const auto sig = sigOf (good);
    const auto n = modulus();

    juce::BigInteger s;
    s.parseString (sig, 16);
    auto sTimesN = s;
    sTimesN *= n;
    auto nPlusOne = n;
    nPlusOne += 1;

    const struct
    {
        const char* name;
        juce::String manifest;
        bool valid;
    } cases[] = {
        { "as signed", good, true },
        { "white space reformatted",
          "\n\t{ " + good.substring (1).replace ("\", \"", "\" ,\r\n  \"").replace ("\": ", "\"  :\t") + "\n", true },
        { "sig in upper-case digits", withSig (good, "\"" + sig.toUpperCase() + "\""), true },
        { "members reordered",
          good.replace ("\"product\": \"OSTREL\", \"latest\": \"1.1.2\"",
                        "\"latest\": \"1.1.2\", \"product\": \"OSTREL\""),
          false },
        { "one character of a note changed", good.replace ("at 4x", "at 2x"), false },
        { "version changed", good.replace ("\"1.1.2\"", "\"1.1.3\""), false },
        { "member added", "{\"beta\": true, " + good.substring (1), false },
        { "100 written as 1e2", good.replace ("\"build\": 100", "\"build\": 1e2"), false },
        { "sig missing", good.replace (", \"sig\": \"" + sig + "\"", ""), false },
        { "sig empty", withSig (good, "\"\""), false },
        { "sig as a number", withSig (good, "12345"), false },
        // The framework's hex reader skips these characters and would read the valid number.
        { "sig with a space inside", withSig (good, "\"" + sig.substring (0, 10) + " " + sig.substring (10) + "\""),
          false },
        { "sig with 0x in front", withSig (good, "\"0x" + sig + "\""), false },
        { "sig with a minus in front", withSig (good, "\"-" + sig + "\""), false },
        { "sig zero", withSig (good, "\"0\""), false },
        { "sig equal to the modulus", withSig (good, "\"" + n.toString (16) + "\""), false },
        { "sig above the modulus", withSig (good, "\"" + nPlusOne.toString (16) + "\""), false },
        // The framework's key works on a value past the modulus piece by piece: s times n comes
        // out as the signature's result, a second text for the same signature.
        { "sig times the modulus", withSig (good, "\"" + sTimesN.toString (16) + "\""), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (verifies (c.manifest), c.valid) << c.name;
}

// Texts that the framework's parser reads as the signed value, or as a value whose canonical text
// is the signed one (a non-finite number is written as null, a 64-bit overflow wraps round), and
// texts with something after the object: each would carry the signature of another text. Only
// white space may differ from what was signed.
TEST (SignedManifest, EveryOtherTextOfASignedManifestIsRefused)
{
    const auto& signer = m::RunTimeSigner::instance();
    const auto good = signer.sign (R"({"product": "OSTREL", "latest": "1.2.0", "critical": null, "build": 100, )"
                                   R"("zero": 0, "neg": -3, "rollout": 0.25, "big": 3000000000, "huge": 1.5e20, )"
                                   R"("tiny": 1e-7, "notes": [1, 2.5]})");
    ASSERT_TRUE (good.contains ("\"tiny\": 1.0e-7,"));
    const auto sig = sigOf (good);

    const auto member = [&good] (const juce::String& name, const juce::String& signedValue, const juce::String& value)
    {
        const auto signedText = "\"" + name + "\": " + signedValue;
        jassert (good.contains (signedText));
        return good.replace (signedText, "\"" + name + "\": " + value);
    };

    const struct
    {
        const char* name;
        juce::String manifest;
        bool valid;
    } cases[] = {
        { "as signed", good, true },
        { "white space after the object", good + " \r\n\t\n", true },
        { "white space inside", good.replace (", \"", ",\n  \"").replace ("[1, 2.5]", "[ 1 ,2.5 ]"), true },
        // A non-finite number: written as null, read as true for "critical".
        { "null as 1e999", member ("critical", "null", "1e999"), false },
        { "null as -1e999", member ("critical", "null", "-1e999"), false },
        { "null as 1E400", member ("critical", "null", "1E400"), false },
        // Out of range, or read back as another text.
        { "100 as 2^64 + 100", member ("build", "100", "18446744073709551716"), false },
        { "100 as 2^65 + 100", member ("build", "100", "36893488147419103332"), false },
        { "100 as 0100", member ("build", "100", "0100"), false },
        { "100 as 100.0", member ("build", "100", "100.0"), false },
        { "100 as 1e2", member ("build", "100", "1e2"), false },
        { "0 as -0", member ("zero", "0", "-0"), false },
        { "0 as 1e-999", member ("zero", "0", "1e-999"), false },
        { "-3 as - 3", member ("neg", "-3", "- 3"), false },
        { "0.25 as 0.250", member ("rollout", "0.25", "0.250"), false },
        { "0.25 as 2.5e-1", member ("rollout", "0.25", "2.5e-1"), false },
        { "0.25 as 25E-2", member ("rollout", "0.25", "25E-2"), false },
        { "0.25 as 0.25e0", member ("rollout", "0.25", "0.25e0"), false },
        { "3000000000 as 3e9", member ("big", "3000000000", "3e9"), false },
        { "1.5e20 as 1.5e+20", member ("huge", "1.5e20", "1.5e+20"), false },
        { "1.5e20 as 15e19", member ("huge", "1.5e20", "15e19"), false },
        { "1.5e20 as 150000000000000000000", member ("huge", "1.5e20", "150000000000000000000"), false },
        { "1.0e-7 as the signer was given it", member ("tiny", "1.0e-7", "1e-7"), false },
        { "1.0e-7 as 0.0000001", member ("tiny", "1.0e-7", "0.0000001"), false },
        { "2.5 in an array as 2.50", good.replace ("[1, 2.5]", "[1, 2.50]"), false },
        // Text after the object, which the framework's parser leaves unread.
        { "a letter after", good + "x", false },
        { "a second object after", good + "\n{\"critical\": true}", false },
        { "a comma after", good + ",", false },
        { "a closing bracket after", good + "]", false },
        { "a number after", good + " 1", false },
        { "a string after", good + " \"" + sig + "\"", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (!vesk::online::parseSignedManifest (c.manifest, signer.publicKey()).isVoid(), c.valid) << c.name;
}

TEST (SignedManifest, KeyAndShapeChecks)
{
    const auto good = utf8 (m::kLatest112);
    EXPECT_TRUE (vesk::online::parseSignedManifest (good, juce::RSAKey()).isVoid());
    EXPECT_FALSE (vesk::online::verifySignature (juce::JSON::parse (good), juce::RSAKey()));
    EXPECT_TRUE (vesk::online::parseSignedManifest ("[" + good + "]", testKey()).isVoid());
    EXPECT_TRUE (vesk::online::parseSignedManifest ({}, testKey()).isVoid());
    EXPECT_TRUE (vesk::online::parseSignedManifest ("not json", testKey()).isVoid());
}

TEST (SignedManifest, TextIsBoundedBeforeItIsParsed)
{
    const auto nested = [] (int depth, const juce::String& inner = {})
    { return juce::String::repeatedString ("[", depth) + inner + juce::String::repeatedString ("]", depth); };
    const auto sized = [] (int bytes) { return "{\"s\": \"" + juce::String::repeatedString ("x", bytes - 9) + "\"}"; };

    const struct
    {
        const char* name;
        juce::String json;
        bool parses;
    } cases[] = {
        { "depth 8", nested (8), true },
        { "depth 9", nested (9), false },
        { "100 KB of open brackets", juce::String::repeatedString ("[", 100000), false },
        { "60 KB of brackets in a string", "[\"" + juce::String::repeatedString ("[{", 30000) + "\"]", true },
        { "escaped quote keeps the string open", "[\"\\\"" + juce::String::repeatedString ("[", 20) + "\"]", true },
        { "single-quoted string", "[['" + juce::String::repeatedString ("{", 20) + "']]", true },
        { "depth counts objects too", nested (4, "{\"a\": {\"b\": {\"c\": {\"d\": {}}}}}"), false },
        { "closers in a string do not hide depth", "[\"]]]]\", " + nested (8) + "]", false },
        { "exactly 64 KiB", sized (vesk::online::kMaxManifestBytes), true },
        { "one byte more", sized (vesk::online::kMaxManifestBytes + 1), false },
        // The framework's parser gathers digits in a signed 64-bit integer, also before a point or
        // an exponent, and an exponent's digits in an int: long runs would overflow both.
        { "18-digit integer", "[999999999999999999, -999999999999999999]", true },
        { "19-digit integer", "[1000000000000000000]", false },
        { "400 digits", "[" + juce::String::repeatedString ("9", 400) + "]", false },
        { "30 digits before a point", "[" + juce::String::repeatedString ("1", 30) + ".5]", false },
        { "30 digits before an exponent", "[" + juce::String::repeatedString ("1", 30) + "e-30]", false },
        { "20-digit exponent", "[1.0e" + juce::String::repeatedString ("9", 20) + "]", false },
        { "long fraction", "[0." + juce::String::repeatedString ("3", 40) + "]", false },
        // 7e-5 has no text that reads back as itself: the canonical text of its value reads as
        // another value, written with two digits fewer.
        { "7e-5", "[7e-5]", false },
        { "7e-5 in canonical text", "[" + vesk::online::canonicalJson (7e-5) + "]", false },
        { "0.25 in canonical text", "[0.25]", true },
        { "digits in a string", "[\"" + juce::String::repeatedString ("9", 400) + "\"]", true },
        { "text after the array", "[1] x", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (!vesk::online::parseBoundedJson (c.json).isVoid(), c.parses) << c.name;
}

TEST (SignedManifest, NonAsciiCountsInBytesForTheSizeLimit)
{
    // 2 bytes per "é": 32768 characters of it are 64 KiB of text and more with the quotes.
    const auto text = "{\"s\": \"" + juce::String::repeatedString (juce::String::fromUTF8 ("é"), 32768) + "\"}";
    EXPECT_TRUE (vesk::online::parseBoundedJson (text).isVoid());
}

TEST (Versions, CompareTable)
{
    const struct
    {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        { "1.10", "1.9", 1 },
        { "1.9", "1.10", -1 },
        { "1.1", "1.1.0", 0 },
        { "2", "1.9.9", 1 },
        { "1.1.1-beta", "1.1.1", 0 },
        { " 1.1.2 ", "1.1.1", 1 },
        { "1.1.1", "1.1.1", 0 },
        { "1.0.9", "1.1.1", -1 },
        { "1..2", "1.0.2", 0 },
        { "", "0", 0 },
        { "1.1.1.1", "1.1.1", 1 },
        // Parts of 2^31 and more, as unsigned numbers of any size.
        { "2147483648", "2147483647", 1 },
        { "1.2147483648", "1.2", 1 },
        { "1.4294967296", "1.1", 1 },
        { "1.4294967297", "1.4294967296", 1 },
        { "9223372036854775808", "9223372036854775807", 1 },
        { "18446744073709551616", "18446744073709551615", 1 },
        { "1.99999999999999999999999", "1.99999999999999999999998", 1 },
        { "1.0007", "1.7", 0 },
        { "1.-5", "1.0", 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (vesk::online::compareVersions (c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST (UpdateInfo, OnlyHttpsLinksWithAHostAreOffered)
{
    const struct
    {
        const char* link;
        bool offered;
    } cases[] = {
        { "https://veskdsp.com/download", true },
        { "https://x", true },
        { "https://veskdsp.com:443/download", true },
        { "https://127.0.0.1/download", true },
        { "https://", false },
        // A host name is needed: a port, dots or hyphens are not one.
        { "https://:443/x", false },
        { "https://:443", false },
        { "https://./x", false },
        { "https://a..b/x", false },
        { "https://-/x", false },
        { "https://veskdsp.com:/x", false },
        { "https://veskdsp.com:44a/x", false },
        { "https://veskdsp.com:443:1/x", false },
        { "https://veskdsp.com:4430000/x", false },
        { "http://veskdsp.com/download", false },
        { "HTTPS://veskdsp.com/download", false },
        { "", false },
        { " https://veskdsp.com", false },
    };

    for (const auto& c : cases)
    {
        vesk::online::UpdateInfo info;
        info.download = c.link;
        EXPECT_EQ (info.hasDownloadLink(), c.offered) << c.link;
    }
}

TEST (SignedManifest, KeyMaskRoundTrips)
{
    const juce::String keyText (m::kTestPublicKey);
    const auto masked = vesk::online::maskKeyText (keyText);
    EXPECT_FALSE (masked.toString().contains (keyText.substring (2, 20)));
    EXPECT_EQ (vesk::online::unmaskKeyText (masked.getData(), masked.getSize()), keyText);
}

TEST (SignedManifest, TheCheckerCarriesAValid2048BitKey)
{
    const vesk::online::UpdateChecker checker;
    ASSERT_TRUE (checker.key.isValid());
    juce::BigInteger n;
    n.parseString (checker.key.toString().fromFirstOccurrenceOf (",", false, false), 16);
    EXPECT_EQ (n.getHighestBit() + 1, 2048);
    // The tests' manifests are not the maker's.
    EXPECT_FALSE (vesk::online::verifySignature (juce::JSON::parse (utf8 (m::kLatest112)), checker.key));
}
} // namespace

// Update manifests are outside input: whatever the update address answers reaches the manifest
// reader before any signature is checked. Every reply the HTTP helper passes on (strict UTF-8
// without a zero byte) must be read or refused without a crash, a hang or a sanitizer report, and
// a text the reader takes must give a canonical text that it takes again as the same value.
#include "online/Manifest.h"
#include "state/StrictUtf8.h"

#include "tests/online/ManifestVectors.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto* bytes = reinterpret_cast<const char*> (data);
    if (size > (std::size_t) vesk::online::kMaxManifestBytes + 1 || std::memchr (bytes, 0, size) != nullptr ||
        !kelvra::isStrictUtf8 (bytes, size))
        return 0;
    const auto text = juce::String::fromUTF8 (bytes, (int) size);

    static const juce::RSAKey key (ostrel::test::manifests::kTestPublicKey);
    vesk::online::parseSignedManifest (text, key);

    const auto parsed = vesk::online::parseBoundedJson (text);
    if (parsed.isVoid())
        return 0;
    // The canonical text may outgrow the size limit (escapes, separators), and is then not a
    // manifest either.
    const auto canonical = vesk::online::canonicalJson (parsed);
    if (canonical.getNumBytesAsUTF8() <= (std::size_t) vesk::online::kMaxManifestBytes &&
        vesk::online::canonicalJson (vesk::online::parseBoundedJson (canonical)) != canonical)
        std::abort();
    return 0;
}

#pragma once

#include "online/Manifest.h"

#include <juce_core/juce_core.h>
#include <juce_cryptography/juce_cryptography.h>

// Signs manifests for the tests that need texts the stored vectors (ManifestVectors.h) do not
// have. The key pair is made once per test process and kept in memory only: the private half of
// the vectors' key was thrown away, and no private key is kept in the tree.
namespace ostrel::test::manifests
{
class RunTimeSigner
{
public:
    static const RunTimeSigner& instance()
    {
        static const RunTimeSigner signer;
        return signer;
    }

    const juce::RSAKey& publicKey() const { return publicHalf; }

    // The manifest as the signing tool writes it: the canonical text of the parsed object with
    // "sig" last. The JSON is the test's own and must parse to an object.
    juce::String sign (const juce::String& json) const
    {
        auto manifest = juce::JSON::parse (json);
        auto* object = manifest.getDynamicObject();
        jassert (object != nullptr);
        if (object == nullptr)
            return {};
        object->removeProperty ("sig");
        auto value = vesk::online::sha256AsBigInteger (vesk::online::unsignedJson (manifest));
        privateHalf.applyToValue (value);
        object->setProperty ("sig", value.toString (16));
        return vesk::online::canonicalJson (manifest);
    }

private:
    // 512 bits hold the 256-bit digest and take little time to make, also in sanitizer builds.
    RunTimeSigner() { juce::RSAKey::createKeyPair (publicHalf, privateHalf, 512); }

    juce::RSAKey publicHalf, privateHalf;
};
} // namespace ostrel::test::manifests

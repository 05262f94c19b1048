// ostrel-manifest-sign: key pairs and signatures for the update manifest.
//
//   ostrel-manifest-sign keygen <private key file> <public key file>
//       Makes a 2048-bit RSA key pair, writes each half as its key text ("exponent,modulus" in
//       hex) and prints the public half masked, as the plug-in stores it.
//   ostrel-manifest-sign sign <private key file> <manifest file> [<output file>]
//       Signs the manifest (any "sig" in it is replaced) and writes it, one line, to the output
//       file or the standard output.
//   ostrel-manifest-sign verify <public key file> <manifest file>
//       Exits with 0 when the manifest's signature verifies with the key.
//
// Keep private keys out of the repository.

#include "online/Manifest.h"

#include <juce_core/juce_core.h>
#include <juce_cryptography/juce_cryptography.h>

#include <sys/stat.h>

#include <iostream>
#include <random>
#include <vector>

namespace
{
constexpr int kKeyBits = 2048;
// The framework's prime search draws 32 bits from each seed; enough seeds for every bit of both
// primes, from the system's entropy source rather than the framework's time-seeded generator.
constexpr int kRandomSeeds = kKeyBits / 32 * 2;

int fail (const juce::String& message)
{
    std::cerr << "ostrel-manifest-sign: " << message << std::endl;
    return 1;
}

bool readKey (const juce::String& path, juce::RSAKey& key)
{
    const auto text = juce::File::getCurrentWorkingDirectory().getChildFile (path).loadFileAsString().trim();
    if (!text.containsChar (',') || !text.containsOnly ("0123456789abcdefABCDEF,"))
        return false;
    key = juce::RSAKey (text);
    return key.isValid();
}

bool writePrivateFile (const juce::File& file, const juce::String& text)
{
    if (!file.replaceWithText (text + "\n"))
        return false;
    return ::chmod (file.getFullPathName().toRawUTF8(), S_IRUSR | S_IWUSR) == 0;
}

juce::String maskedInitialiser (const juce::String& keyText)
{
    const auto masked = vesk::online::maskKeyText (keyText);
    const auto* bytes = static_cast<const juce::uint8*> (masked.getData());
    juce::String out;
    for (size_t i = 0; i < masked.getSize(); ++i)
    {
        out << "0x" << juce::String::toHexString ((int) bytes[i]).paddedLeft ('0', 2) << ",";
        out << ((i + 1) % 12 == 0 ? "\n" : " ");
    }
    return out.trimEnd();
}

int keygen (const juce::String& privatePath, const juce::String& publicPath)
{
    std::random_device entropy;
    std::vector<int> seeds ((size_t) kRandomSeeds);
    for (auto& s : seeds)
        s = (int) entropy();

    juce::RSAKey publicKey, privateKey;
    juce::RSAKey::createKeyPair (publicKey, privateKey, kKeyBits, seeds.data(), (int) seeds.size());

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    if (!writePrivateFile (cwd.getChildFile (privatePath), privateKey.toString()))
        return fail ("cannot write " + privatePath);
    if (!cwd.getChildFile (publicPath).replaceWithText (publicKey.toString() + "\n"))
        return fail ("cannot write " + publicPath);

    std::cout << maskedInitialiser (publicKey.toString()) << std::endl;
    return 0;
}

int sign (const juce::String& keyPath, const juce::String& manifestPath, const juce::String& outputPath)
{
    juce::RSAKey privateKey;
    if (!readKey (keyPath, privateKey))
        return fail ("no key in " + keyPath);

    const auto text = juce::File::getCurrentWorkingDirectory().getChildFile (manifestPath).loadFileAsString();
    auto manifest = vesk::online::parseBoundedJson (text);
    auto* object = manifest.getDynamicObject();
    if (object == nullptr)
        return fail (manifestPath + " is not a JSON object within the manifest's limits (size, nesting, numbers "
                                    "written as the signed text writes them, nothing after the object)");

    object->removeProperty ("sig");
    const auto signedText = vesk::online::unsignedJson (manifest);
    auto value = vesk::online::sha256AsBigInteger (signedText);
    if (!privateKey.applyToValue (value))
        return fail ("the key cannot sign");
    object->setProperty ("sig", value.toString (16));

    const auto output = vesk::online::canonicalJson (manifest);
    // A number that does not read back as the same value would change the signed text.
    if (vesk::online::unsignedJson (vesk::online::parseBoundedJson (output)) != signedText)
        return fail ("the manifest does not read back as written; check its numbers");

    if (outputPath.isEmpty())
    {
        std::cout << output << std::endl;
        return 0;
    }
    if (!juce::File::getCurrentWorkingDirectory().getChildFile (outputPath).replaceWithText (output + "\n"))
        return fail ("cannot write " + outputPath);
    return 0;
}

int verify (const juce::String& keyPath, const juce::String& manifestPath)
{
    juce::RSAKey publicKey;
    if (!readKey (keyPath, publicKey))
        return fail ("no key in " + keyPath);
    const auto text = juce::File::getCurrentWorkingDirectory().getChildFile (manifestPath).loadFileAsString();
    if (vesk::online::parseSignedManifest (text, publicKey).isVoid())
        return fail ("the signature does not verify");
    std::cout << "verified" << std::endl;
    return 0;
}

int usage()
{
    std::cerr << "usage: ostrel-manifest-sign keygen <private key file> <public key file>\n"
                 "       ostrel-manifest-sign sign <private key file> <manifest file> [<output file>]\n"
                 "       ostrel-manifest-sign verify <public key file> <manifest file>"
              << std::endl;
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args[0] == "keygen" && args.size() == 3)
        return keygen (args[1], args[2]);
    if (args[0] == "sign" && (args.size() == 3 || args.size() == 4))
        return sign (args[1], args[2], args[3]);
    if (args[0] == "verify" && args.size() == 3)
        return verify (args[1], args[2]);
    return usage();
}

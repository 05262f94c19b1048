#include "state/SafeFileWrite.h"

#include "state/StrictUtf8.h"

#include <cstring>

#if !JUCE_WINDOWS
#include <dirent.h>
#endif

namespace kelvra
{
namespace
{
// The temporary file of a write: ".Pad.ostrel-tmp-1a2b3c4d" for "Pad.ostrel", eight lower-case
// hexadecimal digits at random.
const juce::String kTemporaryPrefix { "." };
const juce::String kTemporaryInfix { "-tmp-" };
constexpr int kTemporaryDigits = 8;

// No write takes this long; the margin also covers the clock of a shared folder's server running
// ahead.
const juce::RelativeTime kStaleTemporaryAge = juce::RelativeTime::hours (1);

// The temporary file that a write goes to before it replaces its target, or an empty File when
// no free name was found.
juce::File temporaryFileFor (const juce::File& target)
{
    // A name is taken only when a write under way, or one cut short, drew the same digits; then
    // others are drawn.
    constexpr int kAttempts = 8;
    juce::Random random;
    for (int attempt = 0; attempt < kAttempts; ++attempt)
    {
        const auto digits =
            juce::String::toHexString (static_cast<juce::uint32> (random.nextInt())).paddedLeft ('0', kTemporaryDigits);
        const auto file = target.getSiblingFile (kTemporaryPrefix + target.getFileName() + kTemporaryInfix + digits);
        if (!file.exists())
            return file;
    }
    return {};
}
} // namespace

bool replaceFileContent (const juce::File& target, const void* data, std::size_t numBytes)
{
    // Replacing removes the target first, which would take an empty folder in the way with it.
    if (target == juce::File() || target.isDirectory())
        return false;

    const auto temporaryFile = temporaryFileFor (target);
    if (temporaryFile == juce::File())
        return false;

    // Removes the temporary file when it goes, whether the write succeeded or not.
    const juce::TemporaryFile temporary (target, temporaryFile);
    {
        juce::FileOutputStream out (temporaryFile);
        if (!out.openedOk() || (numBytes > 0 && !out.write (data, numBytes)))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    if (temporaryFile.getSize() != static_cast<juce::int64> (numBytes))
        return false;
    return temporary.overwriteTargetFileWithTemporary();
}

juce::String temporaryFileTarget (const juce::File& file)
{
    const auto name = file.getFileName();
    const auto stem = name.dropLastCharacters (kTemporaryDigits);
    if (!name.startsWith (kTemporaryPrefix) || !stem.endsWith (kTemporaryInfix) ||
        !name.getLastCharacters (kTemporaryDigits).containsOnly ("0123456789abcdef"))
        return {};

    const auto target = stem.substring (kTemporaryPrefix.length()).dropLastCharacters (kTemporaryInfix.length());
    // "." and ".." are no file names to write to.
    return target.isNotEmpty() && target != "." && target != ".." ? target : juce::String();
}

bool isStaleTemporaryFile (const juce::File& file)
{
    return temporaryFileTarget (file).isNotEmpty() &&
           file.getLastModificationTime() < juce::Time::getCurrentTime() - kStaleTemporaryAge;
}

void removeStaleTemporaryFiles (const juce::File& target)
{
    const auto folder = target.getParentDirectory();
    const auto prefix = kTemporaryPrefix + target.getFileName() + kTemporaryInfix;
    for (const auto& name : fileNamesIn (folder))
    {
        // Every name here starts with a dot, so none is taken for a path from the home folder.
        if (!name.startsWith (prefix))
            continue;
        const auto file = folder.getChildFile (name);
        if (temporaryFileTarget (file) == target.getFileName() && isStaleTemporaryFile (file) && file.existsAsFile())
            file.deleteFile();
    }
}

juce::StringArray fileNamesIn (const juce::File& folder)
{
    juce::StringArray names;
#if JUCE_WINDOWS
    // Names come as UTF-16 here, which the framework converts safely.
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (file.getFileName());
#else
    auto* directory = opendir (folder.getFullPathName().toRawUTF8());
    if (directory == nullptr)
        return names;
    while (const auto* entry = readdir (directory))
    {
        const auto* name = entry->d_name;
        const auto length = std::strlen (name);
        if (isStrictUtf8 (name, length))
            names.add (juce::String (juce::CharPointer_UTF8 (name), juce::CharPointer_UTF8 (name + length)));
    }
    closedir (directory);
#endif
    return names;
}
} // namespace kelvra

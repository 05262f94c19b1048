/*
 * Reads whole files into memory, using POSIX calls where the platform allows and JUCE's streams on
 * Windows, and returns a RegularFileRead that carries the bytes, an outcome and a problem text. On
 * POSIX, openWithoutWaiting opens without blocking and turns away anything but a regular file, or
 * a folder when asked. readRegularFile then checks the stated size, reads at most one chunk past
 * the limit, and clears the bytes unless the whole read succeeded. makeFolder stands apart: it
 * retries folder creation a bounded number of times.
 */
#include "state/FileAccess.h"

#if !JUCE_WINDOWS
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kelvra
{
bool makeFolder (const juce::File& folder)
{
    // Each attempt that loses a race finds one more level made by the winner.
    constexpr int kAttempts = 8;
    for (int attempt = 0; attempt < kAttempts; ++attempt)
        if (folder.createDirectory().wasOk() || folder.isDirectory())
            return true;
    return false;
}

#if JUCE_WINDOWS
RegularFileRead readRegularFile (const juce::File& file, juce::int64 maxBytes)
{
    RegularFileRead result;
    if (!file.exists())
    {
        result.outcome = RegularFileRead::Outcome::absent;
        return result;
    }
    if (!file.existsAsFile())
    {
        result.outcome = RegularFileRead::Outcome::notAFile;
        result.problem = "not a file";
        return result;
    }
    if (file.getSize() > maxBytes)
    {
        result.outcome = RegularFileRead::Outcome::tooLarge;
        result.problem = "too large";
        return result;
    }
    juce::FileInputStream in (file);
    if (!in.openedOk())
    {
        result.problem = in.getStatus().getErrorMessage();
        return result;
    }
    // Asks for one byte more than allowed, so a file that grew after getSize still shows as too
    // large instead of being cut short.
    in.readIntoMemoryBlock (result.bytes, static_cast<ssize_t> (maxBytes + 1));
    if (static_cast<juce::int64> (result.bytes.getSize()) > maxBytes)
    {
        result.bytes.reset();
        result.outcome = RegularFileRead::Outcome::tooLarge;
        result.problem = "too large";
        return result;
    }
    result.outcome = RegularFileRead::Outcome::read;
    return result;
}
#else
namespace
{
bool isAcceptedType (mode_t mode, bool allowFolder)
{
    return S_ISREG (mode) || (allowFolder && S_ISDIR (mode));
}

// Up to limit + 1 bytes, so that a file grown past its stated size is still caught; false on a
// read error.
bool readUpTo (int descriptor, juce::int64 limit, juce::MemoryBlock& bytes)
{
    constexpr size_t kChunkBytes = 16384;
    char chunk[kChunkBytes];
    // The loop ends once more than limit bytes are held. With limit 100 and a 120-byte file, one
    // read returns 120 and the loop ends, leaving the size check to the caller. A 100-byte file
    // needs a second read, which returns 0.
    while (static_cast<juce::int64> (bytes.getSize()) <= limit)
    {
        const auto count = ::read (descriptor, chunk, kChunkBytes);
        if (count == 0)
            return true;
        if (count < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.append (chunk, static_cast<size_t> (count));
    }
    return true;
}
} // namespace

juce::String systemErrorText (int error)
{
    return juce::String (std::strerror (error));
}

int openWithoutWaiting (const char* path, int flags, mode_t mode, bool allowFolder)
{
    int descriptor = -1;
    do
        descriptor = ::open (path, flags | O_NONBLOCK | O_CLOEXEC, mode);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return -1;

    struct stat info
    {
    };
    if (::fstat (descriptor, &info) != 0 || !isAcceptedType (info.st_mode, allowFolder))
    {
        ::close (descriptor);
        // ENXIO marks a rejected file type, so readRegularFile can report "not a file".
        errno = ENXIO;
        return -1;
    }
    // Reads and writes of a regular file never wait on O_NONBLOCK anyway; clearing it keeps the
    // descriptor as an ordinary open would have made it.
    if (const int status = ::fcntl (descriptor, F_GETFL); status >= 0)
        ::fcntl (descriptor, F_SETFL, status & ~O_NONBLOCK);
    return descriptor;
}

RegularFileRead readRegularFile (const juce::File& file, juce::int64 maxBytes)
{
    RegularFileRead result;
    const int descriptor = openWithoutWaiting (file.getFullPathName().toRawUTF8(), O_RDONLY);
    if (descriptor < 0)
    {
        const int error = errno;
        result.problem = error == ENXIO ? juce::String ("not a file") : systemErrorText (error);
        // Any other error sets no outcome here and leaves the one RegularFileRead starts with,
        // with the system's text in problem.
        if (error == ENOENT || error == ENOTDIR)
            result.outcome = RegularFileRead::Outcome::absent;
        else if (error == EACCES || error == EPERM)
            result.outcome = RegularFileRead::Outcome::denied;
        else if (error == ENXIO || error == ELOOP)
            result.outcome = RegularFileRead::Outcome::notAFile;
        return result;
    }

    const auto tooLarge = [&result, maxBytes]
    {
        result.outcome = RegularFileRead::Outcome::tooLarge;
        result.problem = "larger than " + juce::String (maxBytes) + " bytes";
    };
    result.opened = ::fstat (descriptor, &result.info) == 0;
    if (!result.opened)
        result.problem = systemErrorText (errno);
    else if (static_cast<juce::int64> (result.info.st_size) > maxBytes)
        tooLarge();
    else if (!readUpTo (descriptor, maxBytes, result.bytes))
        result.problem = systemErrorText (errno);
    else if (static_cast<juce::int64> (result.bytes.getSize()) > maxBytes)
        tooLarge();
    else
        result.outcome = RegularFileRead::Outcome::read;
    ::close (descriptor);

    // Bytes are dropped on every path but a full read, so a caller never receives a partial or
    // oversized file as content.
    if (result.outcome != RegularFileRead::Outcome::read)
        result.bytes.reset();
    return result;
}
#endif
} // namespace kelvra

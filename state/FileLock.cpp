#include "state/FileLock.h"

#include <algorithm>
#include <chrono>
#include <thread>

#if !JUCE_WINDOWS
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace kelvra
{
#if JUCE_WINDOWS
FileLock::FileLock (const juce::File&, int)
    : why ("no file locks on this system")
{
}

FileLock::~FileLock() = default;
#else
namespace
{
// Holders keep the lock for a read and a write of a small file, so the first retries come soon;
// later ones back off so that a holder that is stuck costs little while it lasts.
constexpr int kFirstRetryMs = 1;
constexpr int kLongestRetryMs = 16;

juce::String errorText (int error)
{
    return juce::String (std::strerror (error));
}

// The target, following links to what exists; an empty file is made only in the target's own
// place.
int openTarget (const juce::File& target, juce::String& why)
{
    const auto& pathName = target.getFullPathName();
    const char* const path = pathName.toRawUTF8();
    for (;;)
    {
        int descriptor = ::open (path, O_RDONLY | O_CLOEXEC);
        if (descriptor < 0 && errno == ENOENT)
        {
            constexpr mode_t kLockFileMode = 0644;
            descriptor = ::open (path, O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kLockFileMode);
        }
        if (descriptor >= 0 || errno != EINTR)
        {
            if (descriptor < 0)
                why = "cannot open " + target.getFileName() + ": " + errorText (errno);
            return descriptor;
        }
    }
}
} // namespace

FileLock::FileLock (const juce::File& target, int timeoutMs)
{
    const int candidate = openTarget (target, why);
    if (candidate < 0)
        return;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    int retryMs = kFirstRetryMs;
    for (;;)
    {
        if (::flock (candidate, LOCK_EX | LOCK_NB) == 0)
        {
            descriptor = candidate;
            return;
        }
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK)
        {
            why = "cannot lock " + target.getFileName() + ": " + errorText (error);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
        {
            waitedInVain = true;
            why = target.getFileName() + " stayed locked for " + juce::String (timeoutMs) + " ms";
            break;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (retryMs));
        retryMs = std::min (retryMs * 2, kLongestRetryMs);
    }
    ::close (candidate);
}

FileLock::~FileLock()
{
    // Unlocked before closing: a child that the host forked meanwhile shares the open file, and
    // the lock with it, until it closes its copy.
    if (descriptor >= 0)
    {
        ::flock (descriptor, LOCK_UN);
        ::close (descriptor);
    }
}
#endif
} // namespace kelvra

#include "state/FileLock.h"

#include "state/FileAccess.h"

#include <atomic>
#include <chrono>
#include <thread>

#if !JUCE_WINDOWS
#include <cerrno>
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
// Holders keep the lock for a read and a write of a small file. Every waiter tries again as soon
// as the others do: one that backed off further the longer it waited would lose each release to
// those that came after it, and with many processes writing at once it would wait past its
// deadline and write without the lock. A try costs one system call.
constexpr int kRetryMs = 1;

// A process that takes the lock again at once after letting it go would win every release from
// those waiting, which only look at it now and then: one that let it go this recently first leaves
// them a turn.
constexpr auto kTurnForOthers = std::chrono::milliseconds (2);
std::atomic<std::chrono::steady_clock::rep> lastRelease { 0 };

void leaveOthersATurn()
{
    const auto released =
        std::chrono::steady_clock::time_point (std::chrono::steady_clock::duration (lastRelease.load()));
    const auto othersTurnEnds = released + kTurnForOthers;
    if (std::chrono::steady_clock::now() < othersTurnEnds)
        std::this_thread::sleep_until (othersTurnEnds);
}

// The target, following links to what exists; an empty file is made only in the target's own
// place. Only a regular file or a folder: opening a pipe would wait for a writer that may never
// come.
int openTarget (const juce::File& target, juce::String& why)
{
    const auto& pathName = target.getFullPathName();
    const char* const path = pathName.toRawUTF8();
    constexpr bool allowFolder = true;
    int descriptor = openWithoutWaiting (path, O_RDONLY, 0, allowFolder);
    if (descriptor < 0 && errno == ENOENT)
    {
        constexpr mode_t kLockFileMode = 0644;
        descriptor = openWithoutWaiting (path, O_RDONLY | O_CREAT | O_NOFOLLOW, kLockFileMode, allowFolder);
    }
    if (descriptor < 0)
        why = "cannot open " + target.getFileName() + ": " + systemErrorText (errno);
    return descriptor;
}
} // namespace

FileLock::FileLock (const juce::File& target, int timeoutMs)
{
    const int candidate = openTarget (target, why);
    if (candidate < 0)
        return;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    leaveOthersATurn();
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
            why = "cannot lock " + target.getFileName() + ": " + systemErrorText (error);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
        {
            waitedInVain = true;
            why = target.getFileName() + " stayed locked for " + juce::String (timeoutMs) + " ms";
            break;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (kRetryMs));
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
        lastRelease.store (std::chrono::steady_clock::now().time_since_epoch().count());
    }
}
#endif
} // namespace kelvra

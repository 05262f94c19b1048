#pragma once

#include <juce_core/juce_core.h>

// A lock between processes for files that several of them share (the settings file, the log):
// an exclusive flock on a file or a folder, held for as long as the object lives. Each object
// opens its own descriptor, so two objects on the same target exclude each other even within one
// process; callers in one process serialise on their own lock first and hold this one only for
// the few file operations that must not interleave with another process's.
//
// Taking it never hangs: it is tried again until the deadline and then given up. A lock that
// cannot be had at all (no place for the lock file, a file system without flock) is given up at
// once. Either way the caller decides how to go on without it; problem() says why, for the log.
//
// Never from the audio thread: it may wait and it touches the disk.
namespace kelvra
{
class FileLock
{
public:
    // Locks the file or folder, first making an empty file when nothing is there (never through a
    // symbolic link: a link left dangling would make its target).
    FileLock (const juce::File& target, int timeoutMs);
    ~FileLock();

    bool isLocked() const noexcept { return descriptor >= 0; }

    // Another holder kept the lock past the deadline, rather than the lock being out of reach.
    bool timedOut() const noexcept { return waitedInVain; }

    // Why the lock is not held; empty when it is.
    const juce::String& problem() const noexcept { return why; }

private:
    int descriptor = -1;
    bool waitedInVain = false;
    juce::String why;

    JUCE_DECLARE_NON_COPYABLE (FileLock)
};
} // namespace kelvra

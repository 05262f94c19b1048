#pragma once

#include <juce_core/juce_core.h>

#if !JUCE_WINDOWS
#include <sys/stat.h>
#endif

// Files and folders of ours that other processes share and that anyone may have put something
// else in place of. A named pipe blocks the plain open() of a reader until a writer comes, which
// may be never, and a device gives bytes without end; either would hang the host's thread. Only a
// regular file is read, opened without waiting, and never past a size no file of ours reaches.
namespace kelvra
{
// Makes the folder and its parents. True when it is there afterwards, whoever made it: the
// framework's own call fails when another process makes a parent at the same moment.
bool makeFolder (const juce::File& folder);

struct RegularFileRead
{
    enum class Outcome
    {
        read,     // the bytes are in `bytes`
        absent,   // nothing at that name
        notAFile, // a folder, a pipe, a device or a socket
        tooLarge, // more than the caller's limit
        denied,   // no right to read it
        failed    // the read failed on the way (no descriptor left, an error of the disk)
    };

    Outcome outcome = Outcome::failed;
    juce::MemoryBlock bytes;
    // What the system said, for a log line; empty when the file was read.
    juce::String problem;
#if !JUCE_WINDOWS
    // Of what was opened, when it was opened.
    bool opened = false;
    struct stat info
    {
    };
#endif
};

// The whole file when it is a regular file of at most maxBytes. Never waits for anything but the
// disk. Any thread but the audio thread.
RegularFileRead readRegularFile (const juce::File& file, juce::int64 maxBytes);

#if !JUCE_WINDOWS
// What the system says of an errno value, for a log line.
juce::String systemErrorText (int error);

// Opens the path for writing or for a lock without waiting for a reader or a device: with
// O_NONBLOCK, and closed again at once unless it is a regular file (or, with allowFolder, a
// folder). The flags are those of open(); mode is for O_CREAT. -1 with errno set when refused,
// ENXIO for something that is not a file.
int openWithoutWaiting (const char* path, int flags, mode_t mode = 0, bool allowFolder = false);
#endif
} // namespace kelvra

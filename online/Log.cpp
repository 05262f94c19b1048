#include "online/Log.h"

#include "state/FileAccess.h"
#include "state/FileLock.h"
#include "state/SettingsStore.h"

#include <mutex>
#include <string>

#if !JUCE_WINDOWS
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vesk::diagnostics
{
namespace
{
const char* const kLogName = "ostrel.log";
const char* const kTimeFormat = "%Y-%m-%d %H:%M:%S ";

// Another process rotates in a few file operations; one that holds the lock this long is stuck.
constexpr int kRotationLockTimeoutMs = 2000;

std::mutex& logMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string lineFor (const juce::String& message)
{
    const auto cleaned = message.replaceCharacter ('\r', ' ').replaceCharacter ('\n', ' ');
    return (juce::Time::getCurrentTime().formatted (kTimeFormat) + cleaned + "\n").toStdString();
}

// Each step runs whether or not the one before it worked: a rotated file that another program
// holds must not stop the log.
void rotate()
{
    const auto folder = logFolder();
    const auto older = folder.getChildFile (rotatedLogName (1));
    const auto oldest = folder.getChildFile (rotatedLogName (2));
    oldest.deleteFile();
    older.moveFileTo (oldest);
    logFile().moveFileTo (older);
}

bool isDue (const juce::File& file, size_t lineBytes)
{
    return file.getSize() + static_cast<juce::int64> (lineBytes) > kLogRotationBytes;
}

// Another process writing the same log may find the rotation due at the same moment. The lock on
// the log folder lets one of them rotate, and the size is looked at again once it is held, so
// that the other does not rotate a second time: that would push the fresh log out to the second
// place and the previous one out of existence.
void rotateIfStillDue (const juce::File& file, size_t lineBytes)
{
    const kelvra::FileLock lock (logFolder(), kRotationLockTimeoutMs);
    // A holder that keeps the lock is most likely rotating: the next line looks again. A lock
    // that cannot be had at all must not let the log grow without bound.
    if (!lock.isLocked() && lock.timedOut())
        return;
    if (isDue (file, lineBytes))
        rotate();
}

#if JUCE_WINDOWS
void writeLine (const juce::File& file, const std::string& line)
{
    constexpr size_t kBufferBytes = 16384;
    juce::FileOutputStream out (file, kBufferBytes);
    if (out.openedOk())
        out.write (line.data(), line.size());
}
#else
// One write() on a file opened for appending: the system puts the whole line at the end of the
// file at once, so lines of another process that writes the same log never land inside it. A
// rotation by that process meanwhile only renames the file, and the line goes with it. A link in
// the log's place is not followed: it could point anywhere, and a dangling one would make its
// target. Nor is anything but a regular file written: a pipe there would hold the line, and the
// host, until someone read it.
void writeLine (const juce::File& file, const std::string& line)
{
    constexpr mode_t kFileMode = 0644;
    const int descriptor = kelvra::openWithoutWaiting (file.getFullPathName().toRawUTF8(),
                                                       O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW, kFileMode);
    if (descriptor < 0)
        return;

    // The rest of a short write (a signal, a full disk) follows at once rather than being lost.
    size_t written = 0;
    while (written < line.size())
    {
        const auto result = ::write (descriptor, line.data() + written, line.size() - written);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            break;
        written += static_cast<size_t> (result);
    }
    ::close (descriptor);
}
#endif
} // namespace

juce::File logFolder()
{
    return vesk::settings::folder().getChildFile ("logs");
}

juce::File logFile()
{
    return logFolder().getChildFile (kLogName);
}

juce::String rotatedLogName (int n)
{
    const juce::String name (kLogName);
    const auto dot = name.lastIndexOfChar ('.');
    return name.substring (0, dot) + "." + juce::String (n) + "." + name.substring (dot + 1);
}

void appendLog (const juce::String& message)
{
    const auto line = lineFor (message);

    const std::lock_guard<std::mutex> lock (logMutex());
    // Another process (the other module, a second host) may make the folder at the same moment:
    // its mkdir winning is no reason to drop the line.
    if (!kelvra::makeFolder (logFolder()))
        return;

    const auto file = logFile();
    // Unwritable, like a folder in the log's place; nor is the file it points at rotated.
    if (file.isSymbolicLink())
        return;
    if (isDue (file, line.size()))
        rotateIfStillDue (file, line.size());

    writeLine (file, line);
}
} // namespace vesk::diagnostics

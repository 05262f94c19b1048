#include "online/Log.h"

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
// rotation by that process meanwhile only renames the file, and the line goes with it.
void writeLine (const juce::File& file, const std::string& line)
{
    constexpr mode_t kFileMode = 0644;
    const int descriptor =
        ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, kFileMode);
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
    if (const auto folder = logFolder(); !folder.createDirectory().wasOk() && !folder.isDirectory())
        return;

    const auto file = logFile();
    if (file.getSize() + static_cast<juce::int64> (line.size()) > kLogRotationBytes)
        rotate();

    writeLine (file, line);
}
} // namespace vesk::diagnostics

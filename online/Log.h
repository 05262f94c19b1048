#pragma once

#include <juce_core/juce_core.h>

// The support log: "ostrel.log" in the "logs" folder beside the settings file, one line per event
// headed by its local time, rotated at 1 MiB into "ostrel.1.log" and then "ostrel.2.log".
//
// Any thread except the audio thread: every append opens, writes and closes the file under a
// process-wide lock. Other processes (the other module, a second host) may write the same file;
// a rotation takes a lock on the log folder that they take too.
namespace vesk::diagnostics
{
// A line that would take "ostrel.log" past this size moves the file aside first.
constexpr juce::int64 kLogRotationBytes = 1048576;

// The "logs" folder inside the settings folder; not created here.
juce::File logFolder();

// "ostrel.log" in the log folder.
juce::File logFile();

// The name of the n-th older log: "ostrel.1.log", "ostrel.2.log".
juce::String rotatedLogName (int n);

// Writes one line: the local time, then the message with every CR and LF turned into a space.
// A folder that cannot be made, a file that cannot be opened or a symbolic link in the file's
// place drops the line without a word.
void appendLog (const juce::String& message);
} // namespace vesk::diagnostics

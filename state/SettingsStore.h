#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

// The one settings file that every instance in the process shares, and that other processes (a
// second host, a host that runs each plug-in in a process of its own, the other module) share on
// disk. It holds user preferences and the preset lists; the folder it lives in also anchors the
// user presets and the logs.
//
// Callers read with the key's default given at the call, and follow every write at once with
// save(). They ask properties() again each time rather than keeping the pointer, since the file
// object is released when the framework shuts down and recreated on the next call; each call also
// takes over the values another process has written since this one last read the file.
//
// The file is written by save() (and at once on every change) through replaceFileContent, never
// by the framework: its own writer does not notice a write cut short by a full disk and would
// replace the file with the truncated one, losing the preset lists. Its save functions are
// switched off on this object, so a call of saveIfNeeded() or save() on it writes nothing and
// gives false whenever a change is unsaved, and its getFile() is empty. Each write reads the file
// again under a lock between processes (lockFile()) and writes only the keys this process changed
// over what it finds, so no process undoes another's settings. A file that cannot be read (not
// the format, not a regular file, or larger or fuller than any of ours) is never written over:
// the first write moves it aside to a dated name beside it
// ("settings.unreadable-2026-11-06-140359.xml") and tells the reporter (setReporter).
//
// Any thread but the audio thread: creation, release and save() are guarded by a process-wide
// lock, the values by the property set's own lock, which is also held across each write so that
// the file always ends up with the latest values, and the file between processes by the lock
// file. They are always taken in that order.
namespace vesk::settings
{
// The shared file, created (and loaded from disk) on the first call; never null.
juce::PropertiesFile* properties();

// Writes the shared file's unsaved changes. True when the file on disk holds every value: nothing
// was unsaved, or the write went through. On false the file is as it was before and the values
// stay in force in memory; the next change or save() tries again.
bool save();

// Runs the change on the values as they are on disk at this moment, with the file locked against
// other processes, and writes what it set before letting go: for a decision that another process
// must not take at the same time, such as whether the day's update check is due. The change may
// read and set values on the set it is given, and must not wait for anything. False when the
// write failed; the values set stay in force in memory then, as after any failed save.
bool update (const std::function<void (juce::PropertySet&)>& change);

// A yes/no setting, and writing one followed at once by save(); setFlag returns what save() does.
bool flag (const char* key, bool defaultValue);
bool setFlag (const char* key, bool value);

// A fresh copy of the file's options: "settings.xml" in "Vesk DSP/OSTREL" at the framework's
// default place for per-user settings, saved on every change.
juce::PropertiesFile::Options options();

// The settings file's folder, parent of "Presets" and "logs". Creates nothing.
juce::File folder();

// Where the store tells support what became of the file (moved aside, written without the lock
// between processes): the plug-in points it at its log, which lies above the store. Until then,
// and with nullptr, nothing is told. Any thread.
using Reporter = void (*) (const juce::String& line);
void setReporter (Reporter reporter) noexcept;

// The file that every process writing the settings locks: ".settings.xml.lock" beside them. It
// holds nothing and is never removed, since a process may be waiting on the one it opened.
juce::File lockFile();
} // namespace vesk::settings

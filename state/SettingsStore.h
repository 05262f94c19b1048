#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The one settings file that every instance in the process shares. It holds user preferences
// and the preset lists; the folder it lives in also anchors the user presets and the logs.
//
// Callers read with the key's default given at the call, and follow every write at once with
// save(). They ask properties() again each time rather than keeping the pointer, since the file
// object is released when the framework shuts down and recreated on the next call.
//
// The file is written by save() (and at once on every change) through replaceFileContent, never
// by the framework: its own writer does not notice a write cut short by a full disk and would
// replace the file with the truncated one, losing the preset lists. Its save functions are
// switched off on this object, so a call of saveIfNeeded() or save() on it writes nothing and
// gives false whenever a change is unsaved.
//
// Any thread: creation, release and save() are guarded by a process-wide lock, the values by the
// property set's own lock, which is also held across each write so that the file always ends up
// with the latest values. The process-wide lock is always taken before the property set's.
namespace vesk::settings
{
// The shared file, created (and loaded from disk) on the first call; never null.
juce::PropertiesFile* properties();

// Writes the shared file's unsaved changes. True when the file on disk holds every value: nothing
// was unsaved, or the write went through. On false the file is as it was before and the values
// stay in force in memory; the next change or save() tries again.
bool save();

// A yes/no setting, and writing one followed at once by save(); setFlag returns what save() does.
bool flag (const char* key, bool defaultValue);
bool setFlag (const char* key, bool value);

// A fresh copy of the file's options: "settings.xml" in "Vesk DSP/OSTREL" at the framework's
// default place for per-user settings, saved on every change.
juce::PropertiesFile::Options options();

// The settings file's folder, parent of "Presets" and "logs". Creates nothing.
juce::File folder();
} // namespace vesk::settings

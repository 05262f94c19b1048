#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The one settings file that every instance in the process shares. It holds user preferences
// and the preset lists; the folder it lives in also anchors the user presets and the logs.
//
// Callers read with the key's default given at the call, and follow every write at once with
// saveIfNeeded(). They ask properties() again each time rather than keeping the pointer, since
// the file object is released when the framework shuts down and recreated on the next call.
//
// Any thread: creation and release are guarded by a process-wide lock, the values by the
// property set's own lock.
namespace vesk::settings
{
// The shared file, created (and loaded from disk) on the first call; never null.
juce::PropertiesFile* properties();

// A fresh copy of the file's options: "settings.xml" in "Vesk DSP/OSTREL" at the framework's
// default place for per-user settings, saved on every change.
juce::PropertiesFile::Options options();

// The settings file's folder, parent of "Presets" and "logs". Creates nothing.
juce::File folder();
} // namespace vesk::settings

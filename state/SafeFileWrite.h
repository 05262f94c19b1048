#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Files replaced whole, the preset files and the settings file among them. The new content goes
// to a temporary file beside the target, which then takes the target's place in one rename, so a
// write that fails or is cut short leaves the old file as it was. The temporary file is hidden
// and named after its target (".Pad.ostrel-tmp-1a2b3c4d" for "Pad.ostrel"), so that one left
// behind by a crash never lists as the target itself and can be found and removed later.
//
// Any thread. Two writes to one target at once each go to their own temporary file, and the
// last rename wins; callers that need a particular order hold their own lock around the call.
namespace kelvra
{
// Replaces the file's content with the bytes. False, with the file as it was, when no temporary
// file can be made in the folder, a folder is in the target's way, or fewer bytes reached the
// disk than were given: the framework's stream does not report a short write at its final flush
// (a full disk, a file size limit), so the written size is checked before the old file is given
// up. The folder is not created here.
bool replaceFileContent (const juce::File& target, const void* data, std::size_t numBytes);

// The name of the file that replaceFileContent meant to replace when the file is one of its
// temporary files: a dot, that name, "-tmp-" and eight lower-case hexadecimal digits
// (".Pad.ostrel-tmp-1a2b3c4d" for "Pad.ostrel"). An empty text for any other file.
juce::String temporaryFileTarget (const juce::File& file);

// True for a temporary file of replaceFileContent, of any target, old enough to belong to no
// write under way any more, only to one cut short.
bool isStaleTemporaryFile (const juce::File& file);

// Removes the stale temporary files of writes to that target from its folder. Younger ones may
// belong to a write under way in another instance or process and are left alone.
void removeStaleTemporaryFiles (const juce::File& target);

// The names in the folder. Where the system gives names as bytes, a name that is not strict
// UTF-8 is left out: the framework's own listing makes a String of each name it matches without
// a check, and one with overlong forms or stray continuation bytes would write past the end of
// that String's buffer. Names can come from anywhere, a preset pack unpacked into a folder of
// ours among others.
juce::StringArray fileNamesIn (const juce::File& folder);
} // namespace kelvra

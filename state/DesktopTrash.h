#pragma once

#include <juce_core/juce_core.h>

// The home trash that the desktops of Linux and the BSDs share: a folder "Trash" holding
// "files", the trashed files under names of their own, and "info", one "<name>.trashinfo" for
// each, saying where it came from and when it was deleted, which file managers need to show it
// and put it back. The framework's own move to the trash writes no info file, so nothing it
// trashes can be restored.
//
// Files only: a trashed folder would also need its size recorded for the file managers.
// Trashing into the trash of another volume is not done; a file that cannot be renamed into the
// home trash is not trashed at all.
//
// Any thread; the free name is claimed on disk, so two processes trashing at once never take
// the same one.
#if JUCE_LINUX || JUCE_BSD
namespace kelvra
{
// "Trash" in $XDG_DATA_HOME where that is set to an absolute path, otherwise in
// ~/.local/share. It may not exist yet. An empty File when there is no home folder.
juce::File homeTrashFolder();

// Whether moveToHomeTrash can take files from the folder: the home trash is there or can be
// made, and lies on the folder's file system, since a file goes in by renaming it. Nothing is
// created. A folder not yet made counts as on the file system of its nearest existing parent.
bool homeTrashCanTakeFrom (const juce::File& folder);

// Moves the file into the home trash, making the trash's folders where missing, with an info
// file giving the file's full path and the local time. The file keeps its name in the trash
// unless an earlier trashed file or info file has it; then " 2", " 3"… goes before the
// extension ("Pad 2.ostrel"). Nothing in the trash is ever replaced.
// False, with the file where it was and no info file left behind, when it is no file or could
// not be moved: another file system than the trash's, a trash that cannot be made or written.
bool moveToHomeTrash (const juce::File& file);
} // namespace kelvra
#endif

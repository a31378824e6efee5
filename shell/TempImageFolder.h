#pragma once

// The console's temporary image folder (photos and event images on their way
// to a window), private to the user who runs the console.

#include <cstddef>
#include <string>

namespace ostrel::shell {

// The folder, made at the first call: "Palisar10" in $XDG_RUNTIME_DIR when
// that is the user's own private folder, otherwise a fresh folder made with
// mkdtemp in the temporary directory. It is always a real folder owned by the
// user with mode 0700; a folder of the name that is a link, someone else's or
// open to others is not used. Empty text when no folder could be made.
std::string GetTempImageFolder();

// The folder as far as it exists already: the one handed out so far, or the
// runtime folder's when a former run left it; none is made. Empty text when
// there is none (then nothing waits to be emptied).
std::string FindTempImageFolder();

// Writes `size` bytes as the file `name` (a plain file name) of the folder:
// a file of that name is deleted first and the new one is created exclusively,
// never through a link, readable by the user alone. The file's path, or an
// empty text when it could not be written whole (nothing is left then).
std::string WriteTempImageFile(const std::string& name, const void* data, size_t size);

// Forgets the folder chosen so far; the next GetTempImageFolder chooses again.
void ResetTempImageFolder();

// At exit: a fresh mkdtemp folder handed out during the run is removed whole,
// sub-folders included (links deleted, never followed), and forgotten. The
// runtime folder's "Palisar10" is left for the next run.
void RemoveFreshTempImageFolder();

// Deletes every file of `folder` at every level and keeps the sub-folders.
// Symbolic links are deleted themselves and never followed, so nothing
// outside the folder is touched. False when the folder cannot be opened.
bool EmptyFolderKeepingSubfolders(const std::string& folder);

} // namespace ostrel::shell

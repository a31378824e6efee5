#pragma once

#include <string>

// Folder of the running program file, without the trailing separator: the
// folder the application object set, or the folder of /proc/self/exe; empty
// when that cannot be read (never the current folder: the console loads its
// libraries from this folder).
std::string GetExecutableFolder();
// Folder of the program file a link such as /proc/self/exe names; empty when
// the link cannot be read.
std::string ProgramFolderOf(const std::string& link);
// The application object names the folder it runs from (tests name another);
// an empty text goes back to the program file's own folder.
void SetExecutableFolder(const std::string& folder);
// The executable folder followed by a separator and the file name; empty when
// the folder is unknown.
std::string GetExeFolderPath(const std::string& fileName);

#pragma once

#include <string>

// Folder of the running program file, without the trailing separator: the
// folder the application object set, or the folder of /proc/self/exe.
std::string GetExecutableFolder();
// The application object names the folder it runs from (tests name another);
// an empty text goes back to the program file's own folder.
void SetExecutableFolder(const std::string& folder);
// The executable folder followed by a separator and the file name.
std::string GetExeFolderPath(const std::string& fileName);

#pragma once

#include <string>

// Folder of the running program file, without the trailing separator.
std::string GetExecutableFolder();

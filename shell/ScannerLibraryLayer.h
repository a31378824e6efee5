#pragma once

// The scanner layer of the console: the main frame's interface to the scanner
// library and the matcher. Notices of the library ("Device number is
// exceeded.") are shown as message boxes on the UI thread.

#include "shell/ScannerLayer.h"

namespace ostrel::shell {

// The process's scanner layer over the scanner library.
IScannerLayer* ScannerLibraryLayer();

} // namespace ostrel::shell

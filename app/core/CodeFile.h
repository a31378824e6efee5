#pragma once

// The challenge and reply files of a locked reader: exactly 32 raw bytes, no header.

#include <cstddef>
#include <cstdint>

inline constexpr size_t kCodeFileSize = 32;

// Reads the open file from where it stands; true when it holds exactly 32
// bytes more, which land in `code`. Otherwise `code` is left as it was.
bool ReadCodeFile(int fd, uint8_t code[kCodeFileSize]);
// The same for the file at the path (a link is followed, as the operator chose it).
bool ReadCodeFile(const char* path, uint8_t code[kCodeFileSize]);

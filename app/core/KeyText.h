#pragma once

// Key texts: the built-in default key that wraps the keys the server keeps,
// and keys typed by an administrator.

#include <cstddef>
#include <cstdint>
#include <string_view>

// The default key text when the settings file names none ([Security]
// DefaultKeyA and DefaultKeyB): 31 characters and the terminator, 32 bytes.
// Keys already on a server were wrapped with the text in force then, so a site
// that changes it must change it on every console before the first start.
inline constexpr char kDefaultKeyText[] = "VARNEK Ostrel data key wrap 1.0";
static_assert(sizeof(kDefaultKeyText) == 32, "31 characters and the terminator");

// The longest key text: its bytes, then at least one zero byte, fill 32 bytes.
inline constexpr size_t kMaxKeyTextLength = 31;

// The 32-byte key of a text: its first 31 bytes followed by zero bytes.
void KeyFromText(std::string_view text, uint8_t key[32]);

// Fills `size` bytes from the system's cryptographically secure source; false
// when it cannot give them.
bool FillRandomBytes(uint8_t* data, size_t size);

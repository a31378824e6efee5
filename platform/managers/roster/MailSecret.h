#pragma once

// The SMTP passwords of the administrator e-mail entries at rest: enciphered
// with AES-256-GCM under the store's mail key, a random key in a file of its
// own beside the store file, readable by its owner alone. A copy of the
// database without that file holds no password. The user library stores the
// passwords; the tools library reads one back only to log in with it.

#include <string>
#include <string_view>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>

namespace ostrel::mailsecret {

enum class KeyRead { Ok, Missing, Unusable };

// Whether the store's mail key can be read (a read never makes one).
KeyRead CheckMailKey();

// nonce | cipher text | tag; empty on failure (`keyUnusable` set when the
// key was the cause). Makes the key when there is none yet.
std::vector<unsigned char> Encipher(std::string_view text, bool& keyUnusable);

// The stored password's text. A missing, unreadable or open key is
// KeyUnusable; a password the key does not open (another store's) is
// NotDeciphered.
enum class Deciphered { Ok, NotDeciphered, KeyUnusable };
Deciphered Decipher(const SQLite::Column& column, std::string& text);

// Wipes a text that held a password.
void Cleanse(std::string& text);

} // namespace ostrel::mailsecret

#pragma once

// PBKDF2 (RFC 8018) with HMAC-SHA-256: the slow, salted digest that stored
// administrator passwords are kept as.

#include <cstddef>
#include <cstdint>

// Derives `outLength` bytes from the password and salt with `iterations`
// rounds (at least 1).
void Pbkdf2HmacSha256(const void* password, size_t passwordLength, const void* salt, size_t saltLength,
                      uint32_t iterations, uint8_t* out, size_t outLength);

// Compares two byte strings in a time that does not depend on where they differ.
bool EqualInConstantTime(const uint8_t* a, const uint8_t* b, size_t length);

#pragma once

// The 16-byte lock key a reader compares with when it is unlocked or its
// lock password is changed, made from the password text by the reader's model.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

using LockKey = std::array<uint8_t, 16>;

// Kavio, Tarvo, Ulvan, Lunet and Vimra: the text's bytes, at most 16,
// zero-padded. The first generation (Orvex, Selka, Wenlo, Yarrow, Rundo): the
// MD5 digest of the text, and 16 zero bytes for an empty text. Other models
// have no lock key.
std::optional<LockKey> MakeLockKey(uint32_t model, std::string_view password);

// Whether the model's lock key is the MD5 digest of the password.
bool IsFirstGenerationLockModel(uint32_t model);

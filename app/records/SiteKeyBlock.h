#pragma once

// Site keys: the 48-bit sector keys that protect the system's smart cards.

#include <cstddef>
#include <cstdint>

// The six bytes of a site key: its value's low 48 bits, least significant byte first.
constexpr size_t kSiteKeyLength = 6;

// The keys sent to a reader (768 bytes, shared with the device library): the
// new primary key, the new secondary key (six zero bytes when none is used)
// and the reader's current primary key, each in the first six bytes of its
// 256-byte slot; every other byte zero.
struct SiteKeyBlock {
    uint8_t byNewPrimary[256];
    uint8_t byNewSecondary[256];
    uint8_t byCurrentPrimary[256];
};

static_assert(sizeof(SiteKeyBlock) == 768);
static_assert(offsetof(SiteKeyBlock, byNewSecondary) == 256);
static_assert(offsetof(SiteKeyBlock, byCurrentPrimary) == 512);

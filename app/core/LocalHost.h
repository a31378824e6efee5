#pragma once

// This PC's host entry: its host name and the IPv4 addresses it answers to.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct LocalHostEntry {
    std::string strName;
    // IPv4 addresses in network byte order; the machine's network addresses
    // come before loopback ones.
    std::vector<uint32_t> addresses;
    // "%u.%u.%u.%u" of the first address; empty when there is none.
    std::string FirstAddressText() const;
};

// The host name resolved to its addresses; none when the name cannot be read
// or no address is found.
std::optional<LocalHostEntry> GetLocalHostEntry();

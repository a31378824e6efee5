/*
 * Finds the host's name and its IPv4 addresses, ordered so that the first is one other machines
 * can use where there is one. The resolver is asked first, and the network interfaces only when it
 * yields nothing but loopback addresses or nothing at all.
 */
#include "app/core/LocalHost.h"

#include <algorithm>
#include <cstdio>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

namespace {

bool IsLoopback(uint32_t address)
{
    return (ntohl(address) >> 24) == 127;
}

void AddUnique(std::vector<uint32_t>& list, uint32_t address)
{
    if (std::find(list.begin(), list.end(), address) == list.end())
        list.push_back(address);
}

} // namespace

std::string LocalHostEntry::FirstAddressText() const
{
    if (addresses.empty())
        return {};
    uint32_t a = ntohl(addresses.front());
    char text[16];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255);
    return text;
}

std::optional<LocalHostEntry> GetLocalHostEntry()
{
    char name[256] = {};
    // The last byte is held back and stays zero, since a name cut to fit may come without a
    // terminator.
    if (gethostname(name, sizeof(name) - 1) != 0 || !name[0])
        return std::nullopt;
    LocalHostEntry entry;
    entry.strName = name;

    std::vector<uint32_t> resolved;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps the resolver from listing an address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &result) == 0) {
        for (addrinfo* p = result; p; p = p->ai_next)
            AddUnique(resolved, reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr.s_addr);
        freeaddrinfo(result);
    }
    // Many Linux systems map the host name to a loopback address only; the
    // addresses of the network interfaces are what other machines reach.
    std::vector<uint32_t> network;
    for (uint32_t a : resolved)
        if (!IsLoopback(a))
            AddUnique(network, a);
    if (network.empty()) {
        ifaddrs* list = nullptr;
        if (getifaddrs(&list) == 0) {
            for (ifaddrs* p = list; p; p = p->ifa_next) {
                // An interface without an address has a null ifa_addr, so that is tested before
                // the family is read.
                if (!p->ifa_addr || p->ifa_addr->sa_family != AF_INET || !(p->ifa_flags & IFF_UP))
                    continue;
                uint32_t a = reinterpret_cast<sockaddr_in*>(p->ifa_addr)->sin_addr.s_addr;
                if (!IsLoopback(a))
                    AddUnique(network, a);
            }
            freeifaddrs(list);
        }
    }
    entry.addresses = network;
    for (uint32_t a : resolved)
        AddUnique(entry.addresses, a);
    if (entry.addresses.empty())
        return std::nullopt;
    return entry;
}

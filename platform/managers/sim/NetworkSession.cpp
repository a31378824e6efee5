// The server's side of a console session: who logged in, and where the
// console is seen from.

#include <ifaddrs.h>
#include <netinet/in.h>
#include <arpa/inet.h>

#include <mutex>

#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace ostrel::sim {
namespace {

std::mutex g_sessionMutex;
std::string g_sessionAdmin;

} // namespace

void SetSessionAdmin(const std::string& adminId)
{
    std::lock_guard lock(g_sessionMutex);
    g_sessionAdmin = adminId;
}

std::string SessionAdmin()
{
    std::lock_guard lock(g_sessionMutex);
    return g_sessionAdmin;
}

std::string ConsoleAddressSeen()
{
    // The server runs on this machine: it sees the console at this machine's
    // first IPv4 address that is not the loopback, else at the loopback.
    std::string seen = "127.0.0.1";
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return seen;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if ((ntohl(address->sin_addr.s_addr) >> 24) == 127)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) {
            seen = text;
            break;
        }
    }
    freeifaddrs(list);
    return seen;
}

NetworkCopyChange LastNetworkCopyChange(uint32_t deviceId)
{
    NetworkCopyChange change;
    store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT changed_by, changed_from FROM reader_network_info WHERE device_id = ?");
        query.bind(1, static_cast<int64_t>(deviceId));
        if (query.executeStep()) {
            change.admin = query.getColumn(0).getString();
            change.address = query.getColumn(1).getString();
        }
        return 0;
    });
    return change;
}

} // namespace ostrel::sim

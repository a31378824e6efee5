#include "app/AccessLog.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include "app/core/AccessLogEntry.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/ManagerHub.h"
#include "app/records/ops/VigilOps.h"
#include "platform/ui/MessageBox.h"

namespace {

constexpr int IDS_FAIL_TO_RECEIVE = 10772;

// This PC's first IPv4 address as dotted text; empty when the host name does
// not resolve.
std::string LocalAddress()
{
    char host[31] = {};
    if (gethostname(host, sizeof host - 1) != 0)
        return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return {};
    std::string text;
    for (addrinfo* p = found; p; p = p->ai_next) {
        if (p->ai_family != AF_INET)
            continue;
        const auto* bytes = reinterpret_cast<const unsigned char*>(&reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr);
        char dotted[16];
        std::snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
        text = dotted;
        break;
    }
    freeaddrinfo(found);
    return text;
}

} // namespace

int WriteAccessLog(AccessLogInfo info, const char* szTarget, const char* szAction)
{
    const AdminPrivilegeList* pAdmin = GetLoggedInAdmin();
    const std::string address = LocalAddress();
    PrepareAccessLog(info, pAdmin ? pAdmin->szAdminID : nullptr, address.empty() ? nullptr : address.c_str(),
                     szAction);
    const int category = AccessLogCategory(szTarget);

    auto* update = reinterpret_cast<decltype(&::UpdateAccessLogList)>(GetManagerHub().GetVigilProc("UpdateAccessLogList"));
    if (!update)
        return 1; // the lookup has reported the missing operation
    if (update(&info, category) < 0) {
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR);
        return 0;
    }
    return 1;
}

/*
 * Completes one audit entry, works out its category and hands both to the operation looked up by
 * name in the monitoring library. The entry arrives by value, so filling it in leaves the caller's
 * record unchanged.
 */
#include "app/AccessLog.h"

#include <string>

#include "app/core/AccessLogEntry.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/LocalHost.h"
#include "app/core/ManagerHub.h"
#include "app/records/ops/VigilOps.h"
#include "platform/ui/MessageBox.h"

namespace {
constexpr int IDS_FAIL_TO_RECEIVE = 10772;
} // namespace

int WriteAccessLog(AccessLogInfo info, const char* szTarget, const char* szAction)
{
    const AdminPrivilegeList* pAdmin = GetLoggedInAdmin();
    const auto host = GetLocalHostEntry();
    const std::string address = host ? host->FirstAddressText() : std::string();
    // Null stands for a missing administrator or address. The address pointer belongs to the local
    // string, which outlives this call.
    PrepareAccessLog(info, pAdmin ? pAdmin->szAdminID : nullptr, address.empty() ? nullptr : address.c_str(),
                     szAction);
    const int category = AccessLogCategory(szTarget);

    auto* update = reinterpret_cast<decltype(&::UpdateAccessLogList)>(GetManagerHub().GetVigilProc("UpdateAccessLogList"));
    if (!update)
        return 1; // the lookup has reported the missing operation
    // Only a negative result counts as refusal.
    if (update(&info, category) < 0) {
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR);
        return 0;
    }
    return 1;
}

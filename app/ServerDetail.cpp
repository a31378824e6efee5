/*
 * Asks Bastion for a detail on the server connection; a result of zero or less returns the status
 * unchanged and prints nothing.
 */
#include "app/ServerDetail.h"

#include <cstdio>

#include "app/core/ManagerHub.h"
#include "app/records/ops/BastionOps.h"

wxString WithServerConnectionDetail(const wxString& status)
{
    char detail[1024] = {};
    if (OSTREL_CALL(Bastion, GetServerConnectionDetail, detail, static_cast<int>(sizeof detail)) <= 0)
        return status;
    const wxString line = status + ": " + wxString::FromUTF8(detail);
    std::fprintf(stderr, "ostrel: %s\n", line.utf8_str().data());
    return line;
}

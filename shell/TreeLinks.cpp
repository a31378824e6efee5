/*
 * Looks up the logged-in administrator, this PC's local readers and registered devices, and judges
 * model texts by their letters, with FindRegisteredDevice answering null until
 * SetRegisteredDeviceList has supplied a list.
 */
#include "shell/TreeLinks.h"

#include <cstring>
#include <string>

#include "app/PalisarApp.h"
#include "app/Settings.h"

namespace ostrel::shell {
namespace {

// Borrowed, so the list must outlive its use here.
const CObLinkedList* g_pRegisteredDevices = nullptr;

bool HoldsAnyOf(const char* text, const char* letters)
{
    return std::strpbrk(text, letters) != nullptr;
}

} // namespace

const AdminPrivilegeList& LoggedInAdmin()
{
    return *TheApp().m_pAdminPrivilegeList;
}

bool IsLocalReaderOfThisPc(uint32_t nDeviceID)
{
    const int count = IniTextToInt(ReadIniString(ini::kLocalReader, "Count"));
    for (int i = 1; i <= count; ++i) {
        const std::string key = "Reader" + std::to_string(i);
        const int value = IniTextToInt(ReadIniString(ini::kLocalReader, key.c_str()));
        // The sign is tested first, or a stored -1 would match the id 4294967295.
        if (value > 0 && static_cast<uint32_t>(value) == nDeviceID)
            return true;
    }
    return false;
}

void SetRegisteredDeviceList(const CObLinkedList* pDevices)
{
    g_pRegisteredDevices = pDevices;
}

const DeviceListItem* FindRegisteredDevice(uint32_t nDeviceID)
{
    if (!g_pRegisteredDevices)
        return nullptr;
    for (const DeviceListItem* device : g_pRegisteredDevices->Items<DeviceListItem>())
        if (device->nDeviceID == nDeviceID)
            return device;
    return nullptr;
}

bool IsMifareModelText(const char* szModel)
{
    if (!szModel || std::strcmp(szModel, "YWTM") == 0)
        return false;
    // With a dash only the part from it on counts, so "M-X" fails and "X-M" passes.
    const char* part = std::strchr(szModel, '-');
    return HoldsAnyOf(part ? part : szModel, "MNmn");
}

bool IsIClassModelText(const char* szModel)
{
    return szModel && HoldsAnyOf(szModel, "Ii");
}

} // namespace ostrel::shell

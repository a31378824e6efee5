// The Doors tree's zone commands: "Add Zone", "Delete Zone", and "Add Device"
// and "Delete Device" on a zone and its readers. The zone windows carry them
// out; an interlock zone takes no devices by them.

#include "app/PalisarApp.h"
#include "app/core/AdminPrivilege.h"
#include "shell/FrameRights.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"

namespace {

// Modify on the Doors feature.
bool MayChangeZones()
{
    // Permissions are compared by size, so a higher one than Modify passes too.
    return GetAuthority(TheApp().m_pAdminPrivilegeList.get(), FEATURE_DOORS) >= PERMISSION_MODIFY;
}

} // namespace

// Resolves the current item to a zone, with 0 meaning none. For zone 3 itself it returns 3 and
// sets the device to 0; for reader 7 directly under zone 3 it returns 3 and sets the device to 7.
// A reader whose parent is not a zone gives 0 for both, so a nonzero device implies a nonzero
// zone.
uint32_t CPSMainTreeCtrl::CurrentZone(uint32_t* pDeviceID) const
{
    if (pDeviceID)
        *pDeviceID = 0;
    const TreeItemData* record = GetItemRecord(m_hCurrentItem);
    if (!record)
        return 0;
    if (record->nType == TREE_ZONE)
        return record->nItemID;
    if (record->nType != TREE_READER)
        return 0;
    const TreeItemData* parent = GetItemRecord(GetItemParent(m_hCurrentItem));
    if (!parent || parent->nType != TREE_ZONE)
        return 0;
    if (pDeviceID)
        *pDeviceID = record->nItemID;
    return parent->nItemID;
}

// Commands and their enabling rules are bound side by side. FindZoneCommands is asked again at
// each event; while it returns null, the entries are disabled and the handlers do nothing.
void CPSMainTreeCtrl::BindZoneCommands()
{
    using ostrel::shell::FindZoneCommands;
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (auto* commands = FindZoneCommands())
            commands->AddZone(GetMainFrame());
    }, ID_DOORTREE_ADD_ZONE);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        const uint32_t zone = CurrentZone();
        if (auto* commands = FindZoneCommands(); commands && zone)
            commands->AddDevice(zone);
    }, ID_DOORTREE_ADD_DEVICE);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        uint32_t device = 0;
        const uint32_t zone = CurrentZone(&device);
        if (auto* commands = FindZoneCommands(); commands && zone && device)
            commands->DeleteDevice(zone, device);
    }, ID_DOORTREE_DELETE_DEVICE);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        uint32_t device = 0;
        const uint32_t zone = CurrentZone(&device);
        // CurrentZone also returns the zone when a reader is current. Without the !device test,
        // this command on a reader would delete the whole zone around it.
        if (auto* commands = FindZoneCommands(); commands && zone && !device)
            commands->DeleteZone(zone);
    }, ID_DOORTREE_DELETE_ZONE);

    Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) {
        event.Enable(FindZoneCommands() && MayChangeZones());
    }, ID_DOORTREE_ADD_ZONE);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        uint32_t device = 0;
        const uint32_t zone = CurrentZone(&device);
        auto* commands = FindZoneCommands();
        event.Enable(commands && MayChangeZones() && zone && !device);
    }, ID_DOORTREE_DELETE_ZONE);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        uint32_t device = 0;
        const uint32_t zone = CurrentZone(&device);
        auto* commands = FindZoneCommands();
        // TakesDevices comes last because it needs both a non-null `commands` and a real zone.
        event.Enable(commands && MayChangeZones() && zone && !device && commands->TakesDevices(zone));
    }, ID_DOORTREE_ADD_DEVICE);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        uint32_t device = 0;
        const uint32_t zone = CurrentZone(&device);
        auto* commands = FindZoneCommands();
        event.Enable(commands && MayChangeZones() && zone && device && commands->TakesDevices(zone));
    }, ID_DOORTREE_DELETE_DEVICE);
}

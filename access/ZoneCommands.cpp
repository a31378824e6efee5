// The Doors tree's zone commands and the registration of the zone windows.

#include <wx/utils.h>

#include "access/ZoneConfigView.h"
#include "access/ZoneDialogs.h"
#include "app/PalisarApp.h"
#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "platform/ui/MessageBox.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"

namespace {

constexpr int IDS_FAIL_TO_RECEIVE = 10772;
constexpr int IDS_FAIL_TO_SAVE = 10773;
constexpr int IDS_FAIL_TO_DELETE = 10774;

// Null without a main frame, or when the page is not a CZoneConfigView. AddDevice gives up then,
// while the two deletions go on without a view.
CZoneConfigView* FrameZoneView()
{
    CMainFrame* frame = GetMainFrame();
    return frame ? dynamic_cast<CZoneConfigView*>(frame->GetView(ostrel::shell::kPageZoneConfig)) : nullptr;
}

// After a zone change: the cache, the Doors tree (the zone shown again when
// it is still there) and the monitoring view's zone and door lists.
void AfterZoneChange(uint32_t nZoneShown)
{
    CMainFrame* frame = GetMainFrame();
    if (!frame)
        return;
    LoadZoneList(frame->m_zoneCache);
    ReloadZoneTree(*frame);
    // The reload can replace the tree items, so the zone is looked up again by its id. An id of 0
    // asks for no selection, as after a zone was deleted.
    if (nZoneShown != 0 && frame->m_nMode == kModeDoors && frame->m_pDoorsTree)
        if (TreeItemData* zone = frame->FindTreeItemData(TREE_ZONE, nZoneShown); zone && zone->hTreeItem)
            frame->m_pDoorsTree->SelectTreeItem(wxTreeItemId(zone->hTreeItem));
    if (frame->m_pDoorsTree)
        frame->m_pDoorsTree->RefreshAlarmZones();
}

// The zone's members as devices of the device list (not owned).
bool ZoneDevices(int nZoneID, CObLinkedList& devices, CObLinkedList* members = nullptr)
{
    // Holds the member records when the caller does not want them. `devices` receives pointers
    // into the device list, so callers pass a list made with false.
    CObLinkedList own;
    CObLinkedList& list = members ? *members : own;
    if (OSTREL_CALL(Fleet, SelectZoneReaderInfo, nZoneID, &list) < 0) {
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR);
        return false;
    }
    // Members whose device is not found are skipped, so `devices` can end up shorter than the
    // member list.
    for (const ZoneMemberInfo* member : list.Items<ZoneMemberInfo>())
        if (DeviceListItem* device = TheApp().FindDevice(member->nDeviceID))
            devices.AddTail(device);
    return true;
}

class CZoneCommandsImpl : public ostrel::shell::CZoneCommands {
public:
    int AddZone(wxWindow* owner) override
    {
        CMainFrame* frame = GetMainFrame();
        if (!frame)
            return 0;
        // Without this load a cache that was not filled yet would count 0 zones and pass the limit
        // check below.
        if (frame->m_zoneCache.list.GetCount() == 0)
            LoadZoneList(frame->m_zoneCache);
        if (frame->m_zoneCache.nCount >= kZoneLimit) {
            ostrel::ui::MessageBox(wxString::Format("The count of Zone limit is %d. Can't add more Zone.", kZoneLimit),
                                   wxOK | wxICON_EXCLAMATION, owner);
            return 0;
        }
        CAddZoneDlg dialog(owner);
        if (dialog.ShowModal() != wxID_OK)
            return 0;
        ZoneBasicInfo zone{};
        // Blanks are stripped from both ends, so a name made only of spaces counts as empty.
        const wxString name = dialog.m_strName.Strip(wxString::both);
        if (name.empty()) {
            ostrel::ui::MessageBox("Enter a name for the new zone.", wxOK | wxICON_EXCLAMATION, owner);
            return 0;
        }
        CopyRecordText(zone.szName, name.utf8_string());
        zone.nZoneType = dialog.m_nZoneType;
        if (OSTREL_CALL(Fleet, InsertZoneBasicInfo, &zone) < 0) {
            ostrel::ui::MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, owner);
            return 0;
        }
        // The record was zeroed above, so the new zone is selected only through the id that the
        // insert left in it.
        AfterZoneChange(static_cast<uint32_t>(zone.nZoneID));
        return 1;
    }

    int AddDevice(uint32_t nZoneID) override
    {
        CZoneConfigView* view = FrameZoneView();
        if (!view || !TakesDevices(nZoneID))
            return 0;
        // AddDeviceToZone works on the page the view is showing, so the view must show this zone
        // first. A zone already on show is not loaded again, which keeps member changes that were
        // not applied yet.
        if (view->m_nZoneID != static_cast<int>(nZoneID) && !view->LoadZone(nZoneID))
            return 0;
        if (!AddDeviceToZone(view))
            return 0;
        if (CZonePage* alarm = view->GetAlarmPage())
            alarm->m_nAlarmMarker = 0;
        return 1;
    }

    int DeleteDevice(uint32_t nZoneID, uint32_t nDeviceID) override
    {
        if (!TakesDevices(nZoneID))
            return 0;
        const int zone = static_cast<int>(nZoneID);
        CObLinkedList members;
        CObLinkedList unused(false);
        // Called for the member records; the device pointers it also collects are not used.
        if (!ZoneDevices(zone, unused, &members))
            return 0;
        for (ObNode* node = members.GetHead(); node;) {
            // Taken before RemoveNode, after which `node` must not be read.
            ObNode* next = node->pNext;
            if (const auto* member = static_cast<const ZoneMemberInfo*>(node->pItem); member && member->nDeviceID == nDeviceID)
                members.RemoveNode(node);
            node = next;
        }
        // Receives the members that stay, not the one that leaves.
        if (OSTREL_CALL(Fleet, UpdateZoneReaderInfo, zone, &members) < 0) {
            ostrel::ui::MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR);
            return 0;
        }
        // The clean-up gets just the device that left. If it is no longer in the device list, this
        // list stays empty and the clean-up still works on the stored records by id.
        CObLinkedList devices(false);
        if (DeviceListItem* device = TheApp().FindDevice(nDeviceID))
            devices.AddTail(device);
        CZoneConfigView* view = FrameZoneView();
        UpdateZoneAfterDeviceRemoval(zone, &devices, nDeviceID, view);
        // The clean-up can empty the alarm page's list, so a view showing this zone reads
        // everything again. Changes not applied on that page are dropped with it.
        if (view && view->m_nZoneID == zone)
            view->LoadZone(nZoneID);
        AfterZoneChange(nZoneID);
        return 1;
    }

    int DeleteZone(uint32_t nZoneID) override
    {
        const int zone = static_cast<int>(nZoneID);
        CObLinkedList devices(false);
        // The member devices are collected while the zone still exists; the clean-up needs them
        // after the deletion.
        if (!ZoneDevices(zone, devices))
            return 0;
        // The type is read before the zone goes, for the clean-up.
        if (ZoneListCache* cache = FrameZoneCache())
            GetZoneType(*cache, zone);
        if (OSTREL_CALL(Fleet, DeleteZoneInfo, zone) < 0) {
            ostrel::ui::MessageBoxId(IDS_FAIL_TO_DELETE, wxOK | wxICON_ERROR);
            return 0;
        }
        CZoneConfigView* view = FrameZoneView();
        // Device id 0 stands for the whole zone going. This must run before AfterZoneChange, which
        // reloads the cache: the zone's type would then read as 0, and CleanZoneInputInfo would
        // leave its inputs in place.
        UpdateZoneAfterDeviceRemoval(zone, &devices, 0, view);
        AfterZoneChange(0);
        return 1;
    }

    bool TakesDevices(uint32_t nZoneID) override
    {
        ZoneListCache* cache = FrameZoneCache();
        // An id that is not in the cache has type 0 and passes this test. AddDevice still stops
        // for it later, since type 0 has no page.
        return cache && GetZoneType(*cache, static_cast<int>(nZoneID)) != ZONE_INTERLOCK;
    }
};

} // namespace

void RegisterZoneWindows()
{
    // Static, so the pointer handed over stays valid after this function returns.
    static CZoneCommandsImpl commands;
    ostrel::shell::RegisterZoneCommands(&commands);
    ostrel::shell::RegisterFrameView(ostrel::shell::kPageZoneConfig,
                                     [](wxWindow* parent) -> wxWindow* { return new CZoneConfigView(parent); });
}

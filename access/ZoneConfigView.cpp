/*
 * Shows the member readers of one zone and carries membership changes to the stored records and
 * the devices. LoadZone picks the page for the zone's type and fills its lists, AddDeviceToZone
 * lets a picker change the members and notes who left, and OnBnClickedApply stores the result and
 * writes it to the devices. Changes wait in the page's lists until Apply, and loading a zone of
 * that type drops them. Names and types come from the main frame's zone list cache. The clean-up
 * functions at the end follow the removal of a device or a whole zone, and also work without a
 * view.
 */
#include "access/ZoneConfigView.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/simplebook.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "access/ZoneReaderDlg.h"
#include "access/ZoneTypes.h"
#include "app/PalisarApp.h"
#include "app/core/ManagerHub.h"
#include "app/records/AdminRecords.h"
#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "platform/ui/MessageBox.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"

namespace {

constexpr int IDS_FAIL_TO_RECEIVE = 10772;
constexpr int IDS_FAIL_TO_SAVE = 10773;
constexpr int kPushFailureMs = 2000;
const char kPushFailure[] = "Fail to write parameters to Devices in Zone";

wxString RecordText(const char* text, size_t size)
{
    // Looks at no more than `size` bytes, so a field filled to its last byte without a terminating
    // zero is read within bounds. Text that is not valid UTF-8 gives an empty string.
    return wxString::FromUTF8(text, strnlen(text, size));
}

void ShowPushFailure()
{
    if (CMainFrame* frame = GetMainFrame())
        frame->ShowMessageDlg(kPushFailure, kPushFailureMs);
}

// The main frame's whole device list; an empty one without it.
CObLinkedList* WholeDeviceList()
{
    // Static, so the returned pointer outlives the call and the fleet calls get a list instead of
    // null.
    static CObLinkedList none(false);
    return TheApp().m_pDeviceList ? TheApp().m_pDeviceList : &none;
}

} // namespace

// ---- The zone list cache ----

void ReloadZoneTree(CMainFrame& frame)
{
    // The Doors tree's items point into the zone list: they go with it.
    if (frame.m_pDoorsTree)
        frame.ReloadTree(kModeDoors);
    else
        frame.SelectZoneTreeList();
}

// Null without a main frame; the functions here then treat the zone's type as 0.
ZoneListCache* FrameZoneCache()
{
    CMainFrame* frame = GetMainFrame();
    return frame ? &frame->m_zoneCache : nullptr;
}

int LoadZoneList(ZoneListCache& cache)
{
    // List and count are cleared together before the read. After a failure the cache is empty
    // instead of stale, and the next GetZoneType tries to load it again.
    cache.list.RemoveAll();
    cache.nCount = 0;
    if (OSTREL_CALL(Fleet, SelectZoneList, &cache.list) < 0) {
        cache.list.RemoveAll();
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR);
        return 0;
    }
    // A custom level keeps only the zones its zone tree shows.
    CMainFrame* frame = GetMainFrame();
    // Levels below ADMIN_LEVEL_CUSTOM_FIRST keep the full list, as does a console without a
    // privilege list.
    if (frame && TheApp().m_pAdminPrivilegeList && TheApp().m_pAdminPrivilegeList->nLevel >= ADMIN_LEVEL_CUSTOM_FIRST)
        for (ObNode* node = cache.list.GetHead(); node;) {
            ObNode* next = node->pNext;
            const auto* zone = static_cast<const ZoneBasicInfo*>(node->pItem);
            if (!zone || !frame->HasZone(static_cast<uint32_t>(zone->nZoneID)))
                cache.list.RemoveNode(node);
            node = next;
        }
    // Counted after the filter, so nCount is the number of zones kept, not the number read.
    cache.nCount = cache.list.GetCount();
    return 1;
}

int GetZoneType(ZoneListCache& cache, int nZoneID)
{
    // An empty cache is loaded on demand, so a caller need not load it first. While there are no
    // zones at all, each call reads again.
    if (cache.list.GetCount() == 0)
        LoadZoneList(cache);
    for (const ZoneBasicInfo* zone : cache.list.Items<ZoneBasicInfo>())
        if (zone->nZoneID == nZoneID)
            return zone->nZoneType;
    // 0 means the zone is not in the cache; GetPage has no page for it.
    return 0;
}

// ---- The view and its pages ----

CZonePage::CZonePage(wxWindow* parent, int nPageType) : wxPanel(parent), m_nPageType(nPageType)
{
    m_listCtrl = new wxListCtrl(this, IDC_LIST_MEMBERS, wxDefaultPosition, wxDefaultSize,
                                wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_THEME);
    m_listCtrl->AppendColumn("No.", wxLIST_FORMAT_LEFT, FromDIP(50));
    m_listCtrl->AppendColumn("Device Name", wxLIST_FORMAT_LEFT, FromDIP(220));
    m_listCtrl->AppendColumn("Attribute", wxLIST_FORMAT_LEFT, FromDIP(200));
    // FillZoneMemberRows writes column 3 under the same condition, so the two must change
    // together.
    if (nPageType == ZONE_ALARM)
        m_listCtrl->AppendColumn("Arm/Disarm Type", wxLIST_FORMAT_LEFT, FromDIP(140));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_listCtrl, 1, wxEXPAND);
    SetSizer(sizer);
}

CZoneConfigView::CZoneConfigView(wxWindow* parent) : wxPanel(parent)
{
    SetBackgroundColour(*wxWHITE);
    m_staticTitle = new wxStaticText(this, wxID_ANY, wxEmptyString);
    m_staticTitle->SetFont(m_staticTitle->GetFont().Bold().Scaled(1.2f));
    m_book = new wxSimplebook(this);
    m_emptyPage = new wxPanel(m_book);
    // The empty page takes index 0 and the types follow in order, so a type's value is also its
    // page index. LoadZone passes the type straight to SetSelection and depends on this; a page
    // added in between would shift the others.
    m_book->AddPage(m_emptyPage, wxEmptyString);
    for (int type = ZONE_ACCESS; type <= ZONE_MUSTER; ++type) {
        m_pages[type] = new CZonePage(m_book, type);
        m_book->AddPage(m_pages[type], ZoneTypeName(type));
    }
    m_btnAdd = new wxButton(this, IDC_BUTTON_ADD, "Add Device");
    m_btnApply = new wxButton(this, IDC_BUTTON_APPLY, "Apply");
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_btnAdd, 0, wxRIGHT, 8);
    buttons->Add(m_btnApply, 0);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_staticTitle, 0, wxEXPAND | wxALL, 10);
    sizer->Add(m_book, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizer(sizer);
    // Both stay off until LoadZone finds a page for the chosen zone.
    m_btnAdd->Disable();
    m_btnApply->Disable();
    m_btnAdd->SetToolTip("Choose a zone in the Doors tree first.");
    m_btnApply->SetToolTip(m_btnAdd->GetToolTipText());

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedAdd(); }, IDC_BUTTON_ADD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedApply(); }, IDC_BUTTON_APPLY);
}

CZonePage* CZoneConfigView::GetPage(int nZoneType) const
{
    // The range check keeps type 0 and interlock zones from indexing m_pages; callers take null as
    // "nothing to edit here".
    return nZoneType >= ZONE_ACCESS && nZoneType <= ZONE_MUSTER ? m_pages[nZoneType] : nullptr;
}

CZonePage* CZoneConfigView::GetCurrentPage() const
{
    return GetPage(m_nZoneType);
}

// Answers 1 once the zone is shown, which includes a zone of a known type without a page, and 0
// for an unknown zone or a failed read. The view has already switched to the zone when a read
// fails.
int CZoneConfigView::LoadZone(uint32_t nZoneID)
{
    ZoneListCache* cache = FrameZoneCache();
    const int type = cache ? GetZoneType(*cache, static_cast<int>(nZoneID)) : 0;
    wxString name;
    if (cache)
        for (const ZoneBasicInfo* zone : cache->list.Items<ZoneBasicInfo>())
            if (zone->nZoneID == static_cast<int>(nZoneID))
                name = RecordText(zone->szName, sizeof zone->szName);
    m_nZoneID = static_cast<int>(nZoneID);
    // Must be set before GetCurrentPage, which chooses the page by this type.
    m_nZoneType = type;
    m_staticTitle->SetLabel(type ? wxString::Format("%s (%s)", name, ZoneTypeName(type)) : name);
    CZonePage* page = GetCurrentPage();
    m_book->SetSelection(page ? static_cast<size_t>(type) : 0);
    // An interlock zone has no members to edit here.
    m_btnAdd->Enable(page != nullptr);
    m_btnApply->Enable(page != nullptr);
    const wxString why = page ? wxString() : wxString("An interlock zone takes no readers here.");
    m_btnAdd->SetToolTip(why);
    m_btnApply->SetToolTip(why);
    if (!page)
        return type ? 1 : 0;
    page->m_listMembers.RemoveAll();
    // The removed readers belong to the zone shown before. Left in the list, they would receive
    // this zone's configuration at the next Apply.
    page->m_listRemoved.RemoveAll();
    int result = OSTREL_CALL(Fleet, SelectZoneReaderInfo, m_nZoneID, &page->m_listMembers);
    // The alarm records are read only after the members were read, so `result` keeps the first
    // failure.
    if (result >= 0 && type == ZONE_ALARM) {
        page->m_listAlarms.RemoveAll();
        result = OSTREL_CALL(Fleet, SelectZoneAlarmInfo, m_nZoneID, &page->m_listAlarms);
    }
    // Done even after a failed read, so that the rows of the zone shown before do not stay on
    // screen.
    FillZoneMemberRows(page);
    Layout();
    if (result < 0) {
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
        return 0;
    }
    return 1;
}

void CZoneConfigView::OnBnClickedAdd()
{
    if (AddDeviceToZone(this))
        if (CZonePage* alarm = GetAlarmPage())
            alarm->m_nAlarmMarker = 0;
}

int CZoneConfigView::OnBnClickedApply()
{
    CZonePage* page = GetCurrentPage();
    if (!page)
        return 0;
    // Storing comes first. If it fails, no device is written to and the removed list is kept, so
    // Apply can be tried again.
    if (OSTREL_CALL(Fleet, UpdateZoneReaderInfo, m_nZoneID, &page->m_listMembers) < 0) {
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
        return 0;
    }
    // The members and those that left the zone learn its new make-up; RF
    // readers through their hosts.
    CObLinkedList devices(false);
    CObLinkedList hosts(false);
    // Adds a device once, however many member or removed records name it. Comparing pointers is
    // enough because each one comes from FindDevice. Ids without a device are skipped.
    auto add = [&](uint32_t deviceId) {
        DeviceListItem* device = TheApp().FindDevice(deviceId);
        if (!device)
            return;
        for (const DeviceListItem* listed : devices.Items<DeviceListItem>())
            if (listed == device)
                return;
        devices.AddTail(device);
        if (device->nModel == MODEL_RF_READER)
            if (DeviceListItem* host = TheApp().FindDevice(device->nParentID))
                hosts.AddTail(host);
    };
    for (const ZoneMemberInfo* member : page->m_listMembers.Items<ZoneMemberInfo>())
        add(member->nDeviceID);
    for (const ZoneMemberInfo* removed : page->m_listRemoved.Items<ZoneMemberInfo>())
        add(removed->nDeviceID);
    {
        wxBusyCursor wait;
        // The result is tested only after the matching call below, so a failed write still reaches
        // the call with 1.
        EnableDeviceListControl(&devices, 0);
        const int pushed = OSTREL_CALL(Fleet, UpdateZoneConfigToDevice, m_nZoneID, &devices, &hosts, WholeDeviceList());
        EnableDeviceListControl(&devices, 1);
        // The members are already stored at this point, so a failed write to the devices is
        // reported but the function still answers 1.
        if (pushed < 0)
            ShowPushFailure();
    }
    // Emptied after the write, so a later Apply reaches the members and only those readers that
    // leave from now on.
    page->m_listRemoved.RemoveAll();
    // The trees show the zone's readers.
    if (CMainFrame* frame = GetMainFrame()) {
        ReloadZoneTree(*frame);
        if (CPSMainTreeCtrl* tree = frame->GetActiveTreeCtrl())
            tree->RefreshAlarmZones();
    }
    return 1;
}

// ---- Membership changes ----

int AddDeviceToZone(CZoneConfigView* pContainer)
{
    wxCHECK_MSG(pContainer, 0, "the zone configuration view");
    CZonePage* page = pContainer->GetCurrentPage();
    if (!page)
        return 0; // interlock zones and zones of no known type
    // Checked before the picker opens; it counts the list on the page, including members not
    // applied yet.
    if (page->m_listMembers.GetCount() >= kZoneMemberLimit) {
        ostrel::ui::MessageBox("Can't add more device.", wxOK, pContainer);
        return 0;
    }
    std::unique_ptr<CZoneReaderDlg> picker;
    // Three zone types share one picker class and pass their type to it; the others have a picker
    // of their own. The picker is destroyed when this function returns.
    switch (pContainer->m_nZoneType) {
    case ZONE_ACCESS:
    case ZONE_ENTRANCE_LIMIT:
    case ZONE_FIRE_ALARM: picker = std::make_unique<CSetupZoneReaderDlg>(pContainer, pContainer->m_nZoneType); break;
    case ZONE_ANTI_PASSBACK: picker = std::make_unique<CSetupZoneAPBReaderDlg>(pContainer); break;
    case ZONE_ALARM: picker = std::make_unique<CSetupZoneALReaderDlg>(pContainer); break;
    case ZONE_MUSTER: picker = std::make_unique<CSetupZoneMusterReaderDlg>(pContainer); break;
    default: return 0;
    }
    // The members before this pass: those missing after it have left.
    std::vector<ZoneMemberInfo> before;
    // Copied by value: the picker is given the page's own list, so pointers into it might not
    // outlast the dialog.
    for (const ZoneMemberInfo* member : page->m_listMembers.Items<ZoneMemberInfo>())
        before.push_back(*member);
    picker->SetMemberList(&page->m_listMembers);
    // Without OK neither the removed list nor the rows are brought up to date here.
    if (picker->ShowModal() != wxID_OK)
        return 0;
    // With members 5 and 7 before and 7 and 9 after, 5 goes to the removed list. 9 is new and
    // needs no entry, since Apply reaches it as a member. The `listed` test avoids a second record
    // for a reader that is on the removed list already.
    for (const ZoneMemberInfo& old : before) {
        bool kept = false;
        for (const ZoneMemberInfo* member : page->m_listMembers.Items<ZoneMemberInfo>())
            kept = kept || member->nDeviceID == old.nDeviceID;
        bool listed = false;
        for (const ZoneMemberInfo* removed : page->m_listRemoved.Items<ZoneMemberInfo>())
            listed = listed || removed->nDeviceID == old.nDeviceID;
        if (!kept && !listed)
            AddRecordCopy(page->m_listRemoved, old);
    }
    // Besides the rows, this takes a reader that the operator put back off the removed list.
    FillZoneMemberRows(page);
    return 1;
}

namespace {

// Column 2 of a member row, by page type.
wxString AttributeColumn(int pageType, const ZoneMemberInfo& member)
{
    const bool master = member.nRole == ZONE_ROLE_MASTER;
    const char* attribute = "";
    switch (pageType) {
    case ZONE_ACCESS:
    case ZONE_ENTRANCE_LIMIT:
    case ZONE_FIRE_ALARM: return master ? ZoneRoleName(ZONE_ROLE_MASTER) : "";
    case ZONE_ANTI_PASSBACK:
    case ZONE_MUSTER:
        attribute = ZoneInOutName(member.nAttribute);
        if (!*attribute)
            return wxString();
        break;
    case ZONE_ALARM:
        // The range is tested first, so ZoneAlarmAttributeName is asked only about values from
        // ZONE_ALARM_ARM to ZONE_ALARM_ARM_DISARM.
        if (member.nAttribute >= ZONE_ALARM_ARM && member.nAttribute <= ZONE_ALARM_ARM_DISARM)
            attribute = ZoneAlarmAttributeName(member.nAttribute);
        else
            return master ? ZoneRoleName(ZONE_ROLE_MASTER) : "";
        break;
    default: return wxString();
    }
    return master ? wxString::Format("%s, %s", attribute, ZoneRoleName(ZONE_ROLE_MASTER)) : wxString(attribute);
}

} // namespace

// Rebuilds the rows from m_listMembers and, in the same pass, brings m_bMasterExists and
// m_listRemoved in line with it. Call it after each change to the members.
void FillZoneMemberRows(CZonePage* pPage)
{
    wxCHECK_RET(pPage, "a zone page");
    wxListCtrl* list = pPage->m_listCtrl;
    list->DeleteAllItems();
    const int type = pPage->m_nPageType;
    const bool keepsMaster = type == ZONE_ENTRANCE_LIMIT || type == ZONE_FIRE_ALARM || type == ZONE_ANTI_PASSBACK ||
                             type == ZONE_MUSTER;
    // Cleared first and set again by the loop, so the flag falls when the master has left. Access
    // and alarm pages leave it as it was.
    if (keepsMaster)
        pPage->m_bMasterExists = false;
    long row = 0;
    for (const ZoneMemberInfo* member : pPage->m_listMembers.Items<ZoneMemberInfo>()) {
        // Ids of 0, and those that turn negative as signed 32-bit values, get no row. `row`
        // advances only for members shown, so the numbers have no gaps.
        if (static_cast<int32_t>(member->nDeviceID) <= 0)
            continue;
        const long item = list->InsertItem(row, wxString::Format("%d", static_cast<int>(row + 1)));
        list->SetItem(item, 1, RecordText(member->szName, sizeof member->szName));
        list->SetItem(item, 2, AttributeColumn(type, *member));
        if (type == ZONE_ALARM)
            list->SetItem(item, 3, ZoneArmTypeName(member->nArmType));
        list->SetItemData(item, static_cast<long>(member->nDeviceID));
        ++row;
        // In anti-passback and muster zones a master counts only when its attribute is not 0; in
        // the other two types the role is enough.
        if (keepsMaster && member->nRole == ZONE_ROLE_MASTER &&
            ((type != ZONE_ANTI_PASSBACK && type != ZONE_MUSTER) || member->nAttribute != 0))
            pPage->m_bMasterExists = true;
        // A member that is back is no longer removed.
        for (ObNode* node = pPage->m_listRemoved.GetHead(); node; node = node->pNext)
            if (const auto* removed = static_cast<const ZoneMemberInfo*>(node->pItem);
                removed && removed->nDeviceID == member->nDeviceID) {
                // Leaving the loop at once matters: its step would read pNext from the node just
                // removed.
                pPage->m_listRemoved.RemoveNode(node);
                break;
            }
    }
}

// Takes a removed device out of the zone's alarm record, then writes the output configuration to
// the devices in pDevices. An nDeviceID of 0 means the whole zone is going. A failed read or
// update of the record ends the call before any device is written to.
void CleanZoneAlarmInfo(int nZoneID, CZonePage* pAlarmPage, uint32_t nDeviceID, CObLinkedList* pDevices)
{
    ZoneListCache* cache = FrameZoneCache();
    const int type = cache ? GetZoneType(*cache, nZoneID) : 0;
    if (type == ZONE_ACCESS || type == ZONE_MUSTER || type == ZONE_INTERLOCK)
        return;
    // Without the view the records are read into a list of this call.
    CObLinkedList ownAlarms;
    int ownMarker = 0;
    // With a page, its alarm list is emptied and used as working space, and it is empty again on
    // return. A view that goes on showing the zone has to load it again, as DeleteDevice does.
    CObLinkedList& alarms = pAlarmPage ? pAlarmPage->m_listAlarms : ownAlarms;
    int& marker = pAlarmPage ? pAlarmPage->m_nAlarmMarker : ownMarker;
    marker = -1;
    alarms.RemoveAll();
    if (OSTREL_CALL(Fleet, SelectZoneAlarmInfo, nZoneID, &alarms) < 0) {
        alarms.RemoveAll();
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR);
        return;
    }
    // Only the first record is cleaned; a zone without one has nothing to clean.
    if (ObNode* first = alarms.GetHead(); first && first->pItem) {
        auto* alarm = static_cast<ZoneAlarmInfo*>(first->pItem);
        // The test for 0 keeps a whole-zone call from matching fields that are themselves 0.
        if (nDeviceID != 0 && alarm->nKeyDeviceID == nDeviceID) {
            alarm->nKeyDeviceID = 0;
            alarm->wKeyOption = 0;
        }
        if (nDeviceID != 0 && alarm->nCardDeviceID == nDeviceID) {
            alarm->nCardDeviceID = 0;
            alarm->nCardArmDelay = 0;
            alarm->nCardDisarmDelay = 0;
        }
        // Decides whether the record still has a use. If device 12 was its key device and nothing
        // else was set, each of these is 0 after the removal and the record goes to the delete
        // call. With an output still set, it goes to the update call.
        const bool stillSet = alarm->nKeyDeviceID || alarm->nCardDeviceID || alarm->nCardDisarmDelay ||
                              alarm->nCardArmDelay || alarm->nOutputID || alarm->wInputMask;
        if (nDeviceID != 0 && stillSet) {
            if (OSTREL_CALL(Fleet, UpdateZoneAlarmInfo, marker, alarm) < 0) {
                alarms.RemoveAll();
                ostrel::ui::MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR);
                return;
            }
        } else if (OSTREL_CALL(Fleet, DeleteZoneAlarmInfo, marker, alarm->nAlarmID) < 0) {
            ostrel::ui::MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR);
        }
    }
    alarms.RemoveAll();

    CObLinkedList readers(false);
    CObLinkedList rfReaders(false);
    CObLinkedList hosts(false);
    if (pDevices)
        for (DeviceListItem* device : pDevices->Items<DeviceListItem>()) {
            // RF readers are kept apart because their configuration goes out by a call of its own
            // that also takes their hosts.
            if (device->nModel == MODEL_RF_READER) {
                rfReaders.AddTail(device);
                if (DeviceListItem* host = TheApp().FindDevice(device->nParentID))
                    hosts.AddTail(host);
            } else {
                readers.AddTail(device);
            }
        }
    if (readers.GetCount() > 0) {
        int result;
        {
            wxBusyCursor wait;
            EnableDeviceListControl(&readers, 0);
            result = OSTREL_CALL(Fleet, UpdateOutputConfigToDevice, &readers);
            EnableDeviceListControl(&readers, 1);
        }
        // A failure here returns before the RF readers are tried.
        if (result < 0) {
            ShowPushFailure();
            return;
        }
    }
    if (rfReaders.GetCount() > 0) {
        int result;
        {
            wxBusyCursor wait;
            result = OSTREL_CALL(Fleet, UpdateRFReaderOutputConfigToDevice, &rfReaders, &hosts);
        }
        if (result < 0)
            ShowPushFailure();
    }
}

// Removes the stored inputs of a device, or of the whole zone when nDeviceID is 0, then writes the
// zone's configuration to the devices in pDevices. Muster zones are left alone entirely.
void CleanZoneInputInfo(CZoneConfigView* /*pContainer*/, int nZoneID, uint32_t nDeviceID, CObLinkedList* pDevices)
{
    ZoneListCache* cache = FrameZoneCache();
    const int type = cache ? GetZoneType(*cache, nZoneID) : 0;
    if (type == ZONE_MUSTER)
        return;
    // Other types, 0 included, skip the stored inputs and go straight to the devices. A failure
    // inside this block returns before any device is written to.
    if (type == ZONE_ALARM || type == ZONE_FIRE_ALARM || type == ZONE_INTERLOCK) {
        if (nDeviceID == 0) {
            if (OSTREL_CALL(Fleet, DeleteZoneInputInfo, nZoneID) < 0) {
                ostrel::ui::MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR);
                return;
            }
        } else {
            CObLinkedList inputs;
            if (OSTREL_CALL(Fleet, SelectZoneInputInfo, nZoneID, &inputs) < 0) {
                ostrel::ui::MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR);
                return;
            }
            for (ObNode* node = inputs.GetHead(); node;) {
                // Read before RemoveNode can take the node away.
                ObNode* next = node->pNext;
                const auto* input = static_cast<const ZoneInputInfo*>(node->pItem);
                if (input && input->nDeviceID == nDeviceID)
                    inputs.RemoveNode(node);
                node = next;
            }
            // The device's inputs are dropped from the list in memory, and the remaining ones are
            // handed back as a whole.
            if (OSTREL_CALL(Fleet, UpdateZoneInputInfo, nZoneID, &inputs) < 0) {
                ostrel::ui::MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR);
                return;
            }
        }
    }
    CObLinkedList devices(false);
    CObLinkedList hosts(false);
    if (pDevices)
        for (DeviceListItem* device : pDevices->Items<DeviceListItem>()) {
            // Unlike the alarm clean-up, RF readers stay in the same list as the others here, with
            // their hosts listed beside them.
            devices.AddTail(device);
            if (device->nModel == MODEL_RF_READER)
                if (DeviceListItem* host = TheApp().FindDevice(device->nParentID))
                    hosts.AddTail(host);
        }
    int result;
    {
        wxBusyCursor wait;
        EnableDeviceListControl(&devices, 0);
        result = OSTREL_CALL(Fleet, UpdateZoneConfigToDevice, nZoneID, &devices, &hosts, WholeDeviceList());
        EnableDeviceListControl(&devices, 1);
    }
    if (result < 0)
        ShowPushFailure();
}

// Both steps look up the zone's type in the cache, so call this before the cache is reloaded
// without the zone. The alarm step reports its own failures and returns nothing, so the input step
// runs either way. A null view is allowed: the alarm step then uses a list of its own.
void UpdateZoneAfterDeviceRemoval(int nZoneID, CObLinkedList* pDevices, uint32_t nDeviceID, CZoneConfigView* pView)
{
    CleanZoneAlarmInfo(nZoneID, pView ? pView->GetAlarmPage() : nullptr, nDeviceID, pDevices);
    CleanZoneInputInfo(pView, nZoneID, nDeviceID, pDevices);
}

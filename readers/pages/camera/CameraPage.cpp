/*
 * Shows a reader's camera events by time zone and edits them in the page's own records, m_Face and
 * m_Events. A read fills the records, and the controls are then filled from them for the selected
 * zone. Adding or deleting events and choosing a face setting change the records at once, but a
 * reader receives them only through WriteSection, which the base class calls. Four small
 * subclasses supply the picker arguments and a window name, and the factory at the end picks one
 * by the container's model.
 */
#include "readers/pages/camera/CameraPage.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/core/ManagerHub.h"
#include "app/records/DeviceListItem.h"
#include "app/records/TreeItemData.h"
#include "app/records/ops/FleetOps.h"
#include "monitoring/MonitoringEventView.h"
#include "platform/ui/MessageBox.h"
#include "readers/container/ReaderInfoBasic.h"
#include "readers/pages/ChoiceTable.h"
#include "readers/pages/camera/CameraEvents.h"
#include "shell/MainFrame.h"

using namespace ostrel::readers;
using namespace ostrel::readers::camera;

namespace {

constexpr ChoiceEntry kCameraTypes[] = {{0, "Visible Camera"}, {1, "IR Camera"}, {2, "Visible + IR Camera"}};
// The stored value is one less than the number shown: choosing "2" stores 1. Reading the label as
// the value would be off by one.
constexpr ChoiceEntry kAutoEnroll[] = {{0, "1"}, {1, "2"}};
constexpr ChoiceEntry kDefaultEnroll[] = {{0, "0"}, {1, "1"}, {2, "2"}, {3, "3"}};

} // namespace

CCameraPage::CCameraPage(wxWindow* parent, CReaderInfoBasic& container, int pickerModel, int pickerSelector)
    : CSectionPage(parent, container, kKindCamera), m_nPickerModel(pickerModel), m_nPickerSelector(pickerSelector)
{
    // The controls have to exist before the lists are filled, and the lists need their rows before
    // ShowDefaults can select row 0.
    BuildControls();
    FillChoice(m_comboCameraType, kCameraTypes);
    FillChoice(m_comboAutoEnroll, kAutoEnroll);
    FillChoice(m_comboDefaultEnroll, kDefaultEnroll);
    FillTimezoneList();
    ShowDefaults();
}

void CCameraPage::BuildControls()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    // The face-camera settings: kept hidden, shown to no operator yet.
    auto* face = new wxStaticBoxSizer(wxVERTICAL, this, "Face");
    wxWindow* faceBox = face->GetStaticBox();
    auto* faceGrid = new wxFlexGridSizer(2, 6, 12);
    m_editCritical = new wxTextCtrl(faceBox, wxID_ANY);
    m_comboAutoEnroll = new wxChoice(faceBox, wxID_ANY);
    m_comboDefaultEnroll = new wxChoice(faceBox, wxID_ANY);
    m_comboCameraType = new wxChoice(faceBox, wxID_ANY);
    const std::pair<const char*, wxWindow*> faceRows[] = {{"Critical Value", m_editCritical},
                                                          {"Auto Enroll Images", m_comboAutoEnroll},
                                                          {"Default Enroll Images", m_comboDefaultEnroll},
                                                          {"Camera Type", m_comboCameraType}};
    for (const auto& [label, control] : faceRows) {
        faceGrid->Add(new wxStaticText(faceBox, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        faceGrid->Add(control, 0, wxEXPAND);
    }
    face->Add(faceGrid, 0, wxALL, 8);
    sizer->Add(face, 0, wxEXPAND | wxALL, 12);
    // The face controls are hidden but still created, so EnableControls, FillControls and the
    // handlers can use them without null checks. Their settings stay in m_Face and go out with
    // each write.
    sizer->Hide(face);

    auto* events = new wxStaticBoxSizer(wxVERTICAL, this, "Camera Event");
    wxWindow* box = events->GetStaticBox();
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(box, wxID_ANY, "Timezone"), 0, wxBOTTOM, 4);
    m_listTimezone = new wxListBox(box, wxID_ANY, wxDefaultPosition, wxSize(220, 260), 0, nullptr, wxLB_SINGLE);
    left->Add(m_listTimezone, 1, wxEXPAND);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(new wxStaticText(box, wxID_ANY, "Event"), 0, wxBOTTOM, 4);
    // Sorting by name means a row number says nothing about the entry in the event table. Each row
    // therefore carries its event code as client data, and that code is what deleting and the
    // picker work with.
    m_listEvent = new wxListBox(box, wxID_ANY, wxDefaultPosition, wxSize(300, 260), 0, nullptr,
                                wxLB_SINGLE | wxLB_SORT);
    right->Add(m_listEvent, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_btnAdd = new wxButton(box, wxID_ANY, "Add");
    m_btnDelete = new wxButton(box, wxID_ANY, "Delete");
    buttons->AddStretchSpacer();
    buttons->Add(m_btnAdd, 0, wxRIGHT, 6);
    buttons->Add(m_btnDelete);
    right->Add(buttons, 0, wxEXPAND | wxTOP, 6);
    columns->Add(left, 0, wxEXPAND | wxRIGHT, 12);
    columns->Add(right, 1, wxEXPAND);
    events->Add(columns, 1, wxEXPAND | wxALL, 8);
    sizer->Add(events, 1, wxEXPAND | wxALL, 12);
    SetSizer(sizer);

    m_listTimezone->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { OnTimezoneSelChange(); });
    m_btnAdd->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAddEvents(); });
    m_btnDelete->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDeleteEvent(); });
    m_comboCameraType->Bind(wxEVT_CHOICE,
                            [this](wxCommandEvent&) { OnFaceListChange(m_comboCameraType, kFaceCameraType); });
    m_comboAutoEnroll->Bind(wxEVT_CHOICE,
                            [this](wxCommandEvent&) { OnFaceListChange(m_comboAutoEnroll, kFaceAutoEnroll); });
    m_comboDefaultEnroll->Bind(
        wxEVT_CHOICE, [this](wxCommandEvent&) { OnFaceListChange(m_comboDefaultEnroll, kFaceDefaultEnroll); });
}

void CCameraPage::FillTimezoneList()
{
    // The client data is the zone's id stored in a pointer-sized value, not an object, so clearing
    // the list has nothing to free. Without a main frame the list stays empty and SelectedZone
    // answers 0.
    m_listTimezone->Clear();
    if (CMainFrame* frame = GetMainFrame())
        for (const TreeItemData* zone : frame->m_listTimezones.Items<TreeItemData>())
            if (zone && zone->nType == TREE_TIMEZONE)
                m_listTimezone->Append(wxString::FromUTF8(zone->szName),
                                       reinterpret_cast<void*>(static_cast<uintptr_t>(zone->nItemID)));
    // The first zone is selected after every refill, whichever was selected before. SetSelection
    // sends no event, so OnTimezoneSelChange does not run and the caller has to refresh the event
    // list itself.
    if (m_listTimezone->GetCount() > 0)
        m_listTimezone->SetSelection(0);
}

uint32_t CCameraPage::SelectedZone() const
{
    const int row = m_listTimezone->GetSelection();
    // Zero stands for no selection. It fits the event table, where zone 0 marks a free entry, and
    // the callers stop on it before touching any entry.
    if (row == wxNOT_FOUND)
        return 0;
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_listTimezone->GetClientData(static_cast<unsigned>(row))));
}

int CCameraPage::ReadSection(DeviceListItem* pDevice)
{
    // Both records travel in one call, here and in WriteSection, so the face settings and the
    // events are read and written together.
    return OSTREL_CALL(Fleet, SelectFaceConfigFromDevice, pDevice, &m_Face, &m_Events);
}

int CCameraPage::WriteSection(DeviceListItem* pDevice)
{
    return OSTREL_CALL(Fleet, UpdateFaceConfigToDevice, pDevice, &m_Face, &m_Events);
}

void CCameraPage::ClearSection()
{
    // Emptying both records first keeps values of the reader held before from being mixed into the
    // next read.
    m_Face = {};
    m_Events = {};
}

void CCameraPage::EnableControls(bool enable)
{
    // The casts give the differently typed controls one common type, which the braced list needs
    // for the loop.
    for (wxWindow* control : {static_cast<wxWindow*>(m_editCritical), static_cast<wxWindow*>(m_comboAutoEnroll),
                              static_cast<wxWindow*>(m_comboDefaultEnroll), static_cast<wxWindow*>(m_comboCameraType),
                              static_cast<wxWindow*>(m_listTimezone), static_cast<wxWindow*>(m_listEvent),
                              static_cast<wxWindow*>(m_btnAdd), static_cast<wxWindow*>(m_btnDelete)})
        control->Enable(enable);
    if (!enable) {
        // Disabling also forgets the device, so the next load for that reader cannot take the
        // held-section shortcut and reads again. For this reason a device id must be set after a
        // disabling call, not before it.
        m_nDeviceID = -1;
        m_listEvent->Clear();
        return;
    }
    // Shown again: the server's time zones may have changed meanwhile.
    FillTimezoneList();
    // Refilling the zones may have moved the selection, so the events have to follow it. This also
    // covers a held section shown again by the base class, where enabling is the only step; after
    // a fresh read the base class calls FillControls once more with the same result.
    FillControls();
}

void CCameraPage::ShowDefaults()
{
    // SetSelection sends no wxEVT_CHOICE, so showing defaults does not write them into m_Face.
    m_comboDefaultEnroll->SetSelection(0);
    m_comboCameraType->SetSelection(0);
}

void CCameraPage::FillControls()
{
    const uint32_t zone = SelectedZone();
    // Without a selected zone nothing is filled, the face settings included.
    if (zone == 0)
        return;
    m_editCritical->ChangeValue(wxString::Format("%d", FaceField(m_Face, kFaceCriticalValue)));
    const std::pair<wxChoice*, std::pair<std::span<const ChoiceEntry>, int>> lists[] = {
        {m_comboDefaultEnroll, {kDefaultEnroll, kFaceDefaultEnroll}},
        {m_comboAutoEnroll, {kAutoEnroll, kFaceAutoEnroll}},
        {m_comboCameraType, {kCameraTypes, kFaceCameraType}}};
    for (const auto& [list, field] : lists) {
        const int row = FindChoiceRow(field.first, FaceField(m_Face, field.second));
        // A stored value with no row, such as camera type 7, leaves the list's selection as it was
        // and m_Face unchanged.
        if (row >= 0)
            list->SetSelection(row);
    }
    FillEventList(zone);
}

void CCameraPage::FillEventList(uint32_t zone)
{
    m_listEvent->Clear();
    // A code without a name gets no row but keeps its entry in the table. It goes once the picker
    // is confirmed, because ReplaceZoneEvents then frees all entries of the zone.
    for (const uint32_t code : ZoneCodes(m_Events, zone))
        if (const std::optional<wxString> name = CameraEventName(static_cast<int>(code)))
            m_listEvent->Append(*name, reinterpret_cast<void*>(static_cast<uintptr_t>(code)));
}

void CCameraPage::OnTimezoneSelChange()
{
    FillControls();
}

void CCameraPage::OnFaceListChange(wxChoice* list, int offset)
{
    // The table is chosen by comparing control pointers, with the default-enroll list as the
    // remaining case. A further list bound to this handler needs its own branch, or its rows would
    // be translated through kDefaultEnroll.
    std::span<const ChoiceEntry> table = list == m_comboCameraType  ? std::span<const ChoiceEntry>(kCameraTypes)
                                         : list == m_comboAutoEnroll ? std::span<const ChoiceEntry>(kAutoEnroll)
                                                                     : std::span<const ChoiceEntry>(kDefaultEnroll);
    if (const std::optional<int> value = SelectedChoiceValue(list, table))
        SetFaceField(m_Face, offset, *value);
}

void CCameraPage::OnAddEvents()
{
    const uint32_t zone = SelectedZone();
    if (zone == 0)
        return;
    CMonitoringEventView picker(m_nPickerModel, m_nPickerSelector, this);
    // The picker's codes replace the zone's whole set on OK, so it starts with those now listed.
    // Cancelling returns before the table is touched.
    for (unsigned row = 0; row < m_listEvent->GetCount(); ++row)
        picker.m_arrCodes.push_back(
            static_cast<int32_t>(reinterpret_cast<uintptr_t>(m_listEvent->GetClientData(row))));
    if (picker.ShowModal() != wxID_OK)
        return;
    const std::vector<int32_t> unplaced = ReplaceZoneEvents(m_Events, zone, picker.m_arrCodes);
    // The list is rebuilt from the table rather than from the picker, so codes that found no entry
    // do not appear. With 250 entries held by other zones and 8 named codes picked, 6 are placed
    // and the warning reports 2.
    FillEventList(zone);
    if (!unplaced.empty())
        ostrel::ui::MessageBox(wxString::Format("The camera event table of the reader is full: %u event(s) could "
                                                "not be added. Delete events of other time zones first.",
                                                static_cast<unsigned>(unplaced.size())),
                               wxOK | wxICON_WARNING, this);
}

void CCameraPage::OnDeleteEvent()
{
    const uint32_t zone = SelectedZone();
    if (zone == 0)
        return;
    const int row = m_listEvent->GetSelection();
    if (row == wxNOT_FOUND)
        return;
    const auto code =
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_listEvent->GetClientData(static_cast<unsigned>(row))));
    // Code 0 is not looked up in the table; only its row goes.
    if (code > 0)
        DeleteZoneEvent(m_Events, zone, code);
    // One row is removed for the one entry freed, so a duplicate of the event keeps both its row
    // and its entry.
    m_listEvent->Delete(static_cast<unsigned>(row));
}

CLNTReaderInfoFace::CLNTReaderInfoFace(wxWindow* parent, CReaderInfoBasic& container)
    : CCameraPage(parent, container, 6, 67)
{
    SetName("CLNTReaderInfoFace");
}

CTRVReaderInfoFace::CTRVReaderInfoFace(wxWindow* parent, CReaderInfoBasic& container)
    : CCameraPage(parent, container, 4, 0)
{
    SetName("CTRVReaderInfoFace");
}

// The window name ends in Camera here and in Face on the other three, yet all four are registered
// under kKindCamera. On this model kKindFace is a separate tab.
CVMRReaderInfoCamera::CVMRReaderInfoCamera(wxWindow* parent, CReaderInfoBasic& container)
    : CCameraPage(parent, container, 10, 67)
{
    SetName("CVMRReaderInfoCamera");
}

CULVReaderInfoFace::CULVReaderInfoFace(wxWindow* parent, CReaderInfoBasic& container)
    : CCameraPage(parent, container, 5, 0)
{
    SetName("CULVReaderInfoFace");
}

namespace ostrel::readers {

void RegisterCameraPages()
{
    ReaderPageFactory before;
    // The factory is copied, not kept as a pointer: RegisterReaderPage assigns over the very
    // object the pointer refers to, and the fallback would then call itself without end.
    if (const ReaderPageFactory* found = FindReaderPage(kKindCamera))
        before = *found;
    RegisterReaderPage(kKindCamera, [before](wxWindow* parent, CReaderInfoBasic& container) -> CReaderPage* {
        // The model is looked up when a page is made, not at registration, so this one factory
        // serves containers of different models.
        switch (container.GetModel().model) {
        case MODEL_LUNET: return new CLNTReaderInfoFace(parent, container);
        case MODEL_TARVO: return new CTRVReaderInfoFace(parent, container);
        case MODEL_VIMRA: return new CVMRReaderInfoCamera(parent, container);
        case MODEL_ULVAN: return new CULVReaderInfoFace(parent, container);
        default: return before ? before(parent, container) : nullptr;
        }
    });
}

} // namespace ostrel::readers

// The T&A page of the Rundo, the Wenlo and the Yarrow: the mode and the two
// fixed schedules live in the T&A block of the container's whole-device record
// (edited in place), the In and Out captions in the server's T&A event table
// of the reader (keys 0 and 1; other entries go back as they came).

#include <algorithm>
#include <cstring>

#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/PalisarApp.h"
#include "app/core/DeviceInfoCalls.h"
#include "app/core/ManagerHub.h"
#include "app/records/DeviceListItem.h"
#include "app/records/ops/FleetOps.h"
#include "platform/ui/MessageBox.h"
#include "readers/container/ReaderCalls.h"
#include "readers/container/ReaderInfoBasic.h"
#include "readers/pages/TextFit.h"
#include "readers/pages/opmode/ScheduleRule.h"
#include "readers/pages/ta/TAPages.h"
#include "shell/MainFrame.h"

using namespace ostrel::readers;
using namespace ostrel::readers::ta;

namespace {

// Puts a caption into an entry: bounded and NUL-terminated.
void SetCaption(TAEventConfig& entry, const wxString& text)
{
    // The copy below relies on FitCaption returning no more than fits beside the NUL. Clearing the
    // whole field first ends the text and removes the tail of a longer old caption: "In" over
    // "Entrance" leaves no "trance" behind.
    const std::string caption = FitCaption(text.utf8_string());
    std::memset(entry.szCaption, 0, sizeof entry.szCaption);
    std::memcpy(entry.szCaption, caption.data(), caption.size());
}

} // namespace

// Builds the controls and fills them before the handlers are bound. SetSelection sends no event in
// wxWidgets, so nothing here reaches a handler. The two schedule choices start off, since they
// matter only in the automatic mode.
CTAPageA::CTAPageA(wxWindow* parent, CReaderInfoBasic& container) : CReaderPage(parent, container, kKindTA)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Automatic T&&A Mode Change");
    wxWindow* box = group->GetStaticBox();
    auto* grid = new wxFlexGridSizer(2, wxSize(10, 8));
    grid->AddGrowableCol(1);
    // The labels are children of the static box like the controls, so EnableControls reaches both
    // through one child list.
    auto row = [&](const wxString& label, wxWindow* control) {
        grid->Add(new wxStaticText(box, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(control, 1, wxEXPAND);
    };
    m_comboMode = new wxChoice(box, wxID_ANY);
    m_comboEntrance = new wxChoice(box, wxID_ANY);
    m_comboExit = new wxChoice(box, wxID_ANY);
    m_editIn = new wxTextCtrl(box, wxID_ANY);
    m_editOut = new wxTextCtrl(box, wxID_ANY);
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_comboMode, m_comboEntrance, m_comboExit, m_editIn, m_editOut})
        control->SetMinSize(wxSize(FromDIP(220), -1));
    row("T&&A Mode", m_comboMode);
    row("Fixed Entrance", m_comboEntrance);
    row("Fixed Exit Time", m_comboExit);
    row("In Event Caption", m_editIn);
    row("Out Event Caption", m_editOut);
    group->Add(grid, 0, wxEXPAND | wxALL, 8);
    top->Add(group, 0, wxALL, 8);
    SetSizer(top);

    FillChoice(m_comboMode, FirstGenerationModeRows());
    m_comboMode->SetSelection(0);
    m_comboEntrance->Disable();
    m_comboExit->Disable();
    FillScheduleCombos();
    m_comboMode->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnModeChange(); });
    m_comboEntrance->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnScheduleChange(true); });
    m_comboExit->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnScheduleChange(false); });
    // A caption is kept in 15 bytes and its NUL: a longer text is cut where a character starts.
    for (wxTextCtrl* edit : {m_editIn, m_editOut})
        LimitEditBytes(edit, kCaptionBytes);
}

// The record is asked for at each use and not kept. It can be null, so callers test it before they
// touch a field.
DeviceInfo* CTAPageA::Record() const
{
    return GetContainer().GetDeviceInfo();
}

// Switching off also forgets the reader: with m_nDeviceID at -1, Commit does nothing, SaveToRecord
// refuses and the next ShowDevice loads afresh. Switching on enables every child first, so
// OnModeChange has to follow to turn the schedules off again outside the automatic mode.
void CTAPageA::EnableControls(bool on)
{
    for (wxWindow* child : m_comboMode->GetParent()->GetChildren())
        child->Enable(on);
    if (!on)
        m_nDeviceID = -1;
    else
        OnModeChange();
}

// Rebuilds m_schedules and both choices together, because row n of either choice stands for
// m_schedules[n]. Both rows go back to kScheduleNone, so a caller sets the record's schedules
// afterwards.
void CTAPageA::FillScheduleCombos()
{
    m_schedules.clear();
    m_comboEntrance->Clear();
    m_comboExit->Clear();
    for (const ScheduleChoice& zone : FrameSchedules()) {
        m_schedules.emplace_back(zone.name, zone.id);
        m_comboEntrance->Append(zone.name);
        m_comboExit->Append(zone.name);
    }
    m_nEntranceRow = m_nExitRow = RowOf(static_cast<int32_t>(kScheduleNone));
    m_comboEntrance->SetSelection(m_nEntranceRow);
    m_comboExit->SetSelection(m_nExitRow);
}

// Both sides are compared as 64-bit values, so a sign conversion cannot make two different ids
// equal. An id that is not listed gives -1.
int CTAPageA::RowOf(int32_t id) const
{
    for (size_t row = 0; row < m_schedules.size(); ++row)
        if (static_cast<int64_t>(m_schedules[row].second) == id)
            return static_cast<int>(row);
    return -1;
}

// No selection or a row past the end gives -1, which Commit's test for a positive id keeps out of
// the record.
int32_t CTAPageA::IdAt(int row) const
{
    if (row < 0 || static_cast<size_t>(row) >= m_schedules.size())
        return -1;
    return static_cast<int32_t>(m_schedules[static_cast<size_t>(row)].second);
}

// Returns 1 when the reader is on show and 0 otherwise. Each failing path goes through
// EnableControls(false), so the page never stays tied to a reader it could not load.
int CTAPageA::ShowDevice(uint32_t nDeviceID)
{
    CPalisarApp& app = TheApp();
    DeviceListItem* device = app.FindDevice(nDeviceID);
    if (!device) {
        EnableControls(false);
        return 0;
    }
    if (CMainFrame* frame = GetMainFrame(); frame && frame->GetSelectedDeviceState() != 0) {
        EnableControls(false);
        return 0;
    }
    // The reader already on show is left alone unless a selection is being loaded, so captions
    // typed but not yet saved survive a second call.
    if (!app.m_bSelectionLoading && m_nDeviceID == static_cast<int64_t>(nDeviceID) && Record())
        return 1;
    m_nDeviceID = nDeviceID;
    DeviceInfo* record = Record();
    if (!record) {
        EnableControls(false);
        return 0;
    }
    // Emptied before the call so that entries of the reader shown before cannot pass for this
    // one's.
    m_Events.RemoveAll();
    if (OSTREL_CALL(Fleet, SelectTAEventConfig, device, &m_Events) < 0) {
        ostrel::ui::MessageBoxId(IDS_SERVER_RECEIVE_FAILED, wxOK, this);
        EnableControls(false);
        return 0;
    }
    EnableControls(true);
    FillScheduleCombos();
    SelectChoiceValue(m_comboMode, FirstGenerationModeRows(), static_cast<int>(record->nTAMode));
    // A schedule missing from the list keeps the row FillScheduleCombos has set. With schedules 1
    // and 3 listed and 7 in the record, RowOf gives -1 and the kScheduleNone row stays.
    if (int row = RowOf(static_cast<int32_t>(record->nTAValue748)); row >= 0)
        m_nEntranceRow = row;
    if (int row = RowOf(static_cast<int32_t>(record->nTAValue752)); row >= 0)
        m_nExitRow = row;
    m_comboEntrance->SetSelection(m_nEntranceRow);
    m_comboExit->SetSelection(m_nExitRow);
    OnModeChange();
    // Both fields are blanked first because the table may hold no entry for key 0 or 1. Should a
    // key occur twice, the later entry is the one shown.
    m_editIn->ChangeValue(wxString());
    m_editOut->ChangeValue(wxString());
    for (const TAEventConfig* entry : m_Events.Items<TAEventConfig>()) {
        if (entry->nKeyCode == 0)
            m_editIn->ChangeValue(wxString::FromUTF8(CaptionOf(*entry)));
        else if (entry->nKeyCode == 1)
            m_editOut->ChangeValue(wxString::FromUTF8(CaptionOf(*entry)));
    }
    return 1;
}

// Puts a chosen mode straight into the record, but only while a reader is loaded. IsThisEnabled
// asks for the choice's own state, so the schedules stay off while EnableControls has the page
// off.
void CTAPageA::OnModeChange()
{
    const std::optional<int> mode = SelectedChoiceValue(m_comboMode, FirstGenerationModeRows());
    if (DeviceInfo* record = Record(); record && mode && m_nDeviceID >= 0)
        record->nTAMode = static_cast<uint32_t>(*mode);
    const bool automatic = mode == kFirstGenerationAuto;
    m_comboEntrance->Enable(automatic && m_comboMode->IsThisEnabled());
    m_comboExit->Enable(automatic && m_comboMode->IsThisEnabled());
}

// m_nEntranceRow and m_nExitRow hold the last accepted pair. The changed side is passed first to
// EntranceExitAccepted; if entrance row 1 is changed to 2 and refused, the choice returns to 1 and
// both stored rows stay as they were.
bool CTAPageA::OnScheduleChange(bool entrance)
{
    const int32_t e = IdAt(m_comboEntrance->GetSelection());
    const int32_t x = IdAt(m_comboExit->GetSelection());
    if (!(entrance ? EntranceExitAccepted(e, x) : EntranceExitAccepted(x, e))) {
        ostrel::ui::MessageBox("Time is duplicate, so please select another time.", wxOK | wxICON_EXCLAMATION, this);
        if (entrance)
            m_comboEntrance->SetSelection(m_nEntranceRow);
        else
            m_comboExit->SetSelection(m_nExitRow);
        return false;
    }
    m_nEntranceRow = m_comboEntrance->GetSelection();
    m_nExitRow = m_comboExit->GetSelection();
    return true;
}

// Moves the page's values into the record and into m_Events, sending nothing. The schedules come
// from the accepted rows, not from the choices themselves.
void CTAPageA::Commit()
{
    DeviceInfo* record = Record();
    if (!record || m_nDeviceID < 0)
        return;
    if (std::optional<int> mode = SelectedChoiceValue(m_comboMode, FirstGenerationModeRows()))
        record->nTAMode = static_cast<uint32_t>(*mode);
    if (int32_t id = IdAt(m_nEntranceRow); id > 0)
        record->nTAValue748 = static_cast<uint32_t>(id);
    if (int32_t id = IdAt(m_nExitRow); id > 0)
        record->nTAValue752 = static_cast<uint32_t>(id);
    // Only entries already in the list are changed, and none is added. Keys other than 0 and 1
    // keep their captions.
    for (TAEventConfig* entry : m_Events.Items<TAEventConfig>()) {
        if (entry->nKeyCode == 0)
            SetCaption(*entry, m_editIn->GetValue());
        else if (entry->nKeyCode == 1)
            SetCaption(*entry, m_editOut->GetValue());
    }
}

// The ids must match because the controls hold one reader's values; committing them for another
// reader would mix the two.
bool CTAPageA::SaveToRecord(uint32_t nDeviceID)
{
    if (m_nDeviceID != static_cast<int64_t>(nDeviceID) || !Record())
        return false;
    Commit();
    return true;
}

// Sends the whole event list, while the mode and schedules go no further than the record. When the
// update fails, the record and m_Events still hold the committed values.
bool CTAPageA::SaveToServer(uint32_t nDeviceID)
{
    if (!SaveToRecord(nDeviceID))
        return false;
    DeviceListItem* device = TheApp().FindDevice(nDeviceID);
    if (!device || OSTREL_CALL(Fleet, UpdateTAEventConfig, device, &m_Events) < 0) {
        ShowServerSaveFailure(this);
        return false;
    }
    return true;
}

// The target may differ from the reader on show, whose values are the ones sent. Commit runs
// before the mode is tested, so even a call that returns 0 for a mode other than 1 has updated the
// record.
int CTAPageA::WriteToDevice(uint32_t nTargetID, int nMode)
{
    Commit();
    const DeviceInfo* record = Record();
    if (nMode != 1 || !record || m_nDeviceID < 0)
        return 0;
    DeviceListItem* target = TheApp().FindDevice(nTargetID);
    int result = kSourceNotListed;
    if (target) {
        wxBusyCursor wait;
        // The T&A section alone: the mode, the two schedules and the record's
        // fifth list, lent to the update without being handed over.
        result = ostrel::SetDeviceInfoSections(target, false, {DEVINFO_TA}, [&](auto& body) {
            body.nTAMode = record->nTAMode;
            body.nTAValue748 = record->nTAValue748;
            body.nTAValue752 = record->nTAValue752;
            body.taList.RemoveNodes();
            // Ownership is off before the first AddTail because body.taList then holds the same
            // item pointers as record->taList; owned by both, they would be released twice.
            body.taList.SetOwnsItems(false);
            for (ObNode* node = record->taList.GetHead(); node; node = node->pNext)
                body.taList.AddTail(node->pItem);
        });
    }
    if (!Succeeded(result)) {
        ShowWriteFailure(nTargetID);
        PauseAfterWriteFailure();
    }
    // The captions go to the server's copy for the target even after a failed device write. A
    // failure here shows a message but does not change the result, which tells of the device write
    // alone.
    if (!target || OSTREL_CALL(Fleet, UpdateTAEventConfig, target, &m_Events) < 0)
        ShowServerSaveFailure(this);
    return Succeeded(result) ? 1 : 0;
}

// This constructor and the two after it add only a window name; layout and behaviour come from
// CTAPageA.
CRNDReaderInfoTA::CRNDReaderInfoTA(wxWindow* parent, CReaderInfoBasic& container) : CTAPageA(parent, container)
{
    SetName("CRNDReaderInfoTA");
}

CWenloReaderInfoTA::CWenloReaderInfoTA(wxWindow* parent, CReaderInfoBasic& container) : CTAPageA(parent, container)
{
    SetName("CWenloReaderInfoTA");
}

CYarrowReaderInfoTA::CYarrowReaderInfoTA(wxWindow* parent, CReaderInfoBasic& container) : CTAPageA(parent, container)
{
    SetName("CYarrowReaderInfoTA");
}

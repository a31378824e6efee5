/*
 * Edits the output signal patterns kept on the server. CAlarmOutputSignal reads the records into
 * m_listWave when it opens, and each row of its list carries a pointer to its record there, so the
 * button handlers reach the records through the rows. Adding and modifying go through the modal
 * CAlarmNewOutputSignal, whose public members carry the values in and out, and then rebuild the
 * rows with ShowList. Deleting only marks the record and drops its row. The server sees nothing
 * until OnOK, which first inserts or updates the records that still have a row and then deletes
 * the marked ones that have an id.
 */
#include "monitoring/AlarmOutputSignal.h"

#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "monitoring/ListEditButtons.h"
#include "monitoring/UnsignedField.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/FormLayout.h"
#include "platform/ui/MessageBox.h"

using ostrel::ui::LoadString;
using ostrel::ui::MessageBoxId;

namespace {

constexpr int IDS_NAME = 10167;
// OnInitDialog adds the column index to this id, so 10385 to 10388 must stay in the order in which
// ShowList fills the cells.
constexpr int IDS_DELAY = 10385; // then "Count", "On", "Off"
constexpr int IDS_CANNOT_DELETE_LAST = 10756;
constexpr int IDS_FAIL_RECEIVE = 10772;
constexpr int IDS_FAIL_SAVE = 10773;

} // namespace

// ---- "New Output Signal" ----

CAlarmNewOutputSignal::CAlarmNewOutputSignal(wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, "New Output Signal", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    m_edName = new wxTextCtrl(this, IDC_EDIT_NAME, wxEmptyString, wxDefaultPosition, wxSize(200, -1));
    m_edName->SetMaxLength(255);
    m_edDelay = new wxTextCtrl(this, IDC_EDIT_DELAY);
    m_edCount = new wxTextCtrl(this, IDC_EDIT_COUNT);
    m_edOn = new wxTextCtrl(this, IDC_EDIT_ON);
    m_edOff = new wxTextCtrl(this, IDC_EDIT_OFF);
    auto* grid = ostrel::ui::MakeFormGrid();
    ostrel::ui::AddFormRow(grid, this, "Name", m_edName);
    ostrel::ui::AddFormRow(grid, this, "Delay(ms)", m_edDelay);
    ostrel::ui::AddFormRow(grid, this, "Count", m_edCount);
    ostrel::ui::AddFormRow(grid, this, "On", m_edOn);
    ostrel::ui::AddFormRow(grid, this, "Off", m_edOff);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
    // The handler does not call Skip, so wxDialog's own handling of OK does not run, and a return
    // from OnOK without EndDialog leaves the dialog open.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
}

// Shows what the caller put into the members before ShowModal; a new pattern starts from their
// defaults, an empty name and four zeros.
void CAlarmNewOutputSignal::OnInitDialog()
{
    m_edName->ChangeValue(m_strName);
    ostrel::monitoring::ShowUnsignedField(m_edDelay, m_nDelay);
    ostrel::monitoring::ShowUnsignedField(m_edCount, m_nCount);
    ostrel::monitoring::ShowUnsignedField(m_edOn, m_nOn);
    ostrel::monitoring::ShowUnsignedField(m_edOff, m_nOff);
}

void CAlarmNewOutputSignal::OnOK()
{
    using ostrel::monitoring::TakeUnsignedField;
    // The parsed numbers go into locals first, and the members change only once all four are
    // accepted: with a good delay and a refused count, m_nDelay still has its old value.
    uint32_t delay = m_nDelay, count = m_nCount, on = m_nOn, off = m_nOff;
    // The count that marks a deletion is no count a pattern may have.
    if (!TakeUnsignedField(m_edDelay, delay) || !TakeUnsignedField(m_edCount, count, 0, kWaveDeleted - 1) ||
        !TakeUnsignedField(m_edOn, on) || !TakeUnsignedField(m_edOff, off))
        return;
    m_strName = m_edName->GetValue();
    m_nDelay = delay;
    m_nCount = count;
    m_nOn = on;
    m_nOff = off;
    ostrel::ui::EndDialog(this, wxID_OK);
}

// ---- "Output Setting" ----

CAlarmOutputSignal::CAlarmOutputSignal(wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, "Output Setting", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    m_lcSignal = new wxListCtrl(this, IDC_LIST_SIGNAL, wxDefaultPosition, wxSize(380, 220), wxLC_REPORT);
    auto* edit = new wxBoxSizer(wxHORIZONTAL);
    ostrel::monitoring::AddEditButtons(this, edit, IDC_BUTTON_ADD, IDC_BUTTON_MODIFY, IDC_BUTTON_DELETE);
    auto* buttons = ostrel::monitoring::MakeSaveCancelButtons(this);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_lcSignal, 1, wxEXPAND | wxALL, 10);
    top->Add(edit, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); }, IDC_BUTTON_ADD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnModify(); }, IDC_BUTTON_MODIFY);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); }, IDC_BUTTON_DELETE);
    // Activating a row, by a double click or Enter, does the same as Modify.
    Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { OnModify(); }, IDC_LIST_SIGNAL);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
}

void CAlarmOutputSignal::OnInitDialog()
{
    // ClearAll drops the columns as well as the rows, so the columns are added anew below.
    m_lcSignal->ClearAll();
    m_lcSignal->AppendColumn(LoadString(IDS_NAME), wxLIST_FORMAT_LEFT, 130);
    for (int column = 0; column < 4; ++column)
        m_lcSignal->AppendColumn(LoadString(IDS_DELAY + column), wxLIST_FORMAT_LEFT, 60);
    m_listWave.RemoveAll();
    // After a failed read the list is emptied, so the dialog opens without rows and not with part
    // of the patterns.
    if (OSTREL_CALL(Fleet, SelectAlarmWaveInfo, &m_listWave) < 0) {
        MessageBoxId(IDS_FAIL_RECEIVE, wxOK | wxICON_ERROR, this);
        m_listWave.RemoveAll();
    }
    ShowList();
}

void CAlarmOutputSignal::ShowList()
{
    m_lcSignal->DeleteAllItems();
    for (AlarmWaveInfo* wave : m_listWave.Items<AlarmWaveInfo>()) {
        if (wave->nCount == kWaveDeleted)
            continue;
        // Each insertion at row 0 pushes the earlier rows down: records read as A, B, C are shown
        // as C, B, A.
        const long item = m_lcSignal->InsertItem(0, wxString::FromUTF8(RecordTextOf(wave->szName).data(),
                                                                       RecordTextOf(wave->szName).size()));
        // Column 0 holds the name, so numbers[0], the delay, goes to column 1 and numbers[3], the
        // off time, to column 4.
        const uint32_t numbers[] = {wave->nDelay, wave->nCount, wave->nOnTime, wave->nOffTime};
        for (int column = 0; column < 4; ++column)
            m_lcSignal->SetItem(item, column + 1, wxString::Format("%d", static_cast<int>(numbers[column])));
        // The row borrows the record from m_listWave, so the record must stay in that list for as
        // long as the row can be used.
        m_lcSignal->SetItemPtrData(item, reinterpret_cast<wxUIntPtr>(wave));
    }
}

void CAlarmOutputSignal::OnAdd()
{
    CAlarmNewOutputSignal dialog(this);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The braces zero the whole record, its nID included, and OnOK inserts a pattern whose nID is
    // 0 or less.
    AlarmWaveInfo wave{};
    CopyRecordText(wave.szName, std::string(dialog.m_strName.utf8_str()));
    wave.nDelay = dialog.m_nDelay;
    wave.nCount = dialog.m_nCount;
    wave.nOnTime = dialog.m_nOn;
    wave.nOffTime = dialog.m_nOff;
    AddRecordCopy(m_listWave, wave);
    ShowList();
}

void CAlarmOutputSignal::OnModify()
{
    // With several rows selected, the topmost one is edited.
    const long row = m_lcSignal->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row < 0)
        return;
    auto* wave = reinterpret_cast<AlarmWaveInfo*>(m_lcSignal->GetItemData(row));
    CAlarmNewOutputSignal dialog(this);
    dialog.m_strName = wxString::FromUTF8(RecordTextOf(wave->szName).data(), RecordTextOf(wave->szName).size());
    dialog.m_nDelay = wave->nDelay;
    dialog.m_nCount = wave->nCount;
    dialog.m_nOn = wave->nOnTime;
    dialog.m_nOff = wave->nOffTime;
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The record is changed in place and keeps its nID, so OnOK still tells a stored pattern to
    // update from an added one to insert.
    CopyRecordText(wave->szName, std::string(dialog.m_strName.utf8_str()));
    wave->nDelay = dialog.m_nDelay;
    wave->nCount = dialog.m_nCount;
    wave->nOnTime = dialog.m_nOn;
    wave->nOffTime = dialog.m_nOff;
    ShowList();
}

void CAlarmOutputSignal::OnDelete()
{
    // The search resumes after row - 1, that is, at row itself: deleting row 2 moves row 3 into
    // its place, and that one must be looked at next. For row 0 the start is -1, the top of the
    // list.
    for (long row = m_lcSignal->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
         row = m_lcSignal->GetNextItem(row - 1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        // One row has to remain. With three rows, all selected, two are deleted and the message
        // comes at the third; the two stay deleted.
        if (m_lcSignal->GetItemCount() == 1) {
            MessageBoxId(IDS_CANNOT_DELETE_LAST, wxOK | wxICON_EXCLAMATION, this);
            return;
        }
        auto* wave = reinterpret_cast<AlarmWaveInfo*>(m_lcSignal->GetItemData(row));
        // The mark overwrites the count but leaves the nID, which OnOK needs for the delete on the
        // server.
        wave->nCount = kWaveDeleted;
        m_lcSignal->DeleteItem(row);
    }
}

void CAlarmOutputSignal::OnOK()
{
    // Marked records have no row and are passed over here. Stored patterns are updated whether or
    // not they were changed.
    for (long row = 0; row < m_lcSignal->GetItemCount(); ++row) {
        auto* wave = reinterpret_cast<AlarmWaveInfo*>(m_lcSignal->GetItemData(row));
        const int result = wave->nID <= 0 ? OSTREL_CALL(Fleet, InsertAlarmWaveInfo, wave)
                                          : OSTREL_CALL(Fleet, UpdateAlarmWaveInfo, wave);
        // A failure is reported for its own record and the loop goes on, so the remaining patterns
        // are still sent.
        if (result < 0)
            MessageBoxId(IDS_FAIL_SAVE, wxOK | wxICON_ERROR, this);
    }
    for (AlarmWaveInfo* wave : m_listWave.Items<AlarmWaveInfo>()) {
        // A pattern added and deleted in this run was never stored.
        if (wave->nCount != kWaveDeleted || wave->nID <= 0)
            continue;
        if (OSTREL_CALL(Fleet, DeleteAlarmWaveInfo, wave->nID) < 0)
            MessageBoxId(IDS_FAIL_SAVE, wxOK | wxICON_ERROR, this);
    }
    ostrel::ui::EndDialog(this, wxID_OK);
}

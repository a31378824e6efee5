/*
 * Lets the operator pick devices in a tree and at most one of three log modes, and leaves the
 * choice in members that are read after OK. Every box click goes through one routine that reads
 * the boxes into int flags, clears the other modes and writes the flags back, so boxes, flags and
 * date pickers agree. The tree is filled on the first init-dialog event; OK walks it to rebuild
 * the chosen device list and, for two of the modes, sets the period's bounds.
 */
#include "attendance/UploadLogTreeDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/datectrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/DatePicker.h"
#include "app/PalisarApp.h"
#include "app/core/TimeConv.h"
#include "platform/ui/Dialog.h"
#include "shell/MainFrame.h"

namespace {

int32_t LocalSecondsOf(const wxDateTime& day, int hour, int minute, int second)
{
    wxDateTime at = day;
    at.SetHour(static_cast<wxDateTime::wxDateTime_t>(hour));
    at.SetMinute(static_cast<wxDateTime::wxDateTime_t>(minute));
    at.SetSecond(static_cast<wxDateTime::wxDateTime_t>(second));
    return UtcToLocalTime(DateTimeToTime(at));
}

} // namespace

CUploadLogTreeDlg::CUploadLogTreeDlg(wxWindow* pParent) : CDeviceTreeDialog(pParent, "Upload Log", wxSize(210, 250))
{
    const wxDateTime now = wxDateTime::Now();
    m_checkUploadLog = new wxCheckBox(this, IDC_CHECK_UPLOAD_LOG, "Upload Log");
    m_checkUploadAllLog = new wxCheckBox(this, IDC_CHECK_UPLOAD_ALL_LOG, "Upload all Log");
    m_checkGetRecentLog = new wxCheckBox(this, IDC_CHECK_GET_RECENT_LOG, "Get Recent Log");
    m_dateFrom = new wxDatePickerCtrl(this, IDC_DATE_FROM, now, wxDefaultPosition, wxDefaultSize,
                                      wxDP_DROPDOWN | wxDP_SHOWCENTURY);
    m_dateTo = new wxDatePickerCtrl(this, IDC_DATE_TO, now, wxDefaultPosition, wxDefaultSize,
                                    wxDP_DROPDOWN | wxDP_SHOWCENTURY);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_treeDevice, 1, wxEXPAND | wxALL, 8);
    sizer->Add(m_checkUploadLog, 0, wxLEFT | wxRIGHT, 8);
    auto* period = new wxBoxSizer(wxHORIZONTAL);
    period->Add(m_dateFrom, 1, wxALIGN_CENTER_VERTICAL);
    period->Add(new wxStaticText(this, wxID_ANY, "~"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 6);
    period->Add(m_dateTo, 1, wxALIGN_CENTER_VERTICAL);
    sizer->Add(period, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    sizer->Add(m_checkUploadAllLog, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    sizer->Add(m_checkGetRecentLog, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizer(sizer);
    SetMinSize(GetSize());
    Layout();

    m_checkUploadLog->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnBnClickedUploadLog(); });
    m_checkUploadAllLog->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnBnClickedUploadAllLog(); });
    m_checkGetRecentLog->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnBnClickedGetRecentLog(); });
    // The handler does not skip the event, so the default wxWidgets handler with its validator
    // transfer does not run; UpdateData moves the values instead.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
    Bind(wxEVT_BUTTON, &CUploadLogTreeDlg::OnOK, this, wxID_OK);
}

bool CUploadLogTreeDlg::OnInitDialog()
{
    // Showing the dialog again initialises it once more: the tree stays as it is.
    if (m_treeDevice->GetRootItem().IsOk())
        return true;
    const wxTreeItemId root = InsertRootItem(kFilterKind);
    CMainFrame* frame = GetMainFrame();
    if (frame && frame->m_listDevices.GetCount() == 0)
        frame->SelectDeviceTreeList();
    if (CObLinkedList* records = FrameDeviceRecords())
        m_treeDevice->InsertDeviceItems(records, root);
    ShowRoot(root);
    // With the flags at their initial 0 this clears all three boxes and disables both date pickers
    // until the period mode is chosen.
    UpdateData(false);
    return true;
}

void CUploadLogTreeDlg::UpdateData(bool bSaveAndValidate)
{
    if (bSaveAndValidate) {
        m_bUploadLog = m_checkUploadLog->GetValue() ? 1 : 0;
        m_bUploadAllLog = m_checkUploadAllLog->GetValue() ? 1 : 0;
        m_bGetRecentLog = m_checkGetRecentLog->GetValue() ? 1 : 0;
        return;
    }
    m_checkUploadLog->SetValue(m_bUploadLog != 0);
    m_checkUploadAllLog->SetValue(m_bUploadAllLog != 0);
    m_checkGetRecentLog->SetValue(m_bGetRecentLog != 0);
    m_dateFrom->Enable(m_bUploadLog != 0);
    m_dateTo->Enable(m_bUploadLog != 0);
}

// own has to be one of the three flag members itself, because its address tells which box was
// clicked, and UpdateData(true) refreshes it before the test. With the period set and the second
// box clicked, the flags read 1, 1, 0 and become 0, 1, 0. Unchecking leaves own at 0 and no mode
// chosen.
void CUploadLogTreeDlg::OnModeBox(int& own)
{
    UpdateData(true);
    if (own) {
        m_bUploadLog = &own == &m_bUploadLog ? 1 : 0;
        m_bUploadAllLog = &own == &m_bUploadAllLog ? 1 : 0;
        m_bGetRecentLog = &own == &m_bGetRecentLog ? 1 : 0;
    }
    UpdateData(false);
}

void CUploadLogTreeDlg::OnBnClickedUploadLog()
{
    OnModeBox(m_bUploadLog);
}

void CUploadLogTreeDlg::OnBnClickedUploadAllLog()
{
    OnModeBox(m_bUploadAllLog);
}

void CUploadLogTreeDlg::OnBnClickedGetRecentLog()
{
    OnModeBox(m_bGetRecentLog);
}

void CUploadLogTreeDlg::OnNMClickTreeDevice(const wxTreeItemId& item, bool onCheckBox)
{
    if (!item.IsOk())
        return;
    // Read before SelectItem, which would make the comparison true for every click. Only a box
    // click on an item already selected spreads to the items below.
    const bool wasSelected = m_treeDevice->GetSelection() == item;
    m_treeDevice->SelectItem(item);
    if (!onCheckBox || !wasSelected)
        return;
    // The box toggles after this; the items below take its new state now.
    m_treeDevice->SetSubtreeCheck(item, !m_treeDevice->GetCheck(item));
}

// Checks count item by item: a checked group adds nothing itself, and an unchecked parent does not
// hide checked children, since the walk goes on below it. An ID for which FindDevice returns null
// is passed over.
void CUploadLogTreeDlg::CollectChosen(const wxTreeItemId& item)
{
    const TreeItemData* record = m_treeDevice->GetItemRecord(item);
    if (record && m_treeDevice->GetCheck(item) && (record->nType == TREE_READER || record->nType == TREE_DEVICE))
        if (DeviceListItem* device = TheApp().FindDevice(record->nItemID))
            m_pChosenDevices->AddTail(device);
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = m_treeDevice->GetFirstChild(item, cookie); child.IsOk();
         child = m_treeDevice->GetNextChild(item, cookie))
        CollectChosen(child);
}

void CUploadLogTreeDlg::OnOK(wxCommandEvent&)
{
    UpdateData(true);
    if (m_bUploadLog) {
        m_nFrom = LocalSecondsOf(m_dateFrom->GetValue(), 0, 0, 0);
        // The last second of the end day is included: the same day in both pickers gives bounds
        // 86399 seconds apart.
        m_nTo = LocalSecondsOf(m_dateTo->GetValue(), 23, 59, 59);
    } else if (m_bUploadAllLog) {
        m_nFrom = 0;
        m_nTo = 0;
    }
    // Emptied first, so that pressing OK after showing the dialog again does not add to the
    // earlier choice.
    m_pChosenDevices->RemoveNodes();
    if (m_treeDevice->GetRootItem().IsOk())
        CollectChosen(m_treeDevice->GetRootItem());
    ostrel::ui::EndDialog(this, wxID_OK);
}

/*
 * Shows a checkable device tree below two scope radios and, on OK, keeps which devices are ticked
 * and which scope is chosen. The tree and the collecting of ticks are inherited; this code adds
 * the radios, the opening fill and the rule for clicks. UpdateData copies the scope member to the
 * radios at opening and back on OK, so after Cancel the member still has its earlier value.
 */
#include "devices/ApplytoOthersTreeDlg.h"

#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "platform/ui/Dialog.h"

CApplytoOthersTreeDlg::CApplytoOthersTreeDlg(int nFilterKind)
    : CDeviceTreeDialog(nullptr, "Apply to Others", wxSize(237, 227)), m_nFilterKind(nFilterKind)
{
    auto* scope = new wxStaticBoxSizer(wxHORIZONTAL, this);
    // wxRB_GROUP starts the group and the next radio joins it, so the two must be created in this
    // order to exclude each other.
    m_radioCurrentPage = new wxRadioButton(scope->GetStaticBox(), IDC_RADIO_CURRENT_PAGE, "Apply Currunt Page",
                                           wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_radioAllPages = new wxRadioButton(scope->GetStaticBox(), IDC_RADIO_ALL_PAGES, "Apply All Page");
    scope->Add(m_radioCurrentPage, 1, wxALL, 6);
    scope->Add(m_radioAllPages, 1, wxALL, 6);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(scope, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    top->Add(m_treeDevice, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    top->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizer(top);
    Centre();

    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
    Bind(wxEVT_BUTTON, &CApplytoOthersTreeDlg::OnOK, this, wxID_OK);
}

bool CApplytoOthersTreeDlg::OnInitDialog()
{
    UpdateData(false);
    const wxTreeItemId root = InsertRootItem(m_nFilterKind);
    if (CObLinkedList* records = FrameDeviceRecords())
        m_treeDevice->InsertDeviceItems(records, root);
    ShowRoot(root);
    return true;
}

void CApplytoOthersTreeDlg::UpdateData(bool bSaveAndValidate)
{
    if (bSaveAndValidate)
        m_nApplyScope = m_radioAllPages->GetValue() ? SCOPE_ALL_PAGES : SCOPE_CURRENT_PAGE;
    else
        (m_nApplyScope == SCOPE_ALL_PAGES ? m_radioAllPages : m_radioCurrentPage)->SetValue(true);
}

void CApplytoOthersTreeDlg::OnNMClickTreeDevice(const wxTreeItemId& item, bool onCheckBox)
{
    if (!item.IsOk())
        return;
    m_treeDevice->SelectItem(item);
    if (!onCheckBox)
        return;
    // The clicked item's state decides for its whole branch: clicking an unticked parent ticks
    // every child, also those ticked before.
    const bool newState = !m_treeDevice->GetCheck(item);
    m_treeDevice->SetSubtreeCheck(item, newState);
    m_treeDevice->UpdateParentChecks(item, newState);
}

void CApplytoOthersTreeDlg::OnOK(wxCommandEvent&)
{
    UpdateData(true);
    CollectCheckedDevices();
    ostrel::ui::EndDialog(this, wxID_OK);
}

/*
 * Shows one check box that starts from the application's sync-time flag and, on OK, puts a changed
 * choice into that flag and the settings file.
 */
#include "app/OptionDeviceTime.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>

#include "app/PalisarApp.h"
#include "platform/ui/Dialog.h"

COptionDeviceTime::COptionDeviceTime(wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, "Device Time")
{
    m_checkSyncTime = new wxCheckBox(this, IDC_CHECK_SYNC_TIME, "Synchronize with current PC time at startup");

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_checkSyncTime, 0, wxALL, 16);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(top);
    CentreOnParent();

    Bind(wxEVT_INIT_DIALOG, &COptionDeviceTime::OnInitDialog, this);
    Bind(wxEVT_BUTTON, &COptionDeviceTime::OnOK, this, wxID_OK);
}

void COptionDeviceTime::OnInitDialog(wxInitDialogEvent&)
{
    // Any non-zero setting counts as checked, so a 2 from the file becomes 1 here.
    m_bSyncTime = TheApp().m_nSyncTime ? 1 : 0;
    m_checkSyncTime->SetValue(m_bSyncTime);
}

void COptionDeviceTime::OnOK(wxCommandEvent&)
{
    m_bSyncTime = m_checkSyncTime->GetValue() ? 1 : 0;
    CPalisarApp& app = TheApp();
    // The comparison is with the raw setting: a 2 left checked differs from 1 and is saved as 1.
    if (m_bSyncTime != app.m_nSyncTime) {
        app.m_nSyncTime = m_bSyncTime;
        app.SaveSyncTimeOption();
    }
    ostrel::ui::EndDialog(this, wxID_OK);
}

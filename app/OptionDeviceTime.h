#pragma once

// "Device Time": whether the console sets each reader's clock to the PC's
// time when the reader connects.

#include <wx/dialog.h>

class wxCheckBox;

class COptionDeviceTime : public wxDialog {
public:
    enum { IDD = 544, IDC_CHECK_SYNC_TIME = 1737 };

    explicit COptionDeviceTime(wxWindow* pParent = nullptr);

    void OnInitDialog(wxInitDialogEvent& event);
    // Stores a changed choice in the application and the settings file.
    void OnOK(wxCommandEvent& event);

    int m_bSyncTime = 0;
    wxCheckBox* m_checkSyncTime = nullptr;
};

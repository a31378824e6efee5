#pragma once

// "Apply to Others": the readers of the calling page's model to which the
// page's settings go, and whether only the page in front or every page of the
// reader's configuration is applied.

#include "devices/DeviceTreeDialog.h"

class wxRadioButton;

class CApplytoOthersTreeDlg : public CDeviceTreeDialog {
public:
    enum {
        IDD = 546,
        IDC_RADIO_CURRENT_PAGE = 1961,
        IDC_RADIO_ALL_PAGES = 1962,
    };
    // The scopes of the radio group.
    enum { SCOPE_CURRENT_PAGE = 0, SCOPE_ALL_PAGES = 1 };

    // The filter kind of the calling page's own model.
    explicit CApplytoOthersTreeDlg(int nFilterKind);

    // Handlers, reachable from tests.
    bool OnInitDialog();
    void OnNMClickTreeDevice(const wxTreeItemId& item, bool onCheckBox) override;
    void OnOK(wxCommandEvent& event);
    // Moves the scope into the radios (false) or the radios into the scope (true).
    void UpdateData(bool bSaveAndValidate);

    int m_nFilterKind = 0;
    int m_nApplyScope = SCOPE_CURRENT_PAGE;
    wxRadioButton* m_radioCurrentPage = nullptr;
    wxRadioButton* m_radioAllPages = nullptr;
};

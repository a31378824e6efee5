#pragma once

// The small zone dialogs: "Add New Zone" (a name and a type), "Select Zone
// Attribute/Type" (an alarm member's attribute and arm/disarm type) and
// "Select Zone Attribute" (In/Out or Master/Member).

#include <wx/dialog.h>

class wxChoice;
class wxRadioButton;
class wxTextCtrl;

class CAddZoneDlg : public wxDialog {
public:
    enum { IDD = 390, IDC_EDIT_NAME = 1001, IDC_COMBO_TYPE = 1002 };

    explicit CAddZoneDlg(wxWindow* pParent);

    // Handlers, reachable from tests.
    bool OnInitDialog();
    void OnCbnSelchangeComboType();
    void OnOK(wxCommandEvent& event);

    // Results.
    wxString m_strName;
    int m_nZoneType = 0;

    wxTextCtrl* m_editName = nullptr;
    wxChoice* m_comboType = nullptr;
};

class CSetupAlarmZoneAttributeDlg : public wxDialog {
public:
    enum { IDD = 391, IDC_COMBO_ATTRIBUTE = 1001, IDC_RADIO_CARD = 1002, IDC_RADIO_KEY = 1003 };

    explicit CSetupAlarmZoneAttributeDlg(wxWindow* pParent);

    bool OnInitDialog();
    void OnCbnSelchangeComboAttribute();
    void OnOK(wxCommandEvent& event);

    // Results: the alarm attribute (0-3) and the arm/disarm type (0-2).
    int m_nAttribute = 0;
    int m_nArmType = 0;

    wxChoice* m_comboAttribute = nullptr;
    wxRadioButton* m_radioCard = nullptr;
    wxRadioButton* m_radioKey = nullptr;
};

class CSetupZoneAttributeDlg : public wxDialog {
public:
    enum { IDD = 392, IDC_COMBO_ATTRIBUTE = 1001 };
    // List modes: Master/Member, In/Out.
    enum { kModeMasterMember = 1, kModeInOut = 2 };

    explicit CSetupZoneAttributeDlg(wxWindow* pParent);

    bool OnInitDialog();
    void OnOK(wxCommandEvent& event);

    // Input, set before the dialog is shown.
    int m_nMode = 0;
    // Result: the chosen entry's value (0 when the list is empty).
    int m_nValue = 0;

    wxChoice* m_comboAttribute = nullptr;
};

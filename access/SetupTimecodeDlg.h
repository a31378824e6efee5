#pragma once

// "Manual Input": the up to five terms of one week-day row of the schedule
// grid, typed as hours and minutes.

#include <array>

#include <wx/dialog.h>

class wxTextCtrl;

class CSetupTimecodeDlg : public wxDialog {
public:
    enum { IDC_EDIT_SCHEDULE = 1100, IDC_BUTTON_CLEAR = 1101, IDC_EDIT_FIRST = 1110 };

    explicit CSetupTimecodeDlg(wxWindow* pParent);

    // Handlers, reachable from tests.
    void OnInitDialog();
    void OnBnClickedClear();
    // True when the dialog ended with OK; false when it stays open.
    bool OnOK();

    // The row shown (0-6 Sunday ... Saturday; -1 none) and the twenty values:
    // start hours of terms 1-5, start minutes 1-5, end hours 1-5, end minutes 1-5.
    int m_nRow = -1;
    std::array<int, 20> m_values{};

    wxTextCtrl* m_editSchedule = nullptr;
    std::array<wxTextCtrl*, 20> m_edits{};

private:
    void ShowValues();
};

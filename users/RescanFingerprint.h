#pragma once

// "Rescan Fingerprint": asked when the server refused a finger in the 1:N
// test. Rescan enrols the finger again, Delete removes it, Cancel leaves it.

#include <wx/dialog.h>

class CRescanFingerprint : public wxDialog {
public:
    enum Control { IDC_RESCAN = 1315, IDC_DELETE = 1840 };
    // m_nResult after the dialog: 1 Rescan, 0 Delete, -1 Cancel.
    static constexpr int kRescan = 1;
    static constexpr int kDelete = 0;
    static constexpr int kCancel = -1;

    explicit CRescanFingerprint(wxWindow* parent);

    void OnBnClickedRescan();
    void OnBnClickedDelete();
    void OnCancel();

    int m_nResult = kCancel;
};

#pragma once

// "Output Setting": the output signal patterns (a delay, a repeat count, on
// and off times) that the output settings of the readers choose among; and
// "New Output Signal", which edits one of them. Changes stay in the dialog's
// own list until Save.

#include <cstdint>

#include <wx/dialog.h>

#include "app/records/AlarmWaveInfo.h"
#include "app/records/ObLinkedList.h"

class wxListCtrl;
class wxTextCtrl;

// The count that marks a stored pattern for deletion.
constexpr uint32_t kWaveDeleted = UINT32_MAX;

class CAlarmNewOutputSignal : public wxDialog {
public:
    enum {
        IDD = 384,
        IDC_EDIT_NAME = 1306,
        IDC_EDIT_DELAY = 1389,
        IDC_EDIT_COUNT = 1390,
        IDC_EDIT_ON = 1391,
        IDC_EDIT_OFF = 1392,
    };

    explicit CAlarmNewOutputSignal(wxWindow* pParent = nullptr);

    void OnInitDialog();
    // Reads the fields; a refused number keeps the dialog open.
    void OnOK();

    wxString m_strName;
    uint32_t m_nDelay = 0;
    uint32_t m_nCount = 0;
    uint32_t m_nOn = 0;
    uint32_t m_nOff = 0;

    wxTextCtrl* m_edName = nullptr;
    wxTextCtrl* m_edDelay = nullptr;
    wxTextCtrl* m_edCount = nullptr;
    wxTextCtrl* m_edOn = nullptr;
    wxTextCtrl* m_edOff = nullptr;
};

class CAlarmOutputSignal : public wxDialog {
public:
    enum {
        IDD = 383,
        IDC_LIST_SIGNAL = 1563,
        IDC_BUTTON_ADD = 1254,
        IDC_BUTTON_MODIFY = 1301,
        IDC_BUTTON_DELETE = 1255,
    };

    explicit CAlarmOutputSignal(wxWindow* pParent = nullptr);

    void OnInitDialog();
    // Rebuilds the rows: the patterns not marked for deletion, newest first.
    void ShowList();
    void OnAdd();
    void OnModify();
    void OnDelete();
    void OnOK();

    CObLinkedList m_listWave; // AlarmWaveInfo, owned
    wxListCtrl* m_lcSignal = nullptr;
};

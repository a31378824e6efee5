#pragma once

// "Receive Result": the face-template problems the server's template log
// holds since the last receive of users from a reader. Hidden while there is
// nothing to show; reads the log again on its timer or on "Refresh".

#include <cstdint>
#include <vector>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "app/records/ObLinkedList.h"
#include "app/records/TplLogEntry.h"

class wxListCtrl;
class wxListEvent;

// The text of a face-template problem code ("" for an unknown code).
const char* GetTplProblemText(int nCode);

class CTaskResultReceive : public wxDialog {
public:
    enum {
        IDD = 772,
        IDC_LIST_LOG = 1109,
        IDC_BUTTON_REFRESH = 1401,
        IDC_LIST_DESCRIPTION = 2118,
    };
    static constexpr int kColumns = 11;
    static constexpr int kMaxEntries = 100;

    explicit CTaskResultReceive(wxWindow* pOwner);
    ~CTaskResultReceive() override;

    bool OnInitDialog();
    // Reads the log and shows or hides the window (the timer's work).
    void OnTimer();
    void OnBnClickedRefresh();
    // A click on the log list's row `row`.
    void OnNMClickLogList(long row);
    void FillLogList();
    void CenterOverOwner();
    // Starts the one-shot read after `ms`.
    void StartTimer(int ms);

    wxListCtrl* m_listLog = nullptr;
    wxListCtrl* m_listDescription = nullptr;
    int m_bInitialized = 0;
    int32_t m_nReceiveTime = 0;
    wxWindow* m_pOwner = nullptr;
    CObLinkedList m_listEntries; // TplLogEntry, as last read
    wxTimer m_timer;

private:
    void OnSortColumn(int column);
    // The problem entries shown, in row order (not owned).
    std::vector<const TplLogEntry*> m_shown;
    int m_nSortColumn = -1;
    bool m_bSortAscending = true;
};

#pragma once

// "Detailed editing": the raw T&A events of one user on one T&A day, which
// the operator adds, changes and deletes. Every change goes to the T&A
// library with an edit-history entry; the report window recomputes the day
// when the dialog says that something changed.

#include <cstdint>
#include <vector>

#include <wx/dialog.h>
#include <wx/string.h>

#include "app/records/ObLinkedList.h"
#include "app/records/TARecords.h"
#include "attendance/TAReportText.h"

class wxButton;
class wxChoice;
class wxStaticText;
class wxTextCtrl;
class wxTimePickerCtrl;
namespace ostrel::ui {
class CReportGrid;
}

// The edit-history entry of a change (added, modified or deleted event): the
// logged-in administrator, this PC's address, and the event's time, key, user
// and device; a modification carries -1 in the result fields.
TALogHistoryInfo MakeTAEventHistory(const TALogDataInfo& event, int nChangeKind);
// The edit-history entry of a result edit: -1 in every changed-field slot,
// which the caller then fills.
TALogHistoryInfo MakeTAResultHistory(int32_t nDay, int nUserIdn);

class CTAReportEditDlg : public wxDialog {
public:
    enum {
        IDD = 588,
        IDC_EDIT_DATE = 1893,
        IDC_EDIT_NAME = 1306,
        IDC_EDIT_USER_ID = 1452,
        IDC_EDIT_RESULT = 1933,
        IDC_GRID = 1109,
        IDC_COMBO_DAY = 2232,
        IDC_TIME = 1214,
        IDC_COMBO_EVENT = 2233,
        IDC_COMBO_DEVICE = 2234,
        IDC_BUTTON_ADD = 2235,
        IDC_BUTTON_EDIT = 2236,
        IDC_BUTTON_DELETE = 2238,
    };
    // The grid's columns, by item.
    enum Column { kColEventDate = 0, kColEventTime, kColEvent, kColDevice };

    explicit CTAReportEditDlg(wxWindow* pParent);

    // Handlers, reachable from tests.
    bool OnInitDialog();
    void OnBnClickedAddEvent();
    void OnBnClickedEditEvent();
    void OnBnClickedDeleteEvent();
    void OnCbnSelchangeDevice();
    void OnGridSelectionChanged();

    // The event choices of a device, with a key to preselect (-1: none).
    void FillEventChoices(uint32_t nDeviceID, int nKey);
    // Refills the grid from the events list.
    void FillGrid();

    // ---- Inputs (set before the dialog is shown) ----
    ReportRangeInfo m_range{};
    wxString m_strDate;
    wxString m_strName;
    wxString m_strUserID;
    wxString m_strResult;
    // ---- Output ----
    bool m_bChanged = false;

    // ---- State ----
    CObLinkedList m_listEvents; // TALogDataInfo, owned
    // The events of the grid's records, in record order.
    std::vector<TALogDataInfo*> m_rowEvents;
    TAEventDay m_nDay = kTAThisDay;
    bool m_bInitialised = false;

    // ---- Controls ----
    wxTextCtrl* m_editDate = nullptr;
    wxTextCtrl* m_editName = nullptr;
    wxTextCtrl* m_editUserID = nullptr;
    wxTextCtrl* m_editResult = nullptr;
    wxStaticText* m_staticReminder = nullptr;
    ostrel::ui::CReportGrid* m_wndReport = nullptr;
    wxChoice* m_comboDay = nullptr;
    wxTimePickerCtrl* m_timePicker = nullptr;
    wxChoice* m_comboEvent = nullptr;
    wxChoice* m_comboDevice = nullptr;
    wxButton* m_buttonAdd = nullptr;
    wxButton* m_buttonEdit = nullptr;
    wxButton* m_buttonDelete = nullptr;

private:
    // The selected day choice, key and device.
    TAEventDay ChosenDay() const;
    int ChosenKey() const;
    uint32_t ChosenDevice() const;
    // The event time of the picked day and time of day.
    int32_t PickedEventTime() const;
    // The day-boundary check of the picked time; false after its warning.
    bool CheckDayBoundary();
    // The same-time check; false after its warning.
    bool CheckSameTime(int32_t nTime, int32_t nExceptIdn);
    // The event of the first selected row that carries one, null for none.
    TALogDataInfo* FirstSelectedEvent() const;
    // Selects a device in the device choice (the first entry when it is not there).
    void SelectDevice(uint32_t nDeviceID);
    void SyncEventControls();
};

#pragma once

// " Holiday ": the editor of one holiday set (its name, description and
// dates), a tool window of the schedule window.

#include <functional>
#include <vector>

#include <wx/dialog.h>

#include "app/records/ScheduleRecords.h"

class wxButton;
class wxCheckBox;
class CDatePicker;
class wxListCtrl;
class wxSpinCtrl;
class wxTextCtrl;

class CACHolidayDlg : public wxDialog {
public:
    enum {
        IDD = 541,
        IDC_EDIT_NAME = 1420,
        IDC_EDIT_DESCRIPTION = 1421,
        IDC_LIST_HOLIDAY = 1422,
        IDC_DATE = 1423,
        IDC_CHECK_EVERY_YEAR = 1424,
        IDC_SPIN_DAYS = 1425,
        IDC_BUTTON_ADD = 1426,
        IDC_BUTTON_DELETE = 1427,
        IDC_BUTTON_DELETE_ALL = 1428,
        IDC_BUTTON_APPLY = 1429,
        IDC_BUTTON_CLOSE = 1430,
    };

    explicit CACHolidayDlg(wxWindow* pOwner);

    // Loads a holiday set: 1, or 0 for a negative id or a failed read.
    int LoadHoliday(int nHolidayID);
    void OnBnClickedAdd();
    void OnBnClickedDelete();
    void OnBnClickedDeleteAll();
    // True when both writes succeeded.
    bool OnBnClickedApply();
    void OnBnClickedClose();

    // Run after a successful Apply (the schedule window rebuilds its tree).
    std::function<void()> m_onApplied;
    // Run when Close (or the window's close box) hides the editor.
    std::function<void()> m_onClosed;

    HolidayBasicInfo m_info{};
    std::vector<HolidayDataInfo> m_rows; // one per list row, in row order
    wxTextCtrl* m_editName = nullptr;
    wxTextCtrl* m_editDescription = nullptr;
    wxListCtrl* m_listHoliday = nullptr;
    CDatePicker* m_date = nullptr;
    wxCheckBox* m_checkEveryYear = nullptr;
    wxSpinCtrl* m_spinDays = nullptr;
    wxButton* m_btnAdd = nullptr;
    wxButton* m_btnDelete = nullptr;
    wxButton* m_btnDeleteAll = nullptr;
    wxButton* m_btnApply = nullptr;

private:
    void AppendRow(const HolidayDataInfo& date);
    void OnCharHook(wxKeyEvent& event);
};

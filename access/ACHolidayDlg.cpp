/*
 * Edits one holiday set: a name, a description and a list of dates, each with an every-year flag
 * and a length in days. LoadHoliday fills the controls and has to run before Apply, because Apply
 * writes under the ID that it left in m_info. Adding and deleting dates changes only the list
 * control and m_rows, which hold the same dates at the same positions. Nothing is written until
 * Apply sends the basic record and then the dates. Close only hides the window, and two callbacks
 * tell the owner about a successful Apply and about the hiding.
 */
#include "access/ACHolidayDlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "access/ScheduleLayout.h"
#include "access/ScheduleStrings.h"
#include "access/TimeSchedule.h"
#include "app/DatePicker.h"
#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/ops/WardenOps.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalWindows.h"
#include "shell/LightBackground.h"

using ostrel::ui::LoadString;
using ostrel::ui::MessageBoxId;

namespace {

// N is deduced from the array, so fields of different sizes share this helper. The bytes are read
// as UTF-8; bytes that are not valid UTF-8 give an empty string.
template <size_t N>
wxString FieldText(const char (&field)[N])
{
    const std::string_view text = RecordTextOf(field);
    return wxString::FromUTF8(text.data(), text.size());
}

// A value that gives no valid date becomes empty text, because wxDateTime must not be formatted
// while it is invalid.
wxString DateText(int32_t date)
{
    wxDateTime day;
    TimeToDateTime(date, day);
    return day.IsValid() ? day.FormatDate() : wxString();
}

} // namespace

CACHolidayDlg::CACHolidayDlg(wxWindow* pOwner)
    : wxDialog(pOwner, wxID_ANY, " Holiday ", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX | wxRESIZE_BORDER | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT)
{
    ostrel::shell::UseLightBackground(this);
    m_editName = new wxTextCtrl(this, IDC_EDIT_NAME);
    // The limit counts typed characters, not the UTF-8 bytes that Apply copies into the record;
    // one character can take up to four bytes there.
    m_editName->SetMaxLength(30);
    m_editDescription = new wxTextCtrl(this, IDC_EDIT_DESCRIPTION);
    m_editDescription->SetMaxLength(126);
    m_listHoliday = new wxListCtrl(this, IDC_LIST_HOLIDAY, wxDefaultPosition, FromDIP(wxSize(-1, 200)),
                                   wxLC_REPORT);
    m_listHoliday->AppendColumn("Date", wxLIST_FORMAT_LEFT, FromDIP(150));
    // At least the given widths, wider where the font needs it for the texts.
    const auto width = [this](int given, const wxString& widest) {
        return std::max(FromDIP(given), GetTextExtent(widest).GetWidth() + FromDIP(16));
    };
    m_listHoliday->AppendColumn("Every Year", wxLIST_FORMAT_LEFT, width(70, LoadString(IDS_SCHEDULE_EVERY_YEAR)));
    // 100 is the most m_spinDays allows, so the column is measured with the longest day count that
    // Add can produce.
    m_listHoliday->AppendColumn("Term", wxLIST_FORMAT_LEFT,
                                width(70, wxString::Format(LoadString(IDS_SCHEDULE_DAYS_LONG), 100)));
    m_date = new CDatePicker(this, IDC_DATE, wxDateTime::Today(), CDatePicker::kLongDate);
    m_checkEveryYear = new wxCheckBox(this, IDC_CHECK_EVERY_YEAR, "Every year");
    m_spinDays = new wxSpinCtrl(this, IDC_SPIN_DAYS, "1", wxDefaultPosition, wxDefaultSize,
                                wxSP_ARROW_KEYS, 1, 100, 1);
    m_btnAdd = new wxButton(this, IDC_BUTTON_ADD, "Add");
    m_btnDelete = new wxButton(this, IDC_BUTTON_DELETE, "Delete");
    m_btnDeleteAll = new wxButton(this, IDC_BUTTON_DELETE_ALL, "Delete All");
    m_btnApply = new wxButton(this, IDC_BUTTON_APPLY, "Apply");
    auto* close = new wxButton(this, IDC_BUTTON_CLOSE, "Close");

    auto* basic = new wxStaticBoxSizer(wxVERTICAL, this, "Basic Information");
    AddNameDescriptionForm(this, basic, m_editName, m_editDescription);

    auto* details = new wxStaticBoxSizer(wxVERTICAL, this, "Details");
    details->Add(m_listHoliday, 1, wxEXPAND | wxALL, 6);
    auto* input = new wxBoxSizer(wxHORIZONTAL);
    input->Add(m_date, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    input->Add(m_checkEveryYear, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    input->Add(m_spinDays, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    input->Add(new wxStaticText(this, wxID_ANY, "Days Long"), 0, wxALIGN_CENTER_VERTICAL);
    details->Add(input, 0, wxLEFT | wxRIGHT, 6);
    auto* rowButtons = new wxBoxSizer(wxHORIZONTAL);
    rowButtons->Add(m_btnAdd, 0, wxRIGHT, 6);
    rowButtons->Add(m_btnDelete, 0, wxRIGHT, 6);
    rowButtons->Add(m_btnDeleteAll, 0);
    details->Add(rowButtons, 0, wxALL, 6);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_btnApply, 0, wxRIGHT, 6);
    buttons->Add(close, 0);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(basic, 0, wxEXPAND | wxALL, 10);
    top->Add(details, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);
    // The fitted size also becomes the minimum size. When the window grows, the extra height goes
    // to the Details box and, inside it, to the list, the two items added with proportion 1.
    SetSizerAndFit(top);

    // Takes input beside the schedule window, which runs modally.
    ostrel::ui::KeepOutOfModalHold(this);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedAdd(); }, IDC_BUTTON_ADD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedDelete(); }, IDC_BUTTON_DELETE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedDeleteAll(); }, IDC_BUTTON_DELETE_ALL);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedApply(); }, IDC_BUTTON_APPLY);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedClose(); }, IDC_BUTTON_CLOSE);
    // The event is not skipped, so wxDialog's own close handling does not run. The close box takes
    // the same path as the Close button and the object stays alive.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnBnClickedClose(); });
    Bind(wxEVT_CHAR_HOOK, &CACHolidayDlg::OnCharHook, this);
}

void CACHolidayDlg::OnCharHook(wxKeyEvent& event)
{
    // Esc and Enter do not close the editor or press a button.
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER)
        return;
    // A char hook that is not skipped swallows the key, so the rest must be passed on or the text
    // fields would get no typing.
    event.Skip();
}

// Adds one date to the list control and to m_rows at the same index. Both must grow together here,
// because Delete uses the list's row number to erase from m_rows.
void CACHolidayDlg::AppendRow(const HolidayDataInfo& date)
{
    const long row = m_listHoliday->InsertItem(m_listHoliday->GetItemCount(), DateText(date.nDate));
    m_listHoliday->SetItem(row, 1, LoadString(date.nEveryYear ? IDS_SCHEDULE_EVERY_YEAR : IDS_SCHEDULE_ONCE));
    m_listHoliday->SetItem(row, 2, wxString::Format(LoadString(IDS_SCHEDULE_DAYS_LONG), date.nDays));
    m_listHoliday->EnsureVisible(row);
    m_rows.push_back(date);
}

int CACHolidayDlg::LoadHoliday(int nHolidayID)
{
    if (nHolidayID < 0)
        return 0;
    HolidayBasicInfo info{};
    const int basic = OSTREL_CALL(Warden, SelectHolidayBasicInfo, nHolidayID, &info);
    // Set again after the read, so that Apply writes to the requested set whatever the read left
    // in this field.
    info.nHolidayID = nHolidayID;
    m_info = info;
    m_editName->ChangeValue(FieldText(m_info.szName));
    m_editDescription->ChangeValue(FieldText(m_info.szDescription));
    m_listHoliday->DeleteAllItems();
    m_rows.clear();
    CObLinkedList dates;
    // A failed first read passes its code on and the second read is not made, so one message
    // covers both.
    const int read = basic < 0 ? basic : OSTREL_CALL(Warden, SelectHolidayDataInfo, nHolidayID, &dates);
    if (basic < 0 || read < 0) {
        MessageBoxId(IDS_SCHEDULE_RECEIVE_FAILED, wxOK | wxICON_ERROR, this);
        return 0;
    }
    for (const HolidayDataInfo* date : dates.Items<HolidayDataInfo>())
        AppendRow(*date);
    // Without the right to edit, the set can still be viewed: the buttons that change or save it
    // are disabled and Close stays usable.
    if (!CTimeSchedule::MayEditSchedule())
        for (wxButton* button : {m_btnAdd, m_btnDelete, m_btnDeleteAll, m_btnApply})
            button->Disable();
    return 1;
}

void CACHolidayDlg::OnBnClickedAdd()
{
    if (m_rows.size() >= static_cast<size_t>(kHolidayDateLimit)) {
        ostrel::ui::MessageBox(wxString::Format(LoadString(IDS_SCHEDULE_HOLIDAY_LIMIT), kHolidayDateLimit), wxOK,
                               this);
        return;
    }
    wxDateTime day = m_date->GetValue();
    // The time of day is cut off before the conversion, so the same day picked twice gives the
    // same nDate and the duplicate test below can find it.
    day.ResetTime();
    HolidayDataInfo date{};
    date.nDate = DateTimeToTime(day);
    date.nEveryYear = m_checkEveryYear->GetValue() ? 1 : 0;
    date.nDays = m_spinDays->GetValue();
    // Only the day counts: the same date with another length or every-year flag is still a
    // duplicate and is dropped without a message. To change a date, delete its row first and add
    // it again.
    if (std::any_of(m_rows.begin(), m_rows.end(), [&](const HolidayDataInfo& row) { return row.nDate == date.nDate; }))
        return;
    AppendRow(date);
}

void CACHolidayDlg::OnBnClickedDelete()
{
    // The search restarts at the top after each deletion, because the later rows move up. With
    // rows 1 and 3 selected, deleting row 1 turns row 3 into row 2, which the next search finds.
    for (long row = m_listHoliday->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = m_listHoliday->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        m_listHoliday->DeleteItem(row);
        m_rows.erase(m_rows.begin() + row);
    }
}

void CACHolidayDlg::OnBnClickedDeleteAll()
{
    m_listHoliday->DeleteAllItems();
    m_rows.clear();
}

// Sends the basic record first and the dates second, and stops at the first failure. The writes
// are separate calls, so m_onApplied runs only after both have succeeded.
bool CACHolidayDlg::OnBnClickedApply()
{
    CopyRecordText(m_info.szName, m_editName->GetValue().utf8_string());
    CopyRecordText(m_info.szDescription, m_editDescription->GetValue().utf8_string());
    if (OSTREL_CALL(Warden, UpdateHolidayBasicInfo, m_info.nHolidayID, &m_info) < 0) {
        MessageBoxId(IDS_SCHEDULE_SAVE_FAILED, wxOK | wxICON_ERROR, this);
        return false;
    }
    // With no rows left an empty list is still sent; that is how Delete All gets past the dialog.
    CObLinkedList sending;
    for (const HolidayDataInfo& date : m_rows)
        AddRecordCopy(sending, date);
    if (OSTREL_CALL(Warden, UpdateHolidayDataInfo, m_info.nHolidayID, &sending) < 0) {
        MessageBoxId(IDS_SCHEDULE_SAVE_FAILED, wxOK | wxICON_ERROR, this);
        return false;
    }
    if (m_onApplied)
        m_onApplied();
    return true;
}

// Hides before the callback runs, so the owner finds the window already hidden. An unset callback
// is skipped, since calling an empty std::function throws.
void CACHolidayDlg::OnBnClickedClose()
{
    Hide();
    if (m_onClosed)
        m_onClosed();
}

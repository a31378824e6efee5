/*
 * Edits the start and end times of one schedule row in twenty two-digit fields. The caller sets
 * m_nRow and m_values before showing the dialog; OnInitDialog puts them into the fields, and OnOK
 * reads the fields back, corrects them and closes only when no term is reported as reversed.
 * m_values counts as the result only after OK, since Clear and a refused OK change it too.
 */
#include "access/SetupTimecodeDlg.h"

#include <cstdlib>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "access/ScheduleStrings.h"
#include "access/TimeSlots.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"

using ostrel::ui::LoadString;

CSetupTimecodeDlg::CSetupTimecodeDlg(wxWindow* pParent) : wxDialog(pParent, wxID_ANY, "Manual Input")
{
    m_editSchedule = new wxTextCtrl(this, IDC_EDIT_SCHEDULE, wxEmptyString, wxDefaultPosition,
                                    FromDIP(wxSize(120, -1)), wxTE_READONLY);
    wxTextValidator digits(wxFILTER_DIGITS);
    for (int i = 0; i < 20; ++i) {
        m_edits[i] = new wxTextCtrl(this, IDC_EDIT_FIRST + i, "00", wxDefaultPosition, FromDIP(wxSize(36, -1)),
                                    wxTE_CENTRE, digits);
        // With digits only and two characters, a field holds 0 to 99; anything beyond a valid time
        // is left for CorrectManualValues at OK.
        m_edits[i]->SetMaxLength(2);
    }

    auto* head = new wxBoxSizer(wxHORIZONTAL);
    head->Add(new wxStaticText(this, wxID_ANY, "Schedule"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    head->Add(m_editSchedule, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
    head->Add(new wxButton(this, IDC_BUTTON_CLEAR, "Clear"), 0, wxALIGN_CENTER_VERTICAL);

    auto* terms = new wxFlexGridSizer(8, 4, 6);
    // The array is ordered by kind of field, the grid by term, so one line takes four fields that
    // lie five apart. Term 2 (k = 1) reads m_edits[1] : m_edits[6] to m_edits[11] : m_edits[16].
    for (int k = 0; k < kTimecodeTerms; ++k) {
        terms->Add(new wxStaticText(this, wxID_ANY, wxString::Format("Term %d", k + 1)), 0,
                   wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
        terms->Add(m_edits[k], 0, wxALIGN_CENTER_VERTICAL);
        terms->Add(new wxStaticText(this, wxID_ANY, ":"), 0, wxALIGN_CENTER_VERTICAL);
        terms->Add(m_edits[5 + k], 0, wxALIGN_CENTER_VERTICAL);
        terms->Add(new wxStaticText(this, wxID_ANY, "to"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 8);
        terms->Add(m_edits[10 + k], 0, wxALIGN_CENTER_VERTICAL);
        terms->Add(new wxStaticText(this, wxID_ANY, ":"), 0, wxALIGN_CENTER_VERTICAL);
        terms->Add(m_edits[15 + k], 0, wxALIGN_CENTER_VERTICAL);
    }

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(head, 0, wxEXPAND | wxALL, 12);
    top->Add(terms, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, 12);
    top->Add(buttons, 0, wxEXPAND | wxALL, 12);
    SetSizerAndFit(top);

    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedClear(); }, IDC_BUTTON_CLEAR);
    // Replaces the default OK handling, which would close the dialog before the terms are checked.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
}

void CSetupTimecodeDlg::ShowValues()
{
    for (int i = 0; i < 20; ++i)
        m_edits[i]->ChangeValue(wxString::Format("%02d", m_values[i]));
}

void CSetupTimecodeDlg::OnInitDialog()
{
    // The row names have consecutive string ids: row 3 loads 16500 + 3 = 16503. Row -1 leaves the
    // field empty.
    if (m_nRow >= 0 && m_nRow < TIMECODE_ROW_COUNT)
        m_editSchedule->ChangeValue(LoadString(IDS_SCHEDULE_SUNDAY + m_nRow));
    ShowValues();
}

void CSetupTimecodeDlg::OnBnClickedClear()
{
    // Only the dialog's copy is zeroed; the caller's row stays as it is unless OK follows.
    m_values.fill(0);
    ShowValues();
}

bool CSetupTimecodeDlg::OnOK()
{
    std::array<int, 20> typed{};
    for (int i = 0; i < 20; ++i) {
        // Digits only, at most two: a plain decimal conversion, empty is 0.
        long value = 0;
        if (!m_edits[i]->GetValue().ToLong(&value) || value < 0)
            value = 0;
        typed[i] = static_cast<int>(value);
    }
    m_values = ostrel::access::CorrectManualValues(typed);
    // Shown before the check, so that the operator sees the corrected values that are being judged
    // if the dialog stays open.
    ShowValues();
    bool byHour = false;
    const int reversed = ostrel::access::FirstReversedTerm(m_values, byHour);
    if (reversed >= 0) {
        ostrel::ui::MessageBoxId(IDS_SCHEDULE_START_BEFORE_END, wxOK | wxICON_EXCLAMATION, this);
        // The focus goes to a start field of the faulty term: for index 2 that is field 2 (hour)
        // or field 7 (minute).
        m_edits[byHour ? reversed : 5 + reversed]->SetFocus();
        return false;
    }
    ostrel::ui::EndDialog(this, wxID_OK);
    return true;
}

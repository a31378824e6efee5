/*
 * Builds the controls of a Wiegand settings page and moves values between them and the caller's
 * data. The constructor lays out the lists, the pulse timing and the card format group for one of
 * several layouts, and FillLists then loads the choice tables. ShowFormat and ShowTiming put a
 * reader's settings on the page, while PulseWidth, PulseInterval, UseFailCode and FailCode read
 * the edited ones back. The default values of the format's fields are copied into an array, from
 * which the field list shows one at a time. Pulse values are range-checked when their edit loses
 * the focus and again through CheckTimingForWrite.
 */
#include "readers/pages/wiegand/WiegandControls.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "platform/ui/MessageBox.h"

namespace ostrel::readers::wiegand {
namespace {

constexpr char kLegend[] = "I : ID bit  /  O : ParityBit(Odd)  /  E : ParityBit(Even)  /  A,B,.. : Fields";

wxTextCtrl* ReadOnlyEdit(wxWindow* parent, long style = 0)
{
    return new wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, style | wxTE_READONLY);
}

wxStaticText* Label(wxWindow* parent, const char* text)
{
    return new wxStaticText(parent, wxID_ANY, wxString::FromUTF8(text));
}

// Blanks at both ends are dropped from a copy, so the edit keeps its text. The whole remainder
// must be a number: " 40 " gives 40, while "40us" and an empty edit give -1, which callers cannot
// tell from a typed -1.
long ParseLong(const wxTextCtrl* edit)
{
    long value = 0;
    return edit->GetValue().Trim().Trim(false).ToLong(&value) ? value : -1;
}

} // namespace

CWiegandControls::CWiegandControls(wxWindow* page, PageLayout layout, const PageTables& tables)
    : m_tables(tables), m_pPage(page)
{
    const bool firstGeneration = layout == PageLayout::FirstGeneration;
    const int gap = page->FromDIP(8);
    auto* top = new wxBoxSizer(wxVERTICAL);

    // The interface's lists and the fail code on the left, the timing on the
    // right; the input (or in/out) list is carried, not shown.
    auto* lists = new wxFlexGridSizer(2, gap / 2, gap);
    lists->Add(Label(page, "Wiegand Mode"), 0, wxALIGN_CENTER_VERTICAL);
    m_comboMode = new wxChoice(page, wxID_ANY);
    lists->Add(m_comboMode, 0, wxEXPAND);
    // The Lunet family gets no output list, so code that walks the lists has to allow for a null
    // m_comboOutput.
    if (layout != PageLayout::LunetFamily) {
        lists->Add(Label(page, "Wiegand Output"), 0, wxALIGN_CENTER_VERTICAL);
        m_comboOutput = new wxChoice(page, wxID_ANY);
        lists->Add(m_comboOutput, 0, wxEXPAND);
    }
    m_checkUseFailCode = new wxCheckBox(page, wxID_ANY, "Use Fail Code");
    lists->Add(m_checkUseFailCode, 0, wxALIGN_CENTER_VERTICAL);
    // Fills the second column beside the check box; without it the next label would slide up into
    // this row and every later pair would be split across two rows.
    lists->AddSpacer(0);
    lists->Add(Label(page, "Fail Code Value"), 0, wxALIGN_CENTER_VERTICAL);
    m_comboFailCode = new wxChoice(page, wxID_ANY);
    lists->Add(m_comboFailCode, 0, wxEXPAND);
    // The references stand for the members themselves, so the lines below create whichever pair
    // belongs to the layout. The other pair is not created here.
    wxStaticText*& hiddenLabel = layout == PageLayout::LunetFamily ? m_labelInOut : m_labelInput;
    wxChoice*& hiddenList = layout == PageLayout::LunetFamily ? m_comboInOut : m_comboInput;
    hiddenLabel = Label(page, layout == PageLayout::LunetFamily ? "Wiegand In/Out" : "Wiegand Input");
    hiddenList = new wxChoice(page, wxID_ANY);
    for (wxWindow* hidden : {static_cast<wxWindow*>(hiddenLabel), static_cast<wxWindow*>(hiddenList)}) {
        hidden->Hide();
        hidden->Disable();
    }
    lists->Add(hiddenLabel, 0, wxALIGN_CENTER_VERTICAL);
    lists->Add(hiddenList, 0, wxEXPAND);

    // Timing. The second generation's edits take digits only.
    auto* timing = new wxFlexGridSizer(3, gap / 2, gap);
    m_editPulseWidth = new wxTextCtrl(page, wxID_ANY);
    m_editPulseInterval = new wxTextCtrl(page, wxID_ANY);
    // The filter acts on typed characters only and sets no limits; 5 can still be entered and is
    // left to the range check. First generation edits accept any text, which ParseLong turns into
    // -1 when it is no number.
    if (!firstGeneration)
        for (wxTextCtrl* edit : {m_editPulseWidth, m_editPulseInterval})
            edit->SetValidator(wxTextValidator(wxFILTER_DIGITS));
    timing->Add(Label(page, "Pulse Width(us)"), 0, wxALIGN_CENTER_VERTICAL);
    timing->Add(m_editPulseWidth, 0, wxEXPAND);
    timing->Add(Label(page, "20 ~ 100 (us)"), 0, wxALIGN_CENTER_VERTICAL);
    timing->Add(Label(page, firstGeneration ? "Pulse space(us)" : "Pulse Interval(us)"), 0, wxALIGN_CENTER_VERTICAL);
    timing->Add(m_editPulseInterval, 0, wxEXPAND);
    timing->Add(Label(page, "200 ~ 20000 (us)"), 0, wxALIGN_CENTER_VERTICAL);

    auto* settings = new wxBoxSizer(wxHORIZONTAL);
    settings->Add(lists, 0, wxRIGHT, gap * 5);
    settings->Add(timing, 0);
    top->Add(settings, 0, wxALL, gap * 2);

    // The card format.
    auto* group = new wxStaticBoxSizer(wxVERTICAL, page, "Wiegand Format");
    wxWindow* box = group->GetStaticBox();
    auto* formatRow = new wxBoxSizer(wxHORIZONTAL);
    formatRow->Add(Label(box, "Format"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    m_editFormat = ReadOnlyEdit(box);
    formatRow->Add(m_editFormat, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    m_btnChangeFormat = new wxButton(box, wxID_ANY, "Change Format");
    formatRow->Add(m_btnChangeFormat, 0, wxALIGN_CENTER_VERTICAL);
    group->Add(formatRow, 0, wxEXPAND | wxALL, gap);

    m_editPattern = ReadOnlyEdit(box, wxTE_MULTILINE | wxTE_DONTWRAP | wxTE_NO_VSCROLL);
    // A fixed-pitch font keeps the characters of the pattern's lines in columns. It has to be set
    // before the measuring below, which takes the font from the edit.
    m_editPattern->SetFont(wxFont(wxFontInfo(wxSize(0, 22)).Family(wxFONTFAMILY_TELETYPE)));
    {
        // Room for two full lines of 32 bits.
        wxClientDC dc(m_editPattern);
        dc.SetFont(m_editPattern->GetFont());
        const wxSize line = dc.GetTextExtent(wxString('W', 44));
        m_editPattern->SetMinSize(wxSize(line.x + gap * 3, line.y * 2 + gap * 2));
    }
    group->Add(m_editPattern, 0, wxEXPAND | wxLEFT | wxRIGHT, gap);
    group->Add(Label(box, kLegend), 0, wxALL, gap);

    auto* counts = new wxFlexGridSizer(4, gap / 2, gap);
    m_editTotalBits = ReadOnlyEdit(box);
    m_editIdBits = ReadOnlyEdit(box);
    m_editCustomIdBits = ReadOnlyEdit(box);
    m_editFCCode = ReadOnlyEdit(box);
    const std::pair<const char*, wxTextCtrl*> countRows[] = {
        {"Total Bits", m_editTotalBits}, {"ID Bits", m_editIdBits},
        {"Custom ID Bits", m_editCustomIdBits}, {"FC Code", m_editFCCode}};
    for (const auto& [text, edit] : countRows) {
        counts->Add(Label(box, text), 0, wxALIGN_CENTER_VERTICAL);
        counts->Add(edit, 1, wxEXPAND);
    }
    // Each row holds two label and edit pairs, so columns 1 and 3 are the edits; they share the
    // spare width while the labels keep theirs.
    counts->AddGrowableCol(1);
    counts->AddGrowableCol(3);
    group->Add(counts, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);

    auto* fieldRow = new wxBoxSizer(wxHORIZONTAL);
    fieldRow->Add(Label(box, firstGeneration ? "Default Field Data" : "Field Default Values"), 0,
                  wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    m_comboField = new wxChoice(box, wxID_ANY);
    m_comboField->SetMinSize(wxSize(page->FromDIP(110), -1));
    fieldRow->Add(m_comboField, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    m_editFieldValue = ReadOnlyEdit(box);
    fieldRow->Add(m_editFieldValue, 1, wxALIGN_CENTER_VERTICAL);
    group->Add(fieldRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    top->Add(group, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap * 2);

    page->SetSizer(top);
    // The handlers hold a plain pointer to this object, which therefore has to outlive the events
    // and the deferred calls of the page.
    m_comboField->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnFieldSelChange(); });
    m_checkUseFailCode->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnUseFailCode(); });
    // The range checks run once the edit has handed the focus on.
    m_editPulseWidth->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        if (!m_bChecking)
            m_pPage->CallAfter([this] { CheckPulseWidth(); });
    });
    m_editPulseInterval->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        if (!m_bChecking)
            m_pPage->CallAfter([this] { CheckPulseInterval(); });
    });
}

// Lists the layout does not have are skipped, and an empty table leaves its list without a
// selection. The fail code list starts disabled and is released by OnUseFailCode, ShowTiming or
// Enable once the check box is set.
void CWiegandControls::FillLists()
{
    const std::pair<wxChoice*, std::span<const ChoiceEntry>> lists[] = {
        {m_comboInput, m_tables.input}, {m_comboOutput, m_tables.output}, {m_comboInOut, m_tables.inOut},
        {m_comboMode, m_tables.mode},   {m_comboFailCode, m_tables.failCode}};
    for (const auto& [list, table] : lists) {
        if (!list)
            continue;
        FillChoice(list, table);
        if (!table.empty())
            list->SetSelection(0);
    }
    m_comboFailCode->Disable();
}

void CWiegandControls::Reset(long pulseWidth, long pulseInterval)
{
    m_pattern = BitPattern{};
    m_nFieldIndex = 0;
    std::fill(std::begin(m_nFieldValue), std::end(m_nFieldValue), 0u);
    // ChangeValue, unlike SetValue, sends no text event, so filling the page from code does not
    // pass for typing by the user.
    for (wxTextCtrl* edit : {m_editFieldValue, m_editFCCode, m_editPattern, m_editFormat})
        edit->ChangeValue(wxEmptyString);
    for (wxTextCtrl* edit : {m_editTotalBits, m_editIdBits, m_editCustomIdBits})
        edit->ChangeValue("0");
    m_editPulseWidth->ChangeValue(wxString::Format("%ld", pulseWidth));
    m_editPulseInterval->ChangeValue(wxString::Format("%ld", pulseInterval));
    for (wxChoice* list : {m_comboInput, m_comboOutput, m_comboInOut, m_comboMode, m_comboFailCode})
        if (list && list->GetCount() > 0)
            list->SetSelection(0);
}

// The order matters: the pattern is worked out first because its field count decides whether the
// field list is filled, and the switch on the type comes last because it may empty that list
// again.
void CWiegandControls::ShowFormat(const WiegandFormat& format)
{
    m_pattern = FormatBitPattern(format);
    // All slots are copied whatever the field count, so no value of an earlier format stays
    // behind.
    for (int i = 0; i < kWiegandMaxFields; ++i)
        m_nFieldValue[i] = format.aAltValue[i];
    if (m_pattern.nFieldCount > 0)
        FillFieldList(format);
    wxString shown = wxString::FromUTF8(m_pattern.text);
    // The text control works with single line feeds.
    shown.Replace("\r\n", "\n");
    m_editPattern->ChangeValue(shown);
    m_editTotalBits->ChangeValue(wxString::Format("%d", m_pattern.nTotalBits));
    m_editIdBits->ChangeValue(wxString::Format("%d", m_pattern.nIdBits));
    m_editCustomIdBits->ChangeValue(wxString::Format("%d", m_pattern.nCustomIdBits));
    m_editFCCode->ChangeValue(wxString::FromUTF8(FacilityCodeText(format)));
    m_editFormat->ChangeValue(wxString::FromUTF8(FormatTypeName(format.nFormatType)));
    // The field list is emptied for these two types even if FillFieldList has just filled it.
    // Types other than the three named here keep the list as it is.
    switch (format.nFormatType) {
    case WIEGAND_FORMAT_26BIT:
    case WIEGAND_FORMAT_PASS_THROUGH:
        m_comboField->Clear();
        m_editFieldValue->ChangeValue(wxEmptyString);
        m_comboField->Disable();
        break;
    case WIEGAND_FORMAT_CUSTOM:
        m_comboField->Enable();
        break;
    default:
        break;
    }
}

// Needs at least one field, which ShowFormat checks, since row 0 is selected without a test.
// Selecting from code sends no choice event, so OnFieldSelChange does not run and the index and
// the shown value are set here by hand.
void CWiegandControls::FillFieldList(const WiegandFormat& format)
{
    m_comboField->Clear();
    for (int i = 0; i < m_pattern.nFieldCount; ++i)
        m_comboField->Append(wxString::Format("Field %d", i));
    m_comboField->SetSelection(0);
    m_nFieldIndex = 0;
    m_nFieldValue[0] = format.aAltValue[0];
    m_editFieldValue->ChangeValue(wxString::Format("%u", m_nFieldValue[0]));
}

void CWiegandControls::ShowTiming(long pulseWidth, long pulseInterval, bool useFailCode, int failCode)
{
    m_editPulseWidth->ChangeValue(wxString::Format("%ld", pulseWidth));
    m_editPulseInterval->ChangeValue(wxString::Format("%ld", pulseInterval));
    m_checkUseFailCode->SetValue(useFailCode);
    SelectChoiceValue(m_comboFailCode, m_tables.failCode, failCode);
    // SetValue on the check box raises no event, so the list is updated here. The box's own
    // enabled state stands for the page's: on a disabled page the list stays disabled even with
    // the fail code in use, and a later Enable(true) opens it from the box's value.
    m_comboFailCode->Enable(useFailCode && m_checkUseFailCode->IsEnabled());
}

// A null list is ignored, so a caller may pass a list its layout lacks.
void CWiegandControls::SelectValue(wxChoice* list, std::span<const ChoiceEntry> table, int value)
{
    if (list)
        SelectChoiceValue(list, table, value);
}

long CWiegandControls::PulseWidth() const
{
    return ParseLong(m_editPulseWidth);
}

long CWiegandControls::PulseInterval() const
{
    return ParseLong(m_editPulseInterval);
}

bool CWiegandControls::UseFailCode() const
{
    return m_checkUseFailCode->GetValue();
}

std::optional<int> CWiegandControls::FailCode() const
{
    return SelectedChoiceValue(m_comboFailCode, m_tables.failCode);
}

// Returns whether the value may stand, and on failure tells the user and leads back to the edit.
// The text is left as typed, so a caller has to heed the result.
bool CWiegandControls::CheckRange(wxTextCtrl* edit, long value, bool inRange, const char* message)
{
    (void)value;
    if (inRange)
        return true;
    // The box takes the focus from the edit: that is no new check.
    m_bChecking = true;
    ostrel::ui::MessageBox(wxString::FromUTF8(message), wxOK | wxICON_EXCLAMATION, m_pPage);
    // An edit that is not visible, for instance on a tab that is not in front, is not given the
    // focus.
    if (edit->IsShownOnScreen())
        edit->SetFocus();
    // Cleared only after SetFocus, because that call can take the focus from the other pulse edit.
    // When the user goes from a wrong width to the interval, the return to the width must not
    // start a check of the interval as well.
    m_bChecking = false;
    return false;
}

// A disabled edit passes unchecked. This also covers a deferred check that runs after the page has
// been disabled.
bool CWiegandControls::CheckPulseWidth()
{
    if (!m_editPulseWidth->IsEnabled())
        return true;
    const long value = PulseWidth();
    return CheckRange(m_editPulseWidth, value, PulseWidthInRange(value), kPulseWidthRange);
}

bool CWiegandControls::CheckPulseInterval()
{
    if (!m_editPulseInterval->IsEnabled())
        return true;
    const long value = PulseInterval();
    return CheckRange(m_editPulseInterval, value, PulseIntervalInRange(value), kPulseIntervalRange);
}

// Unlike the two checks above, this one looks at the values even when the edits are disabled. It
// stops at the first failure, so a wrong width and a wrong interval bring up one message at a
// time, the width first.
bool CWiegandControls::CheckTimingForWrite()
{
    const long width = PulseWidth();
    if (!CheckRange(m_editPulseWidth, width, PulseWidthInRange(width), kPulseWidthRange))
        return false;
    const long interval = PulseInterval();
    return CheckRange(m_editPulseInterval, interval, PulseIntervalInRange(interval), kPulseIntervalRange);
}

void CWiegandControls::OnFieldSelChange()
{
    const int row = m_comboField->GetSelection();
    // No selection gives -1, and the upper bound keeps the row inside the value array.
    if (row < 0 || row >= kWiegandMaxFields)
        return;
    m_nFieldIndex = row;
    m_editFieldValue->ChangeValue(wxString::Format("%u", m_nFieldValue[row]));
}

void CWiegandControls::OnUseFailCode()
{
    m_comboFailCode->Enable(m_checkUseFailCode->GetValue());
}

// The fail code list is left out of the loop because it also depends on its check box. The carried
// input or in/out list is not touched and so stays disabled.
void CWiegandControls::Enable(bool enable)
{
    for (wxWindow* control : std::initializer_list<wxWindow*>{
             m_comboMode, m_comboOutput, m_editFormat, m_btnChangeFormat, m_editPattern, m_editTotalBits,
             m_editIdBits, m_editCustomIdBits, m_editFCCode, m_comboField, m_editFieldValue, m_editPulseWidth,
             m_editPulseInterval, m_checkUseFailCode})
        if (control)
            control->Enable(enable);
    m_comboFailCode->Enable(enable && m_checkUseFailCode->GetValue());
    // The field list is live for custom formats only.
    if (enable && m_editFormat->GetValue() != "Custom Format")
        m_comboField->Disable();
}

} // namespace ostrel::readers::wiegand

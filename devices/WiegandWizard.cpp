/*
 * Runs the four-page wizard that edits a Wiegand format: type, bit grid, parity coverage,
 * alternative values. The pages share one WiegandFormat buffer owned by the wizard, so a caller
 * loads a format or configuration first, then calls DoModal, then stores the result. The type page
 * clears the type-dependent part of the buffer when the type changes. The alternative-value page
 * has the format page save its grid before it reads the fields, and from then on writes numbers to
 * the buffer as they are typed.
 */
#include "devices/WiegandWizard.h"

#include <cstring>

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "devices/DeviceDialogs.h"
#include "devices/WiegandGridPages.h"
#include "devices/wiegand/WiegandLayout.h"
#include "platform/ui/MessageBox.h"

namespace {

// Bytes 16 on: field count, mask, fields, parity entries, alternative values.
constexpr size_t kTypeDependentOffset = offsetof(WiegandFormat, nFieldCount);

// Accepts 0 to 4294967295 and leaves the value untouched on failure. Parsing into a wider type
// lets 4294967296 be recognised as too large instead of being cut to 0.
bool ParseUInt32(const wxString& text, uint32_t& value)
{
    unsigned long long parsed = 0;
    if (text.empty() || !text.ToULongLong(&parsed) || parsed > UINT32_MAX)
        return false;
    value = static_cast<uint32_t>(parsed);
    return true;
}

} // namespace

// ---- Type page ----

CPSWiegandType::CPSWiegandType(wxWizard* parent) : wxWizardPageSimple(parent)
{
    SetName("Wiegand Configuration ");
    static const char* const kLabels[] = {"26bit Standard Wiegand Format", "Pass Through Wiegand Format",
                                          "Custom Wiegand Format"};
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, "Choose the Wiegand format of the reader:"), 0, wxBOTTOM, 12);
    for (int i = 0; i < 3; ++i) {
        // Only the first button opens a group, so the others join it, and so does the hidden
        // button created after the loop. Choosing the hidden one is what clears the three visible
        // ones.
        m_radios[i] = new wxRadioButton(this, IDC_26BIT + i, kLabels[i], wxDefaultPosition, wxDefaultSize,
                                        i == 0 ? wxRB_GROUP : 0);
        top->Add(m_radios[i], 0, wxLEFT | wxBOTTOM, 8);
        m_radios[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { OnRadio(i); });
    }
    // A record without a format shows none of the three chosen.
    m_radioNone = new wxRadioButton(this, wxID_ANY, wxEmptyString);
    m_radioNone->Hide();
    SetSizer(top);
    Bind(wxEVT_WIZARD_PAGE_CHANGED, &CPSWiegandType::OnPageChanged, this);
    Bind(wxEVT_WIZARD_PAGE_CHANGING, &CPSWiegandType::OnPageChanging, this);
}

void CPSWiegandType::OnPageChanged(wxWizardEvent&)
{
    GetParent()->SetLabel(GetName());
    // The record is read on the first showing only; coming back to the page keeps the operator's
    // choice.
    if (!m_bInitialized) {
        m_bInitialized = true;
        OnInitDialog();
    }
}

void CPSWiegandType::OnPageChanging(wxWizardEvent& event)
{
    if (event.GetDirection())
        OnWizardNext();
}

void CPSWiegandType::OnInitDialog()
{
    // Format types count from 1 and the radio buttons from 0. Type 3 gives index 2 and type 0
    // gives -1. An unknown type such as 7 keeps 6 as the last type but selects none, so Next will
    // treat it as a change.
    m_nLastType = static_cast<int>(m_pFormat->nFormatType) - 1;
    m_nSelection = (m_nLastType >= 0 && m_nLastType < 3) ? m_nLastType : -1;
    (m_nSelection >= 0 ? m_radios[m_nSelection] : m_radioNone)->SetValue(true);
}

void CPSWiegandType::OnRadio(int index)
{
    m_nSelection = index;
}

// Writes the choice to the buffer as index plus one; with nothing chosen, -1 becomes type 0.
void CPSWiegandType::OnWizardNext()
{
    m_pFormat->nFormatType = static_cast<uint32_t>(m_nSelection + 1);
    // Fields, parity entries and alternative values mean something else under another type: slot 0
    // of the alternative values is the facility code in the 26-bit format but belongs to field 0
    // in a custom one. So a change from index 0 to 2 zeroes everything from the field count on,
    // while the bytes before it stay.
    if (m_nSelection != m_nLastType)
        std::memset(reinterpret_cast<unsigned char*>(m_pFormat) + kTypeDependentOffset, 0,
                    sizeof(WiegandFormat) - kTypeDependentOffset);
    // Remembered so that going back and pressing Next with the same choice does not wipe what the
    // later pages entered.
    m_nLastType = m_nSelection;
}

// ---- Alternative-value page ----

CPSWiegandAltValue::CPSWiegandAltValue(wxWizard* parent, CPSWiegandFormat* formatPage)
    : wxWizardPageSimple(parent), m_pFormatPage(formatPage)
{
    SetName("Wiegand Configuration - Alternative Value");
    const wxSize numberSize = FromDIP(wxSize(110, -1));

    auto* standard = new wxStaticBoxSizer(wxHORIZONTAL, this, "26 Bit Standard");
    m_checkFCCode = new wxCheckBox(standard->GetStaticBox(), IDC_FC_CODE, "FC Code");
    m_editFacility = new wxTextCtrl(standard->GetStaticBox(), IDC_FACILITY, "0", wxDefaultPosition, numberSize, 0,
                                    wxTextValidator(wxFILTER_DIGITS));
    standard->Add(m_checkFCCode, 0, wxALIGN_CENTER_VERTICAL | wxALL, 6);
    standard->Add(m_editFacility, 0, wxALIGN_CENTER_VERTICAL | wxALL, 6);

    auto* custom = new wxStaticBoxSizer(wxVERTICAL, this, "Custom Format");
    wxWindow* box = custom->GetStaticBox();
    m_editField = new wxTextCtrl(box, IDC_FIELD, "0", wxDefaultPosition, FromDIP(wxSize(50, -1)), wxTE_READONLY);
    m_spinField = new wxSpinButton(box, IDC_SPIN, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    // A provisional range; OnSetActive narrows it to the fields the format really has.
    m_spinField->SetRange(0, kWiegandMaxFields - 1);
    m_spinField->SetValue(0);
    m_editDescription = new wxTextCtrl(box, IDC_DESCRIPTION, wxEmptyString, wxDefaultPosition,
                                       FromDIP(wxSize(200, -1)), wxTE_READONLY);
    m_checkAltValue = new wxCheckBox(box, IDC_ALT_VALUE_CHECK, "Alt. Value");
    m_editAltValue = new wxTextCtrl(box, IDC_ALT_VALUE, "0", wxDefaultPosition, numberSize, 0,
                                    wxTextValidator(wxFILTER_DIGITS));
    auto* fieldRow = new wxBoxSizer(wxHORIZONTAL);
    fieldRow->Add(new wxStaticText(box, wxID_ANY, "Field"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    fieldRow->Add(m_editField, 0, wxALIGN_CENTER_VERTICAL);
    fieldRow->Add(m_spinField, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
    fieldRow->Add(m_editDescription, 1, wxALIGN_CENTER_VERTICAL);
    auto* valueRow = new wxBoxSizer(wxHORIZONTAL);
    valueRow->Add(m_checkAltValue, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    valueRow->Add(m_editAltValue, 0, wxALIGN_CENTER_VERTICAL);
    custom->Add(fieldRow, 0, wxEXPAND | wxALL, 6);
    custom->Add(valueRow, 0, wxALL, 6);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(standard, 0, wxEXPAND | wxBOTTOM, 12);
    top->Add(custom, 0, wxEXPAND);
    SetSizer(top);

    m_checkFCCode->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnBnClickedFCCode(); });
    m_checkAltValue->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnBnClickedAltValue(); });
    // These handlers answer typing. The page fills its boxes with ChangeValue, which sends no text
    // event, so filling them does not write to the buffer.
    m_editFacility->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnEnChangeFacility(); });
    m_editAltValue->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnEnChangeAltValue(); });
    m_spinField->Bind(wxEVT_SPIN, [this](wxSpinEvent& event) { OnDeltaposSpin(event.GetPosition()); });
    // The field is chosen with the spinner only.
    m_editField->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        // Moving the focus from inside a focus handler is unreliable, so it waits until the
        // current event is done.
        CallAfter([this] { m_spinField->SetFocus(); });
    });
    Bind(wxEVT_WIZARD_PAGE_CHANGED, &CPSWiegandAltValue::OnPageChanged, this);
    Bind(wxEVT_WIZARD_PAGE_CHANGING, &CPSWiegandAltValue::OnPageChanging, this);
}

void CPSWiegandAltValue::OnPageChanged(wxWizardEvent&)
{
    OnSetActive();
}

void CPSWiegandAltValue::OnPageChanging(wxWizardEvent& event)
{
    // Finish raises this event too, with the forward direction, so a bad number keeps the wizard
    // open. The page then stays active and m_bVisible must remain true, hence the early return.
    if (event.GetDirection() && !OnWizardFinish()) {
        event.Veto();
        return;
    }
    m_bVisible = false;
}

// The number box opens only while its check box is ticked, so the check box must have its final
// state before this is called. EnableFields follows the same rule.
void CPSWiegandAltValue::EnableFacility(bool enable)
{
    m_checkFCCode->Enable(enable);
    m_editFacility->Enable(enable && m_checkFCCode->GetValue());
}

void CPSWiegandAltValue::EnableFields(bool enable)
{
    m_editField->Enable(enable);
    m_spinField->Enable(enable);
    m_editDescription->Enable(enable);
    m_checkAltValue->Enable(enable);
    m_editAltValue->Enable(enable && m_checkAltValue->GetValue());
}

// Fills the page for the format type in the buffer: the facility group for 26-bit, the field group
// for custom, neither for other types.
void CPSWiegandAltValue::OnSetActive()
{
    GetParent()->SetLabel(GetName());
    m_bVisible = false; // the boxes are filled below, not typed
    // Must come before the switch, because the field count, mask and ranges read below are taken
    // from the buffer and the format page's marks are still in its grid.
    m_pFormatPage->SaveFormat();
    switch (m_pFormat->nFormatType) {
    case WIEGAND_FORMAT_26BIT: {
        // Zero stands for no facility code. A ticked box left at 0 therefore comes back unticked
        // on the next visit.
        const uint32_t facility = m_pFormat->aAltValue[0];
        m_checkFCCode->SetValue(facility != 0);
        m_editFacility->ChangeValue(wxString::Format("%u", facility));
        EnableFacility(true);
        EnableFields(false);
        break;
    }
    case WIEGAND_FORMAT_CUSTOM: {
        EnableFacility(false);
        // The count may come from a loaded record, so it is held to the size of the field arrays.
        // Five fields give a spinner range of 0 to 4; none gives 0 to 0 and the empty display
        // below.
        const unsigned fields = std::min<uint32_t>(m_pFormat->nFieldCount, kWiegandMaxFields);
        m_spinField->SetRange(0, fields > 0 ? static_cast<int>(fields) - 1 : 0);
        m_spinField->SetValue(0);
        EnableFields(true);
        if (fields > 0) {
            ShowField(0);
        } else {
            m_checkAltValue->SetValue(false);
            m_checkAltValue->Disable();
            m_editAltValue->ChangeValue(wxEmptyString);
            m_editAltValue->Disable();
            m_editDescription->ChangeValue(wxEmptyString);
        }
        break;
    }
    default:
        EnableFacility(false);
        EnableFields(false);
        break;
    }
    if (m_pFormat->nFormatType != WIEGAND_FORMAT_26BIT) {
        // No facility code outside the 26-bit standard: nothing left over from another type shows.
        m_checkFCCode->SetValue(false);
        m_editFacility->ChangeValue(wxEmptyString);
    }
    if (m_pFormat->nFormatType != WIEGAND_FORMAT_CUSTOM) {
        m_checkAltValue->SetValue(false);
        m_editAltValue->ChangeValue(wxEmptyString);
        m_editField->ChangeValue(wxEmptyString);
        m_editDescription->ChangeValue(wxEmptyString);
    }
    // From here on, a change in the alternative-value box counts as typed and is written to the
    // current field.
    m_bVisible = true;
}

// Puts one field of a custom format on show and makes it the one that edits apply to. An index
// beyond the field count changes nothing.
void CPSWiegandAltValue::ShowField(unsigned field)
{
    if (field >= std::min<uint32_t>(m_pFormat->nFieldCount, kWiegandMaxFields))
        return;
    // Restored at the end rather than set to true, because OnSetActive calls this while it is
    // still filling the page.
    const bool wasVisible = m_bVisible;
    m_bVisible = false;
    m_nCurrentField = field;
    m_editField->ChangeValue(wxString::Format("%u", field));
    const WiegandField& range = m_pFormat->aField[field];
    // The last bit is inclusive: start 9 with 16 bits reads as Bit 9 to Bit 24.
    const unsigned first = range.nStartBit, last = range.nStartBit + range.nBitCount - 1;
    // Bit n of the mask marks field n as an ID field. Such a field carries the ID itself, so it is
    // offered no alternative value; a mask of 2 locks field 1 and leaves field 0 open.
    if (m_pFormat->nIdFieldMask & (1u << field)) {
        m_editDescription->ChangeValue(wxString::Format("ID: Bit %u to Bit %u", first, last));
        m_checkAltValue->SetValue(false);
        m_checkAltValue->Disable();
        m_editAltValue->ChangeValue(wxEmptyString);
        m_editAltValue->Disable();
    } else {
        m_editDescription->ChangeValue(wxString::Format("Non ID: Bit %u to Bit %u", first, last));
        const uint32_t value = m_pFormat->aAltValue[field];
        m_checkAltValue->Enable();
        // Zero means no alternative value, so the tick is derived from the number and not stored
        // anywhere.
        m_checkAltValue->SetValue(value != 0);
        m_editAltValue->ChangeValue(wxString::Format("%u", value));
        m_editAltValue->Enable(value != 0);
    }
    m_bVisible = wasVisible;
}

void CPSWiegandAltValue::OnDeltaposSpin(int position)
{
    ShowField(static_cast<unsigned>(position));
}

// Unticking has to clear the buffer itself, since ChangeValue does not trigger OnEnChangeFacility.
// Ticking only opens the box; the buffer changes once a number is typed.
void CPSWiegandAltValue::OnBnClickedFCCode()
{
    if (!m_checkFCCode->GetValue()) {
        m_editFacility->ChangeValue("0");
        m_pFormat->aAltValue[0] = 0;
    }
    m_editFacility->Enable(m_checkFCCode->GetValue());
}

// Works like the facility box, but on the slot of the field on show. The index is checked because
// it is used to write into the array.
void CPSWiegandAltValue::OnBnClickedAltValue()
{
    if (!m_checkAltValue->GetValue()) {
        m_editAltValue->ChangeValue("0");
        if (m_nCurrentField < kWiegandMaxFields)
            m_pFormat->aAltValue[m_nCurrentField] = 0;
    }
    m_editAltValue->Enable(m_checkAltValue->GetValue());
}

// Text that is empty or too large is ignored, so the buffer keeps the last number that parsed;
// OnWizardFinish stops the operator from finishing with such text.
void CPSWiegandAltValue::OnEnChangeFacility()
{
    uint32_t value = 0;
    if (ParseUInt32(m_editFacility->GetValue(), value))
        m_pFormat->aAltValue[0] = value;
}

void CPSWiegandAltValue::OnEnChangeAltValue()
{
    uint32_t value = 0;
    if (m_bVisible && m_nCurrentField < kWiegandMaxFields && ParseUInt32(m_editAltValue->GetValue(), value))
        m_pFormat->aAltValue[m_nCurrentField] = value;
}

// Checks without storing, as the text handlers have already written valid numbers. Disabled boxes
// are skipped because they may rightly be empty. The first bad box gets the message and the focus.
bool CPSWiegandAltValue::OnWizardFinish()
{
    uint32_t value = 0;
    for (wxTextCtrl* box : {m_editFacility, m_editAltValue}) {
        if (!box->IsEnabled() || ParseUInt32(box->GetValue(), value))
            continue;
        ostrel::ui::MessageBox(ostrel::devices::RangeMessage(0, UINT32_MAX), wxOK | wxICON_EXCLAMATION, this);
        box->SetFocus();
        return false;
    }
    return true;
}

// ---- The wizard ----

CPSWiegandWizard::CPSWiegandWizard(wxWindow* pParent)
    : wxWizard(pParent, wxID_ANY, wxEmptyString), m_pWiegandFormat(std::make_unique<WiegandFormat>())
{
    m_pageType = new CPSWiegandType(this);
    // Created before the parity and alternative-value pages, which keep a pointer to it. The pages
    // are child windows of the wizard, which destroys them.
    m_pageFormat = new CPSWiegandFormat(this);
    m_pageParity = new CPSWiegandParity(this, m_pageFormat);
    m_pageAltValue = new CPSWiegandAltValue(this, m_pageFormat);
    wxWizardPageSimple::Chain(m_pageType, m_pageFormat);
    wxWizardPageSimple::Chain(m_pageFormat, m_pageParity);
    wxWizardPageSimple::Chain(m_pageParity, m_pageAltValue);
    // Adding every page to the sizer makes the wizard large enough for the biggest of them.
    for (wxWizardPage* page : std::initializer_list<wxWizardPage*>{m_pageType, m_pageFormat, m_pageParity,
                                                                  m_pageAltValue})
        GetPageAreaSizer()->Add(page);
}

CPSWiegandWizard::~CPSWiegandWizard() = default;

// The constructor does not give the pages their buffer; the two Load methods do it through this,
// so one of them must run before DoModal. The buffer is not reallocated, so the pointers stay good
// while the wizard lives.
void CPSWiegandWizard::PointPagesAtBuffer()
{
    m_pageType->m_pFormat = m_pWiegandFormat.get();
    m_pageFormat->m_pFormat = m_pWiegandFormat.get();
    m_pageParity->m_pFormat = m_pWiegandFormat.get();
    m_pageAltValue->m_pFormat = m_pWiegandFormat.get();
}

// Copies the record, so the caller's own one stays unchanged whatever the operator does.
void CPSWiegandWizard::LoadWiegandFormat(const WiegandFormat* pFormat)
{
    *m_pWiegandFormat = *pFormat;
    PointPagesAtBuffer();
}

void CPSWiegandWizard::LoadWiegandConfig(const WiegandConfig* pConfig)
{
    ostrel::wiegand::FormatFromConfig(*pConfig, *m_pWiegandFormat);
    PointPagesAtBuffer();
}

// Writes out the buffer as it stands. The pages edit it directly, so after a cancelled run it may
// hold half-made changes; call this only when DoModal returned ID_WIZFINISH.
void CPSWiegandWizard::StoreWiegandConfig(WiegandConfig* pConfig) const
{
    ostrel::wiegand::FormatToConfig(*m_pWiegandFormat, *pConfig);
}

// RunWizard returns true only when the last page was finished, which requires OnWizardFinish to
// have passed.
int CPSWiegandWizard::DoModal()
{
    return RunWizard(m_pageType) ? ID_WIZFINISH : wxID_CANCEL;
}

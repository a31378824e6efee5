/*
 * Modal dialogs that gather zone choices and leave them in public result members, which the caller
 * reads once the dialog has ended with wxID_OK. The lists are filled when the dialog is shown, not
 * when it is built, so an input such as m_nMode must be set between the two, and showing a dialog
 * again refills its list. Every list entry carries its numeric value with it, so the results do
 * not depend on where an entry stands in the list.
 */
#include "access/ZoneDialogs.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "access/ZoneTypes.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"

namespace {

// Counts characters typed, not bytes: a name with non-ASCII letters can take more than 30 bytes
// once encoded as UTF-8.
constexpr int kZoneNameLimit = 30;

// A choice entry's value, kept as its client data.
void AppendValue(wxChoice* choice, const wxString& text, int value)
{
    // The pointer is the number itself and is never dereferenced, so there is nothing to free.
    // Going through intptr_t matches the integer to the pointer's width before the cast.
    choice->Append(text, reinterpret_cast<void*>(static_cast<intptr_t>(value)));
}

// Gives -1 when nothing is selected. Callers either clamp that to 0 or test the selection first.
int SelectedValue(const wxChoice* choice)
{
    const int selected = choice->GetSelection();
    return selected == wxNOT_FOUND ? -1
                                   : static_cast<int>(reinterpret_cast<intptr_t>(choice->GetClientData(selected)));
}

// A label over a control, then OK and Cancel.
wxSizer* LabelledRow(wxWindow* parent, const wxString& label, wxWindow* control)
{
    // The label keeps its natural width and the control takes the rest of the row. The returned
    // sizer has no owner until the caller adds it to another one.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    row->Add(control, 1, wxALIGN_CENTER_VERTICAL);
    return row;
}

} // namespace

// ---- "Add New Zone" ----

CAddZoneDlg::CAddZoneDlg(wxWindow* pParent) : wxDialog(pParent, wxID_ANY, "Add New Zone")
{
    m_editName = new wxTextCtrl(this, IDC_EDIT_NAME);
    m_editName->SetMaxLength(kZoneNameLimit);
    m_comboType = new wxChoice(this, IDC_COMBO_TYPE);
    auto* grid = new wxFlexGridSizer(2, 8, 8);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, wxID_ANY, "Name"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_editName, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Type"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_comboType, 1, wxEXPAND);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, 12);
    top->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(top);
    // The fitted size comes first, then the width is raised to at least 320 DPI-independent pixels
    // while the fitted height stays.
    SetSize(wxSize(std::max(GetSize().x, FromDIP(320)), GetSize().y));
    ostrel::ui::CentreOnOwnerWindow(this);

    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
    Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnCbnSelchangeComboType(); }, IDC_COMBO_TYPE);
    Bind(wxEVT_BUTTON, &CAddZoneDlg::OnOK, this, wxID_OK);
}

bool CAddZoneDlg::OnInitDialog()
{
    // In the order of their place in the list, the first selected.
    std::vector<const ostrel::access::ZoneTypeEntry*> entries;
    for (const auto& entry : ostrel::access::kZoneTypes)
        entries.push_back(&entry);
    // Pointers are sorted so that the shared type table keeps its own order. std::sort is not
    // stable, so list positions must differ for the order to be defined.
    std::sort(entries.begin(), entries.end(),
              [](const auto* a, const auto* b) { return a->nListPosition < b->nListPosition; });
    m_comboType->Clear();
    for (const auto* entry : entries)
        AppendValue(m_comboType, entry->szName, entry->nType);
    m_comboType->SetSelection(0);
    // SetSelection sends no wxEVT_CHOICE, so the handler is called by hand to bring the results in
    // line with the first entry.
    OnCbnSelchangeComboType();
    return true;
}

void CAddZoneDlg::OnCbnSelchangeComboType()
{
    m_strName = m_editName->GetValue();
    m_nZoneType = std::max(0, SelectedValue(m_comboType));
}

void CAddZoneDlg::OnOK(wxCommandEvent&)
{
    // Returning without EndDialog keeps the dialog open, with the typed name still in place.
    if (m_comboType->GetSelection() == wxNOT_FOUND) {
        ostrel::ui::MessageBox("Select Zone type", wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    m_strName = m_editName->GetValue();
    m_nZoneType = SelectedValue(m_comboType);
    ostrel::ui::EndDialog(this, wxID_OK);
}

// ---- "Select Zone Attribute/Type" ----

CSetupAlarmZoneAttributeDlg::CSetupAlarmZoneAttributeDlg(wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, "Select Zone Attribute/Type")
{
    m_comboAttribute = new wxChoice(this, IDC_COMBO_ATTRIBUTE);
    auto* typeBox = new wxStaticBoxSizer(wxHORIZONTAL, this, "Arm/Disarm Type");
    // wxRB_GROUP opens a new group and the Key button, created next without it, joins that group,
    // so that choosing one clears the other.
    m_radioCard = new wxRadioButton(typeBox->GetStaticBox(), IDC_RADIO_CARD, "Card", wxDefaultPosition,
                                    wxDefaultSize, wxRB_GROUP);
    m_radioKey = new wxRadioButton(typeBox->GetStaticBox(), IDC_RADIO_KEY, "Key");
    typeBox->Add(m_radioCard, 0, wxALL, 6);
    typeBox->Add(m_radioKey, 0, wxALL, 6);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(LabelledRow(this, "Device Attibute", m_comboAttribute), 0, wxEXPAND | wxALL, 12);
    top->Add(typeBox, 0, wxEXPAND | wxLEFT | wxRIGHT, 12);
    top->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 12);
    SetSizerAndFit(top);
    ostrel::ui::CentreOnOwnerWindow(this);

    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
    Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnCbnSelchangeComboAttribute(); }, IDC_COMBO_ATTRIBUTE);
    Bind(wxEVT_BUTTON, &CSetupAlarmZoneAttributeDlg::OnOK, this, wxID_OK);
}

bool CSetupAlarmZoneAttributeDlg::OnInitDialog()
{
    m_comboAttribute->Clear();
    // Walks the attributes by number, so the constants between these two must stay consecutive and
    // each needs a name in ZoneAlarmAttributeName.
    for (int attribute = ZONE_ALARM_GENERAL; attribute <= ZONE_ALARM_ARM_DISARM; ++attribute)
        AppendValue(m_comboAttribute, ZoneAlarmAttributeName(attribute), attribute);
    m_comboAttribute->SetSelection(0);
    m_radioCard->SetValue(true);
    // Run by hand because selecting from code raises no event; without it the radio buttons would
    // start enabled although "General" is selected.
    OnCbnSelchangeComboAttribute();
    return true;
}

void CSetupAlarmZoneAttributeDlg::OnCbnSelchangeComboAttribute()
{
    // The arm/disarm type means something only off "General".
    const bool general = SelectedValue(m_comboAttribute) <= ZONE_ALARM_GENERAL;
    m_radioCard->Enable(!general);
    m_radioKey->Enable(!general);
}

void CSetupAlarmZoneAttributeDlg::OnOK(wxCommandEvent&)
{
    m_nAttribute = std::max(0, SelectedValue(m_comboAttribute));
    // For "General" the result is ZONE_ARM_NONE whatever the radio buttons held. Choosing Key
    // under another attribute and then going back to "General" therefore leaves no key type
    // behind.
    if (m_nAttribute == ZONE_ALARM_GENERAL) {
        m_radioCard->SetValue(true);
        m_nArmType = ZONE_ARM_NONE;
    } else {
        m_nArmType = m_radioKey->GetValue() ? ZONE_ARM_KEY : ZONE_ARM_CARD;
    }
    ostrel::ui::EndDialog(this, wxID_OK);
}

// ---- "Select Zone Attribute" ----

CSetupZoneAttributeDlg::CSetupZoneAttributeDlg(wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, "Select Zone Attribute")
{
    m_comboAttribute = new wxChoice(this, IDC_COMBO_ATTRIBUTE);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_comboAttribute, 0, wxEXPAND | wxALL, 12);
    top->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(top);
    SetSize(wxSize(std::max(GetSize().x, FromDIP(260)), GetSize().y));
    ostrel::ui::CentreOnOwnerWindow(this);

    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
    Bind(wxEVT_BUTTON, &CSetupZoneAttributeDlg::OnOK, this, wxID_OK);
}

bool CSetupZoneAttributeDlg::OnInitDialog()
{
    m_comboAttribute->Clear();
    // The first entry added becomes the default, so In and Master are preselected. A mode other
    // than these two leaves the list empty.
    if (m_nMode == kModeInOut) {
        AppendValue(m_comboAttribute, ZoneInOutName(ZONE_IN_DEVICE), ZONE_IN_DEVICE);
        AppendValue(m_comboAttribute, ZoneInOutName(ZONE_OUT_DEVICE), ZONE_OUT_DEVICE);
    } else if (m_nMode == kModeMasterMember) {
        AppendValue(m_comboAttribute, ZoneRoleName(ZONE_ROLE_MASTER), ZONE_ROLE_MASTER);
        AppendValue(m_comboAttribute, ZoneRoleName(ZONE_ROLE_MEMBER), ZONE_ROLE_MEMBER);
    }
    if (m_comboAttribute->GetCount() > 0)
        m_comboAttribute->SetSelection(0);
    return true;
}

void CSetupZoneAttributeDlg::OnOK(wxCommandEvent&)
{
    // With an empty list SelectedValue gives -1, which becomes 0 here, and the dialog still ends
    // with wxID_OK.
    m_nValue = std::max(0, SelectedValue(m_comboAttribute));
    ostrel::ui::EndDialog(this, wxID_OK);
}

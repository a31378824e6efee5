/*
 * Joins four digit-only text controls into one control and converts between their texts, four
 * octets and a dotted string. What the user types arrives in OnFieldText, which caps the numbers
 * and sends a single event under the control's own id. The setters go through ChangeValue, which
 * sends no text event, so setting an address from code notifies nobody. Whether the address is
 * blank follows from the count GetAddress returns.
 */
#include "platform/ui/IPAddressCtrl.h"

#include <algorithm>

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

namespace ostrel::ui {

CIPAddressCtrl::CIPAddressCtrl(wxWindow* parent, wxWindowID id) : wxPanel(parent, id)
{
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    wxTextValidator digits(wxFILTER_DIGITS);
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            sizer->Add(new wxStaticText(this, wxID_ANY, "."), 0, wxALIGN_BOTTOM | wxLEFT | wxRIGHT, 1);
        m_fields[i] = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_CENTRE,
                                     digits);
        m_fields[i]->SetMaxLength(3);
        // Room for three digits, whatever the font.
        m_fields[i]->SetInitialSize(m_fields[i]->GetSizeFromTextSize(m_fields[i]->GetTextExtent("0000").x));
        m_fields[i]->Bind(wxEVT_TEXT, &CIPAddressCtrl::OnFieldText, this);
        sizer->Add(m_fields[i], 0, wxALIGN_CENTER_VERTICAL);
    }
    SetSizerAndFit(sizer);
}

void CIPAddressCtrl::OnFieldText(wxCommandEvent&)
{
    if (m_bSetting)
        return;
    // A number above 255 is held at 255, as the platform's field does.
    for (wxTextCtrl* field : m_fields) {
        long value = 0;
        // An empty field does not parse and is left alone; a typed 300 becomes 255.
        if (field->GetValue().ToLong(&value) && value > 255) {
            m_bSetting = true;
            field->ChangeValue("255");
            m_bSetting = false;
        }
    }
    // The field's own event is not skipped and stops here, so a parent sees this one, which
    // carries the id and object of the whole control.
    wxCommandEvent changed(wxEVT_TEXT, GetId());
    changed.SetEventObject(this);
    ProcessWindowEvent(changed);
}

int CIPAddressCtrl::GetAddress(uint8_t octets[4]) const
{
    int filled = 0;
    for (int i = 0; i < 4; ++i) {
        long value = 0;
        if (m_fields[i]->GetValue().ToLong(&value) && value >= 0) {
            octets[i] = static_cast<uint8_t>(std::min(value, 255L));
            ++filled;
        } else {
            octets[i] = 0;
        }
    }
    return filled;
}

void CIPAddressCtrl::SetAddress(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    m_bSetting = true;
    const uint8_t octets[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i)
        m_fields[i]->ChangeValue(wxString::Format("%u", octets[i]));
    m_bSetting = false;
}

bool CIPAddressCtrl::IsBlank() const
{
    uint8_t octets[4];
    return GetAddress(octets) == 0;
}

void CIPAddressCtrl::ClearAddress()
{
    m_bSetting = true;
    for (wxTextCtrl* field : m_fields)
        field->ChangeValue(wxEmptyString);
    m_bSetting = false;
}

wxString CIPAddressCtrl::GetAddressText() const
{
    uint8_t octets[4];
    if (GetAddress(octets) == 0)
        return wxEmptyString;
    return wxString::Format("%u.%u.%u.%u", octets[0], octets[1], octets[2], octets[3]);
}

void CIPAddressCtrl::SetAddressText(const wxString& text)
{
    unsigned long parts[4];
    // Exactly four parts are needed: "1.2.3" has three and "1..2.3" has an empty one, so both
    // clear the control. The '\0' turns off wxSplit's escape character.
    const wxArrayString fields = wxSplit(text, '.', '\0');
    bool valid = fields.size() == 4;
    for (size_t i = 0; valid && i < 4; ++i)
        valid = !fields[i].empty() && fields[i].ToULong(&parts[i]) && parts[i] <= 255;
    if (!valid) {
        ClearAddress();
        return;
    }
    SetAddress(static_cast<uint8_t>(parts[0]), static_cast<uint8_t>(parts[1]), static_cast<uint8_t>(parts[2]),
               static_cast<uint8_t>(parts[3]));
}

bool CIPAddressCtrl::Enable(bool enable)
{
    // The fields are switched one by one, so that each has the state itself and not only through
    // its parent.
    for (wxTextCtrl* field : m_fields)
        field->Enable(enable);
    return wxPanel::Enable(enable);
}

} // namespace ostrel::ui

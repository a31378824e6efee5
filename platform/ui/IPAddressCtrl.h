#pragma once

// An IPv4 address field: four number fields of 0 to 255 between dots. A
// field left empty is blank; the address is blank when all four are. Editing
// a field sends the control's own wxEVT_TEXT.

#include <array>
#include <cstdint>

#include <wx/panel.h>

class wxTextCtrl;

namespace ostrel::ui {

class CIPAddressCtrl : public wxPanel {
public:
    CIPAddressCtrl(wxWindow* parent, wxWindowID id);

    // The number of fields that are not blank; `octets` gets 0 for a blank field.
    int GetAddress(uint8_t octets[4]) const;
    void SetAddress(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
    bool IsBlank() const;
    void ClearAddress();
    // "%d.%d.%d.%d" (blank fields as 0); empty while the address is blank.
    wxString GetAddressText() const;
    // A dotted address text; anything else blanks the control.
    void SetAddressText(const wxString& text);

    // One field (0 to 3), for tests that type into it.
    wxTextCtrl* GetField(int index) const { return m_fields[index]; }

    bool Enable(bool enable = true) override;

private:
    void OnFieldText(wxCommandEvent& event);
    std::array<wxTextCtrl*, 4> m_fields{};
    bool m_bSetting = false;
};

} // namespace ostrel::ui

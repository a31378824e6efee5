/*
 * Asks for a new encryption key twice and accepts it only when both texts agree and the key is
 * neither empty nor too long. The accepted text is left in m_strNewKey for the owner to apply; the
 * dialog itself changes no key.
 */
#include "app/ChangeEncryptionPasswd.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/core/KeyText.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/FormLayout.h"
#include "platform/ui/MessageBox.h"

namespace {
constexpr int IDS_KEYS_DO_NOT_MATCH = 10721;
} // namespace

CChangeEncryptionPasswd::CChangeEncryptionPasswd(wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, "Change Encryption Key")
{
    m_editNewKey = new wxTextCtrl(this, IDC_EDIT_NEW_KEY, wxEmptyString, wxDefaultPosition, wxSize(220, -1),
                                  wxTE_PASSWORD);
    m_editConfirmKey = new wxTextCtrl(this, IDC_EDIT_CONFIRM_KEY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                      wxTE_PASSWORD);
    // Limits the typed characters, while OnOK counts UTF-8 bytes. A letter such as "ä" takes two,
    // so a text these fields accept can still be refused there.
    m_editNewKey->SetMaxLength(kMaxKeyTextLength);
    m_editConfirmKey->SetMaxLength(kMaxKeyTextLength);

    wxFlexGridSizer* grid = ostrel::ui::MakeFormGrid();
    ostrel::ui::AddFormRow(grid, this, "New Encryption Key", m_editNewKey);
    ostrel::ui::AddFormRow(grid, this, "Confirm Encryption Key", m_editConfirmKey);
    // The two nulls leave out the status line and the extra button that the login dialog passes
    // here.
    ostrel::ui::LayoutFormDialog(this, grid, nullptr, nullptr, "Change");
    CentreOnParent();

    Bind(wxEVT_INIT_DIALOG, &CChangeEncryptionPasswd::OnInitDialog, this);
    Bind(wxEVT_BUTTON, &CChangeEncryptionPasswd::OnOK, this, wxID_OK);
}

void CChangeEncryptionPasswd::OnInitDialog(wxInitDialogEvent&)
{
    m_editNewKey->SetFocus();
}

// Leaves the dialog open with both texts in place.
void CChangeEncryptionPasswd::Refuse(const wxString& text)
{
    ostrel::ui::MessageBox(text, wxOK | wxICON_EXCLAMATION, this);
    m_editNewKey->SetFocus();
}

void CChangeEncryptionPasswd::OnOK(wxCommandEvent&)
{
    m_strNewKey = m_editNewKey->GetValue();
    m_strConfirmKey = m_editConfirmKey->GetValue();
    // Two empty fields are equal and pass this test, so the check for an empty key has to follow.
    if (m_strNewKey != m_strConfirmKey) {
        Refuse(ostrel::ui::LoadString(IDS_KEYS_DO_NOT_MATCH));
        return;
    }
    // An empty key would be 32 zero bytes, a key anyone can guess.
    if (m_strNewKey.empty()) {
        Refuse(kEncryptionKeyEmpty);
        return;
    }
    // Two keys that differ only past byte 31 would be the same key.
    if (m_strNewKey.utf8_str().length() > kMaxKeyTextLength) {
        Refuse(kEncryptionKeyTooLong);
        return;
    }
    ostrel::ui::EndDialog(this, wxID_OK);
}

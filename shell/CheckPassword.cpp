/*
 * Prompts for a password and hands it back in m_strPassword. The caller sets the public fields
 * after construction and then calls ShowModal, which applies them through OnInitDialog before the
 * modal loop starts. The OK button and Enter in the field both lead to OnOK, the one place that
 * accepts or refuses the text.
 */
#include "shell/CheckPassword.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"

CCheckPassword::CCheckPassword(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Enter Device Password", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_editPassword = new wxTextCtrl(this, IDC_PASSWORD, wxEmptyString, wxDefaultPosition, wxSize(280, -1),
                                    wxTE_PASSWORD | wxTE_PROCESS_ENTER);
    m_editPassword->SetMaxLength(kMaxPassword);
    top->Add(new wxStaticText(this, wxID_ANY, "Password"), 0, wxLEFT | wxRIGHT | wxTOP, 12);
    top->Add(m_editPassword, 0, wxEXPAND | wxALL, 12);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(top);
    // This handler does not skip the event, so wxDialog's own OK handling does not run and OnOK
    // can keep the prompt open.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    m_editPassword->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnOK(); });
}

CCheckPassword::~CCheckPassword()
{
    // The typed text does not outlive the prompt in the control.
    m_editPassword->ChangeValue(wxString(wxUniChar('*'), m_editPassword->GetValue().length()));
}

void CCheckPassword::OnInitDialog()
{
    if (!m_strCaption.empty())
        SetTitle(m_strCaption);
    // The caption is the prompt: the dialog is as wide as it needs.
    SetMinSize(wxSize(std::max(GetSize().x, GetTextExtent(m_strCaption).x + 120), -1));
    Fit();
    CentreOnParent();
    m_editPassword->SetFocus();
}

int CCheckPassword::ShowModal()
{
    // The caption is known only now, since the caller sets it after the constructor has run.
    OnInitDialog();
    return wxDialog::ShowModal();
}

void CCheckPassword::OnOK()
{
    if (m_bPasswordRequired && m_editPassword->IsEmpty()) {
        ostrel::ui::MessageBox("The reader does not unlock with an empty password. Enter its locking password.",
                               wxOK | wxICON_WARNING, this);
        m_editPassword->SetFocus();
        return;
    }
    // m_strPassword is written only on acceptance, so a refused or cancelled prompt leaves it as
    // it was.
    m_strPassword = m_editPassword->GetValue().Left(kMaxPassword);
    ostrel::ui::EndDialog(this, wxID_OK);
}

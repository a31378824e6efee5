/*
 * Puts a question to the user and returns the chosen button as a CheckSyncAnswer. The question
 * text reaches the control only when the init event fires, so the caller sets m_strQuestion after
 * construction and before ShowModal. Each handler does nothing but end the dialog with its own
 * code; Cancel, Esc and the window's close box share CHECK_SYNC_CANCEL.
 */
#include "app/CheckSync.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "platform/ui/Dialog.h"

CCheckSync::CCheckSync(wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, "Check User")
{
    m_editQuestion = new wxTextCtrl(this, IDC_EDIT_QUESTION, wxEmptyString, wxDefaultPosition,
                                    wxSize(FromDIP(420), FromDIP(56)),
                                    wxTE_MULTILINE | wxTE_READONLY | wxTE_CENTRE | wxTE_NO_VSCROLL | wxBORDER_NONE);
    // With the dialog's background, no border and the arrow cursor, the read-only text control
    // looks like a plain label.
    m_editQuestion->SetBackgroundColour(GetBackgroundColour());
    m_editQuestion->SetCursor(wxCursor(wxCURSOR_ARROW));
    // The text never takes the focus, so it never shows a caret.
    m_editQuestion->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) {
        // Deferred because the focus change is still being handled here; moving the focus again
        // inside its own event is unreliable.
        CallAfter([this] {
            if (wxWindow* button = FindWindow(IDC_BUTTON_YES_TO_ALL))
                button->SetFocus();
        });
    });

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* yesToAll = new wxButton(this, IDC_BUTTON_YES_TO_ALL, "Yes to All");
    buttons->Add(new wxButton(this, wxID_YES, "Yes"), 0, wxRIGHT, 6);
    buttons->Add(yesToAll, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_NO, "No"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, IDC_BUTTON_NO_TO_ALL, "No to All"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
    // Enter answers Yes to All, the same button that takes the initial focus.
    yesToAll->SetDefault();
    // Esc acts as a click on Cancel and so runs OnCancel.
    SetEscapeId(wxID_CANCEL);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_editQuestion, 1, wxEXPAND | wxALL, 16);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(top);
    CentreOnParent();

    Bind(wxEVT_INIT_DIALOG, &CCheckSync::OnInitDialog, this);
    // OnOK serves the Yes button; this dialog has no wxID_OK button.
    Bind(wxEVT_BUTTON, &CCheckSync::OnOK, this, wxID_YES);
    Bind(wxEVT_BUTTON, &CCheckSync::OnBnClickedYesToAll, this, IDC_BUTTON_YES_TO_ALL);
    Bind(wxEVT_BUTTON, &CCheckSync::OnBnClickedNo, this, wxID_NO);
    Bind(wxEVT_BUTTON, &CCheckSync::OnBnClickedNoToAll, this, IDC_BUTTON_NO_TO_ALL);
    Bind(wxEVT_BUTTON, &CCheckSync::OnCancel, this, wxID_CANCEL);
    // The event is not skipped, so wxDialog's own close handling does not run as well.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { ostrel::ui::EndDialog(this, CHECK_SYNC_CANCEL); });
}

void CCheckSync::OnInitDialog(wxInitDialogEvent&)
{
    m_editQuestion->ChangeValue(m_strQuestion);
    FindWindow(IDC_BUTTON_YES_TO_ALL)->SetFocus();
}

void CCheckSync::OnOK(wxCommandEvent&)
{
    ostrel::ui::EndDialog(this, CHECK_SYNC_YES);
}

void CCheckSync::OnBnClickedYesToAll(wxCommandEvent&)
{
    ostrel::ui::EndDialog(this, CHECK_SYNC_YES_TO_ALL);
}

void CCheckSync::OnBnClickedNo(wxCommandEvent&)
{
    ostrel::ui::EndDialog(this, CHECK_SYNC_NO);
}

void CCheckSync::OnBnClickedNoToAll(wxCommandEvent&)
{
    ostrel::ui::EndDialog(this, CHECK_SYNC_NO_TO_ALL);
}

void CCheckSync::OnCancel(wxCommandEvent&)
{
    ostrel::ui::EndDialog(this, CHECK_SYNC_CANCEL);
}

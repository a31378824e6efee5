/*
 * Tells the operator of an alarm event and asks whether to go to monitoring. The caller fills in
 * the device number, time, priority and event name before the dialog is shown, since OnInitDialog
 * builds the text from them once. The dialog does not switch pages itself: it ends with wxID_OK or
 * wxID_CANCEL, and the caller acts on that.
 */
#include "monitoring/InformEventDlg.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "app/core/TimeConv.h"
#include "platform/ui/Dialog.h"
#include "shell/LightBackground.h"

CInformEventDlg::CInformEventDlg(wxWindow* pParent)
    : wxDialog(pParent, IDD, "Alarm Event Message")
{
    ostrel::shell::UseLightBackground(this);
    auto* icon = new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_WARNING, wxART_MESSAGE_BOX));
    m_staticMessage = new wxStaticText(this, IDC_STATIC_MESSAGE, wxEmptyString);
    m_staticMessage->SetMinSize(wxSize(260, -1));

    auto* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(icon, 0, wxRIGHT, 16);
    body->Add(m_staticMessage, 1, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, "Move Monitoring Menu"), 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Close"), 0);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(body, 1, wxEXPAND | wxALL, 16);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    // Not fitted here, because the message is still empty; OnInitDialog sizes the window.
    SetSizer(top);

    Bind(wxEVT_INIT_DIALOG, &CInformEventDlg::OnInitDialog, this);
    Bind(wxEVT_BUTTON, &CInformEventDlg::OnMoveMonitoringMenu, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CInformEventDlg::OnClose, this, wxID_CANCEL);
}

wxString CInformEventDlg::FormatMessage() const
{
    // Device 12 with priority 3 gives "Device :12" and "Priority : 3", with a blank line between
    // the entries.
    return wxString::Format("%s :%d\n\n%s : %s\n\n%s : %d\n\n%s : %s\n", "Device", static_cast<int>(m_nDeviceNumber),
                            "Date", wxString::FromUTF8(FormatDateTime(m_nTime)), "Priority", m_nPriority, "Event",
                            wxString::FromUTF8(m_strEventName));
}

void CInformEventDlg::OnInitDialog(wxInitDialogEvent&)
{
    m_staticMessage->SetLabel(FormatMessage());
    // Needs the label set above: the window is fitted to the text first and centred afterwards, by
    // its final size.
    GetSizer()->SetSizeHints(this);
    CentreOnParent();
}

void CInformEventDlg::OnMoveMonitoringMenu(wxCommandEvent&)
{
    ostrel::ui::EndDialog(this, wxID_OK);
}

void CInformEventDlg::OnClose(wxCommandEvent&)
{
    ostrel::ui::EndDialog(this, wxID_CANCEL);
}

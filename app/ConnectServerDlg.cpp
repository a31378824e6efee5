/*
 * Edits the server's address and port, tries them on request and saves them to the settings file.
 * The fields are filled from the settings when the dialog opens. Test drops the current connection
 * and connects through m_work, whose second callback puts the outcome into the members and the
 * status line; Save only writes the file. Both buttons do nothing while a Test runs, so neither
 * starts a second job nor closes the dialog under the first.
 */
#include "app/ConnectServerDlg.h"

#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "app/Settings.h"
#include "app/core/ManagerHub.h"
#include "app/records/ops/BastionOps.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/FormLayout.h"
#include "platform/ui/MessageBox.h"

namespace {
constexpr int IDS_CONNECTED = 10693;
constexpr int IDS_CONNECTING = 10694;
constexpr int IDS_CANNOT_CONNECT = 10697;
constexpr size_t kAddressLength = 63;
constexpr size_t kPortLength = 15;
} // namespace

int ServerPortFromText(const wxString& text)
{
    // The text is cut to 15 bytes, read as a number and then checked for range: "8080" gives 8080,
    // while "70000" and "0" give the default port.
    int port = IniTextToInt(text.ToStdString(wxConvUTF8).substr(0, kPortLength));
    return port >= 1 && port <= 65535 ? port : ini::kDefaultServerPort;
}

wxString ReadServerAddressSetting()
{
    // The limit is applied after decoding, so no UTF-8 sequence is cut in half.
    return wxString::FromUTF8(ReadIniString(ini::kServerIP, "IP")).Left(kAddressLength);
}

int ReadServerPortSetting()
{
    return ServerPortFromText(wxString::FromUTF8(ReadIniString(ini::kServerIP, "Port")));
}

ConnectServerDlg::ConnectServerDlg(wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, "Connect Server")
{
    m_ctrlIPAddress = new wxTextCtrl(this, IDC_IPADDRESS_SERVER, wxEmptyString, wxDefaultPosition, wxSize(200, -1));
    m_ctrlIPAddress->SetMaxLength(kAddressLength);
    m_editPort = new wxTextCtrl(this, IDC_EDIT_PORT, wxEmptyString, wxDefaultPosition, wxSize(90, -1), wxTE_CENTRE,
                                wxTextValidator(wxFILTER_DIGITS));
    // Five digits are enough for 65535 but also admit 99999; ServerPortFromText settles such
    // values when the field is read.
    m_editPort->SetMaxLength(5);
    m_editStatus = ostrel::ui::MakeStatusLine(this, IDC_EDIT_STATUS);

    auto* grid = ostrel::ui::MakeFormGrid();
    ostrel::ui::AddFormRow(grid, this, "Server IP", m_ctrlIPAddress);
    ostrel::ui::AddFormRow(grid, this, "Server Port", m_editPort, false);
    ostrel::ui::LayoutFormDialog(this, grid, m_editStatus, new wxButton(this, IDC_BUTTON_TEST, "Test"), "Save",
                                 m_work.Indicator());
    CentreOnParent();

    Bind(wxEVT_INIT_DIALOG, &ConnectServerDlg::OnInitDialog, this);
    Bind(wxEVT_BUTTON, &ConnectServerDlg::OnBnClickedTest, this, IDC_BUTTON_TEST);
    Bind(wxEVT_BUTTON, &ConnectServerDlg::OnOK, this, wxID_OK);
}

// The address is not moved here: OnInitDialog fills its field, and Test and Save read it
// themselves.
void ConnectServerDlg::UpdateData(bool bSaveAndValidate)
{
    if (bSaveAndValidate) {
        m_nPort = ServerPortFromText(m_editPort->GetValue());
        // Writing the port back shows the user the one really used: a typed 99999 turns into 1480
        // in the field.
        m_editPort->ChangeValue(wxString::Format("%d", m_nPort));
        m_strStatus = m_editStatus->GetValue();
    } else {
        m_editPort->ChangeValue(wxString::Format("%d", m_nPort));
        m_editStatus->ChangeValue(m_strStatus);
    }
}

void ConnectServerDlg::OnInitDialog(wxInitDialogEvent&)
{
    m_ctrlIPAddress->ChangeValue(ReadServerAddressSetting());
    m_ctrlIPAddress->SetFocus();
    m_nPort = ReadServerPortSetting();
    UpdateData(false);
}

void ConnectServerDlg::OnBnClickedTest(wxCommandEvent&)
{
    if (m_work.IsRunning())
        return;
    UpdateData(true);
    OSTREL_CALL(Bastion, DisconnectFromServer);
    // Cleared before the attempt, so a failed Test leaves it false. The address and port of an
    // earlier success stay in their members, so check this flag before using them.
    m_bConnected = false;
    m_strStatus = ostrel::ui::LoadString(IDS_CONNECTING);
    m_editStatus->ChangeValue(m_strStatus);
    // Repaints the status line at once instead of waiting for the next paint event.
    m_editStatus->Update();

    m_strAddress = m_ctrlIPAddress->GetValue().Left(kAddressLength);
    // Connecting may take a while (a server opens its database); the dialog
    // stays responsive meanwhile.
    const std::string address = m_strAddress.utf8_string();
    const int port = m_nPort;
    // The job works on its own copies of address and port and touches no control or member.
    m_work.Run([address, port] { return OSTREL_CALL(Bastion, ConnectToServer, address.c_str(), port); },
               [this, port, tested = m_strAddress](int result) {
                   // Only a negative result is a failure; zero and above count as connected, and
                   // the value is kept in m_nConnectResult.
                   if (result < 0) {
                       m_strStatus = ostrel::ui::LoadString(IDS_CANNOT_CONNECT);
                   } else {
                       m_strStatus = ostrel::ui::LoadString(IDS_CONNECTED);
                       m_nConnectResult = result;
                       m_bConnected = true;
                       // Taken from the copy made when the Test began, because the address field
                       // can change while the connection is being made.
                       m_strConnectedAddress = tested;
                       m_nConnectedPort = port;
                   }
                   UpdateData(false);
               });
}

void ConnectServerDlg::OnOK(wxCommandEvent&)
{
    if (m_work.IsRunning())
        return;
    UpdateData(true);
    m_strAddress = m_ctrlIPAddress->GetValue().Left(kAddressLength);
    // The port is not written when the address fails. Either failure shows the message and keeps
    // the dialog open, so the user can try again.
    if (!WriteIniString(m_strAddress.utf8_str().data(), ini::kServerIP, "IP") ||
        !WriteIniString(std::to_string(m_nPort).c_str(), ini::kServerIP, "Port")) {
        ostrel::ui::MessageBox(wxString::Format("The server address cannot be saved: %s cannot be written.",
                                                wxString::FromUTF8(GetIniFilePath())),
                               wxOK | wxICON_ERROR, this);
        return;
    }
    ostrel::ui::EndDialog(this, wxID_OK);
}

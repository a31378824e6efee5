/*
 * Runs a device search as a wizard: the method, where to look, the search with its results, and
 * the registration. Pages name their successor by ID, so searches by USB or behind a host skip
 * page 2. Page 3 turns the choices of the first two pages into a list of targets for the library,
 * whose answers come back through DeviceSearchCallback and are counted against that list. Each
 * result is a heap record owned by its row on page 3; the registration page only borrows the
 * pointers, so both lists must be cleared together.
 */
#include "devices/DeviceSearchWizard.h"

#include <algorithm>
#include <cstring>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "app/PalisarApp.h"
#include "app/core/DeviceModels.h"
#include "app/core/LocalHost.h"
#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/ops/DeployOps.h"
#include "devices/DeviceStatus.h"
#include "platform/ui/IPAddressCtrl.h"
#include "platform/ui/MessageBox.h"
#include "shell/MainFrame.h"
#include "shell/PSListCtrl.h"
#include "shell/ProgressCtrlX.h"

using ostrel::ui::CIPAddressCtrl;
using ostrel::ui::LoadString;

namespace {

constexpr int IDS_DEVICE_ID = 10201;
constexpr int IDS_IP = 10202;
constexpr int IDS_TYPE = 10168;
constexpr int IDS_ZELK_IO = 10153;
constexpr int IDS_MORVIO = 14308;
constexpr int IDS_ALL_PORT = 10232;
constexpr int IDS_COM_PORT = 10233;
constexpr int IDS_BAUD_FIRST = 10236; // 9600 ... 115200
constexpr int IDS_PORT_MODEL_ORVX = 10685;
constexpr int IDS_PORT_MODEL_CUSTOM = 10686;
constexpr int IDS_CANNOT_CANCEL = 10741;
constexpr int IDS_SEARCHING = 10747;
constexpr int IDS_SEARCH_FINISHED = 10748;
constexpr int IDS_NO_DEVICE_FOUND = 10749;
constexpr int IDS_FAIL_TO_RECEIVE = 10772;
constexpr int IDS_DEVICES_FOUND = 10785;

// Indexed by the selection of the baud rate choice, so the order must match the five texts that
// start at IDS_BAUD_FIRST.
constexpr int kBaudRates[] = {9600, 19200, 38400, 57600, 115200};

// The width of the results list and of the header text above it.
constexpr int kHeaderWidth = 330;

// The results page the search callback hands its results to (null when none).
CDeviceSearchWizardPage3* g_pSearchPage = nullptr;

// A text of the string table for a static text: the platform's line breaks
// ("\r\n", stray "\r") become plain ones.
wxString StaticText(int id)
{
    wxString text = LoadString(id);
    text.Replace("\r\n", "\n");
    text.Replace("\r", "");
    return text;
}

} // namespace

wxString SearchResultTypeText(uint32_t nModel)
{
    if (nModel == MODEL_ZELK_IO)
        return LoadString(IDS_ZELK_IO);
    if (nModel == MODEL_MORVIO)
        return LoadString(IDS_MORVIO);
    return LoadString(GetDeviceTypeTextID(nModel));
}

// Makes the short record by which library calls name a found device. Everything but ID, model and
// bDirect stays zero, and bDirect is 1 whether or not the wizard has a host.
DeviceListItem FoundDeviceRecord(const DeviceSearchResult& result)
{
    DeviceListItem device{};
    device.nDeviceID = result.nDeviceID;
    device.nModel = result.nModel;
    device.bDirect = 1;
    return device;
}

// Hands an answer over to the main thread, where OnSearchResults must run. The page is looked up
// when the queued call runs, not now, so an answer that outlives the page is dropped. An empty
// answer is queued too, because page 3 counts answers to know when the search is over.
void DeviceSearchCallback(DeviceSearchResult* pResults, int nCount)
{
    // The array belongs to the library: copy it at once.
    std::vector<DeviceSearchResult> copies;
    if (pResults && nCount > 0)
        copies.assign(pResults, pResults + nCount);
    if (wxTheApp)
        wxTheApp->CallAfter([copies = std::move(copies)] {
            if (g_pSearchPage)
                g_pSearchPage->OnSearchResults(copies);
        });
}

// ---------------------------------------------------------------------------
// The wizard

CDeviceSearchWizard::CDeviceSearchWizard(wxWindow* parent, DeviceListItem* host)
    : CWizardSheet(parent, "Search and Add Device"), m_pHostDevice(host)
{
    SetSearchWizardOpen(true);
    // The pages reach each other through these pointers, so all of them are made before the first
    // is added to the sheet.
    m_pPage1 = new CDeviceSearchWizardPage1(this);
    m_pPage2 = new CDeviceSearchWizardPage2(this);
    m_pPage3 = new CDeviceSearchWizardPage3(this);
    m_pPageEnd = new CDeviceSearchWizardPageEnd(this);
    AddPage(m_pPage1);
    AddPage(m_pPage2);
    AddPage(m_pPage3);
    AddPage(m_pPageEnd);
    FitPages();
}

// The child windows still exist while this body runs, so ClearResults can use the row data and the
// registration page's list. Page 3's own destructor then finds no rows left to delete.
CDeviceSearchWizard::~CDeviceSearchWizard()
{
    // The results go before the pages that point at them.
    m_pPage3->m_timer.Stop();
    m_pPage3->ClearResults();
    SetSearchWizardOpen(false);
}

// ---------------------------------------------------------------------------
// Page 1: the search method

CDeviceSearchWizardPage1::CDeviceSearchWizardPage1(CDeviceSearchWizard* wizard)
    : CWizardPage(wizard, IDD), m_pWizard(wizard)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, wxEmptyString);
    // The position in this array is the method number: it is passed to OnMethodClicked, compared
    // with METHOD_SERIAL and used to index m_radios. The order must therefore match the METHOD_
    // constants.
    const struct {
        int id;
        const char* text;
    } methods[] = {{IDC_LAN, "LAN"}, {IDC_SERIAL, "Serial"}, {IDC_USB, "USB Device"}, {IDC_VIRTUAL_USB, "Virtual USB Device"}};
    for (int i = 0; i < 4; ++i) {
        m_radios[i] = new wxRadioButton(box->GetStaticBox(), methods[i].id, methods[i].text, wxDefaultPosition,
                                        wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        m_radios[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { OnMethodClicked(i); });
        box->Add(m_radios[i], 0, wxALL, 8);
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(box, 0, wxEXPAND | wxALL, 20);
    SetSizer(sizer);
}

// A search behind a host is a serial search: the method is forced and the other buttons are
// disabled. Without a host the earlier choice is kept when the operator comes back.
void CDeviceSearchWizardPage1::OnSetActive()
{
    m_pWizard->SetWizardButtons(ostrel::ui::CWizardSheet::PSWIZB_NEXT);
    const bool host = m_pWizard->m_pHostDevice != nullptr;
    if (host)
        m_nMethod = METHOD_SERIAL;
    for (int i = 0; i < 4; ++i)
        m_radios[i]->Enable(!host || i == METHOD_SERIAL);
    m_radios[m_nMethod]->SetValue(true);
}

void CDeviceSearchWizardPage1::OnMethodClicked(int method)
{
    m_nMethod = method;
}

// Page 2 holds settings for LAN and serial only, and a search behind a host does not show it
// either. The Back steps of page 3 and of the registration page repeat this test.
int CDeviceSearchWizardPage1::OnWizardNext()
{
    if (m_nMethod == METHOD_USB || m_nMethod == METHOD_VIRTUAL_USB || m_pWizard->m_pHostDevice)
        return CDeviceSearchWizardPage3::IDD;
    return CDeviceSearchWizardPage2::IDD;
}

// ---------------------------------------------------------------------------
// Page 2: where to search

CDeviceSearchWizardPage2::CDeviceSearchWizardPage2(CDeviceSearchWizard* wizard)
    : CWizardPage(wizard, IDD), m_pWizard(wizard)
{
    // The validator filters the characters typed, not the range; OnEndEdited and OnPortEdited
    // limit the numbers.
    wxTextValidator digits(wxFILTER_DIGITS);

    // The LAN set.
    auto* lan = new wxPanel(this);
    m_lanSet = lan;
    m_checkTCP = new wxCheckBox(lan, IDC_TCP, "TCP");
    m_ctrlStart = new CIPAddressCtrl(lan, IDC_START_ADDRESS);
    m_editEnd = new wxTextCtrl(lan, IDC_END, "255", wxDefaultPosition, wxDefaultSize, wxTE_CENTRE, digits);
    m_editEnd->SetMaxLength(3);
    m_editEnd->SetInitialSize(m_editEnd->GetSizeFromTextSize(m_editEnd->GetTextExtent("0000").x));
    m_labelPort = new wxStaticText(lan, IDC_PORT_LABEL, "Port");
    m_comboPortModel = new wxChoice(lan, IDC_PORT_MODEL);
    m_comboPortModel->Append(LoadString(IDS_PORT_MODEL_ORVX));
    m_comboPortModel->Append(LoadString(IDS_PORT_MODEL_CUSTOM));
    // Entry 0 stands for the fixed default port, and entry 1 lets the operator type one; the port
    // handlers test for index 0.
    m_comboPortModel->SetSelection(0);
    m_editPort = new wxTextCtrl(lan, IDC_PORT, wxString::Format("%d", kDefaultPort), wxDefaultPosition, wxDefaultSize,
                                0, digits);
    m_editPort->SetMaxLength(5);
    m_checkUDP = new wxCheckBox(lan, IDC_UDP, "UDP");

    auto* range = new wxBoxSizer(wxHORIZONTAL);
    range->Add(m_ctrlStart, 0, wxALIGN_CENTER_VERTICAL);
    range->Add(new wxStaticText(lan, wxID_ANY, "~"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 6);
    range->Add(m_editEnd, 0, wxALIGN_CENTER_VERTICAL);
    auto* port = new wxBoxSizer(wxHORIZONTAL);
    port->Add(m_labelPort, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    port->Add(m_comboPortModel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    port->Add(m_editPort, 0, wxALIGN_CENTER_VERTICAL);
    auto* tcpBox = new wxBoxSizer(wxVERTICAL);
    tcpBox->Add(m_checkTCP, 0, wxBOTTOM, 6);
    tcpBox->Add(range, 0, wxLEFT | wxBOTTOM, 20);
    tcpBox->Add(port, 0, wxLEFT, 20);
    auto* lanSizer = new wxBoxSizer(wxVERTICAL);
    lanSizer->Add(tcpBox, 0, wxALL, 8);
    lanSizer->Add(m_checkUDP, 0, wxALL, 8);
    lan->SetSizer(lanSizer);

    // The serial set.
    auto* serial = new wxPanel(this);
    m_serialSet = serial;
    m_comboComPort = new wxComboBox(serial, IDC_COM_PORT);
    // Entry 0 is all ports and entry n is port n, so OnComPortChanged can take the selection as
    // the port number.
    m_comboComPort->Append(LoadString(IDS_ALL_PORT));
    for (int n = 1; n <= 8; ++n)
        m_comboComPort->Append(wxString::Format(LoadString(IDS_COM_PORT), n));
    m_comboComPort->SetSelection(0);
    m_comboBaudRate = new wxChoice(serial, IDC_BAUDRATE);
    for (int i = 0; i < 5; ++i)
        m_comboBaudRate->Append(LoadString(IDS_BAUD_FIRST + i));
    m_comboBaudRate->SetSelection(4);
    auto* grid = new wxFlexGridSizer(2, 8, 8);
    grid->Add(new wxStaticText(serial, IDC_COM_LABEL, "COM Port"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_comboComPort, 0, wxEXPAND);
    grid->Add(new wxStaticText(serial, IDC_BAUD_LABEL, "Baudrate"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_comboBaudRate, 0, wxEXPAND);
    auto* serialSizer = new wxBoxSizer(wxVERTICAL);
    serialSizer->Add(grid, 0, wxALL, 8);
    serial->SetSizer(serialSizer);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(lan, 0, wxEXPAND | wxALL, 12);
    sizer->Add(serial, 0, wxEXPAND | wxALL, 12);
    SetSizer(sizer);

    m_checkTCP->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnTcpClicked(); });
    m_checkUDP->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnUdpClicked(); });
    m_comboPortModel->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnPortModelChanged(); });
    m_editPort->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnPortEdited(); });
    m_ctrlStart->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnStartAddressEdited(); });
    m_editEnd->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnEndEdited(); });
    // Choosing an entry and typing a name arrive as different events, and both must update
    // m_nComIndex.
    m_comboComPort->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnComPortChanged(); });
    m_comboComPort->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnComPortChanged(); });
    m_comboBaudRate->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnBaudRateChanged(); });
}

// Prepares the set of controls that fits the method. For LAN both protocols start unticked, so
// Next stays off until one is chosen; for serial it is offered at once.
void CDeviceSearchWizardPage2::OnSetActive()
{
    // The data read back from the controls.
    m_ctrlStart->GetAddress(m_nStart);
    m_pWizard->SetWizardButtons(ostrel::ui::CWizardSheet::PSWIZB_BACK);
    const bool lan = m_pWizard->m_pPage1->m_nMethod == METHOD_LAN;
    m_lanSet->Show(lan);
    m_serialSet->Show(!lan);
    if (lan) {
        // Setting a check box from code raises no click event, so the flags and the TCP controls
        // are reset by hand.
        m_checkTCP->SetValue(false);
        m_checkUDP->SetValue(false);
        m_bTCP = m_bUDP = false;
        EnableTcpControls(false);
        OnPortEdited();
        OnEndEdited();
        if (m_ctrlStart->IsBlank()) {
            // This PC's own network, from its first address.
            if (auto entry = GetLocalHostEntry(); entry && !entry->addresses.empty()) {
                // The address is read byte by byte as it lies in memory, first octet first. The
                // first three octets are kept and the last becomes 1, which with the preset end of
                // 255 covers the whole range. An address typed earlier is left alone by the blank
                // test above.
                const auto* bytes = reinterpret_cast<const uint8_t*>(&entry->addresses.front());
                m_ctrlStart->SetAddress(bytes[0], bytes[1], bytes[2], 1);
            }
            m_ctrlStart->GetAddress(m_nStart);
        }
    } else {
        OnComPortChanged();
        OnBaudRateChanged();
        UpdateNextButton();
    }
    Layout();
}

void CDeviceSearchWizardPage2::EnableTcpControls(bool enable)
{
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_labelPort, m_ctrlStart, m_editEnd, m_editPort,
                                                               m_comboPortModel})
        control->Enable(enable);
}

void CDeviceSearchWizardPage2::UpdateNextButton()
{
    const bool lan = m_pWizard->m_pPage1->m_nMethod == METHOD_LAN;
    const bool offered = !lan || m_bTCP || m_bUDP;
    m_pWizard->SetWizardButtons(ostrel::ui::CWizardSheet::PSWIZB_BACK |
                                (offered ? ostrel::ui::CWizardSheet::PSWIZB_NEXT : 0));
}

void CDeviceSearchWizardPage2::OnTcpClicked()
{
    m_bTCP = m_checkTCP->GetValue();
    EnableTcpControls(m_bTCP);
    UpdateNextButton();
}

void CDeviceSearchWizardPage2::OnUdpClicked()
{
    m_bUDP = m_checkUDP->GetValue();
    UpdateNextButton();
}

// The default entry writes the fixed port; the custom one puts 0 in the field and moves the focus
// there for typing. m_bSettingPort keeps OnPortEdited out while the field is written from here.
void CDeviceSearchWizardPage2::OnPortModelChanged()
{
    m_bSettingPort = true;
    if (m_comboPortModel->GetSelection() == 0) {
        m_editPort->ChangeValue(wxString::Format("%d", kDefaultPort));
        m_nPort = kDefaultPort;
    } else {
        m_editPort->ChangeValue("0");
        m_nPort = 0;
        m_editPort->SetFocus();
    }
    m_bSettingPort = false;
}

void CDeviceSearchWizardPage2::OnPortEdited()
{
    if (m_bSettingPort)
        return;
    // The model's port stays while the model is chosen.
    if (m_comboPortModel->GetSelection() == 0) {
        if (m_editPort->GetValue() != wxString::Format("%d", kDefaultPort)) {
            m_bSettingPort = true;
            m_editPort->ChangeValue(wxString::Format("%d", kDefaultPort));
            m_bSettingPort = false;
        }
        m_nPort = kDefaultPort;
        return;
    }
    // For a custom port, 8080 is taken as it is, while 70000 or an empty field gives 0.
    long port = 0;
    m_nPort = m_editPort->GetValue().ToLong(&port) && port >= 0 && port <= 65535 ? static_cast<int>(port) : 0;
}

void CDeviceSearchWizardPage2::OnStartAddressEdited()
{
    m_ctrlStart->GetAddress(m_nStart);
}

// An entry of 300 becomes 255 and an empty field becomes 0. The text in the field is not
// corrected, so m_nEnd can differ from what is shown.
void CDeviceSearchWizardPage2::OnEndEdited()
{
    long end = 0;
    m_nEnd = m_editEnd->GetValue().ToLong(&end) ? static_cast<int>(std::clamp(end, 0L, 255L)) : 0;
}

// The text goes before the selection, so a typed name wins over the list. "COM3" gives 3; "COM"
// alone or "COM1a" is no number and gives 0, which stands for all ports.
void CDeviceSearchWizardPage2::OnComPortChanged()
{
    const int selection = m_comboComPort->GetSelection();
    const wxString text = m_comboComPort->GetValue();
    if (text.Upper().StartsWith("COM")) {
        // A port beyond the list can be typed: "com12" is COM12.
        long number = 0;
        m_nComIndex = text.Mid(3).ToLong(&number) && number > 0 ? static_cast<int>(number) : 0;
    } else if (selection != wxNOT_FOUND) {
        m_nComIndex = selection;
    } else {
        m_nComIndex = 0;
    }
}

// With nothing selected the last rate, 115200, is used.
void CDeviceSearchWizardPage2::OnBaudRateChanged()
{
    const int selection = m_comboBaudRate->GetSelection();
    m_nBaudRate = kBaudRates[selection >= 0 && selection < 5 ? selection : 4];
}

// ---------------------------------------------------------------------------
// Page 3: the search and its results

CDeviceSearchWizardPage3::CDeviceSearchWizardPage3(CDeviceSearchWizard* wizard)
    : CWizardPage(wizard, IDD), m_timer(this, kProgressTimer), m_pWizard(wizard)
{
    // From here on queued answers are delivered to this page; the destructor clears the pointer
    // only if no other page has taken it over.
    g_pSearchPage = this;

    m_staticHeader = new wxStaticText(this, IDC_HEADER, wxEmptyString);
    m_listResults = new CPSListCtrl(this, IDC_RESULTS, wxDefaultPosition, wxSize(kHeaderWidth, 200),
                                    wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_SUNKEN);
    m_listResults->AppendColumn(LoadString(IDS_DEVICE_ID), wxLIST_FORMAT_LEFT, 80);
    m_listResults->AppendColumn(LoadString(IDS_IP), wxLIST_FORMAT_LEFT, 100);
    m_listResults->AppendColumn(LoadString(IDS_TYPE), wxLIST_FORMAT_LEFT, 100);
    m_progress = new CProgressCtrlX(this, IDC_PROGRESS, wxDefaultPosition, wxSize(-1, 20));
    m_progress->ApplyStandardLook();
    m_staticResult = new wxStaticText(this, IDC_RESULT_TEXT, wxEmptyString);

    // The network group.
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Change Network");
    wxWindow* box = group->GetStaticBox();
    wxTextValidator digits(wxFILTER_DIGITS);
    m_radioUse = new wxRadioButton(box, IDC_DHCP_USE, "Use", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_radioNotUse = new wxRadioButton(box, IDC_DHCP_NOT_USE, "Not Use");
    m_ctrlIP = new CIPAddressCtrl(box, IDC_IP_ADDRESS);
    m_ctrlGateway = new CIPAddressCtrl(box, IDC_GATEWAY);
    m_ctrlSubnet = new CIPAddressCtrl(box, IDC_SUBNET);
    m_editPort = new wxTextCtrl(box, IDC_PORT, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, digits);
    m_editPort->SetMaxLength(5);
    m_checkServer = new wxCheckBox(box, IDC_SERVER, "Server");
    m_ctrlServerAddress = new CIPAddressCtrl(box, IDC_SERVER_ADDRESS);
    m_editServerPort = new wxTextCtrl(box, IDC_SERVER_PORT, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, digits);
    m_editServerPort->SetMaxLength(5);
    m_editServerPort->ChangeValue(wxString::Format("%d", m_nServerPort));
    m_editPort->ChangeValue(wxString::Format("%d", m_nDevicePort));
    m_checkTimeSync = new wxCheckBox(box, IDC_TIME_SYNC, "Time Sync with Server");
    m_btnSystemInfo = new wxButton(box, IDC_SYSTEM_INFO, "System Info");
    m_btnRefresh = new wxButton(box, IDC_REFRESH, "Refresh");
    m_btnModify = new wxButton(box, IDC_MODIFY, "Modify");

    auto* dhcp = new wxBoxSizer(wxHORIZONTAL);
    dhcp->Add(m_radioUse, 0, wxRIGHT, 12);
    dhcp->Add(m_radioNotUse, 0);
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    auto row = [&](const wxString& label, wxWindow* field) {
        grid->Add(new wxStaticText(box, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(field, 0, wxALIGN_CENTER_VERTICAL);
    };
    grid->Add(new wxStaticText(box, wxID_ANY, "DHCP"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(dhcp, 0, wxALIGN_CENTER_VERTICAL);
    row("IP Address", m_ctrlIP);
    row("Gateway", m_ctrlGateway);
    row("Subnet", m_ctrlSubnet);
    row("Port", m_editPort);
    grid->Add(m_checkServer, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_ctrlServerAddress, 0, wxALIGN_CENTER_VERTICAL);
    row("Server Port", m_editServerPort);
    group->Add(grid, 0, wxALL, 8);
    group->Add(m_checkTimeSync, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_btnSystemInfo, 0, wxRIGHT, 6);
    buttons->Add(m_btnRefresh, 0, wxRIGHT, 6);
    buttons->Add(m_btnModify, 0);
    group->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(m_staticHeader, 0, wxEXPAND | wxBOTTOM, 6);
    left->Add(m_listResults, 1, wxEXPAND | wxBOTTOM, 6);
    left->Add(m_progress, 0, wxEXPAND | wxBOTTOM, 6);
    left->Add(m_staticResult, 0, wxEXPAND);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(left, 1, wxEXPAND | wxRIGHT, 10);
    sizer->Add(group, 0, wxEXPAND);
    SetSizer(sizer);
    // Room for the longest header text, wrapped to the list's width, without
    // changing the page's size.
    m_staticHeader->SetMinSize(wxSize(kHeaderWidth, m_staticHeader->GetTextExtent("X").y * 7));

    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnProgressTimer(); }, kProgressTimer);
    m_listResults->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& event) { OnColumnClick(event.GetColumn()); });
    m_listResults->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event) { OnResultStateChanged(event.GetIndex()); });
    m_radioUse->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnDhcpClicked(0); });
    m_radioNotUse->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnDhcpClicked(1); });
    m_checkServer->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnServerClicked(); });
    m_btnRefresh->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRefresh(); });
    m_btnModify->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnModify(); });
    m_btnSystemInfo->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSystemInfo(); });
    EnableNetworkGroup(false);
}

// Deletes the results still attached to rows. This and ClearResults both free them, and both empty
// the list afterwards, so no record is deleted twice.
CDeviceSearchWizardPage3::~CDeviceSearchWizardPage3()
{
    m_timer.Stop();
    for (DeviceSearchResult* result : RowResults())
        delete result;
    m_listResults->DeleteAllItems();
    if (g_pSearchPage == this)
        g_pSearchPage = nullptr;
}

// Starts a new search each time the page is shown. Neither Back nor Next is offered until the
// search ends or fails to start.
void CDeviceSearchWizardPage3::OnSetActive()
{
    EnableNetworkGroup(false);
    m_staticResult->SetLabel(wxEmptyString);
    m_pWizard->SetWizardButtons(0);
    // The server address the network group offers: this PC's own when the
    // server runs here.
    const uint32_t server = TheApp().m_dwServerAddress;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&server);
    // Loopback would point a device at itself, so the first address of this PC is offered in its
    // place. If none is known the field keeps its content.
    if (bytes[0] == 127 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 1) {
        if (auto entry = GetLocalHostEntry(); entry && !entry->addresses.empty()) {
            const auto* own = reinterpret_cast<const uint8_t*>(&entry->addresses.front());
            m_ctrlServerAddress->SetAddress(own[0], own[1], own[2], own[3]);
        }
    } else {
        m_ctrlServerAddress->SetAddress(bytes[0], bytes[1], bytes[2], bytes[3]);
    }
    m_staticHeader->SetLabel(StaticText(IDS_SEARCHING));
    m_staticHeader->Wrap(kHeaderWidth);
    m_nShownDeviceID = -1;
    // Must come before StartSearch, which only appends targets and counts on the zeroed counters.
    ClearResults();
    StartSearch();
    Layout();
}

// Returns the page to its state before a search. With m_bSearchStarted off, IsSearching answers
// false and an answer that comes in is ignored. The records are deleted through the row data
// before the rows go, since page 3 has no other list of them, and the borrowed pointers on the
// registration page are dropped as well.
void CDeviceSearchWizardPage3::ClearResults()
{
    m_nTargetCount = 0;
    m_nCallCount = 0;
    m_bSearchStarted = false;
    m_listTargets.RemoveAll();
    for (long row = 0; row < m_listResults->GetItemCount(); ++row)
        delete reinterpret_cast<DeviceSearchResult*>(m_listResults->GetItemData(row));
    m_listResults->DeleteAllItems();
    // The registration page's list does not own the results: only its nodes go.
    CObLinkedList& handed = m_pWizard->m_pPageEnd->m_listResults;
    while (handed.GetHead())
        handed.RemoveNode(handed.GetHead());
    m_progress->SetPos(0);
}

// Builds the targets from pages 1 and 2, gives them to the library and chooses how the progress
// bar moves. When there is no target or the call fails, m_bSearchStarted stays false, so the
// operator can go back or cancel.
void CDeviceSearchWizardPage3::StartSearch()
{
    const CDeviceSearchWizardPage2& where = *m_pWizard->m_pPage2;
    int mode = SEARCH_MODE_LAN;
    auto addTarget = [this](uint32_t kind, const wxString& address, uint32_t port) {
        DeviceSearchTarget target{};
        target.nKind = kind;
        CopyRecordText(target.szAddress, address.utf8_string());
        target.nPort = port;
        AddRecordCopy(m_listTargets, target);
    };
    switch (m_pWizard->m_pPage1->m_nMethod) {
    case METHOD_LAN:
        if (where.m_bUDP)
            addTarget(SEARCH_KIND_UDP, wxEmptyString, 0);
        // One target for each address, both ends included: from 10 to 12 makes three targets, and
        // a start above the end makes none. A UDP search adds a single target, so both protocols
        // together give four here.
        if (where.m_bTCP)
            for (int octet = where.m_nStart[3]; octet <= where.m_nEnd; ++octet)
                addTarget(SEARCH_KIND_TCP,
                          wxString::Format("%d.%d.%d.%d", where.m_nStart[0], where.m_nStart[1], where.m_nStart[2],
                                           octet),
                          static_cast<uint32_t>(where.m_nPort));
        break;
    case METHOD_SERIAL:
        mode = SEARCH_MODE_SERIAL;
        // For serial targets the address field carries the port name and the port field carries
        // the baud rate.
        addTarget(SEARCH_KIND_SERIAL,
                  where.m_nComIndex > 0 ? wxString::Format("COM%d", where.m_nComIndex) : wxString(),
                  static_cast<uint32_t>(where.m_nBaudRate));
        break;
    case METHOD_USB:
        mode = SEARCH_MODE_USB;
        addTarget(SEARCH_KIND_USB, wxEmptyString, 0);
        break;
    default:
        mode = SEARCH_MODE_VIRTUAL_USB;
        addTarget(SEARCH_KIND_VIRTUAL_USB, wxEmptyString, 0);
        break;
    }
    // This is the number of answers to wait for: the search counts as finished once the callback
    // has come in as many times as there are targets.
    m_nTargetCount = m_listTargets.GetCount();
    if (m_nTargetCount == 0) {
        // Nothing to search: the operator goes back or cancels.
        m_pWizard->SetWizardButtons(ostrel::ui::CWizardSheet::PSWIZB_BACK);
        return;
    }
    if (OSTREL_CALL(Deploy, SelectSearchDeviceList, mode, m_pWizard->m_pHostDevice, &m_listTargets,
                    &DeviceSearchCallback) < 0) {
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
        m_pWizard->SetWizardButtons(ostrel::ui::CWizardSheet::PSWIZB_BACK);
        return;
    }
    m_bSearchStarted = true;
    // With few targets a counted bar would jump, so a timer moves it instead. UDP with four TCP
    // addresses makes 5 targets and uses the timer; a fifth address makes 6 and the bar is
    // counted. From zero the bar needs 98 ticks to its resting point, about 6 seconds at 60 ms and
    // 12 seconds at 120 ms.
    if (where.m_bUDP && mode == SEARCH_MODE_LAN && m_nTargetCount < 6) {
        m_bTimerProgress = true;
        m_timer.Start(60);
    } else if (mode == SEARCH_MODE_SERIAL) {
        m_bTimerProgress = true;
        m_timer.Start(120);
    } else {
        m_bTimerProgress = false;
        m_timer.Stop();
    }
}

// False before a search has started, after one that failed to start, and once the last answer is
// in.
bool CDeviceSearchWizardPage3::IsSearching() const
{
    return m_bSearchStarted && m_nCallCount < m_nTargetCount;
}

void CDeviceSearchWizardPage3::OnSearchResults(const std::vector<DeviceSearchResult>& results)
{
    wxASSERT(wxIsMainThread());
    if (!IsSearching())
        return; // not this page's search
    // Counted before the results are filtered: an answer that is empty or brings nothing new still
    // completes its target.
    ++m_nCallCount;
    for (const DeviceSearchResult& result : results) {
        if (!IsNewResult(result))
            continue;
        // The row test: a device of this system carries the marker bits.
        if (!HasDeviceIdMarkers(result.nDeviceID) && result.nModel != MODEL_ZELK_IO)
            continue;
        // The row takes over this heap copy; it lives until ClearResults or the destructor deletes
        // it.
        AddResultRow(new DeviceSearchResult(result));
    }
    // Comes after the rows were added, because the last answer makes UpdateProgress show their
    // number.
    UpdateProgress(m_nCallCount, m_nTargetCount);
}

// Rejects results that cannot be added: ID 0 unless it is a module's slot 0, devices the console
// lists already, and repeats. Rows are compared by ID and model together, so slot 2 of one module
// model does not hide slot 2 of the other.
bool CDeviceSearchWizardPage3::IsNewResult(const DeviceSearchResult& result) const
{
    const bool module = result.nModel == MODEL_ZELK_IO || result.nModel == MODEL_MORVIO;
    if (result.nDeviceID == 0 && !module)
        return false;
    if (TheApp().FindDevice(result.nDeviceID))
        return false;
    for (const DeviceSearchResult* row : RowResults())
        if (row->nDeviceID == result.nDeviceID && row->nModel == result.nModel)
            return false;
    // A module whose slot the host uses already.
    const DeviceListItem* host = m_pWizard->m_pHostDevice;
    CMainFrame* frame = GetMainFrame();
    if (module && host && frame) {
        int used[10] = {};
        if (result.nModel == MODEL_ZELK_IO)
            frame->GetUsedZIOSlots(host->nDeviceID, used);
        else
            frame->GetUsedLiftBoardSlots(host->nDeviceID, used);
        // One model has slots 0 to 3 and the other 0 to 9. The limit also keeps the index inside
        // used; a number beyond it is not checked against the host.
        const uint32_t slots = result.nModel == MODEL_ZELK_IO ? 4 : 10;
        if (result.nDeviceID < slots && used[result.nDeviceID])
            return false;
    }
    return true;
}

void CDeviceSearchWizardPage3::AddResultRow(DeviceSearchResult* result)
{
    const long row = m_listResults->InsertItem(m_listResults->GetItemCount(),
                                               wxString::Format("%d", static_cast<int>(DisplayDeviceID(result->nDeviceID))));
    // The length is limited to 32 bytes, so the text need not end with a zero.
    m_listResults->SetItem(row, 1, wxString::FromUTF8(result->szIPAddress, strnlen(result->szIPAddress, 32)));
    m_listResults->SetItem(row, 2, SearchResultTypeText(result->nModel));
    m_listResults->SetItemPtrData(row, reinterpret_cast<wxUIntPtr>(result));
}

// The rows are the only store of the results, so the order follows the list as it stands. The
// pointers stay owned by the rows and hold only until ClearResults.
std::vector<DeviceSearchResult*> CDeviceSearchWizardPage3::RowResults() const
{
    std::vector<DeviceSearchResult*> results;
    for (long row = 0; row < m_listResults->GetItemCount(); ++row)
        results.push_back(reinterpret_cast<DeviceSearchResult*>(m_listResults->GetItemData(row)));
    return results;
}

// With the timer running, only the last answer moves the bar, straight to 100. Otherwise it
// follows the count: 3 of 8 gives 37, and 254 of 255 gives 99, since the division rounds down. 100
// is thus reached with the last answer alone, and what follows the test below runs only then.
void CDeviceSearchWizardPage3::UpdateProgress(int done, int total)
{
    if (m_bTimerProgress) {
        if (done == total) {
            m_timer.Stop();
            m_progress->SetPos(100);
        }
    } else if (total > 0) {
        m_progress->SetPos(done * 100 / total);
    }
    if (m_progress->GetPos() < 100)
        return;
    m_pWizard->SetWizardButtons(ostrel::ui::CWizardSheet::PSWIZB_BACK | ostrel::ui::CWizardSheet::PSWIZB_NEXT);
    m_staticHeader->SetLabel(StaticText(IDS_SEARCH_FINISHED));
    m_staticHeader->Wrap(kHeaderWidth);
    const int rows = m_listResults->GetItemCount();
    m_staticResult->SetLabel(wxString::Format(LoadString(IDS_DEVICES_FOUND), static_cast<unsigned>(rows)));
    Layout();
    // With nothing to register, Next gives way to Finish before the message opens.
    if (rows == 0 && done == total) {
        m_pWizard->SetWizardButtons(ostrel::ui::CWizardSheet::PSWIZB_BACK | ostrel::ui::CWizardSheet::PSWIZB_FINISH);
        ostrel::ui::MessageBoxId(IDS_NO_DEVICE_FOUND, wxOK | wxICON_EXCLAMATION, this);
    }
}

void CDeviceSearchWizardPage3::OnProgressTimer()
{
    // The bar creeps on while the search runs; only the last answer fills it.
    const int next = m_progress->GetPos() + 1;
    // The bar rests at 98: the next tick would make 99, so it stops the timer instead.
    // UpdateProgress then sets 100 when the last answer comes.
    if (next < 99)
        m_progress->SetPos(next);
    else
        m_timer.Stop();
}

void CDeviceSearchWizardPage3::OnColumnClick(int column)
{
    m_bSortAscending = column == m_nSortColumn ? !m_bSortAscending : true;
    m_nSortColumn = column;
    m_listResults->SortTextItems(column, m_bSortAscending);
}

// Cancel is refused while answers are still due and the bar is not full. A search that failed to
// start does not block it.
bool CDeviceSearchWizardPage3::OnQueryCancel()
{
    if (IsSearching() && m_progress->GetPos() < 100) {
        ostrel::ui::MessageBoxId(IDS_CANNOT_CANCEL, wxOK | wxICON_ERROR, this);
        return false;
    }
    return true;
}

// Stops the timer so that the bar does not move on a hidden page. After a LAN search the sockets
// of the found devices are closed before another search can begin; the result records stay until
// ClearResults runs.
int CDeviceSearchWizardPage3::OnWizardBack()
{
    m_timer.Stop();
    const int method = m_pWizard->m_pPage1->m_nMethod;
    if (m_pWizard->m_pHostDevice || method == METHOD_USB || method == METHOD_VIRTUAL_USB)
        return CDeviceSearchWizardPage1::IDD;
    if (method == METHOD_LAN)
        for (const DeviceSearchResult* result : RowResults()) {
            DeviceListItem device = FoundDeviceRecord(*result);
            OSTREL_CALL(Deploy, CloseFromDeviceSocket, &device);
        }
    return CDeviceSearchWizardPage2::IDD;
}

// Nothing is handed over here: the registration page fetches the results itself when it is shown.
int CDeviceSearchWizardPage3::OnWizardNext()
{
    return CDeviceSearchWizardPageEnd::IDD;
}

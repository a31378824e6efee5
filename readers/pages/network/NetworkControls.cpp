// The address and server groups both generations of the Network page show.

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/ui/IPAddressCtrl.h"
#include "platform/ui/IntegerField.h"
#include "readers/pages/network/NetworkPages.h"

namespace ostrel::readers::network {
namespace {

// Whatever goes into the group has to be created with the returned sizer's GetStaticBox() as its
// parent, as BuildAddressGroups does. The controls are then grandchildren of the page or deeper,
// which is why EnableChildren has to recurse.
wxStaticBoxSizer* Group(wxWindow* parent, const wxString& caption)
{
    return new wxStaticBoxSizer(wxVERTICAL, parent, caption);
}

wxFlexGridSizer* Grid()
{
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    // Column 0 takes the labels and column 1 the fields, so spare width goes to the column of
    // fields.
    grid->AddGrowableCol(1);
    return grid;
}

} // namespace

// The label becomes a child of box, so the field must have been created with that same parent.
// Rows appear in call order, and a page can append its own rows to the grids that
// BuildAddressGroups returns.
void AddRow(wxFlexGridSizer* grid, wxWindow* box, const wxString& label, wxWindow* field)
{
    grid->Add(new wxStaticText(box, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(field, 0, wxALIGN_CENTER_VERTICAL);
}

AddressGroups BuildAddressGroups(wxWindow* parent, wxSizer* sizer, NetworkControls& c, const NetworkLabels& labels)
{
    AddressGroups groups{};
    auto* row = new wxBoxSizer(wxHORIZONTAL);

    wxStaticBoxSizer* ip = Group(parent, "IP");
    wxWindow* ipBox = ip->GetStaticBox();
    auto* dhcp = new wxBoxSizer(wxHORIZONTAL);
    // Just the first button of the pair carries wxRB_GROUP. The second joins its group, so
    // choosing one clears the other.
    c.radioDhcpUse = new wxRadioButton(ipBox, wxID_ANY, "Use DHCP", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    c.radioDhcpNotUse = new wxRadioButton(ipBox, wxID_ANY, labels.dhcpNotUse);
    dhcp->Add(c.radioDhcpUse, 0, wxRIGHT, 16);
    dhcp->Add(c.radioDhcpNotUse);
    ip->Add(dhcp, 0, wxALL, 6);
    groups.ipGrid = Grid();
    c.ctrlIP = new ostrel::ui::CIPAddressCtrl(ipBox, wxID_ANY);
    c.ctrlSubnet = new ostrel::ui::CIPAddressCtrl(ipBox, wxID_ANY);
    c.ctrlGateway = new ostrel::ui::CIPAddressCtrl(ipBox, wxID_ANY);
    c.editPort = new wxTextCtrl(ipBox, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(80, -1));
    AddRow(groups.ipGrid, ipBox, "IP Address", c.ctrlIP);
    AddRow(groups.ipGrid, ipBox, "Subnet Mask", c.ctrlSubnet);
    AddRow(groups.ipGrid, ipBox, "Gateway", c.ctrlGateway);
    AddRow(groups.ipGrid, ipBox, "Port", c.editPort);
    ip->Add(groups.ipGrid, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    row->Add(ip, 0, wxEXPAND | wxRIGHT, 8);

    wxStaticBoxSizer* server = Group(parent, "Server");
    wxWindow* serverBox = server->GetStaticBox();
    auto* use = new wxBoxSizer(wxHORIZONTAL);
    c.radioServerUse = new wxRadioButton(serverBox, wxID_ANY, "Use", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    c.radioServerNotUse = new wxRadioButton(serverBox, wxID_ANY, labels.serverNotUse);
    use->Add(c.radioServerUse, 0, wxRIGHT, 16);
    use->Add(c.radioServerNotUse);
    server->Add(use, 0, wxALL, 6);
    groups.serverGrid = Grid();
    c.ctrlServerIP = new ostrel::ui::CIPAddressCtrl(serverBox, wxID_ANY);
    c.editServerPort = new wxTextCtrl(serverBox, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(80, -1));
    AddRow(groups.serverGrid, serverBox, "Server IP", c.ctrlServerIP);
    AddRow(groups.serverGrid, serverBox, "Server Port", c.editServerPort);
    server->Add(groups.serverGrid, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
    c.checkTimeSync = new wxCheckBox(serverBox, wxID_ANY, labels.timeSync);
    server->Add(c.checkTimeSync, 0, wxALL, 6);
    // The server group sits in a column of its own so that a page can add another group below it
    // through serverColumn without disturbing the IP group beside it.
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(server, 0, wxEXPAND);
    row->Add(column, 0, wxEXPAND);
    groups.serverColumn = column;

    sizer->Add(row, 0, wxEXPAND | wxALL, 6);
    groups.ipBox = ipBox;
    groups.serverBox = serverBox;
    return groups;
}

// Sets the state on the whole tree below window but not on window itself. It overrides finer
// states, so callers apply the DHCP and server rules again afterwards.
void EnableChildren(wxWindow* window, bool on)
{
    for (wxWindow* child : window->GetChildren()) {
        child->Enable(on);
        EnableChildren(child, on);
    }
}

std::string ControlAddress(const ostrel::ui::CIPAddressCtrl* ctrl)
{
    const std::string text = ctrl->GetAddressText().utf8_string();
    return IsIPv4Text(text) ? text : std::string("0.0.0.0");
}

std::string SectionAddress(const char (&field)[32])
{
    const std::string text = AddressOf(field);
    return text.empty() ? std::string("0.0.0.0") : text;
}

void ShowAddress(ostrel::ui::CIPAddressCtrl* ctrl, const char (&field)[32])
{
    ctrl->SetAddressText(wxString::FromUTF8(AddressOf(field)));
}

// The two choices count by button position: 0 is the first button (use) and 1 the second (do not
// use), the reverse of the flags in the record. On a save, false means a port field was not
// accepted, and none of the caller's values has changed.
bool ExchangeCommon(NetworkControls& c, bool save, int& dhcp, int& server, int& port, int& serverPort, int& timeSync)
{
    if (!save) {
        (dhcp == 0 ? c.radioDhcpUse : c.radioDhcpNotUse)->SetValue(true);
        (server == 0 ? c.radioServerUse : c.radioServerNotUse)->SetValue(true);
        ostrel::ui::ShowIntegerField(c.editPort, port);
        ostrel::ui::ShowIntegerField(c.editServerPort, serverPort);
        c.checkTimeSync->SetValue(timeSync != 0);
        return true;
    }
    // Both ports are taken into locals first. If the second field is refused, the first one must
    // not have reached the caller already.
    int newPort = port;
    int newServerPort = serverPort;
    if (!ostrel::ui::TakeIntegerField(c.editPort, newPort) ||
        !ostrel::ui::TakeIntegerField(c.editServerPort, newServerPort))
        return false;
    dhcp = c.radioDhcpUse->GetValue() ? 0 : 1;
    server = c.radioServerUse->GetValue() ? 0 : 1;
    port = newPort;
    serverPort = newServerPort;
    timeSync = c.checkTimeSync->GetValue() ? 1 : 0;
    return true;
}

} // namespace ostrel::readers::network

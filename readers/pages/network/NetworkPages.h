#pragma once

// The "Network" tab of every reader model with a network of its own: the
// reader's address, DHCP, port, the server it may connect to, and its serial
// ports; on the readers configured one page at a time also the LAN type, the
// wireless presets, the maximum connections, the USB switches and the SSL
// state. After a write that changed what the server keeps, the server's copy
// of the reader's network settings follows, and a reader switched to or from
// the server is registered anew and reached the new way.
//
// The first generation (Orvex, Rundo, Selka, Wenlo, Yarrow) edits the network
// and serial sections of its container's whole-device record; the second
// (Kavio, Lunet, Tarvo, Vimra, Ulvan) reads and writes its own section.

#include <cstdint>
#include <span>
#include <string>

#include "app/records/NetworkRecords.h"
#include "readers/container/ReaderPage.h"
#include "readers/container/SectionPage.h"
#include "readers/pages/ChoiceTable.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxFlexGridSizer;
class wxSizer;
class wxWindow;
class wxRadioButton;
class wxStaticBoxSizer;
class wxStaticText;
class wxTextCtrl;
struct DeviceListItem;

namespace ostrel::ui {
class CIPAddressCtrl;
}

namespace ostrel::readers::network {

// "Wrong IP Address."
constexpr int IDS_WRONG_IP_ADDRESS = 10859;

// An address text of a record: read within its field, kept only when it is a
// dotted IPv4 address (inet_pton); empty otherwise.
std::string AddressOf(const char (&field)[32]);
// Whether a text is a dotted IPv4 address.
bool IsIPv4Text(const std::string& text);

// What a first-generation model does its own way.
struct FirstGenerationRule {
    uint32_t model;
    bool portChecked;        // the reader's port must lie within 1024 to 65535
    bool fixedPCConnection;  // the RS485 mode is always "PC Connection"
    bool selka;              // gated, keeps its 100Base-T on Apply to Others, tree at the root after a switch
};
const FirstGenerationRule* FindFirstGenerationRule(uint32_t model);

// What a second-generation model does its own way.
struct SecondGenerationRule {
    uint32_t model;
    bool kavioCalls;           // SelectNetworkInfoFromKVO / UpdateNetworkInfoToKVO, else the TRV pair
    bool wirelessOffered;      // "Wireless LAN" among the LAN types
    bool wlanGroup;            // the preset list and "Change Setting" are on the page
    bool usbPort;
    bool usbMemory;
    bool serialExclusive;      // RS232 and RS485 are never both used
    int ssl;                   // 0 none, 1 from the reader's SSL state, 2 "Disable" without a server
    uint32_t fixedMode;        // the RS485 mode every write stores
    bool controlOnWhenChanged; // the reader's control is switched on before a changed write
};
const SecondGenerationRule* FindSecondGenerationRule(uint32_t model);

// The choice tables of the pages.
std::span<const ChoiceEntry> BaudIndexChoices();               // first generation: the stored index
std::span<const ChoiceEntry> RS485ModeChoices(bool withPCConnection);
std::span<const ChoiceEntry> LanTypeChoices(bool wireless);
std::span<const ChoiceEntry> WlanPresetChoices();
std::span<const ChoiceEntry> MaxConnectionChoices();
std::span<const ChoiceEntry> BaudRateChoices(bool withNotUse); // second generation: bit/s

// Brings the server's copy of a reader's network settings in line with what
// was written to it, and when the reader was switched to or from the server,
// registers it anew, drops or restores the console's own connection and the
// [LocalReader] entry, and reloads the Device tree (at the root when
// `treeAtRoot`). `serverUsed` is the page's view of the reader's server use,
// changed with the switch. True once everything is done; false after a
// failure, which an error box has named.
bool SyncNetworkToServer(wxWindow* parent, uint32_t nDeviceID, const NetworkInfo& written, uint32_t nRS485Mode,
                         bool& serverUsed, bool treeAtRoot);

// After Apply to Others: brings the server's copy of the target's network
// settings in line with what the page sent it (`transferred`: DHCP, port,
// gateway and subnet; the target keeps its address and server settings),
// unless the copy already holds them. The target's use of the server stays.
void SyncTargetNetworkToServer(wxWindow* parent, uint32_t nTargetID, const NetworkInfo& transferred,
                               uint32_t nRS485Mode, bool treeAtRoot);

// Registers the Network page kind with the reader containers.
void RegisterNetworkPages();

} // namespace ostrel::readers::network


// The controls both generations share: the DHCP and server choices, the four
// addresses, the two ports and the time sync.
struct NetworkControls {
    wxRadioButton* radioDhcpUse = nullptr;
    wxRadioButton* radioDhcpNotUse = nullptr;
    ostrel::ui::CIPAddressCtrl* ctrlIP = nullptr;
    ostrel::ui::CIPAddressCtrl* ctrlSubnet = nullptr;
    ostrel::ui::CIPAddressCtrl* ctrlGateway = nullptr;
    wxTextCtrl* editPort = nullptr;
    wxRadioButton* radioServerUse = nullptr;
    wxRadioButton* radioServerNotUse = nullptr;
    ostrel::ui::CIPAddressCtrl* ctrlServerIP = nullptr;
    wxTextCtrl* editServerPort = nullptr;
    wxCheckBox* checkTimeSync = nullptr;
};

namespace ostrel::readers::network {

// The labels that differ between the generations.
struct NetworkLabels {
    const char* dhcpNotUse;   // "Not use DHCP" / "Not Use DHCP"
    const char* serverNotUse; // "Not Use" / "Not use"
    const char* timeSync;     // "Time Sync with Server" / "Time sync with Server"
};

// The "IP" and "Server" groups, made into `parent` (a static box of the page)
// and added to `sizer`. Answers the two groups' grids of labelled rows, so a
// page can add rows of its own below.
struct AddressGroups {
    wxFlexGridSizer* ipGrid;
    wxFlexGridSizer* serverGrid;
    wxWindow* ipBox;
    wxWindow* serverBox;
    wxSizer* serverColumn; // the Server group and what a page puts below it
};
AddressGroups BuildAddressGroups(wxWindow* parent, wxSizer* sizer, NetworkControls& ctrls, const NetworkLabels& labels);
// A labelled row of a group's grid.
void AddRow(wxFlexGridSizer* grid, wxWindow* box, const wxString& label, wxWindow* field);
// Enables or disables every control on the page, at any depth.
void EnableChildren(wxWindow* window, bool on);
// The address a control holds as dotted text ("0.0.0.0" while it is blank),
// and one to show in it (anything but a dotted IPv4 text blanks it).
std::string ControlAddress(const ostrel::ui::CIPAddressCtrl* ctrl);
void ShowAddress(ostrel::ui::CIPAddressCtrl* ctrl, const char (&field)[32]);
// A section's address as a control would give it back ("0.0.0.0" for none).
std::string SectionAddress(const char (&field)[32]);
// The DHCP and server choices, the ports and the time sync between the members and the controls.
bool ExchangeCommon(NetworkControls& ctrls, bool save, int& dhcp, int& server, int& port, int& serverPort,
                    int& timeSync);

} // namespace ostrel::readers::network

// The network page of the Orvex, Rundo, Selka, Wenlo and Yarrow readers.
class CNetworkPageA : public CReaderPage {
public:
    CNetworkPageA(wxWindow* parent, CReaderInfoBasic& container, const ostrel::readers::network::FirstGenerationRule& rule);

    const std::string& GetClassName() const { return m_strClassName; }

    int ShowDevice(uint32_t nDeviceID) override;
    bool SaveToRecord(uint32_t nDeviceID) override;
    int WriteToDevice(uint32_t nTargetID, int nMode) override;
    void SyncServerAfterWrite(uint32_t nDeviceID) override;

    // Handlers and steps, reachable from tests.
    void OnDhcpChoice();
    void OnServerChoice();
    void FillControls();
    bool IsNetworkChanged() const;
    void EnableControls(bool on);
    void EnableByDhcp();
    void EnableByServer();
    // Members into the controls (false) or the controls into the members (true);
    // false when a field does not hold an acceptable number.
    bool UpdateData(bool bSaveAndValidate);

    // ---- Members ----
    int m_nDhcp = 0;        // 0 "Use DHCP", 1 "Not use DHCP"
    int m_nServer = 1;      // 0 "Use", 1 "Not Use"
    int m_n100BaseT = 0;    // 0 "Use", 1 "Not Use"
    int m_nPort = 1471;
    int m_bTimeSync = 0;
    int m_nServerPort = 1480;
    bool m_bServerUsed = false;
    bool m_bChanged = false;

    NetworkControls m_ctrls;
    wxRadioButton* m_radio100Use = nullptr;
    wxRadioButton* m_radio100NotUse = nullptr;
    wxChoice* m_comboMode = nullptr;
    wxChoice* m_comboBaud = nullptr;

    // The page's sections of the container's record, copied out and back;
    // false when the container holds no record.
    bool LoadSections(NetworkInfo& network, SerialConfig& serial) const;
    void StoreSections(const NetworkInfo& network, const SerialConfig& serial);

private:
    // The controls into the sections (the save step of Apply and of a write).
    void SaveControls(NetworkInfo& network, SerialConfig& serial) const;
    int WriteOrvexFamily(uint32_t nTargetID, const NetworkInfo& network, const SerialConfig& serial);
    int WriteSelka(uint32_t nTargetID, const NetworkInfo& network, const SerialConfig& serial);
    // Apply All Page wrote the page's fields over another reader's: its server copy follows.
    void SyncTargetCopy(uint32_t nTargetID);

    const ostrel::readers::network::FirstGenerationRule& m_rule;
    std::string m_strClassName;
};

// The network page of the Kavio, Lunet, Tarvo, Vimra and Ulvan readers.
class CNetworkPageB : public CSectionPage {
public:
    CNetworkPageB(wxWindow* parent, CReaderInfoBasic& container, const ostrel::readers::network::SecondGenerationRule& rule);

    const std::string& GetClassName() const { return m_strClassName; }

    int WriteToDevice(uint32_t nDeviceID, int nForce) override;
    int ApplyToDevice(uint32_t nSourceID, uint32_t nTargetID) override;
    void BeginApplyToOthers(bool allPages) override;

    // Handlers, reachable from tests.
    void OnDhcpChoice();
    void OnServerChoice();
    void OnLanTypeChange();
    void OnWlanPresetChange();
    void OnWlanSetting();
    void OnRs232BaudChange();
    void OnRs485BaudChange();
    bool IsNetworkChanged() const;
    void EnableByDhcp();
    void EnableByServer();
    bool UpdateData(bool bSaveAndValidate);

    // ---- Members ----
    int m_nDhcp = 0;        // 0 "Use DHCP", 1 "Not Use DHCP"
    int m_nServer = 1;      // 0 "Use", 1 "Not use"
    int m_nPort = 1470;
    int m_nServerPort = 1480;
    int m_bTimeSync = 0;
    int m_nUsb = 1;         // 0 "Enable USB port", 1 "Disable USB port"
    int m_nUsbMemory = 1;
    wxString m_strSsl;
    bool m_bServerUsed = false;
    // Apply to Others: -1 not asked yet in this run, 0 each target keeps its
    // own wireless presets, 1 they are copied.
    int m_nCopyPresets = -1;

    NetworkInfo m_net{};
    WlanConfig m_wlan{};
    SerialConfig m_serial{};
    UsbConfig m_usb{};
    SslConfig m_ssl{};

    NetworkControls m_ctrls;
    wxChoice* m_comboLanType = nullptr;
    wxChoice* m_comboPreset = nullptr;
    wxButton* m_btnWlanSetting = nullptr;
    wxChoice* m_comboMaxConn = nullptr;
    wxChoice* m_comboMode = nullptr;
    wxChoice* m_comboRs485Baud = nullptr;
    wxChoice* m_comboRs232Baud = nullptr;
    wxRadioButton* m_radioUsbEnable = nullptr;
    wxRadioButton* m_radioUsbDisable = nullptr;
    wxRadioButton* m_radioUsbMemEnable = nullptr;
    wxRadioButton* m_radioUsbMemDisable = nullptr;
    wxStaticText* m_textSsl = nullptr;

protected:
    int ReadSection(DeviceListItem* pDevice) override;
    int WriteSection(DeviceListItem* pDevice) override;
    void ClearSection() override;
    void EnableControls(bool on) override;
    void FillControls() override;
    void SaveControls() override;

private:
    // The model's read and write of the four records (the Ulvan's without
    // WlanConfig and UsbConfig).
    int CallRead(DeviceListItem* device, NetworkInfo* net, WlanConfig* wlan, SerialConfig* serial, UsbConfig* usb);
    int CallWrite(DeviceListItem* device, NetworkInfo* net, WlanConfig* wlan, SerialConfig* serial, UsbConfig* usb);
    // Whether a preset holds a key the operator typed.
    bool PresetsHoldKeys() const;
    std::span<const ostrel::readers::ChoiceEntry> ModeChoices() const;
    std::span<const ostrel::readers::ChoiceEntry> BaudChoices() const;

    const ostrel::readers::network::SecondGenerationRule& m_rule;
    std::string m_strClassName;
};

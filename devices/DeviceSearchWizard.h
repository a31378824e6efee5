#pragma once

// The device search wizard: it finds devices that are not registered yet on
// the LAN (UDP broadcast and a range of TCP addresses), at the PC's serial
// ports, on USB, on a virtual USB link, or on the serial line behind a host
// device; lists them; lets the operator change a found device's network
// settings and look at its system information; and registers the checked
// ones. The installation library searches on a thread of its own and reports
// once per target; the pages do all their work on the UI thread.

#include <cstdint>
#include <vector>

#include <wx/timer.h>

#include "app/records/DeviceSearch.h"
#include "app/records/ObLinkedList.h"
#include "platform/ui/WizardSheet.h"

class CPSListCtrl;
class CProgressCtrlX;
class CDeviceSearchWizard;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxListEvent;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

namespace ostrel::ui {
class CIPAddressCtrl;
}

// Search methods of page 1.
enum DeviceSearchMethod { METHOD_LAN = 0, METHOD_SERIAL = 1, METHOD_USB = 2, METHOD_VIRTUAL_USB = 3 };

// The text of a found device's model in the result lists.
wxString SearchResultTypeText(uint32_t nModel);
// A temporary device record for a found device: its ID and model, attached to this PC.
DeviceListItem FoundDeviceRecord(const DeviceSearchResult& result);

class CDeviceSearchWizardPage1 : public ostrel::ui::CWizardPage {
public:
    enum { IDD = 342, IDC_LAN = 1218, IDC_SERIAL = 1219, IDC_USB = 1362, IDC_VIRTUAL_USB = 1844 };

    explicit CDeviceSearchWizardPage1(CDeviceSearchWizard* wizard);
    void OnSetActive() override;
    int OnWizardNext() override;
    // A click on one of the radios.
    void OnMethodClicked(int method);

    int m_nMethod = METHOD_LAN;
    wxRadioButton* m_radios[4] = {};

private:
    CDeviceSearchWizard* m_pWizard;
};

class CDeviceSearchWizardPage2 : public ostrel::ui::CWizardPage {
public:
    enum {
        IDD = 343,
        IDC_TCP = 1220,
        IDC_UDP = 1221,
        IDC_PORT_LABEL = 1222,
        IDC_START_ADDRESS = 1223,
        IDC_END = 1224,
        IDC_PORT = 1225,
        IDC_COM_PORT = 1226,
        IDC_BAUDRATE = 1227,
        IDC_COM_LABEL = 1228,
        IDC_BAUD_LABEL = 1229,
        IDC_PORT_MODEL = 1373,
    };
    static constexpr int kDefaultPort = 1471;

    explicit CDeviceSearchWizardPage2(CDeviceSearchWizard* wizard);
    void OnSetActive() override;

    // Handlers.
    void OnTcpClicked();
    void OnUdpClicked();
    void OnPortModelChanged();
    void OnPortEdited();
    void OnStartAddressEdited();
    void OnEndEdited();
    void OnComPortChanged();
    void OnBaudRateChanged();

    bool m_bUDP = false;
    bool m_bTCP = false;
    uint8_t m_nStart[4] = {};
    int m_nEnd = 255;
    int m_nPort = kDefaultPort;
    int m_nComIndex = 0;   // 0 every port, n COMn
    int m_nBaudRate = 115200;

    wxCheckBox* m_checkTCP = nullptr;
    wxCheckBox* m_checkUDP = nullptr;
    ostrel::ui::CIPAddressCtrl* m_ctrlStart = nullptr;
    wxTextCtrl* m_editEnd = nullptr;
    wxStaticText* m_labelPort = nullptr;
    wxChoice* m_comboPortModel = nullptr;
    wxTextCtrl* m_editPort = nullptr;
    wxComboBox* m_comboComPort = nullptr;
    wxChoice* m_comboBaudRate = nullptr;

private:
    void UpdateNextButton();
    void EnableTcpControls(bool enable);
    CDeviceSearchWizard* m_pWizard;
    wxWindow* m_lanSet = nullptr;
    wxWindow* m_serialSet = nullptr;
    bool m_bSettingPort = false;
};

class CDeviceSearchWizardPage3 : public ostrel::ui::CWizardPage {
public:
    enum {
        IDD = 344,
        IDC_RESULTS = 1303,
        IDC_PROGRESS = 1443,
        IDC_HEADER = 1459,
        IDC_RESULT_TEXT = 1933,
        // The network group.
        IDC_DHCP_USE = 1212,
        IDC_DHCP_NOT_USE = 1213,
        IDC_IP_ADDRESS = 1364,
        IDC_GATEWAY = 1365,
        IDC_SUBNET = 1366,
        IDC_MODIFY = 1367,
        IDC_PORT = 1368,
        IDC_REFRESH = 1369,
        IDC_SYSTEM_INFO = 1370,
        IDC_SERVER = 1471,
        IDC_SERVER_ADDRESS = 1470,
        IDC_SERVER_PORT = 1348,
        IDC_TIME_SYNC = 1551,
    };
    static constexpr int kProgressTimer = 2000;
    static constexpr int kDefaultServerPort = 1480;

    explicit CDeviceSearchWizardPage3(CDeviceSearchWizard* wizard);
    ~CDeviceSearchWizardPage3() override;

    void OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;
    bool OnQueryCancel() override;

    // ---- The search ----
    void ClearResults();
    void StartSearch();
    // One callback's results, on the UI thread (copies of the library's array).
    void OnSearchResults(const std::vector<DeviceSearchResult>& results);
    void UpdateProgress(int done, int total);
    void OnProgressTimer();
    void OnColumnClick(int column);
    // Whether the result is new and listed.
    bool IsNewResult(const DeviceSearchResult& result) const;
    void AddResultRow(DeviceSearchResult* result);
    // The results of the rows in row order (not owned).
    std::vector<DeviceSearchResult*> RowResults() const;
    // Whether a search has been started and not every target has answered.
    bool IsSearching() const;

    CObLinkedList m_listTargets; // DeviceSearchTarget
    int m_nTargetCount = 0;
    int m_nCallCount = 0;
    bool m_bSearchStarted = false;
    bool m_bTimerProgress = false;
    int m_nSortColumn = -1;
    bool m_bSortAscending = true;
    wxTimer m_timer;

    wxStaticText* m_staticHeader = nullptr;
    CPSListCtrl* m_listResults = nullptr;
    CProgressCtrlX* m_progress = nullptr;
    wxStaticText* m_staticResult = nullptr;

    // ---- The network group (settings of a found device) ----
    void EnableNetworkGroup(bool enable);
    void EnableServerSet(bool enable);
    void EnableFixedAddressSet(bool enable);
    // Reads the result's settings into the buffer of its kind; false after a
    // failure or when the settings are not usable.
    bool ReadDeviceSettings(DeviceSearchResult* result, bool forced);
    void ShowDeviceSettings(DeviceSearchResult* result);
    // The selected row's result, or null.
    DeviceSearchResult* SelectedResult() const;
    void OnResultStateChanged(long row);
    void OnDhcpClicked(int value);
    void OnServerClicked();
    void OnRefresh();
    void OnModify();
    void OnSystemInfo();

    int64_t m_nShownDeviceID = -1;
    int m_nDHCP = 0; // 0 "Use", 1 "Not Use"
    bool m_bServer = false;
    bool m_bTimeSync = false;
    int m_nServerPort = kDefaultServerPort;
    int m_nDevicePort = 0;
    // The server address the registration gives devices pointed at the server.
    wxString m_strServerAddress;
    UdpNetworkConfig m_udpConfig{};
    NetworkInfo m_networkInfo{};

    wxRadioButton* m_radioUse = nullptr;
    wxRadioButton* m_radioNotUse = nullptr;
    ostrel::ui::CIPAddressCtrl* m_ctrlIP = nullptr;
    ostrel::ui::CIPAddressCtrl* m_ctrlGateway = nullptr;
    ostrel::ui::CIPAddressCtrl* m_ctrlSubnet = nullptr;
    wxTextCtrl* m_editPort = nullptr;
    wxCheckBox* m_checkServer = nullptr;
    ostrel::ui::CIPAddressCtrl* m_ctrlServerAddress = nullptr;
    wxTextCtrl* m_editServerPort = nullptr;
    wxCheckBox* m_checkTimeSync = nullptr;
    wxButton* m_btnSystemInfo = nullptr;
    wxButton* m_btnRefresh = nullptr;
    wxButton* m_btnModify = nullptr;

private:
    NetworkInfo& BufferOf(const DeviceSearchResult& result);
    // The connection-based read or write of the model family; its result.
    int ReadByConnection(DeviceSearchResult* result);
    int WriteByConnection(DeviceSearchResult* result);
    wxWindow* NetworkControl(int index) const;
    CDeviceSearchWizard* m_pWizard;
};

class CDeviceSearchWizardPageEnd : public ostrel::ui::CWizardPage {
public:
    enum { IDD = 345, IDC_LIST = 1442, IDC_ADD = 1 };

    explicit CDeviceSearchWizardPageEnd(CDeviceSearchWizard* wizard);
    ~CDeviceSearchWizardPageEnd() override;
    void OnSetActive() override;
    int OnWizardBack() override;

    void FillList();
    void OnColumnClick(int column);
    // "Add": registers every checked row and unticks the rows it is done with.
    void OnAdd();
    enum class Registration { Added, AlreadyRegistered, Failed };
    // Registers one result.
    Registration RegisterDevice(const DeviceSearchResult& result);
    // The Device tree, the list and the pane's lines with the devices just added.
    void ShowAddedDevices();
    // Gives the logged-in custom administrator the right All on the device.
    void GrantDevice(uint32_t nDeviceID, int nItemType);
    void WriteNetworkRecord(const DeviceSearchResult& result);

    CObLinkedList m_listResults{false}; // the results page's results, not owned
    CPSListCtrl* m_listDevices = nullptr;
    int m_nSortColumn = -1;
    bool m_bSortAscending = true;

private:
    CDeviceSearchWizard* m_pWizard;
};

class CDeviceSearchWizard : public ostrel::ui::CWizardSheet {
public:
    // `host`: search the serial line behind this device (null for none).
    CDeviceSearchWizard(wxWindow* parent, DeviceListItem* host = nullptr);
    ~CDeviceSearchWizard() override;

    DeviceListItem* m_pHostDevice;
    CDeviceSearchWizardPage1* m_pPage1;
    CDeviceSearchWizardPage2* m_pPage2;
    CDeviceSearchWizardPage3* m_pPage3;
    CDeviceSearchWizardPageEnd* m_pPageEnd;
};

// The library's search callback: copies the results and hands them to the
// results page on the UI thread.
void DeviceSearchCallback(DeviceSearchResult* pResults, int nCount);

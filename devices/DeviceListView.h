#pragma once

// The device list: the right-hand view of the Device mode for the device root
// and the server item, one row per registered device, and the console's one
// list of registered devices that every other window finds a device in. It
// starts the connections to this PC's local readers once per run and keeps
// the devices' connection status as the installation library reports it
// (DeviceStatus.h). Its row menu deletes devices.

#include <cstdint>
#include <functional>
#include <vector>

#include <wx/panel.h>

#include "app/records/DeviceListItem.h"
#include "app/records/ObLinkedList.h"
#include "shell/FrameViews.h"

class wxMenu;

namespace ostrel::ui {
class CReportGrid;
}

class CDeviceListView : public wxPanel, public ostrel::shell::CDeviceListPage {
public:
    enum Column { kColDeviceID = 0, kColName, kColType, kColIP, kColConnectType };
    // The row menu's Delete (menu 166, "Delete List").
    enum Command { ID_DELETE_DEVICES = 33064 - 16384 };

    // OnCreate: the columns; the list when a custom administrator with a
    // right on devices starts in the Device mode.
    explicit CDeviceListView(wxWindow* parent);
    // Empties the rows, unregisters the virtual USB devices from the server
    // and frees the list.
    ~CDeviceListView() override;

    // ---- What the rest of the program calls ----
    int GetDeviceList() override;
    void FillReport(int nRootType) override;
    int GetDeviceType(uint32_t nDeviceID) override;
    void ReconnectDevices() override;
    void RegisterStatusCallback();
    // One row for a listed record.
    void AddReportRow(DeviceListItem* pDevice);
    // Appends a copy of the record to the list.
    void AddDeviceItem(const DeviceListItem& device);
    // Removes the first entry with both IDs.
    void RemoveDeviceItem(uint32_t nDeviceID, uint32_t nParentID) override;
    void ConnectDevice(DeviceListItem* pDevice) override;
    // The first listed entry with that ID, or null.
    DeviceListItem* FindListedDevice(uint32_t nDeviceID);

    // ---- Handlers ----
    void OnReportRowRClick(long row, const wxPoint& point);
    void OnReportRowDblClick(long row);
    void OnDeleteDevices();
    // Unregisters one device; false after saying it failed.
    bool DeleteDevice(DeviceListItem* pDevice);

    // Shows a popup menu and answers the command chosen (wxID_NONE for none).
    // Tests replace it to choose from the menu themselves.
    std::function<int(wxMenu& menu, const wxPoint& point)> m_chooseFromMenu;
    // Blocks the UI thread for `ms` between two serial connections. Tests
    // replace it to see the pauses.
    std::function<void(int ms)> m_pause;

    // ---- State ----
    CObLinkedList m_listDevices; // DeviceListItem, owned
    bool m_bConnectionsStarted = false;
    uint32_t m_nLastConnType = 0;
    int m_nRowCount = 0;
    // The records the rows show, in list order.
    std::vector<DeviceListItem*> m_rows;
    ostrel::ui::CReportGrid* m_wndReport = nullptr;

    // Milliseconds between two directly attached serial devices' connections.
    static constexpr int kSerialConnectPauseMs = 300;

private:
    wxString CellText(size_t record, int item) const;
    double CellNumber(size_t record, int item) const;
    int ChooseFromMenu(wxMenu& menu, const wxPoint& point);
    void SelectDeviceRoot();
    void RemoveFromList(ObNode* node);
};

// The view while it exists, else null.
CDeviceListView* GetDeviceListView();

// Registers the device list as page 18 of the main frame's view stack and the
// device search wizard as what the frame's device-search commands open.
void RegisterDeviceViews();

#pragma once

// Helpers of the device list and device search tests: the console over a
// fresh store (whose network holds the readers a first start finds), readers
// registered as the server would hold them, and the main frame with the
// device list view.

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/PalisarApp.h"
#include "app/Settings.h"
#include "app/records/ops/DeployOps.h"
#include "devices/DeviceListView.h"
#include "devices/DeviceStatus.h"
#include "platform/managers/sim/Sim.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"
#include "shell/ShortcutBar.h"
#include "tests/shell/ShellTestApp.h"
#include "tests/shell/ShellTesting.h"
#include "tests/support/SeedStore.h"

namespace ostrel::test {

// The readers of a fresh store's network.
constexpr uint32_t kNetKavio = kDeviceIdMarkerBits | 1001;   // 192.168.1.101, module in slot 1 behind it
constexpr uint32_t kNetOrvex = kDeviceIdMarkerBits | 1002;   // 192.168.1.102
constexpr uint32_t kNetWenlo = kDeviceIdMarkerBits | 1003;   // 192.168.1.103
constexpr uint32_t kNetTarvo = kDeviceIdMarkerBits | 1004;   // 192.168.1.104
constexpr uint32_t kNetLunetUsb = kDeviceIdMarkerBits | 1005;

struct Reader {
    uint32_t id;
    uint32_t model;
    uint32_t parent = 0;
    uint32_t connType = CONN_ETHERNET;
    bool direct = false; // attached to a console PC
    bool local = false;  // ... to this one
};

class DeviceWindows : public UiTest {
protected:
    ScopedConsoleFolders folders;
    std::unique_ptr<FrameHolder<>> frame;

    void SetUp() override
    {
        UiTest::SetUp();
        LogInAs(ADMIN_LEVEL_ADMINISTRATOR);
        RegisterDeviceViews();
        TheApp().m_nSyncTime = 0;
        TheApp().m_nTemplateFormat = 0;
        ResetDeviceStatusFigures();
        // The console runs its server here.
        TheApp().m_dwServerAddress = 0x0100007F;
    }
    void TearDown() override
    {
        frame.reset();
        ostrel::shell::ClearFrameViews();
        ostrel::shell::RegisterDeviceSearch(nullptr);
        SetSearchWizardOpen(false);
        TheApp().m_nSyncTime = 0;
        TheApp().m_nTemplateFormat = 0;
        LogInAs(-1);
        UiTest::TearDown();
    }

    static void Register(std::initializer_list<Reader> readers)
    {
        for (const Reader& r : readers) {
            SeedDevice(r.id, r.model, std::to_string(r.id), r.parent, r.direct);
            ASSERT_EQ(sim::SetReaderConnType(r.id, r.connType), 0);
            if (r.local)
                AddLocalReader(r.id);
        }
    }

    void StartFrame()
    {
        frame = std::make_unique<FrameHolder<>>(nullptr);
        ASSERT_TRUE(frame->loaded);
    }

    CDeviceListView* View() const { return GetDeviceListView(); }

    // The IDs the list holds, in list order.
    static std::vector<uint32_t> Listed()
    {
        std::vector<uint32_t> ids;
        for (const DeviceListItem* device : GetDeviceListView()->m_listDevices.Items<DeviceListItem>())
            ids.push_back(device->nDeviceID);
        return ids;
    }
    // The IDs the rows show, in row order.
    static std::vector<uint32_t> Rows()
    {
        std::vector<uint32_t> ids;
        for (const DeviceListItem* device : GetDeviceListView()->m_rows)
            ids.push_back(device->nDeviceID);
        return ids;
    }
    // The IDs the installation library lists as registered.
    static std::vector<uint32_t> RegisteredIDs()
    {
        CObLinkedList devices;
        EXPECT_GE(OSTREL_CALL(Deploy, SelectDeviceList, &devices), 0);
        std::vector<uint32_t> ids;
        for (const DeviceListItem* device : devices.Items<DeviceListItem>())
            ids.push_back(device->nDeviceID);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // The RF reader a host knows of, as its section holds it.
    static std::string RFReaderOf(uint32_t host)
    {
        std::string section;
        if (sim::ReadSection(host, "rf_reader", section) < 0)
            return "(never set)";
        uint32_t id = 0;
        std::memcpy(&id, section.data(), std::min(section.size(), sizeof id));
        return std::to_string(id);
    }
    int TreeImage(uint32_t id) const
    {
        for (const TreeItemData* record : (*frame)->m_listDevices.Items<TreeItemData>())
            if (record->nItemID == id && record->hTreeItem)
                return (*frame)->m_pDeviceTree->GetItemImage(wxTreeItemId(record->hTreeItem));
        return -1;
    }
};

} // namespace ostrel::test

namespace sim = ostrel::sim;

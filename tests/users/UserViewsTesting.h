#pragma once

// The fixture of the user views' window tests: the main frame with the user
// views over the real libraries and a fresh store holding the departments
// Sales > North and Works and three users, an administrator logged in.

#include <memory>
#include <string>

#include "app/PalisarApp.h"
#include "app/records/DeviceListItem.h"
#include "app/records/ObLinkedList.h"
#include "shell/MainFrame.h"
#include "tests/shell/ShellTestApp.h"
#include "tests/shell/ShellTesting.h"
#include "tests/support/SeedStore.h"
#include "tests/support/UiTesting.h"
#include "users/UserListView.h"

namespace ostrel::test {

class UserViewsTest : public UiTest {
protected:
    ScopedConsoleFolders folders;
    std::unique_ptr<FrameHolder<>> holder;
    CObLinkedList devices;

    void SetUp() override
    {
        UiTest::SetUp();
        SeedDepartment(1, 0, "Sales");
        SeedDepartment(2, 1, "North");
        SeedDepartment(3, 0, "Works");
        SeedUser(10, "4001", "Ann Berg", 2);
        SeedUser(11, "4002", "Bo Lind", 1);
        SeedUser(12, "4003", "Cy Holm", 3);
        LogInAs(ADMIN_LEVEL_ADMINISTRATOR);
        RegisterUserViews();
    }
    void TearDown() override
    {
        holder.reset();
        TheApp().m_pDeviceList = nullptr;
        ostrel::shell::ClearFrameViews();
        LogInAs(-1);
        UiTest::TearDown();
    }
    CMainFrame* Open()
    {
        holder = std::make_unique<FrameHolder<>>(nullptr);
        EXPECT_TRUE(holder->loaded);
        return holder->frame;
    }
    CMainFrame* Frame() const { return holder->frame; }
    // A registered Kavio in the frame's device list (the device list view's role).
    void UseDevice(uint32_t id, uint32_t connType = CONN_ETHERNET, bool direct = false)
    {
        SeedDevice(id, MODEL_KAVIO, std::to_string(id), 0, direct);
        DeviceListItem device{};
        device.nDeviceID = id;
        device.nModel = MODEL_KAVIO;
        device.nConnType = connType;
        device.bDirect = direct ? 1 : 0;
        AddRecordCopy(devices, device);
        TheApp().m_pDeviceList = &devices;
    }
};

} // namespace ostrel::test

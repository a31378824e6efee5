#pragma once

// Fixture of the card dialogs' window tests: the manager libraries over a
// fresh store, a program folder of their own (the settings file), simulated
// readers, and the dialogs' status messages (shown as message boxes while no
// main frame exists) answered and recorded.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/ManagerHub.h"
#include "app/core/Paths.h"
#include "app/records/DeviceListItem.h"
#include "app/records/ObLinkedList.h"
#include "devices/SelectDeviceTreeDlg.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "tests/support/SeedStore.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiTesting.h"

namespace ostrel::test {

class CardDialogs : public UiTest {
protected:
    TempDir folder;
    ScopedStore store;
    std::unique_ptr<CManagerHub> hub;
    CObLinkedList devices; // DeviceListItem records the tests hand to the dialogs

    void SetUp() override
    {
        UiTest::SetUp();
        SetExecutableFolder(folder.Path().string());
        ASSERT_EQ(store::Store::Open(store.DatabasePath()), 0);
        sim::Reset();
        hub = std::make_unique<CManagerHub>(BinDir().string(), [](const std::string& text) { ADD_FAILURE() << text; });
        SetManagerHub(hub.get());
        hub->LoadLibraries();
        AnswerAllMessageBoxes(wxID_OK);
    }
    void TearDown() override
    {
        AnswerAllMessageBoxes(wxID_NONE);
        devices.RemoveAll();
        SetManagerHub(nullptr);
        hub.reset();
        store::Store::Close();
        sim::Reset();
        SetExecutableFolder("");
        UiTest::TearDown();
    }

    // A reader on the network and registered, and its record in `devices`.
    DeviceListItem* AddReader(uint32_t id, uint32_t model, const char* modelText)
    {
        SeedDevice(id, model, "Reader", 0, false, modelText);
        DeviceListItem item{};
        item.nDeviceID = id;
        item.nModel = model;
        std::strncpy(item.szModel, modelText, sizeof(item.szModel) - 1);
        AddRecordCopy(devices, item);
        return static_cast<DeviceListItem*>(devices.GetTail()->pItem);
    }
};

// Answers the next device picker: checks that it offers readers of
// `filterKind` to many choices, and answers `answer` with `chosen` (records of
// the test's list) as the operator's choice.
inline void ExpectDevicePicker(int filterKind, std::vector<DeviceListItem*> chosen, int answer = wxID_OK)
{
    ExpectModal([=](wxDialog* dialog) -> int {
        auto* picker = dynamic_cast<CSelectDeviceTreeDlg*>(dialog);
        EXPECT_TRUE(picker) << "another dialog than the device picker";
        if (!picker)
            return wxID_CANCEL;
        EXPECT_EQ(picker->m_nFilterKind, filterKind);
        EXPECT_FALSE(picker->m_bSingleChoice);
        EXPECT_TRUE(picker->m_strPrompt.empty());
        for (DeviceListItem* device : chosen)
            picker->m_pChosenDevices->AddTail(device);
        return answer;
    });
}

} // namespace ostrel::test

#pragma once

// The manager libraries as the console loads them, over a fresh store that
// the test opens itself. A "Not Founded" report of the hub fails the test.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/core/ManagerHub.h"
#include "app/records/ObLinkedList.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "tests/support/TempDir.h"

namespace ostrel::test {

struct ManagerLibraries : ::testing::Test {
    ScopedStore store;
    std::unique_ptr<CManagerHub> hub;
    CObLinkedList list; // emptied after every test

    void SetUp() override
    {
        ASSERT_EQ(ostrel::store::Store::Open(store.DatabasePath()), 0);
        ostrel::sim::Reset();
        hub = std::make_unique<CManagerHub>(BinDir().string(), [](const std::string& text) { ADD_FAILURE() << text; });
        SetManagerHub(hub.get());
        hub->LoadLibraries();
    }
    void TearDown() override
    {
        list.RemoveAll();
        SetManagerHub(nullptr);
        hub.reset();
        ostrel::store::Store::Close();
        ostrel::sim::Reset();
    }
};

} // namespace ostrel::test

#pragma once

// The fixture of the alarm dialogs: the console's folders with the manager
// libraries over a fresh store, and the modal dialog hook.

#include <memory>

#include "platform/managers/sim/Sim.h"
#include "tests/shell/ShellTestApp.h"
#include "tests/support/UiTesting.h"

namespace ostrel::test {

class AlarmDialogsTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ostrel::sim::Reset();
        folders = std::make_unique<ScopedConsoleFolders>();
    }
    void TearDown() override
    {
        folders.reset();
        ostrel::sim::Reset();
        UiTest::TearDown();
    }
    std::unique_ptr<ScopedConsoleFolders> folders;
};

} // namespace ostrel::test

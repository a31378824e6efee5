// The main menu's commands that open the devices' windows: each opens its own
// dialog, and the access-log window picks its readers with the device picker.

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "devices/MenuCommands.h"
#include "devices/SiteKeyDialogs.h"
#include "devices/SmartCardLayout.h"
#include "shell/AccessLogDlg.h"
#include "shell/FrameViews.h"
#include "shell/MainFrame.h"
#include "tests/devices/CardDialogTesting.h"

using namespace ostrel::test;

namespace {

// Drives the menu commands by command ID, as the main frame would, without a real modal loop. The
// commands are registered first, then an answer for the coming dialog is queued with ExpectModal,
// and the opener found for the ID is run; the queued handler receives the dialog, checks its class
// by dynamic_cast and closes it with Cancel. The access-log test nests this: its handler works the
// log window, which opens the device picker in turn.
template <class Dialog>
std::function<int(wxDialog*)> Expect(const char* name)
{
    return [name](wxDialog* dialog) {
        EXPECT_NE(dynamic_cast<Dialog*>(dialog), nullptr) << name << " opened " << dialog->GetTitle();
        return static_cast<int>(wxID_CANCEL);
    };
}

TEST_F(CardDialogs, MenuCommandsOpenTheirOwnDialogs)
{
    RegisterDeviceMenuCommands();
    const std::pair<int, std::function<int(wxDialog*)>> cases[] = {
        {ID_OPTION_MIFARE_SITEKEY, Expect<CSmartCardSiteKey>("Mifare Sitekey")},
        {ID_OPTION_MIFARE_LAYOUT, Expect<CSmartCardLayout>("Mifare Layout")},
        {ID_OPTION_ICLASS_SITEKEY, Expect<CiClassCardSiteKey>("iCLASS Sitekey")},
        {ID_OPTION_ICLASS_LAYOUT, Expect<CiClassCardLayout>("iCLASS Layout")},
        {ID_ADMIN_ACCESS_LOG, Expect<CAccessLog>("Access Log")},
    };
    for (const auto& [id, expect] : cases) {
        const ostrel::shell::CommandDialogOpener* open = ostrel::shell::FindCommandDialog(id);
        // Fatal, because the opener is dereferenced below; a missing command ends the test here.
        ASSERT_NE(open, nullptr) << id;
        ExpectModal(expect);
        (*open)(nullptr);
    }
}

TEST_F(CardDialogs, AccessLogFromTheMenuSavesTheLogsOfTheReadersPickedInTheDevicePicker)
{
    DeviceListItem* reader = AddReader(710, MODEL_KAVIO, "Kavio");
    ASSERT_EQ(ostrel::sim::AddReader(710, MODEL_KAVIO, "Reader", "10.0.0.71", true), 0);
    ASSERT_EQ(ostrel::sim::SetConnected(710, true), 0);
    ASSERT_EQ(ostrel::sim::WriteSection(710, ostrel::sim::SavedLogSection(1), "overflow"), 0);
    TempDir out;
    RegisterDeviceMenuCommands();
    ExpectModal([&](wxDialog* dialog) {
        auto* log = dynamic_cast<CAccessLog*>(dialog);
        EXPECT_NE(log, nullptr);
        // EXPECT_NE does not stop the handler, and the ASSERT macros cannot be used in a function
        // that returns a value, so a wrong dialog has to leave by hand.
        if (!log)
            return static_cast<int>(wxID_CANCEL);
        log->m_chooseFolder = [&](wxWindow*) { return wxString(out.Path().string()); };
        // Queued before OnTraceQuery, since the picker opens inside that call.
        ExpectDevicePicker(DEVICE_FILTER_ALL, {reader});
        log->OnTraceQuery();
        return static_cast<int>(wxID_CANCEL);
    });
    (*ostrel::shell::FindCommandDialog(ID_ADMIN_ACCESS_LOG))(nullptr);
    std::ifstream file(out.Path() / "710_SLO.dat", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "overflow");
    // Exactly one entry: the saved log of the picked reader and nothing beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.Path()), {}), 1);
}

} // namespace

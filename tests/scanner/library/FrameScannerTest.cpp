// The main frame over the real scanner library and the real drivers of the
// maker's capture modules: modules on the simulated USB bus, changes handed
// to the frame on its UI thread.

#include "app/PalisarApp.h"
#include "app/core/AdminPrivilege.h"
#include "scanner/Extractor.h"
#include "shell/MainFrame.h"
#include "shell/ScannerLibraryLayer.h"
#include "platform/usb/SimulatedCaptureModules.h"
#include "tests/scanner/library/ScannerTesting.h"
#include "tests/shell/ShellTestApp.h"
#include "tests/shell/ShellTesting.h"

#include <gtest/gtest.h>

using namespace ostrel::test;
using namespace scannertest;

namespace {

// Puts simulated modules on a USB bus that stands in for the real one during a test. The bus is a
// member, so it outlives the frame made in the test body.
class FrameScanner : public UiTest {
protected:
    ScopedConsoleFolders folders;
    ostrel::usb::SimulatedUsbBus bus;
    void SetUp() override
    {
        UiTest::SetUp();
        LogInAs(ADMIN_LEVEL_ADMINISTRATOR);
        // The bus and the vendor id have to be in place before a frame is made, because the frame
        // is expected to find a plugged scanner while it loads.
        ostrel::usb::SetUsbBus(&bus);
        SetScannerVendorId(kMakerVendorId);
    }
    void TearDown() override
    {
        // The pointer is withdrawn while the bus still exists; the bus goes with the fixture.
        ostrel::usb::SetUsbBus(nullptr);
        LogInAs(-1);
        UiTest::TearDown();
    }
    // Returns the bus's name for the module, which Unplug takes. Every type other than
    // kSensorVeltaraWJ gets the KMT640WQ model.
    std::string Plug(int type, const std::string& serial)
    {
        using Model = ostrel::usb::SimulatedKmtModule::Model;
        const Model model = type == kSensorVeltaraWJ ? Model::KMT730WQ : Model::KMT640WQ;
        auto module = std::make_shared<ostrel::usb::SimulatedKmtModule>(model);
        module->SetIdentity(serial);
        return bus.Plug(kMakerVendorId, ProductOfType(type), NameOfType(type), module);
    }
};

} // namespace

TEST_F(FrameScanner, FrameKeepsTheFirstScannerAndFollowsScannersPluggedInAndOut)
{
    // Set before the frame is made, which passes the format on to the scanner and the matcher.
    TheApp().m_nTemplateFormat = 2; // ANSI
    const std::string first = Plug(kSensorVeltaraWJ, "WJ-A");
    {
        // The inner scope ends the frame's life, so the checks after it see the library stopped.
        FrameHolder<> frame(ostrel::shell::ScannerLibraryLayer());
        ASSERT_TRUE(frame.loaded);
        EXPECT_EQ(frame->m_nScannerCount, 1);
        ASSERT_EQ(frame->m_pCurrentScanner, GetScannerRecord(0));
        EXPECT_EQ(GetScannerRecord(0)->templateFormat, kTemplateFormatAnsi);
        EXPECT_EQ(GetScannerRecord(0)->isoFlag, 0);
        ASSERT_NE(frame->m_hMatcher, nullptr);
        EXPECT_EQ(GetMatcherTemplateFormat(static_cast<FingerprintMatcher*>(frame->m_hMatcher)), kTemplateFormatAnsi);

        Plug(kSensorVeltaraWQ4, "WQ4-B");
        // Changes arrive on this thread, so messages must be pumped until the count follows.
        EXPECT_TRUE(PumpUntil([&] { return frame->m_nScannerCount == 2; }));
        bus.Unplug(first);
        EXPECT_TRUE(PumpUntil([&] { return frame->m_nScannerCount == 1; }));
        EXPECT_STREQ(GetScannerRecord(0)->scannerId, "WQ4-B");
        // The scanner that moved into the first place takes the console's format too.
        EXPECT_EQ(frame->m_pCurrentScanner, GetScannerRecord(0));
        EXPECT_EQ(GetScannerRecord(0)->templateFormat, kTemplateFormatAnsi);
    }
    EXPECT_EQ(GetScannerCount(), 0);
    EXPECT_EQ(UninitScanners(), kScannerNotInitialized) << "the frame stopped the library";
    // The app object outlives the test, so the format is put back for the next one.
    TheApp().m_nTemplateFormat = 0;
}

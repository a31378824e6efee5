// The first generation's containers (Orvex, Rundo, Selka, Wenlo, Yarrow): the
// whole-device record read at load, the template-format check, Apply in one
// write (gated on the Selka), and "Apply All Page" onto other readers.

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "app/DeviceEncryption.h"
#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "devices/ApplytoOthersTreeDlg.h"
#include "readers/container/ReaderInfoBasic.h"
#include "readers/container/ReaderPage.h"
#include "shell/StatusPopups.h"
#include "tests/devices/DeviceTesting.h"
#include "tests/readers/ReaderTesting.h"

using namespace ostrel::test;
using namespace ostrel::readers;

namespace {

// A page standing for a built one: it shows the reader while its container
// holds the record, and its save step marks its section with the kind's
// number and asks for the section to be sent.
class CSectionPage : public CReaderPage {
public:
    using CReaderPage::CReaderPage;
    // One value serves every page kind, so a test tells which section was saved by where the byte
    // lands, not by its value.
    static inline uint8_t s_mark = 0x5A;

    // Returns a pointer into the record the container holds, not a copy, so a byte written through
    // it is what a later Apply finds there. It is null when the container holds no record or the
    // page's kind has no section in the switch, and callers must test for that.
    uint8_t* Section() const
    {
        // A generic lambda, because the Selka's record is a different type from the others'
        // although the section fields share their names.
        auto pick = [&](auto* record) -> uint8_t* {
            if (!record)
                return nullptr;
            switch (GetKind()) {
            case kKindOPMode: return record->opMode;
            case kKindWiegand: return record->wiegand;
            case kKindDisplay: return record->display;
            case kKindNetwork: return record->networkValues;
            default: return nullptr;
            }
        };
        return GetContainer().GetModel().model == MODEL_SELKA ? pick(GetContainer().GetDeviceInfoSLK())
                                                              : pick(GetContainer().GetDeviceInfo());
    }
    // The page shows the reader only if its section can be reached. After a failed load the record
    // is null, so the page falls to -1 and returns 0.
    int ShowDevice(uint32_t id) override
    {
        // The id is widened to 64 bits first. Left as uint32_t, the conditional would turn -1 into
        // 4294967295 and the test for a negative id would not catch it.
        m_nDeviceID = Section() ? static_cast<int64_t>(id) : -1;
        return m_nDeviceID >= 0;
    }
    // Refuses unless the page currently shows this very reader. That keeps a tab that was never
    // opened from marking its section during an Apply.
    bool SaveToRecord(uint32_t id) override
    {
        if (m_nDeviceID != static_cast<int64_t>(id) || !Section())
            return false;
        // Only the first byte changes; the rest of the section stays as it was loaded.
        Section()[0] = s_mark;
        return true;
    }
    int WriteToDevice(uint32_t, int mode) override { return mode == 2 ? 0 : -1; }
};

void RegisterSectionPages(std::initializer_list<ReaderPageKind> kinds)
{
    // The lambda captures the kind by value because it runs later, when a container builds its
    // pages, and the loop variable is gone by then.
    for (ReaderPageKind kind : kinds)
        RegisterReaderPage(kind, [kind](wxWindow* parent, CReaderInfoBasic& container) -> CReaderPage* {
            return new CSectionPage(parent, container, kind);
        });
}

// SetUp registers the views but does not start the frame. Tests first register pages and seed
// devices, then call OpenDeviceMode.
class FirstGeneration : public DeviceWindows {
protected:
    void SetUp() override
    {
        DeviceWindows::SetUp();
        RegisterReaderViews();
    }
    void TearDown() override
    {
        // The frame goes first, so its windows are gone before the page registrations are cleared
        // and the base fixture is torn down.
        frame.reset();
        ClearReaderPages();
        // This setting outlives a single test and the template format test changes it, so it is
        // put back to its default here.
        AlignmentDelays() = {};
        DeviceWindows::TearDown();
    }
    void OpenDeviceMode()
    {
        StartFrame();
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_TRUE((*frame)->GetShortcutBar()->ClickItem(kItemDevice));
    }
    CReaderInfoBasic* Select(uint32_t id) { return SelectReader(id); }
    std::string StatusText() const { return (*frame)->m_pMessageDlg->m_strMessage.utf8_string(); }
    // The reader's record as it holds it now.
    static std::unique_ptr<DeviceInfo> Held(uint32_t id)
    {
        DeviceListItem* device = TheApp().FindDevice(id);
        auto info = std::make_unique<DeviceInfo>();
        // This is the fleet call that the "Apply All Page" test counts, so that test checks its
        // count before it calls Held. EXPECT is used because ASSERT needs a function returning
        // void.
        EXPECT_EQ(OSTREL_CALL(Fleet, GetDeviceInfoFromORVX, device, info.get()), 0);
        return info;
    }
    // Changes a reader behind the container's back. The flags must name each section that fill
    // touches, and a container sees the change only when it next loads the reader.
    static void Write(uint32_t id, std::initializer_list<int> flags, const std::function<void(DeviceInfo&)>& fill)
    {
        auto update = std::make_unique<DeviceInfoUpdate>();
        fill(update->body);
        update->Set(flags);
        ASSERT_EQ(OSTREL_CALL(Fleet, SetDeviceInfoToORVX, TheApp().FindDevice(id), update.get()), 0);
    }
};

TEST_F(FirstGeneration, ALoadReadsTheWholeRecordAndAnUnreadableReaderShowsDisabledEmptyPages)
{
    RegisterSectionPages({kKindOPMode});
    SeedDevice(0x100, MODEL_RUNDO, "Dock door", 0, false, "RND-R");
    OpenDeviceMode();
    (*frame)->m_nTabIndex = 0;
    // Written before the reader is selected, so 0x21 can reach the container only through the read
    // at load.
    Write(0x100, {DEVINFO_OPMODE}, [](DeviceInfo& record) { record.opMode[1] = 0x21; });

    CReaderInfoBasic* rundo = Select(0x100);
    ASSERT_NE(rundo, nullptr);
    EXPECT_EQ(rundo->m_nLastRead, 0);
    ASSERT_NE(rundo->GetDeviceInfo(), nullptr);
    EXPECT_EQ(rundo->GetDeviceInfo()->opMode[1], 0x21);
    EXPECT_EQ(rundo->PageOfKind(kKindOPMode)->m_nDeviceID, 0x100);
    EXPECT_TRUE(rundo->PageOfKind(kKindOPMode)->IsEnabled());

    // The reader answers its identity but not its record; then not at all.
    for (const char* failing : {"GetDeviceInfoFromORVX", "GetReaderInfoFromDevice"}) {
        SCOPED_TRACE(failing);
        sim::FailNext(failing, -201);
        // The load still returns 1 when the read fails, because the name comes from the server's
        // data and not from the reader.
        EXPECT_EQ(rundo->LoadDevice(0x100), 1);
        EXPECT_EQ(rundo->m_editName->GetValue(), "Dock door") << "the header from the server";
        // The record of the earlier good load must be dropped, or the page would go on showing the
        // old 0x21.
        EXPECT_EQ(rundo->GetDeviceInfo(), nullptr);
        EXPECT_EQ(rundo->PageOfKind(kKindOPMode)->m_nDeviceID, -1);
        EXPECT_FALSE(rundo->PageOfKind(kKindOPMode)->IsEnabled());
        // The message gives the id in decimal: 0x100 is 256.
        EXPECT_EQ(StatusText(), "Fail to read parameters from Device[ID:256]");
    }
}

TEST_F(FirstGeneration, AReaderWithAnotherTemplateFormatIsAskedAndDisabledOnCancel)
{
    constexpr char kQuestion[] = "Found the device having different template type setting.";
    SeedDevice(0x201, MODEL_ORVEX, "Lab", 0, false, "ORVX-M");
    SeedDevice(0x202, MODEL_SELKA, "Hall", 0, false, "SLK-R");
    SeedDevice(0x203, MODEL_WENLO, "Yard", 0, false, "WNL-R");
    OpenDeviceMode();
    TheApp().m_nTemplateFormat = 1; // ISO
    AlignmentDelays() = {0, 0};

    struct Case {
        uint32_t id;
        int answer;     // 0: no question expected
        int status;     // the device list's status after the load
    };
    // The Orvex holds ANSI: asked; the Wenlo is never checked.
    Write(0x201, {DEVINFO_FINGERPRINT}, [](DeviceInfo& record) { record.SetTemplateFormat(2); });
    const Case cases[] = {
        {0x201, wxID_CANCEL, DEVICE_STATUS_DISABLED},
        {0x202, wxID_OK, 0}, // the Selka holds the console's own format 0: asked, changed to ISO
        {0x203, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Clears the texts of the previous case, so the count of one below belongs to this reader
        // alone.
        ClearModals();
        if (c.answer)
            ExpectMessageBox(c.answer);
        ASSERT_NE(Select(c.id), nullptr);
        if (c.answer) {
            ASSERT_EQ(MessageTexts().size(), 1u);
            // rfind from position 0 matches only at the start, so this is a test for the prefix.
            EXPECT_EQ(MessageTexts()[0].rfind(kQuestion, 0), 0u);
            // The question ends with the decimal id; for 0x201 the text must contain "513]?".
            EXPECT_NE(MessageTexts()[0].find(std::to_string(c.id) + "]?"), std::string::npos);
        } else {
            EXPECT_TRUE(MessageTexts().empty());
        }
        EXPECT_EQ(TheApp().FindDevice(c.id)->nStatus, c.status);
        EXPECT_EQ((*frame)->GetSelectedDeviceState(), c.status) << "the tree item's image";
    }
    auto selka = std::make_unique<DeviceInfoSLK>();
    ASSERT_EQ(OSTREL_CALL(Fleet, GetDeviceInfoFromSLK, TheApp().FindDevice(0x202), selka.get()), 0);
    EXPECT_EQ(selka->TemplateFormat(), 1);
    // The Selka's container is fetched by its page because the loop ended with the Wenlo selected.
    auto* shown = dynamic_cast<CReaderInfoBasic*>((*frame)->GetView(ostrel::shell::kPageSelka));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetDeviceInfoSLK()->TemplateFormat(), 1) << "an Apply after the change must not undo it";

    // A reader that has the console's format is asked nothing.
    ClearModals();
    // The reader now holds 1, equal to m_nTemplateFormat, so selecting it again must pass without
    // the question that was cancelled before.
    Write(0x201, {DEVINFO_FINGERPRINT}, [](DeviceInfo& record) { record.SetTemplateFormat(1); });
    ASSERT_NE(Select(0x203), nullptr);
    ASSERT_NE(Select(0x201), nullptr);
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(FirstGeneration, ApplySendsTheSectionsOfThePagesThatSavedInOneWriteGatedOnTheSelka)
{
    RegisterSectionPages({kKindOPMode, kKindWiegand});
    SeedDevice(0x301, MODEL_ORVEX, "Lab", 0, false, "ORVX-M");
    SeedDevice(0x302, MODEL_SELKA, "Hall", 0, false, "SLK-R");
    OpenDeviceMode();
    (*frame)->m_nTabIndex = 0;
    for (uint32_t id : {0x301u, 0x302u}) {
        SCOPED_TRACE(id);
        CReaderInfoBasic* container = Select(id);
        ASSERT_NE(container, nullptr);
        // Only the Operation Mode page shows the reader; the Wiegand tab was never opened.
        sim::Reset();
        container->OnApply();
        const bool selka = id == 0x302;
        EXPECT_EQ(sim::CallCount(selka ? "SetDeviceInfoToSLK" : "SetDeviceInfoToORVX"), 1);
        // The Selka's write takes two control calls around it and the other model takes none. The
        // next check wants the control back at 1 afterwards.
        EXPECT_EQ(sim::CallCount("ExecuteEnableControlToDevice"), selka ? 2 : 0);
        EXPECT_EQ(sim::GetControl(id), 1);
        EXPECT_FALSE((*frame)->m_bMessageShown);
        if (selka) {
            auto held = std::make_unique<DeviceInfoSLK>();
            // Held reads the other record type, so the Selka needs its own call and its own struct
            // here.
            ASSERT_EQ(OSTREL_CALL(Fleet, GetDeviceInfoFromSLK, TheApp().FindDevice(id), held.get()), 0);
            EXPECT_EQ(held->opMode[0], CSectionPage::s_mark);
            EXPECT_NE(held->wiegand[0], CSectionPage::s_mark);
        } else {
            EXPECT_EQ(Held(id)->opMode[0], CSectionPage::s_mark);
            EXPECT_NE(Held(id)->wiegand[0], CSectionPage::s_mark) << "a page that does not show the reader sends nothing";
        }
    }

    // A refused write says so; the container keeps what the pages saved.
    CReaderInfoBasic* orvex = Select(0x301);
    ASSERT_NE(orvex, nullptr);
    sim::FailNext("SetDeviceInfoToORVX", -201);
    orvex->OnApply();
    // The id is decimal again: 0x301 is 769.
    EXPECT_EQ(StatusText(), "Fail to write parameters to Device[ID:769]");
    EXPECT_EQ(orvex->GetDeviceInfo()->opMode[0], CSectionPage::s_mark);
}

TEST_F(FirstGeneration, ApplyAllPageOverlaysEachTargetAndGoesOnPastAFailedRead)
{
    RegisterSectionPages({kKindOPMode});
    SeedDevice(0x401, MODEL_ORVEX, "Source", 0, false, "ORVX-M");
    SeedDevice(0x402, MODEL_ORVEX, "Failing", 0, false, "ORVX-M");
    SeedDevice(0x403, MODEL_ORVEX, "Wide", 0, false, "ORVX-IC");
    OpenDeviceMode();
    (*frame)->m_nTabIndex = 0;
    Write(0x401, {DEVINFO_WIEGAND, DEVINFO_DISPLAY}, [](DeviceInfo& record) {
        record.wiegand[0] = 26;
        record.display[0] = 3;
    });
    // These two sections belong to the target and must survive the copy, unlike the Wiegand and
    // display values set on the source.
    Write(0x403, {DEVINFO_NETWORK, DEVINFO_TA}, [](DeviceInfo& record) {
        record.network[20] = 192; // inside its address
        record.nTAMode = 4;
    });
    CReaderInfoBasic* orvex = Select(0x401);
    ASSERT_NE(orvex, nullptr);
    // The item is added only to the container's copy, never written to the source reader. Finding
    // it on the target later shows that the copy is made from the container's record.
    orvex->GetDeviceInfo()->list3.AddTail(std::calloc(1, kList3ItemSize));

    sim::Reset();
    // The last argument ties the failure to 0x402, so the read of 0x403 still succeeds.
    sim::FailNext("GetDeviceInfoFromORVX", -201, 1, 0x402);
    ExpectMessageBox();
    ExpectModal(PickApplyTargets({"Failing", "Wide"}, CApplytoOthersTreeDlg::SCOPE_ALL_PAGES, "reader-apply-all-picker.png"));
    orvex->ApplyToOthers();
    EXPECT_EQ(sim::CallCount("SetDeviceInfoToORVX"), 1) << "the failing target is not written";
    // One read for each target, the failing one included; the source is not read again.
    EXPECT_EQ(sim::CallCount("GetDeviceInfoFromORVX"), 2);
    const auto wide = Held(0x403);
    EXPECT_EQ(wide->wiegand[0], 26);
    EXPECT_EQ(wide->display[0], 3);
    EXPECT_EQ(wide->opMode[0], orvex->GetDeviceInfo()->opMode[0]);
    EXPECT_EQ(wide->network[20], 192);
    EXPECT_EQ(wide->nTAMode, 4u);
    ASSERT_EQ(wide->list3.GetCount(), 1);

    // The source no longer shows connected: nothing is read or written.
    (*frame)->SetDeviceIcon(-201, 0x401);
    sim::Reset();
    ExpectMessageBox();
    ExpectModal(PickApplyTargets({"Failing", "Wide"}, CApplytoOthersTreeDlg::SCOPE_ALL_PAGES));
    orvex->ApplyToOthers();
    EXPECT_EQ(sim::CallCount("GetDeviceInfoFromORVX"), 0);
    // 1026 is 0x402, the first target picked. The message names the target although it is the
    // source, 0x401, that lost its connection.
    EXPECT_EQ(StatusText(), "Fail to write parameters to Device[ID:1026]");
}

TEST_F(FirstGeneration, ANewcomerRenamesAnOrvexAndCopiesItOntoTheOther)
{
    SeedDevice(kNetOrvex, MODEL_ORVEX, "1002[192.168.1.102]", 0, false, "ORVX-MR");
    SeedDevice(kDeviceIdMarkerBits | 1012, MODEL_ORVEX, "1012[192.168.1.112]", 0, false, "ORVX-MR");
    SeedDevice(kDeviceIdMarkerBits | 1013, MODEL_SELKA, "1013[192.168.1.113]", 0, false, "SLK-R");
    OpenDeviceMode();
    (*frame)->SetSize(1100, 720);
    // The window is shown only when screenshots are wanted; the checks below do not depend on it.
    if (!ScreenshotFolder().empty()) {
        (*frame)->Show();
        (*frame)->m_pDeviceTree->ExpandAll();
    }
    CReaderInfoBasic* orvex = Select(kNetOrvex);
    ASSERT_NE(orvex, nullptr);
    orvex->m_editName->SetValue("Warehouse gate");
    orvex->OnApply();
    // Apply must also carry the new name into the device list, not just to the reader.
    EXPECT_EQ(RecordTextOf(TheApp().FindDevice(kNetOrvex)->szName), "Warehouse gate");
    if (!ScreenshotFolder().empty())
        SaveScreenshot(frame->frame.get(), "reader-container-orvex-applied.png");

    // The status window names the target while it is written.
    sim::Reset();
    ExpectMessageBox();
    ExpectModal(PickApplyTargets({"1012[192.168.1.112]"}, CApplytoOthersTreeDlg::SCOPE_ALL_PAGES));
    orvex->ApplyToOthers();
    // The id appears without its marker bits, as plain 1012. The text still standing at the end
    // also shows that no failure message replaced it.
    EXPECT_EQ(StatusText(), "Writing parameters to Device[ID:1012]");
    EXPECT_EQ(sim::CallCount("SetDeviceInfoToORVX"), 1);
    EXPECT_EQ(sim::CallCount("GetDeviceInfoFromSLK"), 0) << "the Selka is of another model";
}

} // namespace

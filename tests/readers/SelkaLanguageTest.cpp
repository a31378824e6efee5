// The Selka's Display tab beyond its output signals: the display language in
// the reader's system record, the resource file sent with Apply, the restart
// offer after a language change, and what Apply to Others leaves behind.

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "app/records/ops/FleetOps.h"
#include "devices/ApplytoOthersTreeDlg.h"
#include "readers/container/ReaderInfoBasic.h"
#include "readers/container/ReaderPage.h"
#include "readers/pages/ReaderPages.h"
#include "readers/pages/language/SelkaLanguagePage.h"
#include "shell/StatusPopups.h"
#include "tests/devices/DeviceTesting.h"
#include "tests/readers/ReaderTesting.h"
#include "tests/support/TempDir.h"

using namespace ostrel::test;
using namespace ostrel::readers;

namespace {

// Compared whole with the text of the message box that came up, so even the mixed line breaks,
// \r\n followed by \n, have to match.
constexpr char kRestartQuestion[] = "Restart Device to change language.\r\n\nDo you want to restart Device now?";
constexpr int kDisplayTab = 5; // the Selka's tabs: Operation Mode, Fingerprint, Network, Input, Output, Display
constexpr uint8_t kSignalMark = 0x6C;

// Stands for the output-signal editor: binds while the container holds the
// record, marks the display section when its controls are committed, and
// counts the writes of the display section alone.
class CSignalStandIn : public CReaderPage {
public:
    using CReaderPage::CReaderPage;
    // Static because the page is built by the registered factory and the tests hold no pointer to
    // it. It outlives each test, so SetUp and every round of the Apply to Others test set it back
    // to 0; sim::Reset does not touch it.
    static inline int s_singleWrites = 0;

    // Binds to the reader only if the container has its record. Otherwise the id becomes -1, which
    // no uint32_t equals once widened to int64_t, so a later SaveToRecord refuses whatever id it
    // is given.
    int ShowDevice(uint32_t id) override
    {
        m_nDeviceID = GetContainer().GetDeviceInfoSLK() ? static_cast<int64_t>(id) : -1;
        return m_nDeviceID >= 0;
    }
    // Refuses when the page is bound to another reader or the record has gone since ShowDevice.
    // The mark goes into the container's record only; it is up to the container to send it to the
    // reader.
    bool SaveToRecord(uint32_t id) override
    {
        DeviceInfoSLK* record = GetContainer().GetDeviceInfoSLK();
        if (m_nDeviceID != static_cast<int64_t>(id) || !record)
            return false;
        record->display[0] = kSignalMark;
        return true;
    }
    // Reports success without sending anything. A write of the single section therefore leaves no
    // trace on the target, and the counter is the only evidence that it was asked for.
    int WriteToDevice(uint32_t, int mode) override
    {
        if (mode == 1)
            ++s_singleWrites;
        return 0;
    }
};

// Tests seed their readers first, call OpenDeviceMode to start the frame, then reach the page
// through ShowSelka. What a page wrote is checked through the Held... helpers, which ask the
// simulated reader itself and not the page or its container.
class SelkaLanguage : public DeviceWindows {
protected:
    // Holds the resource files for the whole test. They have to stay on disk after being chosen,
    // because the page keeps the path and the file is opened again at Apply.
    TempDir dir;

    void SetUp() override
    {
        DeviceWindows::SetUp();
        RegisterReaderViews();
        CSignalStandIn::s_singleWrites = 0;
        RegisterReaderPage(kKindDisplay, [](wxWindow* parent, CReaderInfoBasic& container) -> CReaderPage* {
            return new CSignalStandIn(parent, container, kKindDisplay);
        });
        RegisterSelkaLanguagePage();
    }
    void TearDown() override
    {
        // The frame goes first, taking its pages with it, while the page registrations and the
        // base fixture's surroundings still exist.
        frame.reset();
        ClearReaderPages();
        DeviceWindows::TearDown();
    }
    // The tab index is set before any reader is selected, so the container opened by the selection
    // comes up on the Display tab. A failed ASSERT_TRUE leaves only this helper; the calling test
    // runs on.
    void OpenDeviceMode()
    {
        StartFrame();
        ASSERT_TRUE((*frame)->GetShortcutBar()->ClickItem(kItemDevice));
        (*frame)->m_nTabIndex = kDisplayTab;
    }
    std::string StatusText() const { return (*frame)->m_pMessageDlg->m_strMessage.utf8_string(); }
    // Selects the reader in the tree and answers its Display page.
    CSLKLanguagePage* ShowSelka(uint32_t id)
    {
        CReaderInfoBasic* container = SelectReader(id);
        if (!container)
            return nullptr;
        // A page of another type gives null here and records a failure. Callers still have to
        // check the pointer, since EXPECT_NE does not stop the test.
        auto* page = dynamic_cast<CSLKLanguagePage*>(container->PageOfKind(kKindDisplay));
        EXPECT_NE(page, nullptr);
        return page;
    }
    static CReaderInfoBasic& ContainerOf(CSLKLanguagePage* page) { return page->GetContainer(); }

    // The reader's system record: every byte but the language a pattern of its own.
    static void HoldSystemRecord(uint32_t id, int32_t language)
    {
        DeviceSysInfo info;
        // Fill first, language second: the other way round the pattern would overwrite the
        // language. The write goes through the same operation as the page's own, so a test that
        // counts those calls has to reset the simulator after it.
        std::memset(&info, 0xA5, sizeof info);
        info.nLanguage = language;
        ASSERT_EQ(OSTREL_CALL(Fleet, SetDeviceSysInfoToSLK, TheApp().FindDevice(id), &info), 0);
    }
    static DeviceSysInfo HeldSystemRecord(uint32_t id)
    {
        DeviceSysInfo info{};
        EXPECT_EQ(OSTREL_CALL(Fleet, GetDeviceSysInfoFromSLK, TheApp().FindDevice(id), &info), 0);
        return info;
    }
    static uint8_t HeldSignalByte(uint32_t id)
    {
        // Reads the record back from the reader rather than taking the container's copy, which
        // carries the mark as soon as the controls are committed, whether or not the sending
        // succeeds.
        auto info = std::make_unique<DeviceInfoSLK>();
        EXPECT_EQ(OSTREL_CALL(Fleet, GetDeviceInfoFromSLK, TheApp().FindDevice(id), info.get()), 0);
        return info->display[0];
    }
    static std::string HeldResourceFile(uint32_t id)
    {
        // The result of the read is not looked at: the tests take an empty string as "no file has
        // arrived".
        std::string data;
        sim::ReadSection(id, sim::kSectionResourceFile, data);
        return data;
    }
    std::string Bytes(const std::string& name, size_t size)
    {
        const std::string path = dir.File(name);
        // The stream is a temporary, closed at the end of this statement, so the file has its full
        // size on disk before the path is handed out.
        std::ofstream(path, std::ios::binary) << std::string(size, 'r');
        return path;
    }
    static void Pick(CSLKLanguagePage* page, int language)
    {
        // Turns the language value into its row in the list. In these tests English is row 0 and
        // Custom is row 1.
        page->m_comboLanguage->SetSelection(FindChoiceRow(language::LanguageRows(), language));
    }
};

// Exercises the fleet operations directly, without the page, to pin down the simulator's behaviour
// that the page tests build on.
TEST_F(SelkaLanguage, TheSelkaKeepsItsSystemRecordAndTakesAResourceFileAlone)
{
    SeedDevice(0x601, MODEL_SELKA, "Hall", 0, false, "SLK-R");
    SeedDevice(0x602, MODEL_ORVEX, "Lab", 0, false, "ORVX-M");
    OpenDeviceMode();
    DeviceListItem* selka = TheApp().FindDevice(0x601);
    DeviceListItem* orvex = TheApp().FindDevice(0x602);
    ASSERT_NE(selka, nullptr);
    ASSERT_NE(orvex, nullptr);

    DeviceSysInfo info{};
    ASSERT_EQ(OSTREL_CALL(Fleet, GetDeviceSysInfoFromSLK, selka, &info), 0);
    EXPECT_EQ(info.nLanguage, SYSINFO_LANGUAGE_ENGLISH) << "out of the factory";
    // The other model has no system record, which is answered with its own code and not with an
    // empty record.
    EXPECT_EQ(OSTREL_CALL(Fleet, GetDeviceSysInfoFromSLK, orvex, &info), sim::kNoSuchSection);
    HoldSystemRecord(0x601, 7);
    EXPECT_EQ(HeldSystemRecord(0x601).nLanguage, 7);
    EXPECT_EQ(HeldSystemRecord(0x601).tail[0], 0xA5);

    ResourceFileRecord file{};
    file.nKind = 2;
    const std::string path = Bytes("hall.slk_rc", 100);
    std::strcpy(file.szPath, path.c_str());
    ResourceConfig settings{};
    // The same file is refused when a settings record comes with it, and accepted further down
    // when it comes alone. With neither of them the call has to answer a negative code.
    EXPECT_EQ(OSTREL_CALL(Fleet, UpdateResourceConfigToDevice, selka, &settings, &file, nullptr, nullptr),
              sim::kNoSuchSection);
    EXPECT_LT(OSTREL_CALL(Fleet, UpdateResourceConfigToDevice, selka, nullptr, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(OSTREL_CALL(Fleet, UpdateResourceConfigToDevice, selka, nullptr, &file, nullptr, nullptr), 0);
    // rfind with position 0 tests for a prefix. The held text starts with kind, bare file name and
    // size, separated by tabs, so the folder is dropped; whatever follows the last tab is not
    // compared.
    EXPECT_EQ(HeldResourceFile(0x601).rfind("2\thall.slk_rc\t100\t", 0), 0u) << HeldResourceFile(0x601);
    EXPECT_EQ(OSTREL_CALL(Fleet, UpdateResourceConfigToDevice, orvex, nullptr, &file, nullptr, nullptr),
              sim::kNoSuchSection);
}

TEST_F(SelkaLanguage, TheLanguageIsChangedAndWrittenOnlyAfterTheReaderReportedIt)
{
    struct Case {
        const char* name;
        int32_t held;     // the language the reader holds
        bool readFails;
        int32_t pick;     // the row the operator picks, 0: none
        bool listEnabled;
        // The selected row, or -1 when none is selected, either because the read failed or because
        // the language held has no row.
        int shownRow;     // after the read
        bool written;     // Apply writes the picked language and offers the restart
    };
    // Language 3 has no row: the list shows -1 but stays enabled. With nothing picked, Apply must
    // leave the 3 alone; with English picked, it writes English. After a failed read even a picked
    // Custom is not written, because the page never learned what the reader holds.
    const Case cases[] = {
        {"failed read", SYSINFO_LANGUAGE_ENGLISH, true, SYSINFO_LANGUAGE_CUSTOM, false, -1, false},
        {"language 3, nothing picked", 3, false, 0, true, -1, false},
        {"language 3, English picked", 3, false, SYSINFO_LANGUAGE_ENGLISH, true, -1, true},
        {"Custom kept", SYSINFO_LANGUAGE_CUSTOM, false, 0, true, 1, false},
        {"English to Custom", SYSINFO_LANGUAGE_ENGLISH, false, SYSINFO_LANGUAGE_CUSTOM, true, 0, true},
    };
    uint32_t id = 0x700;
    for (const Case& c : cases)
        SeedDevice(++id, MODEL_SELKA, c.name, 0, false, "SLK-R");
    OpenDeviceMode();

    // Starts again from the same base, so each case meets the reader seeded for it: 0x701 for the
    // first, 0x705 for the last.
    id = 0x700;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        HoldSystemRecord(id, c.held);
        // The failure is armed after the reset and before the selection, because selecting the
        // reader is what reads its record. The records held by the reader survive the reset.
        sim::Reset();
        if (c.readFails)
            sim::FailNext("GetDeviceSysInfoFromSLK", -201, 1, id);
        CSLKLanguagePage* page = ShowSelka(id);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->m_nDeviceID, id);
        EXPECT_EQ(page->SysInfoRead(), !c.readFails);
        EXPECT_EQ(page->m_comboLanguage->IsThisEnabled(), c.listEnabled);
        EXPECT_EQ(page->m_comboLanguage->GetSelection(), c.shownRow);
        EXPECT_TRUE(page->m_btnResourceFile->IsThisEnabled());
        if (c.readFails) {
            EXPECT_EQ(StatusText(), "Fail to read parameters from Device[ID:" + std::to_string(id) + "]");
        }
        EXPECT_EQ(sim::GetControl(id), 1) << "the control gate closed again";
        if (c.pick)
            Pick(page, c.pick);

        // Leaves only the calls made by Apply to be counted. The message box is expected only in
        // cases that write, and the texts compared below show that no other one came up.
        sim::Reset();
        ClearModals();
        if (c.written)
            ExpectMessageBox(wxID_NO);
        ContainerOf(page).OnApply();
        EXPECT_EQ(sim::CallCount("SetDeviceSysInfoToSLK"), c.written ? 1 : 0);
        EXPECT_EQ(MessageTexts(), c.written ? std::vector<std::string>{kRestartQuestion} : std::vector<std::string>{});
        const DeviceSysInfo held = HeldSystemRecord(id);
        EXPECT_EQ(held.nLanguage, c.written ? c.pick : c.held);
        EXPECT_EQ(held.head[0], 0xA5) << "the reader's other bytes go back as read";
        EXPECT_EQ(held.tail[123], 0xA5);
        EXPECT_EQ(HeldSignalByte(id), kSignalMark) << "the output signals go with Apply";
        EXPECT_EQ(sim::GetControl(id), 1);
    }
}

// The limit is 512 * 1024 = 524288 bytes: that size is accepted and 524289 refused. It is checked
// twice, when the file is chosen and again when it is sent.
TEST_F(SelkaLanguage, TheResourceFileHoldsTo512KBAndGoesWithApply)
{
    SeedDevice(0x801, MODEL_SELKA, "Hall", 0, false, "SLK-R");
    OpenDeviceMode();
    CSLKLanguagePage* page = ShowSelka(0x801);
    ASSERT_NE(page, nullptr);

    struct Case {
        const char* name;
        std::string path;
        const char* refusal; // null: accepted
    };
    // A file name holds at most 255 bytes: the path grows through a long folder.
    const std::string longFolder(200, 'd');
    // Has to exist before Bytes writes into it, since a file stream creates no folders.
    std::filesystem::create_directory(dir.File(longFolder));
    // Below the temporary folder this alone makes 200 + 1 + 60 + 7 = 268 characters, beyond the
    // 255 of the slot, while each single name stays within what a file system takes.
    const std::string longName = longFolder + "/" + std::string(60, 'p') + ".slk_rc";
    // The accepted file comes last: the refused cases expect the page to hold no path, and the
    // steps after the loop go on with custom.slk_rc.
    const Case cases[] = {
        {"one byte over", Bytes("over.slk_rc", 524289), "The size of the selected file is bigger than 512KB"},
        {"missing", dir.File("gone.slk_rc"), "Cannot open selected file"},
        {"a folder", dir.File(""), "Cannot open selected file"},
        {"path beyond its slot", Bytes(longName, 10),
         "The path of the selected file is too long for the reader (at most 255 bytes)."},
        {"exactly the limit", Bytes("custom.slk_rc", 524288), nullptr},
    };
    // The status text is emptied for each case. Two neighbouring cases expect the same text, so a
    // leftover could otherwise pass for a new message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (*frame)->m_pMessageDlg->m_strMessage.clear();
        EXPECT_EQ(page->UseResourceFile(wxString::FromUTF8(c.path)), c.refusal == nullptr);
        if (c.refusal) {
            EXPECT_EQ(StatusText(), c.refusal);
            EXPECT_TRUE((*frame)->IsTimerArmed(kTimerMessage)) << "shown for a while, then hidden";
            EXPECT_TRUE(page->ResourcePath().empty());
            EXPECT_TRUE(page->m_editResourceFile->GetValue().empty());
        }
    }
    // The field shows the bare name, while ResourcePath keeps the full path that the steps below
    // open and resize.
    EXPECT_EQ(page->m_editResourceFile->GetValue(), "custom.slk_rc");
    if (!ScreenshotFolder().empty()) {
        (*frame)->SetSize(1100, 720);
        (*frame)->Show();
        SaveScreenshot(frame->frame.get(), "selka-display-language.png");
    }

    // "..." asks for a resource file; Cancel changes nothing.
    const std::string chosen = page->ResourcePath();
    std::string wildcard;
    // The handler runs while the button press below is being processed, so capturing the local by
    // reference is fine. If a dialog of another type came up, wildcard would stay empty and the
    // comparison would fail.
    ExpectModal([&](wxDialog* shown) -> int {
        if (auto* dialog = dynamic_cast<wxFileDialog*>(shown))
            wildcard = dialog->GetWildcard().utf8_string();
        return wxID_CANCEL;
    });
    wxCommandEvent press(wxEVT_BUTTON, page->m_btnResourceFile->GetId());
    press.SetEventObject(page->m_btnResourceFile);
    page->m_btnResourceFile->GetEventHandler()->ProcessEvent(press);
    EXPECT_EQ(wildcard, "*.slk_rc|*.slk_rc");
    EXPECT_EQ(page->ResourcePath(), chosen);
    EXPECT_EQ(page->m_editResourceFile->GetValue(), "custom.slk_rc");

    // The library opens the file itself: one grown past the limit since it was chosen is refused.
    std::ofstream(chosen, std::ios::binary | std::ios::app) << 'r';
    sim::Reset();
    ContainerOf(page).OnApply();
    // 2049 is 0x801, as the message gives the id in decimal.
    EXPECT_EQ(StatusText(), "Fail to write parameters to Device[ID:2049]");
    EXPECT_EQ(page->ResourcePath(), chosen) << "kept for the next Apply";
    EXPECT_TRUE(HeldResourceFile(0x801).empty());
    EXPECT_NE(HeldSignalByte(0x801), kSignalMark) << "a failed upload leaves the display section out";

    // Cuts the added byte off again. The path was kept after the failure, so the next Apply
    // succeeds without the file being chosen anew.
    std::filesystem::resize_file(chosen, 524288);
    sim::Reset();
    ContainerOf(page).OnApply();
    EXPECT_EQ(HeldResourceFile(0x801).rfind("2\tcustom.slk_rc\t524288\t", 0), 0u) << HeldResourceFile(0x801);
    EXPECT_TRUE(page->ResourcePath().empty()) << "sent once";
    EXPECT_TRUE(page->m_editResourceFile->GetValue().empty());
    EXPECT_EQ(HeldSignalByte(0x801), kSignalMark);
    EXPECT_EQ(sim::CallCount("SetDeviceSysInfoToSLK"), 0) << "the language did not change";
    EXPECT_TRUE(MessageTexts().empty()) << "no restart offer";
}

TEST_F(SelkaLanguage, ALanguageChangeOffersARestart)
{
    SeedDevice(0x901, MODEL_SELKA, "Hall", 0, false, "SLK-R");
    OpenDeviceMode();
    CSLKLanguagePage* page = ShowSelka(0x901);
    ASSERT_NE(page, nullptr);

    struct Case {
        const char* name;
        int answer;
        const char* failing; // the operation that fails, or null
        int resets;          // restarts the reader makes
        int resetCalls;
        bool resetFailureShown;
    };
    // The last two cases tell the two steps after Yes apart. The reader's status is asked first;
    // if that fails, no reset is sent and no reset failure is shown. If the status comes but the
    // reset fails, the call is counted, the reader does not restart and the message appears.
    const Case cases[] = {
        {"Yes", wxID_YES, nullptr, 1, 1, false},
        {"No", wxID_NO, nullptr, 0, 0, false},
        {"Yes, the reset fails", wxID_YES, "ExecuteResetToDevice", 0, 1, true},
        {"Yes, the reader does not answer", wxID_YES, "GetDeviceStatusFromDevice", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reads the reader again, so that the remembered language is the one stored by the case
        // before.
        ContainerOf(page).LoadDevice(0x901);
        // Picks whichever of the two languages is not held, so every case is a real change on the
        // same reader. From the factory's English the cases store Custom, English, Custom and
        // English.
        const int32_t other = page->RememberedLanguage() == SYSINFO_LANGUAGE_ENGLISH ? SYSINFO_LANGUAGE_CUSTOM
                                                                                      : SYSINFO_LANGUAGE_ENGLISH;
        Pick(page, other);
        sim::Reset();
        // Taken before Apply so that the difference below counts the restarts of this case alone.
        const int restarts = sim::ReaderRestarts(0x901);
        if (c.failing)
            sim::FailNext(c.failing, -201);
        // Comes before ExpectMessageBox, as it clears the dialogs of the case before; the
        // comparison below wants exactly one text.
        ClearModals();
        (*frame)->m_pMessageDlg->m_strMessage.clear();
        ExpectMessageBox(c.answer);
        ContainerOf(page).OnApply();
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{kRestartQuestion});
        EXPECT_EQ(HeldSystemRecord(0x901).nLanguage, other) << "stored whatever the answer";
        EXPECT_EQ(sim::ReaderRestarts(0x901) - restarts, c.resets);
        EXPECT_EQ(sim::CallCount("ExecuteResetToDevice"), c.resetCalls);
        EXPECT_EQ(sim::CallCount("GetDeviceStatusFromDevice"), c.answer == wxID_YES ? 1 : 0);
        // Compares two truth values, so the message has to appear in the one case that expects it
        // and be absent in the others.
        EXPECT_EQ(StatusText() == "Fail to reset device", c.resetFailureShown) << StatusText();
    }
}

TEST_F(SelkaLanguage, ApplyToOthersCarriesNeitherTheLanguageNorTheResourceFile)
{
    SeedDevice(0xA01, MODEL_SELKA, "Source", 0, false, "SLK-R");
    SeedDevice(0xA02, MODEL_SELKA, "Target", 0, false, "SLK-R");
    OpenDeviceMode();
    CSLKLanguagePage* page = ShowSelka(0xA01);
    ASSERT_NE(page, nullptr);
    // Language and file are both left pending on the source, never applied, so either of them
    // would show up on the target if the copy took it along.
    Pick(page, SYSINFO_LANGUAGE_CUSTOM);
    ASSERT_TRUE(page->UseResourceFile(wxString::FromUTF8(Bytes("source.slk_rc", 64))));

    for (int scope : {CApplytoOthersTreeDlg::SCOPE_CURRENT_PAGE, CApplytoOthersTreeDlg::SCOPE_ALL_PAGES}) {
        SCOPED_TRACE(scope);
        sim::Reset();
        CSignalStandIn::s_singleWrites = 0;
        ExpectMessageBox();
        ExpectModal(PickApplyTargets({"Target"}, scope));
        ContainerOf(page).ApplyToOthers();
        if (scope == CApplytoOthersTreeDlg::SCOPE_ALL_PAGES)
            EXPECT_EQ(HeldSignalByte(0xA02), kSignalMark) << "the output signals are carried";
        else
            EXPECT_EQ(CSignalStandIn::s_singleWrites, 1) << "the output signals are carried";
        EXPECT_EQ(sim::CallCount("SetDeviceSysInfoToSLK"), 0);
        EXPECT_EQ(sim::CallCount("UpdateResourceConfigToDevice"), 0);
        EXPECT_EQ(HeldSystemRecord(0xA02).nLanguage, SYSINFO_LANGUAGE_ENGLISH);
        EXPECT_EQ(HeldSystemRecord(0xA01).nLanguage, SYSINFO_LANGUAGE_ENGLISH);
        EXPECT_TRUE(HeldResourceFile(0xA02).empty());
        EXPECT_FALSE(page->ResourcePath().empty()) << "still chosen for this reader's own Apply";
        EXPECT_EQ(page->m_comboLanguage->GetSelection(), 1);
    }
}

TEST_F(SelkaLanguage, ANewcomerSwitchesASimulatedSelkaToItsCustomLanguageAndRestartsIt)
{
    // The console's own pages, as the frame registers them.
    ClearReaderPages();
    RegisterReaderPageKinds();
    // The marker bits belong to the id, so every later lookup has to use the same combined value;
    // 1013 alone would name another reader.
    SeedDevice(kDeviceIdMarkerBits | 1013, MODEL_SELKA, "1013[192.168.1.113]", 0, false, "SLK-R");
    OpenDeviceMode();
    (*frame)->SetSize(1100, 720);
    if (!ScreenshotFolder().empty())
        (*frame)->Show();
    CSLKLanguagePage* page = ShowSelka(kDeviceIdMarkerBits | 1013);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_comboLanguage->GetStringSelection(), "English");
    Pick(page, SYSINFO_LANGUAGE_CUSTOM);
    ASSERT_TRUE(page->UseResourceFile(wxString::FromUTF8(Bytes("lobby.slk_rc", 4096))));
    if (!ScreenshotFolder().empty())
        SaveScreenshot(frame->frame.get(), "selka-display-language-newcomer.png");

    sim::Reset();
    ExpectMessageBox(wxID_YES);
    ContainerOf(page).OnApply();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{kRestartQuestion});
    EXPECT_EQ(HeldSystemRecord(kDeviceIdMarkerBits | 1013).nLanguage, SYSINFO_LANGUAGE_CUSTOM);
    EXPECT_EQ(HeldResourceFile(kDeviceIdMarkerBits | 1013).rfind("2\tlobby.slk_rc\t4096\t", 0), 0u);
    // Compared as a plain total, since this reader is restarted by this one Apply only.
    EXPECT_EQ(sim::ReaderRestarts(kDeviceIdMarkerBits | 1013), 1);
}

} // namespace

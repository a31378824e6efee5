// The reader containers: one framework driven by the model table, the header
// a load fills from the server's copy and the reader's own record, the tabs and
// the one remembered tab index, the rights gate, and the common parts of Apply
// (the rename) and Apply to Others (the picker, the loop and the control gate).

#include <functional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "devices/ApplytoOthersTreeDlg.h"
#include "readers/container/ReaderInfoBasic.h"
#include "readers/container/ReaderPage.h"
#include "shell/StatusPopups.h"
#include "tests/devices/DeviceTesting.h"

using namespace ostrel::test;
using namespace ostrel::readers;
using ostrel::shell::FramePage;

namespace {

// What the pages of a kind built for the test were asked, in order.
struct PageCall {
    std::string op;
    uint32_t a;
    uint32_t b;
    bool operator==(const PageCall&) const = default;
};
std::vector<PageCall> g_pageCalls;

std::ostream& operator<<(std::ostream& out, const PageCall& call)
{
    return out << call.op << "(" << call.a << ", " << call.b << ")";
}

// A page of a kind the console does not build yet, standing for one that does:
// it shows what its container asks of it.
class CRecordingPage : public CReaderPage {
public:
    using CReaderPage::CReaderPage;
    int ShowDevice(uint32_t id) override
    {
        m_nDeviceID = id;
        g_pageCalls.push_back({"ShowDevice", id, 0});
        return 1;
    }
    int ReadFromDevice(uint32_t id) override
    {
        m_nDeviceID = id;
        g_pageCalls.push_back({"ReadFromDevice", id, 0});
        return 0;
    }
    int WriteToDevice(uint32_t id, int mode) override
    {
        g_pageCalls.push_back({"WriteToDevice", id, static_cast<uint32_t>(mode)});
        return 0;
    }
    int ApplyToDevice(uint32_t source, uint32_t target) override
    {
        g_pageCalls.push_back({"ApplyToDevice", source, target});
        return 0;
    }
    void OnAdd() override { g_pageCalls.push_back({"Add", static_cast<uint32_t>(GetKind()), 0}); }
    void OnModify() override { g_pageCalls.push_back({"Modify", static_cast<uint32_t>(GetKind()), 0}); }
    void OnDelete() override { g_pageCalls.push_back({"Delete", static_cast<uint32_t>(GetKind()), 0}); }
};

void RegisterRecordingPage(ReaderPageKind kind)
{
    RegisterReaderPage(kind, [kind](wxWindow* parent, CReaderInfoBasic& container) -> CReaderPage* {
        return new CRecordingPage(parent, container, kind);
    });
}

// Answers the Apply to Others picker: checks every reader it offers but the
// source and presses OK; `offered` gets the readers' labels in tree order.
std::function<int(wxDialog*)> CheckAllBut(const std::string& source, int filterKind,
                                          std::vector<std::string>* offered = nullptr)
{
    return [=](wxDialog* shown) -> int {
        auto* picker = dynamic_cast<CApplytoOthersTreeDlg*>(shown);
        EXPECT_NE(picker, nullptr);
        if (!picker)
            return wxID_CANCEL;
        EXPECT_EQ(picker->m_nFilterKind, filterKind);
        picker->OnInitDialog(); // the hook answers before the dialog initialises itself
        const wxTreeItemId root = picker->m_treeDevice->GetRootItem();
        wxTreeItemIdValue cookie;
        for (auto item = picker->m_treeDevice->GetFirstChild(root, cookie); item.IsOk();
             item = picker->m_treeDevice->GetNextChild(root, cookie)) {
            const std::string label = picker->m_treeDevice->GetItemText(item).utf8_string();
            if (offered)
                offered->push_back(label);
            if (label != source)
                picker->ClickTreeItem(item, true);
        }
        wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
        picker->OnOK(press);
        return picker->GetReturnCode();
    };
}

class ReaderContainers : public DeviceWindows {
protected:
    void SetUp() override
    {
        DeviceWindows::SetUp();
        RegisterReaderViews();
        g_pageCalls.clear();
    }
    void TearDown() override
    {
        frame.reset();
        ClearReaderPages();
        DeviceWindows::TearDown();
    }

    // A registered reader named by its number, with a model text.
    static void AddReader(uint32_t id, uint32_t model, const char* modelText, uint32_t host = 0)
    {
        SeedDevice(id, model, std::to_string(id), host, false, modelText);
    }

    void OpenDeviceMode()
    {
        StartFrame();
        ASSERT_TRUE((*frame)->GetShortcutBar()->ClickItem(kItemDevice));
    }
    // Selects the reader's item in the Device tree, as the operator's click does.
    CReaderInfoBasic* Select(uint32_t id)
    {
        for (const TreeItemData* record : (*frame)->m_listDevices.Items<TreeItemData>())
            if (record->nItemID == id && record->hTreeItem) {
                const wxTreeItemId item(record->hTreeItem);
                (*frame)->m_pDeviceTree->EnsureVisible(item);
                (*frame)->m_pDeviceTree->SelectItem(item);
                return dynamic_cast<CReaderInfoBasic*>((*frame)->GetView((*frame)->m_nPageIndex));
            }
        ADD_FAILURE() << "no tree item of " << id;
        return nullptr;
    }
    static std::string Tabs(const CReaderInfoBasic& container)
    {
        std::string tabs;
        for (int i = 0; i < container.GetTabCount(); ++i)
            tabs += (i ? "|" : "") + container.m_wndTab->GetPageText(static_cast<size_t>(i)).utf8_string();
        return tabs;
    }
    std::string StatusText() const { return (*frame)->m_pMessageDlg->m_strMessage.utf8_string(); }
    static ReaderBasicInfo ServerCopy(uint32_t id)
    {
        ReaderBasicInfo info{};
        EXPECT_EQ(OSTREL_CALL(Fleet, SelectReaderBasicInfo, id, &info), 0);
        return info;
    }
    std::string TreeLabel(uint32_t id) const
    {
        for (const TreeItemData* record : (*frame)->m_listDevices.Items<TreeItemData>())
            if (record->nItemID == id && record->hTreeItem)
                return (*frame)->m_pDeviceTree->GetItemText(wxTreeItemId(record->hTreeItem)).utf8_string();
        return {};
    }
};

TEST_F(ReaderContainers, EachModelShowsItsContainerWithItsTabsAndHeader)
{
    // The string table's "T && A" shows as "T & A".
    constexpr char kOrvexTabs[] = "Operation Mode|Fingerprint|Network|Input|Output|Display/Sound|Wiegand";
    constexpr char kWenloTabs[] = "Operation Mode|Network|Input|Output|Display/Sound|T & A|Wiegand";
    struct Case {
        uint32_t id;
        uint32_t model;
        int page;
        const char* className;
        int filterKind;
        const char* tabs;
        const char* modelText;
        const char* type;
        uint32_t host = 0;
    };
    const Case cases[] = {
        {801, MODEL_KAVIO, ostrel::shell::kPageKavio, "CKVOReaderInfoBasic", 4,
         "Operation Mode|Fingerprint|Network|Input|Output|Display/Sound|T & A|Wiegand", "KVO-M", "KVO-M"},
        {802, MODEL_ORVEX, ostrel::shell::kPageOrvex, "CORXReaderInfoBasic", 3, kOrvexTabs, "ORVX-M", "NKR-ZQORVMF-WQ"},
        {803, MODEL_SELKA, ostrel::shell::kPageSelka, "CSLKReaderInfoBasic", 5, kOrvexTabs, "SLK-R", "NKR-ZQSR-WQ"},
        {804, MODEL_WENLO, ostrel::shell::kPageWenlo, "CWenloReaderInfoBasic", 6, kWenloTabs, "WNL-R", "WNL-R"},
        {805, MODEL_TARVO, ostrel::shell::kPageTarvo, "CTRVReaderInfoBasic", 8,
         "Operation Mode|Fingerprint|Camera|Network|Input|Output|Display/Sound|T & A|Wiegand", "TRV-M", "TRV-M"},
        {806, MODEL_ULVAN, ostrel::shell::kPageUlvan, "CULVReaderInfoBasic", 9,
         "Operation Mode|Camera|Network|Input|Output|Display/Sound|T & A|Wiegand", "ULV-F", "ULV-F"},
        {807, MODEL_LUNET, ostrel::shell::kPageLunet, "CLNTReaderInfoBasic", 10,
         "Operation Mode|Fingerprint|Camera|Network|Interphone|Input|Output|Display/Sound|T & A|Wiegand", "LNT-M",
         "LNT-M"},
        {808, MODEL_YARROW, ostrel::shell::kPageYarrow, "CYarrowReaderInfoBasic", 13, kWenloTabs, "YRW-R", "YRW-R"},
        {809, MODEL_VIMRA, ostrel::shell::kPageVimra, "CVMRReaderInfoBasic", 15,
         "Operation Mode|Face|Camera|Network|Interphone|Input|Output|Display/Sound|T & A|Wiegand", "VMR-F", "VMR-F"},
        {810, MODEL_RUNDO, ostrel::shell::kPageRundo, "CRNDReaderInfoBasic", 16,
         "Operation Mode|Fingerprint|Network|Input|Output|Display/Sound|T & A|Wiegand", "RND-R", "RND-R"},
        {(807u << 4) | 14, MODEL_RF_READER, ostrel::shell::kPageRfReader, "CRFReaderInfoBasic", 0, "Input|Output", "RF",
         "RF", 807},
    };
    for (const Case& c : cases)
        AddReader(c.id, c.model, c.modelText, c.host);
    OpenDeviceMode();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        CReaderInfoBasic* container = Select(c.id);
        ASSERT_NE(container, nullptr);
        EXPECT_EQ((*frame)->m_nPageIndex, c.page);
        EXPECT_EQ(container->GetName(), c.className);
        EXPECT_EQ(container->GetModel().filterKind, c.filterKind);
        EXPECT_EQ(Tabs(*container), c.tabs);
        EXPECT_EQ(container->m_editName->GetValue(), std::to_string(c.id));
        EXPECT_EQ(container->m_editID->GetValue(), std::to_string(c.id));
        EXPECT_EQ(container->m_editFirmware->GetValue(), sim::ReaderFirmware(c.model));
        EXPECT_EQ(container->m_editType->GetValue(), c.type);
        // Until their issues land, every tab holds a page that says it is not built.
        for (int i = 0; i < container->GetTabCount(); ++i) {
            auto* page = dynamic_cast<CReaderPlaceholderPage*>(container->m_wndTab->GetPage(static_cast<size_t>(i)));
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->GetId(), CReaderInfoBasic::IDC_FIRST_PAGE + i);
            EXPECT_NE(page->GetNotice().Find("is not built yet"), wxNOT_FOUND);
        }
        EXPECT_EQ(container->m_btnApplyToOthers->IsEnabled(), c.filterKind != 0);
    }
}

TEST_F(ReaderContainers, OneRememberedTabClampedToEachModelsTabs)
{
    AddReader(901, MODEL_VIMRA, "VMR-F");
    AddReader(902, MODEL_ORVEX, "ORVX-M");
    AddReader(903, MODEL_LUNET, "LNT-M");
    OpenDeviceMode();

    CReaderInfoBasic* vimra = Select(901);
    ASSERT_NE(vimra, nullptr);
    vimra->m_wndTab->SetSelection(9); // the operator's click on "Wiegand"
    PumpPending();
    EXPECT_EQ((*frame)->m_nTabIndex, 9);
    ASSERT_FALSE((*frame)->m_arrHistory.empty());
    EXPECT_EQ((*frame)->m_arrHistory.back().nTab, 9) << "the tab change joins the navigation history";

    CReaderInfoBasic* orvex = Select(902);
    ASSERT_NE(orvex, nullptr);
    EXPECT_EQ(orvex->m_wndTab->GetSelection(), 6) << "seven tabs: the last";
    EXPECT_EQ((*frame)->m_nTabIndex, 6);

    CReaderInfoBasic* lunet = Select(903);
    ASSERT_NE(lunet, nullptr);
    EXPECT_EQ(lunet->m_wndTab->GetSelection(), 6) << "the clamped index holds for every container";
    EXPECT_EQ(lunet->m_wndTab->GetPageText(6), "Output");
}

TEST_F(ReaderContainers, TheRememberedTabsPageShowsTheLoadedReaderAndTakesItsRows)
{
    RegisterRecordingPage(kKindInput);
    AddReader(911, MODEL_LUNET, "LNT-M");
    AddReader(912, MODEL_LUNET, "LNT-M");
    AddReader(913, MODEL_ORVEX, "ORVX-M");
    OpenDeviceMode();
    (*frame)->m_nTabIndex = 5; // Input
    CReaderInfoBasic* lunet = Select(911);
    ASSERT_NE(lunet, nullptr);
    Select(912);
    EXPECT_EQ(g_pageCalls, (std::vector<PageCall>{{"ReadFromDevice", 911, 0}, {"ReadFromDevice", 912, 0}}));

    // The rows of the Input page: Add, Modify and Delete reach it.
    ASSERT_TRUE(lunet->m_btnAdd->IsEnabled());
    g_pageCalls.clear();
    lunet->OnAdd();
    lunet->OnModify();
    lunet->OnDelete();
    EXPECT_EQ(g_pageCalls, (std::vector<PageCall>{{"Add", kKindInput, 0}, {"Modify", kKindInput, 0}, {"Delete", kKindInput, 0}}));

    // The Output page is not built: its buttons rest and say why; other tabs take no rows.
    lunet->m_wndTab->SetSelection(6);
    PumpPending();
    EXPECT_FALSE(lunet->m_btnAdd->IsEnabled());
    EXPECT_EQ(lunet->m_btnAdd->GetToolTipText(), "The Output page is not built yet.");
    lunet->m_wndTab->SetSelection(0);
    PumpPending();
    EXPECT_FALSE(lunet->m_btnModify->IsEnabled());
    g_pageCalls.clear();
    lunet->OnAdd();
    EXPECT_TRUE(g_pageCalls.empty());

    // The first generation shows its pages from the container's record.
    (*frame)->m_nTabIndex = 3;
    Select(913);
    EXPECT_EQ(g_pageCalls, (std::vector<PageCall>{{"ShowDevice", 913, 0}}));
}

TEST_F(ReaderContainers, LoadKeepsTheServerCopyUntilTheReaderReportsOtherFirmware)
{
    constexpr uint32_t kLunet = 0x30000000 | 921;
    AddReader(kLunet, MODEL_LUNET, "LNT-M");
    OpenDeviceMode();
    CReaderInfoBasic* lunet = Select(kLunet);
    ASSERT_NE(lunet, nullptr);
    // The first load told the server the reader's firmware.
    EXPECT_EQ(ReaderFirmwareText(ServerCopy(kLunet)), sim::ReaderFirmware(MODEL_LUNET));

    sim::Reset();
    ASSERT_EQ(sim::SetReaderIdentity(kLunet, "LNT-921", "LNT-MR", "V2.1.0"), 0);
    ASSERT_EQ(sim::SetLocked(kLunet, true), 0);
    EXPECT_EQ(lunet->LoadDevice(kLunet), 1);
    EXPECT_EQ(TreeImage(kLunet), 42 + 2) << "the locked image";
    EXPECT_EQ(StatusText(), "Fail to read parameters from Device[ID:921]");
    EXPECT_EQ(lunet->m_editName->GetValue(), std::to_string(kLunet));
    EXPECT_EQ(lunet->m_editFirmware->GetValue(), sim::ReaderFirmware(MODEL_LUNET));
    EXPECT_EQ(sim::CallCount("UpdateDeviceBasicInfo"), 0);

    ASSERT_EQ(sim::SetLocked(kLunet, false), 0);
    EXPECT_EQ(lunet->LoadDevice(kLunet), 1);
    EXPECT_EQ(sim::CallCount("UpdateDeviceBasicInfo"), 1);
    const ReaderBasicInfo server = ServerCopy(kLunet);
    EXPECT_EQ(ReaderFirmwareText(server), "V2.1.0");
    EXPECT_EQ(RecordTextOf(server.szModel), "LNT-MR");
    EXPECT_EQ(RecordTextOf(server.szName), std::to_string(kLunet)) << "the reader's own name does not rename it";
    EXPECT_EQ(RecordTextOf(TheApp().FindDevice(kLunet)->szModel), "LNT-MR");
    EXPECT_EQ(lunet->m_editFirmware->GetValue(), "V2.1.0");
    EXPECT_EQ(lunet->m_editType->GetValue(), "LNT-MR");
    EXPECT_EQ(lunet->m_editName->GetValue(), std::to_string(kLunet));

    // Same firmware on both sides: the server copy stays.
    EXPECT_EQ(lunet->LoadDevice(kLunet), 1);
    EXPECT_EQ(sim::CallCount("UpdateDeviceBasicInfo"), 1);

    // The server fails: nothing is loaded, and the operator is told why.
    ASSERT_EQ(sim::SetReaderIdentity(kLunet, "", "", "V2.2.0"), 0);
    sim::FailNext("UpdateDeviceBasicInfo", -502);
    ExpectMessageBox();
    EXPECT_EQ(lunet->LoadDevice(kLunet), 0);
    sim::FailNext("SelectReaderBasicInfo", -502);
    ExpectMessageBox();
    EXPECT_EQ(lunet->LoadDevice(kLunet), 0);
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Fail to save data to server", "Fail to receive data from server"}));
    EXPECT_EQ(lunet->LoadDevice(0x80000000u), 0) << "a negative ID";
}

TEST_F(ReaderContainers, DeviceRightGatesTabsAndChanges)
{
    struct Case {
        int level;
        bool tabs;
        bool changes;
    };
    const Case cases[] = {
        {ADMIN_LEVEL_USER, false, false},
        {ADMIN_LEVEL_MANAGER, true, false},
        {ADMIN_LEVEL_OPERATOR, true, true},
    };
    RegisterRecordingPage(kKindInput);
    AddReader(931, MODEL_LUNET, "LNT-M");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        LogInAs(c.level);
        StartFrame();
        auto* lunet = dynamic_cast<CReaderInfoBasic*>((*frame)->GetView(ostrel::shell::kPageLunet));
        ASSERT_NE(lunet, nullptr);
        EXPECT_EQ(lunet->GetTabCount() > 0, c.tabs);
        // A User-level administrator has no Device mode and so no device list to load from.
        const int loaded = lunet->LoadDevice(931);
        if (c.tabs) {
            EXPECT_EQ(loaded, 1);
        }
        lunet->SelectTab(5); // Input
        for (wxButton* button : {lunet->m_btnApply, lunet->m_btnApplyToOthers, lunet->m_btnAdd, lunet->m_btnModify,
                                 lunet->m_btnDelete})
            EXPECT_EQ(button->IsEnabled(), c.changes) << button->GetLabel();
        frame.reset();
    }
}

TEST_F(ReaderContainers, ApplyRenamesTheReaderOnTheServerInTheTreeAndInTheDeviceList)
{
    AddReader(941, MODEL_LUNET, "LNT-M");
    OpenDeviceMode();
    CReaderInfoBasic* lunet = Select(941);
    ASSERT_NE(lunet, nullptr);
    sim::Reset();

    // Apply without an edit renames nothing.
    lunet->OnApply();
    EXPECT_EQ(sim::CallCount("UpdateDeviceBasicInfo"), 0);

    const std::string name = "Lobby \"East\"; O'Neil";
    lunet->m_editName->SetValue(wxString::FromUTF8(name));
    lunet->OnApply();
    EXPECT_EQ(RecordTextOf(ServerCopy(941).szName), name);
    EXPECT_EQ(TreeLabel(941), name);
    EXPECT_EQ(RecordTextOf(TheApp().FindDevice(941)->szName), name);

    // Refused by the server: the tree and the list keep the name they had.
    lunet->m_editName->SetValue("Canteen");
    sim::FailNext("UpdateDeviceBasicInfo", -502);
    ExpectMessageBox();
    lunet->OnApply();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Fail to save data to server"});
    EXPECT_EQ(TreeLabel(941), name);
    EXPECT_EQ(RecordTextOf(TheApp().FindDevice(941)->szName), name);

    // An edit made and undone still counts as a change until the next load.
    ASSERT_EQ(lunet->LoadDevice(941), 1);
    sim::Reset();
    lunet->m_editName->SetValue("x");
    lunet->m_editName->SetValue(wxString::FromUTF8(name));
    lunet->OnApply();
    EXPECT_EQ(sim::CallCount("UpdateDeviceBasicInfo"), 1);
}

TEST_F(ReaderContainers, ApplyToOthersGoesToTheCheckedReadersOfTheModelInsideTheControlGate)
{
    RegisterRecordingPage(kKindOPMode);
    AddReader(951, MODEL_LUNET, "LNT-M");
    AddReader(952, MODEL_LUNET, "LNT-M");
    AddReader(953, MODEL_LUNET, "LNT-M");
    AddReader(954, MODEL_TARVO, "TRV-M");
    OpenDeviceMode();
    CReaderInfoBasic* lunet = Select(951);
    ASSERT_NE(lunet, nullptr);
    g_pageCalls.clear();
    sim::Reset();
    sim::FailNext("ExecuteEnableControlToDevice", -201, 1, 952);

    std::vector<std::string> offered;
    ExpectMessageBox();
    ExpectModal(CheckAllBut("951", 10, &offered)); // Lunet readers only
    lunet->ApplyToOthers();
    ASSERT_EQ(Modals().size(), 2u);
    EXPECT_EQ(Modals()[0].message.rfind("Even though you transfer the network settings to multiple Device at once", 0), 0u);
    EXPECT_EQ(offered, (std::vector<std::string>{"951", "952", "953"}));
    EXPECT_EQ(g_pageCalls, (std::vector<PageCall>{{"ApplyToDevice", 951, 952}, {"ApplyToDevice", 951, 953}}));
    // 952: off refused, off again after the pause, on; 953: off, on.
    EXPECT_EQ(sim::CallCount("ExecuteEnableControlToDevice"), 5);
    EXPECT_EQ(sim::GetControl(952), 1);
    EXPECT_EQ(sim::GetControl(953), 1);
    EXPECT_EQ(StatusText(), "Writing parameters to Device[ID:953]");
    EXPECT_FALSE((*frame)->m_bMessageShown) << "hidden after each target";

    // Cancel in the picker applies nothing.
    g_pageCalls.clear();
    ExpectMessageBox();
    ExpectModal([](wxDialog*) { return wxID_CANCEL; });
    lunet->ApplyToOthers();
    EXPECT_TRUE(g_pageCalls.empty());
}

TEST_F(ReaderContainers, FirstGenerationAppliesUngatedAndStopsWhenItsSourceIsNotConnected)
{
    RegisterRecordingPage(kKindOPMode);
    AddReader(961, MODEL_ORVEX, "ORVX-M");
    AddReader(962, MODEL_ORVEX, "ORVX-M");
    AddReader(963, MODEL_ORVEX, "ORVX-M");
    OpenDeviceMode();
    (*frame)->m_nTabIndex = 0;
    CReaderInfoBasic* orvex = Select(961);
    ASSERT_NE(orvex, nullptr);
    const auto applyToTheOthers = [&] {
        ExpectMessageBox();
        ExpectModal(CheckAllBut("961", 3));
        orvex->ApplyToOthers();
    };
    g_pageCalls.clear();
    sim::Reset();
    applyToTheOthers();
    EXPECT_EQ(g_pageCalls, (std::vector<PageCall>{{"WriteToDevice", 962, 1}, {"WriteToDevice", 963, 1}}));
    EXPECT_EQ(sim::CallCount("ExecuteEnableControlToDevice"), 0) << "the Orvex is never gated";

    // The source shows disconnected: the first target fails and the run stops.
    (*frame)->SetDeviceIcon(-201, 961);
    g_pageCalls.clear();
    applyToTheOthers();
    EXPECT_TRUE(g_pageCalls.empty());
    EXPECT_EQ(StatusText(), "Fail to write parameters to Device[ID:962]");
}

TEST_F(ReaderContainers, ANewcomerRenamesALunetAndAnOrvexFoundOnAFreshStore)
{
    // The two readers of a fresh store's network, registered as the search wizard leaves them.
    SeedDevice(kNetOrvex, MODEL_ORVEX, "1002[192.168.1.102]", 0, false, "ORVX-MR");
    SeedDevice(kNetLunetUsb, MODEL_LUNET, "1005[USB]", 0, false, "LNT-M");
    OpenDeviceMode();
    (*frame)->SetSize(1100, 720);
    if (!ScreenshotFolder().empty()) {
        (*frame)->Show();
        (*frame)->m_pDeviceTree->ExpandAll();
    }
    const struct {
        uint32_t id;
        const char* rename;
        const char* tabs;
        const char* shot;
    } readers[] = {
        {kNetLunetUsb, "Main entrance",
         "Operation Mode|Fingerprint|Camera|Network|Interphone|Input|Output|Display/Sound|T & A|Wiegand",
         "reader-container-lunet.png"},
        {kNetOrvex, "Warehouse gate", "Operation Mode|Fingerprint|Network|Input|Output|Display/Sound|Wiegand",
         "reader-container-orvex.png"},
    };
    for (const auto& r : readers) {
        SCOPED_TRACE(r.rename);
        CReaderInfoBasic* container = Select(r.id);
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(Tabs(*container), r.tabs);
        EXPECT_EQ(container->m_editID->GetValue(), std::to_string(DisplayDeviceID(r.id)));
        container->m_editName->SetValue(r.rename);
        container->OnApply();
        EXPECT_EQ(TreeLabel(r.id), r.rename);
        if (!ScreenshotFolder().empty())
            SaveScreenshot(frame->frame.get(), r.shot);
    }
}

} // namespace

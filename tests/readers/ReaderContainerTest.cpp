// The reader containers: one framework driven by the model table, the header
// a load fills from the server's copy and the reader's own record, the tabs and
// the one remembered tab index, the rights gate, and the common parts of Apply
// (the rename) and Apply to Others (the picker, the loop and the control gate).

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include "app/records/RecordText.h"
#include "app/records/OPModeRecords.h"
#include "app/records/ops/FleetOps.h"
#include "devices/ApplytoOthersTreeDlg.h"
#include "readers/container/HeldSectionPage.h"
#include "readers/container/ReaderInfoBasic.h"
#include "readers/container/ReaderPage.h"
#include "readers/container/SectionPage.h"
#include "shell/StatusPopups.h"
#include "tests/devices/DeviceTesting.h"
#include "tests/readers/ReaderTesting.h"

using namespace ostrel::test;
using namespace ostrel::readers;
using ostrel::shell::FramePage;

namespace {

// What the pages of a kind built for the test were asked, in order.
struct PageCall {
    // The reader the page was asked about goes in a and the second reader or the write mode in b,
    // so an apply from 951 to 952 is {"ApplyToDevice", 951, 952}. The row calls carry no reader
    // and put the page's kind in a instead.
    std::string op;
    uint32_t a;
    uint32_t b;
    // Lets a test compare the whole recorded list at once, so a missing, extra or reordered call
    // fails as much as a wrong argument.
    bool operator==(const PageCall&) const = default;
};
// Shared by every CRecordingPage, whatever its kind or container. SetUp empties it for each test,
// and a test empties it again before a step whose calls it wants to see alone.
std::vector<PageCall> g_pageCalls;

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PageCall. A failed comparison then prints calls such as WriteToDevice(962, 1) instead of raw
// bytes.
std::ostream& operator<<(std::ostream& out, const PageCall& call)
{
    return out << call.op << "(" << call.a << ", " << call.b << ")";
}

// A page of a kind the console does not build yet, standing for one that does:
// it shows what its container asks of it.
class CRecordingPage : public CReaderPage {
public:
    using CReaderPage::CReaderPage;
    // Takes the reader over as the held one and reports success with 1. ReadFromDevice below
    // records under its own name, so the list tells which of the two entry points a container
    // used.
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
    // Records without touching m_nDeviceID, as a write does not change which reader the page
    // shows. The 0 it returns does not end an Apply to Others run: the Orvex test still expects
    // the second target to be called.
    int WriteToDevice(uint32_t id, int mode) override
    {
        g_pageCalls.push_back({"WriteToDevice", id, static_cast<uint32_t>(mode)});
        return 0;
    }
    // The container's loop goes on after this 0 as well; the Lunet test expects 952 and then 953.
    int ApplyToDevice(uint32_t source, uint32_t target) override
    {
        g_pageCalls.push_back({"ApplyToDevice", source, target});
        return 0;
    }
    // The three row handlers get no arguments, so the kind stands in the first number and shows
    // which tab's page the container passed the button to.
    void OnAdd() override { g_pageCalls.push_back({"Add", static_cast<uint32_t>(GetKind()), 0}); }
    void OnModify() override { g_pageCalls.push_back({"Modify", static_cast<uint32_t>(GetKind()), 0}); }
    void OnDelete() override { g_pageCalls.push_back({"Delete", static_cast<uint32_t>(GetKind()), 0}); }
};

void RegisterRecordingPage(ReaderPageKind kind)
{
    // The kind is captured by value because the factory outlives this call and runs when a
    // container makes its tabs. Tests therefore register before they start the frame. The page is
    // created as a child window of parent, which deletes it.
    RegisterReaderPage(kind, [kind](wxWindow* parent, CReaderInfoBasic& container) -> CReaderPage* {
        return new CRecordingPage(parent, container, kind);
    });
}

// Answers the Apply to Others picker: checks every reader it offers but the
// source and presses OK; `offered` gets the readers' labels in tree order.
std::function<int(wxDialog*)> CheckAllBut(const std::string& source, int filterKind,
                                          std::vector<std::string>* offered = nullptr)
{
    // The answer runs later, when the dialog comes up, so [=] copies the source label and the
    // filter. The offered pointer is copied as a pointer: the caller's vector must live until the
    // dialog has been answered.
    return [=](wxDialog* shown) -> int {
        auto* picker = dynamic_cast<CApplytoOthersTreeDlg*>(shown);
        // EXPECT and an explicit return, because an ASSERT returns void and cannot be used in a
        // lambda that returns int. With any other dialog the answer is Cancel, so the run under
        // test applies nothing.
        EXPECT_NE(picker, nullptr);
        if (!picker)
            return wxID_CANCEL;
        EXPECT_EQ(picker->m_nFilterKind, filterKind);
        picker->OnInitDialog(); // the hook answers before the dialog initialises itself
        // Walks the root's direct children only; the readers are expected at that level of the
        // picker's tree.
        const wxTreeItemId root = picker->m_treeDevice->GetRootItem();
        wxTreeItemIdValue cookie;
        for (auto item = picker->m_treeDevice->GetFirstChild(root, cookie); item.IsOk();
             item = picker->m_treeDevice->GetNextChild(root, cookie)) {
            const std::string label = picker->m_treeDevice->GetItemText(item).utf8_string();
            // Collected before the source is skipped, so the list holds every reader the filter
            // let through, the source included. For source 951 the test expects 951, 952 and 953
            // here, though 951 is not checked.
            if (offered)
                offered->push_back(label);
            if (label != source)
                picker->ClickTreeItem(item, true);
        }
        // Goes through the dialog's own OnOK and hands back the code it set, so what the caller
        // sees is the picker's decision and not an assumed wxID_OK.
        wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
        picker->OnOK(press);
        return picker->GetReturnCode();
    };
}

class ReaderContainers : public DeviceWindows {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, then the views are registered, both before a test
        // calls StartFrame. Tests that need their own page for a kind register it after this and
        // still before the frame starts.
        DeviceWindows::SetUp();
        RegisterReaderViews();
        g_pageCalls.clear();
    }
    void TearDown() override
    {
        // The frame goes first, with its containers and pages, then the registered page kinds,
        // then the base fixture. Clearing the kinds also keeps one test's page factories out of
        // the next test.
        frame.reset();
        ClearReaderPages();
        DeviceWindows::TearDown();
    }

    // A registered reader named by its number, with a model text.
    static void AddReader(uint32_t id, uint32_t model, const char* modelText, uint32_t host = 0)
    {
        // The decimal ID doubles as the name, so a test can work out the expected name field, tree
        // label and picker label from the number alone.
        SeedDevice(id, model, std::to_string(id), host, false, modelText);
    }

    void OpenDeviceMode()
    {
        // An ASSERT in a helper ends the helper and not the test. The tests check the pointer from
        // Select next, which stops them if the Device mode did not open.
        StartFrame();
        ASSERT_TRUE((*frame)->GetShortcutBar()->ClickItem(kItemDevice));
    }
    // Selects the reader's item in the Device tree, as the operator's click does.
    CReaderInfoBasic* Select(uint32_t id) { return SelectReader(id); }
    static std::string Tabs(const CReaderInfoBasic& container)
    {
        // Joins the tab texts in tab order with a bar, so one string comparison covers the number,
        // the order and the wording of the tabs. A container without tabs gives an empty string.
        std::string tabs;
        for (int i = 0; i < container.GetTabCount(); ++i)
            tabs += (i ? "|" : "") + container.m_wndTab->GetPageText(static_cast<size_t>(i)).utf8_string();
        return tabs;
    }
    // Reads the popup's text, which outlasts the popup: the Apply to Others test reads the last
    // message while m_bMessageShown is already false.
    std::string StatusText() const { return (*frame)->m_pMessageDlg->m_strMessage.utf8_string(); }
    static ReaderBasicInfo ServerCopy(uint32_t id)
    {
        // Starts zeroed, because EXPECT lets the function go on and return the record even when
        // the call fails.
        ReaderBasicInfo info{};
        EXPECT_EQ(OSTREL_CALL(Fleet, SelectReaderBasicInfo, id, &info), 0);
        return info;
    }
    std::string TreeLabel(uint32_t id) const
    {
        // Finds the record by ID and asks the tree control for the text, so a rename that changed
        // the record but not the visible item is noticed. Records without a tree item are passed
        // over, and no match gives an empty string.
        for (const TreeItemData* record : (*frame)->m_listDevices.Items<TreeItemData>())
            if (record->nItemID == id && record->hTreeItem)
                return (*frame)->m_pDeviceTree->GetItemText(wxTreeItemId(record->hTreeItem)).utf8_string();
        return {};
    }
};

// Seeds one reader of each model, then selects them in turn in one frame and checks the page
// shown, the tabs, the header fields, the type of page on each tab and the Apply to Others button.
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
        // The kind the Apply to Others picker filters by. The RF reader has 0, which means no
        // picker, and its button must then be disabled.
        int filterKind;
        const char* tabs;
        // The model text stored for the reader, as opposed to type below, the text the header
        // shows. They differ for some models: 802 is stored as ORVX-M and shown as NKR-ZQORVMF-WQ.
        const char* modelText;
        const char* type;
        uint32_t host = 0;
    };
    // The RF reader's ID is built from its host's: 807 * 16 + 14 = 12926. Its row comes after that
    // of 807, so the seeding loop adds the host before the reader that hangs on it.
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
         "RF-Device", 807},
    };
    // All readers are in place before the Device mode opens, so the tree is built with every one
    // of them and the second loop only has to select.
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
        // The firmware expected is the simulator's for the model, not a text from the table, since
        // the load asks the reader and the header takes what it reports.
        EXPECT_EQ(container->m_editFirmware->GetValue(), sim::ReaderFirmware(c.model));
        EXPECT_EQ(container->m_editType->GetValue(), c.type);
        // Until their issues land, every tab holds a page that says it is not
        // built, or, on the Tarvo, Vimra and Ulvan, one that holds its section
        // and says its editor comes later; a kind with an editor has its page.
        for (int i = 0; i < container->GetTabCount(); ++i) {
            auto* page = dynamic_cast<CReaderPage*>(container->m_wndTab->GetPage(static_cast<size_t>(i)));
            ASSERT_NE(page, nullptr);
            // Page window IDs run on from IDC_FIRST_PAGE in tab order, so the page on the third
            // tab has IDC_FIRST_PAGE + 2 whatever its kind.
            EXPECT_EQ(page->GetId(), CReaderInfoBasic::IDC_FIRST_PAGE + i);
            // The Network check must come first. A built Network page would also satisfy the next
            // condition, which skips the tab without checking anything.
            if (page->GetKind() == kKindNetwork) { // every model's Network tab is built
                EXPECT_TRUE(page->IsBuilt());
                EXPECT_EQ(dynamic_cast<CReaderPlaceholderPage*>(page), nullptr);
            } else if (page->IsBuilt() && FindReaderPage(page->GetKind()) && !dynamic_cast<CHeldSectionPage*>(page)) {
                continue;
            } else if (FindHeldSection(c.model, page->GetKind())) {
                // The table says that this model holds a section for the kind, so the page must be
                // the held one and its notice must speak of the editor.
                auto* held = dynamic_cast<CHeldSectionPage*>(page);
                ASSERT_NE(held, nullptr);
                EXPECT_NE(held->GetNotice().Find("editor of the"), wxNOT_FOUND);
            } else if (page->IsBuilt()) {
                EXPECT_NE(FindReaderPage(page->GetKind()), nullptr) << "a built page comes from its kind";
            } else {
                // What is left is a page that does not count as built. It must be the placeholder
                // with its notice, not some other page that merely reports itself unbuilt.
                auto* placeholder = dynamic_cast<CReaderPlaceholderPage*>(page);
                ASSERT_NE(placeholder, nullptr);
                EXPECT_NE(placeholder->GetNotice().Find("is not built yet"), wxNOT_FOUND);
            }
        }
        EXPECT_EQ(container->m_btnApplyToOthers->IsEnabled(), c.filterKind != 0);
    }
}

// A registered factory may decline a model by returning null. The container then falls back to the
// held section page if the model has one for the kind, and otherwise to the placeholder.
TEST_F(ReaderContainers, AKindWithoutAnEditorForTheModelKeepsItsHeldPageOrPlaceholder)
{
    // The kind's editor serves the Kavio only; the Vimra keeps its held
    // section and the Orvex its placeholder.
    RegisterReaderPage(kKindDisplay, [](wxWindow* parent, CReaderInfoBasic& container) -> CReaderPage* {
        // The factory looks at the container's model, since one registration per kind is asked by
        // the containers of all models.
        if (container.GetModel().model != MODEL_KAVIO)
            return nullptr;
        return new CRecordingPage(parent, container, kKindDisplay);
    });
    AddReader(821, MODEL_KAVIO, "KVO-M");
    AddReader(822, MODEL_VIMRA, "VMR-F");
    AddReader(823, MODEL_ORVEX, "ORVX-M");
    OpenDeviceMode();
    // Looks for the page by kind because its position depends on the model: Display/Sound is tab 5
    // on the Kavio and the Orvex but tab 7 on the Vimra.
    auto displayPage = [](CReaderInfoBasic& container) -> CReaderPage* {
        for (int i = 0; i < container.GetTabCount(); ++i)
            if (auto* page = dynamic_cast<CReaderPage*>(container.m_wndTab->GetPage(static_cast<size_t>(i)));
                page && page->GetKind() == kKindDisplay)
                return page;
        return nullptr;
    };
    CReaderInfoBasic* kavio = Select(821);
    ASSERT_NE(kavio, nullptr);
    EXPECT_NE(dynamic_cast<CRecordingPage*>(displayPage(*kavio)), nullptr);
    CReaderInfoBasic* vimra = Select(822);
    ASSERT_NE(vimra, nullptr);
    EXPECT_NE(dynamic_cast<CHeldSectionPage*>(displayPage(*vimra)), nullptr);
    CReaderInfoBasic* orvex = Select(823);
    ASSERT_NE(orvex, nullptr);
    EXPECT_NE(dynamic_cast<CReaderPlaceholderPage*>(displayPage(*orvex)), nullptr);
}

TEST_F(ReaderContainers, OneRememberedTabClampedToEachModelsTabs)
{
    // Ten tabs, seven tabs and ten tabs again: the middle reader forces the clamp, and the last
    // one shows whether the clamped value was kept.
    AddReader(901, MODEL_VIMRA, "VMR-F");
    AddReader(902, MODEL_ORVEX, "ORVX-M");
    AddReader(903, MODEL_LUNET, "LNT-M");
    OpenDeviceMode();

    CReaderInfoBasic* vimra = Select(901);
    ASSERT_NE(vimra, nullptr);
    // SetSelection sends the page-changed events, as a click does; ChangeSelection would not, and
    // the frame would not learn of the new tab.
    vimra->m_wndTab->SetSelection(9); // the operator's click on "Wiegand"
    PumpPending();
    EXPECT_EQ((*frame)->m_nTabIndex, 9);
    // Guards the back() below, which is undefined on an empty history.
    ASSERT_FALSE((*frame)->m_arrHistory.empty());
    EXPECT_EQ((*frame)->m_arrHistory.back().nTab, 9) << "the tab change joins the navigation history";

    CReaderInfoBasic* orvex = Select(902);
    ASSERT_NE(orvex, nullptr);
    // The remembered 9 is beyond the Orvex's range of 0 to 6, so the load selects 6 and stores it
    // in the frame in place of the 9.
    EXPECT_EQ(orvex->m_wndTab->GetSelection(), 6) << "seven tabs: the last";
    EXPECT_EQ((*frame)->m_nTabIndex, 6);

    CReaderInfoBasic* lunet = Select(903);
    ASSERT_NE(lunet, nullptr);
    // The Lunet has a tab 9, yet opens on 6, because the index from the Vimra was overwritten and
    // is not brought back.
    EXPECT_EQ(lunet->m_wndTab->GetSelection(), 6) << "the clamped index holds for every container";
    EXPECT_EQ(lunet->m_wndTab->GetPageText(6), "Output");
}

TEST_F(ReaderContainers, TheRememberedTabsPageShowsTheLoadedReaderAndTakesItsRows)
{
    // Two neighbouring tabs of the Lunet, Input at 5 and Output at 6, are given opposite states,
    // so one container shows both how a page with rows and how an unbuilt one drive the buttons.
    RegisterRecordingPage(kKindInput);
    RegisterReaderPage(kKindOutput, nullptr); // a kind without its page
    AddReader(911, MODEL_LUNET, "LNT-M");
    AddReader(912, MODEL_LUNET, "LNT-M");
    AddReader(913, MODEL_ORVEX, "ORVX-M");
    OpenDeviceMode();
    (*frame)->m_nTabIndex = 5; // Input
    // Both Lunets share one container, so this pointer still serves after 912 is selected and all
    // further steps use it.
    CReaderInfoBasic* lunet = Select(911);
    ASSERT_NE(lunet, nullptr);
    Select(912);
    // One read per selection and nothing else: the Lunet's container reads the section from the
    // reader for the visible tab, and does not call ShowDevice.
    EXPECT_EQ(g_pageCalls, (std::vector<PageCall>{{"ReadFromDevice", 911, 0}, {"ReadFromDevice", 912, 0}}));

    // The rows of the Input page: Add, Modify and Delete reach it.
    ASSERT_TRUE(lunet->m_btnAdd->IsEnabled());
    // Drops the two reads, so that the list below holds the row calls alone.
    g_pageCalls.clear();
    lunet->OnAdd();
    lunet->OnModify();
    lunet->OnDelete();
    EXPECT_EQ(g_pageCalls, (std::vector<PageCall>{{"Add", kKindInput, 0}, {"Modify", kKindInput, 0}, {"Delete", kKindInput, 0}}));

    // The Output page is not built: its buttons rest and say why; other tabs take no rows.
    lunet->m_wndTab->SetSelection(6);
    // Lets the events of the tab change be handled before the buttons are looked at.
    PumpPending();
    EXPECT_FALSE(lunet->m_btnAdd->IsEnabled());
    EXPECT_EQ(lunet->m_btnAdd->GetToolTipText(), "The Output page is not built yet.");
    lunet->m_wndTab->SetSelection(0);
    PumpPending();
    EXPECT_FALSE(lunet->m_btnModify->IsEnabled());
    g_pageCalls.clear();
    // Calls the handler directly, past the disabled button: on a tab without rows the handler
    // itself has to do nothing.
    lunet->OnAdd();
    EXPECT_TRUE(g_pageCalls.empty());

    // The first generation shows its pages from the container's record.
    (*frame)->m_nTabIndex = 3;
    // Tab 3 is Input on the Orvex, where the Lunet has it at 5. The list was found empty just
    // above, so the one ShowDevice comes from this selection.
    Select(913);
    EXPECT_EQ(g_pageCalls, (std::vector<PageCall>{{"ShowDevice", 913, 0}}));
}

// Follows the header through its sources: the server's copy while the reader cannot be asked, the
// reader's own record once its firmware differs, no update while they agree, and no load when the
// server fails.
TEST_F(ReaderContainers, LoadKeepsTheServerCopyUntilTheReaderReportsOtherFirmware)
{
    // The ID has bits set above the 921 and makes 805307289. It stays below 0x80000000 and so is
    // still positive as a signed number, unlike the ID at the end of the test.
    constexpr uint32_t kLunet = 0x30000000 | 921;
    AddReader(kLunet, MODEL_LUNET, "LNT-M");
    OpenDeviceMode();
    CReaderInfoBasic* lunet = Select(kLunet);
    ASSERT_NE(lunet, nullptr);
    // The first load told the server the reader's firmware.
    EXPECT_EQ(ReaderFirmwareText(ServerCopy(kLunet)), sim::ReaderFirmware(MODEL_LUNET));

    // Starts the call counts afresh, so the numbers below do not include what the first selection
    // did.
    sim::Reset();
    // All three texts differ from the server's copy. The model and the firmware are to be taken
    // over later, while the name is not.
    ASSERT_EQ(sim::SetReaderIdentity(kLunet, "LNT-921", "LNT-MR", "V2.1.0"), 0);
    ASSERT_EQ(sim::SetLocked(kLunet, true), 0);
    // A locked reader does not make the load fail: it returns 1 with the header filled from the
    // server.
    EXPECT_EQ(lunet->LoadDevice(kLunet), 1);
    // The template check finds it locked; a reader that cannot be asked is not
    // asked for its record, and the header keeps the server's copy.
    EXPECT_EQ(TreeImage(kLunet), 42 + 2) << "the locked image";
    EXPECT_EQ(sim::CallCount("GetReaderInfoFromDevice"), 0);
    EXPECT_EQ(lunet->m_editName->GetValue(), std::to_string(kLunet));
    EXPECT_EQ(lunet->m_editFirmware->GetValue(), sim::ReaderFirmware(MODEL_LUNET));
    EXPECT_EQ(sim::CallCount("UpdateDeviceBasicInfo"), 0);

    // Two things are put back: the lock in the simulated reader, then the status in the tree,
    // which the load consults before it asks a reader for its record.
    ASSERT_EQ(sim::SetLocked(kLunet, false), 0);
    (*frame)->SetDeviceIcon(0, kLunet); // as the reader's next status report shows it
    EXPECT_EQ(lunet->LoadDevice(kLunet), 1);
    // The reader reports V2.1.0 where the server still has the simulator's default, so exactly one
    // update goes out. Its result is then checked in the server's record, the device list and the
    // header.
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
    // The count stays at the 1 of the previous load, since both sides now say V2.1.0.
    EXPECT_EQ(sim::CallCount("UpdateDeviceBasicInfo"), 1);

    // The server fails: nothing is loaded, and the operator is told why.
    ASSERT_EQ(sim::SetReaderIdentity(kLunet, "", "", "V2.2.0"), 0);
    // The new firmware V2.2.0 differs from the server's V2.1.0, so the load gets as far as the
    // update, and that is where the failure strikes.
    sim::FailNext("UpdateDeviceBasicInfo", -502);
    // Has to be arranged before the load, because the message box is modal and comes up inside
    // LoadDevice.
    ExpectMessageBox();
    EXPECT_EQ(lunet->LoadDevice(kLunet), 0);
    sim::FailNext("SelectReaderBasicInfo", -502);
    ExpectMessageBox();
    EXPECT_EQ(lunet->LoadDevice(kLunet), 0);
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Fail to save data to server", "Fail to receive data from server"}));
    // 0x80000000 has the sign bit set. The load is refused with 0, and no message box has been
    // arranged for it.
    EXPECT_EQ(lunet->LoadDevice(0x80000000u), 0) << "a negative ID";
}

// Runs the same checks at three levels, each with its own frame: the tabs need one level of the
// right, and the five buttons that change something need a higher one.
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
    // With a page on the Input tab the row buttons have something to act on, so when they are
    // disabled below the administrator's level is the cause and not an unbuilt page.
    RegisterRecordingPage(kKindInput);
    AddReader(931, MODEL_LUNET, "LNT-M");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // The level is set before the frame starts, because the tab count is checked as soon as
        // the view is fetched.
        LogInAs(c.level);
        StartFrame();
        // Fetches the view by its page number and not through the tree, since the User level has
        // no Device mode to click in.
        auto* lunet = dynamic_cast<CReaderInfoBasic*>((*frame)->GetView(ostrel::shell::kPageLunet));
        ASSERT_NE(lunet, nullptr);
        EXPECT_EQ(lunet->GetTabCount() > 0, c.tabs);
        // A User-level administrator has no Device mode and so no device list to load from.
        const int loaded = lunet->LoadDevice(931);
        if (c.tabs) {
            EXPECT_EQ(loaded, 1);
        }
        // Also called at the User level, where the container has no tabs at all; the buttons must
        // come out disabled there too.
        lunet->SelectTab(5); // Input
        for (wxButton* button : {lunet->m_btnApply, lunet->m_btnApplyToOthers, lunet->m_btnAdd, lunet->m_btnModify,
                                 lunet->m_btnDelete})
            EXPECT_EQ(button->IsEnabled(), c.changes) << button->GetLabel();
        // Ends this level's frame before the next login, so that the views are built anew for the
        // next level.
        frame.reset();
    }
}

TEST_F(ReaderContainers, ApplyRenamesTheReaderOnTheServerInTheTreeAndInTheDeviceList)
{
    AddReader(941, MODEL_LUNET, "LNT-M");
    OpenDeviceMode();
    CReaderInfoBasic* lunet = Select(941);
    ASSERT_NE(lunet, nullptr);
    // The selection may already have sent an update for the firmware; only those caused by Apply
    // are to count from here on.
    sim::Reset();

    // Apply without an edit renames nothing.
    lunet->OnApply();
    EXPECT_EQ(sim::CallCount("UpdateDeviceBasicInfo"), 0);

    // Quotes, a semicolon and an apostrophe mean something in quoted text and in SQL. The name
    // must come back from the server, the tree and the device list exactly as typed.
    const std::string name = "Lobby \"East\"; O'Neil";
    // SetValue sends a text event, which ChangeValue would not, so the container sees this as an
    // edit by the operator.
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
    // The server is asked first, and the tree and the list follow only if it agrees, so all three
    // keep the same name after a refusal.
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

// Applies the visible page of 951 to the other Lunets. Each target has its control switched off
// before the page is applied and on again afterwards, and the first target refuses the switch
// once.
TEST_F(ReaderContainers, ApplyToOthersGoesToTheCheckedReadersOfTheModelInsideTheControlGate)
{
    RegisterRecordingPage(kKindOPMode);
    AddReader(951, MODEL_LUNET, "LNT-M");
    AddReader(952, MODEL_LUNET, "LNT-M");
    AddReader(953, MODEL_LUNET, "LNT-M");
    // A reader of another model, which the picker must not offer.
    AddReader(954, MODEL_TARVO, "TRV-M");
    OpenDeviceMode();
    CReaderInfoBasic* lunet = Select(951);
    ASSERT_NE(lunet, nullptr);
    g_pageCalls.clear();
    sim::Reset();
    // Makes the control switch fail one time, and for reader 952 alone, so the retry is seen on
    // one target while 953 runs straight through.
    sim::FailNext("ExecuteEnableControlToDevice", -201, 1, 952);

    std::vector<std::string> offered;
    // Answers are used in the order they are arranged: first the notice about network settings,
    // then the picker. Both must be in place before ApplyToOthers, which does not return until the
    // dialogs are closed.
    ExpectMessageBox();
    ExpectModal(CheckAllBut("951", 10, &offered)); // Lunet readers only
    lunet->ApplyToOthers();
    ASSERT_EQ(Modals().size(), 2u);
    // rfind with position 0 finds the text only at the very start, so this is a test for the
    // prefix; the rest of the notice is left open.
    EXPECT_EQ(Modals()[0].message.rfind("Even though you transfer the network settings to multiple Device at once", 0), 0u);
    EXPECT_EQ(offered, (std::vector<std::string>{"951", "952", "953"}));
    // The source comes first and the target second. 952 is applied to once in spite of its refused
    // switch, as the retry happens before the page is called.
    EXPECT_EQ(g_pageCalls, (std::vector<PageCall>{{"ApplyToDevice", 951, 952}, {"ApplyToDevice", 951, 953}}));
    // 952: off refused, off again after the pause, on; 953: off, on.
    EXPECT_EQ(sim::CallCount("ExecuteEnableControlToDevice"), 5);
    // Both targets must end with control on, or the readers would stay switched off after the run.
    EXPECT_EQ(sim::GetControl(952), 1);
    EXPECT_EQ(sim::GetControl(953), 1);
    EXPECT_EQ(StatusText(), "Writing parameters to Device[ID:953]");
    EXPECT_FALSE((*frame)->m_bMessageShown) << "hidden after each target";

    // Cancel in the picker applies nothing.
    g_pageCalls.clear();
    // The notice still comes before the picker, so it needs an answer even though the picker is
    // then cancelled.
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
    // Each run shows the notice and the picker again, so the two answers are arranged anew each
    // time.
    const auto applyToTheOthers = [&] {
        ExpectMessageBox();
        ExpectModal(CheckAllBut("961", 3));
        orvex->ApplyToOthers();
    };
    g_pageCalls.clear();
    sim::Reset();
    applyToTheOthers();
    // The Orvex's container uses WriteToDevice with mode 1 for each target, where the Lunet's uses
    // ApplyToDevice with source and target.
    EXPECT_EQ(g_pageCalls, (std::vector<PageCall>{{"WriteToDevice", 962, 1}, {"WriteToDevice", 963, 1}}));
    EXPECT_EQ(sim::CallCount("ExecuteEnableControlToDevice"), 0) << "the Orvex is never gated";

    // The source shows disconnected: the first target fails and the run stops.
    (*frame)->SetDeviceIcon(-201, 961);
    g_pageCalls.clear();
    applyToTheOthers();
    EXPECT_TRUE(g_pageCalls.empty());
    // The message names the target that was not written, 962, although it is the source 961 that
    // is disconnected. 963 is not tried.
    EXPECT_EQ(StatusText(), "Fail to write parameters to Device[ID:962]");
}

TEST_F(ReaderContainers, ANewcomerRenamesALunetAndAnOrvexFoundOnAFreshStore)
{
    // The two readers of a fresh store's network, registered as the search wizard leaves them.
    SeedDevice(kNetOrvex, MODEL_ORVEX, "1002[192.168.1.102]", 0, false, "ORVX-MR");
    SeedDevice(kNetLunetUsb, MODEL_LUNET, "1005[USB]", 0, false, "LNT-M");
    OpenDeviceMode();
    (*frame)->SetSize(1100, 720);
    // The frame is put on the screen only when a folder for screenshots is set; otherwise the test
    // works on the hidden frame and saves nothing.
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
        // The ID field shows the number DisplayDeviceID makes of the ID, so the expectation goes
        // through the same function and not through the raw value.
        EXPECT_EQ(container->m_editID->GetValue(), std::to_string(DisplayDeviceID(r.id)));
        container->m_editName->SetValue(r.rename);
        container->OnApply();
        EXPECT_EQ(TreeLabel(r.id), r.rename);
        if (!ScreenshotFolder().empty())
            SaveScreenshot(frame->frame.get(), r.shot);
    }
}

// ---- The second generation and the RF reader ----

constexpr const char* kKindNames[] = {"OPMode", "FP",    "Face",    "Camera", "Network", "Interphone",
                                      "Input",  "Output", "Display", "TA",     "Wiegand"};

// What the pages of each kind were asked: "W OPMode 951 off" is a write with
// force 0 to 951 while its control gate was off; "A Camera 951>952" an apply.
std::vector<std::string> g_kindCalls;

// Unlike CRecordingPage it reports success with 1 and notes whether the control gate was off at
// the moment of the call, which can no longer be seen once Apply has returned.
class CKindPage : public CReaderPage {
public:
    using CReaderPage::CReaderPage;
    // Not recorded, so the list holds writes, applies and row calls only, however often a tab
    // reads its section.
    int ReadFromDevice(uint32_t id) override
    {
        m_nDeviceID = id;
        return 1;
    }
    int WriteToDevice(uint32_t id, int force) override
    {
        // The kind is the index into kKindNames, so the order of those names must follow the
        // values of ReaderPageKind. A new kind in the middle would need its name at the same
        // place.
        g_kindCalls.push_back(std::string("W ") + kKindNames[GetKind()] + " " + std::to_string(id) + " " +
                              std::to_string(force) + (sim::GetControl(id) == 0 ? " off" : " on"));
        return 1;
    }
    int ApplyToDevice(uint32_t source, uint32_t target) override
    {
        // Looks at the control of the target, since it is the target that is being changed; the
        // source is only read.
        g_kindCalls.push_back(std::string("A ") + kKindNames[GetKind()] + " " + std::to_string(source) + ">" +
                              std::to_string(target) + (sim::GetControl(target) == 0 ? " off" : " on"));
        return 1;
    }
    void OnAdd() override { g_kindCalls.push_back(std::string("Add ") + kKindNames[GetKind()]); }
};

void RegisterKindPages(std::initializer_list<ReaderPageKind> kinds)
{
    // Each pass captures its own copy of kind, so every factory makes pages of the kind it was
    // registered for.
    for (ReaderPageKind kind : kinds)
        RegisterReaderPage(kind, [kind](wxWindow* parent, CReaderInfoBasic& container) -> CReaderPage* {
            return new CKindPage(parent, container, kind);
        });
}

// The calls a list of kinds gives, one per kind.
std::vector<std::string> Calls(const std::string& op, const std::string& kinds, const std::string& suffix)
{
    // Builds the expected list from words parted by blanks: "W" with "OPMode FP" and " 1001 0 off"
    // gives "W OPMode 1001 0 off" and "W FP 1001 0 off".
    std::vector<std::string> calls;
    std::istringstream words(kinds);
    for (std::string kind; words >> kind;)
        calls.push_back(op + " " + kind + suffix);
    return calls;
}

// The picker's answer with "Apply All Page" chosen (the dialog shows its scope when it starts).
std::function<int(wxDialog*)> AllPages(std::function<int(wxDialog*)> answer)
{
    // Sets the scope before the wrapped answer runs, because that answer calls OnInitDialog, which
    // takes the scope over. If the dialog is not the picker, the wrapped answer reports it.
    return [answer](wxDialog* shown) {
        if (auto* picker = dynamic_cast<CApplytoOthersTreeDlg*>(shown))
            picker->m_nApplyScope = CApplytoOthersTreeDlg::SCOPE_ALL_PAGES;
        return answer(shown);
    };
}

TEST_F(ReaderContainers, SecondGenerationWritesItsPagesInTheModelsOrderInsideTheGate)
{
    // Every kind gets a recording page, so a kind missing from the list was left out by the
    // container and not for lack of a page.
    RegisterKindPages({kKindOPMode, kKindFP, kKindFace, kKindCamera, kKindNetwork, kKindInterphone, kKindInput,
                       kKindOutput, kKindDisplay, kKindTA, kKindWiegand});
    struct Case {
        uint32_t id;
        uint32_t model;
        int filterKind;
        // Not the order of the tabs: the Lunet shows Network as its fourth tab and Wiegand as its
        // last, but writes Wiegand before Display and Network at the very end.
        const char* apply;    // Apply's order
        // The same order without Camera, which "Apply All Page" leaves out. The Kavio has no
        // Camera tab, so its two lists are equal.
        const char* applyAll; // "Apply All Page"'s order
    };
    const Case cases[] = {
        {1001, MODEL_KAVIO, 4, "OPMode FP Input Output Wiegand Display TA Network",
         "OPMode FP Input Output Wiegand Display TA Network"},
        {1002, MODEL_LUNET, 10, "OPMode FP Camera Interphone Input Output Wiegand Display TA Network",
         "OPMode FP Interphone Input Output Wiegand Display TA Network"},
        {1003, MODEL_TARVO, 8, "OPMode FP Camera Input Output Wiegand Display TA Network",
         "OPMode FP Input Output Wiegand Display TA Network"},
        {1004, MODEL_VIMRA, 15, "OPMode Face Camera Interphone Input Output Wiegand Display TA Network",
         "OPMode Face Interphone Input Output Wiegand Display TA Network"},
        {1005, MODEL_ULVAN, 9, "OPMode Camera Input Output Wiegand Display TA Network",
         "OPMode Input Output Wiegand Display TA Network"},
    };
    for (const Case& c : cases) {
        AddReader(c.id, c.model, "M");
        // The one target for each model, 100 above its source: 1001 is applied to 1101. The filter
        // keeps the readers of the other models out of the picker.
        AddReader(c.id + 100, c.model, "M");
    }
    OpenDeviceMode();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CReaderInfoBasic* container = Select(c.id);
        ASSERT_NE(container, nullptr);
        sim::Reset();
        g_kindCalls.clear();
        container->OnApply();
        const std::string id = std::to_string(c.id);
        // For 1001 the list starts with "W OPMode 1001 0 off": force 0, since the pages hold this
        // reader, and the gate off during every write.
        EXPECT_EQ(g_kindCalls, Calls("W", c.apply, " " + id + " 0 off"));
        EXPECT_EQ(sim::GetControl(c.id), 1) << "the gate is on again";
        EXPECT_FALSE((*frame)->m_bMessageShown);

        g_kindCalls.clear();
        ExpectMessageBox();
        ExpectModal(AllPages(CheckAllBut(id, c.filterKind)));
        container->ApplyToOthers();
        // The gate that is off is the target's, and it must stay off across all pages of the run,
        // not just for the first one.
        EXPECT_EQ(g_kindCalls, Calls("A", c.applyAll, " " + id + ">" + std::to_string(c.id + 100) + " off"));
        EXPECT_EQ(sim::GetControl(c.id + 100), 1);
    }

    // "Apply Currunt Page" on the Camera tab copies the camera settings.
    CReaderInfoBasic* tarvo = Select(1003);
    ASSERT_NE(tarvo, nullptr);
    // Tab 2 of the Tarvo is Camera, the kind that the all-pages run skipped; as the current page
    // it is copied like any other.
    tarvo->SelectTab(2);
    g_kindCalls.clear();
    ExpectMessageBox();
    ExpectModal(CheckAllBut("1003", 8));
    tarvo->ApplyToOthers();
    EXPECT_EQ(g_kindCalls, std::vector<std::string>{"A Camera 1003>1103 off"});
}

// Moves from the Input tab to another one and looks at the row buttons. On some tabs of the Lunet
// and the Vimra they keep the state they had, elsewhere they are disabled.
TEST_F(ReaderContainers, SecondGenerationRowButtonsOnTheOtherTabsByModel)
{
    RegisterKindPages({kKindInput});
    struct Case {
        uint32_t id;
        uint32_t model;
        int input;   // the Input tab
        int other;   // the tab moved to
        // The state after the move. The buttons start enabled on the Input tab, so true means that
        // they were left as they were.
        bool enabled;
    };
    const Case cases[] = {
        {1011, MODEL_KAVIO, 3, 2, false}, {1012, MODEL_TARVO, 4, 0, false}, {1013, MODEL_ULVAN, 3, 7, false},
        {1014, MODEL_LUNET, 5, 7, true},  // Display/Sound: they keep their state
        {1015, MODEL_LUNET, 5, 8, false}, // T&A
        {1016, MODEL_VIMRA, 5, 3, true},  {1017, MODEL_VIMRA, 5, 0, true},
    };
    for (const Case& c : cases)
        AddReader(c.id, c.model, "M");
    OpenDeviceMode();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        (*frame)->m_nTabIndex = c.input;
        CReaderInfoBasic* container = Select(c.id);
        ASSERT_NE(container, nullptr);
        // Makes sure the start is the Input page, with its buttons enabled as the next check asks;
        // without that an enabled button after the move would prove nothing.
        ASSERT_EQ(container->PageOfKind(kKindInput), container->CurrentPage());
        ASSERT_TRUE(container->m_btnAdd->IsEnabled());
        container->SelectTab(c.other);
        for (wxButton* button : {container->m_btnAdd, container->m_btnModify, container->m_btnDelete})
            EXPECT_EQ(button->IsEnabled(), c.enabled) << button->GetLabel();
        // Enabled or not, they act on nothing there.
        g_kindCalls.clear();
        // Input is the only kind registered here, so a row call that wrongly went to the page just
        // left would show up as "Add Input".
        container->OnAdd();
        EXPECT_TRUE(g_kindCalls.empty());
    }
}

// A page with a tiny section of its own (the display settings record), one
// edit showing its first byte: the exchange every second-generation page makes.
class CTinySectionPage : public CSectionPage {
public:
    // The base class decides when to read, write and show; this class supplies only the steps,
    // working on one record in memory.
    CTinySectionPage(wxWindow* parent, CReaderInfoBasic& container) : CSectionPage(parent, container, kKindDisplay)
    {
        m_edit = new wxTextCtrl(this, wxID_ANY);
    }
    // The section as last read or edited. The write sends this whole record, so the bytes that
    // have no control go back as they were read.
    ResourceConfig m_config{};
    wxTextCtrl* m_edit;

protected:
    int ReadSection(DeviceListItem* device) override
    {
        return OSTREL_CALL(Fleet, SelectResourceConfigFromDevice, device, &m_config);
    }
    int WriteSection(DeviceListItem* device) override
    {
        return OSTREL_CALL(Fleet, UpdateResourceConfigToDevice, device, &m_config, nullptr, nullptr, nullptr);
    }
    // Empties the record, so that nothing of the previous reader is left to be written to another.
    void ClearSection() override { m_config = {}; }
    void EnableControls(bool on) override { m_edit->Enable(on); }
    // ChangeValue sends no text event, so filling the edit does not look like typing by the
    // operator.
    void FillControls() override { m_edit->ChangeValue(std::to_string(m_config.data[0])); }
    // Only the low eight bits are kept, so 256 would be stored as 0, and text that is not a number
    // also gives 0.
    void SaveControls() override { m_config.data[0] = static_cast<uint8_t>(wxAtoi(m_edit->GetValue())); }
    // A dash and not a number, so that a page without data can be told from a reader whose byte is
    // 0.
    void ShowDefaults() override { m_edit->ChangeValue("-"); }
};

uint8_t ReaderDisplayByte(uint32_t id)
{
    // Asks the simulated reader directly, not the page. It goes through the counted read call, so
    // each use adds one to reads() in the test below, which is why that test takes a new starting
    // count before each step.
    DeviceListItem device{};
    device.nDeviceID = id;
    device.nModel = MODEL_VIMRA;
    ResourceConfig config{};
    EXPECT_EQ(OSTREL_CALL(Fleet, SelectResourceConfigFromDevice, &device, &config), 0);
    return config.data[0];
}

void SetReaderDisplayByte(uint32_t id, uint8_t value)
{
    // The record is otherwise zero. This counts as a write, so the test calls it before
    // sim::Reset.
    DeviceListItem device{};
    device.nDeviceID = id;
    device.nModel = MODEL_VIMRA;
    ResourceConfig config{};
    config.data[0] = value;
    ASSERT_EQ(OSTREL_CALL(Fleet, UpdateResourceConfigToDevice, &device, &config, nullptr, nullptr, nullptr), 0);
}

// Follows one section page through its states: held and shown, edited, reloaded, written, applied
// to others, failed to read, read again and finally a reader that cannot be asked. Each step
// starts from what the previous one left.
TEST_F(ReaderContainers, SecondGenerationPageReadsOncePerSelectionAndWritesOnlyWhatItHolds)
{
    RegisterReaderPage(kKindDisplay, [](wxWindow* parent, CReaderInfoBasic& container) -> CReaderPage* {
        return new CTinySectionPage(parent, container);
    });
    for (uint32_t id : {1021u, 1022u, 1023u})
        AddReader(id, MODEL_VIMRA, "VMR-F");
    SetReaderDisplayByte(1021, 7);
    OpenDeviceMode();
    (*frame)->m_nTabIndex = 7; // Display/Sound
    sim::Reset();
    CReaderInfoBasic* vimra = Select(1021);
    ASSERT_NE(vimra, nullptr);
    auto* page = dynamic_cast<CTinySectionPage*>(vimra->CurrentPage());
    ASSERT_NE(page, nullptr);
    // Functions and not values, since the counts are asked for again after every step.
    const auto reads = [] { return sim::CallCount("SelectResourceConfigFromDevice"); };
    const auto writes = [] { return sim::CallCount("UpdateResourceConfigToDevice"); };
    EXPECT_EQ(page->m_edit->GetValue(), "7");
    EXPECT_EQ(reads(), 1);

    // Shown again: what it holds, without a read; the reload flag reads and is cleared.
    page->m_edit->ChangeValue("9");
    ASSERT_EQ(vimra->LoadDevice(1021), 1);
    EXPECT_EQ(reads(), 1);
    EXPECT_EQ(page->m_edit->GetValue(), "9") << "the operator's edit stays";
    // Asks for a fresh read. The load that honours the flag also sets it back to 0, so it works
    // for one load.
    TheApp().m_bSelectionLoading = 1;
    ASSERT_EQ(vimra->LoadDevice(1021), 1);
    EXPECT_EQ(reads(), 2);
    EXPECT_EQ(TheApp().m_bSelectionLoading, 0);
    // The typed 9 had not been applied, so the read brings back the reader's 7.
    EXPECT_EQ(page->m_edit->GetValue(), "7");

    // Apply writes the edit; another reader's write without force is nothing.
    page->m_edit->ChangeValue("9");
    vimra->OnApply();
    EXPECT_EQ(ReaderDisplayByte(1021), 9);
    // The page holds 1021, so without force a write to 1022 is turned down before anything is
    // sent. The reader's byte, which nobody has set, stays 0.
    EXPECT_EQ(page->WriteToDevice(1022, 0), 0);
    EXPECT_EQ(ReaderDisplayByte(1022), 0);

    // A refused write says so; the page keeps its section.
    sim::FailNext("UpdateResourceConfigToDevice", -201);
    EXPECT_EQ(page->WriteToDevice(1021, 0), 0);
    EXPECT_EQ(StatusText(), "Fail to write parameters to Device[ID:1021]");
    EXPECT_EQ(page->m_nDeviceID, 1021);

    // Apply to another: the section as shown, unsaved edit included; neither
    // the source (held) nor the target is read.
    page->m_edit->ChangeValue("11");
    int before = reads();
    // Leaves 1021 as the held reader, with 11 in the edit and still 9 in the reader itself. This
    // difference matters further down.
    EXPECT_EQ(page->ApplyToDevice(1021, 1022), 1);
    EXPECT_EQ(reads(), before);
    EXPECT_EQ(ReaderDisplayByte(1022), 11);

    // A failed read: defaults, disabled, nothing held, nothing written.
    sim::FailNext("SelectResourceConfigFromDevice", -201);
    TheApp().m_bSelectionLoading = 1;
    // The load as a whole still succeeds, because the header came through; only the page is left
    // without a section.
    ASSERT_EQ(vimra->LoadDevice(1021), 1);
    EXPECT_EQ(StatusText(), "Fail to read parameters from Device[ID:1021]");
    // -1 means that the page holds no reader.
    EXPECT_EQ(page->m_nDeviceID, -1);
    EXPECT_FALSE(page->m_edit->IsEnabled());
    EXPECT_EQ(page->m_edit->GetValue(), "-");
    before = writes();
    // Without a held reader Apply passes the page over; otherwise the defaults on display would
    // overwrite the reader's real settings.
    vimra->OnApply();
    EXPECT_EQ(writes(), before);

    // Apply to Others then reads the source first; a source that cannot be
    // read names the target and writes nothing.
    sim::FailNext("SelectResourceConfigFromDevice", -201);
    EXPECT_EQ(page->ApplyToDevice(1021, 1023), 0);
    EXPECT_EQ(StatusText(), "Fail to write parameters to Device[ID:1023]");
    EXPECT_EQ(writes(), before);
    before = reads();
    EXPECT_EQ(page->ApplyToDevice(1021, 1023), 1);
    EXPECT_EQ(reads(), before + 1);
    // It is 9 and not 11: the edit was lost with the failed read, and the source was read anew
    // with the value that Apply had stored earlier.
    EXPECT_EQ(ReaderDisplayByte(1023), 9) << "the source's section as read again";
    EXPECT_EQ(page->m_nDeviceID, 1021);
    EXPECT_TRUE(page->m_edit->IsEnabled());

    // A reader that cannot be asked (locked, as its tree item shows): no read, nothing held.
    (*frame)->SetDeviceIcon(-313, 1021);
    before = reads();
    // The reload flag is not set here. The page has to let go of 1021 because of the status in the
    // tree alone.
    ASSERT_EQ(vimra->LoadDevice(1021), 1);
    EXPECT_EQ(reads(), before);
    EXPECT_EQ(page->m_nDeviceID, -1);
    EXPECT_FALSE(page->m_edit->IsEnabled());
}

// Shows first that one refused page does not keep the later ones from being written, and then that
// a disabled status keeps the load from asking for the reader's record.
TEST_F(ReaderContainers, TarvoApplyGoesOnAfterAFailedPageAndARefusedReaderIsNotAsked)
{
    AddReader(1031, MODEL_TARVO, "TRV-M");
    OpenDeviceMode();
    (*frame)->m_nTabIndex = 0;
    CReaderInfoBasic* tarvo = Select(1031);
    ASSERT_NE(tarvo, nullptr);
    // A page holds a section only after its tab has been shown, and Apply writes only what is
    // held. Without these visits there would be nothing to write after the failure.
    for (int tab : {1, 2, 7}) // Fingerprint, Camera, T&A: each reads its section
        tarvo->SelectTab(tab);
    sim::Reset();
    // Strikes the next call only, which is the operation mode page, first in the order. The
    // fingerprint page uses the same call, so the count of 2 shows that the run went on.
    sim::FailNext("UpdateOPModeInfoToTRV", -201);
    tarvo->OnApply();
    EXPECT_EQ(StatusText(), "Fail to write parameters to Device[ID:1031]");
    EXPECT_EQ(sim::CallCount("UpdateOPModeInfoToTRV"), 2) << "operation mode refused, fingerprint written";
    EXPECT_EQ(sim::CallCount("UpdateFaceConfigToDevice"), 1);
    EXPECT_EQ(sim::CallCount("UpdateTAEventConfigToDevice"), 1);
    // The gate must come back on after a failure just as after a clean run.
    EXPECT_EQ(sim::GetControl(1031), 1);

    // Refused (-9997): the template settings are checked, the reader's record is not read.
    (*frame)->SetDeviceIcon(DEVICE_STATUS_DISABLED, 1031);
    sim::Reset();
    ASSERT_EQ(tarvo->LoadDevice(1031), 1);
    EXPECT_EQ(sim::CallCount("GetReaderInfoFromDevice"), 0);
    EXPECT_GE(sim::CallCount("SelectOPModeInfoFromTRV"), 1) << "the template format, read by the check";
    (*frame)->SetDeviceIcon(0, 1031);
    sim::Reset();
    ASSERT_EQ(tarvo->LoadDevice(1031), 1);
    EXPECT_EQ(sim::CallCount("GetReaderInfoFromDevice"), 1);
}

TEST_F(ReaderContainers, RFReaderShowsItsWholeIdLoadsOnceAndWritesInputsThenOutputs)
{
    RegisterKindPages({kKindInput, kKindOutput});
    constexpr uint32_t kHost = 0x00200005;
    // The shift by four moves the host's high bit from 21 to 25, above the low 24 bits. That makes
    // the whole ID and the short one differ, so the test can tell which of them is shown.
    constexpr uint32_t kRF = (kHost << 4) | 14; // 33554526; its low 24 bits are 94
    AddReader(kHost, MODEL_LUNET, "LNT-M");
    AddReader(kRF, MODEL_RF_READER, "RF", kHost);
    OpenDeviceMode();
    (*frame)->m_pDeviceTree->ExpandAll();
    CReaderInfoBasic* rf = Select(kRF);
    ASSERT_NE(rf, nullptr);
    EXPECT_EQ(rf->m_editID->GetValue(), "33554526");
    EXPECT_EQ(rf->m_editType->GetValue(), "RF-Device");
    EXPECT_FALSE(rf->m_editFirmware->IsShown());

    sim::Reset();
    // The reader is already on display from the selection, so this load returns 1 without asking
    // the server again; the flag below forces a single new read.
    EXPECT_EQ(rf->LoadDevice(kRF), 1);
    EXPECT_EQ(sim::CallCount("SelectReaderBasicInfo"), 0) << "shown already";
    TheApp().m_bSelectionLoading = 1;
    EXPECT_EQ(rf->LoadDevice(kRF), 1);
    EXPECT_EQ(sim::CallCount("SelectReaderBasicInfo"), 1);
    EXPECT_EQ(sim::CallCount("GetReaderInfoFromDevice"), 0) << "the reader itself is not asked";

    g_kindCalls.clear();
    rf->OnApply();
    EXPECT_EQ(g_kindCalls, (std::vector<std::string>{"W Input 33554526 0 off", "W Output 33554526 0 off"}));
    // The popup shows the low 24 bits, 94, while the ID field above shows all of 33554526.
    EXPECT_EQ(StatusText(), "Writing parameters to Device[ID:94]");
    EXPECT_EQ(sim::GetControl(kRF), 1);

    // Apply to Others: nothing at all (no notice, no picker; the button rests).
    g_kindCalls.clear();
    // No answer has been arranged for a dialog, as none may come up.
    rf->ApplyToOthers();
    EXPECT_TRUE(Modals().empty());
    EXPECT_TRUE(g_kindCalls.empty());
    EXPECT_FALSE(rf->m_btnApplyToOthers->IsEnabled());
}

// As for the other containers, tabs need one level and changes a higher one; here the handlers are
// also called directly, past the disabled buttons.
TEST_F(ReaderContainers, RFReaderTabsAndChangesFollowTheDeviceRight)
{
    RegisterKindPages({kKindInput, kKindOutput});
    constexpr uint32_t kRF = (1041u << 4) | 14;
    AddReader(1041, MODEL_LUNET, "LNT-M");
    AddReader(kRF, MODEL_RF_READER, "RF", 1041);
    struct Case {
        int level;
        int tabs;
        bool changes;
    };
    const Case cases[] = {{ADMIN_LEVEL_USER, 0, false}, {ADMIN_LEVEL_MANAGER, 2, false}, {ADMIN_LEVEL_OPERATOR, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        LogInAs(c.level);
        StartFrame();
        auto* rf = dynamic_cast<CReaderInfoBasic*>((*frame)->GetView(ostrel::shell::kPageRfReader));
        ASSERT_NE(rf, nullptr);
        EXPECT_EQ(rf->GetTabCount(), c.tabs);
        // The User level has no device list to load from, so the checks from here on are for the
        // levels that have tabs.
        if (c.tabs) {
            ASSERT_EQ(rf->LoadDevice(kRF), 1);
            EXPECT_EQ(rf->m_btnApply->IsEnabled(), c.changes);
            // The handlers check the right themselves.
            sim::Reset();
            g_kindCalls.clear();
            // A real edit, so that at the Operator level Apply has a name to send and at the
            // Manager level its absence can only come from the right.
            rf->m_editName->SetValue("Side door");
            rf->OnApply();
            rf->OnAdd();
            EXPECT_EQ(sim::CallCount("UpdateDeviceBasicInfo"), c.changes ? 1 : 0);
            // At the Operator level Apply writes and Add reaches the current page, so calls are
            // recorded; at the Manager level the list must stay empty.
            EXPECT_EQ(g_kindCalls.empty(), !c.changes);
        }
        frame.reset();
    }
}

// Runs with the registered pages and no recording ones, from opening every tab to copying one
// Tarvo's settings onto another and comparing the bytes.
TEST_F(ReaderContainers, ANewcomerAppliesATarvoToAnotherAndOpensAnRFReaderUnderIt)
{
    // The RF reader belongs to the first Tarvo: 1051 * 16 + 14 = 16830.
    constexpr uint32_t kFirst = 1051, kSecond = 1052, kRF = (kFirst << 4) | 14;
    SeedDevice(kFirst, MODEL_TARVO, "1051[192.168.1.51]", 0, false, "TRV-M");
    SeedDevice(kSecond, MODEL_TARVO, "1052[192.168.1.52]", 0, false, "TRV-M");
    SeedDevice(kRF, MODEL_RF_READER, "Car park RF", kFirst, false, "RF");
    SeedServerCopy(kSecond, "192.168.1.52"); // the Network page brings it in line after the write
    OpenDeviceMode();
    (*frame)->SetSize(1100, 720);
    if (!ScreenshotFolder().empty())
        (*frame)->Show();
    (*frame)->m_pDeviceTree->ExpandAll();
    (*frame)->m_nTabIndex = 0;
    CReaderInfoBasic* tarvo = Select(kFirst);
    ASSERT_NE(tarvo, nullptr);
    // Every tab: a built page, a held section whose editor comes later, or a page not built yet.
    for (int tab = 0; tab < tarvo->GetTabCount(); ++tab) {
        // Each visit also makes the page read its section, so the Apply that follows writes all
        // pages that hold one and not just the name.
        tarvo->SelectTab(tab);
        CReaderPage* page = tarvo->CurrentPage();
        ASSERT_NE(page, nullptr);
        if (auto* held = dynamic_cast<CHeldSectionPage*>(page)) {
            EXPECT_NE(held->GetNotice().Find("comes later"), wxNOT_FOUND);
            EXPECT_EQ(held->GetHolding().rfind("Holds ", 0), 0u);
            EXPECT_EQ(held->m_nDeviceID, kFirst);
        } else if (page->IsBuilt()) {
            EXPECT_NE(FindReaderPage(page->GetKind()), nullptr) << "a built page comes from its kind";
            if (page->GetKind() == kKindNetwork)
                EXPECT_EQ(page->m_nDeviceID, kFirst) << "the Network tab reads its section";
        } else {
            auto* placeholder = dynamic_cast<CReaderPlaceholderPage*>(page);
            ASSERT_NE(placeholder, nullptr);
            EXPECT_NE(placeholder->GetNotice().Find("not built yet"), wxNOT_FOUND);
        }
    }
    tarvo->SelectTab(7); // T&A
    if (!ScreenshotFolder().empty())
        SaveScreenshot(frame->frame.get(), "reader-container-tarvo.png");

    tarvo->m_editName->SetValue("Lobby turnstile");
    tarvo->OnApply();
    EXPECT_EQ(TreeLabel(kFirst), "Lobby turnstile");

    // The first reader's operation mode, then "Apply All Page" onto the second.
    DeviceListItem first = *TheApp().FindDevice(kFirst);
    DeviceListItem second = *TheApp().FindDevice(kSecond);
    uint8_t opMode[76];
    // An unlikely pattern in all 76 bytes, so that a byte which is skipped, zeroed or moved on the
    // way shows up in the comparison.
    std::memset(opMode, 0x5A, sizeof opMode);
    // Changes the simulated reader behind the page's back. The operation mode page still holds the
    // older section, so the reload flag below is needed before the tab is selected again.
    ASSERT_EQ(OSTREL_CALL(Fleet, UpdateOPModeInfoToTRV, &first, opMode, nullptr), 0);
    TheApp().m_bSelectionLoading = 1;
    tarvo->SelectTab(0);
    ExpectMessageBox();
    // The picker lists the source under its new name. With the old one, CheckAllBut would not
    // recognise the source and would check it as a target.
    ExpectModal(AllPages(CheckAllBut("Lobby turnstile", 8)));
    tarvo->ApplyToOthers();
    uint8_t copied[76] = {};
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectOPModeInfoFromTRV, &second, copied, nullptr), 0);
    // The operation-mode page sends the record as read, but a fusion time-out
    // outside 1-20, which it writes back as 3 s.
    const int32_t fallback = 3;
    // The pattern makes the time-out 0x5A5A5A5A, or 1515870810, far outside 1 to 20, so 3 is
    // expected in its four bytes. It is copied bytewise because opMode is a plain byte buffer and
    // not a TarvoOPModeInfo.
    std::memcpy(opMode + offsetof(TarvoOPModeInfo, nFusionTimeout), &fallback, sizeof fallback);
    EXPECT_EQ(std::memcmp(copied, opMode, sizeof opMode), 0);

    CReaderInfoBasic* rf = Select(kRF);
    ASSERT_NE(rf, nullptr);
    EXPECT_EQ(rf->m_editName->GetValue(), "Car park RF");
    EXPECT_EQ(Tabs(*rf), "Input|Output");
    if (!ScreenshotFolder().empty())
        SaveScreenshot(frame->frame.get(), "reader-container-rf.png");
}

} // namespace

// The user export wizard in the main frame, over the real libraries and a
// fresh store: choosing columns, the file page, writing the file, and the
// commands of the menu, the task panel, the user list and the user tree.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/ops/RosterOps.h"
#include "shell/MainTreeCtrl.h"
#include "shell/ShortcutPanes.h"
#include "tests/support/TempDir.h"
#include "tests/users/UserViewsTesting.h"
#include "users/ExportWizard.h"

using namespace ostrel::test;

namespace {

// Works the export wizard through its pages' own handlers, with no clicks from a user. Walk takes
// a wizard from column choice to the last page, a test then calls the export handler there, and
// ReadFile fetches the bytes for comparison. Where the wizard is opened by a command it runs
// modally, so the steps are queued with ExpectModal before the command is given.
class ExportWizard : public UserViewsTest {
protected:
    TempDir files;

    void SetUp() override
    {
        UserViewsTest::SetUp();
        Open();
    }
    // Binary mode keeps "\r\n" as it stands in the file, so line ends can be compared too. A file
    // that cannot be opened gives an empty string, which then fails the comparison in the test.
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // Page 1 with the columns chosen by caption, page 2 with the path, then the last page.
    static void Walk(CExportWizard& wizard, const std::vector<std::string>& columns, const std::string& path,
                     const std::string& shots = {})
    {
        wizard.SetActivePage(0);
        CExportWizardPage1* page1 = wizard.m_page1;
        for (const std::string& column : columns) {
            // The position is looked up afresh for each caption, because adding a column may shift
            // the rows of the list. The captions must be spelled as the page shows them.
            page1->m_listUnselected->SetSelection(page1->m_listUnselected->FindString(column));
            page1->OnBnClickedAdd();
        }
        // Pictures are taken only when a name is given; the user tree test walks the same pages
        // without any.
        if (!shots.empty())
            SaveHiddenWindowScreenshot(&wizard, shots + "-columns.png");
        // Next is enabled only once a column is chosen, so the columns must come before this step,
        // and the path before the next one.
        wizard.PressNext();
        wizard.m_page2->m_editFile->SetValue(wxString::FromUTF8(path));
        if (!shots.empty())
            SaveHiddenWindowScreenshot(&wizard, shots + "-file.png");
        wizard.PressNext();
    }
};

TEST_F(ExportWizard, ChoosesColumnsAndTheFileBeforeWriting)
{
    CExportWizard wizard(Frame());
    std::vector<std::string> captions = {"User ID", "", "Name"};
    // One mark per caption, in the same order; all zero means that no column starts out chosen.
    wizard.SetExportData(captions, {0, 0, 0});
    wizard.SetActivePage(0);
    CExportWizardPage1* page = wizard.m_page1;
    // An empty caption is never offered.
    EXPECT_EQ(page->m_listUnselected->GetCount(), 2u);
    EXPECT_FALSE(wizard.IsNextEnabled());
    EXPECT_FALSE(page->m_btnAdd->IsEnabled());
    EXPECT_FALSE(page->m_btnRemoveAll->IsEnabled());
    page->OnBnClickedAddAll();
    // The marks run parallel to the captions, not to the list rows. "Add All" moves two rows, yet
    // the result has three entries, and the slot of the empty caption stays 0.
    EXPECT_EQ(wizard.m_selected, (std::vector<int>{1, 0, 1}));
    EXPECT_TRUE(wizard.IsNextEnabled());
    EXPECT_FALSE(wizard.IsBackEnabled());
    // Row 0 of the chosen list is "User ID", so its removal clears slot 0 and leaves "Name" in
    // slot 2.
    page->m_listSelected->SetSelection(0);
    page->OnBnClickedRemove();
    EXPECT_EQ(wizard.m_selected, (std::vector<int>{0, 0, 1}));
    page->OnBnClickedRemoveAll();
    EXPECT_FALSE(wizard.IsNextEnabled());
    // Row 1 here is "Name", whose caption index is 2, because the empty caption has no row. The
    // handler has to map the row back to its caption: taking the row number as the index would
    // mark slot 1.
    page->m_listUnselected->SetSelection(1);
    page->OnBnClickedAdd();
    EXPECT_EQ(wizard.m_selected, (std::vector<int>{0, 0, 1}));

    wizard.PressNext();
    ASSERT_EQ(wizard.GetActiveIndex(), 1);
    EXPECT_TRUE(wizard.IsBackEnabled());
    EXPECT_FALSE(wizard.IsNextEnabled());
    // SetValue sends a text event, unlike ChangeValue, and so the page can enable Next at once.
    wizard.m_page2->m_editFile->SetValue("/tmp/x.csv");
    EXPECT_TRUE(wizard.IsNextEnabled());
}

TEST_F(ExportWizard, WritesTheUserListAndSaysWhenThereIsNothing)
{
    // The opener registered for the command is fetched and called directly, so the wizard opens
    // without a menu event.
    const auto* open = ostrel::shell::FindCommandDialog(ID_FILE_EXPORT);
    ASSERT_NE(open, nullptr);
    // File > Export writes users: it is live in User mode only.
    const int mode = Frame()->m_nMode;
    for (int m : {static_cast<int>(kModeUser), static_cast<int>(kModeDevice)}) {
        // The mode is set by hand here and put back after the loop, so that the export below runs
        // in the mode the frame opened with.
        Frame()->m_nMode = m;
        // The handler writes its answer into the event, and GetEnabled reads it back after the
        // event was processed.
        wxUpdateUIEvent update(ID_FILE_EXPORT);
        Frame()->ProcessWindowEvent(update);
        EXPECT_EQ(update.GetEnabled(), m == kModeUser) << m;
    }
    Frame()->m_nMode = mode;
    const std::string path = files.File("list.csv");
    // The answer has to be queued before the opener runs, since the opener blocks in the modal
    // wizard until this callback returns.
    ExpectModal([&](wxDialog* shown) {
        auto* wizard = dynamic_cast<CExportWizard*>(shown);
        EXPECT_NE(wizard, nullptr);
        if (!wizard)
            return int(wxID_CANCEL);
        Walk(*wizard, {"User ID", "Name", "Department", "Card No."}, path, "export");
        SaveHiddenWindowScreenshot(wizard, "export-write.png");
        wizard->m_pageEnd->OnBnClickedExport();
        EXPECT_EQ(wizard->m_pageEnd->m_staticStatus->GetLabel(), "Exporting Success");
        EXPECT_FALSE(wizard->m_pageEnd->m_btnExport->IsEnabled());
        SaveHiddenWindowScreenshot(wizard, "export-done.png");
        // The file is already written by the export handler, so closing with Cancel undoes
        // nothing.
        return int(wxID_CANCEL);
    });
    (*open)(Frame());
    // There is no caption line, and the last row ends in "\r\n" as well. The comma at the end of
    // each row is the empty card number. The department is the user's own one without its parents:
    // "North", not "Sales/North".
    EXPECT_EQ(ReadFile(path), "4001,Ann Berg,North,\r\n4002,Bo Lind,Sales,\r\n4003,Cy Holm,Works,\r\n");

    // A list without records writes nothing.
    CExportWizard wizard(Frame());
    CObLinkedList empty;
    wizard.m_pRecords = &empty;
    // Column and path are both set, so the empty record list is the one thing that can stop this
    // export.
    wizard.SetExportData({"User ID"}, {1});
    wizard.m_strFilePath = wxString::FromUTF8(files.File("empty.csv"));
    ExpectMessageBox();
    wizard.m_pageEnd->OnBnClickedExport();
    EXPECT_EQ(MessageTexts().back(), "No selected data");
    EXPECT_EQ(wizard.m_pageEnd->m_staticStatus->GetLabel(), "Fail to export data");
    // The list is checked before the file is opened; otherwise an empty file would be left behind.
    EXPECT_FALSE(std::ifstream(files.File("empty.csv")).good());
}

TEST_F(ExportWizard, TheUserTreeExportsTheUsersOfItsItem)
{
    CPSMainTreeCtrl* tree = Frame()->m_pUserTree;
    // Ann Berg sits in North below Sales and Bo Lind in Sales itself, so exporting Sales must also
    // take the users of the departments under it.
    const TreeItemData* sales = Frame()->FindTreeItemData(TREE_DEPARTMENT, 1);
    // User items carry the index in the store, not the user ID: 12 is the user with ID 4003.
    const TreeItemData* cy = Frame()->FindTreeItemData(TREE_USER, 12);
    ASSERT_TRUE(sales && cy);
    struct Case {
        const TreeItemData* item;
        const char* file;
        const char* text;
    };
    const Case cases[] = {
        {sales, "sales.csv", "4001,Ann Berg\r\n4002,Bo Lind\r\n"},
        {cy, "cy.csv", "4003,Cy Holm\r\n"},
    };
    for (const Case& c : cases) {
        const std::string path = files.File(c.file);
        ExpectModal([&](wxDialog* shown) {
            auto* wizard = dynamic_cast<CExportWizard*>(shown);
            if (!wizard)
                return int(wxID_CANCEL);
            Walk(*wizard, {"User ID", "Name"}, path);
            wizard->m_pageEnd->OnBnClickedExport();
            return int(wxID_CANCEL);
        });
        // The tree's commands work on m_hCurrentItem. It is the only thing that changes between
        // the two cases, and so decides whose users are written.
        tree->m_hCurrentItem = wxTreeItemId(c.item->hTreeItem);
        wxUpdateUIEvent update(ID_USERTREE_EXPORT_USER);
        tree->GetEventHandler()->ProcessEvent(update);
        EXPECT_TRUE(update.GetEnabled());
        wxCommandEvent command(wxEVT_MENU, ID_USERTREE_EXPORT_USER);
        tree->GetEventHandler()->ProcessEvent(command);
        EXPECT_EQ(ReadFile(path), c.text) << c.file;
    }
}

} // namespace

// The user import wizard in the main frame, over the real libraries and a
// fresh store: choosing the file and its preview, mapping columns, the import
// with its duplicate question, new departments in the user tree, the lines it
// skips, and the commands that open it.

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/ops/RosterOps.h"
#include "shell/MainTreeCtrl.h"
#include "shell/ShortcutPanes.h"
#include "tests/support/TempDir.h"
#include "tests/users/UserViewsTesting.h"
#include "users/ImportWizard.h"
#include "users/io/UserImport.h"
#include "users/io/UserImportCells.h"

using namespace ostrel::test;
namespace userio = ostrel::userio;

namespace {

// Runs the import wizard page by page over the seeded users. MapColumns loads a file and gives
// each column its field, and RunImport on the last page then writes to the store. Field choosers
// and duplicate questions are modal, so ExpectField and ExpectQuestion queue their answers
// beforehand, in the order the dialogs will come up. IndexOf and Basic read the store back
// afterwards.
class ImportWizard : public UserViewsTest {
protected:
    TempDir files;

    void SetUp() override
    {
        UserViewsTest::SetUp();
        Open();
    }
    // Binary mode lets "\r\n" and bytes that are not UTF-8 reach the file unchanged. The stream is
    // a temporary that closes at the end of its statement, so the file is complete when the path
    // is returned. A second call in the same test overwrites the first file.
    std::string WriteFile(const std::string& text)
    {
        const std::string path = files.File("users.csv");
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Answers the next field chooser with the field of that name, or "Remove Field".
    static void ExpectField(const std::string& name)
    {
        // The name is captured by value, because the callback runs after ExpectField has returned.
        ExpectModal([name](wxDialog* shown) {
            auto* chooser = dynamic_cast<CUserImportSetupField*>(shown);
            EXPECT_NE(chooser, nullptr);
            if (!chooser)
                return int(wxID_CANCEL);
            // An empty name stands for the "Remove Field" button, which closes the chooser with a
            // result of its own.
            if (name.empty()) {
                chooser->OnBnClickedRemoveField();
                return int(CUserImportSetupField::IDC_REMOVE_FIELD);
            }
            // A field already taken by another column is not in the list, so asking for it fails
            // here instead of choosing something else.
            const int at = chooser->m_comboField->FindString(name);
            EXPECT_NE(at, wxNOT_FOUND) << name;
            chooser->m_comboField->SetSelection(at);
            if (name == "Name")
                SaveHiddenWindowScreenshot(chooser, "import-field-chooser.png");
            chooser->OnOK();
            return int(wxID_OK);
        });
    }
    // Answers the next duplicate question.
    static void ExpectQuestion(int answer, std::string* text = nullptr)
    {
        // The text is written through the caller's pointer when the question comes up, so that
        // string must live until the import has run.
        ExpectModal([answer, text](wxDialog* shown) {
            auto* question = dynamic_cast<CCheckImport*>(shown);
            EXPECT_NE(question, nullptr);
            if (!question)
                return int(wxID_CANCEL);
            if (text) {
                *text = question->m_editMessage->GetValue().utf8_string();
                SaveHiddenWindowScreenshot(question, "import-question.png");
            }
            question->Answer(answer);
            return int(wxID_OK);
        });
    }
    // Gives the user's index in the store, or 0 when the ID is unknown. The result of the call is
    // not looked at, so the index must start at 0 here.
    static int IndexOf(const char* id)
    {
        int index = 0;
        OSTREL_CALL(Roster, SelectUserIndex, id, &index);
        return index;
    }
    static UserBasicInfo Basic(int index)
    {
        UserBasicInfo user{};
        OSTREL_CALL(Roster, SelectUserBasicInfo, index, &user);
        return user;
    }
    // Page 1 with the file, page 2 with the fields of the columns in order.
    void MapColumns(CImportWizard& wizard, const std::string& path, const std::vector<std::string>& fields)
    {
        wizard.SetActivePage(0);
        // An ASSERT leaves this helper only and needs it to return void; the test goes on after a
        // failure here.
        ASSERT_TRUE(wizard.m_page1->LoadFile(wxString::FromUTF8(path)));
        wizard.PressNext();
        ASSERT_EQ(wizard.GetActiveIndex(), 1);
        for (size_t column = 0; column < fields.size(); ++column) {
            // The chooser opens inside ChooseField, so its answer has to be queued first.
            ExpectField(fields[column]);
            wizard.m_page2->ChooseField(static_cast<long>(column));
        }
    }
};

TEST_F(ImportWizard, PreviewsTheFileAndMapsItsColumns)
{
    CImportWizard wizard(Frame(), {});
    wizard.SetActivePage(0);
    EXPECT_FALSE(wizard.IsNextEnabled());
    // The first line starts with a comma and still has two cells, ",a" and "b". In the third line
    // text follows the closing quote, which makes it malformed.
    const std::string path = WriteFile(",a,b\n1,Ann,x\n\"broken\"x,y\n2,Bo,z\n");
    ASSERT_TRUE(wizard.m_page1->LoadFile(wxString::FromUTF8(path)));
    wxListCtrl* preview = wizard.m_page1->m_listPreview;
    // Two columns, as in the first line, although the other lines have three cells.
    EXPECT_EQ(preview->GetColumnCount(), 2);
    ASSERT_EQ(preview->GetItemCount(), 3); // the malformed line is left out
    EXPECT_EQ(preview->GetItemText(0, 0), ",a");
    // Row 2 is the fourth line of the file, since the malformed third line takes up no row.
    EXPECT_EQ(preview->GetItemText(2, 1), "Bo");
    EXPECT_TRUE(wizard.IsNextEnabled());
    SaveHiddenWindowScreenshot(&wizard, "import-file.png");

    wizard.PressNext();
    ASSERT_EQ(wizard.GetActiveIndex(), 1);
    wxListCtrl* fields = wizard.m_page2->m_listField;
    ASSERT_EQ(fields->GetItemCount(), 2);
    // The fields page lists the file's columns as rows: cell 1 shows the text from the first line
    // and cell 2 the field chosen for it.
    EXPECT_EQ(fields->GetItemText(0, 1), ",a");
    EXPECT_EQ(fields->GetItemText(1, 2), "Not use. Click here to change.");
    EXPECT_FALSE(wizard.IsNextEnabled());

    // A field taken by one column is not offered to another; removing frees it.
    ExpectField("User ID");
    wizard.m_page2->ChooseField(0);
    EXPECT_EQ(fields->GetItemText(0, 2), "User ID");
    EXPECT_TRUE(wizard.IsNextEnabled());
    // This chooser is only looked at and then cancelled, so column 1 still has no field when the
    // next call chooses "Name" for it.
    ExpectModal([](wxDialog* shown) {
        auto* chooser = dynamic_cast<CUserImportSetupField*>(shown);
        EXPECT_EQ(chooser->m_comboField->FindString("User ID"), wxNOT_FOUND);
        EXPECT_EQ(chooser->m_comboField->GetSelection(), 0);
        return int(wxID_CANCEL);
    });
    wizard.m_page2->ChooseField(1);
    ExpectField("Name");
    wizard.m_page2->ChooseField(1);
    SaveHiddenWindowScreenshot(&wizard, "import-fields.png");
    // Without a User ID column the page says so and stays.
    ExpectField("");
    wizard.m_page2->ChooseField(0);
    // One mapped column, here "Name", is enough to enable Next. That "User ID" is among them is
    // checked only when Next is pressed.
    EXPECT_TRUE(wizard.IsNextEnabled());
    ExpectMessageBox();
    wizard.PressNext();
    EXPECT_EQ(wizard.GetActiveIndex(), 1);
    EXPECT_EQ(MessageTexts().back(), "Choose the file column that holds the User ID.");
    ExpectField("User ID");
    wizard.m_page2->ChooseField(0);
    ExpectField("");
    wizard.m_page2->ChooseField(0);
    // The mapping is kept twice: m_used says per field whether it is taken, and m_columnFields
    // gives the field per column, with -1 for none. Removing a field must clear both, or it could
    // not be offered again.
    EXPECT_EQ(wizard.m_used[userio::kFieldUserID], 0);
    EXPECT_EQ(wizard.m_columnFields, (std::vector<int>{-1, userio::kFieldName}));

    // Going back and on again starts with no field chosen.
    wizard.PressBack();
    wizard.PressNext();
    EXPECT_EQ(wizard.m_columnFields, (std::vector<int>{-1, -1}));
    EXPECT_FALSE(wizard.IsNextEnabled());
}

TEST_F(ImportWizard, ImportsAskingBeforeOverwritingAndListsSkippedLines)
{
    // 4001 is Ann Berg in Sales > North.
    const std::string path = WriteFile("User ID,Name,Department,Card No.\r\n"
                                       "4001,Ann Imported,,\r\n"
                                       "4100,Eve New,Works/Night,1234-5678-2\r\n"
                                       "4101,Jos\xE9,Works,\r\n"
                                       "4002,Bo Imported,,\r\n");
    CImportWizard wizard(Frame(), {});
    MapColumns(wizard, path, {"User ID", "Name", "Department", "Card No."});
    wizard.PressNext();
    ASSERT_EQ(wizard.GetActiveIndex(), 2);

    std::string question;
    // Two answers for the two IDs already stored, in file order: Yes for 4001 and No for 4002.
    // 4100 is new and 4101 is skipped, so neither of them asks.
    ExpectQuestion(userio::kAnswerYes, &question);
    ExpectQuestion(userio::kAnswerNo);
    wizard.m_pageEnd->RunImport();
    EXPECT_EQ(question, "Same ID exists. (ID : 4001)\r\n'Yes' to overwrite User Data, 'No' to skip this User Data.");
    EXPECT_EQ(wizard.m_pageEnd->m_staticStatus->GetLabel(), "Importing success");
    EXPECT_FALSE(wizard.m_pageEnd->m_btnImport->IsEnabled());
    ASSERT_EQ(wizard.m_pageEnd->m_listSkipped->GetCount(), 1u);
    EXPECT_EQ(wizard.m_pageEnd->m_listSkipped->GetString(0), "Line 4 skipped: the text is not UTF-8");
    SaveHiddenWindowScreenshot(&wizard, "import-result.png");

    // Index 10 is user 4001, overwritten after Yes; index 11 is 4002, kept after No.
    EXPECT_EQ(RecordTextOf(Basic(10).szName), "Ann Imported");
    EXPECT_EQ(RecordTextOf(Basic(11).szName), "Bo Lind");
    const int eve = IndexOf("4100");
    ASSERT_GT(eve, 0);
    // The new department shows in the user tree under Works.
    const UserBasicInfo added = Basic(eve);
    const TreeItemData* night = Frame()->FindTreeItemData(TREE_DEPARTMENT, static_cast<uint32_t>(added.nDepartmentIdn));
    ASSERT_NE(night, nullptr);
    EXPECT_STREQ(night->szName, "Night");
    // "Works/Night" is a path with the parent first. Works exists already with ID 3, so only Night
    // is added, below it.
    EXPECT_EQ(night->nParentID, 3u);
    EXPECT_NE(Frame()->FindTreeItemData(TREE_USER, static_cast<uint32_t>(eve)), nullptr);
    EXPECT_EQ(IndexOf("4101"), 0);
}

TEST_F(ImportWizard, CancelStopsTheImportAndLeavesItToRunAgain)
{
    const std::string path = WriteFile("4001,A\n4002,B\n4200,C\n");
    CImportWizard wizard(Frame(), {});
    MapColumns(wizard, path, {"User ID", "Name"});
    wizard.PressNext();
    // Cancel at the first question has to end the whole run. 4200 is new and would be stored
    // without a question, so its absence afterwards shows that the run stopped.
    ExpectQuestion(userio::kAnswerCancel);
    wizard.m_pageEnd->RunImport();
    // After a cancel the page shows neither success nor failure, and the button stays enabled for
    // the next run.
    EXPECT_EQ(wizard.m_pageEnd->m_staticStatus->GetLabel(), "Importing user list");
    EXPECT_TRUE(wizard.m_pageEnd->m_btnImport->IsEnabled());
    EXPECT_EQ(IndexOf("4200"), 0);
    EXPECT_EQ(RecordTextOf(Basic(10).szName), "Ann Berg");

    // A second run asks again; "No to All" keeps everyone stored.
    ExpectQuestion(userio::kAnswerNoToAll);
    wizard.m_pageEnd->RunImport();
    EXPECT_GT(IndexOf("4200"), 0);
    EXPECT_EQ(RecordTextOf(Basic(11).szName), "Bo Lind");
}

TEST_F(ImportWizard, TheMenuAndTheTaskLinkOpenIt)
{
    // The casts give the two command constants one type, which the braced list of the loop needs.
    for (int command : {static_cast<int>(ID_FILE_IMPORT), static_cast<int>(TASK_IMPORT_USER)}) {
        SCOPED_TRACE(command);
        const auto* open = ostrel::shell::FindCommandDialog(command);
        ASSERT_NE(open, nullptr);
        bool opened = false;
        // Capturing by reference works here because the callback runs inside the opener call
        // below, while the variable is still alive.
        ExpectModal([&opened](wxDialog* shown) {
            opened = dynamic_cast<CImportWizard*>(shown) != nullptr;
            return int(wxID_CANCEL);
        });
        (*open)(Frame());
        EXPECT_TRUE(opened);
    }
    wxUpdateUIEvent update(ID_FILE_IMPORT);
    Frame()->ProcessWindowEvent(update);
    EXPECT_TRUE(update.GetEnabled());
}

} // namespace

// The report grid: rows made on demand, sorting, grouping, selection and the
// saved layout.

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/headerctrl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "platform/ui/ReportGrid.h"
#include "tests/support/UiTesting.h"

using namespace ostrel::test;
using ostrel::ui::CReportGrid;
using ostrel::ui::ReportColumn;

namespace {

// Drives the report grid in a real frame, over a vector of people that the grid reaches only
// through callbacks. Show replaces the vector, tells the grid the number of records and has it
// build its rows; the grid then asks for texts and numbers by record index and item. Changes to
// sorting or grouping made from code are followed by Populate before rows are compared, while
// clicks and keys are sent straight to the grid's handlers and act at once. Column reads the rows
// back in display order, group rows included.
struct Person {
    const char* id;
    const char* name;
    const char* team;
};

class ReportGridTest : public UiTest {
protected:
    wxFrame* frame = nullptr;
    // A child of the frame, which destroys it, so it is never deleted here.
    CReportGrid* grid = nullptr;
    std::vector<Person> people;
    // Counts the requests for cell text. The tests reset it before a repaint and wait for it to
    // rise, which tells them that painting has begun.
    mutable long textCalls = 0;
    std::set<size_t> touched;  // records turned into text

    void SetUp() override
    {
        UiTest::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "grid", wxDefaultPosition, wxSize(600, 400));
        grid = new CReportGrid(frame, wxID_ANY);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(grid, 1, wxEXPAND);
        frame->SetSizer(sizer);
        grid->SetCellSource(
            [this](size_t record, int item) -> wxString {
                ++textCalls;
                touched.insert(record);
                const Person& p = people[record];
                return item == 0 ? p.id : item == 1 ? p.name : p.team;
            },
            [this](size_t record, int) { return std::stod(people[record].id); });
        AddColumns(*grid);
        frame->Show();
        frame->Layout();
    }
    void TearDown() override
    {
        // Destroying a top-level window is deferred, so pending events are pumped to have the
        // frame and its grid gone before the base fixture is torn down.
        frame->Destroy();
        PumpPending();
        UiTest::TearDown();
    }
    // Static so that the layout tests can give the same three columns to grids of their own. The
    // item number, not the position, identifies a column afterwards.
    static void AddColumns(CReportGrid& g)
    {
        ReportColumn id;
        id.item = 0;
        id.caption = "ID";
        id.width = 60;
        id.numeric = true;
        g.AddColumn(id);
        ReportColumn name;
        name.item = 1;
        name.caption = "Name";
        name.width = 120;
        g.AddColumn(name);
        ReportColumn team;
        team.item = 2;
        team.caption = "Team";
        team.width = 100;
        g.AddColumn(team);
    }
    // The vector must be replaced before the grid is touched, because the callbacks index it with
    // the record numbers the grid hands out.
    void Show(std::vector<Person> list)
    {
        people = std::move(list);
        grid->SetRecordCount(people.size());
        grid->Populate();
    }
    // Collects one item's text for each row from top to bottom. A group row gives its caption
    // whichever item is asked for, so captions show up among the cell texts.
    std::vector<std::string> Column(int item) const
    {
        std::vector<std::string> texts;
        for (long row = 0; row < grid->GetRowCount(); ++row)
            texts.push_back(grid->GetRowText(row, item).utf8_string());
        return texts;
    }
};

TEST_F(ReportGridTest, TurnsOnlyTheRowsOnScreenIntoText)
{
    std::vector<Person> many(100000, Person{"1", "Someone", "Works"});
    textCalls = 0;
    touched.clear();
    Show(many);
    grid->GetBody()->Refresh();
    // The assertion also guarantees that touched is not empty, which the dereference of its last
    // element below relies on.
    ASSERT_TRUE(PumpUntil([this] { return textCalls > 0; }));
    PumpPending();
    EXPECT_EQ(grid->GetRowCount(), 100000);
    // However often the window paints, only records near one screen of rows are
    // ever asked for, nothing near the records' count.
    const long perScreen = grid->GetBody()->GetClientSize().y / grid->GetRowHeight() + 2;
    EXPECT_LE(static_cast<long>(touched.size()), perScreen * 2);
    EXPECT_LT(*touched.rbegin(), static_cast<size_t>(perScreen * 2));

    // Scrolling to the end draws the last rows only.
    textCalls = 0;
    touched.clear();
    grid->SetTopRow(99990);
    ASSERT_TRUE(PumpUntil([this] { return textCalls > 0; }));
    PumpPending();
    EXPECT_LE(static_cast<long>(touched.size()), perScreen * 2);
    // The set is ordered, so its first element is the lowest record drawn. The margin of two
    // screens allows for a top row that ends up before 99990 so that the last screen is filled.
    EXPECT_GE(*touched.begin(), static_cast<size_t>(99990 - perScreen * 2));
}

TEST_F(ReportGridTest, SortsNumbersAsNumbersAndTextsWithoutRegardToCase)
{
    Show({{"100", "cy", "B"}, {"9", "Ann", "A"}, {"10", "bo", "A"}});
    grid->SetSortOrder(0, true);
    grid->Populate();
    // Compared as text, the same IDs would come out as 10, 100, 9.
    EXPECT_EQ(Column(0), (std::vector<std::string>{"9", "10", "100"}));
    grid->SetSortOrder(1, false);
    grid->Populate();
    EXPECT_EQ(Column(1), (std::vector<std::string>{"cy", "bo", "Ann"}));
    // A click on the sorted column's header turns the direction round.
    grid->OnHeaderClick(1);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Ann", "bo", "cy"}));
}

TEST_F(ReportGridTest, GroupsRecordsUnderCollapsibleGroupRows)
{
    Show({{"1", "Ann", "Works"}, {"2", "Bo", "Sales"}, {"3", "Cy", "Works"}});
    grid->AddGroupItem(2);
    grid->Populate();
    // Groups come in the order of their captions' values, Sales before Works, and the records keep
    // their order within a group. Two group rows and three records make the five rows expected
    // again after expanding.
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Team: Sales (1 items)", "Bo", "Team: Works (2 items)", "Ann", "Cy"}));
    EXPECT_TRUE(grid->IsGroupRow(0));

    grid->CollapseAllGroups();
    EXPECT_EQ(grid->GetRowCount(), 2);
    // With both groups collapsed, index 1 is the Works group, so only its two records reappear.
    grid->ToggleGroup(1);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Team: Sales (1 items)", "Team: Works (2 items)", "Ann", "Cy"}));
    grid->ExpandAllGroups();
    EXPECT_EQ(grid->GetRowCount(), 5);

    // "Show in groups" without a grouping column groups by the sorted column.
    grid->RemoveGroupItem(2);
    grid->SetSortOrder(0, false);
    grid->SetShowGroups(true);
    grid->Populate();
    // The sort is descending, yet the first group is ID 1 and not 3: the groups run upwards
    // regardless of the sort direction.
    EXPECT_EQ(Column(1).front(), "ID: 1 (1 items)");
}

TEST_F(ReportGridTest, GroupsOfANumericColumnFollowTheirNumbers)
{
    Show({{"10", "Ann", "W"}, {"9", "Bo", "W"}, {"100", "Cy", "W"}, {"9", "Dee", "W"}});
    grid->AddGroupItem(0);
    grid->Populate();
    std::vector<std::string> groups;
    for (long row = 0; row < grid->GetRowCount(); ++row)
        if (grid->IsGroupRow(row))
            groups.push_back(grid->GetRowText(row, 0).utf8_string());
    // Grouped as text the order would be 10, 100, 9. Ann's record comes first in the data but its
    // group is second, and the two records with ID 9 share one group.
    EXPECT_EQ(groups, (std::vector<std::string>{"ID: 9 (2 items)", "ID: 10 (1 items)", "ID: 100 (1 items)"}));
}

TEST_F(ReportGridTest, CellEditorsHandAnAcceptedValueToTheOwner)
{
    Show({{"1", "Ann", "B"}, {"2", "Bo", "A"}});
    struct Edit {
        size_t record;
        int item;
        std::string text;
        int choice;
    };
    std::vector<Edit> edits;
    // Names are typed, teams chosen, IDs not edited.
    grid->SetCellEditorSource(
        [](size_t, int item) {
            ostrel::ui::ReportCellEditor editor;
            if (item == 1)
                editor.kind = ostrel::ui::kEditText;
            if (item == 2) {
                editor.kind = ostrel::ui::kEditChoice;
                editor.choices = {"A", "B", "C"};
            }
            return editor;
        },
        [&](size_t record, int item, const wxString& text, int choice) {
            edits.push_back({record, item, text.utf8_string(), choice});
        });
    EXPECT_FALSE(grid->BeginEdit(0, 0));

    ASSERT_TRUE(grid->BeginEdit(0, 1));
    // The cast doubles as a check of the editor's kind: a name must open a text control, and a
    // team further down a choice control.
    auto* text = dynamic_cast<wxTextCtrl*>(grid->GetEditor());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetValue(), "Ann");
    text->SetValue("Annie");
    grid->EndEdit(true);
    ASSERT_TRUE(grid->BeginEdit(1, 1));
    grid->EndEdit(false); // Esc: nothing reaches the owner
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].record, 0u);
    EXPECT_EQ(edits[0].item, 1);
    EXPECT_EQ(edits[0].text, "Annie");

    ASSERT_TRUE(grid->BeginEdit(1, 2));
    auto* choice = dynamic_cast<wxChoice*>(grid->GetEditor());
    ASSERT_NE(choice, nullptr);
    // The choice opens on the cell's current text: record 1 is in team "A". Selecting index 2 then
    // reports both the text "C" and the index.
    EXPECT_EQ(choice->GetStringSelection(), "A");
    choice->SetSelection(2);
    grid->EndEdit(true);
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[1].text, "C");
    EXPECT_EQ(edits[1].choice, 2);

    // A click elsewhere drops an open choice; filling the grid again closes any editor.
    ASSERT_TRUE(grid->BeginEdit(0, 2));
    // A click on row 1 while the choice is open on row 0. The count of edits, still 2 at the end
    // of this block, shows that neither way of closing hands over a value.
    grid->OnBodyMouse(1, wxPoint(), 0, false, false);
    EXPECT_FALSE(grid->IsEditing());
    ASSERT_TRUE(grid->BeginEdit(0, 1));
    grid->Populate();
    EXPECT_FALSE(grid->IsEditing());
    EXPECT_EQ(edits.size(), 2u);

    // A click on a cell of the row that has the focus opens its editor.
    const wxPoint onName(grid->FindColumn(0)->width + 5, grid->GetHeader()->GetSize().y + 3);
    ASSERT_EQ(grid->HitTestItem(onName), 1);
    // The earlier click left the focus on row 1, so this one only moves it to row 0 and the second
    // click opens the editor. Events are pumped after both, so that an editor opened late is
    // noticed in either check.
    grid->OnBodyMouse(0, onName, 0, false, false);
    PumpPending();
    EXPECT_FALSE(grid->IsEditing());
    grid->OnBodyMouse(0, onName, 0, false, false);
    PumpPending();
    EXPECT_TRUE(grid->IsEditing());
    grid->EndEdit(false);
}

TEST_F(ReportGridTest, SelectsWithKeysAndClicksAndHandsOutRecordsInRowOrder)
{
    Show({{"1", "Ann", "W"}, {"2", "Bo", "W"}, {"3", "Cy", "W"}, {"4", "Dee", "W"}});
    // The owner hears of each change the operator makes, and of none made from code.
    std::vector<std::vector<size_t>> heard;
    grid->SetSelectionChangedHandler([&] { heard.push_back(grid->GetSelectedRecords()); });
    // Selecting and clearing from code must not reach the handler; if they did, the list of heard
    // selections would not begin with {1}.
    grid->SelectRow(0);
    grid->ClearSelection();
    grid->OnBodyMouse(1, wxPoint(), 0, false, false); // click row 1
    // The clicked row 1 stays the fixed end while shift+down moves the other, so the selection
    // grows from {1} to {1, 2} to {1, 2, 3}, with one notice for each step.
    grid->OnBodyKey(WXK_DOWN, false, true);           // shift+down
    grid->OnBodyKey(WXK_DOWN, false, true);
    EXPECT_EQ(grid->GetSelectedRecords(), (std::vector<size_t>{1, 2, 3}));
    EXPECT_EQ(heard, (std::vector<std::vector<size_t>>{{1}, {1, 2}, {1, 2, 3}}));
    grid->OnBodyMouse(2, wxPoint(), 0, true, false); // ctrl+click takes row 2 out
    EXPECT_EQ(grid->GetSelectedRecords(), (std::vector<size_t>{1, 3}));

    // A right click outside the selection selects that row alone and reaches the handler.
    long clicked = -1;
    grid->SetRowRightClickHandler([&](long row, const wxPoint&) { clicked = row; });
    grid->OnBodyMouse(0, wxPoint(), 1, false, false);
    EXPECT_EQ(clicked, 0);
    EXPECT_EQ(grid->GetSelectedRecords(), std::vector<size_t>{0});
    // Ctrl+A selects all four rows and counts as a change by the operator, so the handler hears of
    // it as well.
    grid->OnBodyKey('A', true, false);
    EXPECT_EQ(grid->GetSelectedRecords().size(), 4u);
    EXPECT_EQ(heard.back().size(), 4u);
}

TEST_F(ReportGridTest, AColumnIsNeverNarrowerThanItsCaption)
{
    // Although a child of the frame, it lives on the stack; its destructor runs at the end of the
    // test, before TearDown destroys the frame.
    CReportGrid narrow(frame, wxID_ANY);
    for (const char* caption : {"Telephone", "Admin Level", "ID"}) {
        ReportColumn column;
        // The number of columns so far serves as the item, giving 0, 1 and 2 without clashes; the
        // wide column added later takes 9.
        column.item = static_cast<int>(narrow.GetColumns().size());
        column.caption = caption;
        column.width = 20;
        narrow.AddColumn(column);
        // Measured with the header's own font, so the check holds whatever font the platform uses.
        // The width must be strictly greater, as the text alone is not enough room.
        const int needed = narrow.GetHeader()->GetTextExtent(caption).GetWidth();
        EXPECT_GT(narrow.GetColumns().back().width, needed) << caption;
    }
    // A wide column keeps its width.
    ReportColumn wide;
    wide.item = 9;
    wide.caption = "Name";
    wide.width = 400;
    narrow.AddColumn(wide);
    EXPECT_EQ(narrow.FindColumn(9)->width, 400);
}

TEST_F(ReportGridTest, LayoutComesBackAsSavedAndAForeignValueChangesNothing)
{
    Show({{"1", "Ann", "W"}, {"2", "Bo", "S"}});
    grid->SetColumnWidth(1, 173);
    grid->SetColumnVisible(2, false);
    grid->SetColumnAlignment(0, ostrel::ui::kAlignRight);
    grid->SetSortOrder(1, false);
    grid->AddGroupItem(0);
    grid->ShowGroupBox(true);
    // The operator drags "Name" in front of "ID".
    wxArrayInt order;
    order.push_back(1);
    order.push_back(0);
    order.push_back(2);
    grid->GetHeader()->SetColumnsOrder(order);
    // Setting the order changes only the header control; this call plays the part of the drag's
    // notification, through which the grid takes over the new order.
    grid->OnHeaderReorder(1, 0);
    const std::vector<unsigned char> saved = grid->SaveLayout();

    CReportGrid other(frame, wxID_ANY);
    AddColumns(other);
    ASSERT_TRUE(other.LoadLayout(saved));
    ASSERT_EQ(other.GetColumns().size(), 3u);
    EXPECT_EQ(other.GetColumns()[0].item, 1);
    EXPECT_EQ(other.FindColumn(1)->width, 173);
    EXPECT_FALSE(other.FindColumn(2)->visible);
    EXPECT_EQ(other.FindColumn(0)->alignment, ostrel::ui::kAlignRight);
    EXPECT_EQ(other.GetSortItem(), 1);
    EXPECT_FALSE(other.IsSortAscending());
    EXPECT_EQ(other.GetGroupItems(), std::vector<int>{0});
    EXPECT_TRUE(other.IsGroupBoxShown());
    // Saving the restored grid must give the same bytes, which also covers settings not checked
    // one by one above.
    EXPECT_EQ(other.SaveLayout(), saved);

    // The last two begin with a complete, valid layout and go wrong only in the added line. Width
    // 120 and ID in first place afterwards show that nothing of the valid part was applied: a
    // layout is taken whole or not at all.
    const std::string damaged[] = {"", "something else\n", std::string(saved.begin(), saved.end()) + "column 1 x\n",
                                   std::string(saved.begin(), saved.end()) + "colour 3\n"};
    for (const std::string& text : damaged) {
        CReportGrid fresh(frame, wxID_ANY);
        AddColumns(fresh);
        EXPECT_FALSE(fresh.LoadLayout(std::vector<unsigned char>(text.begin(), text.end()))) << text;
        EXPECT_EQ(fresh.FindColumn(1)->width, 120);
        EXPECT_EQ(fresh.GetColumns()[0].item, 0);
    }

    // Columns the grid no longer has are passed over; the others take the layout.
    CReportGrid fewer(frame, wxID_ANY);
    ReportColumn name;
    name.item = 1;
    name.caption = "Name";
    fewer.AddColumn(name);
    ASSERT_TRUE(fewer.LoadLayout(saved));
    EXPECT_EQ(fewer.FindColumn(1)->width, 173);
    // The saved grouping is by item 0, which this grid lacks, so it is dropped while the width of
    // item 1 is still taken.
    EXPECT_EQ(fewer.GetGroupItems(), std::vector<int>{});
}

} // namespace

/*
 * Checks the shell's list controls on a plain frame: sorting in the report list, the drawing of
 * list box rows, and the cells of message records. The sorting tests turn rows into short strings,
 * so one comparison shows whether texts and data moved together. The drawing test paints rows into
 * a bitmap and looks at pixels. The controls are children of the fixture's frame, which takes them
 * along when it is destroyed.
 */
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include "shell/MessageRecord.h"
#include "shell/PSListCtrl.h"
#include "tests/support/UiTesting.h"

using namespace ostrel::test;

namespace {

class ListControls : public UiTest {
protected:
    wxFrame* frame = nullptr;
    void SetUp() override
    {
        UiTest::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "lists", wxDefaultPosition, wxSize(400, 300));
    }
    void TearDown() override
    {
        frame->Destroy();
        // Destroying a top-level window is only scheduled; pumping lets it happen before the base
        // class tears down.
        PumpPending();
        UiTest::TearDown();
    }
};

// A search-result list: name, address, and each row's data = its number.
CPSListCtrl* MakeList(wxWindow* parent, const std::vector<std::pair<const char*, const char*>>& rows)
{
    auto* list = new CPSListCtrl(parent, wxID_ANY);
    list->AppendColumn("Name");
    list->AppendColumn("Address");
    for (size_t i = 0; i < rows.size(); ++i) {
        long row = list->InsertItem(static_cast<long>(i), rows[i].first);
        list->SetItem(row, 1, rows[i].second);
        // Numbers start at 100 in order of insertion, so after a sort the data still tells where a
        // row began: 102 was the third.
        list->SetItemData(row, static_cast<long>(100 + i));
    }
    return list;
}

// "name/address/data" of every row, in order.
std::vector<std::string> Rows(CPSListCtrl* list)
{
    std::vector<std::string> rows;
    for (long i = 0; i < list->GetItemCount(); ++i)
        rows.push_back((list->GetItemText(i, 0) + "/" + list->GetItemText(i, 1) + "/" +
                        wxString::Format("%ld", static_cast<long>(list->GetItemData(i))))
                           .utf8_string());
    return rows;
}

TEST_F(ListControls, SortingByAColumnCarriesEachRowsTextsAndDataTogether)
{
    const std::vector<std::pair<const char*, const char*>> rows = {
        {"Kavio", "10.0.0.9"}, {"Orvex", "10.0.0.10"}, {"Lunet", "10.0.0.2"},
        {"Tarvo", "10.0.0.9"}, {"Selka", "Lab"},       {"Vimra", "lab"},
    };
    using Order = std::vector<std::string>;
    const struct {
        int column;
        bool ascending;
        Order order;
    } cases[] = {
        {0, true, {"Kavio/10.0.0.9/100", "Lunet/10.0.0.2/102", "Orvex/10.0.0.10/101", "Selka/Lab/104",
                   "Tarvo/10.0.0.9/103", "Vimra/lab/105"}},
        {0, false, {"Vimra/lab/105", "Tarvo/10.0.0.9/103", "Selka/Lab/104", "Orvex/10.0.0.10/101",
                    "Lunet/10.0.0.2/102", "Kavio/10.0.0.9/100"}},
        // Text order, case-sensitive: "10.0.0.10" before "10.0.0.2", "Lab" before "lab".
        {1, true, {"Orvex/10.0.0.10/101", "Lunet/10.0.0.2/102", "?", "?", "Selka/Lab/104", "Vimra/lab/105"}},
    };
    for (const auto& c : cases) {
        CPSListCtrl* list = MakeList(frame, rows);
        EXPECT_TRUE(list->SortTextItems(c.column, c.ascending));
        Order got = Rows(list);
        for (size_t i = 0; i < got.size(); ++i) {
            if (c.order[i] == "?")
                continue;
            EXPECT_EQ(got[i], c.order[i]) << "column " << c.column << " row " << i;
        }
        list->Destroy();
    }
    // The two rows of equal address keep their own names and data.
    CPSListCtrl* list = MakeList(frame, rows);
    list->SortTextItems(1, true);
    Order got = Rows(list);
    // Sorts just places 2 and 3, the two rows of equal address, so the checks below hold whichever
    // order the control gave them.
    std::sort(got.begin() + 2, got.begin() + 4);
    EXPECT_EQ(got[2], "Kavio/10.0.0.9/100");
    EXPECT_EQ(got[3], "Tarvo/10.0.0.9/103");
}

TEST_F(ListControls, SortingANonexistentColumnOrFewerThanTwoRowsChangesNothing)
{
    CPSListCtrl* list = MakeList(frame, {{"b", "2"}, {"a", "1"}});
    // Row 0 is "b"; after the ascending sort it stands at row 1, and the selection is looked for
    // there.
    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    const auto before = Rows(list);
    // The list has columns 0 and 1, so 2 does not exist. The next call names a range from row 1 to
    // row 1, which leaves nothing to sort. Both must answer false and leave the rows as they are.
    EXPECT_FALSE(list->SortTextItems(2, true));
    EXPECT_FALSE(list->SortTextItems(0, true, 1, 1));
    EXPECT_EQ(Rows(list), before);
    EXPECT_TRUE(list->SortTextItems(0, true));
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"a/1/101", "b/2/100"}));
    EXPECT_EQ(list->GetItemState(1, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED) << "the selection moves with its row";
    EXPECT_FALSE(MakeList(frame, {{"only", "1"}})->SortTextItems(0, true));
}

// Draws a row of the list box on white and answers the picture.
wxImage DrawListBoxRow(CPSListBox* box, size_t row)
{
    wxBitmap bitmap(200, CPSListBox::kRowHeight);
    {
        // The block ends the drawing context before the conversion, because a bitmap should not be
        // read while it is still selected into one.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        box->DrawRow(dc, wxRect(0, 0, 200, CPSListBox::kRowHeight), row);
    }
    return bitmap.ConvertToImage();
}

// Leftmost column that holds a dark pixel (text), -1 when none.
int FirstDarkColumn(const wxImage& image)
{
    // Goes column by column, so the first hit is the leftmost. All three channels must be below
    // 100, which keeps the red test image (255, 0, 0) from counting as text.
    for (int x = 0; x < image.GetWidth(); ++x)
        for (int y = 0; y < image.GetHeight(); ++y)
            if (image.GetRed(x, y) < 100 && image.GetGreen(x, y) < 100 && image.GetBlue(x, y) < 100)
                return x;
    return -1;
}

TEST_F(ListControls, ListBoxRowsAreThirtyFourHighAndTheirTextLeavesRoomForAnImage)
{
    wxImageList images(16, 16);
    wxImage red(16, 16);
    red.SetRGB(wxRect(0, 0, 16, 16), 255, 0, 0);
    images.Add(wxBitmap(red));

    auto* box = new CPSListBox(frame, wxID_ANY, wxDefaultPosition, wxSize(200, 200));
    // The number is the item's data and picks the image: 0 is the red square, -1 means none.
    box->Append("Right thumb", 0);
    box->Append("Right index", -1);
    EXPECT_EQ(box->GetItemRect(1).height, CPSListBox::kRowHeight);

    // Measured before the image list is set: without one, the text starts within the first ten
    // pixels.
    const int plainStart = FirstDarkColumn(DrawListBoxRow(box, 1));
    EXPECT_GE(plainStart, 0);
    EXPECT_LT(plainStart, 10);

    box->m_pImageList = &images;
    wxImage withImage = DrawListBoxRow(box, 0);
    wxImage withoutImage = DrawListBoxRow(box, 1);
    EXPECT_EQ(withImage.GetRed(12, 12), 255);
    EXPECT_EQ(withImage.GetGreen(12, 12), 0);
    EXPECT_EQ(withoutImage.GetGreen(12, 12), 255) << "no image for item data -1";
    // Once the box has an image list, a row without an image also starts its text at 30 or later,
    // so the texts line up.
    EXPECT_GE(FirstDarkColumn(withoutImage), 30);
}

TEST_F(ListControls, ReportRecordsShowTheirCellsInOrderWithTheAttachmentIcon)
{
    auto* grid = new CReportCtrl(frame, wxID_ANY);
    for (const char* title : {"1", "2", "3", "4", "5", "6"})
        grid->AddColumn(title, 60);
    grid->AddRecord(std::make_unique<CMessageRecord>("a", "b", "c", "d", "e", "f"));
    // The leading flag chooses the attachment icon in cell 0: true gives 1, false gives 0. A
    // record made of six texts has no icon there and answers -1.
    grid->AddRecord(std::make_unique<CMessageRecord>(true, "x", "y", "z"));
    grid->AddRecord(std::make_unique<CMessageRecord>(false, "p", "q", "r"));
    grid->Populate();
    ASSERT_EQ(grid->GetItemCount(), 3);
    std::string first;
    for (int c = 0; c < 6; ++c)
        first += grid->GetItemText(0, c).utf8_string();
    // Joining the six cells checks their order in one comparison: a swapped pair would change the
    // string.
    EXPECT_EQ(first, "abcdef");
    EXPECT_EQ(grid->GetItemText(1, 1), "x");
    EXPECT_EQ(grid->GetRecord(1)->GetItem(0)->GetIconIndex(), 1);
    EXPECT_EQ(grid->GetRecord(2)->GetItem(0)->GetIconIndex(), 0);
    EXPECT_EQ(CMessageRecordItemAttachment().GetIconIndex(), 0);
    EXPECT_EQ(grid->GetRecord(0)->GetItem(0)->GetIconIndex(), -1);
}

} // namespace

// The user basic page's Event tab over the real libraries and a fresh store
// whose event log holds what the readers uploaded: the days shown on load,
// the events left out, the numbering, "Get Log" and the View menu's period.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/listctrl.h>

#include "app/DatePicker.h"
#include "app/Settings.h"
#include "app/core/TimeConv.h"
#include "app/records/ops/VigilOps.h"
#include "platform/managers/sim/Sim.h"
#include "shell/MainFrame.h"
#include "tests/users/UserTabPagesTesting.h"

using namespace ostrel::test;

namespace {

// The wall-clock seconds of a local date `dayOffset` days from today at the time given.
int32_t WallClock(int dayOffset, int hour, int minute = 0, int second = 0)
{
    wxDateTime when = wxDateTime::Today() + wxDateSpan::Days(dayOffset);
    when.SetHour(static_cast<wxDateTime::wxDateTime_t>(hour))
        .SetMinute(static_cast<wxDateTime::wxDateTime_t>(minute))
        .SetSecond(static_cast<wxDateTime::wxDateTime_t>(second));
    return UtcToLocalTime(DateTimeToTime(when));
}

void Upload(std::initializer_list<LogDataInfo> entries)
{
    CObLinkedList batch;
    for (const LogDataInfo& entry : entries)
        AddRecordCopy(batch, entry);
    ASSERT_EQ(OSTREL_CALL(Vigil, InsertLogDataInfo, &batch), static_cast<int>(entries.size()));
}

LogDataInfo Event(int32_t time, uint16_t code, uint32_t userId = 4002, uint32_t deviceId = 0x01000201)
{
    LogDataInfo entry{};
    entry.nTime = time;
    entry.nEventCode = code;
    entry.nUserID = userId;
    entry.nDeviceID = deviceId;
    return entry;
}

class UserEventTab : public UserTabPagesTest {
protected:
    void SetUp() override
    {
        UserTabPagesTest::SetUp();
        Upload({
            Event(WallClock(-2, 23, 59, 59), 55),  // before the period
            Event(WallClock(-1, 0), 39),           // the period's first second
            Event(WallClock(-1, 8), 200),          // a system event without a user
            Event(WallClock(-1, 9), 207),          // a code without a name
            Event(WallClock(0, 10), 210),          // a system event of the user
            Event(WallClock(0, 23, 59, 59), 55),   // the period's last second
            Event(WallClock(1, 0), 55),            // after it
            Event(WallClock(0, 11), 39, 4001),     // another user's
        });
    }
    std::vector<std::vector<std::string>> Rows() const
    {
        std::vector<std::vector<std::string>> rows;
        wxListCtrl* list = Events()->m_listEvents;
        for (long row = 0; row < list->GetItemCount(); ++row) {
            std::vector<std::string> cells;
            for (int column = 0; column < list->GetColumnCount(); ++column)
                cells.push_back(list->GetItemText(row, column).utf8_string());
            rows.push_back(cells);
        }
        return rows;
    }
};

std::string At(int32_t wallClock)
{
    return FormatDateTime(wallClock);
}

} // namespace

TEST_F(UserEventTab, ShowsYesterdayAndTodayNumberingOnlyTheEventsListed)
{
    Open();
    Select("Bo Lind");
    ShowTab(CUserInfoBasic::kTabEvent);
    ASSERT_EQ(Events()->m_nUserID, 4002u);
    const std::vector<std::vector<std::string>> expected = {
        {"1", At(WallClock(-1, 0)), "513", "Verify Success"},
        {"2", At(WallClock(0, 10)), "513", "Time Change"},
        {"3", At(WallClock(0, 23, 59, 59)), "513", "Identify Success"},
    };
    EXPECT_EQ(Rows(), expected);
    EXPECT_EQ(Events()->m_dateFrom->GetValue().FormatISODate(),
              (wxDateTime::Today() - wxDateSpan::Day()).FormatISODate());
    EXPECT_EQ(Events()->m_dateTo->GetValue().FormatISODate(), wxDateTime::Today().FormatISODate());
    std::vector<std::string> headers;
    for (int column = 0; column < Events()->m_listEvents->GetColumnCount(); ++column) {
        wxListItem item;
        item.SetMask(wxLIST_MASK_TEXT);
        Events()->m_listEvents->GetColumn(column, item);
        headers.push_back(item.GetText().utf8_string());
    }
    EXPECT_EQ(headers, (std::vector<std::string>{"No", "Date & Time", "Device ID", "Status"}));
    SaveScreenshot(Frame(), "user-events.png");

    // The same date in both pickers lists that whole day.
    const wxDateTime dayBefore = wxDateTime::Today() - wxDateSpan::Days(2);
    Events()->m_dateFrom->SetValue(dayBefore);
    Events()->m_dateTo->SetValue(dayBefore);
    Events()->OnBnClickedGetLog();
    EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{
                          {"1", At(WallClock(-2, 23, 59, 59)), "513", "Identify Success"}}));

    // A log that cannot be read: the message and an empty list.
    ostrel::sim::FailNext("SelectUserEventInfo", -502);
    ExpectMessageBox();
    Events()->OnBnClickedGetLog();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Fail to receive data from server"});
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(Events()->m_events.GetCount(), 0);
}

TEST_F(UserEventTab, TheViewMenusPeriodIsKeptAndUsedForTheNextUser)
{
    Open();
    wxMenuBar* menu = Frame()->GetMenuBar();
    wxUpdateUIEvent oneDay(ID_EVENT_VIEW_USER_1DAY);
    Frame()->ProcessWindowEvent(oneDay);
    EXPECT_TRUE(oneDay.GetChecked());

    wxCommandEvent threeDays(wxEVT_MENU, ID_EVENT_VIEW_USER_3DAY);
    EXPECT_TRUE(Frame()->ProcessWindowEvent(threeDays));
    EXPECT_EQ(ReadIniString(ini::kEventView, "User"), "3");
    EXPECT_EQ(Page()->m_nEventDays, 3);
    menu->UpdateMenus();
    EXPECT_TRUE(menu->IsChecked(ID_EVENT_VIEW_USER_3DAY));
    EXPECT_FALSE(menu->IsChecked(ID_EVENT_VIEW_USER_1DAY));

    Select("Bo Lind");
    ShowTab(CUserInfoBasic::kTabEvent);
    ASSERT_EQ(Rows().size(), 4u);
    EXPECT_EQ(Rows()[0][1], At(WallClock(-2, 23, 59, 59)));
    EXPECT_EQ(Rows()[3][0], "4");
}

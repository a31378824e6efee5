// Editing in the T&A report window over the real libraries and a fresh store:
// typed times, results and key names written back with their edit history or
// put back when refused, and detailed editing of a day's T&A events with its
// checks, its history and the day computed again.

#include <wx/timectrl.h>

#include "app/core/LocalHost.h"
#include "app/records/DeviceListItem.h"
#include "app/records/RecordText.h"
#include "attendance/TAReportEditDlg.h"
#include "shell/StatusPopups.h"
#include "tests/attendance/TAReportTesting.h"

namespace {

// Days are wall-clock seconds at midnight, so a time of day is added as plain seconds: kMonday + 9
// * 3600 is 09:00 on that Monday. The rows seeded in event_log use the same scale.
const int32_t kMonday = Wall(2026, 5, 4);
// The last day of a month is chosen because the day after it has a smaller day number, 1 after 31.
// Code that compared day numbers instead of dates would take April 1st for an earlier day.
const int32_t kMarch31 = Wall(2026, 3, 31); // a Tuesday

TEST(TAEditTexts, TypedTimesBecomeMinutesOrAreRefused)
{
    // Hours and minutes are read around the colon: "7:5" is 7 * 60 + 5 = 425. Hours may pass 23,
    // so "25:00" is 1500. At most two minute digits count, so "12:345" is 12:34 = 754. The "(+1)"
    // that the grid shows behind next-day times adds nothing when typed: "8:05(+1)" stays 485.
    const struct {
        const char* text;
        int minutes; // -1: refused
    } cases[] = {
        {"7:5", 425},  {"07:30", 450},    {"25:00", 1500}, {"8:05(+1)", 485}, {"7:", 420},
        {"12:345", 754}, {" 9:15", 555},  {":30", -1},     {"0730", -1},      {"", -1},
        {"-1:30", -1}, {"ab:30", -1},     {"123456:00", -1},
    };
    for (const auto& c : cases) {
        // No accepted time in the table is negative, so -1 can stand for an empty optional without
        // being mistaken for a result.
        const std::optional<int> minutes = ParseTATypedMinutes(c.text);
        EXPECT_EQ(minutes.value_or(-1), c.minutes) << '"' << c.text << '"';
    }
}

TEST(TAEditTexts, DayBoundaryFollowsTheDayChoiceThePickedTimeAndTheDayStart)
{
    using enum TAEventTimeCheck;
    // The day start is in minutes, 510 being 08:30. For "this day" only the hours are compared, so
    // 08:05 passes and 07:59 does not. For "next day" the whole time must lie before the day
    // start: 08:29 passes, 08:30 is too late. A day start of 0 or below switches the check off, so
    // even 23:59 of the next day is accepted.
    const struct {
        TAEventDay day;
        int hour, minute, dayStart;
        TAEventTimeCheck check;
    } cases[] = {
        {kTAThisDay, 8, 5, 510, kAccepted},   // hours equal: the minutes are not compared
        {kTAThisDay, 7, 59, 510, kTooFast},   {kTAThisDay, 23, 59, 510, kAccepted},
        {kTANextDay, 8, 29, 510, kAccepted},  {kTANextDay, 8, 30, 510, kTooLate},
        {kTANextDay, 9, 0, 510, kTooLate},    {kTANextDay, 0, 0, 510, kAccepted},
        {kTAThisDay, 0, 0, 0, kAccepted},     {kTANextDay, 23, 59, 0, kAccepted},
        {kTANextDay, 23, 59, -306, kAccepted},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckTAEventDayBoundary(c.day, c.hour, c.minute, c.dayStart), c.check)
            << c.day << " " << c.hour << ":" << c.minute << " from " << c.dayStart;
}

TEST(TAEditTexts, TheDayOfAnEventIsItsCalendarDateAgainstTheRangeStart)
{
    // The range starts at 04:00, not at midnight, so these cases also show that the date of the
    // range start decides and not the hours elapsed since it. 02:00 on April 1st is only 22 hours
    // after the start, yet it counts as the next day.
    const int32_t start = kMarch31 + 4 * 3600;
    const int32_t april1 = kMarch31 + 86400;
    EXPECT_EQ(TAEventDayOf(april1 + 2 * 3600, start, kTAThisDay), kTANextDay) << "the 1st after the 31st";
    EXPECT_EQ(TAEventDayOf(kMarch31 + 10 * 3600, start, kTANextDay), kTAThisDay);
    // 23:00 on March 30th belongs to neither day of the range. The third argument, the day chosen
    // until now, is then handed back unchanged.
    EXPECT_EQ(TAEventDayOf(kMarch31 - 3600, start, kTANextDay), kTANextDay) << "before the range: as it was";
    // The way back from day and clock time to seconds starts at midnight of the range's first
    // date. The 04:00 of the range start must not be added, or 02:00 of the next day would become
    // 06:00.
    EXPECT_EQ(TAEventTimeOf(start, kTANextDay, 2, 0, 0), april1 + 2 * 3600);
    EXPECT_EQ(TAEventTimeOf(start, kTAThisDay, 23, 59, 59), april1 - 1);
}

// Adds one device with a Check-In and a Check-Out key to the report window's fixture, and holds
// the helpers that the editing tests share. Stored and History read through the libraries, while
// Caption reads the grid, so a test can tell what was saved from what is merely shown.
class TAEditing : public TAReportWindow {
protected:
    // The application only borrows this list through m_pDeviceList, so it has to live as long as
    // the pointer is set. That is why it is a member and not a local of SetUp.
    CObLinkedList devices;

    void SetUp() override
    {
        TAReportWindow::SetUp();
        SeedDevice(kKavio, MODEL_KAVIO, "Gate");
        // Key code 0 is Check-In and key code 1 is Check-Out. These are the numbers that LogTA
        // takes as its key, and that the tests expect in nTAKey after an event was edited.
        Exec("INSERT INTO ta_event_config(device_id, key_code, caption, event_type) VALUES (" +
             std::to_string(kKavio) + ", 0, CAST('Check-In' AS BLOB), 1), (" + std::to_string(kKavio) +
             ", 1, CAST('Check-Out' AS BLOB), 2)");
        DeviceListItem device{};
        device.nDeviceID = kKavio;
        device.nModel = MODEL_KAVIO;
        CopyRecordText(device.szName, "Gate");
        AddRecordCopy(devices, device);
        TheApp().m_pDeviceList = &devices;
    }
    void TearDown() override
    {
        // The pointer is cleared before the base class tears down, so nothing that runs there or
        // in a later test can reach the list of a fixture that is going away.
        TheApp().m_pDeviceList = nullptr;
        TAReportWindow::TearDown();
    }
    static void LogTA(int32_t time, int key, int user = 4001)
    {
        // The event goes straight into the store, past the libraries. The user here is the visible
        // ID, 4001 for Ann, whereas results and history are looked up by her index, 10.
        Exec("INSERT INTO event_log(event_time, event_code, user_id, device_id, ta_key) VALUES (" +
             std::to_string(time) + ", 55, " + std::to_string(user) + ", " + std::to_string(kKavio) + ", " +
             std::to_string(key) + ")");
    }
    // The report of a user over one day, computed.
    CTAReport* OpenDay(const char* user, int32_t day)
    {
        // Callers must test the result for null. If the row does not appear in time, only a
        // failure is recorded and the window is still returned.
        CTAReport* report = Open();
        if (!report)
            return nullptr;
        Choose(report, user);
        SetPeriod(report, day, day);
        report->OnBnClickedUpdateReport();
        // The update does not deliver its rows at once, so events are pumped until the single row
        // of one user and one day is there. Reading m_dailyRows straight after the click could
        // find it empty.
        EXPECT_TRUE(PumpUntil([&] { return report->m_dailyRows.size() == 1u; }));
        return report;
    }
    static ReportResult Stored(int32_t day, int user = 10)
    {
        // Zeroed first, so that a failed read leaves plain zeros to compare, besides the failure
        // recorded by the expectation. The user is the index, not the ID.
        ReportResult result{};
        EXPECT_EQ(OSTREL_CALL(Timecard, SelectReportResult, 0, user, day, &result), 0);
        return result;
    }
    static std::vector<TALogHistoryInfo> History()
    {
        // The bounds 0 to INT32_MAX take in every entry whatever time it was written. The entries
        // are copied by value, so the returned vector does not depend on this local list.
        CObLinkedList list;
        EXPECT_GE(OSTREL_CALL(Timecard, SelectTALogHistoryInfo, 0, INT32_MAX, &list), 0);
        std::vector<TALogHistoryInfo> entries;
        for (const TALogHistoryInfo* entry : list.Items<TALogHistoryInfo>())
            entries.push_back(*entry);
        return entries;
    }
    static std::string LocalIP()
    {
        const auto host = GetLocalHostEntry();
        return host ? host->FirstAddressText() : std::string();
    }
    static wxString Caption(CTAReport* report, int item)
    {
        // Looks at the first daily record only, which is enough where OpenDay loaded a single row.
        // A missing cell gives "?", so the comparison fails with a readable text and no null
        // pointer is followed.
        const CTNAReportItem* cell = report->RecordAt(CTAReport::kGridDaily, 0)->GetItem(item);
        return cell ? cell->GetCaption() : wxString("?");
    }
    // Opens detailed editing of the first row through its menu, and lets `drive` run the dialog.
    static void DetailedEditing(CTAReport* report, std::function<void(CTAReportEditDlg&)> drive)
    {
        // Takes the place of the popup menu: it checks that the menu offers detailed editing and
        // then answers as if that entry had been clicked.
        report->m_chooseFromMenu = [](wxMenu& menu, const wxPoint&) {
            EXPECT_NE(menu.FindItem(CTAReport::ID_DETAILED_EDITING), nullptr);
            return CTAReport::ID_DETAILED_EDITING;
        };
        // The handler has to be in place before the right click at the end, because the dialog is
        // opened from within that call. It holds its own copy of `drive`.
        ExpectModal([drive](wxDialog* shown) {
            auto* dialog = dynamic_cast<CTAReportEditDlg*>(shown);
            EXPECT_NE(dialog, nullptr);
            if (!dialog)
                return int(wxID_CANCEL);
            // The controls and the event rows are filled here, so this must come before `drive`
            // reads or changes them.
            dialog->OnInitDialog();
            drive(*dialog);
            return int(wxID_OK);
        });
        report->OnReportRClick(RowOfRecord(report, 0), wxPoint(5, 5));
    }
    // The grid row that shows a daily record (the rows are grouped).
    static long RowOfRecord(CTAReport* report, size_t wanted)
    {
        const CReportGrid& grid = *report->m_wndReport[CTAReport::kGridDaily];
        // A grid row number is not a record number, since group rows lie between the records. Rows
        // for which GetRowRecord gives no record are passed over. Without a match the result is
        // -1, with a failure recorded.
        for (long row = 0; row < grid.GetRowCount(); ++row) {
            size_t record = 0;
            if (grid.GetRowRecord(row, record) && record == wanted)
                return row;
        }
        ADD_FAILURE() << "no row shows record " << wanted;
        return -1;
    }
    static void Pick(CTAReportEditDlg& dialog, TAEventDay day, int hour, int minute)
    {
        // The enumeration value serves directly as the index in the day list, so the list must
        // keep the order This Day, Next Day. Seconds are set to 0, so a picked time equals an
        // event's time only on a full minute.
        dialog.m_comboDay->SetSelection(day);
        dialog.m_timePicker->SetTime(hour, minute, 0);
    }
    static long RowAt(CTAReportEditDlg& dialog, int32_t time)
    {
        // Events are found by their exact time and not by a remembered row, because adding,
        // editing and deleting may move the rows. The tests also use the -1 to show that an event
        // is gone.
        for (size_t i = 0; i < dialog.m_rowEvents.size(); ++i)
            if (dialog.m_rowEvents[i]->nTime == time)
                return static_cast<long>(i);
        return -1;
    }
    static void SelectEvent(CTAReportEditDlg& dialog, int32_t time)
    {
        const long row = RowAt(dialog, time);
        // A failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_GE(row, 0);
        dialog.m_wndReport->ClearSelection();
        dialog.m_wndReport->SelectRow(row);
        // The handler is called by hand after the row is selected, so that the day, time and event
        // controls take over the event's values before a test edits them.
        dialog.OnGridSelectionChanged();
    }
};

TEST_F(TAEditing, TypedTimesResultsAndKeyNamesAreWrittenWithHistoryOrPutBackWhenRefused)
{
    LogTA(kMonday + (8 * 60 + 55) * 60, 0);
    LogTA(kMonday + (17 * 60 + 30) * 60, 1);
    CTAReport* report = OpenDay("Ann Berg", kMonday);
    ASSERT_NE(report, nullptr);
    // The place of the work time follows the time categories, so it is asked of the window and not
    // written as a constant.
    const int work = report->WorkTimeItem();
    const int regular = CTAReport::kColFirstTimeCategory; // "Regular", category 1

    // Accepted edits: each is stored, flagged, greyed and recorded.
    report->OnDailyCellEdited(0, CTAReport::kColFirstInTime, "7:5", -1);
    report->OnDailyCellEdited(0, CTAReport::kColLastOutTime, "25:00", -1);
    report->OnDailyCellEdited(0, regular, "2:00", -1);
    report->OnDailyCellEdited(0, work, "8:00", -1);
    // A choice is passed as its code in the last argument with an empty text. The typed edits do
    // the opposite and pass -1 as the code.
    report->OnDailyCellEdited(0, CTAReport::kColResult, "", TA_RESULT_SICK_LEAVE);
    report->OnDailyCellEdited(0, CTAReport::kColFirstIn, "Morning arrivals", -1); // 16 characters
    ReportResult stored = Stored(kMonday);
    EXPECT_EQ(stored.nFirstIn, 425);
    EXPECT_EQ(stored.nLastOut, 1500);
    EXPECT_EQ(stored.nWorkTime, 480);
    EXPECT_EQ(stored.nResult, TA_RESULT_SICK_LEAVE);
    // The name typed has 16 characters and 15 come back, so the last "s" is cut off on storing.
    EXPECT_STREQ(stored.szFirstInEvent, "Morning arrival");
    // Six edits were made but only five bits are set, together 0x6E. The time category is not a
    // field of this record: its edit is flagged in its own row, read next.
    EXPECT_EQ(stored.nEditFlags, 0x02u | 0x04u | 0x08u | 0x20u | 0x40u);
    ReportTimeCategoryResult minutes{};
    ASSERT_EQ(OSTREL_CALL(Timecard, SelectReportTimeCategoryResult, 0, 10, kMonday, 1, &minutes), 0);
    EXPECT_EQ(minutes.nMinutes, 120);
    EXPECT_EQ(minutes.nEditFlag, 1);
    EXPECT_EQ(Caption(report, CTAReport::kColFirstInTime), "7:5") << "the typed text stays until a refill";
    for (int item : {int(CTAReport::kColFirstInTime), int(CTAReport::kColResult), regular, work})
        EXPECT_EQ(report->RecordAt(CTAReport::kGridDaily, 0)->GetItem(item)->GetBackgroundColour(), kTAColourEdited)
            << item;

    // The history: one entry per edit, the key name's field by field.
    std::vector<TALogHistoryInfo> history = History();
    // The entries come back in the order of the edits, so the index below is the number of the
    // edit. A category and the work time both record minutes and are told apart by the category
    // number, 1 for "Regular" and 0 for the work time.
    ASSERT_EQ(history.size(), 6u);
    EXPECT_EQ(history[0].nFirstIn, 425);
    EXPECT_EQ(history[1].nLastOut, 1500);
    EXPECT_EQ(history[2].nMinutes, 120);
    EXPECT_EQ(history[2].nCategoryIdn, 1);
    EXPECT_EQ(history[3].nMinutes, 480);
    EXPECT_EQ(history[3].nCategoryIdn, 0);
    EXPECT_EQ(history[4].nResult, TA_RESULT_SICK_LEAVE);
    // In an entry for a changed value the fields that were not touched hold -1, or an empty text
    // for names. Key, device and category stay 0 here. A reader of the history must test for -1
    // and not for 0, since 0 is a valid time and also a result code.
    const TALogHistoryInfo& key = history[5];
    EXPECT_GT(key.nTime, 0);
    EXPECT_STREQ(key.szAdminID, "admin");
    EXPECT_EQ(std::string(key.szIP), LocalIP());
    EXPECT_EQ(key.nDay, kMonday);
    EXPECT_EQ(key.nUserIdn, 10);
    EXPECT_EQ(key.nTAKey, 0);
    EXPECT_EQ(key.nDeviceID, 0);
    EXPECT_EQ(key.nFirstIn, -1);
    EXPECT_EQ(key.nLastOut, -1);
    EXPECT_STREQ(key.szFirstInEvent, "Morning arrival");
    EXPECT_STREQ(key.szLastOutEvent, "");
    EXPECT_EQ(key.nResult, -1);
    EXPECT_EQ(key.nMinutes, -1);
    EXPECT_EQ(key.nCategoryIdn, 0);
    EXPECT_EQ(key.nChangeKind, TA_CHANGE_MODIFIED);

    // Refusals: a text without a colon after its first character writes
    // nothing; a refused update puts the old text and value back and writes
    // no history; a refused history entry leaves the update standing.
    struct Refusal {
        const char* text;
        // The failure is set for the next call of that operation only, so each round that needs
        // one asks for it again.
        const char* failing; // the operation made to fail, or null
        const char* message;
    };
    const Refusal refusals[] = {
        {":30", nullptr, "Wrong Time format"},
        {"0730", nullptr, "Wrong Time format"},
        {"18:00", "UpdateReportResult", "Fail to save data to server"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.text);
        // Clears the messages of the round before, so that the comparison below sees only the one
        // caused by this edit. The failure and the expected message box must both be set up before
        // the edit that triggers them.
        ClearModals();
        if (r.failing)
            sim::FailNext(r.failing, -502);
        ExpectMessageBox();
        report->OnDailyCellEdited(0, CTAReport::kColLastOutTime, r.text, -1);
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{r.message});
        // The cell goes back to "25:00", the text typed earlier, and not to a newly formatted
        // "01:00(+1)". Grid, row in memory and store must agree after a refusal.
        EXPECT_EQ(Caption(report, CTAReport::kColLastOutTime), "25:00");
        EXPECT_EQ(report->m_dailyRows[0].pResult->nLastOut, 1500);
        EXPECT_EQ(Stored(kMonday).nLastOut, 1500);
        EXPECT_EQ(History().size(), 6u);
    }
    ClearModals();
    sim::FailNext("UpdateReportResult", -502);
    ExpectMessageBox();
    report->OnDailyCellEdited(0, CTAReport::kColResult, "", TA_RESULT_ABSENCE);
    EXPECT_EQ(Caption(report, CTAReport::kColResult), "Sick leave");
    EXPECT_EQ(report->m_dailyRows[0].pResult->nResult, TA_RESULT_SICK_LEAVE);

    ClearModals();
    sim::FailNext("InsertTALogHistoryInfo", -502);
    ExpectMessageBox();
    report->OnDailyCellEdited(0, CTAReport::kColFirstInTime, "7:10", -1);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Fail to save data to server"});
    // The result is written before its history entry, so when the entry fails the new time, 7 * 60
    // + 10 = 430, is already stored and stays. The count of six shows that no entry was added.
    EXPECT_EQ(Stored(kMonday).nFirstIn, 430);
    EXPECT_EQ(History().size(), 6u);

    // An expired user's result cannot change.
    Exec("UPDATE user_info SET expiry_time = " + std::to_string(kMonday - 86400) + " WHERE user_index = 10");
    // The expiry was changed in the store behind the window's back. The flag is set by hand so
    // that the refill takes the change in.
    report->m_bSelectionChanged = true;
    report->FillDailyReport();
    EXPECT_EQ(Caption(report, CTAReport::kColResult), "Expired User");
    EXPECT_EQ(report->DailyCellEditor(0, CTAReport::kColResult).kind, ostrel::ui::kEditNone);
    // The grid offers no editor for this cell, so the handler is called directly to show that it
    // refuses the change by itself as well.
    report->OnDailyCellEdited(0, CTAReport::kColResult, "", TA_RESULT_NORMAL);
    EXPECT_EQ(Caption(report, CTAReport::kColResult), "Expired User");
    EXPECT_EQ(Stored(kMonday).nResult, TA_RESULT_SICK_LEAVE);
    // A time edit of that row keeps the stored result.
    report->OnDailyCellEdited(0, CTAReport::kColFirstInTime, "7:20", -1);
    EXPECT_EQ(Stored(kMonday).nFirstIn, 440);
    // The row in memory shows the day as expired while the store still says sick leave. Saving the
    // time must not carry the expired code along into the store.
    EXPECT_EQ(Stored(kMonday).nResult, TA_RESULT_SICK_LEAVE);
}

// Ann's Monday with a day start of 08:30: the checks of Add and Edit, the
// three kinds of change with their history, and the day computed again.
TEST_F(TAEditing, DetailedEditingChecksTimesAndWritesEachChangeWithItsHistory)
{
    // The day start becomes 08:30 before the report is opened, because the day's limits and its
    // computed result depend on it.
    Exec("UPDATE ta_daily_schedule SET day_start = 510 WHERE schedule_id = 1");
    const int32_t nine = kMonday + 9 * 3600;
    const int32_t out = kMonday + (17 * 60 + 30) * 60;
    LogTA(nine, 0);
    LogTA(out, 1);
    CTAReport* report = OpenDay("Ann Berg", kMonday);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->m_dailyRows[0].pResult->nFirstIn, 540);

    // Set inside the callback and checked at the end. If the dialog never opened, all the
    // expectations in the callback would be skipped without a failure.
    bool ran = false;
    DetailedEditing(report, [&](CTAReportEditDlg& dialog) {
        ran = true;
        // The T&A day runs from 08:30 on Monday to 08:29:59 on Tuesday, both ends included, hence
        // the -1.
        EXPECT_EQ(dialog.m_range.nFrom, kMonday + 510 * 60);
        EXPECT_EQ(dialog.m_range.nTo, kMonday + 86400 + 510 * 60 - 1);
        EXPECT_EQ(dialog.m_editName->GetValue(), "Ann Berg");
        EXPECT_EQ(dialog.m_editUserID->GetValue(), "4001");
        EXPECT_EQ(dialog.m_editResult->GetValue(), "Early Out");
        ASSERT_EQ(dialog.m_rowEvents.size(), 2u);
        EXPECT_EQ(dialog.m_wndReport->GetRowText(0, CTAReportEditDlg::kColEvent), "Check-In");
        EXPECT_EQ(dialog.m_wndReport->GetRowText(0, CTAReportEditDlg::kColEventTime), " 09:00:00");
        EXPECT_EQ(dialog.m_wndReport->GetRowText(0, CTAReportEditDlg::kColDevice), "Gate");
        EXPECT_EQ(dialog.m_comboEvent->GetString(0), "Not Use");
        EXPECT_TRUE(dialog.m_buttonAdd->IsEnabled());

        // The day-boundary check with the user's day start, then without one.
        const struct {
            // Written to the schedule before each attempt while the dialog stays open, so Add has
            // to use the current day start and not one remembered from opening. The last case
            // passes the day check and is refused because an event at 09:00 exists.
            int dayStart;
            TAEventDay day;
            int hour, minute;
            const char* message; // null: added
        } checks[] = {
            {510, kTAThisDay, 8, 5, nullptr},      {510, kTAThisDay, 7, 59, "Too fast event time"},
            {510, kTANextDay, 8, 29, nullptr},     {510, kTANextDay, 8, 30, "Too late event time"},
            {0, kTAThisDay, 2, 0, nullptr},        {0, kTANextDay, 23, 0, nullptr},
            {510, kTAThisDay, 9, 0, "Same time exists"},
        };
        // Starts at 2 and grows by one for each accepted case, so it ends at 6. A refused event
        // must leave the rows as they were.
        size_t events = dialog.m_rowEvents.size();
        for (const auto& c : checks) {
            SCOPED_TRACE(std::to_string(c.dayStart) + " " + std::to_string(c.day) + " " + std::to_string(c.hour) +
                         ":" + std::to_string(c.minute));
            Exec("UPDATE ta_daily_schedule SET day_start = " + std::to_string(c.dayStart) + " WHERE schedule_id = 1");
            ClearModals();
            if (c.message)
                ExpectMessageBox();
            Pick(dialog, c.day, c.hour, c.minute);
            dialog.OnBnClickedAddEvent();
            EXPECT_EQ(MessageTexts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
            events += c.message ? 0 : 1;
            EXPECT_EQ(dialog.m_rowEvents.size(), events);
        }
        // Put back to 08:30 because the day is computed again after the dialog closes, and the
        // results expected there rest on this day start.
        Exec("UPDATE ta_daily_schedule SET day_start = 510 WHERE schedule_id = 1");

        // Added events carry code 55 whatever key was chosen; the first one's history field by field.
        for (const TALogDataInfo* event : dialog.m_listEvents.Items<TALogDataInfo>()) {
            if (event->nTime != nine && event->nTime != out) {
                EXPECT_EQ(event->nEventCode, kTAAddedEventCode);
            }
        }
        std::vector<TALogHistoryInfo> history = History();
        // Four of the seven attempts were accepted, and the refused ones leave no entry.
        ASSERT_EQ(history.size(), 4u);
        const TALogHistoryInfo& added = history[0];
        EXPECT_STREQ(added.szAdminID, "admin");
        EXPECT_EQ(std::string(added.szIP), LocalIP());
        // For a change to an event this field holds the event's full time, here 08:05, and not
        // midnight of the day as it does for an edited result.
        EXPECT_EQ(added.nDay, kMonday + (8 * 60 + 5) * 60);
        EXPECT_EQ(added.nTAKey, kTAKeyNone);
        EXPECT_EQ(added.nUserIdn, 10);
        EXPECT_EQ(added.nDeviceID, static_cast<int32_t>(kKavio));
        // Unused fields are 0 in an entry for an added event, while the entry for a modified one,
        // checked further down, has -1 there.
        EXPECT_EQ(added.nFirstIn, 0);
        EXPECT_EQ(added.nLastOut, 0);
        EXPECT_EQ(added.nResult, 0);
        EXPECT_EQ(added.nMinutes, 0);
        EXPECT_EQ(added.nChangeKind, TA_CHANGE_ADDED);

        // Edit: without changing its time the event is accepted; onto another event's time it is not.
        SelectEvent(dialog, nine);
        EXPECT_EQ(dialog.m_comboDay->GetSelection(), kTAThisDay);
        EXPECT_EQ(dialog.m_comboEvent->GetStringSelection(), "Check-In");
        // Only the key changes, so the event keeps its own time. The check for equal times must
        // leave out the event being edited, or this would be refused.
        dialog.m_comboEvent->SetStringSelection("Check-Out");
        ClearModals();
        dialog.OnBnClickedEditEvent();
        EXPECT_TRUE(MessageTexts().empty());
        EXPECT_EQ(dialog.m_rowEvents[static_cast<size_t>(RowAt(dialog, nine))]->nTAKey, 1);
        SelectEvent(dialog, nine);
        Pick(dialog, kTAThisDay, 17, 30);
        ExpectMessageBox();
        dialog.OnBnClickedEditEvent();
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Same time exists"});
        history = History();
        ASSERT_EQ(history.size(), 5u);
        EXPECT_EQ(history[4].nChangeKind, TA_CHANGE_MODIFIED);
        EXPECT_EQ(history[4].nDay, nine);
        EXPECT_EQ(history[4].nTAKey, 1);
        EXPECT_EQ(history[4].nFirstIn, -1);
        EXPECT_EQ(history[4].nResult, -1);

        // Delete takes out only the first selected event.
        dialog.m_wndReport->ClearSelection();
        // With two rows selected the 08:05 event goes and the 02:00 one stays, so one click
        // deletes one event and writes one history entry: four added, one modified and one deleted
        // make six.
        dialog.m_wndReport->SelectRow(RowAt(dialog, kMonday + (8 * 60 + 5) * 60));
        dialog.m_wndReport->SelectRow(RowAt(dialog, kMonday + 2 * 3600));
        dialog.OnBnClickedDeleteEvent();
        EXPECT_EQ(RowAt(dialog, kMonday + (8 * 60 + 5) * 60), -1);
        EXPECT_GE(RowAt(dialog, kMonday + 2 * 3600), 0);
        history = History();
        ASSERT_EQ(history.size(), 6u);
        EXPECT_EQ(history[5].nChangeKind, TA_CHANGE_DELETED);
        EXPECT_EQ(history[5].nDay, kMonday + (8 * 60 + 5) * 60);
        EXPECT_TRUE(dialog.m_bChanged);
    });
    EXPECT_TRUE(ran);
    // The day is computed again in mode 3 and the row rebuilt in place: in
    // the T&A day from 08:30 the 09:00 event comes first and the one added at
    // 08:29 the next morning last.
    ASSERT_EQ(report->m_dailyRows.size(), 1u);
    const ReportResult* row = report->m_dailyRows[0].pResult;
    EXPECT_EQ(row->nFirstIn, 540);
    // Tuesday 08:29 is 1440 + 509 = 1949 minutes from Monday's midnight. The events at 02:00 on
    // Monday and 23:00 on Tuesday lie outside the range from 08:30 to 08:29:59 and do not count.
    EXPECT_EQ(row->nLastOut, 1440 + 8 * 60 + 29);
    EXPECT_EQ(Caption(report, CTAReport::kColLastOutTime), "08:29(+1)");
}

TEST_F(TAEditing, AnEventOfTheFirstAfterARangeFromTheMonthsLastDayKeepsItsDateThroughEdit)
{
    const int32_t april1 = kMarch31 + 86400;
    LogTA(kMarch31 + 9 * 3600, 0);
    LogTA(april1 + 2 * 3600, 1); // before the 04:00 day start: still March 31st's T&A day
    CTAReport* report = OpenDay("Ann Berg", kMarch31);
    ASSERT_NE(report, nullptr);
    DetailedEditing(report, [&](CTAReportEditDlg& dialog) {
        ASSERT_EQ(dialog.m_rowEvents.size(), 2u);
        SelectEvent(dialog, april1 + 2 * 3600);
        EXPECT_EQ(dialog.m_comboDay->GetStringSelection(), "Next Day");
        dialog.m_comboEvent->SetStringSelection("Check-In");
        // Only the key was changed, but Edit builds the time anew from the day choice and the
        // picked time. Had the dialog shown "This Day", the event would have moved to 02:00 on
        // March 31st.
        dialog.OnBnClickedEditEvent();
        const long row = RowAt(dialog, april1 + 2 * 3600);
        ASSERT_GE(row, 0) << "the event stays on April 1st";
        EXPECT_EQ(dialog.m_rowEvents[static_cast<size_t>(row)]->nTAKey, 0);
        SelectEvent(dialog, kMarch31 + 9 * 3600);
        EXPECT_EQ(dialog.m_comboDay->GetStringSelection(), "This Day");
    });
    // 02:00 on the next day is 1440 + 120 = 1560 minutes. The event is still the last of the day
    // although its key is now Check-In.
    EXPECT_EQ(report->m_dailyRows[0].pResult->nLastOut, 1440 + 120);
}

TEST_F(TAEditing, ManagersGetNoMenuAndUsersSeeTheEventsWithoutChangingThem)
{
    // Level 3 is refused even with right 4, while level 5 depends on the right: 2 is not enough, 4
    // is. In the other levels tested right 1 already suffices.
    const struct {
        int level, right;
        bool may;
    } cases[] = {{1, 1, true}, {2, 1, true}, {3, 4, false}, {4, 1, true}, {5, 2, false}, {5, 4, true}};
    for (const auto& c : cases)
        EXPECT_EQ(MayOpenTAEventEditing(c.level, c.right), c.may) << c.level << " " << c.right;

    LogTA(kMonday + 9 * 3600, 0);
    CTAReport* report = OpenDay("Ann Berg", kMonday);
    ASSERT_NE(report, nullptr);
    // The login changes while the report window stays open, so the right is checked at the moment
    // of the click and not when the window was made.
    LogInAs(ADMIN_LEVEL_MANAGER);
    bool offered = false;
    report->m_chooseFromMenu = [&](wxMenu&, const wxPoint&) {
        offered = true;
        return wxID_NONE;
    };
    report->OnReportRClick(RowOfRecord(report, 0), wxPoint(5, 5));
    EXPECT_FALSE(offered);

    LogInAs(ADMIN_LEVEL_USER);
    DetailedEditing(report, [](CTAReportEditDlg& dialog) {
        EXPECT_EQ(dialog.m_rowEvents.size(), 1u);
        for (wxButton* button : {dialog.m_buttonAdd, dialog.m_buttonEdit, dialog.m_buttonDelete})
            EXPECT_FALSE(button->IsEnabled()) << button->GetLabel();
        EXPECT_FALSE(dialog.m_bChanged);
    });
    // Nothing pending means that the dialog expected by DetailedEditing really opened, and so the
    // checks in its callback ran.
    EXPECT_TRUE(PendingModals() == 0);
}

// A newcomer's Monday: Bo's first-in typed in and his result chosen in the
// daily report, his missing check-out added in detailed editing, the row
// computed again, and both changes found in "Edit History". Pictures are
// written when OSTREL_SCREENSHOT_DIR names a folder.
TEST_F(TAEditing, NewcomerCorrectsADayAddsAMissingOutAndFindsTheChangesInTheHistory)
{
    // The remainders spread the times a little: users 4001 to 4003 come in at 08:54, 08:55 and
    // 08:56. User 4002, Bo, gets no check-out, which gives the missing out that the test corrects.
    for (int user : {4001, 4002, 4003}) {
        LogTA(kMonday + (8 * 60 + 50 + user % 7) * 60, 0, user);
        if (user != 4002)
            LogTA(kMonday + (18 * 60 + user % 11) * 60, 1, user);
    }
    CTAReport* report = Open();
    ASSERT_NE(report, nullptr);
    const bool pictures = !ScreenshotFolder().empty();
    if (pictures) {
        report->Maximize(false);
        report->SetSize(report->FromDIP(wxSize(1270, 620)));
        report->Raise();
    }
    SetPeriod(report, kMonday, kMonday);
    report->OnBnClickedUpdateReport();
    ASSERT_TRUE(PumpUntil([&] { return report->m_dailyRows.size() == 3u; }));
    if (pictures) // the computation's progress goes away on its own
        PumpUntil([&] { return !Frame()->m_pProgressDlg || !Frame()->m_pProgressDlg->IsShown(); }, 4000);
    size_t bo = 0;
    // Bo is looked up by his index 11, since the order of the rows is not taken for granted. The
    // bound stops the search after three rows, and the ASSERT below catches the case that he was
    // not found.
    while (bo < 3 && report->m_dailyRows[bo].pUser->basic.nUserIdn != 11)
        ++bo;
    ASSERT_LT(bo, 3u);
    EXPECT_EQ(report->m_dailyRows[bo].pResult->nResult, TA_RESULT_MISSING_OUT);

    // Through the grid's own editors, as the operator types and chooses.
    const long row = RowOfRecord(report, bo);
    CReportGrid& daily = *report->m_wndReport[CTAReport::kGridDaily];
    // The editor control exists only between BeginEdit and EndEdit, so it is fetched anew for each
    // cell. The casts also check that a time is typed into a text field and a result is picked
    // from a list.
    ASSERT_TRUE(daily.BeginEdit(row, CTAReport::kColFirstInTime));
    auto* typed = dynamic_cast<wxTextCtrl*>(daily.GetEditor());
    ASSERT_NE(typed, nullptr);
    typed->SetValue("8:45");
    daily.EndEdit(true);
    ASSERT_TRUE(daily.BeginEdit(row, CTAReport::kColResult));
    auto* chosen = dynamic_cast<wxChoice*>(daily.GetEditor());
    ASSERT_NE(chosen, nullptr);
    chosen->SetStringSelection("Outside Duty");
    daily.EndEdit(true);
    EXPECT_EQ(Stored(kMonday, 11).nFirstIn, 525);
    EXPECT_EQ(Stored(kMonday, 11).nResult, TA_RESULT_OUTSIDE_DUTY);
    if (pictures)
        SaveScreenshot(report, "ta_edit_daily_cells.png");

    report->m_chooseFromMenu = [](wxMenu&, const wxPoint&) { return CTAReport::ID_DETAILED_EDITING; };
    ExpectModal([&](wxDialog* shown) {
        auto* dialog = dynamic_cast<CTAReportEditDlg*>(shown);
        if (!dialog)
            return int(wxID_CANCEL);
        dialog->OnInitDialog();
        Pick(*dialog, kTAThisDay, 17, 40);
        dialog->m_comboEvent->SetStringSelection("Check-Out");
        dialog->OnBnClickedAddEvent();
        // Bo's check-in is the first row and the check-out just added at 17:40 the second. It is
        // selected so that the picture shows the controls with its values.
        dialog->m_wndReport->SelectRow(1);
        dialog->OnGridSelectionChanged();
        SaveHiddenWindowScreenshot(dialog, "ta_edit_detailed_editing.png");
        return int(wxID_OK);
    });
    report->OnReportRClick(row, wxPoint(5, 5));
    // The row is computed again: the check-out counts, the typed-in edits of the day are dropped.
    const ReportResult* result = report->m_dailyRows[bo].pResult;
    // 17:40 is 1060 minutes. The result comes from the events again, so the "Outside Duty" chosen
    // by hand gives way to "Early Out".
    EXPECT_EQ(result->nLastOut, 17 * 60 + 40);
    EXPECT_EQ(result->nResult, TA_RESULT_EARLY_OUT);
    EXPECT_EQ(report->m_dailyRows.size(), 3u);
    if (pictures)
        SaveScreenshot(report, "ta_edit_daily_recomputed.png");

    report->m_radioKind[CTAReport::kEditHistory]->SetValue(true);
    report->OnBnClickedReportType();
    report->OnBnClickedUpdateReport();
    const CReportGrid& history = *report->m_wndReport[CTAReport::kGridHistory];
    // The typed edits are gone from the row but remain in the history. The added event is listed
    // under the name of its event code and not under its key "Check-Out".
    EXPECT_EQ(Rows(history, {CTAReport::kHistColName, CTAReport::kHistColItem, CTAReport::kHistColData,
                             CTAReport::kHistColStatus}),
              (std::vector<std::string>{"Bo Lind|First-In Time|08:45|Modified", "Bo Lind|Result|Outside Duty|Modified",
                                        "Bo Lind|Event|Identify Success|Added"}));
    if (pictures)
        SaveScreenshot(report, "ta_edit_history.png");
}

} // namespace

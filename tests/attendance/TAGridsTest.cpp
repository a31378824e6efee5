// The T&A report window's grids over the real libraries and a fresh store:
// the daily grid's texts, colours and custom fields, the columns shown at the
// start, the summaries of a small fixture, the result filter, the expiry of a
// user on the days after it, the edit history, who may edit, and a newcomer
// going through the six kinds.

#include <cstring>

#include "app/records/ops/RosterOps.h"
#include "attendance/TAReportText.h"
#include "tests/attendance/TAReportTesting.h"

namespace {

// Two users of Sales over Monday to Wednesday of a week in May 2026.
const int32_t kMonday = Wall(2026, 5, 4);
// Results are stored under midnight of their day, so other days are reached in whole steps of
// 86400 seconds.
const int32_t kTuesday = kMonday + 86400;
const int32_t kWednesday = kMonday + 2 * 86400;

// One stored result of a user with the minutes of its two time categories. It is filled by
// position in the tables below, so the order of the members must not change. Times count minutes
// from midnight of the day, and a value of 1440 or more lies on the next day.
struct SeededDay {
    // The user's index, 10 for Ann and 11 for Bo, not the visible ID 4001 or 4002.
    int user;
    int32_t day;
    int result;
    int firstIn, lastOut, work, late, early;
    unsigned flags;
    int regular, overtime; // minutes of the time categories 1 and 2
    int categoryEdited;    // the edit flag of both categories
};

void Seed(const SeededDay& d)
{
    // The row is written directly and nothing is computed, so the figures need not fit each other
    // and a test can pick them freely. Shift, schedule and key names are the same for every seeded
    // day.
    Exec("INSERT INTO ta_report_result(user_index, day, shift_id, schedule_id, first_in, last_out, first_in_key,"
         " last_out_key, result, work_time, late_in, early_out, edit_flags) VALUES (" +
         std::to_string(d.user) + ", " + std::to_string(d.day) + ", 1, 1, " + std::to_string(d.firstIn) + ", " +
         std::to_string(d.lastOut) + ", 'Check-In', 'Check-Out', " + std::to_string(d.result) + ", " +
         std::to_string(d.work) + ", " + std::to_string(d.late) + ", " + std::to_string(d.early) + ", " +
         std::to_string(d.flags) + ")");
    // Both categories get a row even when their minutes are 0, and both take the same edit flag.
    for (int category : {1, 2})
        Exec("INSERT INTO ta_report_category(user_index, day, category_id, minutes, edited) VALUES (" +
             std::to_string(d.user) + ", " + std::to_string(d.day) + ", " + std::to_string(category) + ", " +
             std::to_string(category == 1 ? d.regular : d.overtime) + ", " + std::to_string(d.categoryEdited) + ")");
}

// Ann (10) and Bo (11): known sums per day and per user.
void SeedTwoUsersThreeDays()
{
    // The sums to expect: Ann works 480 + 445 + 470 = 1395 minutes, 23:15, and Bo 450 + 0 + 480 =
    // 930, 15:30. By day they are 930 on Monday, 445 on Tuesday and 950 on Wednesday. Work time
    // equals the "Regular" minutes, and overtime falls on Wednesday only.
    const SeededDay days[] = {
        {10, kMonday, TA_RESULT_NORMAL, 540, 1080, 480, 0, 0, 0, 480, 0, 0},
        {10, kTuesday, TA_RESULT_LATE_IN_EARLY_OUT, 555, 1060, 445, 15, 20, 0, 445, 0, 0},
        {10, kWednesday, TA_RESULT_LATE_IN, 550, 1140, 470, 10, 0, 0, 470, 60, 0},
        {11, kMonday, TA_RESULT_EARLY_OUT, 540, 1050, 450, 0, 30, 0, 450, 0, 0},
        {11, kTuesday, TA_RESULT_ABSENCE, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {11, kWednesday, TA_RESULT_NORMAL, 540, 1200, 480, 0, 0, 0, 480, 120, 0},
    };
    for (const SeededDay& d : days)
        Seed(d);
}

// Shows stored results without computing them: a test seeds its rows, opens the window, and Fill
// plays the moment at which a computation reports its end. What a cell shows can then be traced
// directly to the seeded numbers.
class TAGrids : public TAReportWindow {
protected:
    // Reads the period's results of a tree item into the grids, as at 100 %.
    void Fill(CTAReport* report, const char* item, int32_t from, int32_t to)
    {
        Choose(report, item);
        SetPeriod(report, from, to);
        // Item and period are chosen in the controls. They have to be taken over into the window's
        // variables before the progress handler fills the grids from them.
        report->UpdateData(true);
        report->OnReportProgress(1, 1);
    }
    static const CTNAReportItem* Cell(CTAReport* report, int grid, size_t record, int item)
    {
        // Gives null when the record does not exist, so a test that may ask for too many checks
        // the cell first, as the summary helpers do with their "?".
        const CTAReportRecord* row = report->RecordAt(grid, record);
        return row ? row->GetItem(item) : nullptr;
    }
    static void ChooseFilter(CTAReport* report, int code)
    {
        // The index in the filter list equals the result code. Setting a selection from code sends
        // no event in wxWidgets, so the handler is called directly.
        report->m_comboResultFilter->SetSelection(code);
        report->OnCbnSelchangeResultFilter();
    }
};

TEST(TAGridTexts, MinutesSumsAndCountsFollowTheirFormats)
{
    // The same minutes read differently by kind. 1500 as a clock time is 01:00 on the next day,
    // and as a duration it is 25 hours. 1440 is the first value that gets the next-day mark.
    const struct {
        int minutes;
        const char* time;    // first-in and last-out
        const char* minutes_; // time categories and work time
    } times[] = {
        {1500, "01:00(+1)", "25:00"}, {1439, "23:59", "23:59"}, {1440, "00:00(+1)", "24:00"},
        {0, "00:00", "00:00"},        {605, "10:05", "10:05"},
    };
    for (const auto& t : times) {
        EXPECT_EQ(FormatTATime(t.minutes), t.time) << t.minutes;
        EXPECT_EQ(FormatTAMinutes(t.minutes), t.minutes_) << t.minutes;
    }
    // Sums are padded to seven characters, so that hours of one to four digits line up: 605 gives
    // "  10:05" and 6005 gives " 100:05". The number of days, 3 here, appears only when the last
    // argument asks for it.
    EXPECT_EQ(FormatTASum(605, 3, false), "  10:05");
    EXPECT_EQ(FormatTASum(605, 3, true), "  10:05(3)");
    EXPECT_EQ(FormatTASum(6005, 12, false), " 100:05");
    EXPECT_EQ(FormatTACount(7), "    7");
}

TEST(TAGridTexts, CustomFieldValuesByType)
{
    // A list value is an index from 0 into the choices between semicolons, so "2" in "a;b;c" is
    // "c". Past the end the text is empty, while -1 gives the first choice. An empty check value
    // reads as "N", and a type that is not known shows nothing.
    const struct {
        int type;
        const char* choices;
        const char* value;
        const char* shown;
    } cases[] = {
        {CUSTOM_FIELD_TEXT, "", "Night shift", "Night shift"},
        {CUSTOM_FIELD_DATE, "", "2026-05-04", "2026-05-04"},
        {CUSTOM_FIELD_LIST, "a;b;c", "2", "c"},
        {CUSTOM_FIELD_LIST, "a;b;c", "5", ""},
        {CUSTOM_FIELD_LIST, "a;b;c", "-1", "a"},
        {CUSTOM_FIELD_LIST, ";a;;b;", "1", "b"}, // empty pieces are skipped
        {CUSTOM_FIELD_LIST, "", "0", ""},
        {CUSTOM_FIELD_CHECK, "", "0", "N"},
        {CUSTOM_FIELD_CHECK, "", "1", "Y"},
        {CUSTOM_FIELD_CHECK, "", "", "N"},
        {9, "", "1", ""},
    };
    for (const auto& c : cases) {
        UserCustomFieldInfo field{};
        field.nType = c.type;
        // Copies at most one byte less than the array holds. The field was zeroed above, so the
        // text stays terminated.
        std::strncpy(field.szData, c.choices, sizeof field.szData - 1);
        EXPECT_EQ(FormatTACustomFieldValue(field, c.value), c.shown) << c.type << " " << c.choices << " " << c.value;
    }
}

TEST_F(TAGrids, CellTextsAndColoursFollowMinutesCodesAndEditFlags)
{
    // One day per result code for Ann, the first edited in every field.
    for (int code = 0; code < kTAResultCount; ++code)
        Seed({10, kMonday + code * 86400, code, 1500, 1439, 605, 0, 0, code == 0 ? 0x7Eu : 0u, 1500, 0,
              code == 0 ? 1 : 0});
    CTAReport* report = Open();
    ASSERT_NE(report, nullptr);
    // Day number n carries result code n, and the period covers all 14 days. The record number in
    // the daily grid is therefore also the result code, which the checks below rely on.
    Fill(report, "Ann Berg", kMonday, kMonday + 13 * 86400);
    ASSERT_EQ(report->m_dailyRows.size(), 14u);
    const int g = CTAReport::kGridDaily;
    const int regular = CTAReport::kColFirstTimeCategory;
    const int work = report->WorkTimeItem();

    // Minutes into texts: the next-day mark only on first-in and last-out.
    EXPECT_EQ(Cell(report, g, 1, CTAReport::kColFirstInTime)->GetCaption(), "01:00(+1)");
    EXPECT_EQ(Cell(report, g, 1, CTAReport::kColLastOutTime)->GetCaption(), "23:59");
    EXPECT_EQ(Cell(report, g, 1, regular)->GetCaption(), "25:00");
    EXPECT_EQ(Cell(report, g, 1, work)->GetCaption(), "10:05");
    // Besides its text the cell keeps the plain minutes, so the column can be ordered by number
    // and not by the characters shown.
    EXPECT_EQ(Cell(report, g, 1, work)->GetValue(), 605);

    // Codes into names and colours.
    const char* names[kTAResultCount] = {"Normal",       "Late In",       "Early Out",    "Late In/Early Out",
                                         "Missing In",   "Missing Out",   "Absence",      "Business Trip",
                                         "Training",     "Sick leave",    "Annual leave", "Monthly leave",
                                         "Outside Duty", "Non Working day"};
    const uint32_t colours[kTAResultCount] = {0x008000, 0x800080, 0x800080, 0x800080, 0xFF00FF, 0xFF00FF, 0x0000FF,
                                              0xFF0000, 0xFF0000, 0x00CECE, 0x00CECE, 0x00CECE, 0xFF0000, 0x000000};
    // Starts at 1 because record 0 is the day edited in every field. Its result is drawn black on
    // grey and is checked separately below.
    for (size_t code = 1; code < kTAResultCount; ++code) {
        SCOPED_TRACE(names[code]);
        const CTNAReportItem* result = Cell(report, g, code, CTAReport::kColResult);
        EXPECT_EQ(result->GetCaption(), names[code]);
        EXPECT_EQ(result->GetTextColour(), colours[code]);
        EXPECT_EQ(result->GetBackgroundColour(), kTAColourWhite);
        // The cast is needed because the result code is read through the class of the result cells
        // and not through the common cell type.
        EXPECT_EQ(static_cast<const CTNAReportResultStr*>(result)->GetResultCode(), static_cast<int>(code));
    }

    // Edit flags into the grey background; the edited result is black on grey.
    const struct {
        int item;
        uint32_t edited, plain;
    } marks[] = {
        {CTAReport::kColFirstInTime, kTAColourEdited, kTAColourWhite},
        {CTAReport::kColLastOutTime, kTAColourEdited, kTAColourWhite},
        {CTAReport::kColResult, kTAColourEdited, kTAColourWhite},
        {CTAReport::kColFirstIn, kTAColourEdited, kTAColourWhite},
        {CTAReport::kColLastOut, kTAColourEdited, kTAColourWhite},
        {regular, kTAColourEdited, kTAColourWhite},
        {work, kTAColourEdited, kTAColourWhite},
    };
    // Record 0 was seeded with flags 0x7E and its categories marked as edited, record 1 with
    // neither. Comparing the two shows that the grey comes from the flags and not from the column.
    for (const auto& m : marks) {
        EXPECT_EQ(Cell(report, g, 0, m.item)->GetBackgroundColour(), m.edited) << m.item;
        EXPECT_EQ(Cell(report, g, 1, m.item)->GetBackgroundColour(), m.plain) << m.item;
    }
    EXPECT_EQ(Cell(report, g, 0, CTAReport::kColResult)->GetTextColour(), kTAColourBlack);
    EXPECT_EQ(Cell(report, g, 0, CTAReport::kColResult)->GetCaption(), "Normal");

    // The ID sorts as a number; the user-name cell carries the row's result.
    EXPECT_EQ(Cell(report, g, 0, CTAReport::kColID)->GetValue(), 4001);
    // The cells carry pointers to the row's own user and result, not copies, so the addresses are
    // compared. Code that finds the result through the user-name cell depends on this.
    EXPECT_EQ(Cell(report, g, 0, CTAReport::kColID)->GetItemData(), report->m_dailyRows[0].pUser);
    EXPECT_EQ(Cell(report, g, 0, CTAReport::kColUserName)->GetItemData(), report->m_dailyRows[0].pResult);
    EXPECT_EQ(Cell(report, g, 0, CTAReport::kColShift)->GetCaption(), "Office");
    EXPECT_EQ(Cell(report, g, 0, CTAReport::kColDailySchedule)->GetCaption(), "Office Day");
    EXPECT_EQ(Cell(report, g, 0, CTAReport::kColAdminLevel)->GetCaption(), "Normal User");
    // The expiry is shown with its date and hour only, without minutes.
    EXPECT_EQ(Cell(report, g, 0, CTAReport::kColExpireDate)->GetCaption(), "2030-12-31 23");
}

TEST_F(TAGrids, ARowIsRebuiltInPlaceFromItsDayReadAgain)
{
    SeedTwoUsersThreeDays();
    CTAReport* report = Open();
    ASSERT_NE(report, nullptr);
    Fill(report, "Sales", kMonday, kMonday);
    ASSERT_EQ(report->m_dailyRows.size(), 2u);
    // In the individual summary the work time stands behind the time categories, so its item
    // number grows with their count. Bo's seeded 450 minutes are 7:30.
    EXPECT_EQ(Cell(report, CTAReport::kGridIndividualSummary, 1, 22 + report->m_nTimeCategoryCount)->GetCaption(),
              "   7:30");
    // Bo's Monday changed on the server: a late first-in, edited.
    Exec("UPDATE ta_report_result SET first_in = 1510, result = 1, work_time = 400, edit_flags = 2"
         " WHERE user_index = 11 AND day = " + std::to_string(kMonday));
    // The argument is the record number, 1 for Bo. The record must be replaced where it stands:
    // the counts checked next would show a row appended or lost.
    report->RefreshReportRow(1);
    ASSERT_EQ(report->m_dailyRows.size(), 2u);
    EXPECT_EQ(report->m_wndReport[CTAReport::kGridDaily]->GetRecordCount(), 2u);
    EXPECT_EQ(Cell(report, CTAReport::kGridDaily, 1, CTAReport::kColUserName)->GetCaption(), "Bo Lind");
    // 1510 minutes are 25:10, so 01:10 on the next day. The edit flag 2 stands for the first-in
    // time, which turns this cell grey.
    EXPECT_EQ(Cell(report, CTAReport::kGridDaily, 1, CTAReport::kColFirstInTime)->GetCaption(), "01:10(+1)");
    EXPECT_EQ(Cell(report, CTAReport::kGridDaily, 1, CTAReport::kColFirstInTime)->GetBackgroundColour(),
              kTAColourEdited);
    EXPECT_EQ(Cell(report, CTAReport::kGridDaily, 1, CTAReport::kColResult)->GetCaption(), "Late In");
    // Ann's row was not refreshed and keeps her 09:00.
    EXPECT_EQ(Cell(report, CTAReport::kGridDaily, 0, CTAReport::kColFirstInTime)->GetCaption(), "09:00");
    // The summaries follow the rebuilt row.
    report->FillIndividualSummary();
    EXPECT_EQ(Cell(report, CTAReport::kGridIndividualSummary, 1, 22 + report->m_nTimeCategoryCount)->GetCaption(),
              "   6:40");
}

TEST_F(TAGrids, SummariesAddUpTwoUsersOverThreeDays)
{
    SeedTwoUsersThreeDays();
    CTAReport* report = Open();
    ASSERT_NE(report, nullptr);
    Fill(report, "Sales", kMonday, kWednesday);
    const CReportGrid& daily = *report->m_wndReport[CTAReport::kGridDailySummary];
    const CReportGrid& individual = *report->m_wndReport[CTAReport::kGridIndividualSummary];
    // Daily summary: Date, Regular, Overtime, the 14 codes, WorkTime.
    const int n = report->m_nTimeCategoryCount;
    ASSERT_EQ(n, 2);
    // Joins items 1 to n + 15 of a record: the n categories, the 14 result codes and the work
    // time. Item 0, the date, is left out, and a missing cell shows as "?".
    auto dailyRow = [&](size_t record) {
        std::string text;
        for (int item = 1; item <= n + 15; ++item) {
            const CTNAReportItem* cell = Cell(report, CTAReport::kGridDailySummary, record, item);
            text += (item > 1 ? "|" : "") + (cell ? cell->GetCaption().utf8_string() : std::string("?"));
        }
        return text;
    };
    ASSERT_EQ(daily.GetRecordCount(), 3u);
    // Monday is 480 + 450 = 930 minutes, 15:30, with one normal day and one early out.
    EXPECT_EQ(dailyRow(0), "  15:30|   0:00|    1|    0|    1|    0|    0|    0|    0|    0|    0|    0|    0|    0|"
                           "    0|    0|  15:30");
    // Tuesday has Ann's 445 minutes, 7:25, and Bo's absence. Her late and early day counts only
    // under its own code here, not under Late In and Early Out as in the individual summary.
    EXPECT_EQ(dailyRow(1), "   7:25|   0:00|    0|    0|    0|    1|    0|    0|    1|    0|    0|    0|    0|    0|"
                           "    0|    0|   7:25");
    // Wednesday is 480 + 470 = 950 minutes, 15:50, with 60 + 120 = 180 minutes of overtime, 3:00.
    EXPECT_EQ(dailyRow(2), "  15:50|   3:00|    1|    1|    0|    0|    0|    0|    0|    0|    0|    0|    0|    0|"
                           "    0|    0|  15:50");

    // Individual summary: a Late In/Early Out day counts in its own column
    // and in those of Late In and Early Out, and adds to both minute sums.
    auto userRow = [&](size_t record, std::initializer_list<int> items) {
        std::string text;
        for (int item : items) {
            const CTNAReportItem* cell = Cell(report, CTAReport::kGridIndividualSummary, record, item);
            text += (text.empty() ? "" : "|") + (cell ? cell->GetCaption().utf8_string() : std::string("?"));
        }
        return text;
    };
    const int cat = CTAReport::kIndColFirstTimeCategory;
    const int codes = cat + n;
    // Of the 14 code columns only five are compared: normal, late, early, late and early, and
    // absence. The late and early columns show minutes, the others a number of days. The last
    // item, codes + 14, is the work time.
    const std::initializer_list<int> shown = {0,          1,          cat,        cat + 1,    codes + 0, codes + 1,
                                              codes + 2,  codes + 3,  codes + 6,  codes + 14};
    ASSERT_EQ(individual.GetRecordCount(), 2u);
    // Late In is 15 + 10 = 25 minutes, where the 15 come from the late and early day. The same day
    // supplies the 20 minutes of Early Out and the 1 in its own column.
    EXPECT_EQ(userRow(0, shown), "4001|Ann Berg|  23:15|   1:00|    1|   0:25|   0:20|    1|    0|  23:15");
    EXPECT_EQ(userRow(1, shown), "4002|Bo Lind|  15:30|   2:00|    1|   0:00|   0:30|    0|    1|  15:30");

    // With the days shown, each sum carries its count in brackets.
    TheApp().m_nTAFormatDisplayDays = 1;
    report->FillIndividualSummary();
    report->FillDailySummary();
    // The setting belongs to the application and not to the window, so it is put back as soon as
    // the grids are filled. The texts already shown keep their brackets.
    TheApp().m_nTAFormatDisplayDays = 0;
    // The number in brackets counts only days that add minutes: Ann's 1:00 of overtime comes from
    // one day. Bo below has 15:30(2), because his day of absence adds nothing.
    EXPECT_EQ(userRow(0, shown), "4001|Ann Berg|  23:15(3)|   1:00(1)|    1|   0:25(2)|   0:20(1)|    1|    0|  23:15(3)");
    EXPECT_EQ(userRow(1, shown), "4002|Bo Lind|  15:30(2)|   2:00(1)|    1|   0:00(0)|   0:30(1)|    0|    1|  15:30(2)");
    EXPECT_EQ(dailyRow(0).substr(0, 20), "  15:30(2)|   0:00(0");

    // A period longer than the daily grid's: a row for every day, zero where none.
    SetPeriod(report, kMonday, kWednesday + 86400);
    // Takes over the longer period without reading results again. The daily rows still end on
    // Wednesday, so the fourth summary row can only come from the period.
    report->UpdateData(true);
    report->FillDailySummary();
    ASSERT_EQ(daily.GetRecordCount(), 4u);
    EXPECT_EQ(dailyRow(3), "   0:00|   0:00|    0|    0|    0|    0|    0|    0|    0|    0|    0|    0|    0|    0|"
                           "    0|    0|   0:00");
    // No daily rows at all: no summary rows.
    report->m_dailyRows.clear();
    // The period still spans four days, so this shows that an empty set of daily rows gives no
    // summary at all, rather than four rows of zeros.
    report->FillDailySummary();
    EXPECT_EQ(daily.GetRecordCount(), 0u);
}

TEST_F(TAGrids, ResultFilterTakesLateAndEarlyDaysAndExpiredUsersNever)
{
    SeedTwoUsersThreeDays();
    // Bo's validity ends on Tuesday at noon: Wednesday is after it.
    Exec("UPDATE user_info SET expiry_time = " + std::to_string(kTuesday + 12 * 3600) + " WHERE user_index = 11");
    CTAReport* report = Open();
    ASSERT_NE(report, nullptr);
    Fill(report, "Sales", kMonday, kWednesday);
    const CReportGrid& result = *report->m_wndReport[CTAReport::kGridResult];
    // Records: Ann Mon, Bo Mon, Ann Tue, Bo Tue, Ann Wed, Bo Wed.
    const CTNAReportItem* expired = Cell(report, CTAReport::kGridDaily, 5, CTAReport::kColResult);
    EXPECT_EQ(expired->GetCaption(), "Expired User");
    EXPECT_EQ(expired->GetTextColour(), kTAColourExpired);
    // The stored result was Normal. Its replacement in the row in memory is what lets the filter
    // and the summaries leave this day out.
    EXPECT_EQ(report->m_dailyRows[5].pResult->nResult, TA_RESULT_EXPIRED_USER);
    EXPECT_EQ(Cell(report, CTAReport::kGridDaily, 3, CTAReport::kColResult)->GetCaption(), "Absence")
        << "the day of the expiry is his";

    // Late In takes codes 1 and 3 and Early Out takes codes 2 and 3, so Ann's late and early
    // Tuesday turns up under both. Normal takes its own code only, and a filter that nothing
    // matches leaves the grid empty.
    const struct {
        int filter;
        std::vector<std::string> rows; // ID|Result|First-In Time|WorkTime
    } cases[] = {
        {TA_RESULT_LATE_IN, {"4001|Late In/Early Out|09:15|   7:25", "4001|Late In|09:10|   7:50"}},
        {TA_RESULT_EARLY_OUT, {"4002|Early Out|09:00|   7:30", "4001|Late In/Early Out|09:15|   7:25"}},
        {TA_RESULT_NORMAL, {"4001|Normal|09:00|   8:00"}}, // Bo's Wednesday is expired
        {TA_RESULT_MISSING_IN, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        ChooseFilter(report, c.filter);
        // Any sorting is removed and the grid laid out again, so that the rows come in the order
        // of the records, which is the order listed in the table.
        report->m_wndReport[CTAReport::kGridResult]->ClearSortOrder();
        report->m_wndReport[CTAReport::kGridResult]->Populate();
        EXPECT_EQ(Rows(result, {CTAReport::kColID, CTAReport::kColResult, CTAReport::kColFirstInTime,
                                CTAReport::kResultColWorkTime}),
                  c.rows);
    }
    // The last case left the grid without rows, so the filter is set back before a cell is read.
    ChooseFilter(report, TA_RESULT_LATE_IN);
    EXPECT_EQ(Cell(report, CTAReport::kGridResult, 0, CTAReport::kColResult)->GetTextColour(), 0x800080u);

    // The summaries skip the expired day and keep the days before it.
    const CTNAReportItem* boNormal = Cell(report, CTAReport::kGridIndividualSummary, 1,
                                          CTAReport::kIndColFirstTimeCategory + report->m_nTimeCategoryCount);
    // Wednesday was Bo's only normal day. As it is expired the count falls to 0.
    EXPECT_EQ(boNormal->GetCaption(), "    0");
    EXPECT_EQ(Cell(report, CTAReport::kGridIndividualSummary, 1, 22 + report->m_nTimeCategoryCount)->GetCaption(),
              "   7:30") << "Monday's work only";
    // Only Ann's 470 minutes remain. With Bo's expired day included it would be 15:50.
    EXPECT_EQ(Cell(report, CTAReport::kGridDailySummary, 2, 1)->GetCaption(), "   7:50") << "Wednesday: Ann only";
}

TEST_F(TAGrids, EditHistoryShowsItemDataAndStatusOfEachEntry)
{
    // The time of a change is stored in UTC and shown in local time, so the wall-clock time is
    // converted before it is inserted. The day of an event needs no such step, since it is stored
    // as wall-clock time.
    const int32_t changed = static_cast<int32_t>(LocalToUtcTime(Wall(2026, 5, 6, 14, 30, 5)));
    struct Case {
        const char* columns; // what the entry sets besides its kind
        int kind;
        const char* item;
        const char* data;
        const char* status;
    };
    // For added and deleted events the item is the event itself. For a modified entry the field
    // that is set decides the item, and with none set item and data stay empty. Minutes with
    // category 2 are "Overtime", and without a category they are the work time.
    const Case cases[] = {
        {"", 3, "Event", "Identify Success", "Deleted"},
        {"", 1, "Event", "Identify Success", "Added"},
        {"first_in = 1500", 2, "First-In Time", "01:00(+1)", "Modified"},
        {"last_out = 1020", 2, "Last-Out Time", "17:00", "Modified"},
        {"first_in_key = 'In'", 2, "First-In", "In", "Modified"},
        {"last_out_key = 'Out'", 2, "Last-Out", "Out", "Modified"},
        {"result = 1", 2, "Result", "Late In", "Modified"},
        {"minutes = 90, category_id = 2", 2, "Overtime", "   1:30", "Modified"},
        {"minutes = 605", 2, "WorkTime", "  10:05", "Modified"},
        {"", 2, "", "", "Modified"},
    };
    for (const Case& c : cases) {
        Exec("INSERT INTO ta_log_history(change_time, admin_id, ip, day, user_index, change_kind) VALUES (" +
             std::to_string(changed) + ", 'admin', '10.0.0.7', " + std::to_string(kMonday) + ", 10, " +
             std::to_string(c.kind) + ")");
        // The entry is inserted with its unset fields left to the table's defaults, and then just
        // the field of this case is changed. The highest history_id is the row inserted a moment
        // ago.
        if (*c.columns)
            Exec(std::string("UPDATE ta_log_history SET ") + c.columns +
                 " WHERE history_id = (SELECT MAX(history_id) FROM ta_log_history)");
    }
    CTAReport* report = Open();
    ASSERT_NE(report, nullptr);
    report->m_nReportKind = CTAReport::kEditHistory;
    // The kind is set in the variable, so it is carried over to the controls first. The handler
    // that follows then finds the same kind in both.
    report->UpdateData(false);
    report->OnBnClickedReportType();
    SetPeriod(report, kMonday, kMonday);
    report->OnBnClickedUpdateReport();
    EXPECT_EQ(report->m_listHistory.GetCount(), 0) << "the list goes once shown";
    // All entries have the same change time, so the records are expected in the order they were
    // inserted and can be matched with the cases by index.
    ASSERT_EQ(report->m_records[CTAReport::kGridHistory].size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].columns);
        auto text = [&](int item) {
            return Cell(report, CTAReport::kGridHistory, i, item)->GetCaption().utf8_string();
        };
        EXPECT_EQ(text(CTAReport::kHistColItem), cases[i].item);
        EXPECT_EQ(text(CTAReport::kHistColData), cases[i].data);
        EXPECT_EQ(text(CTAReport::kHistColStatus), cases[i].status);
    }
    auto first = [&](int item) { return Cell(report, CTAReport::kGridHistory, 0, item)->GetCaption().utf8_string(); };
    // The UTC time in the store comes back as the local 14:30:05 it was made from.
    EXPECT_EQ(first(CTAReport::kHistColDate), "2026-05-06 14:30:05");
    EXPECT_EQ(first(CTAReport::kHistColAdminID), "admin");
    EXPECT_EQ(first(CTAReport::kHistColIP), "10.0.0.7");
    EXPECT_EQ(first(CTAReport::kHistColEventDate), "2026-05-04 00:00:00");
    EXPECT_EQ(first(CTAReport::kHistColName), "Ann Berg");
}

TEST_F(TAGrids, CustomFieldsBecomeColumnsAndCellsByTheirType)
{
    // Eighteen definitions, one without a name: the first 16 named ones are columns.
    for (int i = 0; i < 18; ++i) {
        // Position 5 has no name and is left out of the columns, so everything after it moves up
        // by one: column 5 is "Field 6" and column 15 is "Field 16". "Field 17" is the 17th named
        // field and gets no column.
        const std::string name = i == 5 ? "" : "Field " + std::to_string(i);
        const int type = i == 0 ? CUSTOM_FIELD_LIST : i == 2 ? CUSTOM_FIELD_CHECK : CUSTOM_FIELD_TEXT;
        Exec("INSERT INTO custom_field(position, name, type, text_kind, slot, data) VALUES (" + std::to_string(i) +
             ", '" + name + "', " + std::to_string(type) + ", 1, " + std::to_string(i) + ", 'a;b;c')");
    }
    UserSubInfo values{};
    std::strcpy(values.szField[0], "2");
    std::strcpy(values.szField[2], "0");
    std::strcpy(values.szField[3], "Night shift");
    // Written through the library and not with SQL, so the values pass through the same record
    // that the report reads. 10 is Ann's index.
    ASSERT_GE(OSTREL_CALL(Roster, UpdateUserSubInfo, 10, &values), 0);
    Seed({10, kMonday, TA_RESULT_NORMAL, 540, 1080, 480, 0, 0, 0, 480, 0, 0});

    CTAReport* report = Open();
    ASSERT_NE(report, nullptr);
    ASSERT_EQ(report->m_nCustomFieldCount, 16);
    EXPECT_STREQ(report->m_szCustomFieldNames[0], "Field 0");
    EXPECT_STREQ(report->m_szCustomFieldNames[1], "Field 1");
    EXPECT_STREQ(report->m_szCustomFieldNames[5], "Field 6");
    EXPECT_STREQ(report->m_szCustomFieldNames[15], "Field 16");
    const CReportGrid& daily = *report->m_wndReport[CTAReport::kGridDaily];
    const int first = report->FirstCustomFieldItem();
    EXPECT_EQ(daily.FindColumn(first)->caption, "Field 0");
    // Custom columns exist from the start but are hidden until the user brings them in from the
    // header menu.
    EXPECT_FALSE(daily.FindColumn(first)->visible);
    EXPECT_EQ(daily.FindColumn(first + 15)->caption, "Field 16");
    EXPECT_EQ(daily.FindColumn(first + 16), nullptr);

    EXPECT_EQ(report->FormatCustomFieldValue("1", 0), "b");
    // The second argument counts all definitions, the unnamed one included, and is not a column
    // number. Position 5 is a text field and gives the value back as it is. Positions run from 0
    // to 17, so 18 gives an empty text.
    EXPECT_EQ(report->FormatCustomFieldValue("1", 5), "1") << "the unnamed field counts as a position";
    EXPECT_EQ(report->FormatCustomFieldValue("1", 18), "") << "no field there";
    Fill(report, "Ann Berg", kMonday, kMonday);
    EXPECT_EQ(Cell(report, CTAReport::kGridDaily, 0, first)->GetCaption(), "c") << "a choice list";
    // Columns 0 to 4 lie before the gap, so there the column number and the field's position still
    // agree.
    EXPECT_EQ(Cell(report, CTAReport::kGridDaily, 0, first + 2)->GetCaption(), "N") << "a yes/no field of 0";
    EXPECT_EQ(Cell(report, CTAReport::kGridDaily, 0, first + 3)->GetCaption(), "Night shift");
    // In the individual summary the custom fields follow directly behind the work time at 22 plus
    // the number of categories.
    EXPECT_EQ(Cell(report, CTAReport::kGridIndividualSummary, 0, 23 + report->m_nTimeCategoryCount)->GetCaption(),
              "c");
}

TEST_F(TAGrids, TwentyCategoriesAreShownUntilThirteenColumnsAre)
{
    CMainFrame* frame = Frame();
    // The usual two categories are replaced before the window is opened, since the columns are
    // built from this list on opening.
    frame->m_listTimeCategories.RemoveAll();
    for (uint32_t i = 1; i <= 20; ++i)
        Add(frame->m_listTimeCategories,
            {Record(i, ("C" + std::to_string(i)).c_str(), 0, TREE_TIME_CATEGORY, 0)});
    CTAReport* report = Open();
    ASSERT_NE(report, nullptr);
    auto visible = [](const CReportGrid& grid) {
        std::vector<std::string> shown;
        for (const ostrel::ui::ReportColumn& column : grid.GetColumns())
            if (column.visible)
                shown.push_back(column.caption.utf8_string());
        return shown;
    };
    CReportGrid& daily = *report->m_wndReport[CTAReport::kGridDaily];
    // Eleven fixed columns leave room for two categories until 13 are visible, and the work time
    // is shown in addition as the 14th. In the daily summary the date alone comes first, so twelve
    // categories fit.
    EXPECT_EQ(visible(daily), (std::vector<std::string>{"Date", "ID", "User Name", "Department", "Shift",
                                                         "Daily Schedule", "First-In Time", "Last-Out Time",
                                                         "Result", "First-In", "Last-Out", "C1", "C2", "WorkTime"}));
    const std::vector<std::string> summary = visible(*report->m_wndReport[CTAReport::kGridDailySummary]);
    ASSERT_EQ(summary.size(), 14u);
    EXPECT_EQ(summary[12], "C12(person)");
    EXPECT_EQ(summary[13], "WorkTime");

    // The header menu's "Columns" brings a hidden category back at the clicked
    // place; with 15 then shown, the clicked column goes.
    report->m_chooseFromMenu = [](wxMenu& menu, const wxPoint&) {
        // The entries are found by their labels, first the submenu and then the category in it,
        // because their numbers depend on how many columns there are.
        wxMenu* columns = menu.FindItem(menu.FindItem("Columns"))->GetSubMenu();
        return columns->FindItem("C7");
    };
    report->OnReportHeaderRClick(CTAReport::kGridDaily, CTAReport::kColShift, wxPoint(5, 5));
    // Shift stood at place 4. C7, the seventh category and so the first one's item plus 6, takes
    // that place. Shift is hidden in turn, and Daily Schedule stays at place 5.
    EXPECT_EQ(daily.GetVisibleItemAt(4), CTAReport::kColFirstTimeCategory + 6);
    EXPECT_FALSE(daily.FindColumn(CTAReport::kColShift)->visible);
    EXPECT_EQ(daily.GetVisibleItemAt(5), CTAReport::kColDailySchedule);
}

TEST_F(TAGrids, OnlyAdministratorsOperatorsAndModifyingCustomLevelsMayEdit)
{
    // Levels 3 and 4 are refused even with right 4, and level 5 needs at least right 2. This
    // differs from opening the detailed editing, where level 4 is let in and level 5 needs right
    // 4.
    const struct {
        int level, right;
        bool may;
    } cases[] = {{1, 1, true}, {2, 1, true}, {3, 4, false}, {4, 4, false}, {5, 1, false}, {5, 2, true}, {5, 4, true}};
    for (const auto& c : cases)
        EXPECT_EQ(MayEditTAReports(c.level, c.right), c.may) << c.level << " " << c.right;

    Seed({10, kMonday, TA_RESULT_NORMAL, 540, 1080, 480, 0, 0, 0, 480, 0, 0});
    for (int level : {ADMIN_LEVEL_ADMINISTRATOR, ADMIN_LEVEL_MANAGER}) {
        SCOPED_TRACE(level);
        LogInAs(level);
        // The window of the round before is destroyed here, so that Open makes a new one under the
        // level just logged in.
        holder.reset();
        CTAReport* report = Open();
        ASSERT_NE(report, nullptr);
        Fill(report, "Ann Berg", kMonday, kMonday);
        const bool may = level == ADMIN_LEVEL_ADMINISTRATOR;
        EXPECT_EQ(report->DailyCellEditor(0, CTAReport::kColFirstInTime).kind,
                  may ? ostrel::ui::kEditText : ostrel::ui::kEditNone);
        EXPECT_EQ(report->DailyCellEditor(0, report->WorkTimeItem()).kind,
                  may ? ostrel::ui::kEditText : ostrel::ui::kEditNone);
        // An editor that is allowed offers one choice for each of the 14 result codes, and a
        // refused one offers none.
        EXPECT_EQ(report->DailyCellEditor(0, CTAReport::kColResult).choices.size(), may ? 14u : 0u);
        // The user name is not an editable column, whatever the level.
        EXPECT_EQ(report->DailyCellEditor(0, CTAReport::kColUserName).kind, ostrel::ui::kEditNone);
        Close(report);
    }
}

// A newcomer's week: a department's T&A events in the event log, the week
// computed, each of the six kinds looked at, a column hidden and shown again
// from the header menu, the result report filtered on "Late In", and the
// layout found again after closing. Pictures of each grid are written when
// OSTREL_SCREENSHOT_DIR names a folder.
TEST_F(TAGrids, NewcomerGoesThroughTheSixKindsAndFindsTheLayoutKept)
{
    const char* names[] = {"Dana Voss", "Eli Strand", "Fay Moor"};
    // Indexes 13 to 15 get the IDs 4004 to 4006. Together with the three users already there this
    // makes the six that the row counts below rest on.
    for (uint32_t i = 0; i < 3; ++i)
        SeedUser(13 + i, std::to_string(4004 + i), names[i], 1);
    Exec("UPDATE user_info SET email = lower(replace(name, ' ', '.')) || '@varnek.example', telephone = '+46 8 555 0' ||"
         " user_index");
    // Monday to Friday: in around nine, out around six; some late, one early, one absent.
    for (int user = 4001; user <= 4006; ++user)
        for (int d = 0; d < 5; ++d) {
            // User 4003 has no events on Wednesday, which makes that the absent day.
            if (user == 4003 && d == 2)
                continue;
            const int32_t day = kMonday + d * 86400;
            // The remainder runs from 0 to 39, so arrivals lie between 08:45 and 09:24, and the
            // same ones come out in every run. For user 4001 on Monday it is 28007 % 40 = 7, which
            // gives 08:52.
            const int in = 8 * 60 + 45 + ((user * 7 + d * 13) % 40);
            // One user leaves at 16:50 on Thursday. The others leave between 18:00 and 18:44.
            const int out = (user == 4005 && d == 3) ? 16 * 60 + 50 : 18 * 60 + ((user * 11 + d * 5) % 45);
            for (auto [minute, key] : {std::pair{in, 0}, std::pair{out, 1}})
                Exec("INSERT INTO event_log(event_time, event_code, user_id, device_id, ta_key) VALUES (" +
                     std::to_string(day + minute * 60) + ", 55, " + std::to_string(user) + ", 100, " +
                     std::to_string(key) + ")");
        }
    // Three history entries for the last of the six kinds: a changed first-in of 535 minutes,
    // 08:55, a changed result, and a deleted event. Their change times are converted to UTC as the
    // store expects.
    Exec("INSERT INTO ta_log_history(change_time, admin_id, ip, day, user_index, first_in, change_kind) VALUES (" +
         std::to_string(LocalToUtcTime(kWednesday + 10 * 3600)) + ", 'admin', '192.168.10.20', " +
         std::to_string(kTuesday) + ", 10, 535, 2)");
    Exec("INSERT INTO ta_log_history(change_time, admin_id, ip, day, user_index, result, change_kind) VALUES (" +
         std::to_string(LocalToUtcTime(kWednesday + 10 * 3600 + 65)) + ", 'admin', '192.168.10.20', " +
         std::to_string(kWednesday) + ", 12, 8, 2)");
    Exec("INSERT INTO ta_log_history(change_time, admin_id, ip, day, user_index, change_kind) VALUES (" +
         std::to_string(LocalToUtcTime(kWednesday + 11 * 3600)) + ", 'operator', '192.168.10.21', " +
         std::to_string(kMonday + 9 * 3600) + ", 11, 3)");

    CTAReport* report = Open();
    ASSERT_NE(report, nullptr);
    SetPeriod(report, kMonday, kMonday + 6 * 86400);
    report->OnBnClickedUpdateReport();
    // The rows cover six users on seven days, the weekend without events included, so the wait
    // ends at 42.
    ASSERT_TRUE(PumpUntil([&] { return report->m_dailyRows.size() == 6u * 7u; }));
    const bool pictures = !ScreenshotFolder().empty();
    if (pictures) {
        report->Maximize(false);
        report->SetSize(report->FromDIP(wxSize(1200, 720)));
        report->Raise();
    }
    const char* files[6] = {"ta_grid_daily.png",      "ta_grid_individual.png", "ta_grid_daily_summary.png",
                            "ta_grid_individual_summary.png", "ta_grid_result.png",     "ta_grid_history.png"};
    // Expected records by report kind. The first two kinds share the daily grid and so both have
    // 42, followed by seven days, six users and three history entries. The 0 for the result report
    // is not compared, because its rows depend on the filter.
    const size_t rows[6] = {42, 42, 7, 6, 0, 3};
    for (int kind = 0; kind < 6; ++kind) {
        SCOPED_TRACE(kind);
        report->m_radioKind[kind]->SetValue(true);
        report->OnBnClickedReportType();
        if (kind == CTAReport::kResultReport)
            ChooseFilter(report, TA_RESULT_LATE_IN);
        // The other kinds are filled from the results computed above, while the history has to be
        // fetched by an update of its own.
        if (kind == CTAReport::kEditHistory)
            report->OnBnClickedUpdateReport();
        // There are six kinds but five grids: kinds 0 and 1 both use grid 0, and from kind 2 on
        // the grid number is one less.
        const int grid = kind <= 1 ? 0 : kind - 1;
        EXPECT_TRUE(report->m_wndReport[grid]->IsShown());
        if (kind != CTAReport::kResultReport) {
            EXPECT_EQ(report->m_wndReport[grid]->GetRecordCount(), rows[kind]);
        }
        if (pictures)
            SaveScreenshot(report, files[kind]);
    }
    // The result report on "Late In": late days and late-and-early days only.
    const CReportGrid& result = *report->m_wndReport[CTAReport::kGridResult];
    EXPECT_GT(result.GetRecordCount(), 0u);
    for (const std::string& code : Rows(result, {CTAReport::kColResult}))
        EXPECT_TRUE(code == "Late In" || code == "Late In/Early Out") << code;

    // Hide "Department" from the daily grid's header menu, and bring it back
    // in the place of "ID".
    report->m_radioKind[CTAReport::kDailyReport]->SetValue(true);
    report->OnBnClickedReportType();
    CReportGrid& daily = *report->m_wndReport[CTAReport::kGridDaily];
    report->m_chooseFromMenu = [](wxMenu& menu, const wxPoint&) { return menu.FindItem("Remove column"); };
    report->OnReportHeaderRClick(CTAReport::kGridDaily, CTAReport::kColDepartment, wxPoint(5, 5));
    EXPECT_FALSE(daily.FindColumn(CTAReport::kColDepartment)->visible);
    report->m_chooseFromMenu = [](wxMenu& menu, const wxPoint&) {
        return menu.FindItem(menu.FindItem("Columns"))->GetSubMenu()->FindItem("Department");
    };
    // The click on "ID" puts Department at place 1 and moves ID to place 2. Hiding Department had
    // left 13 columns, so its return does not push the clicked column out, as happens when a 15th
    // one is added.
    report->OnReportHeaderRClick(CTAReport::kGridDaily, CTAReport::kColID, wxPoint(5, 5));
    EXPECT_EQ(daily.GetVisibleItemAt(1), CTAReport::kColDepartment);
    EXPECT_EQ(daily.GetVisibleItemAt(2), CTAReport::kColID);
    Close(report);

    // A new window has to show the changed order, so the layout must have been stored by the time
    // the first one was closed and be read again on opening.
    report = Open();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->m_wndReport[CTAReport::kGridDaily]->GetVisibleItemAt(1), CTAReport::kColDepartment);
    EXPECT_EQ(report->m_wndReport[CTAReport::kGridDaily]->GetVisibleItemAt(2), CTAReport::kColID);
}

} // namespace

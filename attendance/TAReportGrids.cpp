// The report window's grids: the columns of the five, the rows of the daily
// grid built from the day results read, the summaries and the result report
// computed from the daily grid's records, and the edit history.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <wx/headerctrl.h>

#include "app/DatePicker.h"
#include "app/PalisarApp.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/TimeConv.h"
#include "attendance/TAReport.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ReportGrid.h"
#include "shell/MainFrame.h"

using ostrel::ui::CReportGrid;
using ostrel::ui::LoadString;
using ostrel::ui::ReportColumn;

namespace {

// How a column starts out. AddReportColumn resolves kShownWhileFew when the column is added, by
// counting the columns of the same grid that are visible so far, so the order in which columns are
// added decides which of them start hidden.
enum Shown { kHidden = 0, kShown = 1, kShownWhileFew = 2 };

// String resource numbers passed to LoadString for captions and fixed cell texts.
constexpr int IDS_DATE = 14128;
constexpr int IDS_ID = 14129;
constexpr int IDS_USER_NAME = 14130;
constexpr int IDS_DEPARTMENT = 14131;
constexpr int IDS_SHIFT = 14132;
constexpr int IDS_FIRST_IN_TIME = 14133;
constexpr int IDS_LAST_OUT_TIME = 14134;
constexpr int IDS_WORK_TIME = 14135;
constexpr int IDS_RESULT = 14137;
// The first-in and last-out columns without "TIME" hold the name of the event; the two with it
// hold the time of day.
constexpr int IDS_FIRST_IN = 14138;
constexpr int IDS_LAST_OUT = 14139;
constexpr int IDS_TEL = 14144;
constexpr int IDS_EMAIL = 14145;
constexpr int IDS_ISSUE_DATE = 14146;
constexpr int IDS_EXPIRE_DATE = 14147;
constexpr int IDS_ADMIN_LEVEL = 14148;
constexpr int IDS_DAILY_SCHEDULE = 14149;
// The units put in brackets after a time category's name: days in the individual summary, persons
// in the daily one.
constexpr int IDS_DAYS = 11769;
constexpr int IDS_PERSON = 11770;
constexpr int IDS_ADMIN_USER = 10618;
constexpr int IDS_NORMAL_USER = 10619;
constexpr int IDS_HIST_DATE = 10171;
constexpr int IDS_HIST_ADMIN_ID = 10184;
constexpr int IDS_HIST_IP = 10202;
constexpr int IDS_HIST_EVENT_DATE = 10223;
constexpr int IDS_HIST_NAME = 10167;
constexpr int IDS_HIST_ITEM = 10199;
constexpr int IDS_HIST_DATA = 10209;
constexpr int IDS_HIST_STATUS = 10173;
constexpr int IDS_EVENT = 10181;
constexpr int IDS_IDENTIFY_SUCCESS = 13033;
constexpr int IDS_ADDED = 11610;
constexpr int IDS_MODIFIED = 11611;
constexpr int IDS_DELETED = 11612;

// Reads a fixed-size character field. strnlen stops at the terminator or at the field's size, so a
// field filled to its last byte without a terminator is not read past its end.
wxString Text(const char* field, size_t size)
{
    return wxString::FromUTF8(field, strnlen(field, size));
}
// Takes the size from the array type itself, so it accepts real arrays only; a plain pointer has
// to go through the two-argument form with its size.
template <size_t N> wxString Text(const char (&field)[N])
{
    return Text(field, N);
}

// The number a user ID text stands for (0 when it is none).
double UserIDNumber(const UserListItem& user)
{
    // strtod needs a terminated text, and the field may be full, so a bounded copy is parsed.
    // Leading digits are enough: "0012" gives 12 and "12abc" gives 12 as well.
    const std::string id(user.basic.szUserID, strnlen(user.basic.szUserID, sizeof user.basic.szUserID));
    char* end = nullptr;
    const double value = std::strtod(id.c_str(), &end);
    // An end pointer still at the start means that nothing was parsed, as for "abc".
    return end == id.c_str() ? 0 : value;
}

// The lowest byte is red, then green, then blue: 0x112233 gives red 0x33, green 0x22 and blue
// 0x11.
wxColour ColourOf(uint32_t colour)
{
    return wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// Marks a cell edited (grey) or not (white).
void SetEditedBackground(CTNAReportItem* item, bool edited)
{
    // An unedited cell gets white explicitly instead of keeping its initial background. Callers
    // pass a masked flag, so any nonzero bit counts as edited.
    item->SetBackgroundColour(edited ? kTAColourEdited : kTAColourWhite);
}

} // namespace

// Administrators and operators may edit whatever nTARight says. Custom levels, from
// ADMIN_LEVEL_CUSTOM_FIRST upwards, need the modify or the all permission, and any other level is
// refused.
bool MayEditTAReports(int nLevel, int nTARight)
{
    return nLevel == ADMIN_LEVEL_ADMINISTRATOR || nLevel == ADMIN_LEVEL_OPERATOR ||
           (nLevel >= ADMIN_LEVEL_CUSTOM_FIRST && (nTARight == PERMISSION_MODIFY || nTARight == PERMISSION_ALL));
}

// ---- Columns ----

void CTAReport::AddReportColumn(int grid, int item, const wxString& caption, int width, int shown, bool numeric)
{
    CReportGrid& report = *m_wndReport[grid];
    ReportColumn column;
    // The item is the index of the cell in a record, so it has to agree with the order in which
    // the row builders add their cells.
    column.item = item;
    column.caption = caption;
    // A column is never narrower than its caption.
    column.width = std::max(FromDIP(width), report.GetHeader()->GetTextExtent(caption).x + FromDIP(24));
    column.numeric = numeric;
    if (shown == kShownWhileFew) {
        // Only columns added earlier and visible now are counted; hidden ones use up nothing of
        // the limit. Once kVisibleColumnLimit columns are visible, further kShownWhileFew columns
        // are added hidden, while kShown columns still appear.
        int visible = 0;
        for (const ReportColumn& existing : report.GetColumns())
            visible += existing.visible ? 1 : 0;
        column.visible = visible < kVisibleColumnLimit;
    } else {
        column.visible = shown == kShown;
    }
    report.AddColumn(column);
}

// Connects a grid to its records through callbacks. They capture the window and the grid number
// and look the record up on every call, so rows may be replaced or the vectors may grow without
// binding again. A missing row or cell reads as an empty text and 0.
void CTAReport::BindRecords(int grid)
{
    CReportGrid& report = *m_wndReport[grid];
    report.SetCellSource(
        [this, grid](size_t record, int item) {
            const CTAReportRecord* row = RecordAt(grid, record);
            const CTNAReportItem* cell = row ? row->GetItem(item) : nullptr;
            return cell ? cell->GetCaption() : wxString();
        },
        [this, grid](size_t record, int item) {
            // The number kept beside the caption, for instance the minutes behind a formatted
            // duration.
            const CTAReportRecord* row = RecordAt(grid, record);
            const CTNAReportItem* cell = row ? row->GetItem(item) : nullptr;
            return cell ? cell->GetValue() : 0.0;
        });
    report.SetCellStyleSource([this, grid](size_t record, int item, ostrel::ui::ReportCellStyle& style) {
        const CTAReportRecord* row = RecordAt(grid, record);
        const CTNAReportItem* cell = row ? row->GetItem(item) : nullptr;
        if (!cell)
            return;
        // kNoColour means that the cell has no colour of its own, and the style passed in by the
        // grid is then left as it is.
        if (cell->GetTextColour() != CTNAReportItem::kNoColour)
            style.text = ColourOf(cell->GetTextColour());
        if (cell->GetBackgroundColour() != CTNAReportItem::kNoColour)
            style.background = ColourOf(cell->GetBackgroundColour());
    });
}

// Gives null for an index past the end, which the callbacks of BindRecords rely on. The pointer
// leads into a vector, so it must not be kept across a change of the rows.
const CTAReportRecord* CTAReport::RecordAt(int grid, size_t record) const
{
    // The daily grid's rows are records with what they were built from.
    if (grid == kGridDaily)
        return record < m_dailyRows.size() ? &m_dailyRows[record] : nullptr;
    return record < m_records[grid].size() ? &m_records[grid][record] : nullptr;
}

// The leading columns shared by the daily grid and the result report. AddDailyReportRow and
// FillResultReport both add their cells in the matching order: date, the eight user cells, shift,
// daily schedule, the two times, result, the two events. A column inserted here needs a cell at
// the same place in both.
void CTAReport::AddDayColumns(int g)
{
    AddReportColumn(g, kColDate, LoadString(IDS_DATE), 140, kShown, true);
    AddReportColumn(g, kColID, LoadString(IDS_ID), 70, kShown, true);
    AddReportColumn(g, kColUserName, LoadString(IDS_USER_NAME), 120, kShown);
    AddReportColumn(g, kColDepartment, LoadString(IDS_DEPARTMENT), 120, kShown);
    AddReportColumn(g, kColEmail, LoadString(IDS_EMAIL), 120, kHidden);
    AddReportColumn(g, kColTel, LoadString(IDS_TEL), 120, kHidden);
    AddReportColumn(g, kColIssueDate, LoadString(IDS_ISSUE_DATE), 120, kHidden);
    AddReportColumn(g, kColExpireDate, LoadString(IDS_EXPIRE_DATE), 120, kHidden);
    AddReportColumn(g, kColAdminLevel, LoadString(IDS_ADMIN_LEVEL), 120, kHidden);
    AddReportColumn(g, kColShift, LoadString(IDS_SHIFT), 120, kShown);
    AddReportColumn(g, kColDailySchedule, LoadString(IDS_DAILY_SCHEDULE), 120, kShown);
    AddReportColumn(g, kColFirstInTime, LoadString(IDS_FIRST_IN_TIME), 100, kShown);
    AddReportColumn(g, kColLastOutTime, LoadString(IDS_LAST_OUT_TIME), 100, kShown);
    AddReportColumn(g, kColResult, LoadString(IDS_RESULT), 100, kShown);
    AddReportColumn(g, kColFirstIn, LoadString(IDS_FIRST_IN), 100, kShown);
    AddReportColumn(g, kColLastOut, LoadString(IDS_LAST_OUT), 100, kShown);
}

// Has to run before the summary columns are built and before rows are added, because it sets
// m_nTimeCategoryCount, on which their layouts depend. Without a main frame the count is 0 and
// there are no category columns.
void CTAReport::BuildDailyReportColumns()
{
    CMainFrame* frame = GetMainFrame();
    m_nTimeCategoryCount = frame ? frame->m_listTimeCategories.GetCount() : 0;
    m_nFirstTimeCategoryColumn = kColFirstTimeCategory;
    const int g = kGridDaily;
    AddDayColumns(g);
    // Categories are numbered by their position in the frame's list, not by their ID: the third
    // one gets kColFirstTimeCategory + 2. AddDailyReportRow places its category values by position
    // too.
    int item = kColFirstTimeCategory;
    if (frame)
        for (const TreeItemData* category : frame->m_listTimeCategories.Items<TreeItemData>())
            AddReportColumn(g, item++, Text(category->szName), 100, kShownWhileFew, true);
    AddReportColumn(g, WorkTimeItem(), LoadString(IDS_WORK_TIME), 100, kShown, true);
    // Only the named fields get a column, whereas each row carries kMaxCustomFields cells for
    // them; the surplus cells are simply not displayed.
    for (int i = 0; i < m_nCustomFieldCount; ++i)
        AddReportColumn(g, FirstCustomFieldItem() + i, Text(m_szCustomFieldNames[i]), 120, kHidden);
    BindRecords(g);
}

// Layout for n time categories: the date at 0, the categories from 1, the results from n + 1 and
// the work time at n + 15. With n = 3 these are 1 to 3, 4 to 17 and 18. The fixed 15 presumes 14
// result codes, so a change of kTAResultCount must be carried over here.
void CTAReport::BuildDailySummaryColumns()
{
    const int g = kGridDailySummary;
    const int n = m_nTimeCategoryCount;
    AddReportColumn(g, 0, LoadString(IDS_DATE), 140, kShown, true);
    int item = 1;
    if (CMainFrame* frame = GetMainFrame())
        for (const TreeItemData* category : frame->m_listTimeCategories.Items<TreeItemData>()) {
            // The frame's list is walked again here and may have grown since the count was taken.
            // Stopping at n keeps an extra category from taking the item of the first result.
            if (item > n)
                break;
            AddReportColumn(g, item++, wxString::Format("%s(%s)", Text(category->szName), LoadString(IDS_PERSON)), 100,
                            kShownWhileFew, true);
        }
    for (int code = 0; code < kTAResultCount; ++code)
        AddReportColumn(g, n + 1 + code, ResultName(code), 100, kShownWhileFew, true);
    AddReportColumn(g, n + 15, LoadString(IDS_WORK_TIME), 100, kShown, true);
    BindRecords(g);
}

// Layout for n time categories: the user cells at 0 to 7, then the categories, the results from 8
// + n, the work time at 22 + n and the custom fields from 23 + n. With n = 3 the results take 11
// to 24, the work time 25 and the custom fields start at 26. FillIndividualSummary adds its cells
// in this order.
void CTAReport::BuildIndividualSummaryColumns()
{
    const int g = kGridIndividualSummary;
    const int n = m_nTimeCategoryCount;
    AddReportColumn(g, 0, LoadString(IDS_ID), 70, kShown, true);
    AddReportColumn(g, 1, LoadString(IDS_USER_NAME), 120, kShown);
    AddReportColumn(g, 2, LoadString(IDS_DEPARTMENT), 120, kShown);
    AddReportColumn(g, 3, LoadString(IDS_EMAIL), 120, kHidden);
    AddReportColumn(g, 4, LoadString(IDS_TEL), 120, kHidden);
    AddReportColumn(g, 5, LoadString(IDS_ISSUE_DATE), 120, kHidden);
    AddReportColumn(g, 6, LoadString(IDS_EXPIRE_DATE), 120, kHidden);
    AddReportColumn(g, 7, LoadString(IDS_ADMIN_LEVEL), 120, kHidden);
    int item = kIndColFirstTimeCategory;
    if (CMainFrame* frame = GetMainFrame())
        for (const TreeItemData* category : frame->m_listTimeCategories.Items<TreeItemData>()) {
            // Same limit as in the daily summary: a category beyond the stored count would run
            // into the result columns.
            if (item >= kIndColFirstTimeCategory + n)
                break;
            AddReportColumn(g, item++, wxString::Format("%s(%s)", Text(category->szName), LoadString(IDS_DAYS)), 100,
                            kShownWhileFew, true);
        }
    for (int code = 0; code < kTAResultCount; ++code)
        AddReportColumn(g, 8 + n + code, ResultName(code), 100, kShownWhileFew, true);
    AddReportColumn(g, 22 + n, LoadString(IDS_WORK_TIME), 100, kShown, true);
    for (int i = 0; i < m_nCustomFieldCount; ++i)
        AddReportColumn(g, 23 + n + i, Text(m_szCustomFieldNames[i]), 120, kHidden);
    BindRecords(g);
}

// This report has no time category columns, so work time and custom fields follow the day columns
// directly and use item constants of their own instead of WorkTimeItem() and
// FirstCustomFieldItem().
void CTAReport::BuildResultReportColumns()
{
    const int g = kGridResult;
    AddDayColumns(g);
    AddReportColumn(g, kResultColWorkTime, LoadString(IDS_WORK_TIME), 100, kShown, true);
    for (int i = 0; i < m_nCustomFieldCount; ++i)
        AddReportColumn(g, kResultColFirstCustomField + i, Text(m_szCustomFieldNames[i]), 120, kHidden);
    BindRecords(g);
}

void CTAReport::BuildEditHistoryColumns()
{
    const int g = kGridHistory;
    // The two times are "%Y-%m-%d %H:%M:%S" texts: wide enough for them.
    const int timeWidth = std::max(120, ToDIP(GetTextExtent("2026-12-31 23:59:59").x) + 12);
    // timeWidth was measured in pixels and turned back into DIPs, because AddReportColumn applies
    // FromDIP to each width it is given.
    AddReportColumn(g, kHistColDate, LoadString(IDS_HIST_DATE), timeWidth, kShown);
    AddReportColumn(g, kHistColAdminID, LoadString(IDS_HIST_ADMIN_ID), 70, kShown);
    AddReportColumn(g, kHistColIP, LoadString(IDS_HIST_IP), 120, kShown);
    AddReportColumn(g, kHistColEventDate, LoadString(IDS_HIST_EVENT_DATE), timeWidth, kShown);
    AddReportColumn(g, kHistColName, LoadString(IDS_HIST_NAME), 120, kShown);
    AddReportColumn(g, kHistColItem, LoadString(IDS_HIST_ITEM), 120, kShown);
    AddReportColumn(g, kHistColData, LoadString(IDS_HIST_DATA), 200, kShown);
    AddReportColumn(g, kHistColStatus, LoadString(IDS_HIST_STATUS), 100, kShown);
    BindRecords(g);
}

// ---- Cells ----

wxString CTAReport::FormatCustomFieldValue(const char* value, int position) const
{
    // The position is the field's place in m_listCustomFields, not its storage slot. A negative
    // position or one past the end of the list gives an empty text.
    if (position < 0)
        return wxString();
    int index = 0;
    // A null value is formatted like an empty one. Otherwise at most the size of one szField slot
    // is read, so the buffer must be terminated or at least that long.
    for (const UserCustomFieldInfo* field : m_listCustomFields.Items<UserCustomFieldInfo>())
        if (index++ == position)
            return wxString::FromUTF8(FormatTACustomFieldValue(
                *field, value ? std::string_view(value, strnlen(value, sizeof(UserSubInfo::szField[0])))
                              : std::string_view()));
    return wxString();
}

// Adds exactly eight cells in any case. A missing user gets eight empty ones, since fewer would
// shift the cells added afterwards under the wrong columns.
void CTAReport::AddUserCells(CTAReportRecord& record, const UserListItem* pUser) const
{
    if (!pUser) {
        for (int i = 0; i < 8; ++i)
            record.Add<CTNAReportItem>();
        return;
    }
    const UserCacheEntry& user = pUser->basic;
    // The ID cell also carries the user's pointer as item data, so the user must stay alive as
    // long as the record is in use.
    record.Add<CTNAReportNumberItem>(UserIDNumber(*pUser))->SetItemData(pUser);
    record.Add<CTNAReportItem>(Text(user.szName));
    record.Add<CTNAReportItem>(Text(user.szDepartment));
    record.Add<CTNAReportItem>(Text(user.szEmail));
    record.Add<CTNAReportItem>(Text(user.szTelephone));
    record.Add<CTNAReportItem>(wxString::FromUTF8(FormatDate(false, LocalToUtcTime(user.nStartTime))));
    record.Add<CTNAReportItem>(wxString::FromUTF8(FormatDate(true, LocalToUtcTime(user.nExpiryTime))));
    // Any level other than USER_LEVEL_ADMIN is shown as a normal user.
    record.Add<CTNAReportItem>(LoadString(user.nLevel == USER_LEVEL_ADMIN ? IDS_ADMIN_USER : IDS_NORMAL_USER));
}

// Adds kMaxCustomFields cells whatever the number of defined fields, leaving the text empty where
// there is no user, no field or no valid slot. Callers add these cells last.
void CTAReport::AddCustomFieldCells(CTAReportRecord& record, const UserListItem* pUser) const
{
    // The linked list is copied into a vector so that fields can be reached by index in the loop
    // below.
    std::vector<const UserCustomFieldInfo*> fields;
    for (const UserCustomFieldInfo* field : m_listCustomFields.Items<UserCustomFieldInfo>())
        fields.push_back(field);
    for (int i = 0; i < kMaxCustomFields; ++i) {
        wxString text;
        if (pUser && static_cast<size_t>(i) < fields.size()) {
            // The cell follows the field's place in the list, the value comes from the slot the
            // field names: a first field with nSlot 4 shows szField[4] in the first custom cell.
            const int slot = fields[static_cast<size_t>(i)]->nSlot;
            // The slot comes from the field's definition and indexes the user's array, so one out
            // of range leaves the cell empty instead of reading elsewhere.
            if (slot >= 0 && slot < kUserSubInfoSlots) {
                const char* value = pUser->subInfo.szField[slot];
                text = wxString::FromUTF8(FormatTACustomFieldValue(*fields[static_cast<size_t>(i)],
                                                                   std::string_view(value, strnlen(value, sizeof pUser->subInfo.szField[slot]))));
            }
        }
        record.Add<CTNAReportItem>(std::move(text));
    }
}

// The application setting m_nTAFormatDisplayDays decides how the minutes and the count are put
// into words, for both summaries alike.
wxString CTAReport::SumText(int nMinutes, int nCount) const
{
    return wxString::FromUTF8(FormatTASum(nMinutes, nCount, TheApp().m_nTAFormatDisplayDays != 0));
}

// Builds one row of the daily grid, cell by cell in column order. With a record index inside
// m_dailyRows the row is replaced and the grid repopulated; with null or an index past the end it
// is appended and the grid is not touched. The user and the result are kept as pointers, so they
// must outlive the row.
void CTAReport::AddDailyReportRow(size_t* record, int32_t nDay, const UserListItem* pUser, ReportResult* pResult,
                                  std::vector<ReportTimeCategoryResult> categories)
{
    DailyRow row;
    row.nDay = nDay;
    row.pUser = pUser;
    row.pResult = pResult;
    row.categories = std::move(categories);
    // Reserves the whole row at once, up to the last custom field cell, so that adding cells does
    // not regrow the vector.
    row.items.reserve(static_cast<size_t>(FirstCustomFieldItem() + kMaxCustomFields));
    // Without a result no flag is set, so no cell shows as edited through it.
    const uint32_t flags = pResult ? pResult->nEditFlags : 0;
    CMainFrame* frame = GetMainFrame();

    row.Add<CTNAEventItemDate>(nDay);
    AddUserCells(row, pUser);
    // The name cell carries the day's result as item data, next to the ID cell that carries the
    // user. It exists only once AddUserCells has run.
    row.items[kColUserName]->SetItemData(pResult);
    // IDs of 0 or below mean that nothing is assigned and give an empty name without a lookup.
    auto name = [&](int id, int type) {
        return frame && id > 0 ? frame->GetTreeItemName(static_cast<uint32_t>(id), type) : wxString();
    };
    row.Add<CTNAReportItem>(pResult ? name(pResult->nShiftIdn, TREE_SHIFT) : wxString());
    row.Add<CTNAReportItem>(pResult ? name(pResult->nDailyScheduleIdn, TREE_DAILY_SCHEDULE) : wxString());

    const int firstIn = pResult ? pResult->nFirstIn : 0;
    const int lastOut = pResult ? pResult->nLastOut : 0;
    SetEditedBackground(row.Add<CTNAReportCalTimeStr>(wxString::FromUTF8(FormatTATime(firstIn)), firstIn),
                        flags & TA_EDIT_FIRST_IN_TIME);
    SetEditedBackground(row.Add<CTNAReportCalTimeStr>(wxString::FromUTF8(FormatTATime(lastOut)), lastOut),
                        flags & TA_EDIT_LAST_OUT_TIME);

    // The result; a user past his expiry on this day shows so instead, and
    // his day counts in no summary.
    if (pUser && pResult && IsUserExpiredOn(pUser->basic.nExpiryTime, UtcToLocalTime(nDay))) {
        // The expiry is compared with the day converted by UtcToLocalTime, not with the raw nDay.
        auto* result = row.Add<CTNAReportResultStr>(LoadString(CTNAReportResultStr::IDS_EXPIRED_USER), m_nReportKind);
        result->SetTextColour(kTAColourExpired);
        // Written into the caller's result object, not just into the cell. DailyCellEditor later
        // refuses an editor for this code, and FillResultReport skips the day.
        pResult->nResult = TA_RESULT_EXPIRED_USER;
    } else {
        // -1 stands for a day without a result. A negative code gets no colours below, so the cell
        // keeps its initial ones.
        const int code = pResult ? pResult->nResult : -1;
        auto* result = row.Add<CTNAReportResultStr>(ResultName(code), m_nReportKind);
        // An edited result trades its own text colour for black on the edited background; an
        // unedited one has the colour of its code on white.
        if (code >= 0 && (flags & TA_EDIT_RESULT)) {
            result->SetBackgroundColour(kTAColourEdited);
            result->SetTextColour(kTAColourBlack);
        } else if (code >= 0) {
            result->SetBackgroundColour(kTAColourWhite);
            result->SetTextColour(TAResultColour(code));
        }
    }
    SetEditedBackground(
        row.Add<CTNAReportInEventStr>(pResult ? Text(pResult->szFirstInEvent) : wxString()), flags & TA_EDIT_FIRST_IN_EVENT);
    SetEditedBackground(
        row.Add<CTNAReportOutEventStr>(pResult ? Text(pResult->szLastOutEvent) : wxString()), flags & TA_EDIT_LAST_OUT_EVENT);

    // One cell per time category of the columns, empty where the list has no value.
    for (int i = 0; i < m_nTimeCategoryCount; ++i) {
        // The cell is added even without a value, because the work time and custom fields behind
        // it depend on the full number of categories. Values beyond m_nTimeCategoryCount get no
        // cell.
        if (static_cast<size_t>(i) >= row.categories.size()) {
            row.Add<CTNAReportCalTimeStr>(wxString(), 0);
            continue;
        }
        const ReportTimeCategoryResult& value = row.categories[static_cast<size_t>(i)];
        // Each category has an edit flag of its own in bit 0, apart from the nEditFlags of the
        // day's result.
        SetEditedBackground(
            row.Add<CTNAReportCalTimeStr>(wxString::FromUTF8(FormatTAMinutes(value.nMinutes)), value.nMinutes),
            value.nEditFlag & 1);
    }
    const int work = pResult ? pResult->nWorkTime : 0;
    SetEditedBackground(row.Add<CTNAReportCalTimeStr>(wxString::FromUTF8(FormatTAMinutes(work)), work),
                        flags & TA_EDIT_WORK_TIME);
    AddCustomFieldCells(row, pUser);

    // The cached totals were computed from the previous rows. Dropping them on both paths makes
    // the next call of Summaries() count again; otherwise the summaries would keep showing the old
    // figures.
    m_pSummaries.reset();
    if (record && *record < m_dailyRows.size()) {
        m_dailyRows[*record] = std::move(row);
        m_wndReport[kGridDaily]->Populate();
        return;
    }
    m_dailyRows.push_back(std::move(row));
}

// Tells how a cell of the daily grid may be edited. Any cell not named here, a record out of range
// and an operator without the edit right get the editor as constructed, with neither kind nor
// choices set.
ostrel::ui::ReportCellEditor CTAReport::DailyCellEditor(size_t record, int item) const
{
    ostrel::ui::ReportCellEditor editor;
    if (!m_bMayEdit || record >= m_dailyRows.size())
        return editor;
    const DailyRow& row = m_dailyRows[record];
    // The range runs from the first time category up to and including the work time, which follows
    // directly after the last category.
    if (item == kColFirstInTime || item == kColLastOutTime ||
        (item >= kColFirstTimeCategory && item <= WorkTimeItem())) {
        editor.kind = ostrel::ui::kEditText;
    } else if (item == kColResult) {
        // An expired user's result cannot change.
        if (row.pResult && row.pResult->nResult == TA_RESULT_EXPIRED_USER)
            return editor;
        editor.kind = ostrel::ui::kEditChoice;
        // Choices are added in code order, so the index of a choice is also its result code.
        for (int code = 0; code < kTAResultCount; ++code)
            editor.choices.push_back(ResultName(code));
    } else if (item == kColFirstIn || item == kColLastOut) {
        editor.kind = ostrel::ui::kEditChoice;
        // The choices follow the order of m_listEventNames.
        for (const TADeviceEventName* name : m_listEventNames.Items<TADeviceEventName>())
            editor.choices.push_back(Text(name->szName));
    }
    return editor;
}

// ---- Summaries and the result report ----

const TASummaries& CTAReport::Summaries()
{
    // Totals are computed once and kept until AddDailyReportRow drops them. A reference returned
    // from here is valid only up to that point.
    if (m_pSummaries)
        return *m_pSummaries;
    // One pass over the daily grid's records, by day and by user.
    auto summaries = std::make_unique<TASummaries>(static_cast<size_t>(m_nTimeCategoryCount));
    // One buffer serves all rows: each fact only points to it, and its contents are overwritten
    // for the next row.
    std::vector<int> minutes(static_cast<size_t>(m_nTimeCategoryCount));
    for (const DailyRow& row : m_dailyRows) {
        // A row without a user or a result has nothing to count it under, so it adds to no total.
        if (!row.pUser || !row.pResult)
            continue;
        for (int i = 0; i < m_nTimeCategoryCount; ++i) {
            const CTNAReportItem* cell = row.GetItem(kColFirstTimeCategory + i);
            // The minutes come from the cells, not from row.categories, so a category without a
            // value counts as 0 here.
            minutes[static_cast<size_t>(i)] = cell ? static_cast<int>(cell->GetValue()) : 0;
        }
        const CTNAReportItem* work = row.GetItem(WorkTimeItem());
        TASummaryFact fact;
        fact.nDay = row.nDay;
        fact.nUserIdn = row.pUser->basic.nUserIdn;
        fact.nResult = row.pResult->nResult;
        fact.nLateIn = row.pResult->nLateIn;
        fact.nEarlyOut = row.pResult->nEarlyOut;
        fact.nWorkTime = work ? static_cast<int>(work->GetValue()) : 0;
        fact.pCategoryMinutes = minutes.data();
        summaries->Add(fact);
    }
    // Stored only after the pass is complete, so an exception on the way leaves no half-filled
    // totals behind.
    m_pSummaries = std::move(summaries);
    return *m_pSummaries;
}

// Refills the daily summary with one row per day of the period, also for days without any daily
// record. When the daily grid is empty, the summary stays empty instead of listing rows of zeros.
void CTAReport::FillDailySummary()
{
    CReportGrid& grid = *m_wndReport[kGridDailySummary];
    std::vector<CTAReportRecord>& records = m_records[kGridDailySummary];
    // The grid lets go of its rows before the records behind them are cleared; the new count is
    // set only when all records are in place.
    grid.RemoveAllRecords();
    records.clear();
    grid.Populate();
    // Resets the time in the member itself, not in a copy. Both ends must lie at midnight, or the
    // comparison at the end of the loop could drop the last day.
    m_dateFrom.ResetTime();
    if (!m_dailyRows.empty()) {
        const TASummaries& summaries = Summaries();
        const TASummaryTotals none{std::vector<int>(static_cast<size_t>(m_nTimeCategoryCount)),
                                   std::vector<int>(static_cast<size_t>(m_nTimeCategoryCount))};
        wxDateTime date = m_dateFrom;
        wxDateTime last = m_dateTo;
        last.ResetTime();
        // Every day of the period, the first even when the last lies before it.
        do {
            const int32_t day = DateTimeToTime(date);
            // The totals are looked up by the same day number that the daily rows carry in nDay.
            const TASummaryTotals* found = summaries.Day(day);
            const TASummaryTotals& totals = found ? *found : none;
            CTAReportRecord record;
            record.Add<CTNAEventItemDate>(day);
            for (int i = 0; i < m_nTimeCategoryCount; ++i) {
                const int sum = totals.categorySum[static_cast<size_t>(i)];
                // The text shows sum and count together, while the cell's number is the sum alone.
                record.Add<CTNAReportItem>(SumText(sum, totals.categoryCount[static_cast<size_t>(i)]), sum);
            }
            for (int code = 0; code < kTAResultCount; ++code)
                record.Add<CTNAReportItem>(wxString::FromUTF8(FormatTACount(totals.resultCount[code])),
                                           totals.resultCount[code]);
            record.Add<CTNAReportItem>(SumText(totals.workSum, totals.workCount), totals.workSum);
            records.push_back(std::move(record));
            // The step comes before the test, so both ends are included: 1 to 3 March gives three
            // rows, and a start of 5 March with an end of 3 March gives one, for the 5th.
            date.Add(wxDateSpan::Day());
        } while (date.IsEarlierThan(last) || date.IsEqualTo(last));
    }
    grid.SetRecordCount(records.size());
    grid.Populate();
}

// Refills the individual summary in the order of m_listUsers. Unlike the daily summary it lists
// its rows even when the daily grid is empty, then with zero totals.
void CTAReport::FillIndividualSummary()
{
    CReportGrid& grid = *m_wndReport[kGridIndividualSummary];
    std::vector<CTAReportRecord>& records = m_records[kGridIndividualSummary];
    grid.RemoveAllRecords();
    records.clear();
    grid.Populate();
    const TASummaries& summaries = Summaries();
    const TASummaryTotals none{std::vector<int>(static_cast<size_t>(m_nTimeCategoryCount)),
                               std::vector<int>(static_cast<size_t>(m_nTimeCategoryCount))};
    // A row per user of the selection, also for one without records.
    for (const UserListItem* user : m_listUsers.Items<UserListItem>()) {
        const TASummaryTotals* found = summaries.User(user->basic.nUserIdn);
        const TASummaryTotals& totals = found ? *found : none;
        CTAReportRecord record;
        AddUserCells(record, user);
        for (int i = 0; i < m_nTimeCategoryCount; ++i) {
            const int sum = totals.categorySum[static_cast<size_t>(i)];
            record.Add<CTNAReportItem>(SumText(sum, totals.categoryCount[static_cast<size_t>(i)]), sum);
        }
        for (int code = 0; code < kTAResultCount; ++code) {
            const int count = totals.resultCount[code];
            // Late arrival and early leave show their minutes along with the number of days; all
            // other results, the combined late-and-early one included, show the number of days
            // only.
            if (code == TA_RESULT_LATE_IN || code == TA_RESULT_EARLY_OUT) {
                // With no day counted under this code the minutes are forced to 0, whatever the
                // stored sum is.
                const int sum = count == 0 ? 0 : code == TA_RESULT_LATE_IN ? totals.lateSum : totals.earlySum;
                record.Add<CTNAReportItem>(SumText(sum, count), sum);
            } else {
                record.Add<CTNAReportItem>(wxString::FromUTF8(FormatTACount(count)), count);
            }
        }
        record.Add<CTNAReportItem>(SumText(totals.workSum, totals.workCount), totals.workSum);
        AddCustomFieldCells(record, user);
        records.push_back(std::move(record));
    }
    grid.SetRecordCount(records.size());
    grid.Populate();
}

// Lists the daily rows whose result matches the filter's choice. It reads m_dailyRows as they
// stand, so the daily grid has to be filled first.
void CTAReport::FillResultReport()
{
    UpdateData(true);
    CReportGrid& grid = *m_wndReport[kGridResult];
    std::vector<CTAReportRecord>& records = m_records[kGridResult];
    grid.RemoveAllRecords();
    records.clear();
    grid.Populate();
    const int selected = m_comboResultFilter->GetSelection();
    // Each filter entry carries its result code as client data, an integer stored in a pointer.
    // Without a selection the wanted code is -1, which matches no row because only codes from 0 up
    // are taken.
    const int wanted = selected == wxNOT_FOUND
                           ? -1
                           : static_cast<int>(reinterpret_cast<intptr_t>(m_comboResultFilter->GetClientData(
                                 static_cast<unsigned>(selected))));
    for (const DailyRow& row : m_dailyRows) {
        if (!row.pResult)
            continue;
        // An expired user's day (-1) never matches.
        const int r = row.pResult->nResult;
        // A day both late and early belongs to either single filter: choosing late in takes the
        // late days and the combined ones. Choosing the combined result takes only the combined
        // days.
        const bool taken = r >= 0 && (r == wanted || ((wanted == TA_RESULT_LATE_IN || wanted == TA_RESULT_EARLY_OUT) &&
                                                      r == TA_RESULT_LATE_IN_EARLY_OUT));
        if (!taken)
            continue;
        const ReportResult& result = *row.pResult;
        CTAReportRecord record;
        const CTNAReportItem* date = row.GetItem(kColDate);
        record.Add<CTNAReportItem>(date ? date->GetCaption() : wxString(), row.nDay);
        AddUserCells(record, row.pUser);
        // Shift and schedule names are copied from the daily cells, which saves looking them up in
        // the tree again; times, result and events come from the result itself.
        for (int item : {kColShift, kColDailySchedule}) {
            const CTNAReportItem* cell = row.GetItem(item);
            record.Add<CTNAReportItem>(cell ? cell->GetCaption() : wxString());
        }
        record.Add<CTNAReportItem>(wxString::FromUTF8(FormatTATime(result.nFirstIn)), result.nFirstIn);
        record.Add<CTNAReportItem>(wxString::FromUTF8(FormatTATime(result.nLastOut)), result.nLastOut);
        record.Add<CTNAReportItem>(ResultName(r), r)->SetTextColour(TAResultColour(r));
        record.Add<CTNAReportItem>(Text(result.szFirstInEvent));
        record.Add<CTNAReportItem>(Text(result.szLastOutEvent));
        // Hours padded to four places, then minutes: 485 minutes give "   8:05".
        record.Add<CTNAReportItem>(wxString::Format("%4d:%02d", result.nWorkTime / 60, result.nWorkTime % 60),
                                   result.nWorkTime);
        AddCustomFieldCells(record, row.pUser);
        records.push_back(std::move(record));
    }
    grid.SetRecordCount(records.size());
    grid.Populate();
}

void CTAReport::OnCbnSelchangeResultFilter()
{
    FillResultReport();
}

// Turns the edit-history entries into rows and empties the caller's list at the end, so the
// entries cannot be used after the call.
void CTAReport::FillEditHistory(CObLinkedList& list)
{
    CReportGrid& grid = *m_wndReport[kGridHistory];
    std::vector<CTAReportRecord>& records = m_records[kGridHistory];
    grid.RemoveAllRecords();
    records.clear();
    grid.Populate();
    CMainFrame* frame = GetMainFrame();
    auto treeName = [&](int32_t id, int type) {
        return frame ? frame->GetTreeItemName(static_cast<uint32_t>(id), type) : wxString();
    };
    for (const TALogHistoryInfo* entry : list.Items<TALogHistoryInfo>()) {
        CTAReportRecord record;
        // The caption shows local time, while the cell's number keeps the stored time unconverted.
        record.Add<CTNAReportItem>(wxString::FromUTF8(FormatDateTime(UtcToLocalTime(entry->nTime))), entry->nTime);
        record.Add<CTNAReportItem>(Text(entry->szAdminID));
        record.Add<CTNAReportItem>(Text(entry->szIP));
        record.Add<CTNAReportItem>(
            wxString::FromUTF8(FormatDateTime(UtcToLocalTime(LocalToUtcTime(entry->nDay)))), entry->nDay);
        record.Add<CTNAReportItem>(treeName(entry->nUserIdn, TREE_USER));
        wxString item;
        wxString data;
        // Only a modification names the field it changed. Any other kind concerns a whole event
        // and gets the same fixed item and data texts.
        if (entry->nChangeKind != TA_CHANGE_MODIFIED) {
            item = LoadString(IDS_EVENT);
            data = LoadString(IDS_IDENTIFY_SUCCESS);
        } else if (entry->nFirstIn >= 0) {
            // From here on the first field that is set decides the row. Numbers count as set from
            // 0 up, so -1 marks an unchanged one, and event names count when not empty. An entry
            // with nothing set leaves item and data blank.
            item = LoadString(IDS_FIRST_IN_TIME);
            data = wxString::FromUTF8(FormatTATime(entry->nFirstIn));
        } else if (entry->nLastOut >= 0) {
            item = LoadString(IDS_LAST_OUT_TIME);
            data = wxString::FromUTF8(FormatTATime(entry->nLastOut));
        } else if (entry->szFirstInEvent[0] != '\0') {
            item = LoadString(IDS_FIRST_IN);
            data = Text(entry->szFirstInEvent);
        } else if (entry->szLastOutEvent[0] != '\0') {
            item = LoadString(IDS_LAST_OUT);
            data = Text(entry->szLastOutEvent);
        } else if (entry->nResult >= 0) {
            item = LoadString(IDS_RESULT);
            data = ResultName(entry->nResult);
        } else if (entry->nMinutes >= 0) {
            // Minutes belong to a time category when an ID of 1 or more is given, otherwise to the
            // work time.
            item = entry->nCategoryIdn >= 1 ? treeName(entry->nCategoryIdn, TREE_TIME_CATEGORY)
                                            : LoadString(IDS_WORK_TIME);
            data = wxString::Format("%4d:%02d", entry->nMinutes / 60, entry->nMinutes % 60);
        }
        record.Add<CTNAReportItem>(item);
        record.Add<CTNAReportItem>(data);
        // A kind that is none of the three gives 0, and the status cell then stays empty.
        const int status = entry->nChangeKind == TA_CHANGE_ADDED      ? IDS_ADDED
                           : entry->nChangeKind == TA_CHANGE_MODIFIED ? IDS_MODIFIED
                           : entry->nChangeKind == TA_CHANGE_DELETED  ? IDS_DELETED
                                                                      : 0;
        record.Add<CTNAReportItem>(status ? LoadString(status) : wxString());
        records.push_back(std::move(record));
    }
    grid.SetRecordCount(records.size());
    grid.Populate();
    // Done last, because the loop above still reads the entries. The rows hold only texts and
    // numbers taken from them, no pointers to them.
    list.RemoveAll();
}

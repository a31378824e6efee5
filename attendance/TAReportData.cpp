// The report window's data: the computation asked of the T&A library, its
// progress, and the day results read back into the daily grid.

#include <cstring>

#include <wx/app.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include "app/DatePicker.h"
#include "app/FrameServices.h"
#include "app/PalisarApp.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/ManagerHub.h"
#include "app/core/TimeConv.h"
#include "app/records/RecordText.h"
#include "app/records/ops/RosterOps.h"
#include "app/records/ops/TimecardOps.h"
#include "attendance/TAReport.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ReportGrid.h"
#include "shell/MainFrame.h"

namespace {

constexpr int IDS_FAIL_TO_RECEIVE = 10772;
constexpr int IDS_UPDATING_ATTENDANCE = 11587;
// The names of the result codes 0-13, and the name of a code without one.
constexpr int kResultNameIds[kTAResultCount] = {14175, 14176, 14177, 14188, 14185, 14186, 14178,
                                                14179, 14180, 14181, 14182, 14183, 14184, 14187};
constexpr int IDS_RECALCULATE = 14174;

// Wall-clock seconds of a date at a time of day.
int32_t WallClockOf(const wxDateTime& date, int hour, int minute, int second)
{
    wxDateTime at = date;
    at.SetHour(static_cast<wxDateTime::wxDateTime_t>(hour));
    at.SetMinute(static_cast<wxDateTime::wxDateTime_t>(minute));
    at.SetSecond(static_cast<wxDateTime::wxDateTime_t>(second));
    return UtcToLocalTime(DateTimeToTime(at));
}

// A record field may fill its whole array without a terminating zero, so strnlen() stops at the
// field's size instead of running into the next member.
wxString Text(const char* field, size_t size)
{
    return wxString::FromUTF8(field, strnlen(field, size));
}

} // namespace

// A code outside the table gives an empty string. A code inside it whose string resource is empty
// falls back to the recalculate text, so a known code is not shown as a blank cell.
wxString CTAReport::ResultName(int nResult)
{
    if (nResult < 0 || nResult >= kTAResultCount)
        return wxString();
    const wxString name = ostrel::ui::LoadString(kResultNameIds[nResult]);
    return name.empty() ? ostrel::ui::LoadString(IDS_RECALCULATE) : name;
}

// Minutes count from the start of the day and may run past midnight. 545 gives "09:05", while 1500
// is 25 hours and gives "01:00(+1)", the suffix marking the following day.
wxString CTAReport::FormatMinutes(int nMinutes)
{
    const int h = nMinutes / 60;
    const int m = nMinutes % 60;
    return h < 24 ? wxString::Format("%02d:%02d", h, m) : wxString::Format("%02d:%02d(+1)", h - 24, m);
}

int32_t CTAReport::PeriodStart() const
{
    return WallClockOf(m_dateFrom, 0, 0, 0);
}

// The end is the last second of the final day, so the range handed to the library is inclusive at
// both ends: a one-day period runs from 00:00:00 to 23:59:59.
int32_t CTAReport::PeriodEnd() const
{
    return WallClockOf(m_dateTo, 23, 59, 59);
}

void CTAReport::OnBnClickedUpdateReport()
{
    // The dialog's members are brought up to date first, because the period, the report kind and
    // the selection are all read from them below.
    UpdateData(true);
    CMainFrame* frame = GetMainFrame();
    if (!frame || frame->m_listUsers.GetCount() == 0)
        return;
    const int32_t from = PeriodStart();
    const int32_t to = PeriodEnd();
    // This kind is answered by a single query over the period. It returns before a range is built
    // or a calculation started, so no progress arrives for it and the daily grid is left alone.
    if (m_nReportKind == kEditHistory) {
        m_listHistory.RemoveAll();
        if (OSTREL_CALL(Timecard, SelectTALogHistoryInfo, from, to, &m_listHistory) >= 0) {
            // The edit history grid shows the list once it is built; the list goes after.
            m_listHistory.RemoveAll();
        }
        return;
    }
    // The range starts zeroed and one of the two ids is filled in, so the id that stays 0 tells
    // the library whether a user or a department is meant.
    ReportRangeInfo range{};
    range.nFrom = from;
    range.nTo = to;
    if (m_nSelectedType == TREE_USER)
        range.nUserIdn = m_nSelectedId;
    else
        range.nDepartmentIdn = m_nSelectedId;
    wxBusyCursor wait;
    // This call does not fill the grid itself. The library reports through the callback, and
    // OnReportProgress() reads the day results once the count is complete.
    OSTREL_CALL(Timecard, UpdateReportInfo, m_nReportKind, &range, GetUpdateMode(), &CTAReport::ReportProgressCallback);
}

// The library calls this without an object, so the window is looked up through Current(), and a
// report that arrives with no window open is dropped.
void CTAReport::ReportProgressCallback(ReportProgressInfo* pProgress)
{
    if (!pProgress)
        return;
    // The two numbers are copied out here because the queued call below runs later, when the
    // library's progress record may no longer hold them. Current() is likewise asked inside the
    // queued call, so a window closed in the meantime is noticed.
    const int done = pProgress->nDone;
    const int total = pProgress->nTotal;
    if (wxThread::IsMain()) {
        if (CTAReport* report = Current())
            report->OnReportProgress(done, total);
        return;
    }
    // From a library thread: the windows are the UI thread's.
    wxTheApp->CallAfter([done, total] {
        if (CTAReport* report = Current())
            report->OnReportProgress(done, total);
    });
}

// Shows the progress and starts the fill at the end. A total of zero or less is ignored, which
// avoids the division and means that such a report does not trigger a fill.
void CTAReport::OnReportProgress(int nDone, int nTotal)
{
    if (nTotal <= 0)
        return;
    // The cast cuts off the fraction, so 199 of 200 is 99 and not 100. The fill therefore waits
    // until the count has reached the total.
    const int percent = static_cast<int>(static_cast<double>(nDone) / nTotal * 100);
    if (IFrameServices* services = GetFrameServices())
        services->ShowProgressDlgByID(IDS_UPDATING_ATTENDANCE, percent);
    if (percent == 100)
        FillDailyReport();
}

// Rebuilds the daily grid in three stages: drop the old rows, reload the users if the selection
// changed, then read one result for each day and user. Cells are not stored here; the grid gets
// rows that point into m_listUsers and m_listDayResults.
void CTAReport::FillDailyReport()
{
    ostrel::ui::CReportGrid& grid = *m_wndReport[kGridDaily];
    grid.RemoveAllRecords();
    grid.Populate();
    // The rows hold bare pointers to records owned by the two lists, so they go before the records
    // do. Emptying a list first would leave rows pointing at freed memory.
    m_dailyRows.clear();
    m_listDayResults.RemoveAll();
    CMainFrame* frame = GetMainFrame();

    // The user list is kept between fills and read again only after a change of selection. Both
    // failure paths return with the flag still set, so the next fill tries again instead of using
    // an empty list.
    if (m_bSelectionChanged) {
        m_listUsers.RemoveAll();
        if (m_nSelectedType == TREE_DEPARTMENT) {
            if (OSTREL_CALL(Roster, SelectUserList, m_nSelectedId, 1, &m_listUsers, 1) < 0) {
                m_listUsers.RemoveAll();
                ostrel::ui::MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
                return;
            }
            // A custom level sees the users of its own user tree only, for
            // every department and for the root alike.
            if (TheApp().m_pAdminPrivilegeList->nLevel >= ADMIN_LEVEL_CUSTOM_FIRST) {
                for (ObNode* node = m_listUsers.GetHead(); node;) {
                    // The next node is taken before the current one may be removed, since
                    // RemoveNode() ends the use of that node.
                    ObNode* next = node->pNext;
                    const auto* user = static_cast<const UserListItem*>(node->pItem);
                    // Without a main window there is no tree to confirm a user against, so every
                    // user is dropped rather than shown.
                    if (!user || !frame || !frame->FindTreeItemData(TREE_USER, user->basic.nUserIdn))
                        m_listUsers.RemoveNode(node);
                    node = next;
                }
            }
        } else {
            auto* item = NewRecord<UserListItem>();
            UserBasicInfo basic{};
            if (!item || OSTREL_CALL(Roster, SelectUserBasicInfo, m_nSelectedId, &basic) < 0 ||
                OSTREL_CALL(Roster, SelectUserSubInfo, m_nSelectedId, &item->subInfo) < 0) {
                FreeRecord(item);
                ostrel::ui::MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
                return;
            }
            // The basic part is read into its own record and copied over byte for byte. Both
            // layouts must stay in step, and neither may gain members that cannot be copied as raw
            // bytes.
            std::memcpy(&item->basic, &basic, sizeof item->basic);
            // The list owns the record once AddTail() succeeds; until then it belongs to this
            // method and has to be freed here.
            if (!m_listUsers.AddTail(item))
                FreeRecord(item);
        }
        m_bSelectionChanged = false;
    }

    // Each day of the period (the first even when the last lies before it),
    // each user of the selection.
    std::vector<const UserListItem*> users;
    for (const UserListItem* user : m_listUsers.Items<UserListItem>())
        users.push_back(user);
    // The category ids are collected once, in the order of the main window's list. That order is
    // also the order of the row's category values, and EditTimeCell() finds a category by the same
    // position.
    std::vector<int> categories;
    if (frame)
        for (const TreeItemData* category : frame->m_listTimeCategories.Items<TreeItemData>())
            categories.push_back(static_cast<int>(category->nItemID));
    wxDateTime date = m_dateFrom;
    date.ResetTime();
    wxDateTime last = m_dateTo;
    last.ResetTime();
    // This reserves one row for each user and day: 20 users from the 1st to the 31st make 620. A
    // period whose end lies before its start counts as one day, matching the loop, which runs its
    // body before testing the date.
    m_dailyRows.reserve(users.size() * static_cast<size_t>(std::max(1, (last - date).GetDays() + 1)));
    do {
        // Two forms of the same day are needed: the row keeps the real time for display, and the
        // library's result queries take the wall-clock value.
        const int32_t dayReal = DateTimeToTime(date);
        const int32_t day = UtcToLocalTime(dayReal);
        for (const UserListItem* user : users) {
            const int index = static_cast<int>(user->basic.nUserIdn);
            auto* result = NewRecord<ReportResult>();
            // The list must own the result before a row points to it. If either step fails, this
            // user has no row for this day and the loop goes on with the next.
            if (!result || !m_listDayResults.AddTail(result)) {
                FreeRecord(result);
                continue;
            }
            OSTREL_CALL(Timecard, SelectReportResult, m_nReportKind, index, day, result);
            std::vector<ReportTimeCategoryResult> minutes(categories.size());
            for (size_t i = 0; i < categories.size(); ++i) {
                minutes[i] = ReportTimeCategoryResult{};
                OSTREL_CALL(Timecard, SelectReportTimeCategoryResult, m_nReportKind, index, day, categories[i],
                            &minutes[i]);
            }
            AddDailyReportRow(nullptr, dayReal, user, result, std::move(minutes));
        }
        // A calendar day is added, not 24 hours, so the date stays at midnight across a change to
        // or from summer time.
        date.Add(wxDateSpan::Day());
    } while (date.IsEarlierThan(last) || date.IsEqualTo(last));
    // The grid learns the new count only when the rows are complete, because it asks for cells by
    // an index into m_dailyRows.
    grid.SetRecordCount(m_dailyRows.size());
    grid.Populate();
}

// With a valid record index the row is replaced and the grid repopulated at once. With null, or an
// index past the end, the row is appended and the caller updates the grid, so a full fill does
// that once rather than for each row.
void CTAReport::AddDailyReportRow(size_t* record, int32_t nDay, const UserListItem* pUser, ReportResult* pResult,
                                  std::vector<ReportTimeCategoryResult> categories)
{
    DailyRow row;
    row.nDay = nDay;
    row.pUser = pUser;
    row.pResult = pResult;
    row.categories = std::move(categories);
    if (record && *record < m_dailyRows.size()) {
        m_dailyRows[*record] = std::move(row);
        m_wndReport[kGridDaily]->Populate();
        return;
    }
    m_dailyRows.push_back(std::move(row));
}

// Reads one day of one user again and swaps the fresh values into the same place, leaving the
// other rows as they are. On an allocation failure the row keeps its old result.
void CTAReport::RefreshReportRow(size_t record)
{
    if (record >= m_dailyRows.size() || !m_dailyRows[record].pUser)
        return;
    const DailyRow& row = m_dailyRows[record];
    const int index = static_cast<int>(row.pUser->basic.nUserIdn);
    const int32_t day = UtcToLocalTime(row.nDay);
    auto* result = NewRecord<ReportResult>();
    // The new result joins the list beside the one it replaces. The old record stays allocated
    // until FillDailyReport() empties the list.
    if (!result || !m_listDayResults.AddTail(result)) {
        FreeRecord(result);
        return;
    }
    OSTREL_CALL(Timecard, SelectReportResult, m_nReportKind, index, day, result);
    std::vector<ReportTimeCategoryResult> minutes;
    if (CMainFrame* frame = GetMainFrame())
        for (const TreeItemData* category : frame->m_listTimeCategories.Items<TreeItemData>()) {
            ReportTimeCategoryResult value{};
            OSTREL_CALL(Timecard, SelectReportTimeCategoryResult, m_nReportKind, index, day,
                        static_cast<int>(category->nItemID), &value);
            minutes.push_back(value);
        }
    // The day and the user pointer are passed by value, so they stay good while the row they came
    // from is overwritten.
    AddDailyReportRow(&record, row.nDay, row.pUser, result, std::move(minutes));
}

// Returns the start of the working day in minutes after midnight. A schedule id decides by itself;
// without one the library is asked for the user's start on that date, given as a real time.
// Failure, or no positive answer, gives 0, which means midnight.
int CTAReport::GetDayStartMinutes(int nScheduleIdn, int32_t nDay, int nUserIdn)
{
    if (nScheduleIdn > 0) {
        DailyScheduleDataInfo schedule{};
        if (OSTREL_CALL(Timecard, SelectDailyScheduleDataInfo, nScheduleIdn, &schedule) < 0) {
            ostrel::ui::MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
            return 0;
        }
        return schedule.nDayStart;
    }
    if (nDay > 0) {
        const int start = OSTREL_CALL(Timecard, SelectDailyStartTime, m_nReportKind, nUserIdn, nDay);
        if (start > 0)
            return start;
    }
    return 0;
}

// The grid calls this for each cell it draws, with an index that may outlive the rows, so the
// index is checked first. A row without a user or result gives empty text in the columns that need
// it.
wxString CTAReport::DailyCellText(size_t record, int item) const
{
    if (record >= m_dailyRows.size())
        return wxString();
    const DailyRow& row = m_dailyRows[record];
    const ReportResult* r = row.pResult;
    switch (item) {
    case kColDate: {
        if (row.nDay == 0)
            return " ";
        wxDateTime day;
        TimeToDateTime(row.nDay, day);
        return day.FormatDate();
    }
    case kColID: return row.pUser ? Text(row.pUser->basic.szUserID, sizeof row.pUser->basic.szUserID) : wxString();
    case kColUserName: return row.pUser ? Text(row.pUser->basic.szName, sizeof row.pUser->basic.szName) : wxString();
    case kColFirstInTime: return r ? FormatMinutes(r->nFirstIn) : wxString();
    case kColLastOutTime: return r ? FormatMinutes(r->nLastOut) : wxString();
    case kColResult: return r ? ResultName(r->nResult) : wxString();
    default:
        // The place of the work time column comes from a call, so it is tested here instead of
        // having a case label. Work time is a duration and gets no day suffix: 1500 minutes reads
        // "25:00".
        if (item == WorkTimeItem() && r)
            return wxString::Format("%02d:%02d", r->nWorkTime / 60, r->nWorkTime % 60);
        return wxString();
    }
}

// The numeric counterpart of DailyCellText(), with 0 for a column that has no number.
double CTAReport::DailyCellNumber(size_t record, int item) const
{
    if (record >= m_dailyRows.size())
        return 0;
    const DailyRow& row = m_dailyRows[record];
    switch (item) {
    case kColDate: return row.nDay;
    case kColID: {
        if (!row.pUser)
            return 0;
        const char* text = row.pUser->basic.szUserID;
        const std::string id(text, strnlen(text, sizeof row.pUser->basic.szUserID));
        // Only an id made up entirely of digits counts as a number: "007" gives 7, while "A12" and
        // an empty id give 0. The check also keeps std::stod() from throwing on text it cannot
        // parse.
        return id.empty() || id.find_first_not_of("0123456789") != std::string::npos ? 0 : std::stod(id);
    }
    default:
        if (item == WorkTimeItem() && row.pResult)
            return row.pResult->nWorkTime;
        return 0;
    }
}

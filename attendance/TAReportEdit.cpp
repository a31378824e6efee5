// The report window's editing: cells of the daily grid written back through
// the T&A library with their edit-history entries, and detailed editing of a
// row's T&A events, after which the day is computed again.

#include <wx/menu.h>

#include "app/PalisarApp.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/ManagerHub.h"
#include "app/core/TimeConv.h"
#include "app/records/RecordText.h"
#include "app/records/ops/TimecardOps.h"
#include "attendance/TAReport.h"
#include "attendance/TAReportEditDlg.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ReportGrid.h"
#include "shell/MainFrame.h"

namespace {

// A string_view need not end in a zero, so the length is passed along with the pointer.
wxString Utf8Text(std::string_view text)
{
    return wxString::FromUTF8(text.data(), text.size());
}

constexpr int IDS_FAIL_TO_SAVE = 10773;

int Level()
{
    return TheApp().m_pAdminPrivilegeList->nLevel;
}

int TARight()
{
    return GetAuthority(TheApp().m_pAdminPrivilegeList.get(), FEATURE_TA);
}

// What a cell looked like before an edit, to be put back when the library refuses it.
struct CellState {
    // Take the snapshot before the first change to the cell. Edits here alter the cell first and
    // ask the library afterwards, so this copy is the only way back.
    explicit CellState(const CTNAReportItem& cell)
        : caption(cell.GetCaption()), value(cell.GetValue()), text(cell.GetTextColour()),
          background(cell.GetBackgroundColour())
    {
    }
    void Restore(CTNAReportItem& cell) const
    {
        cell.SetCaption(caption);
        cell.SetValue(value);
        cell.SetTextColour(text);
        cell.SetBackgroundColour(background);
    }
    wxString caption;
    double value;
    uint32_t text;
    uint32_t background;
};

void MarkEdited(CTNAReportItem& cell)
{
    cell.SetBackgroundColour(kTAColourEdited);
    cell.SetTextColour(kTAColourBlack);
}

// By now the edit itself has been stored. A failure here is reported, but the edit is not taken
// back.
void SaveHistory(TALogHistoryInfo& history, wxWindow* parent)
{
    if (OSTREL_CALL(Timecard, InsertTALogHistoryInfo, &history) < 0)
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, parent);
}

} // namespace

// The three built-in levels pass whatever their T&A right is. A custom level needs the full right,
// so a custom administrator with a lesser permission is turned away.
bool MayOpenTAEventEditing(int nLevel, int nTARight)
{
    return nLevel == ADMIN_LEVEL_ADMINISTRATOR || nLevel == ADMIN_LEVEL_OPERATOR || nLevel == ADMIN_LEVEL_USER ||
           (nLevel >= ADMIN_LEVEL_CUSTOM_FIRST && nTARight == PERMISSION_ALL);
}

// ---- Cells ----

void CTAReport::OnDailyCellEdited(size_t record, int item, const wxString& text, int choice)
{
    // The entry point for a finished cell edit. It checks the right to edit and the row, then
    // passes the edit to one of three methods by column; edits to other columns, such as the date,
    // fall through and change nothing.
    if (!m_bMayEdit || record >= m_dailyRows.size())
        return;
    DailyRow& row = m_dailyRows[record];
    // Without the row's user or day result nothing can be written.
    if (!row.pUser || !row.pResult)
        return;
    if (item == kColResult)
        EditResultCell(row, choice);
    else if (item == kColFirstIn || item == kColLastOut)
        EditEventCell(row, item, text);
    else if (item == kColFirstInTime || item == kColLastOutTime ||
             (item >= kColFirstTimeCategory && item <= WorkTimeItem()))
        EditTimeCell(row, item, text);
    // The summaries are discarded so that figures from before the edit are not shown again. This
    // also happens after a refused edit.
    m_pSummaries.reset();
    m_wndReport[kGridDaily]->RedrawRows();
}

// Handles columns holding minutes: the time categories, first in, last out and work time. The
// order is the same for each: parse, change the cell, ask the library, then either restore the old
// state or write a history entry.
void CTAReport::EditTimeCell(DailyRow& row, int item, const wxString& text)
{
    CTNAReportItem* cell = row.GetItem(item);
    // Leaving a cell without changing its text ends here, so it is not marked as edited and adds
    // nothing to the history.
    if (!cell || text == cell->GetCaption())
        return;
    const std::optional<int> minutes = ParseTATypedMinutes(text.utf8_string());
    if (!minutes) {
        ostrel::ui::MessageBox("Wrong Time format", wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    const int v = *minutes;
    ReportResult& result = *row.pResult;
    const int user = static_cast<int>(row.pUser->basic.nUserIdn);
    // The cell's look and the history entry are both prepared before anything changes. The entry
    // is written only if the library accepts the value.
    const CellState before(*cell);
    TALogHistoryInfo history = MakeTAResultHistory(result.nDay, user);

    // Category columns lie side by side, so the distance from the first one is the category's
    // place in the list. With three categories, positions 0 to 2 are categories, and the remaining
    // columns are handled further down.
    const int position = item - kColFirstTimeCategory;
    if (position >= 0 && position < m_nTimeCategoryCount) {
        // The category at that place of the main window's list.
        const TreeItemData* category = nullptr;
        if (CMainFrame* frame = GetMainFrame()) {
            int index = 0;
            // The list is linked and has no access by index, so the nodes are counted until the
            // position matches. If the list has become shorter than the columns, no category is
            // found and the edit is dropped.
            for (const TreeItemData* node : frame->m_listTimeCategories.Items<TreeItemData>())
                if (index++ == position)
                    category = node;
        }
        if (!category)
            return;
        // The values are given by position, so a change in the order of the record's members would
        // put them in the wrong fields without an error here.
        ReportTimeCategoryResult value{result.nDay, user, static_cast<int32_t>(category->nItemID), v, {0, 0}, 1};
        cell->SetCaption(text);
        cell->SetValue(v);
        MarkEdited(*cell);
        if (OSTREL_CALL(Timecard, UpdateReportTimeCategoryResult, &value) < 0) {
            before.Restore(*cell);
            ostrel::ui::MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
            return;
        }
        // The row may hold fewer values than there are columns, for example when no main window
        // was there to supply categories, so the index is checked before the row's copy is
        // updated.
        if (static_cast<size_t>(position) < row.categories.size())
            row.categories[static_cast<size_t>(position)] = value;
        history.nMinutes = v;
        history.nCategoryIdn = value.nCategoryIdn;
        SaveHistory(history, this);
        return;
    }

    // The result variable refers to the row's own record, so a full copy is kept to undo both the
    // value and its edit flag.
    const ReportResult saved = result;
    if (item == kColFirstInTime) {
        // The flag is added to those already set, so earlier edits of the same day stay marked
        // when this one is saved.
        result.nEditFlags |= TA_EDIT_FIRST_IN_TIME;
        result.nFirstIn = v;
        history.nFirstIn = v;
    } else if (item == kColLastOutTime) {
        result.nEditFlags |= TA_EDIT_LAST_OUT_TIME;
        result.nLastOut = v;
        history.nLastOut = v;
    } else if (item == WorkTimeItem()) {
        result.nEditFlags |= TA_EDIT_WORK_TIME;
        result.nWorkTime = v;
        history.nMinutes = v;
        // Work time and category times share nMinutes in the history, and the category id tells
        // them apart: 0 goes with work time, a category's id with its own minutes.
        history.nCategoryIdn = 0;
    } else {
        return;
    }
    cell->SetCaption(text);
    cell->SetValue(v);
    MarkEdited(*cell);
    if (OSTREL_CALL(Timecard, UpdateReportResult, &result, 0) < 0) {
        // The day result keeps what the library keeps, so no later edit writes the refused value.
        result = saved;
        before.Restore(*cell);
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
        return;
    }
    SaveHistory(history, this);
}

void CTAReport::EditResultCell(DailyRow& row, int choice)
{
    // The cast gives null if the row has no result cell of this kind, and the edit then ends
    // without a change.
    auto* cell = dynamic_cast<CTNAReportResultStr*>(row.GetItem(kColResult));
    // An expired user's result cannot change.
    if (!cell || cell->GetStringId() == CTNAReportResultStr::IDS_EXPIRED_USER)
        return;
    if (choice < 0 || choice >= kTAResultCount)
        return;
    // The choice serves both as an index into the names and as the stored result code, so the
    // order of the names must match the codes.
    const int id = CTNAReportResultStr::kNameIds[choice];
    if (id == cell->GetStringId())
        return;
    ReportResult& result = *row.pResult;
    const ReportResult saved = result;
    const CellState before(*cell);
    const int oldId = cell->GetStringId();
    cell->SetStringId(id);
    result.nEditFlags |= TA_EDIT_RESULT;
    result.nResult = choice;
    MarkEdited(*cell);
    // The extra argument is read from the cell after its new string id is set, so it belongs to
    // the chosen result and not to the previous one.
    if (OSTREL_CALL(Timecard, UpdateReportResult, &result, cell->GetUpdateArg()) < 0) {
        result = saved;
        // CellState does not hold the string id, so it is put back separately. Without this the
        // cell would look restored but still compare as the refused result on the next edit.
        cell->SetStringId(oldId);
        before.Restore(*cell);
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
        return;
    }
    TALogHistoryInfo history = MakeTAResultHistory(result.nDay, static_cast<int>(row.pUser->basic.nUserIdn));
    history.nResult = choice;
    SaveHistory(history, this);
}

// The event name goes into the day result and the history entry together. OnDailyCellEdited()
// sends just the first-in and last-out columns here, which is why the second branch needs no test
// of its own.
void CTAReport::EditEventCell(DailyRow& row, int item, const wxString& text)
{
    CTNAReportItem* cell = row.GetItem(item);
    if (!cell || text == cell->GetCaption())
        return;
    ReportResult& result = *row.pResult;
    const ReportResult saved = result;
    const CellState before(*cell);
    TALogHistoryInfo history = MakeTAResultHistory(result.nDay, static_cast<int>(row.pUser->basic.nUserIdn));
    const std::string name = text.utf8_string();
    if (item == kColFirstIn) {
        CopyRecordText(result.szFirstInEvent, name);
        CopyRecordText(history.szFirstInEvent, name);
        result.nEditFlags |= TA_EDIT_FIRST_IN_EVENT;
    } else {
        CopyRecordText(result.szLastOutEvent, name);
        CopyRecordText(history.szLastOutEvent, name);
        result.nEditFlags |= TA_EDIT_LAST_OUT_EVENT;
    }
    cell->SetCaption(text);
    MarkEdited(*cell);
    if (OSTREL_CALL(Timecard, UpdateReportResult, &result, 0) < 0) {
        // The whole record is copied back, which undoes the name and the edit flag in one step.
        result = saved;
        before.Restore(*cell);
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
        return;
    }
    SaveHistory(history, this);
}

// ---- Detailed editing ----

void CTAReport::OnReportRClick(long row, const wxPoint& point)
{
    // A grid row is not a record number, so the clicked row is translated first. Clicks on rows
    // without a record, or with one past the end, show no menu.
    size_t record = 0;
    if (!m_wndReport[kGridDaily]->GetRowRecord(row, record) || record >= m_dailyRows.size())
        return;
    if (!MayOpenTAEventEditing(Level(), TARight()))
        return;
    wxMenu menu;
    menu.Append(ID_DETAILED_EDITING, "Detailed editing");
    if (ChooseFromMenu(menu, point, kGridDaily) == ID_DETAILED_EDITING)
        OpenDetailedEditing(record);
}

// Opens the event dialog for one row and, if events were changed there, has that day computed
// again and refreshes the row.
void CTAReport::OpenDetailedEditing(size_t record)
{
    if (record >= m_dailyRows.size())
        return;
    const DailyRow& row = m_dailyRows[record];
    if (!row.pUser || !row.pResult)
        return;
    const int user = static_cast<int>(row.pUser->basic.nUserIdn);
    // The T&A day: from the day start of the user's schedule on the row's date, for a day.
    const int32_t day = UtcToLocalTime(row.nDay);
    // The day start is looked up with the real time of the row, while the range below is built on
    // the wall-clock day. The two forms differ by the zone offset and must not be swapped.
    const int start = GetDayStartMinutes(row.pResult->nDailyScheduleIdn, row.nDay, user);

    CTAReportEditDlg dialog(this);
    dialog.m_range.nFrom = day + start * 60;
    // Both ends count, hence the minus one. With a day start of 240 minutes the range runs from
    // 04:00:00 to 03:59:59 on the next day, and the following day's range begins one second later.
    dialog.m_range.nTo = dialog.m_range.nFrom + 86400 - 1;
    dialog.m_range.nUserIdn = user;
    dialog.m_strName = Utf8Text(RecordTextOf(row.pUser->basic.szName));
    dialog.m_strDate = wxString::FromUTF8(FormatDate(false, row.nDay));
    dialog.m_strUserID = Utf8Text(RecordTextOf(row.pUser->basic.szUserID));
    dialog.m_strResult = ResultName(row.pResult->nResult);
    dialog.ShowModal();
    // The dialog writes each change as it is made, so this flag decides, and not the button that
    // closed it.
    if (!dialog.m_bChanged)
        return;
    ReportRangeInfo range{};
    // Both ends are the midnight of the row's date, because the calculation is asked for by day
    // and not by the shifted range used for events.
    range.nFrom = day;
    range.nTo = day;
    range.nUserIdn = user;
    // No callback is passed, so completion does not start a full refill of the grid; a successful
    // calculation is followed by a refresh of this row alone.
    if (OSTREL_CALL(Timecard, UpdateReportInfo, m_nReportKind, &range, 3, nullptr) >= 0)
        RefreshReportRow(record);
}

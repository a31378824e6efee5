/*
 * Shows the events the device library reports as rows of a virtual list, raises alarm messages and
 * sounds for them, and brings up their photos. The library's callback copies an event into a
 * mutex-guarded queue and posts one hand-over. On the UI thread DrainEvents passes the queued
 * events to the page's HandleEvent, which filters them, handles alarms and adds rows. The list
 * keeps records in arrival order beside a sorted index and repaints once per batch. Photos load
 * later from a timer, for the newest event that asked for one.
 */
#include "monitoring/MonitoringRealTime.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/PalisarApp.h"
#include "app/Settings.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/EventNames.h"
#include "app/core/ManagerHub.h"
#include "app/core/TimeConv.h"
#include "app/records/ops/VigilOps.h"
#include "monitoring/AlarmSound.h"
#include "monitoring/EventPhotoPath.h"
#include "monitoring/InformEventDlg.h"
#include "monitoring/MonitoringEventProfileImage.h"
#include "platform/ui/MessageBox.h"
#include "shell/FrameViews.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"

using namespace ostrel::monitoring;

namespace {

// Set by the page's constructor and cleared first in its destructor. It is atomic because
// MonitoringResultCallback tests it on whatever thread the library calls from.
std::atomic<CMonitoringRealTime*> g_pRealtimePage{nullptr};

constexpr int kImagePhoto = 3; // the list's icon of an event with a photo
// Message shown when the alarm settings cannot be read.
constexpr int kRecvFail = 10772;

// The alarm colours, and a confirmed row's.
const wxColour kAlarmBack(255, 255, 0);
const wxColour kAlarmText(255, 0, 0);

enum class Glyph { Start, Pause, Sound, Photo };

// The small pictures of the page's buttons and the list's photo icon.
wxBitmap MakeGlyph(Glyph glyph, const wxColour& colour, int size = 20)
{
    // The alpha starts at zero, so only the shapes drawn below are visible and the button or row
    // background shows through.
    wxImage canvas(size, size);
    canvas.InitAlpha();
    std::fill_n(canvas.GetAlpha(), size * size, 0);
    wxBitmap bitmap(canvas);
    {
        // The two device contexts live in their own block: they must be gone, and the bitmap
        // released from them, before the bitmap is returned.
        wxMemoryDC memory(bitmap);
        wxGCDC dc(memory);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(colour));
        // The shapes are laid out on a grid of 20 units and scaled. For the list's 16-pixel icon s
        // is 0.8, so a coordinate of 10 becomes 8.
        const double s = size / 20.0;
        switch (glyph) {
        case Glyph::Start: {
            const wxPoint points[] = {wxPoint(6 * s, 4 * s), wxPoint(16 * s, 10 * s), wxPoint(6 * s, 16 * s)};
            dc.DrawPolygon(3, points);
            break;
        }
        case Glyph::Pause:
            dc.DrawRectangle(5 * s, 4 * s, 4 * s, 12 * s);
            dc.DrawRectangle(11 * s, 4 * s, 4 * s, 12 * s);
            break;
        case Glyph::Sound: {
            const wxPoint points[] = {wxPoint(3 * s, 7 * s),  wxPoint(7 * s, 7 * s),  wxPoint(12 * s, 3 * s),
                                      wxPoint(12 * s, 17 * s), wxPoint(7 * s, 13 * s), wxPoint(3 * s, 13 * s)};
            dc.DrawPolygon(6, points);
            // The cross beside the loudspeaker. The width never falls below one pixel: at size 16
            // it is 1.6, cut to 1, and at size 8 it would be 0.8, raised to 1.
            dc.SetPen(wxPen(colour, std::max(1, static_cast<int>(2 * s))));
            dc.DrawLine(14 * s, 7 * s, 18 * s, 13 * s);
            dc.DrawLine(18 * s, 7 * s, 14 * s, 13 * s);
            break;
        }
        case Glyph::Photo:
            dc.DrawRoundedRectangle(2 * s, 5 * s, 16 * s, 12 * s, 2 * s);
            dc.DrawRectangle(7 * s, 3 * s, 6 * s, 3 * s);
            // A white ring with a coloured dot makes the lens; the brush goes back to the glyph's
            // colour for the dot.
            dc.SetBrush(*wxWHITE_BRUSH);
            dc.DrawCircle(10 * s, 11 * s, 4 * s);
            dc.SetBrush(wxBrush(colour));
            dc.DrawCircle(10 * s, 11 * s, 2 * s);
            break;
        }
    }
    return bitmap;
}

wxString Number(uint32_t value)
{
    return wxString::Format("%u", value);
}

} // namespace

// ---- The event list ----

CMonitorReportControl::CMonitorReportControl(CMonitoringRealTime* pPage, wxWindowID id)
    : wxListCtrl(pPage, id, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VIRTUAL | wxLC_HRULES | wxLC_VRULES)
    , m_pPage(pPage)
{
    // One attribute serves every alarm row: OnGetItemAttr hands out its address, so it must live
    // as long as the list does.
    m_alarmAttr.SetBackgroundColour(kAlarmBack);
    m_alarmAttr.SetTextColour(kAlarmText);
    auto* images = new wxImageList(16, 16, true, 4);
    wxImage blank(16, 16);
    blank.InitAlpha();
    std::fill_n(blank.GetAlpha(), 16 * 16, 0);
    // Blank pictures fill the places before kImagePhoto, so that the photo icon added next gets
    // index 3. Changing the constant moves the icon along with it.
    for (int i = 0; i < kImagePhoto; ++i)
        images->Add(wxBitmap(blank));
    images->Add(MakeGlyph(Glyph::Photo, wxColour(60, 90, 140), 16));
    // Assigning, unlike setting, makes the control the owner of the image list, so nothing here
    // deletes it.
    AssignImageList(images, wxIMAGE_LIST_SMALL);

    struct ColumnSpec {
        const char* caption;
        int width;
    };
    // The order must match the kCol constants, because OnGetItemText uses the control's column
    // number directly as the index into a record's texts. The last column has width 0: it holds
    // the event's index without showing it.
    const ColumnSpec columns[kColumnCount] = {{"", 25},    {"Date", 150}, {"Device ID", 70},
                                              {"Device", 90}, {"Event", 170}, {"User ID", 60},
                                              {"User", 90},  {"Status", 140}, {"No", 0}};
    for (const ColumnSpec& column : columns)
        AppendColumn(column.caption, wxLIST_FORMAT_LEFT, column.width);
    wxListItem header;
    // Only the image is in the mask, so the caption and width set by AppendColumn stay as they
    // are.
    header.SetMask(wxLIST_MASK_IMAGE);
    header.SetImage(kImagePhoto);
    SetColumn(kColImage, header);

    for (const auto& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP,
                             wxEVT_MIDDLE_DOWN, wxEVT_MOUSEWHEEL})
        Bind(type, &CMonitorReportControl::OnInput, this);
    for (const auto& type : {wxEVT_KEY_DOWN, wxEVT_KEY_UP, wxEVT_CHAR})
        Bind(type, &CMonitorReportControl::OnInput, this);
    Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& event) { SortByColumn(event.GetColumn()); });
    m_timerFlush.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { FlushRows(); });
}

void CMonitorReportControl::OnInput(wxEvent& event)
{
    // Input that comes while a row is being added is dropped.
    event.Skip(!m_bAddingRow);
}

// The order used by the sort and by both later insertions; it needs a sort column of 0 or more,
// since the default case indexes the texts with it. Arrival numbers are unique, so two different
// records never tie. Descending order turns the keys round but not the arrival order of equal
// keys.
bool CMonitorReportControl::SortsBefore(const Record& a, const Record& b) const
{
    auto compare = [this](const Record& x, const Record& y) -> int {
        auto number = [](auto p, auto q) { return p < q ? -1 : (q < p ? 1 : 0); };
        auto text = [](const wxString& p, const wxString& q) {
            // Upper and lower case are ignored first; texts that differ only in case are then told
            // apart by an exact comparison, which keeps their order fixed.
            const int folded = p.CmpNoCase(q);
            return folded != 0 ? folded : p.Cmp(q);
        };
        switch (m_nSortColumn) {
        case kColImage: return number(x.event.nImageFlag, y.event.nImageFlag);
        // Compared by the time value, not by the formatted text, so the order does not depend on
        // the date format.
        case kColDate: return number(x.event.nTime, y.event.nTime);
        // Only the low 24 bits count, the same part the column shows.
        case kColDeviceID: return number(x.event.nDeviceID & 0xFFFFFF, y.event.nDeviceID & 0xFFFFFF);
        // Taken from the shown text rather than from the event, because an event without a user
        // shows 0 whatever its record holds. Compared as numbers, 9 comes before 10, which as text
        // would be the other way round.
        case kColUserID: {
            unsigned long p = 0, q = 0;
            x.texts[kColUserID].ToULong(&p);
            y.texts[kColUserID].ToULong(&q);
            return number(p, q);
        }
        default: return text(x.texts[m_nSortColumn], y.texts[m_nSortColumn]);
        }
    };
    const int order = compare(a, b);
    if (order != 0)
        return m_bSortAscending ? order < 0 : order > 0;
    return a.nArrival < b.nArrival; // equal keys keep their arrival order
}

// Turns an arrival number into the row that shows it now, or -1 when the record has been dropped
// or cleared. Unsorted, the row is a plain difference, since the stored numbers have no gaps: with
// 500 at the front, arrival 512 is row 12. Sorted, the index is searched from its start.
long CMonitorReportControl::RowOfArrival(uint64_t arrival) const
{
    if (m_records.empty() || arrival < m_records.front().nArrival || arrival > m_records.back().nArrival)
        return -1;
    if (m_nSortColumn < 0)
        return static_cast<long>(arrival - m_records.front().nArrival);
    const auto at = std::find(m_sorted.begin(), m_sorted.end(), arrival);
    return at == m_sorted.end() ? -1 : static_cast<long>(at - m_sorted.begin());
}

// Stores the record, puts it in its sorted place, drops the oldest one above the limit and plans a
// repaint. It does not paint itself, so a burst of events costs few repaints. Returns the new
// record's row.
long CMonitorReportControl::AddRecord(Record record, size_t maxRecords)
{
    const uint64_t arrival = m_nNextArrival++;
    record.nArrival = arrival;
    m_records.push_back(std::move(record));
    // The record must already be in m_records here, because the comparison looks it up by number:
    // with 40 at the front, arrival 57 is m_records[17]. The binary search relies on m_sorted
    // being in order already.
    if (m_nSortColumn >= 0) {
        const uint64_t first = m_records.front().nArrival;
        const auto at = std::upper_bound(m_sorted.begin(), m_sorted.end(), arrival,
                                         [this, first](uint64_t a, uint64_t b) {
                                             return SortsBefore(m_records[a - first], m_records[b - first]);
                                         });
        m_sorted.insert(at, arrival);
    }
    // One record comes in per call, so dropping one is enough to hold the limit. Its number leaves
    // the sorted index first, while the front record can still tell it; a number left behind would
    // point outside the store.
    if (m_records.size() > maxRecords) {
        if (m_nSortColumn >= 0)
            m_sorted.erase(std::find(m_sorted.begin(), m_sorted.end(), m_records.front().nArrival));
        m_records.pop_front();
    }
    // Once the list is full the count stays the same and this is skipped; the repaint in FlushRows
    // then shows the shifted rows.
    if (GetItemCount() != static_cast<long>(m_records.size()))
        SetItemCount(static_cast<long>(m_records.size()));
    m_bRowsAdded = true;
    m_nNewestArrival = arrival;
    if (!m_bFlushPending) {
        // Soon, but not sooner than a paint's time after the last one: at a
        // thousand rows a second the list is drawn some twenty times.
        m_bFlushPending = true;
        // The wait is what remains of kFlushEvery. The cast cuts fractions off and the added 1
        // makes up for it, so 12.4 ms left gives a 13 ms timer, which is neither early nor zero.
        const auto since = std::chrono::steady_clock::now() - m_lastFlush;
        if (since >= kFlushEvery)
            CallAfter([this] { FlushRows(); });
        else
            m_timerFlush.StartOnce(static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(kFlushEvery - since).count() + 1));
    }
    return RowOfArrival(arrival);
}

// Reached from a posted call or from the flush timer. The pending flag goes off before anything
// else, so a row added later can plan the next repaint.
void CMonitorReportControl::FlushRows()
{
    m_bFlushPending = false;
    m_timerFlush.Stop();
    // A clear that came after the repaint was planned has switched this flag off, so there is
    // nothing to draw.
    if (!m_bRowsAdded)
        return;
    m_bRowsAdded = false;
    m_lastFlush = std::chrono::steady_clock::now();
    Refresh();
    // The newest row comes into view; when it is the first row, the rows in
    // view stay as they were.
    const long row = RowOfArrival(m_nNewestArrival);
    if (row > 0)
        EnsureVisible(row);
}

// Empties the list but keeps the sort column and the running arrival numbers, so rows added
// afterwards are still sorted in and no number is used twice.
void CMonitorReportControl::RemoveAllRecords()
{
    m_records.clear();
    m_sorted.clear();
    m_bRowsAdded = false;
    SetItemCount(0);
    Refresh();
}

// Marks the alarm in this row as confirmed: the row loses its alarm colours and gets a new status
// text. The row is a position in the view, which RecordOfRow translates to a position in
// m_records.
void CMonitorReportControl::ConfirmAlarmRow(long row)
{
    if (row < 0 || static_cast<size_t>(row) >= m_records.size())
        return;
    Record& record = m_records[RecordOfRow(static_cast<size_t>(row))];
    record.nStatusData = 0;
    record.bAlarm = false;
    record.texts[kColStatus] = "Alarm Confirmed";
    // The old entry must come out before the search, because with the changed text it may no
    // longer be in order and the binary search needs an ordered range. The whole list is
    // repainted, as the rows between the old and the new place shift.
    if (m_nSortColumn == kColStatus) {
        // Its new status gives the row its place among the others.
        m_sorted.erase(std::find(m_sorted.begin(), m_sorted.end(), record.nArrival));
        const uint64_t first = m_records.front().nArrival;
        m_sorted.insert(std::upper_bound(m_sorted.begin(), m_sorted.end(), record.nArrival,
                                         [this, first](uint64_t a, uint64_t b) {
                                             return SortsBefore(m_records[a - first], m_records[b - first]);
                                         }),
                        record.nArrival);
        Refresh();
        return;
    }
    RefreshItem(row);
}

// A second click on the same column turns the direction round, while another column starts
// ascending. Columns from kSortableColumns on are ignored. The index is built anew from the
// records; the records themselves stay in arrival order, which RowOfArrival and the lookups by
// number depend on.
void CMonitorReportControl::SortByColumn(int column)
{
    if (column < 0 || column >= kSortableColumns)
        return;
    m_bSortAscending = column == m_nSortColumn ? !m_bSortAscending : true;
    m_nSortColumn = column;
    m_sorted.clear();
    m_sorted.reserve(m_records.size());
    for (const Record& record : m_records)
        m_sorted.push_back(record.nArrival);
    if (!m_records.empty()) {
        const uint64_t first = m_records.front().nArrival;
        std::stable_sort(m_sorted.begin(), m_sorted.end(), [this, first](uint64_t a, uint64_t b) {
            return SortsBefore(m_records[a - first], m_records[b - first]);
        });
    }
    // The rows hold other records now: nothing stays selected.
    if (GetItemCount() > 0)
        SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    ShowSortIndicator(column, m_bSortAscending);
    Refresh();
}

// The virtual list stores no texts and asks for them here as it draws. A row or column out of
// range gives an empty text instead of reading past the records.
wxString CMonitorReportControl::OnGetItemText(long item, long column) const
{
    if (item < 0 || static_cast<size_t>(item) >= m_records.size() || column < 0 || column >= kColumnCount)
        return wxEmptyString;
    return GetRecord(static_cast<size_t>(item)).texts[column];
}

int CMonitorReportControl::OnGetItemColumnImage(long item, long column) const
{
    if (column != kColImage || item < 0 || static_cast<size_t>(item) >= m_records.size())
        return -1;
    return GetRecord(static_cast<size_t>(item)).event.nImageFlag == 1 ? kImagePhoto : -1;
}

// Null leaves the row in its normal look. The control does not take over the returned pointer, so
// the shared member can be given out.
wxItemAttr* CMonitorReportControl::OnGetItemAttr(long item) const
{
    if (item < 0 || static_cast<size_t>(item) >= m_records.size() || !GetRecord(static_cast<size_t>(item)).bAlarm)
        return nullptr;
    return &m_alarmAttr;
}

// ---- The callback ----

namespace {

// The events the library handed over, waiting for the UI thread in arrival
// order. One hand-over is posted for all the events that come before it runs.
std::mutex g_queueMutex;
// Guarded by g_queueMutex, as is the flag below it.
std::deque<MonitoringEventInfo> g_queue;
// True from the moment a hand-over is posted, or put on the page's timer, until it starts to run.
// While it is true no second one is posted.
bool g_bDrainPosted = false;
// How long one hand-over handles events before it lets the UI thread paint
// and answer its timers (the rest follows at once in the next one).
constexpr auto kDrainSlice = std::chrono::milliseconds(20);
// In milliseconds, for the one-shot timer that starts the next hand-over.
constexpr int kDrainPause = 1;

// Runs the events waiting, in order, on the UI thread.
void DrainEvents()
{
    {
        std::lock_guard lock(g_queueMutex);
        // Cleared before the work starts, not after it: while an alarm message is open below, new
        // events must be able to post a hand-over of their own for the message's loop to run.
        g_bDrainPosted = false;
    }
    const auto until = std::chrono::steady_clock::now() + kDrainSlice;
    for (;;) {
        // Fetched again for every event, because a message loop run by the previous one may have
        // seen the page closed. Without a page the queue is emptied, so the loop ends before the
        // pointer is used.
        CMonitoringRealTime* page = GetRealtimePage();
        MonitoringEventInfo event{};
        {
            // The lock covers only the taking of one event. Held during HandleEvent it would block
            // the callback for as long as an alarm message is open, and a nested hand-over would
            // lock the same mutex twice.
            std::lock_guard lock(g_queueMutex);
            if (!page)
                g_queue.clear();
            if (g_queue.empty())
                break;
            event = g_queue.front();
            g_queue.pop_front();
        }
        // An alarm message may open here: its loop runs the hand-overs of
        // the events that come meanwhile, which take the next ones in order.
        page->HandleEvent(event);
        // The clock is read after an event was handled, so a hand-over handles at least one
        // waiting event even when that event alone takes longer than the slice.
        if (std::chrono::steady_clock::now() >= until) {
            // The rest after the UI thread had its turn: a posted call would
            // run before it paints or answers a timer.
            if ((page = GetRealtimePage())) {
                std::lock_guard lock(g_queueMutex);
                // If the callback has posted a hand-over in the meantime, that one takes the
                // remaining events and no timer is needed. Otherwise the flag is set here, so that
                // the callback does not post one beside the timer.
                if (!g_queue.empty() && !g_bDrainPosted) {
                    g_bDrainPosted = true;
                    page->m_timerEvents.StartOnce(kDrainPause);
                }
            }
            break;
        }
    }
}

// Posts a hand-over unless one is already on its way: if 300 events arrive before it runs, the
// first one posts and the other 299 only join the queue.
void PostDrain()
{
    {
        std::lock_guard lock(g_queueMutex);
        if (g_bDrainPosted || g_queue.empty())
            return;
        g_bDrainPosted = true;
    }
    // Posted after the lock is released. The flag set under the lock already keeps a second caller
    // from posting too.
    wxTheApp->CallAfter([] { DrainEvents(); });
}

} // namespace

CMonitoringRealTime* GetRealtimePage()
{
    return g_pRealtimePage.load();
}

// Called by the library for an event. The event is copied into the queue, so the pointer has to be
// valid only during the call. Without a page the event is dropped.
void MonitoringResultCallback(MonitoringEventInfo* pEventInfo)
{
    if (!g_pRealtimePage.load() || !wxTheApp)
        return;
    if (!pEventInfo) {
        // Posted instead of shown directly, because windows may only be opened on the UI thread.
        wxTheApp->CallAfter([] { ostrel::ui::MessageBox("MonitoringResultCallback : pEventInfo = NULL"); });
        return;
    }
    {
        std::lock_guard lock(g_queueMutex);
        g_queue.push_back(*pEventInfo);
    }
    PostDrain();
}

// ---- The page ----

CMonitoringRealTime::CMonitoringRealTime(wxWindow* pParent, const MonitoredDoorList& doors)
    : CPhotoPanelPage(pParent, IDD, 0)
    , m_pAlarmSound(std::make_unique<CAlarmSound>())
    , m_doors(doors)
{
    // The controls come first: the next lines make the page and its list known to others, and from
    // then on the callback accepts events.
    CreateControls();
    g_pRealtimePage = this;
    TheApp().m_pRealtimeEventList = m_listEvent;
    SetEventSettingsListener([this] { ReloadEventInfo(); });

    m_timerPhoto.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnPhotoTimer(); });
    m_timerEvents.Bind(wxEVT_TIMER, [](wxTimerEvent&) { DrainEvents(); });
    m_timerPhotoPaint.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnPhotoPaintTimer(); });
    // Skipping the event lets the sizer place the list as usual. The photo panel is laid out by a
    // posted call, after the resize has been dealt with.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        if (m_bInitialised && m_pPhoto)
            CallAfter([this] { LayoutPhotoPanel(); });
    });
    m_timerSoundState.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { UpdateStopSoundButton(); });
    // The playing flag is polled four times a second, so the button follows a sound that ends by
    // itself.
    m_timerSoundState.Start(250);
    ShowStatus();
    // Set last, so that size events during construction do not lay out the photo panel.
    m_bInitialised = 1;
}

CMonitoringRealTime::~CMonitoringRealTime()
{
    // Cleared before anything is taken down, so that the callback drops new events and a hand-over
    // already posted finds no page.
    g_pRealtimePage = nullptr;
    {
        // A hand-over waiting on this page's timer goes with it.
        std::lock_guard lock(g_queueMutex);
        g_queue.clear();
        // The timer that would have started the hand-over, and so cleared the flag, dies with the
        // page. If the flag stayed true, PostDrain would post nothing for the next page.
        g_bDrainPosted = false;
    }
    // The listener holds a pointer to this page and must not outlive it.
    SetEventSettingsListener(nullptr);
    if (TheApp().m_pRealtimeEventList == m_listEvent)
        TheApp().m_pRealtimeEventList = nullptr;
    m_timerPhoto.Stop();
    m_timerEvents.Stop();
    m_timerPhotoPaint.Stop();
    m_timerSoundState.Stop();
    m_listAlarm.RemoveAll();
    m_listProfile.RemoveAll();
}

void CMonitoringRealTime::CreateControls()
{
    SetBackgroundColour(*wxWHITE);
    auto addButton = [this](int id, Glyph glyph, const wxColour& colour, const wxColour& pressed, const char* tip) {
        auto* button = new wxBitmapButton(this, id, MakeGlyph(glyph, colour));
        button->SetBitmapPressed(MakeGlyph(glyph, pressed));
        button->SetToolTip(tip);
        return button;
    };
    auto* start = addButton(IDC_BUTTON_START, Glyph::Start, wxColour(40, 140, 60), wxColour(20, 90, 30),
                            "Start Monitoring");
    auto* pause = addButton(IDC_BUTTON_PAUSE, Glyph::Pause, wxColour(70, 90, 130), wxColour(40, 50, 80),
                            "Pause Monitoring");
    m_buttonStopSound = addButton(IDC_BUTTON_STOP_SOUND, Glyph::Sound, wxColour(120, 120, 120),
                                  wxColour(60, 60, 60), "Stop Alarm Sound");
    m_editStatus = new wxTextCtrl(this, IDC_EDIT_STATUS, wxEmptyString, wxDefaultPosition, wxSize(160, -1),
                                  wxTE_READONLY);
    m_checkShowImage = new wxCheckBox(this, IDC_CHECK_SHOW_IMAGE, "Show Image");
    m_checkAutoImage = new wxCheckBox(this, IDC_CHECK_AUTO_IMAGE, "Auto Image Reflect");
    auto* clear = new wxButton(this, IDC_BUTTON_CLEAR, "Clear");
    m_listEvent = new CMonitorReportControl(this, IDC_LIST_EVENT);

    auto* bar = new wxBoxSizer(wxHORIZONTAL);
    bar->Add(start, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    bar->Add(pause, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    bar->Add(m_buttonStopSound, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 16);
    bar->Add(new wxStaticText(this, wxID_ANY, "Status"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    bar->Add(m_editStatus, 0, wxALIGN_CENTER_VERTICAL);
    // Takes up the free width, which pushes the check boxes and the Clear button to the right
    // edge.
    bar->AddStretchSpacer();
    bar->Add(m_checkShowImage, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
    bar->Add(m_checkAutoImage, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
    bar->Add(clear, 0, wxALIGN_CENTER_VERTICAL);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(bar, 0, wxEXPAND | wxALL, 6);
    top->Add(m_listEvent, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    SetSizer(top);

    Bind(wxEVT_BUTTON, &CMonitoringRealTime::OnBnClickedStart, this, IDC_BUTTON_START);
    Bind(wxEVT_BUTTON, &CMonitoringRealTime::OnBnClickedPause, this, IDC_BUTTON_PAUSE);
    Bind(wxEVT_BUTTON, &CMonitoringRealTime::OnBnClickedStopSound, this, IDC_BUTTON_STOP_SOUND);
    Bind(wxEVT_BUTTON, &CMonitoringRealTime::OnBnClickedClear, this, IDC_BUTTON_CLEAR);
    m_checkShowImage->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnCheckShowImage(); });
    m_checkAutoImage->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnCheckAutoImage(); });
    m_listEvent->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event) { OnRowSelected(event.GetIndex()); });
}

// Runs on every tick of the sound timer, so it compares with the state shown last and makes a new
// bitmap only on a change.
void CMonitoringRealTime::UpdateStopSoundButton()
{
    const int playing = TheApp().m_bAlarmSoundPlaying ? 1 : 0;
    if (playing == m_nShownSoundState)
        return;
    m_nShownSoundState = playing;
    m_buttonStopSound->SetBitmapLabel(
        MakeGlyph(Glyph::Sound, playing ? wxColour(210, 30, 30) : wxColour(120, 120, 120)));
}

void CMonitoringRealTime::ShowStatus()
{
    // ChangeValue, unlike SetValue, sends no text event.
    m_editStatus->ChangeValue(m_bPaused ? "Monitoring Paused" : "Monitoring Started");
}

// Reads the alarm settings before asking for events, so that the first event can already be
// matched with them. When the settings cannot be read, the event feed is not requested at all.
void CMonitoringRealTime::StartMonitoring()
{
    m_listAlarm.RemoveAll();
    if (OSTREL_CALL(Vigil, SelectEventList, &m_listAlarm) < 0) {
        m_listAlarm.RemoveAll();
        ostrel::ui::MessageBoxId(kRecvFail, wxOK | wxICON_ERROR);
        return;
    }
    if (OSTREL_CALL(Vigil, SelectMonitoringData, 1000, &MonitoringResultCallback) < 0)
        ostrel::ui::MessageBox("RealtimeMonitoring Staring Fail");
}

// Also called by the event settings listener. It leaves the list alone while m_bAlarmPopupOpen is
// set, since HandleEvent may then be in the middle of handling one of its entries.
void CMonitoringRealTime::ReloadEventInfo()
{
    if (m_bAlarmPopupOpen)
        return;
    m_listAlarm.RemoveAll();
    if (OSTREL_CALL(Vigil, SelectEventList, &m_listAlarm) < 0) {
        m_listAlarm.RemoveAll();
        ostrel::ui::MessageBoxId(kRecvFail, wxOK | wxICON_ERROR);
    }
}

void CMonitoringRealTime::LoadEventProfile()
{
    m_listProfile.RemoveAll();
    const std::string index = ReadIniString(kEventProfileSection, kIndexKey);
    if (index.empty())
        return;
    ParseProfileIndex(index, m_listProfile);
    // Needs both a profile with at least one event and a show mode of "1": two entries with mode
    // "1" give 1, while an empty profile gives 0 whatever the mode.
    m_bShowProfileImage =
        m_listProfile.GetCount() > 0 && ReadIniString(kEventProfileSection, kShowModeKey) == "1" ? 1 : 0;
}

// Compares the names byte for byte, case included. With profile images switched off no name
// matches.
bool CMonitoringRealTime::IsProfileEventName(const std::string& name) const
{
    if (!m_bShowProfileImage)
        return false;
    for (const EventInfo* entry : m_listProfile.Items<EventInfo>())
        if (name == entry->szName)
            return true;
    return false;
}

// The form the photo panel asks through its owner. The name goes back to UTF-8, the encoding
// AddEventRow read the event names from.
bool CMonitoringRealTime::IsProfileEventName(const wxString& strEventName)
{
    return IsProfileEventName(std::string(strEventName.utf8_str()));
}

// The alarm settings are read again only when there are none, for instance after an earlier read
// failed; the profile is read on every refresh.
void CMonitoringRealTime::RefreshPage()
{
    if (m_listAlarm.GetCount() == 0)
        ReloadEventInfo();
    LoadEventProfile();
    ShowStatus();
    // The photo of the event shown last is not shown again.
    DeleteEventPhoto();
}

// Decides what becomes of one event: dropped, handled as an alarm, or listed as a plain row. The
// alarm settings are searched before the pause is checked, so sounds and alarm messages still come
// while monitoring is paused; only the row is left out, by AddEventRow.
void CMonitoringRealTime::HandleEvent(const MonitoringEventInfo& event)
{
    CMainFrame* frame = GetMainFrame();
    if (!frame)
        return;
    if (event.nTime < 0 || !IsValidLocalTime(event.nTime))
        return;
    const AdminPrivilegeList* admin = TheApp().m_pAdminPrivilegeList.get();
    // Without a privilege list the level is -1, which takes the checked path below.
    const int level = admin ? admin->nLevel : -1;
    if (level == 4)
        return;
    // Levels 1 to 3 pass unchecked and 4 has already left. Others, such as -1, 0 or 5, need the
    // device right and see only events of devices that the main frame has an item for.
    if (level < 1 || level > 4) {
        if (GetAuthority(admin, FEATURE_DEVICE) == 0 || !frame->HasDeviceItem(event.nDeviceID))
            return;
    }
    if (event.nEventCode == 0)
        return;
    // The first setting with the event's code decides; later ones with the same code are not
    // looked at.
    for (const EventInfo* setting : m_listAlarm.Items<EventInfo>()) {
        if (setting->nEventCode != event.nEventCode)
            continue;
        // The setting is copied: the alarm list may not change while the
        // message is open, but the copy keeps the road independent of it.
        const EventInfo copy = *setting;
        m_bAlarmPopupOpen = 1;
        HandleAlarmEvent(copy, event);
        m_bAlarmPopupOpen = 0;
        return;
    }
    if (m_bPaused)
        return;
    AddEventRow(event, false);
}

// Plays the sound and, when the setting asks for an acknowledgement, holds the event in a message
// until the operator answers. The row is added after the message closes, so events that came
// meanwhile are listed before it.
void CMonitoringRealTime::HandleAlarmEvent(const EventInfo& setting, const MonitoringEventInfo& event)
{
    // Started before the message opens, because ShowModal does not return until the operator
    // closes it.
    if (setting.nSoundID != 0)
        m_pAlarmSound->PlayEventSound(setting.nSoundID, setting.nPlayCount);
    if (setting.nAcknowledge != 1) {
        AddEventRow(event, false);
        return;
    }
    CMainFrame* frame = GetMainFrame();
    CInformEventDlg message(frame);
    // The shown number is the low 24 bits of the ID: 0x02000105 is shown as 261.
    message.m_nDeviceNumber = event.nDeviceID & 0xFFFFFF;
    message.m_nPriority = setting.nPriority;
    message.m_nTime = event.nTime;
    message.m_strEventName = GetEventName(setting.nEventCode);
    const int result = message.ShowModal();
    // The main frame is asked for again after the message, as its loop may have run for a long
    // time and the earlier pointer is not relied on.
    if (const wxTreeItemId door = FindDoorTreeItemOfDevice(event.nDeviceID); door.IsOk() && GetMainFrame())
        GetMainFrame()->BlinkTreeItem(door);
    AddEventRow(event, true);
    if (result == wxID_OK && GetMainFrame())
        GetMainFrame()->ShowMonitoringPage(0);
}

// Turns an event into a list record and plans the loading of its photo. Events outside the tree
// selection are dropped here, not hidden, so a later change of selection does not bring them back.
void CMonitoringRealTime::AddEventRow(const MonitoringEventInfo& event, bool bAlarm)
{
    if (m_bPaused)
        return;
    // While this is set the list swallows mouse and key input. Every way out from here on must
    // clear it, or the list would stay deaf to the operator.
    m_listEvent->m_bAddingRow = true;
    if (!IsEventInTreeSelection(event)) {
        m_listEvent->m_bAddingRow = false;
        return;
    }
    CPalisarApp& app = TheApp();
    const uint16_t code = event.nEventCode;
    // EventHasNoUser takes an index from 0 to 19 for the codes 195 to 214, so code 200 asks for
    // index 5. The range is tested first; codes outside it count as having a user.
    const bool noUser = code >= 195 && code <= 214 && EventHasNoUser(code - 195);
    CMonitorReportControl::Record record;
    record.event = event;
    record.bAlarm = bAlarm;
    // 1 marks an alarm not yet confirmed. OnRowSelected looks for it and ConfirmAlarmRow sets it
    // back to 0.
    record.nStatusData = bAlarm ? 1 : 0;
    using C = CMonitorReportControl;
    record.texts[C::kColDate] = wxString::FromUTF8(FormatDateTime(event.nTime));
    record.texts[C::kColDeviceID] = Number(event.nDeviceID & 0xFFFFFF);
    record.texts[C::kColDevice] = wxString::FromUTF8(app.GetDeviceName(event.nDeviceID));
    record.texts[C::kColEvent] = wxString::FromUTF8(GetEventName(code));
    // An event without a user shows 0 and an empty name, whatever user number came with it.
    record.texts[C::kColUserID] = Number(noUser ? 0 : event.nUserID);
    record.texts[C::kColUser] = noUser ? wxString() : wxString::FromUTF8(app.GetUserNameByID(event.nUserID));
    record.texts[C::kColStatus] = bAlarm ? "Alarm under arming" : "";
    record.texts[C::kColNo] = Number(event.nIndex);

    // Drawn and scrolled to once for the batch of rows it arrives with.
    m_listEvent->AddRecord(std::move(record), kMaxRows);

    // The photo is not loaded at once but after kPhotoDelayMs. Each such event replaces the
    // pending one and restarts the timer, so in a quick burst only the last event's photo is
    // loaded.
    if (event.nImageFlag != 0) {
        m_nPendingKind = event.nImageFlag;
        m_nPendingIndex = event.nIndex;
        m_timerPhoto.StartOnce(kPhotoDelayMs);
    } else if (m_bShowProfileImage) {
        // An event without a photo of its own still gets one when its code is in the profile; the
        // panel then shows the user's enrolled photo.
        for (const EventInfo* entry : m_listProfile.Items<EventInfo>())
            if (entry->nEventCode == code) {
                m_nPendingKind = 1;
                m_nPendingIndex = event.nIndex;
                m_timerPhoto.StartOnce(kPhotoDelayMs);
                break;
            }
    }
    m_listEvent->m_bAddingRow = false;
}

// Tells whether the event belongs to what is selected in the monitoring tree. Without a tree, a
// selection or a record behind it, the answer is no and the event is not listed.
bool CMonitoringRealTime::IsEventInTreeSelection(const MonitoringEventInfo& event)
{
    if (IsUnknownEventCode(event.nEventCode))
        return false;
    CMainFrame* frame = GetMainFrame();
    CPSMainTreeCtrl* tree = frame ? frame->m_pMonitoringTree : nullptr;
    if (!tree)
        return false;
    const wxTreeItemId selected = tree->GetSelection();
    const TreeItemData* record = selected.IsOk() ? tree->GetItemRecord(selected) : nullptr;
    if (!record)
        return false;
    // An item with ID 0 stands for everything, so its type does not matter.
    if (record->nItemID == 0)
        return true;
    switch (record->nType) {
    case TREE_DOOR:
    case TREE_ZONE: {
        wxTreeItemIdValue cookie;
        // Only the direct children are compared, by the device's whole ID.
        for (wxTreeItemId child = tree->GetFirstChild(selected, cookie); child.IsOk();
             child = tree->GetNextChild(selected, cookie)) {
            const TreeItemData* reader = tree->GetItemRecord(child);
            if (reader && reader->nItemID == event.nDeviceID)
                return true;
        }
        return false;
    }
    // Matched against the doors handed to the constructor, not the tree's children; either of a
    // door's two readers will do.
    case TREE_DOOR_GROUP:
        for (const DoorStatusInfo* door : m_doors)
            if (door && (door->nReader1 == event.nDeviceID || door->nReader2 == event.nDeviceID))
                return true;
        return false;
    case TREE_READER:
        return record->nItemID == event.nDeviceID;
    case 0:
        return true;
    default:
        return false;
    }
}

// Goes from a device to its door in two passes over the frame's records: first the reader with
// this ID, then the door whose ID is that reader's parent. A reader 7 with parent 3 leads to door
// 3. The result is an invalid item when either is not found or the door has no tree item.
wxTreeItemId CMonitoringRealTime::FindDoorTreeItemOfDevice(uint32_t nDeviceID)
{
    CMainFrame* frame = GetMainFrame();
    if (!frame)
        return {};
    const CObLinkedList& doors = frame->m_listMonitoring;
    const TreeItemData* reader = nullptr;
    // The type is tested along with the number, so that a record of a lower type with the same
    // number is not taken for the reader.
    for (const TreeItemData* record : doors.Items<TreeItemData>())
        if (record->nType >= TREE_READER && record->nItemID == nDeviceID) {
            reader = record;
            break;
        }
    if (!reader)
        return {};
    for (const TreeItemData* record : doors.Items<TreeItemData>())
        if (record->nType == TREE_DOOR && record->nItemID == reader->nParentID)
            return record->hTreeItem ? wxTreeItemId(record->hTreeItem) : wxTreeItemId();
    return {};
}

// Searches the rows in the order shown. The result is good only until the next row is added or the
// list is sorted, so it is looked up afresh for each photo.
long CMonitoringRealTime::FindRowByIndex(uint32_t nIndex) const
{
    for (size_t row = 0; row < m_listEvent->GetRecordCount(); ++row)
        if (m_listEvent->GetRecord(row).event.nIndex == nIndex)
            return static_cast<long>(row);
    return -1;
}

// Hands a row's texts to the photo panel. False means that no photo was shown, which OnPhotoTimer
// takes as the reason to try again.
bool CMonitoringRealTime::LoadRowPhoto(long row, bool bProfile)
{
    ++m_nPhotoRequests;
    if (!m_pPhoto || row < 0 || static_cast<size_t>(row) >= m_listEvent->GetRecordCount())
        return false;
    using C = CMonitorReportControl;
    const C::Record& record = m_listEvent->GetRecord(static_cast<size_t>(row));
    EventPhotoEntry entry;
    entry.nImageFlag = record.event.nImageFlag;
    entry.strDate = record.texts[C::kColDate];
    // The whole ID, not the number in the text, which has lost its upper 8 bits.
    entry.nDeviceID = record.event.nDeviceID;
    entry.strDeviceName = record.texts[C::kColDevice];
    entry.strEventName = record.texts[C::kColEvent];
    entry.strUserID = record.texts[C::kColUserID];
    entry.strUserName = record.texts[C::kColUser];
    entry.strStatus = record.texts[C::kColStatus];
    entry.nEventIndex = static_cast<int>(record.event.nIndex);
    return m_pPhoto->ShowRecordPhoto(entry, bProfile);
}

// Loads the photo of the pending event when automatic images are on. The row is found by the
// event's index, since rows may have moved or gone during the delay; if it has gone, the photo is
// given up.
void CMonitoringRealTime::OnPhotoTimer()
{
    m_timerPhoto.Stop();
    if (m_nPendingKind < 1) {
        m_nRetry = 0;
        return;
    }
    if (!m_bAutoImageReflect)
        return;
    const long row = FindRowByIndex(m_nPendingIndex);
    if (row < 0)
        return;
    if (LoadRowPhoto(row, m_bShowProfileImage != 0)) {
        m_nRetry = 0;
        return;
    }
    // A photo that cannot be shown yet is tried again after kPhotoRetryMs. Counting from zero, a
    // limit of 3 would mean four attempts in all: the first one and three repeats.
    if (m_nRetry < kPhotoRetries) {
        ++m_nRetry;
        m_timerPhoto.StartOnce(kPhotoRetryMs);
    } else {
        m_nRetry = 0;
    }
}

void CMonitoringRealTime::OnRowSelected(long row)
{
    if (m_listEvent->GetRecordCount() == 0 || row < 0)
        return;
    // With several rows selected only the first is looked at and confirmed, whichever row the
    // event came from. A confirmed row has status 0, so selecting it again changes nothing.
    const long first = m_listEvent->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (first >= 0 && static_cast<size_t>(first) < m_listEvent->GetRecordCount()
        && m_listEvent->GetRecord(first).nStatusData == 1) {
        m_listEvent->ConfirmAlarmRow(first);
        if (CMainFrame* frame = GetMainFrame())
            frame->m_bKeepBlinking = false;
    }
    if (m_listEvent->GetRecordCount() != 1)
        if (wxWindow* main = TheApp().m_pMainFrame)
            main->SetFocus();
    // The selected row's photo once the selection has settled.
    CallAfter([this] { ShowSelectedRowPhoto(m_bShowProfileImage != 0); });
}

// Opens the panel before loading, and leaves its content alone when no row is selected.
void CMonitoringRealTime::ShowSelectedRowPhoto(bool bProfile)
{
    ShowPhotoPanel(1);
    const long row = m_listEvent->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row >= 0)
        LoadRowPhoto(row, bProfile);
}

void CMonitoringRealTime::OnPhotoPaintTimer()
{
    RepaintPhotoPanel();
}

// Besides showing or hiding the panel, this starts or stops its regular repainting. The selected
// row's photo is loaded here without the profile.
void CMonitoringRealTime::OnCheckShowImage()
{
    m_bShowImage = m_checkShowImage->GetValue() ? 1 : 0;
    ShowPhotoPanel(m_bShowImage);
    if (m_bShowImage) {
        ShowSelectedRowPhoto(false);
        m_timerPhotoPaint.Start(kPhotoPaintMs);
    } else {
        m_timerPhotoPaint.Stop();
    }
}

// Switching on also opens the photo panel; switching off leaves it open and only stops
// OnPhotoTimer from loading.
void CMonitoringRealTime::OnCheckAutoImage()
{
    m_bAutoImageReflect = m_checkAutoImage->GetValue() ? 1 : 0;
    if (m_bAutoImageReflect)
        ShowPhotoPanel(1);
    m_listEvent->SetFocus();
}

// Only lifts the pause. The event feed is requested in StartMonitoring and keeps running through a
// pause.
void CMonitoringRealTime::OnBnClickedStart(wxCommandEvent&)
{
    m_bPaused = 0;
    ShowStatus();
}

// Events that arrive during a pause are not kept, so they do not appear after a restart.
void CMonitoringRealTime::OnBnClickedPause(wxCommandEvent&)
{
    m_bPaused = 1;
    ShowStatus();
}

void CMonitoringRealTime::OnBnClickedStopSound(wxCommandEvent&)
{
    if (!TheApp().m_bAlarmSoundPlaying)
        return;
    SoundOutput().Stop();
    TheApp().SetAlarmSoundPlaying(0);
    // Called directly so that the button turns grey at once and not at the next timer tick.
    UpdateStopSoundButton();
}

// A photo still pending for a cleared row is dropped too, because OnPhotoTimer no longer finds the
// row.
void CMonitoringRealTime::OnBnClickedClear(wxCommandEvent&)
{
    m_listEvent->RemoveAllRecords();
}

// Hands the shell a maker for the page and openers for two settings dialogs. It has to run before
// the shell wants any of them.
void RegisterRealtimeMonitoring()
{
    RegisterRealtimePage([](wxWindow* parent, const MonitoredDoorList& doors) -> CMonitoringTab* {
        // The parent window owns the page and deletes it together with its other children.
        return new CMonitoringRealTime(parent, doors);
    });
    ostrel::shell::RegisterCommandDialog(ID_OPTION_SOUND_SETTING, [](wxWindow* owner) {
        // The same class serves as the settings dialog here and as the sound player inside the
        // page; this instance lasts only until the dialog closes.
        CAlarmSound dialog(owner);
        dialog.ShowModal();
    });
    ostrel::shell::RegisterCommandDialog(ID_OPTION_PROFILE_IMAGE_SETTING, [](wxWindow* owner) {
        CMonitoringEventProfileImage dialog(owner);
        dialog.ShowModal();
    });
}

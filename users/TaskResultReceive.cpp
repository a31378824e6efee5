/*
 * Shows the template problems logged since a receive of users, in a window that stays out of sight
 * until a read finds entries. StartTimer arms a one-shot timer; OnTimer then reads the log from
 * m_nReceiveTime on into m_listEntries, and FillLogList picks the problem entries into m_shown,
 * sorts them and builds the rows. A click on a row fills the lower list from the same entries.
 * Both m_shown and the rows hold plain pointers into m_listEntries, so all three must be emptied
 * and rebuilt together.
 */
#include "users/TaskResultReceive.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include <wx/button.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include "app/PalisarApp.h"
#include "app/core/TimeConv.h"
#include "app/core/FaceTemplates.h"
#include "app/core/ManagerHub.h"
#include "app/records/ops/VigilOps.h"
#include "platform/ui/MessageBox.h"
#include "users/io/TextSplit.h"

using ostrel::ui::MessageBoxId;

namespace {

constexpr int IDS_FAIL_TO_RECEIVE = 10772;
constexpr int kTimerRead = 0;
constexpr int kFirstReadMs = 3000;
constexpr int kRefreshMs = 1000;
// A full problem text has 11 fields split by ";": field 0 is the problem code, field 1 the user
// index, and fields 2 to 10 go to the columns of the same number.
constexpr size_t kProblemFields = 11;

struct Column {
    const char* caption;
    int width;
};
constexpr Column kLogColumns[CTaskResultReceive::kColumns] = {
    {"User ID", 80},   {"User", 80},      {"SubId", 80},     {"Index", 80},      {"Template", 120},   {"Len", 80},
    {"Checksum", 80},  {"Checksum2", 80}, {"Encryption", 80}, {"Updated", 80},   {"Update Index", 80},
};

// The list and the description both filter through this test, so an entry that gets no row gets no
// description either.
bool IsProblemOrigin(int origin)
{
    return origin == 100 || origin == 101 || origin == 200 || origin == 201;
}

std::string EntryText(const TplLogEntry& entry)
{
    // The stored length is capped at the array's size, so a larger count cannot read past szText,
    // and the text needs no terminating zero.
    return std::string(entry.szText, std::min<size_t>(entry.nTextLen, sizeof entry.szText));
}

wxString FromUtf8(const std::string& text)
{
    return wxString::FromUTF8(text.data(), text.size());
}

} // namespace

const char* GetTplProblemText(int nCode)
{
    // Codes 1 to 10 come in pairs: the odd one speaks of indexes 1 to 20, the even one after it of
    // 21 to 25. The texts hold Korean as UTF-8 and are shown through FromUTF8, so this source must
    // stay in UTF-8.
    switch (nCode) {
    case 1: return " 1 <= nIndex <= 20, bTemplate=0x00 exist";
    case 2: return "21 <= nIndex <= 25, bTemplate=0x00 exist";
    case 3: return " 1 <= nIndex <= 20, Checksum Tag 오류";
    case 4: return "21 <= nIndex <= 25, Checksum Tag 오류";
    case 5: return " 1 <= nIndex <= 20, Checksum Tag 없음";
    case 6: return "21 <= nIndex <= 25, Checksum Tag 없음";
    case 7: return " 1 <= nIndex <= 20, nTemplateLen <= 0 인 record Exist";
    case 8: return "21 <= nIndex <= 25, nTemplateLen <= 0 인 record Exist";
    case 9: return " 1 <= nIndex <= 20, nIndex Skipped";
    case 10: return "21 <= nIndex <= 25, nIndex Skipped";
    case 11: return "nTemplatecs != GetFaceTemplateChecksum(bTemplate)";
    default: return "";
    }
}

CTaskResultReceive::CTaskResultReceive(wxWindow* pOwner)
    : wxDialog(pOwner, wxID_ANY, "Receive Result", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pOwner(pOwner),
      m_timer(this, kTimerRead)
{
    m_listLog = new wxListCtrl(this, IDC_LIST_LOG, wxDefaultPosition, FromDIP(wxSize(940, 220)),
                               wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES | wxBORDER_THEME);
    m_listDescription = new wxListCtrl(this, IDC_LIST_DESCRIPTION, wxDefaultPosition, FromDIP(wxSize(940, 90)),
                                       wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL | wxBORDER_THEME);
    auto* refresh = new wxButton(this, IDC_BUTTON_REFRESH, "Refresh");
    auto* close = new wxButton(this, wxID_CANCEL, "Close");

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(refresh, 0, wxRIGHT, 8);
    buttons->Add(close, 0);
    auto* body = new wxBoxSizer(wxVERTICAL);
    body->Add(m_listLog, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    body->Add(m_listDescription, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    body->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(body);

    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnTimer(); }, kTimerRead);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedRefresh(); }, IDC_BUTTON_REFRESH);
    // Both ways of closing only hide the window. It keeps its lists and its timer, so a later read
    // can show it again.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
    m_listLog->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event) { OnNMClickLogList(event.GetIndex()); });
    m_listLog->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& event) { OnSortColumn(event.GetColumn()); });
    // Called last, because it fills the two list controls created above.
    OnInitDialog();
}

CTaskResultReceive::~CTaskResultReceive()
{
    m_timer.Stop();
}

bool CTaskResultReceive::OnInitDialog()
{
    // ClearAll drops the columns as well as the rows, so a second call does not double them.
    m_listLog->ClearAll();
    for (const Column& column : kLogColumns)
        m_listLog->AppendColumn(column.caption, wxLIST_FORMAT_LEFT, FromDIP(column.width));
    m_listDescription->ClearAll();
    m_listDescription->AppendColumn("Description", wxLIST_FORMAT_LEFT, FromDIP(1000));
    m_bInitialized = 1;
    return true;
}

void CTaskResultReceive::StartTimer(int ms)
{
    // Starting a wxTimer that is already running restarts it, so several quick requests end in one
    // read.
    m_timer.StartOnce(ms);
}

void CTaskResultReceive::OnTimer()
{
    m_timer.Stop();
    m_listLog->DeleteAllItems();
    m_listDescription->DeleteAllItems();
    // The pointers go before the entries they point at; the rows, which carry the same pointers,
    // went just above.
    m_shown.clear();
    m_listEntries.RemoveAll();
    // A negative result is a failure: whatever was read is dropped and the message is placed over
    // the owner, since this dialog may be hidden at that moment.
    if (OSTREL_CALL(Vigil, SelectTPLLogList, m_nReceiveTime, kMaxEntries, &m_listEntries) < 0) {
        m_listEntries.RemoveAll();
        MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_STOP, m_pOwner);
        return;
    }
    if (m_listEntries.GetCount() == 0) {
        Hide();
        return;
    }
    FillLogList();
    CenterOverOwner();
    Show();
}

void CTaskResultReceive::OnBnClickedRefresh()
{
    // The log is read again a second later through OnTimer; until then the old rows stay and can
    // be clicked.
    StartTimer(kRefreshMs);
}

void CTaskResultReceive::FillLogList()
{
    m_listLog->Freeze();
    m_listLog->DeleteAllItems();
    m_shown.clear();
    for (const TplLogEntry* entry : m_listEntries.Items<TplLogEntry>())
        if (IsProblemOrigin(entry->nOrigin))
            m_shown.push_back(entry);
    // Column -1 means that no header has been clicked yet, and the rows keep the order of the log.
    if (m_nSortColumn >= 0) {
        // Sorting by a column: by the cell's text, numerically where both are numbers.
        const int column = m_nSortColumn;
        // The sort key is the raw field, not the text in the cell: columns 0 and 1 are both
        // derived from the user index in field 1, so both sort by it. A missing field sorts as an
        // empty text.
        const auto cell = [column](const TplLogEntry* entry) {
            std::vector<std::string> fields;
            SplitString(fields, EntryText(*entry), ";");
            const size_t field = column < 2 ? 1 : static_cast<size_t>(column);
            return field < fields.size() ? fields[field] : std::string();
        };
        std::stable_sort(m_shown.begin(), m_shown.end(), [&](const TplLogEntry* a, const TplLogEntry* b) {
            const std::string x = cell(a), y = cell(b);
            char* endX = nullptr;
            char* endY = nullptr;
            const double nx = std::strtod(x.c_str(), &endX), ny = std::strtod(y.c_str(), &endY);
            // An empty text must be ruled out by itself, because strtod stops at its end at once
            // and it would pass for the number 0. As numbers, 9 comes before 10; as texts, "10"
            // would come before "9".
            const bool numbers = !x.empty() && !y.empty() && *endX == '\0' && *endY == '\0';
            const bool less = numbers ? nx < ny : x < y;
            const bool greater = numbers ? ny < nx : y < x;
            // Descending order swaps the operands instead of negating the result, so equal cells
            // compare false both ways, as stable_sort requires.
            return m_bSortAscending ? less : greater;
        });
    }
    CPalisarApp& app = TheApp();
    long row = 0;
    for (const TplLogEntry* entry : m_shown) {
        std::vector<std::string> fields;
        SplitString(fields, EntryText(*entry), ";");
        const long at = m_listLog->InsertItem(row++, wxEmptyString);
        // The user index leads to the user ID, and that ID, read as a number, to the name. Without
        // an ID the name is not looked up and both cells stay blank.
        if (fields.size() > 1) {
            const uint32_t index = static_cast<uint32_t>(std::strtoul(fields[1].c_str(), nullptr, 10));
            const std::string userID = app.GetUserIDText(index);
            m_listLog->SetItem(at, 0, FromUtf8(userID));
            if (!userID.empty())
                m_listLog->SetItem(
                    at, 1, FromUtf8(app.GetUserNameByID(static_cast<uint32_t>(std::strtoul(userID.c_str(), nullptr, 10)))));
        }
        for (size_t field = 2; field < fields.size() && field < kProblemFields; ++field)
            m_listLog->SetItem(at, static_cast<long>(field), FromUtf8(fields[field]));
        // The row carries its entry's address, which is valid until OnTimer empties m_listEntries.
        m_listLog->SetItemPtrData(at, reinterpret_cast<wxUIntPtr>(entry));
    }
    m_listLog->Thaw();
}

void CTaskResultReceive::OnSortColumn(int column)
{
    if (column < 0 || column >= kColumns)
        return;
    // A second click on the same header turns the order round, while another header starts
    // ascending again.
    m_bSortAscending = m_nSortColumn == column ? !m_bSortAscending : true;
    m_nSortColumn = column;
    FillLogList();
}

void CTaskResultReceive::CenterOverOwner()
{
    if (!m_bInitialized || !m_pOwner)
        return;
    const wxRect owner = m_pOwner->GetScreenRect();
    const wxSize size = GetSize();
    int x = owner.x + (owner.width - size.x) / 2;
    int y = owner.y + (owner.height - size.y) / 2;
    // Kept on the owner's screen, so that a small owner near an edge does not
    // push it out of sight.
    const int display = wxDisplay::GetFromWindow(m_pOwner);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    // The upper limit is applied first and the lower one last, so a dialog wider than the screen
    // keeps its left edge visible. With an area from 0 to 1919 and a width of 960, an x of 1200
    // becomes 959.
    x = std::max(area.x, std::min(x, area.GetRight() - size.x));
    y = std::max(area.y, std::min(y, area.GetBottom() - size.y));
    Move(x, y);
}

void CTaskResultReceive::OnNMClickLogList(long row)
{
    if (row < 0 || row >= static_cast<long>(m_shown.size()))
        return;
    // The row carries its entry, so the description follows a sorted list.
    const auto* clicked = reinterpret_cast<const TplLogEntry*>(m_listLog->GetItemData(row));
    m_listDescription->Freeze();
    m_listDescription->DeleteAllItems();
    for (const TplLogEntry* entry : m_listEntries.Items<TplLogEntry>()) {
        // Entries are matched by their log number, and the problem test is repeated because
        // m_listEntries holds entries of other origins too.
        if (!IsProblemOrigin(entry->nOrigin) || !clicked || entry->nLogIdn != clicked->nLogIdn)
            continue;
        std::vector<std::string> fields;
        // Only an entry with exactly 11 fields is described; for a shorter or longer one the lower
        // list stays empty.
        if (SplitString(fields, EntryText(*entry), ";") != static_cast<int>(kProblemFields))
            continue;
        // A code that is not a number reads as 0, for which GetTplProblemText returns an empty
        // text.
        const int code = std::atoi(fields[0].c_str());
        long line = 0;
        m_listDescription->InsertItem(line++, wxString::Format("%s %s", FromUtf8(FormatDateTime(entry->nTime)),
                                                               wxString::FromUTF8(GetTplOriginText(entry->nOrigin))));
        m_listDescription->InsertItem(line++, wxString::Format("[%s] description=%s", FromUtf8(fields[0]),
                                                               wxString::FromUTF8(GetTplProblemText(code))));
        m_listDescription->InsertItem(line++, wxString::Format("template=0x%s", FromUtf8(fields[4])));
    }
    m_listDescription->Thaw();
}

/*
 * Shows the access trail in a dialog and saves device logs and a template trace. For Get Log,
 * BuildQuery turns the controls into an AccessLogQuery, the entries land in m_AccessLogList,
 * m_records points to them, and the grid gets its text from CellText. The columns follow
 * m_nShownCategory, set when a query starts, while m_nCategory follows the radio buttons. The CSV
 * export reads the grid as it stands. The trace box's Query button works apart from all this and
 * shares only the folder chooser between its two jobs. OnInitDialog must run before the controls
 * are used; ShowModal sees to that.
 */
#include "shell/AccessLogDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <span>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/ffile.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mimetype.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/strconv.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/DatePicker.h"
#include "app/FrameServices.h"
#include "app/PalisarApp.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/CsvWrite.h"
#include "app/core/FaceTemplates.h"
#include "app/core/ManagerHub.h"
#include "app/core/TimeConv.h"
#include "app/records/ops/BastionOps.h"
#include "app/records/ops/VigilOps.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ExportFile.h"
#include "platform/ui/IPAddressCtrl.h"
#include "platform/ui/Images.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ReportGrid.h"
#include "shell/MainFrame.h"

using ostrel::ui::CReportGrid;
using ostrel::ui::ReportColumn;

namespace {

constexpr int IDS_ADMIN_USER = 10618;
constexpr int IDS_NORMAL_USER = 10619;
constexpr int IDS_NO_SELECTED_DEVICE = 10648;
constexpr int IDS_RECEIVE_FAILED = 10772;
constexpr int IDS_NO_DATA_TO_EXPORT = 10787;

const wxColour kBackground(240, 245, 245);

struct FunctionItem {
    const char* text;
    int code;
};
constexpr FunctionItem kAdminFunctions[] = {{"all", ACCESS_LOG_ALL},       {"login", ACCESS_LOG_LOGIN},
                                            {"logout", ACCESS_LOG_LOGOUT}, {"insert", ACCESS_LOG_INSERT},
                                            {"modify", ACCESS_LOG_MODIFY}, {"delete", ACCESS_LOG_DELETE}};
constexpr FunctionItem kUserFunctions[] = {
    {"all", ACCESS_LOG_ALL}, {"insert", ACCESS_LOG_INSERT}, {"modify", ACCESS_LOG_MODIFY}, {"delete", ACCESS_LOG_DELETE}};

// The columns of each category, by item (the position in the table).
enum class Cell { Date, AdminID, IP, Function, UserID, Password, No, Level, User, Department, Telephone, Email,
                  StartDate, ExpireDate };
// One column of the report. Its position in the table, hidden columns counted, becomes the grid's
// item number, and CellText looks up the same position again. Entries can thus be moved without
// touching other code, as long as each has a Cell that CellText handles.
struct ColumnSpec {
    const char* caption;
    int width;
    bool visible;
    Cell cell;
};
constexpr ColumnSpec kAdminColumns[] = {
    {"Date", 100, true, Cell::Date},          {"Admin ID", 100, true, Cell::AdminID},
    {"IP", 70, true, Cell::IP},               {"Function", 150, true, Cell::Function},
    {"User ID", 50, true, Cell::UserID},      {"Password", 70, false, Cell::Password},
    {"No", 70, false, Cell::No},              {"Admin Level", 100, true, Cell::Level},
};
// User entries have their own positions: item 4 is the user's name here but the User ID in the
// administrator table, so an item number means nothing without its category.
constexpr ColumnSpec kUserColumns[] = {
    {"Date", 100, true, Cell::Date},          {"Admin ID", 100, true, Cell::AdminID},
    {"IP", 70, true, Cell::IP},               {"Function", 150, true, Cell::Function},
    {"User", 100, true, Cell::User},          {"Department", 100, true, Cell::Department},
    {"Telephone", 100, true, Cell::Telephone}, {"Email", 100, true, Cell::Email},
    {"User ID", 50, true, Cell::UserID},      {"Password", 70, false, Cell::Password},
    {"Start Date", 70, true, Cell::StartDate}, {"Expire Date", 100, true, Cell::ExpireDate},
    {"Password", 70, false, Cell::Password},  {"User Level", 100, true, Cell::Level},
};

std::span<const ColumnSpec> ColumnsOf(int category)
{
    if (category == CAccessLog::kCategoryUser)
        return kUserColumns;
    return kAdminColumns;
}

// Reads a text field by its place in the entry, since most user fields are reached by offset
// rather than by member. strnlen stops at the field's size, so a field filled to its last byte
// needs no terminator.
wxString TextAt(const AccessLogInfo& entry, size_t offset, size_t size)
{
    const char* text = reinterpret_cast<const char*>(&entry) + offset;
    return wxString::FromUTF8(text, strnlen(text, size));
}

// Copies the bytes out instead of casting the pointer, because an offset need not be aligned for
// an int32_t.
int32_t IntAt(const AccessLogInfo& entry, size_t offset)
{
    int32_t value;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(&entry) + offset, sizeof value);
    return value;
}

// Copies a field's text into a fixed query field, cut to what it holds.
template <size_t N>
void CopyField(char (&target)[N], const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    // A length equal to the whole text means nothing was cut, and the loop is skipped. Otherwise
    // it steps back while the first byte left out is a continuation byte: "aé" is 61 C3 A9, so a
    // 3-byte target first keeps 2, finds A9 left out, and ends with "a" alone.
    size_t length = std::min(utf8.length(), N - 1);
    while (length > 0 && length < utf8.length() && (static_cast<unsigned char>(utf8.data()[length]) & 0xC0) == 0x80)
        --length; // never cut a character in two
    std::memcpy(target, utf8.data(), length);
    target[length] = '\0';
}

// Local wall-clock seconds of a picker's date at a time of day.
int32_t WallClockOf(const wxDateTime& date, int hour, int minute, int second)
{
    wxDateTime at = date;
    at.SetHour(hour);
    at.SetMinute(minute);
    at.SetSecond(second);
    return UtcToLocalTime(DateTimeToTime(at));
}

wxString DefaultChooseFolder(wxWindow* owner)
{
    wxDirDialog dialog(owner, "Select Folder", wxEmptyString, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

wxString DefaultChooseCsvPath(wxWindow* owner)
{
    wxFileDialog dialog(owner, wxFileSelectorPromptStr, wxEmptyString, "*.csv", "Comma separated file(*.csv)|*.csv",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    dialog.SetFilterIndex(0);
    if (dialog.ShowModal() != wxID_OK)
        return {};
    wxFileName name(dialog.GetPath());
    // A name typed as "log" becomes "log.csv"; one with an extension of its own, such as
    // "log.txt", keeps it.
    if (!name.HasExt())
        name.SetExt("csv");
    return name.GetFullPath();
}

// The desktop's own viewer for the file, started without a shell.
bool DefaultOpenFile(const wxString& path)
{
    return wxLaunchDefaultApplication(path);
}

// The problem codes of the face-template check, with their Korean words.
constexpr const char* kLegend[] = {
    "[1]   1 <= nIndex <= 20, bTemplate=0x00    존재",
    "[2]  21 <= nIndex <= 25, bTemplate=0x00    존재",
    "[3]   1 <= nIndex <= 20, Checksum Tag 오류     ",
    "[4]  21 <= nIndex <= 25, Checksum Tag 오류     ",
    "[5]   1 <= nIndex <= 20, Checksum Tag 없음     ",
    "[6]  21 <= nIndex <= 25, Checksum Tag 없음     ",
    "[7]  1  <= nIndex <= 20, nTemplateLen <= 0 존재",
    "[8]  21 <= nIndex <= 25, nTemplateLen <= 0 존재",
    "[9]   1 <= nIndex <= 20, nIndex 누락(skip) 발생",
    "[10] 21 <= nIndex <= 25, nIndex 누락(skip) 발생",
    "[11] nTemplatecs != checksumOf(bTemplate)  존재",
};

// The text cut at every ';': empty pieces between separators count, an empty
// piece after the last separator does not.
std::vector<std::string> SplitPieces(std::string_view text)
{
    // Examples: "a;;b" gives three pieces with an empty one in the middle, "a;b;" gives two, and
    // an empty text gives one empty piece, because start is still 0.
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(';', start);
        if (end == std::string_view::npos) {
            if (start < text.size() || start == 0)
                pieces.emplace_back(text.substr(start));
            break;
        }
        pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

bool FileExists(const wxString& path)
{
    return wxFileName::FileExists(path);
}

} // namespace

// Builds the whole trace as UTF-8 text: the legend, then the entries in list order. Origins 100,
// 101, 200 and 201 carry eleven fields split by ';'; other labelled entries give just their time
// and label.
std::string FormatTemplateTrace(const CObLinkedList& entries)
{
    std::string text = "\r\n#############    ERROR CODE    ##############\r\n";
    for (const char* line : kLegend)
        text += std::string(line) + "\r\n";
    text += "\r\n";
    for (const TplLogEntry* entry : entries.Items<TplLogEntry>()) {
        // Runs before the label check, so an origin above 1000 leaves an empty line even when it
        // has no label and prints nothing else.
        if (entry->nOrigin > 1000)
            text += "\r\n";
        const char* label = GetTplOriginText(entry->nOrigin);
        if (!*label)
            continue;
        const std::string time = FormatDateTime(entry->nTime);
        switch (entry->nOrigin) {
        case 100:
        case 101:
        case 200:
        case 201: {
            // The stored length is held to the array's size, so a larger value can't lead the view
            // past szText.
            const size_t length = std::min<size_t>(entry->nTextLen, sizeof entry->szText);
            const std::vector<std::string> p = SplitPieces(std::string_view(entry->szText, length));
            // The format below needs exactly p[0] to p[10]. This break leaves the switch, so an
            // entry with another number of pieces adds no line.
            if (p.size() != 11)
                break;
            char line[6000];
            std::snprintf(line, sizeof line,
                          "%s %s [%s] nUserIdn=%s\tnType=%s\tnIndex=%s\ttemplate=0x%s\tnLen=%s\tcs=%s\tcs2=%s"
                          "\tencrypt=%s\tupdated=%s\tupdateIndex=%s",
                          time.c_str(), label, p[0].c_str(), p[1].c_str(), p[2].c_str(), p[3].c_str(), p[4].c_str(),
                          p[5].c_str(), p[6].c_str(), p[7].c_str(), p[8].c_str(), p[9].c_str(), p[10].c_str());
            text += std::string(line) + "\r\n";
            break;
        }
        default:
            text += time + " " + label + "\r\n";
            break;
        }
    }
    return text;
}

// Builds and wires the controls only; the Access choices, the columns and the privilege list wait
// for OnInitDialog. The controls are children of the dialog or of its static boxes, so wxWidgets
// destroys them with it and the member pointers are not deleted.
CAccessLog::CAccessLog(wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, "Access Log", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX)
{
    SetBackgroundColour(kBackground);

    // Type
    auto* typeBox = new wxStaticBoxSizer(wxVERTICAL, this, "Type");
    m_radioAdmin = new wxRadioButton(typeBox->GetStaticBox(), IDC_RADIO_ADMIN, "Admin/Operator", wxDefaultPosition,
                                     wxDefaultSize, wxRB_GROUP);
    m_radioUser = new wxRadioButton(typeBox->GetStaticBox(), IDC_RADIO_USER, "User");
    typeBox->Add(m_radioAdmin, 0, wxALL, 4);
    typeBox->Add(m_radioUser, 0, wxALL, 4);

    // Period and function
    auto* periodBox = new wxStaticBoxSizer(wxVERTICAL, this, "Period");
    wxWindow* periodParent = periodBox->GetStaticBox();
    m_dtFrom = new CDatePicker(periodParent, IDC_DATE_FROM, wxDateTime::Today());
    m_dtTo = new CDatePicker(periodParent, IDC_DATE_TO, wxDateTime::Today());
    auto* dates = new wxBoxSizer(wxHORIZONTAL);
    dates->Add(m_dtFrom, 0, wxALIGN_CENTER_VERTICAL);
    dates->Add(new wxStaticText(periodParent, wxID_ANY, "~"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 6);
    dates->Add(m_dtTo, 0, wxALIGN_CENTER_VERTICAL);
    periodBox->Add(dates, 0, wxALL, 4);
    auto* access = new wxBoxSizer(wxHORIZONTAL);
    access->Add(new wxStaticText(periodParent, wxID_ANY, "Access"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_comboAccess = new wxChoice(periodParent, IDC_COMBO_ACCESS);
    access->Add(m_comboAccess, 1, wxALIGN_CENTER_VERTICAL);
    periodBox->Add(access, 0, wxEXPAND | wxALL, 4);

    // Filters
    auto* filterBox = new wxStaticBoxSizer(wxVERTICAL, this, "Filter");
    wxWindow* filterParent = filterBox->GetStaticBox();
    auto* filters = new wxFlexGridSizer(4, 2, 4, 8);
    m_checkAdminID = new wxCheckBox(filterParent, IDC_CHECK_ADMIN_ID, "Admin ID");
    m_editAdminID = new wxTextCtrl(filterParent, IDC_EDIT_ADMIN_ID, wxEmptyString, wxDefaultPosition,
                                   wxSize(FromDIP(120), -1));
    // One less than the array leaves room for the terminator. The limit counts characters while
    // the array counts bytes, so text outside ASCII can still be too long and CopyField does the
    // final cut.
    m_editAdminID->SetMaxLength(sizeof AccessLogQuery{}.szAdminID - 1);
    m_checkAdminIP = new wxCheckBox(filterParent, IDC_CHECK_ADMIN_IP, "Admin IP");
    m_ipAdmin = new ostrel::ui::CIPAddressCtrl(filterParent, IDC_IPADDRESS_ADMIN);
    m_checkUserID = new wxCheckBox(filterParent, IDC_CHECK_USER_ID, "User ID");
    m_editUserID = new wxTextCtrl(filterParent, IDC_EDIT_USER_ID, wxEmptyString, wxDefaultPosition,
                                  wxSize(FromDIP(120), -1));
    m_editUserID->SetMaxLength(sizeof AccessLogQuery{}.szUserID - 1);
    m_checkUserName = new wxCheckBox(filterParent, IDC_CHECK_USER_NAME, "User Name");
    m_editUserName = new wxTextCtrl(filterParent, IDC_EDIT_USER_NAME, wxEmptyString, wxDefaultPosition,
                                    wxSize(FromDIP(120), -1));
    m_editUserName->SetMaxLength(sizeof AccessLogQuery{}.szUserName - 1);
    // The sizer fills row by row with two columns, so the list must keep each check box directly
    // before its field.
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_checkAdminID, m_editAdminID, m_checkAdminIP,
                                                              m_ipAdmin, m_checkUserID, m_editUserID,
                                                              m_checkUserName, m_editUserName})
        filters->Add(control, 0, wxALIGN_CENTER_VERTICAL);
    filterBox->Add(filters, 0, wxALL, 4);

    // Trace
    auto* traceBox = new wxStaticBoxSizer(wxVERTICAL, this, "Trace");
    traceBox->GetStaticBox()->SetId(IDC_STATIC_TRACE);
    wxWindow* traceParent = traceBox->GetStaticBox();
    auto* traceKinds = new wxBoxSizer(wxHORIZONTAL);
    m_radioGsl = new wxRadioButton(traceParent, IDC_RADIO_GSL, "GSL", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_radioTpl = new wxRadioButton(traceParent, IDC_RADIO_TPL, "TPL");
    traceKinds->Add(m_radioGsl, 0, wxRIGHT, 12);
    traceKinds->Add(m_radioTpl, 0);
    traceBox->Add(traceKinds, 0, wxALL, 4);
    auto* traceButtons = new wxBoxSizer(wxHORIZONTAL);
    m_buttonClear = new wxButton(traceParent, IDC_BUTTON_CLEAR, "Clear");
    traceButtons->Add(m_buttonClear, 1, wxRIGHT, 6);
    traceButtons->Add(new wxButton(traceParent, IDC_BUTTON_QUERY, "Query"), 1);
    traceBox->Add(traceButtons, 0, wxEXPAND | wxALL, 4);

    // Buttons
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    buttons->Add(new wxButton(this, IDC_BUTTON_GET_LOG, "Get Log"), 0, wxEXPAND | wxBOTTOM, 6);
    buttons->Add(new wxButton(this, IDC_BUTTON_EXPORT_CSV, "Export CSV File"), 0, wxEXPAND | wxBOTTOM, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Close"), 0, wxEXPAND);

    // The query's boxes on the left; the trace box and the buttons keep to the right edge.
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(typeBox, 0, wxEXPAND | wxRIGHT, 8);
    top->Add(periodBox, 0, wxEXPAND | wxRIGHT, 8);
    top->Add(filterBox, 0, wxEXPAND);
    top->AddStretchSpacer(1);
    top->Add(traceBox, 0, wxALIGN_TOP | wxLEFT | wxRIGHT, 8);
    top->Add(buttons, 0, wxALIGN_TOP | wxTOP, 6);

    m_wndReport = new CReportGrid(this, IDC_REPORT);
    // Cell text comes through this callback from a record index and an item number, so the record
    // count given to the grid has to match m_records.
    m_wndReport->SetCellSource([this](size_t record, int item) { return CellText(record, item); });

    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(top, 0, wxEXPAND | wxALL, 10);
    main->Add(m_wndReport, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(main);
    SetMinSize(wxSize(std::max(GetBestSize().x, FromDIP(900)), FromDIP(420)));
    SetSize(wxSize(std::max(GetBestSize().x, FromDIP(1100)), FromDIP(560)));

    // Enter and Esc neither run a button nor close the window.
    SetEscapeId(wxID_NONE);
    SetAffirmativeId(wxID_NONE);
    Bind(wxEVT_CHAR_HOOK, &CAccessLog::OnCharHook, this);

    // Command events travel up from the controls through the static boxes to the dialog, so one
    // Bind here with the control's id is enough.
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnBnClickedAdmin(); }, IDC_RADIO_ADMIN);
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnBnClickedUser(); }, IDC_RADIO_USER);
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnBnClickedGsl(); }, IDC_RADIO_GSL);
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnBnClickedTpl(); }, IDC_RADIO_TPL);
    const std::pair<wxCheckBox*, wxWindow*> toggles[] = {{m_checkAdminID, m_editAdminID},
                                                         {m_checkAdminIP, m_ipAdmin},
                                                         {m_checkUserID, m_editUserID},
                                                         {m_checkUserName, m_editUserName}};
    // The pointers are captured by value, as the array is gone when the constructor ends. The
    // enabled state matters beyond looks: BuildQuery uses a filter only if its field is enabled.
    for (auto [box, field] : toggles)
        box->Bind(wxEVT_CHECKBOX, [box, field](wxCommandEvent&) { field->Enable(box->IsChecked()); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnGetLog(); }, IDC_BUTTON_GET_LOG);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ExportAccessLogCsv(); }, IDC_BUTTON_EXPORT_CSV);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnTraceQuery(); }, IDC_BUTTON_QUERY);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ClearTemplateLog(); }, IDC_BUTTON_CLEAR);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ostrel::ui::EndDialog(this, wxID_CANCEL); }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { ostrel::ui::EndDialog(this, wxID_CANCEL); });

    // Defaults for the function members that ask the user or start the viewer. m_pickDevices gets
    // none here; while it is unset, SaveDeviceLogs reports that no device is selected.
    m_chooseFolder = DefaultChooseFolder;
    m_chooseCsvPath = DefaultChooseCsvPath;
    m_openFile = DefaultOpenFile;
}

CAccessLog::~CAccessLog()
{
    m_AccessLogList.RemoveAll();
    m_PrivilegeList.RemoveAll();
}

// The contents are set up before the window appears, and only on the first call, so a dialog shown
// again keeps its entries and settings.
int CAccessLog::ShowModal()
{
    OnInitDialog();
    CentreOnParent();
    return wxDialog::ShowModal();
}

void CAccessLog::OnInitDialog()
{
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    SetIcons(ostrel::ui::ApplicationIcons());
    // wxWidgets sends no event for SetValue, so what the radio handlers would do, for the Clear
    // button and the category, is done by hand here.
    m_radioAdmin->SetValue(true);
    m_radioGsl->SetValue(true);
    m_buttonClear->Enable(false);
    m_nCategory = kCategoryAdmin;
    SetCategory();
    SetupColumns();
    m_PrivilegeList.RemoveAll();
    // Kept for LevelName, which turns level numbers into names; with an empty list it still has
    // its two general names.
    OSTREL_CALL(Bastion, SelectPrivilegeList, &m_PrivilegeList);
}

void CAccessLog::OnCharHook(wxKeyEvent& event)
{
    // A key event that is not skipped goes no further, so these keys do nothing in the text fields
    // either; other keys pass on.
    const int key = event.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_ESCAPE)
        return;
    event.Skip();
}

// Changes the query controls only. The report keeps its columns and entries until the next Get
// Log, because CellText goes by m_nShownCategory.
void CAccessLog::OnBnClickedAdmin()
{
    m_nCategory = kCategoryAdmin;
    SetCategory();
}

void CAccessLog::OnBnClickedUser()
{
    m_nCategory = kCategoryUser;
    SetCategory();
}

void CAccessLog::OnBnClickedGsl()
{
    // Clear empties the template log, so it is offered only while TPL is chosen.
    m_buttonClear->Enable(false);
}

void CAccessLog::OnBnClickedTpl()
{
    m_buttonClear->Enable(true);
}

// Resets the filters and refills the Access list for the category. Text typed into a filter field
// stays there, but the field is disabled and plays no part in the query until its box is ticked
// again.
void CAccessLog::SetCategory()
{
    for (wxCheckBox* box : {m_checkAdminID, m_checkAdminIP, m_checkUserID, m_checkUserName})
        box->SetValue(false);
    // Unticking by code sends no event, so the check box handlers don't run and the fields are
    // disabled directly.
    for (wxWindow* field : std::initializer_list<wxWindow*>{m_editAdminID, m_ipAdmin, m_editUserID, m_editUserName})
        field->Enable(false);
    // The user name filter means something for user entries only.
    const bool users = m_nCategory == kCategoryUser;
    m_checkUserName->Show(users);
    m_editUserName->Show(users);
    m_comboAccess->Clear();
    auto fill = [this](std::span<const FunctionItem> items) {
        // The code is stored in the pointer itself through intptr_t; nothing is allocated, so
        // Clear leaves nothing to free. BuildQuery casts it back the same way.
        for (const FunctionItem& item : items)
            m_comboAccess->Append(item.text, reinterpret_cast<void*>(static_cast<intptr_t>(item.code)));
    };
    if (users)
        fill(kUserFunctions);
    else
        fill(kAdminFunctions);
    m_comboAccess->SetSelection(0);
    Layout();
}

// Rebuilds the columns and notes in m_nShownCategory which category they stand for. The two belong
// together: with only one of them changed, CellText would look items up in the wrong table.
void CAccessLog::SetupColumns()
{
    m_wndReport->RemoveColumns(0, 100);
    m_nShownCategory = m_nCategory;
    int item = 0;
    for (const ColumnSpec& spec : ColumnsOf(m_nCategory)) {
        ReportColumn column;
        column.item = item++;
        column.caption = spec.caption;
        column.width = FromDIP(spec.width);
        column.visible = spec.visible;
        m_wndReport->AddColumn(column);
    }
}

void CAccessLog::BuildQuery(AccessLogQuery& query) const
{
    // Clearing the struct first makes unused filters empty strings and leaves no stray bytes in
    // the block handed to the query.
    std::memset(&query, 0, sizeof query);
    query.nCategory = m_nCategory;
    // Both days count in full: the same date in both pickers covers 00:00:00 to 23:59:59 of that
    // day.
    query.nFrom = WallClockOf(m_dtFrom->GetValue(), 0, 0, 0);
    query.nTo = WallClockOf(m_dtTo->GetValue(), 23, 59, 59);
    const int selection = m_comboAccess->GetSelection();
    query.nFunction = selection == wxNOT_FOUND
                          ? ACCESS_LOG_ALL
                          : static_cast<int32_t>(reinterpret_cast<intptr_t>(m_comboAccess->GetClientData(selection)));
    // The field's enabled state stands for its check box. A ticked box with an empty field gives
    // the same empty string as an unticked one.
    if (m_editAdminID->IsEnabled())
        CopyField(query.szAdminID, m_editAdminID->GetValue());
    if (m_ipAdmin->IsEnabled()) {
        const wxString address = m_ipAdmin->GetAddressText();
        if (address != "0.0.0.0")
            CopyField(query.szAdminIP, address);
    }
    if (m_editUserID->IsEnabled())
        CopyField(query.szUserID, m_editUserID->GetValue());
    if (m_editUserName->IsEnabled())
        CopyField(query.szUserName, m_editUserName->GetValue());
}

void CAccessLog::OnGetLog()
{
    // Administrators, operators and managers may read the trail; a custom
    // level needs a right on devices.
    if (GetAuthority(TheApp().m_pAdminPrivilegeList.get(), FEATURE_DEVICE) == PERMISSION_NONE)
        return;
    if (QueryAccessLog())
        FillAccessLogReport();
}

bool CAccessLog::QueryAccessLog()
{
    // The order matters: the grid drops its records and m_records its pointers before RemoveAll
    // empties the list, so neither refers to entries that are gone. Populate then shows the empty
    // report while the query runs.
    SetupColumns();
    m_wndReport->RemoveAllRecords();
    m_records.clear();
    m_AccessLogList.RemoveAll();
    m_wndReport->Populate();
    AccessLogQuery query;
    BuildQuery(query);
    int result;
    {
        wxBusyCursor wait;
        result = OSTREL_CALL(Vigil, SelectAccessLogList, &query, &m_AccessLogList);
    }
    // A negative result is a failure; entries received until then are dropped, so a partial list
    // is not taken for the whole trail. Zero or more is a success, also with no entries.
    if (result < 0) {
        m_AccessLogList.RemoveAll();
        ostrel::ui::MessageBoxId(IDS_RECEIVE_FAILED, wxOK | wxICON_ERROR, this);
        return false;
    }
    return true;
}

// Turns the linked list into an index so that CellText finds a record directly. The pointers hold
// as long as m_AccessLogList is unchanged, which is until the next query clears both.
void CAccessLog::FillAccessLogReport()
{
    m_records.clear();
    for (const AccessLogInfo* entry : m_AccessLogList.Items<AccessLogInfo>())
        m_records.push_back(entry);
    m_wndReport->SetRecordCount(m_records.size());
    m_wndReport->Populate();
    for (const ReportColumn& column : m_wndReport->GetColumns())
        if (column.visible)
            m_wndReport->BestFit(column.item);
    if (auto* frame = dynamic_cast<CMainFrame*>(TheApp().m_pMainFrame))
        frame->UpdateCaptionBar();
    m_wndReport->GetBody()->SetFocus();
    // The last row is selected and scrolled into view; without this check an empty report would
    // ask for row -1.
    if (m_wndReport->GetRowCount() > 0) {
        m_wndReport->SelectRow(m_wndReport->GetRowCount() - 1);
        m_wndReport->SetTopRow(m_wndReport->GetRowCount() - 1);
    }
}

const AccessLogInfo* CAccessLog::Record(size_t index) const
{
    return index < m_records.size() ? m_records[index] : nullptr;
}

wxString CAccessLog::LevelName(int32_t nLevel) const
{
    // Names from the privilege list come first. Without a match, levels 240 and 1 read as
    // administrator and any other as normal user: a level 5 that is not in the list gets
    // IDS_NORMAL_USER.
    for (const PrivilegeLevelInfo* level : m_PrivilegeList.Items<PrivilegeLevelInfo>())
        if (level->nLevelID == nLevel)
            return wxString::FromUTF8(level->szName, strnlen(level->szName, sizeof level->szName));
    return ostrel::ui::LoadString(nLevel == 240 || nLevel == 1 ? IDS_ADMIN_USER : IDS_NORMAL_USER);
}

// Supplies the text of one cell. The column is resolved against the category the report was set up
// for, not the one now chosen, and a record or column out of range gives an empty text.
wxString CAccessLog::CellText(size_t record, int column) const
{
    const AccessLogInfo* entry = Record(record);
    const auto columns = ColumnsOf(m_nShownCategory);
    if (!entry || column < 0 || static_cast<size_t>(column) >= columns.size())
        return {};
    const bool admin = m_nShownCategory != kCategoryUser;
    switch (columns[column].cell) {
    // The entry's time is taken from nReserved, whatever that name suggests.
    case Cell::Date: return FormatDateTime(static_cast<int32_t>(entry->nReserved));
    case Cell::AdminID: return TextAt(*entry, offsetof(AccessLogInfo, szAdminID), sizeof entry->szAdminID);
    case Cell::IP: return TextAt(*entry, offsetof(AccessLogInfo, szAddress), sizeof entry->szAddress);
    case Cell::Function: return TextAt(*entry, offsetof(AccessLogInfo, szAction), sizeof entry->szAction);
    case Cell::UserID:
        // An administrator entry names the account it concerns in its account copy.
        if (admin)
            return TextAt(*entry, offsetof(AccessLogInfo, loginInfo) + offsetof(LoginInfo, szAdminID),
                          sizeof entry->loginInfo.szAdminID);
        return TextAt(*entry, kAccessLogUserIDAt, kAccessLogUserIDSize);
    // Passwords stay blank even if their hidden column is made visible, and so are blank in the
    // CSV export too.
    case Cell::Password: return {};
    case Cell::No: return wxString::Format("%d", IntAt(*entry, kAccessLogUserIndexAt));
    case Cell::Level:
        // An entry about a custom level names the level itself, which may be gone by now.
        if (admin && entry->loginInfo.szAdminID[0] == '\0' && entry->loginInfo.szLevelName[0] != '\0')
            return TextAt(*entry, offsetof(AccessLogInfo, loginInfo) + offsetof(LoginInfo, szLevelName),
                          sizeof entry->loginInfo.szLevelName);
        // An administrator entry keeps the level in its account copy, a user entry at a fixed
        // offset.
        return LevelName(admin ? entry->loginInfo.nLevel : IntAt(*entry, kAccessLogLevelAt));
    case Cell::User: return TextAt(*entry, kAccessLogUserNameAt, 64);
    case Cell::Department: return TextAt(*entry, kAccessLogUserDepartmentAt, 64);
    case Cell::Telephone: return TextAt(*entry, kAccessLogUserTelephoneAt, 64);
    case Cell::Email: return TextAt(*entry, kAccessLogUserEmailAt, 64);
    case Cell::StartDate: return FormatDateTime(IntAt(*entry, kAccessLogStartDateAt));
    case Cell::ExpireDate: return FormatDateTime(IntAt(*entry, kAccessLogExpireDateAt));
    }
    return {};
}

void CAccessLog::StatusMessage(int stringId)
{
    m_nLastStatusId = stringId;
    if (IFrameServices* frame = GetFrameServices())
        frame->ShowMessageDlgByID(stringId, 2000);
}

void CAccessLog::ExportAccessLogCsv()
{
    // Checked before asking for a path, so no file dialog opens when there is nothing to save.
    // Rows alone are not enough: with all columns hidden there would be no fields.
    bool anyVisible = false;
    for (const ReportColumn& column : m_wndReport->GetColumns())
        anyVisible = anyVisible || column.visible;
    if (!anyVisible || m_wndReport->GetRowCount() == 0) {
        StatusMessage(IDS_NO_DATA_TO_EXPORT);
        return;
    }
    const wxString path = m_chooseCsvPath ? m_chooseCsvPath(this) : wxString();
    if (path.empty())
        return;
    WriteCsvFile(path);
}

bool CAccessLog::WriteCsvFile(const wxString& path)
{
    // items and the caption row are filled in the same pass, so each value lands under its own
    // caption and hidden columns stay out of both.
    std::vector<int> items;
    std::vector<std::string> fields;
    for (const ReportColumn& column : m_wndReport->GetColumns())
        if (column.visible) {
            items.push_back(column.item);
            fields.push_back(column.caption.utf8_string());
        }
    std::string text = ostrel::csv::CsvRow(fields);
    for (long row = 0; row < m_wndReport->GetRowCount(); ++row) {
        if (m_wndReport->IsGroupRow(row))
            continue;
        fields.clear();
        for (int item : items)
            fields.push_back(m_wndReport->GetRowText(row, item).utf8_string());
        // The line end goes before each row, so the text passed on ends without one: two rows give
        // header, end, row, end, row.
        text += ostrel::csv::kCsvLineEnd;
        text += ostrel::csv::CsvRow(fields);
    }
    return ostrel::ui::WriteExportFile(path, text, this);
}

void CAccessLog::OnTraceQuery()
{
    if (m_radioGsl->GetValue())
        SaveDeviceLogs();
    else
        WriteTemplateTrace();
}

// nKind picks the name and must lie from 0 to kSavedLogKinds - 1. Device 7 with kind 2 gives
// "7_SLE.dat" in the folder.
wxString CAccessLog::SavedLogPath(const wxString& folder, uint32_t nDeviceID, int nKind)
{
    static const char* const kNames[kSavedLogKinds] = {"%u_SL.dat", "%u_SLO.dat", "%u_SLE.dat", "%u_SLEO.dat"};
    return wxFileName(folder, wxString::Format(kNames[nKind], nDeviceID)).GetFullPath();
}

bool CAccessLog::WriteDataFile(const wxString& path, const uint8_t* pData, size_t nLength)
{
    wxFFile file;
    {
        // wxLogNull keeps wxWidgets from showing its own error message; the caller learns of the
        // failure from the result.
        wxLogNull quiet;
        if (!file.Open(path, "wb"))
            return false;
    }
    // A length of 0 is a success and leaves an empty file. Close stands first in the return so
    // that it runs even after a failed write, and its result counts because buffered bytes may
    // reach the disk only then.
    const bool written = nLength == 0 || file.Write(pData, nLength) == nLength;
    return file.Close() && written;
}

// Asks for the devices once and for a folder per device, then fetches each log kind into one
// shared buffer and writes it to its own file. A failed kind doesn't stop the others.
void CAccessLog::SaveDeviceLogs()
{
    std::vector<DeviceListItem> devices;
    if (!m_pickDevices || !m_pickDevices(this, devices)) {
        StatusMessage(IDS_NO_SELECTED_DEVICE);
        return;
    }
    std::vector<uint8_t> buffer(kSavedLogBufferSize);
    for (DeviceListItem& device : devices) {
        // Without a folder there is nowhere to put this device's logs.
        const wxString folder = m_chooseFolder ? m_chooseFolder(this) : wxString();
        if (folder.empty())
            continue;
        for (int kind = 0; kind < kSavedLogKinds; ++kind) {
            // Cleared for each kind, so bytes of the previous log can't remain behind a shorter
            // one.
            std::fill(buffer.begin(), buffer.end(), 0);
            int32_t length = 0;
            int result;
            {
                wxBusyCursor wait;
                result = OSTREL_CALL(Vigil, GetSaveLogFromDevice, &device, kind, &length, buffer.data());
            }
            // This result is passed over without a message or a file; other negative results are
            // reported below.
            if (result == -306)
                continue;
            if (result >= 0 && (length < 0 || length > kSavedLogBufferSize)) {
                // The library reports more than the buffer holds: nothing trustworthy to write.
                ostrel::ui::MessageBox(
                    wxString::Format("GetSaveLogFromDevice() Error = %ld\nThe reported length %ld exceeds the %d bytes "
                                     "received.",
                                     static_cast<long>(result), static_cast<long>(length), kSavedLogBufferSize),
                    wxOK | wxICON_ERROR, this);
                continue;
            }
            if (result < 0) {
                ostrel::ui::MessageBox(wxString::Format("GetSaveLogFromDevice() Error = %ld", static_cast<long>(result)),
                                       wxOK, this);
                continue;
            }
            WriteDataFile(SavedLogPath(folder, device.nDeviceID, kind), buffer.data(), static_cast<size_t>(length));
        }
    }
}

// Checks that the file can be written before asking for the entries, so a bad folder is reported
// without a query. Then it queries, formats, converts and writes, and hands the file to the
// viewer.
void CAccessLog::WriteTemplateTrace()
{
    const wxString folder = m_chooseFolder ? m_chooseFolder(this) : wxString();
    if (folder.empty())
        return;
    const wxString path = wxFileName(folder, "PalisarLog.log").GetFullPath();
    {
        // Opening with "wb" creates the file or empties an existing one, so a former trace is gone
        // from here on, also when the query then fails.
        wxFFile probe;
        wxLogNull quiet;
        if (!probe.Open(path, "wb")) {
            ostrel::ui::MessageBox(wxString::Format("File Open Error - %s", path), wxOK, this);
            return;
        }
        probe.Close();
    }
    if (!FileExists(path)) {
        ostrel::ui::MessageBox(
            wxString::Format("File Open Error - %s\nPlease select a different folder to write file", path), wxOK, this);
        return;
    }
    CObLinkedList entries;
    int result;
    {
        wxBusyCursor wait;
        result = OSTREL_CALL(Vigil, SelectTPLLogList, 0, 0, &entries);
    }
    if (result < 0) {
        entries.RemoveAll();
        ostrel::ui::MessageBoxId(IDS_RECEIVE_FAILED, wxOK | wxICON_ERROR, this);
        return;
    }
    const std::string utf8 = FormatTemplateTrace(entries);
    entries.RemoveAll();
    // The legend's Korean words in their code page, as the viewers of this
    // trace expect it; UTF-8 where the system has no converter for it.
    std::string bytes = utf8;
    {
        wxCSConv cp949("CP949");
        if (cp949.IsOk()) {
            // The way from UTF-8 to CP949 leads through wide characters, the form wxCSConv
            // converts from. If the result is null or empty, bytes keeps the UTF-8 text set above.
            const wxWCharBuffer wide = wxConvUTF8.cMB2WC(utf8.c_str());
            const wxCharBuffer converted = cp949.cWC2MB(wide.data());
            if (converted.data() && converted.length() > 0)
                bytes.assign(converted.data(), converted.length());
        }
    }
    {
        wxFFile file;
        wxLogNull quiet;
        if (!file.Open(path, "wb")) {
            ostrel::ui::MessageBox(wxString::Format("File Open Error - %s", path), wxOK, this);
            return;
        }
        file.Write(bytes.data(), bytes.size());
        // Closed before the viewer is started, so that it finds the full text.
        file.Close();
    }
    if (FileExists(path) && m_openFile)
        m_openFile(path);
}

void CAccessLog::ClearTemplateLog()
{
    // The time handed over is in local wall-clock seconds, the same scale BuildQuery uses for its
    // period. At UTC+9 that is 32400 more than time() returns.
    const int32_t now = UtcToLocalTime(static_cast<int32_t>(std::time(nullptr)));
    if (OSTREL_CALL(Vigil, DeleteTPLLogList, now) < 0)
        ostrel::ui::MessageBoxId(IDS_RECEIVE_FAILED, wxOK | wxICON_ERROR, this);
}

/*
 * Runs the import of users from a CSV file as a modal wizard whose pages work on data kept in the
 * sheet: captions, samples, the map from columns to fields and the used flags. Page 1 fills these
 * from the chosen file and clears the map on Next. Page 2 edits the map through the field chooser.
 * The last page hands the map to a UserImporter, with hooks for questions, progress and the audit
 * log. Map and used flags must change together, because a field may serve only one column.
 */
#include "users/ImportWizard.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/AccessLog.h"
#include "app/PalisarApp.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/ManagerHub.h"
#include "app/records/AccessLogInfo.h"
#include "app/records/RecordText.h"
#include "app/records/ops/RosterOps.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "shell/FrameRights.h"
#include "shell/FrameViews.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"
#include "shell/ProgressCtrlX.h"
#include "shell/ShortcutPanes.h"
#include "users/io/CsvRead.h"
#include "users/io/UserImport.h"
#include "users/io/UserImportCells.h"

using ostrel::ui::MessageBox;
using ostrel::ui::MessageBoxId;
namespace userio = ostrel::userio;
namespace csv = ostrel::csv;

namespace {

using ostrel::ui::TitledPage;

constexpr int IDS_FAIL_TO_SAVE = 10773;
constexpr int IDS_FILE_IO_ERROR = 12052;
constexpr char kTitle[] = "Import User Data";
constexpr char kNotUsed[] = "Not use. Click here to change.";
constexpr char kNoRightToChangeUsers[] = "You have no right to change users.";
constexpr int kPreviewRecords = 5;
constexpr char kNoUserIDColumn[] = "Choose the file column that holds the User ID.";

// The cast is unchecked; it holds because the pages here are constructed with a CImportWizard as
// their sheet.
CImportWizard* SheetOf(const ostrel::ui::CWizardPage* page)
{
    return static_cast<CImportWizard*>(page->GetSheet());
}

// The whole file, or false when it cannot be read.
bool ReadWholeFile(const wxString& path, std::string& text)
{
    if (path.empty())
        return false;
    // Binary mode hands the CSV reader the bytes and line ends just as the file has them.
    std::ifstream file(path.fn_str(), std::ios::binary);
    if (!file)
        return false;
    std::ostringstream buffer;
    buffer << file.rdbuf();
    // An empty file sets the fail bit of the buffer, not the bad bit of the file, so it gives true
    // with an empty text.
    if (file.bad())
        return false;
    text = std::move(buffer).str();
    return true;
}

// "File I/O Error" in the main frame's message window (a box without one).
void ShowFileError(wxWindow* owner)
{
    if (CMainFrame* frame = GetMainFrame())
        frame->ShowMessageDlgByID(IDS_FILE_IO_ERROR, 2000);
    else
        MessageBoxId(IDS_FILE_IO_ERROR, wxOK | wxICON_ERROR, owner);
}

wxString ProblemText(const userio::ImportProblem& problem)
{
    // Stands for every status that has no case of its own below.
    const char* why = "the line is not in CSV form";
    switch (problem.status) {
    case csv::CsvStatus::TooLong:
        why = "a field is longer than 1023 bytes";
        break;
    case csv::CsvStatus::BadEncoding:
        why = "the text is not UTF-8";
        break;
    default:
        break;
    }
    return wxString::Format("Line %d skipped: %s", problem.line, why);
}

} // namespace

// ---- The duplicate question ----

CCheckImport::CCheckImport(wxWindow* parent, const wxString& message)
    : wxDialog(parent, IDD, "VARNEK Ostrel Software")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_editMessage = new wxTextCtrl(this, IDC_EDIT_MESSAGE, message, wxDefaultPosition, wxSize(420, 60),
                                   wxTE_MULTILINE | wxTE_READONLY | wxTE_CENTRE | wxTE_NO_VSCROLL | wxBORDER_NONE);
    m_editMessage->SetBackgroundColour(GetBackgroundColour());
    // The text never keeps the focus: the buttons answer the keyboard.
    m_editMessage->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) { CallAfter([this] { SetFocus(); }); });
    sizer->Add(m_editMessage, 1, wxEXPAND | wxALL, 12);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    const struct {
        const char* text;
        int answer;
        int id;
    } kButtons[] = {
        {"Yes to All", userio::kAnswerYesToAll, wxID_ANY}, {"Yes", userio::kAnswerYes, wxID_YES},
        {"No to All", userio::kAnswerNoToAll, wxID_ANY},   {"No", userio::kAnswerNo, wxID_NO},
        {"Cancel", userio::kAnswerCancel, wxID_CANCEL},
    };
    for (const auto& entry : kButtons) {
        auto* button = new wxButton(this, entry.id, entry.text);
        // The answer is captured by value because kButtons is gone once the constructor returns.
        // Both "to All" buttons share wxID_ANY, so the captured answer, not the ID, tells the
        // buttons apart.
        button->Bind(wxEVT_BUTTON, [this, answer = entry.answer](wxCommandEvent&) { Answer(answer); });
        buttons->Add(button, 0, wxLEFT | wxRIGHT, 3);
    }
    sizer->Add(buttons, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Answer(userio::kAnswerCancel); });
    SetSizerAndFit(sizer);
    if (wxWindow* yes = FindWindow(wxID_YES))
        yes->SetFocus();
    ostrel::ui::CentreOnOwnerWindow(this);
}

void CCheckImport::Answer(int answer)
{
    // Kept as well as passed on, because Ask reads the member and not the result of ShowModal.
    m_nAnswer = answer;
    if (IsModal())
        EndModal(answer);
}

int CCheckImport::Ask()
{
    // Reset first, so that a dialog ending without Answer shows up as kAnswerNone and becomes
    // Cancel instead of repeating an earlier answer.
    m_nAnswer = userio::kAnswerNone;
    ShowModal();
    return m_nAnswer == userio::kAnswerNone ? static_cast<int>(userio::kAnswerCancel) : m_nAnswer;
}

// ---- The field chooser ----

CUserImportSetupField::CUserImportSetupField(wxWindow* parent, const std::vector<std::string>& names,
                                             const std::vector<int>& used, int nCurrent)
    : wxDialog(parent, IDD, "Setup Field")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Select Column to Import"), 0, wxLEFT | wxRIGHT | wxTOP, 12);
    m_comboField = new wxChoice(this, IDC_COMBO_FIELD, wxDefaultPosition, wxSize(260, -1));
    sizer->Add(m_comboField, 0, wxEXPAND | wxALL, 12);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* remove = new wxButton(this, IDC_REMOVE_FIELD, "Remove Field");
    buttons->Add(remove, 0, wxRIGHT, 12);
    buttons->AddStretchSpacer();
    auto* ok = new wxButton(this, wxID_OK, "OK");
    buttons->Add(ok, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    ok->SetDefault();
    // These handlers do not skip the event, so wxDialog's own handling of the buttons does not
    // run. Cancel has no handler here and ends with wxID_CANCEL, on which the caller leaves the
    // column's field as it was.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
    remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedRemoveField(); });
    SetSizerAndFit(sizer);
    FillFieldCombo(names, used, nCurrent);
    ostrel::ui::CentreOnOwnerWindow(this);
}

// Offers the named kinds that no other column uses. The column's own kind stays in the list
// although its flag is set, or it could not be kept. With kinds 0 to 3 named, 0 and 2 used and 2
// current, the list shows 1, 2 and 3 and selects position 1.
void CUserImportSetupField::FillFieldCombo(const std::vector<std::string>& names, const std::vector<int>& used,
                                           int nCurrent)
{
    m_comboField->Clear();
    // A column without a field gets the first entry preselected, so OK without a further choice
    // takes that one.
    int select = 0;
    for (size_t kind = 0; kind < names.size(); ++kind) {
        if (names[kind].empty())
            continue;
        if (kind < used.size() && used[kind] && static_cast<int>(kind) != nCurrent)
            continue;
        // Skipped kinds make list positions differ from kinds, so each entry carries its kind as
        // client data. Kind 0 is stored as a null pointer, which OnOK turns back into 0.
        const int at = m_comboField->Append(wxString::FromUTF8(names[kind]),
                                            reinterpret_cast<void*>(static_cast<intptr_t>(kind)));
        if (static_cast<int>(kind) == nCurrent)
            select = at;
    }
    if (m_comboField->GetCount() > 0)
        m_comboField->SetSelection(select);
}

void CUserImportSetupField::OnOK()
{
    // An empty list has no selection and gives -1, which ChooseField stores as no field.
    const int selection = m_comboField->GetSelection();
    m_nField = selection == wxNOT_FOUND
                   ? -1
                   : static_cast<int>(reinterpret_cast<intptr_t>(m_comboField->GetClientData(selection)));
    if (IsModal())
        EndModal(wxID_OK);
}

void CUserImportSetupField::OnBnClickedRemoveField()
{
    if (IsModal())
        EndModal(IDC_REMOVE_FIELD);
}

// ---- The sheet ----

CImportWizard::CImportWizard(wxWindow* parent, const std::vector<UserCustomFieldInfo>& customFields)
    : CWizardSheet(parent, kTitle), m_customFields(customFields)
{
    m_fieldNames = userio::ImportFieldNames(m_customFields);
    // One flag per field name, so that a kind indexes both vectors. The names must be complete
    // before this line, and the flags keep this size for the life of the sheet.
    m_used.assign(m_fieldNames.size(), 0);
    m_page1 = new CImportWizardPage1(this);
    m_page2 = new CImportWizardPage2(this);
    m_pageEnd = new CImportWizardPageEnd(this);
    AddPage(m_page1);
    AddPage(m_page2);
    AddPage(m_pageEnd);
    FitPages();
}

// ---- Page 1: the file ----

CImportWizardPage1::CImportWizardPage1(CImportWizard* sheet) : CWizardPage(sheet, IDD)
{
    wxBoxSizer* sizer = TitledPage(this, "Importing - Select File to Import");
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_editFile = new wxTextCtrl(this, IDC_EDIT_FILE, wxEmptyString, wxDefaultPosition, wxSize(380, -1), wxTE_READONLY);
    auto* browse = new wxButton(this, IDC_BROWSE, "Browse");
    row->Add(m_editFile, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    row->Add(browse, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(row, 0, wxEXPAND | wxBOTTOM, 10);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Preview"), 0, wxBOTTOM, 4);
    m_listPreview = new wxListCtrl(this, IDC_LIST_PREVIEW, wxDefaultPosition, wxSize(520, 180),
                                   wxLC_REPORT | wxLC_HRULES | wxLC_VRULES | wxLC_SINGLE_SEL);
    sizer->Add(m_listPreview, 1, wxEXPAND);
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedBrowse(); });
}

void CImportWizardPage1::OnSetActive()
{
    UpdateWizardButtons();
}

void CImportWizardPage1::UpdateWizardButtons()
{
    // With 0 neither Back nor Next is enabled, so page 2 stays out of reach until a file has been
    // loaded.
    GetSheet()->SetWizardButtons(m_strFilePath.empty() ? 0 : ostrel::ui::CWizardSheet::PSWIZB_NEXT);
}

void CImportWizardPage1::OnBnClickedBrowse()
{
    wxFileDialog dialog(this, "Import", wxEmptyString, "*.csv", "Comma separated file(*.csv)|*.csv",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    LoadFile(dialog.GetPath());
}

// Reads the file before changing anything, so a file that cannot be read leaves the former choice
// and its preview in place. After that the sheet's lists per column and the preview are rebuilt;
// the sheet's own path changes only in OnWizardNext.
bool CImportWizardPage1::LoadFile(const wxString& path)
{
    CImportWizard* sheet = SheetOf(this);
    std::string text;
    if (!ReadWholeFile(path, text)) {
        ShowFileError(this);
        return false;
    }
    // The first line alone decides the number of columns. The sheet's lists, the preview and the
    // reader below all go by it.
    const int columns = csv::CsvColumnCount(csv::CsvFirstLine(text));
    sheet->m_captions.clear();
    for (int column = 1; column <= columns; ++column)
        sheet->m_captions.push_back(wxString::Format("Column%d", column));
    sheet->m_samples.assign(static_cast<size_t>(columns), wxString());
    sheet->m_columnFields.assign(static_cast<size_t>(columns), userio::kFieldNone);

    m_listPreview->ClearAll();
    // Shares the list's width among the columns but keeps each at 100 or more: a client width of
    // 520 gives 123 for four columns, while six would get 82 and are widened to 100.
    const int width = std::max(100, (m_listPreview->GetClientSize().x - 25) / columns);
    for (int column = 0; column < columns; ++column)
        m_listPreview->AppendColumn(sheet->m_captions[static_cast<size_t>(column)], wxLIST_FORMAT_CENTRE, width);

    csv::CsvRecordReader reader(text);
    std::vector<std::string> fields;
    int shown = 0;
    bool unreadable = false;
    // Lines with errors do not count towards the limit; the loop goes past them until enough
    // records are shown or the text ends.
    while (shown < kPreviewRecords) {
        const csv::CsvStatus status = reader.Next(fields, static_cast<size_t>(columns));
        if (status == csv::CsvStatus::End)
            break;
        if (status != csv::CsvStatus::Record) {
            // Notes an error met before the first record. The message after the loop also needs
            // that no record was shown, so a bad line ahead of a good one raises none.
            unreadable = unreadable || shown == 0;
            continue;
        }
        // This and the loops below rely on a record having at least one field and no more fields
        // than columns, since the samples are indexed by field.
        const long row = m_listPreview->InsertItem(shown, wxString::FromUTF8(fields[0]));
        for (size_t column = 1; column < fields.size(); ++column)
            m_listPreview->SetItem(row, static_cast<long>(column), wxString::FromUTF8(fields[column]));
        // The first readable record alone supplies the samples that page 2 shows beside the
        // columns.
        if (shown == 0)
            for (size_t column = 0; column < fields.size(); ++column)
                sheet->m_samples[column] = wxString::FromUTF8(fields[column]);
        ++shown;
    }
    // Must be set before UpdateWizardButtons, which enables Next by looking at this path.
    m_strFilePath = path;
    m_editFile->ChangeValue(path);
    if (unreadable && shown == 0)
        MessageBox("Unsupported file format", wxOK | wxICON_ERROR, this);
    UpdateWizardButtons();
    return true;
}

// Hands the path to the sheet and starts page 2 with an empty map. Flags and map are cleared
// together, so choices made before going back to page 1 are dropped, even when the file is still
// the same.
int CImportWizardPage1::OnWizardNext()
{
    if (m_strFilePath.empty())
        return -1;
    CImportWizard* sheet = SheetOf(this);
    sheet->m_strFilePath = m_strFilePath;
    std::fill(sheet->m_used.begin(), sheet->m_used.end(), 0);
    std::fill(sheet->m_columnFields.begin(), sheet->m_columnFields.end(), userio::kFieldNone);
    return 0;
}

// ---- Page 2: the fields ----

CImportWizardPage2::CImportWizardPage2(CImportWizard* sheet) : CWizardPage(sheet, IDD)
{
    wxBoxSizer* sizer = TitledPage(this, "Importing - Field Setup");
    sizer->Add(new wxStaticText(this, wxID_ANY, "Click a column's row to choose the user field it fills."), 0,
               wxBOTTOM, 6);
    m_listField = new wxListCtrl(this, IDC_LIST_FIELD, wxDefaultPosition, wxSize(520, 220),
                                 wxLC_REPORT | wxLC_HRULES | wxLC_VRULES | wxLC_SINGLE_SEL);
    m_listField->AppendColumn("Column Order", wxLIST_FORMAT_CENTRE, 120);
    m_listField->AppendColumn("Data Sample", wxLIST_FORMAT_CENTRE, 120);
    m_listField->AppendColumn("User list field", wxLIST_FORMAT_CENTRE, 520 - 265);
    sizer->Add(m_listField, 1, wxEXPAND);
    // Clicking a row that is already selected raises no new selection event; the activation event
    // lets a double click or Enter open the chooser for it.
    m_listField->Bind(wxEVT_LIST_ITEM_SELECTED, &CImportWizardPage2::OnFieldListClick, this);
    m_listField->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CImportWizardPage2::OnFieldListClick, this);
}

void CImportWizardPage2::OnSetActive()
{
    // Refilled on every visit, because page 1 may have loaded another file with other columns
    // since the last one.
    RefillFieldList();
    UpdateWizardButtons();
}

// Lets the wizard go on only with a column mapped to the User ID. With no field mapped at all it
// refuses silently; with other fields mapped it says what is needed.
int CImportWizardPage2::OnWizardNext()
{
    const std::vector<int>& used = SheetOf(this)->m_used;
    if (std::find(used.begin(), used.end(), 1) == used.end())
        return -1;
    // Without the user IDs no record names a user.
    if (!used[userio::kFieldUserID]) {
        MessageBox(kNoUserIDColumn, wxOK | wxICON_EXCLAMATION, this);
        return -1;
    }
    return 0;
}

void CImportWizardPage2::UpdateWizardButtons()
{
    const std::vector<int>& used = SheetOf(this)->m_used;
    // One mapped column is enough to enable Next. A missing User ID is left to OnWizardNext, which
    // can explain it.
    const bool any = std::find(used.begin(), used.end(), 1) != used.end();
    GetSheet()->SetWizardButtons(ostrel::ui::CWizardSheet::PSWIZB_BACK |
                                 (any ? ostrel::ui::CWizardSheet::PSWIZB_NEXT : 0));
}

// Rebuilds the rows from the sheet's lists, with row numbers equal to column indexes, which
// ChooseField relies on. Selection and scroll position are lost here; ChooseField restores them
// itself.
void CImportWizardPage2::RefillFieldList()
{
    CImportWizard* sheet = SheetOf(this);
    // While this is set, OnFieldListClick ignores list events, so changing the rows cannot open
    // the chooser.
    m_bRefilling = true;
    m_listField->DeleteAllItems();
    const int width = m_listField->GetClientSize().x - 245;
    if (width > 80)
        m_listField->SetColumnWidth(2, width);
    for (size_t column = 0; column < sheet->m_captions.size(); ++column) {
        const long row = m_listField->InsertItem(static_cast<long>(column), sheet->m_captions[column]);
        m_listField->SetItem(row, 1, sheet->m_samples[column]);
        const int kind = sheet->m_columnFields[column];
        m_listField->SetItem(row, 2,
                             kind >= 0 ? wxString::FromUTF8(sheet->m_fieldNames[static_cast<size_t>(kind)])
                                       : wxString(kNotUsed));
    }
    m_bRefilling = false;
}

void CImportWizardPage2::OnFieldListClick(wxListEvent& event)
{
    if (m_bRefilling)
        return;
    const long row = event.GetIndex();
    // Answered after the click has finished selecting the row.
    CallAfter([this, row] { ChooseField(row); });
}

// Works on the map entry and the used flags in one go: a field given up must free its flag, or the
// chooser would no longer offer it to other columns. Cancel changes neither. The row is checked
// because the call was queued by the click and runs later.
void CImportWizardPage2::ChooseField(long row)
{
    CImportWizard* sheet = SheetOf(this);
    if (row < 0 || row >= static_cast<long>(sheet->m_columnFields.size()))
        return;
    // Taken before the refill, which empties the list and with it the scroll position.
    const long top = m_listField->GetTopItem();
    int& field = sheet->m_columnFields[static_cast<size_t>(row)];
    // A copy is needed because field refers into the map and is overwritten before the old flag is
    // cleared.
    const int old = field;
    CUserImportSetupField chooser(this, sheet->m_fieldNames, sheet->m_used, old);
    const int answer = chooser.ShowModal();
    if (answer == wxID_OK) {
        field = chooser.m_nField;
        // Changing a column from kind 2 to kind 5 clears flag 2 and sets flag 5. Choosing the same
        // kind again leaves the flags alone.
        if (field != old) {
            if (old >= 0)
                sheet->m_used[static_cast<size_t>(old)] = 0;
            if (field >= 0)
                sheet->m_used[static_cast<size_t>(field)] = 1;
        }
    } else if (answer == CUserImportSetupField::IDC_REMOVE_FIELD) {
        field = userio::kFieldNone;
        if (old >= 0)
            sheet->m_used[static_cast<size_t>(old)] = 0;
    }
    RefillFieldList();
    if (m_listField->GetItemCount() > 0) {
        // Showing the last row of the old view first and then its top row brings the view back.
        // With top 4, 10 rows per page and 30 rows, row 13 is made visible and then row 4; min
        // keeps the row within the list.
        m_listField->EnsureVisible(std::min<long>(top + m_listField->GetCountPerPage() - 1,
                                                  m_listField->GetItemCount() - 1));
        m_listField->EnsureVisible(top);
        // Selecting the row from code raises the same event as a click, so without the flag the
        // chooser would open again.
        m_bRefilling = true;
        m_listField->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                  wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        m_bRefilling = false;
    }
    UpdateWizardButtons();
}

// ---- The last page: the import ----

CImportWizardPageEnd::CImportWizardPageEnd(CImportWizard* sheet) : CWizardPage(sheet, IDD)
{
    wxBoxSizer* sizer = TitledPage(this, "Importing - Import Result");
    m_staticStatus = new wxStaticText(this, IDC_STATIC_STATUS, wxEmptyString);
    sizer->Add(m_staticStatus, 0, wxEXPAND | wxBOTTOM, 8);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_progress = new CProgressCtrlX(this, IDC_PROGRESS);
    m_progress->ApplyStandardLook(); // 0 to 100, at 0, in percent
    m_progress->SetMinSize(wxSize(360, 22));
    m_btnImport = new wxButton(this, IDC_IMPORT, "Import");
    row->Add(m_progress, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    row->Add(m_btnImport, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(row, 0, wxEXPAND | wxBOTTOM, 10);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Skipped lines"), 0, wxBOTTOM, 4);
    m_listSkipped = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 120));
    sizer->Add(m_listSkipped, 1, wxEXPAND);
    m_btnImport->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedImport(); });
}

void CImportWizardPageEnd::OnSetActive()
{
    GetSheet()->SetWizardButtons(ostrel::ui::CWizardSheet::PSWIZB_BACK | ostrel::ui::CWizardSheet::PSWIZB_FINISH);
}

void CImportWizardPageEnd::OnBnClickedImport()
{
    RunImport();
}

// Gives the new department's ID, or a negative value when it could not be made. The tree is used
// only when it exists and holds an item for the parent; otherwise the department goes straight to
// the database, and a failure there is shown.
int CImportWizardPageEnd::CreateDepartment(int parentID, const std::string& name)
{
    // Through the user tree, so that the department shows there at once.
    CMainFrame* frame = GetMainFrame();
    CPSMainTreeCtrl* tree = frame ? frame->m_pUserTree : nullptr;
    if (tree) {
        const TreeItemData* parent = frame->FindTreeItemData(TREE_DEPARTMENT, static_cast<uint32_t>(parentID));
        if (parent && parent->hTreeItem) {
            const wxTreeItemId item = tree->AddDepartment(wxTreeItemId(parent->hTreeItem), wxString::FromUTF8(name));
            // The ID is read back from the record of the new tree item; an invalid item or a
            // missing record gives -1.
            const TreeItemData* made = item.IsOk() ? tree->GetItemRecord(item) : nullptr;
            return made ? static_cast<int>(made->nItemID) : -1;
        }
    }
    const int id = OSTREL_CALL(Roster, InsertDepartment, parentID, name.c_str());
    if (id < 0)
        MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
    return id;
}

// Runs the whole import inside the button's handler. It reads the file again instead of keeping
// page 1's text, so the file's content at this moment is what gets imported, with the map chosen
// on page 2.
void CImportWizardPageEnd::RunImport()
{
    CImportWizard* sheet = SheetOf(this);
    if (sheet->m_strFilePath.empty())
        return;
    m_staticStatus->SetLabel("Importing user list");
    // Repaints at once, because the import keeps this handler busy and a normal repaint would have
    // to wait for it to end.
    m_staticStatus->Update();
    std::string text;
    if (!ReadWholeFile(sheet->m_strFilePath, text)) {
        ShowFileError(this);
        return;
    }
    m_listSkipped->Clear();

    userio::ImportSettings settings;
    settings.columnKinds = sheet->m_columnFields;
    settings.customFields = sheet->m_customFields;
    settings.defaultAccessGroup = TheApp().m_IniSettings.nDefaultACGroup;
    userio::ImportHooks hooks;
    // The hooks capture this page, and the progress hook also a local by reference, so they must
    // not outlive this function. The importer that gets them is destroyed before it returns.
    hooks.askOverwrite = [this](const std::string& userID) {
        // Lifts the busy cursor set around the run while the question waits for an answer.
        wxBusyCursorSuspender question;
        CCheckImport dialog(this, wxString::Format("Same ID exists. (ID : %s)\r\n'Yes' to overwrite User Data, "
                                                   "'No' to skip this User Data.",
                                                   wxString::FromUTF8(userID)));
        return dialog.Ask();
    };
    hooks.createDepartment = [this](int parentID, const std::string& name) { return CreateDepartment(parentID, name); };
    // No percentage equals -1, so the first report is drawn even when it is 0. Later reports
    // redraw the bar only when the number has changed.
    int shownPercent = -1;
    hooks.progress = [this, &shownPercent](int percent) {
        if (percent == shownPercent)
            return;
        shownPercent = percent;
        m_progress->SetPos(percent);
        m_progress->Update();
    };
    hooks.audit = [](const UserBasicInfo& user, bool inserted) {
        AccessLogInfo audit{};
        // Copies as many bytes as the log's field holds, so UserBasicInfo must be at least that
        // long.
        std::memcpy(audit.abUserInfo, &user, sizeof audit.abUserInfo);
        WriteAccessLog(audit, "user", inserted ? "insert" : "modify");
    };
    hooks.storeFailed = [this] {
        wxBusyCursorSuspender notice;
        MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
    };

    userio::ImportOutcome outcome;
    {
        // The busy cursor lasts for this block only and is gone before the result is shown.
        wxBusyCursor wait;
        userio::UserImporter importer(settings, hooks);
        outcome = importer.Run(text);
    }
    // Comes before the check for cancelling, so the lines skipped up to that point are listed too.
    for (const userio::ImportProblem& problem : outcome.problems)
        m_listSkipped->Append(ProblemText(problem));
    // A cancelled run leaves the Import button enabled, so the import can be started again from
    // this page.
    if (outcome.cancelled)
        return;
    m_staticStatus->SetLabel("Importing success");
    // A finished import cannot be started a second time from this page.
    m_btnImport->Disable();
    m_progress->SetPos(100);
    Layout();

    // The user tree and the user pages read the users again.
    if (CMainFrame* frame = GetMainFrame())
        if (CPSMainTreeCtrl* tree = frame->m_pUserTree; tree && frame->m_nMode == kModeUser) {
            // Selects the department item with ID 0 and then reloads that selection. This is done
            // only while the main frame is in user mode.
            TreeItemData root{};
            root.nItemID = 0;
            root.nType = TREE_DEPARTMENT;
            tree->SelectTreeItemData(&root);
            tree->ReloadSelection();
        }
}

// ---- Opening ----

void RunImportWizard(wxWindow* owner)
{
    if (ostrel::shell::FeatureAuthority(FEATURE_USER) < PERMISSION_MODIFY) {
        MessageBox(kNoRightToChangeUsers, wxOK | wxICON_ERROR, owner);
        return;
    }
    // The definitions are copied out of the list in its order, which decides the kind each custom
    // field gets. When the query fails, the wizard still opens, without custom fields.
    CObLinkedList list;
    std::vector<UserCustomFieldInfo> customFields;
    if (OSTREL_CALL(Roster, SelectUserCustomFieldInfo, &list) >= 0)
        for (const UserCustomFieldInfo* field : list.Items<UserCustomFieldInfo>())
            customFields.push_back(*field);
    CImportWizard wizard(owner, customFields);
    wizard.DoModal();
}

void RegisterImportCommands()
{
    for (int command : {static_cast<int>(ID_FILE_IMPORT), static_cast<int>(TASK_IMPORT_USER)})
        ostrel::shell::RegisterCommandDialog(command, [](wxWindow* owner) { RunImportWizard(owner); });
}

/*
 * Shows one user as a page with basic fields, a photo and a notebook of optional tabs, and writes
 * edits back to the server. Tab pages come from factories in a table filled at registration, which
 * the constructor reads. LoadUser fills m_record and the member texts, then loads only the visible
 * tab. Apply runs the other way: controls to members, members to the record, the record to the
 * server, then to the user list, readers and tree. The record's user number ties tabs, photo and
 * saves to the loaded user, so LoadUser comes first.
 */
#include "users/UserInfoBasic.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/AccessLog.h"
#include "app/DatePicker.h"
#include "app/PalisarApp.h"
#include "app/Settings.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/Digest.h"
#include "app/core/ManagerHub.h"
#include "app/core/ResultCodes.h"
#include "app/core/TimeConv.h"
#include "app/records/RecordText.h"
#include "app/records/ops/RosterOps.h"
#include "platform/ui/Images.h"
#include "platform/ui/MessageBox.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"
#include "shell/TempImageFolder.h"
#include "users/SelectUserTreeDlg.h"
#include "users/SetupUserPhotoDlg.h"
#include "users/UserInfoTabs.h"
#include "users/UserListText.h"
#include "users/UserListView.h"

using ostrel::ui::LoadString;
using ostrel::ui::MessageBox;
using ostrel::ui::MessageBoxId;

namespace {

constexpr int IDS_TELEPHONE = 10163;
constexpr int IDS_EMAIL = 10164;
constexpr int IDS_NAME = 10167;
constexpr int IDS_ADMIN_LEVEL = 10185;
constexpr int IDS_DEPARTMENT = 10203;
constexpr int IDS_PASSWORD = 10230;
constexpr int IDS_SAME_ID_EXISTS = 10535;
constexpr int IDS_ADMIN_USER = 10618;
constexpr int IDS_NORMAL_USER = 10619;
constexpr int IDS_FAIL_TO_RECEIVE = 10772;
constexpr int IDS_FAIL_TO_SAVE = 10773;

constexpr int kUserImage = 1;
// The photo's place: the size of the photo dialog's preview, whose photos it shows.
const wxSize kPhotoDialogUnits(83, 74);

template <size_t N>
wxString RecordText(const char (&field)[N])
{
    return wxString::FromUTF8(field, strnlen(field, N));
}

// Tells whether a digest is set: LoadUser takes an all-zero digest as "no password", and
// SaveBasicInfo zeroes it when the password is emptied.
template <size_t N>
bool IsZero(const uint8_t (&bytes)[N])
{
    return std::all_of(bytes, bytes + N, [](uint8_t b) { return b == 0; });
}

// The page whose transfer is running: the library's callback has no context.
CUserInfoBasic* g_pTransferPage = nullptr;

// What the constructor needs to build one tab. An empty factory means the kind is not registered
// and gets no page.
struct TabPageKind {
    wxString caption;
    UserTabPageFactory factory;
};
// The table is built at the first call, so registration code that runs early still finds it ready.
// The index is not checked here; callers have to pass 0 to kTabCount - 1.
TabPageKind& TabPageKindOf(int tab)
{
    static TabPageKind kinds[CUserInfoBasic::kTabCount];
    return kinds[tab];
}

// Hands a report to the page that started the transfer. A null report, or one that comes when no
// transfer is marked as running, is dropped. The page's own result is not passed on; the library
// gets 0 in each case.
int OnUserTransferProgress(UserDeviceProgress* pProgress)
{
    if (pProgress && g_pTransferPage)
        g_pTransferPage->OnUserTransferResult(*pProgress);
    return 0;
}

wxString SaveFailureText(int code)
{
    return LoadString(IDS_FAIL_TO_SAVE) + "\r\n" + LoadString(GetErrorMessageID(code));
}

} // namespace

// Builds the controls, then the registered tabs, and binds the handlers last. The event days and
// the default access group are read from the settings once, so a page that already exists does not
// follow later changes to them.
CUserInfoBasic::CUserInfoBasic(wxWindow* parent) : wxPanel(parent, wxID_ANY)
{
    const IniSettings& ini = TheApp().m_IniSettings;
    m_nEventDays = ini.nEventViewUser;
    m_nDefaultACGroup = ini.nDefaultACGroup;

    // The "Basic Information" group.
    auto* group = new wxStaticBoxSizer(wxHORIZONTAL, this, "Basic Information");
    wxStaticBox* box = group->GetStaticBox();
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->AddGrowableCol(1, 1);
    auto addRow = [&](int labelId, wxWindow* field) {
        grid->Add(new wxStaticText(box, wxID_ANY, LoadString(labelId)), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(field, 1, wxEXPAND);
    };
    const int fieldWidth = GetCharWidth() * 32;
    m_editName = new wxTextCtrl(box, IDC_NAME, wxEmptyString, wxDefaultPosition, wxSize(fieldWidth, -1));
    addRow(IDS_NAME, m_editName);
    auto* department = new wxBoxSizer(wxHORIZONTAL);
    m_editDepartment = new wxTextCtrl(box, IDC_DEPARTMENT, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                      wxTE_READONLY);
    m_btnDepartment = new wxButton(box, IDC_DEPARTMENT_PICK, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    department->Add(m_editDepartment, 1, wxALIGN_CENTER_VERTICAL);
    department->Add(m_btnDepartment, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
    grid->Add(new wxStaticText(box, wxID_ANY, LoadString(IDS_DEPARTMENT)), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(department, 1, wxEXPAND);
    m_editTelephone = new wxTextCtrl(box, IDC_TELEPHONE);
    m_editTelephone->SetMaxLength(kTelephoneMax);
    addRow(IDS_TELEPHONE, m_editTelephone);
    m_editEmail = new wxTextCtrl(box, IDC_EMAIL);
    m_editEmail->SetMaxLength(kEmailMax);
    addRow(IDS_EMAIL, m_editEmail);
    m_editPassword = new wxTextCtrl(box, IDC_PASSWORD, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    m_editPassword->SetMaxLength(kPasswordMax);
    addRow(IDS_PASSWORD, m_editPassword);
    m_comboLevel = new wxChoice(box, IDC_LEVEL);
    addRow(IDS_ADMIN_LEVEL, m_comboLevel);

    auto* photo = new wxBoxSizer(wxVERTICAL);
    m_wndPhoto = new wxWindow(box, IDC_PHOTO, wxDefaultPosition, ConvertDialogToPixels(kPhotoDialogUnits),
                              wxBORDER_THEME | wxFULL_REPAINT_ON_RESIZE);
    // The paint handler fills the whole area itself, so the system must not erase the background
    // first; otherwise the photo would flicker at each repaint.
    m_wndPhoto->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_btnPrivateInfo = new wxButton(box, IDC_PRIVATE_INFO, "Modify Private Information");
    photo->Add(m_wndPhoto, 0, wxALIGN_CENTER_HORIZONTAL);
    photo->Add(m_btnPrivateInfo, 0, wxEXPAND | wxTOP, 8);

    group->Add(grid, 1, wxALL, 8);
    group->Add(photo, 0, wxALL, 8);

    m_btnAdd = new wxButton(this, IDC_ADD, "Add");
    m_btnDelete = new wxButton(this, IDC_DELETE, "Delete");
    m_btnApply = new wxButton(this, IDC_APPLY, "Apply");
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_btnAdd, 0, wxRIGHT, 6);
    buttons->Add(m_btnDelete, 0, wxRIGHT, 6);
    buttons->Add(m_btnApply);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(group, 0, wxEXPAND | wxALL, 8);

    // OnInitialUpdate: an administrator of a custom level without any right on
    // users gets no tabs.
    const AdminPrivilegeList* admin = TheApp().m_pAdminPrivilegeList.get();
    const int level = admin ? admin->nLevel : -1;
    const bool customLevel = level < ADMIN_LEVEL_ADMINISTRATOR || level > ADMIN_LEVEL_USER;
    if (!customLevel || GetAuthority(admin, FEATURE_USER) != PERMISSION_NONE) {
        m_wndTab = new wxNotebook(this, IDC_TAB);
        top->Add(m_wndTab, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
        m_wndTab->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent&) { OnTabSelChange(); });
        // Shown once it has a page.
        m_wndTab->Hide();
    }
    // The room of the tab control while it is hidden.
    m_pTabSpacer = top->AddStretchSpacer();
    top->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizer(top);

    // The level number itself is stored in the client data pointer; nothing is allocated and
    // nothing must be freed. LoadUser and SaveBasicInfo cast it back to a number, so each entry
    // added here needs its level.
    m_comboLevel->Append(LoadString(IDS_NORMAL_USER), reinterpret_cast<void*>(intptr_t{USER_LEVEL_NORMAL}));
    m_comboLevel->Append(LoadString(IDS_ADMIN_USER), reinterpret_cast<void*>(intptr_t{USER_LEVEL_ADMIN}));
    m_comboLevel->SetSelection(0);

    // The tab pages, in the order of their kinds.
    for (int tab = 0; tab < kTabCount && m_wndTab; ++tab) {
        // A kind without a factory is skipped, and the pages after it move up. From here on a
        // notebook position and a tab kind can differ; TabKindAt translates between them.
        const TabPageKind& kind = TabPageKindOf(tab);
        if (kind.factory)
            AddTabPage(tab, kind.factory(m_wndTab), kind.caption);
    }
    EnableButtons();

    m_btnPrivateInfo->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedPrivateInfo(); });
    m_btnDepartment->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedDepartment(); });
    m_btnAdd->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedAdd(); });
    m_btnDelete->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedDelete(); });
    m_btnApply->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedApply(); });
    m_editName->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnEnChangeName(); });
    m_wndPhoto->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaint(); });
}

CUserInfoBasic::~CUserInfoBasic()
{
    // A transfer report that arrives after the page is gone must not reach it, but another page's
    // mark stays in place.
    if (g_pTransferPage == this)
        g_pTransferPage = nullptr;
    WipeMemory(m_record.szPassword, sizeof m_record.szPassword);
}

// ---- Tabs ----

bool CUserInfoBasic::AddTabPage(int tab, wxWindow* page, const wxString& caption)
{
    // The page passes into this method's hands: it is either put into the notebook or destroyed
    // here. It is refused when there is no notebook, the kind is out of range or the kind already
    // has a page. The caller must not use a page after a false result.
    if (!page)
        return false;
    if (!m_wndTab || tab < 0 || tab >= kTabCount || m_pTabPages[tab]) {
        page->Destroy();
        return false;
    }
    page->Reparent(m_wndTab);
    // In the order of the kinds, whichever kinds exist.
    size_t position = 0;
    // Counts the existing pages of lower kinds. With kinds 0 and 3 present, a page of kind 2 finds
    // one lower kind and goes in at position 1, between them.
    for (int kind = 0; kind < tab; ++kind)
        if (m_pTabPages[kind])
            ++position;
    m_pTabPages[tab] = page;
    m_wndTab->InsertPage(position, page, caption, false);
    m_wndTab->Show();
    m_pTabSpacer->Show(false);
    Layout();
    // Before the first page there is no current kind. Later additions leave the current kind as it
    // is, because inserting a page does not select it.
    if (m_nCurrentTab < 0)
        m_nCurrentTab = TabKindAt(m_wndTab->GetSelection());
    EnableButtons();
    return true;
}

// Finds the kind by comparing page pointers, since positions shift when kinds are absent. With
// only kinds 0 and 2 present, position 1 gives kind 2. The result is -1 without a notebook or for
// a position outside it.
int CUserInfoBasic::TabKindAt(int position) const
{
    if (!m_wndTab || position < 0 || position >= static_cast<int>(m_wndTab->GetPageCount()))
        return -1;
    const wxWindow* page = m_wndTab->GetPage(static_cast<size_t>(position));
    for (int kind = 0; kind < kTabCount; ++kind)
        if (m_pTabPages[kind] == page)
            return kind;
    return -1;
}

int CUserInfoBasic::GetTabCount() const
{
    return m_wndTab ? static_cast<int>(m_wndTab->GetPageCount()) : 0;
}

// Takes a notebook position, not a kind. ChangeSelection sends no page event, so the tab is loaded
// directly here; the frame's tab index and history, which OnTabSelChange updates, stay as they
// were. An invalid or already selected position does nothing.
void CUserInfoBasic::SelectTab(int index)
{
    if (!m_wndTab || index < 0 || index >= GetTabCount() || index == m_wndTab->GetSelection())
        return;
    m_wndTab->ChangeSelection(static_cast<size_t>(index));
    LoadActiveTab();
}

// Null when the kind has no page or when its page is of another class, so callers of this and the
// three similar getters have to test the result.
CUserInfoDetailTab* CUserInfoBasic::DetailTab() const
{
    return dynamic_cast<CUserInfoDetailTab*>(m_pTabPages[kTabDetails]);
}

CUserInfoFingerprintTab* CUserInfoBasic::FingerprintTab() const
{
    return dynamic_cast<CUserInfoFingerprintTab*>(m_pTabPages[kTabFingerprints]);
}

CUserInfoCardTab* CUserInfoBasic::CardTab() const
{
    return dynamic_cast<CUserInfoCardTab*>(m_pTabPages[kTabCard]);
}

CUserInfoEventTab* CUserInfoBasic::EventTab() const
{
    return dynamic_cast<CUserInfoEventTab*>(m_pTabPages[kTabEvent]);
}

// Loads the loaded user into the visible tab only; the other tabs are filled when they are
// selected. A tab can therefore still hold an earlier user, which SaveBasicInfo checks for the
// details page. The buttons are set last because they depend on the kind found here.
void CUserInfoBasic::LoadActiveTab()
{
    m_nCurrentTab = TabKindAt(m_wndTab ? m_wndTab->GetSelection() : -1);
    const int index = static_cast<int>(m_record.nUserIdn);
    switch (m_nCurrentTab) {
    case kTabDetails:
        if (CUserInfoDetailTab* details = DetailTab())
            details->LoadDetails(index, m_record);
        break;
    case kTabFingerprints:
        if (CUserInfoFingerprintTab* fingerprints = FingerprintTab())
            fingerprints->LoadUser(index);
        break;
    case kTabCard:
        if (CUserInfoCardTab* card = CardTab())
            card->LoadCards(m_record);
        break;
    case kTabEvent:
        if (CUserInfoEventTab* events = EventTab())
            events->LoadEvents(index, UserIDNumber(std::string_view(m_record.szUserID, strnlen(m_record.szUserID, 32))),
                               m_nEventDays);
        break;
    default: break;
    }
    EnableButtons();
}

void CUserInfoBasic::OnTabSelChange()
{
    CMainFrame* frame = GetMainFrame();
    const int position = m_wndTab ? m_wndTab->GetSelection() : -1;
    // The frame remembers the position, not the kind. The history entry is added after the tab has
    // loaded and been laid out.
    if (frame)
        frame->m_nTabIndex = position;
    LoadActiveTab();
    Layout();
    if (frame)
        frame->AddHistory(position);
}

// ---- Rights ----

bool CUserInfoBasic::MayModifyUsers()
{
    // Administrators and operators (All), a custom level with Modify or All;
    // managers and users only read.
    return GetAuthority(TheApp().m_pAdminPrivilegeList.get(), FEATURE_USER) >= PERMISSION_MODIFY;
}

// Has to run again whenever the current tab or the set of pages changes, as AddTabPage and
// LoadActiveTab do. "Add" and "Delete" need three things together: the right to modify, the
// Fingerprints tab in front, and a page of the expected class behind it.
void CUserInfoBasic::EnableButtons()
{
    const bool modify = MayModifyUsers();
    m_btnDepartment->Enable(modify);
    m_btnPrivateInfo->Enable(modify);
    m_btnApply->Enable(modify);
    // "Add" and "Delete" act on the Fingerprints tab.
    const bool fingers = modify && m_nCurrentTab == kTabFingerprints && FingerprintTab();
    m_btnAdd->Enable(fingers);
    m_btnDelete->Enable(fingers);
    const wxString tip = m_pTabPages[kTabFingerprints] ? wxString() : "The Fingerprints page is not available yet";
    m_btnAdd->SetToolTip(tip);
    m_btnDelete->SetToolTip(tip);
}

// ---- Loading ----

void CUserInfoBasic::ReadFields()
{
    // The department is not read back: its control is read-only, and its member changes through
    // the picker or a load.
    m_strName = m_editName->GetValue();
    m_strTelephone = m_editTelephone->GetValue();
    m_strEmail = m_editEmail->GetValue();
    m_strPassword = m_editPassword->GetValue();
    m_nLevelSelection = m_comboLevel->GetSelection();
}

// ChangeValue sends no text event, so showing a user does not run OnEnChangeName as if someone had
// typed.
void CUserInfoBasic::ShowFields()
{
    m_editName->ChangeValue(m_strName);
    m_editDepartment->ChangeValue(m_strDepartment);
    m_editTelephone->ChangeValue(m_strTelephone);
    m_editEmail->ChangeValue(m_strEmail);
    m_editPassword->ChangeValue(m_strPassword);
    m_comboLevel->SetSelection(m_nLevelSelection);
}

// Returns 1 when the user is loaded and shown, 0 for a negative number or when the basic or
// private record cannot be read. A photo that cannot be read only brings a message, and loading
// goes on. All members are reset first, so nothing of the previous user is carried over into the
// new one.
int CUserInfoBasic::LoadUser(int nUserIdn)
{
    m_strPrivateMessage.clear();
    m_strPhotoPath.clear();
    m_imgPhoto = wxImage();
    m_nDisplayDays = 0;
    m_nDisplayCount = 0;
    m_nPhotoChecksum = 0;
    m_strName.clear();
    m_strDepartment.clear();
    m_strTelephone.clear();
    m_strEmail.clear();
    m_strUserID.clear();
    m_strPassword.clear();
    m_strLoadedPassword.clear();
    m_bFocusPending = false;
    // -1 means that no department was picked since the load; SaveBasicInfo and UpdateUserTree then
    // leave the department alone.
    m_nPickedDepartment = -1;
    WipeMemory(m_record.szPassword, sizeof m_record.szPassword);
    m_record = UserBasicInfo{};
    if (nUserIdn < 0)
        return 0;

    if (OSTREL_CALL(Roster, SelectUserBasicInfo, nUserIdn, &m_record) < 0) {
        m_record = UserBasicInfo{};
        MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
        return 0;
    }
    // Set from the argument, because the tabs, the photo dialog and the saves take the user number
    // from the record.
    m_record.nUserIdn = static_cast<uint32_t>(nUserIdn);

    m_strName = RecordText(m_record.szName);
    m_strTelephone = RecordText(m_record.szTelephone);
    m_strEmail = RecordText(m_record.szEmail);
    if (m_record.nDepartmentIdn > 0)
        m_strDepartment = RecordText(m_record.szDepartment);
    m_strUserID = RecordText(m_record.szUserID);
    m_strPassword = RecordText(m_record.szPassword);
    // A password the server keeps only as its digest is never shown; the mask says one is set.
    if (m_strPassword.empty() && !IsZero(m_record.bPasswordDigest))
        m_strPassword = kPasswordMask;
    // Keeps the text as it was shown. SaveBasicInfo compares against it to tell an untouched mask
    // from a password someone typed.
    m_strLoadedPassword = m_strPassword;

    // A level that matches no entry shows as the first one.
    m_nLevelSelection = 0;
    for (unsigned i = 0; i < m_comboLevel->GetCount(); ++i)
        if (reinterpret_cast<intptr_t>(m_comboLevel->GetClientData(i)) == m_record.nLevel)
            m_nLevelSelection = static_cast<int>(i);

    // The photo: the largest the photo dialog takes, so it is always read whole.
    std::vector<uint8_t> photo(static_cast<size_t>(kMaxUserPhotoBytes));
    int length = 0;
    if (OSTREL_CALL(Roster, SelectUserImageInfo, nUserIdn, photo.data(), kMaxUserPhotoBytes, &length) < 0) {
        MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
    } else if (length > 0) {
        // User 42 gets "0000000042_temp.png". The fixed width of ten digits holds the largest
        // 32-bit number, so two users never share a name. The path stays empty when the server
        // sends no bytes, which the page reads as "no photo".
        const std::string name = wxString::Format("%010u_temp.png", static_cast<unsigned>(nUserIdn)).utf8_string();
        m_strPhotoPath = ostrel::shell::WriteTempImageFile(name, photo.data(), static_cast<size_t>(length));
    }
    LoadPhotoImage();

    PrivateInfoRecord info{};
    if (OSTREL_CALL(Roster, SelectUserPrivateInfo, nUserIdn, &info) < 0) {
        MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
        return 0;
    }
    m_nDisplayDays = info.nDisplayDays;
    m_nDisplayCount = info.nDisplayCount;
    m_strPrivateMessage = RecordText(info.szMessage);
    m_nPhotoChecksum = info.nPhotoChecksum;

    // The tab takes its data from m_record, so it can load only after the record is filled.
    LoadActiveTab();
    EnableButtons();
    // The focus moves in the next paint, not here; the refresh below brings that paint about.
    m_bFocusPending = true;
    ShowFields();
    m_wndPhoto->Refresh();
    return 1;
}

// Reads the picture behind m_strPhotoPath again, after a load and after the photo dialog. The old
// image is dropped first, so an empty path or an unreadable file leaves an invalid image, which
// OnPaint tests.
void CUserInfoBasic::LoadPhotoImage()
{
    m_imgPhoto = wxImage();
    if (m_strPhotoPath.empty())
        return;
    // A file that is no picture shows as no photo, without a message.
    wxLogNull quiet;
    m_imgPhoto.LoadFile(wxString::FromUTF8(m_strPhotoPath), wxBITMAP_TYPE_ANY);
}

void CUserInfoBasic::OnPaint()
{
    // A paint handler has to create this object even if it draws nothing; on Windows the area
    // would otherwise stay marked as dirty and paint again without end.
    wxPaintDC dc(m_wndPhoto);
    const wxSize size = m_wndPhoto->GetClientSize();
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    // Three cases: a readable photo is stretched over the whole area without keeping its
    // proportions, a file that is no picture leaves the area white, and no path at all shows the
    // placeholder in the middle at its own size.
    if (!m_strPhotoPath.empty()) {
        if (m_imgPhoto.IsOk() && size.x > 0 && size.y > 0)
            dc.DrawBitmap(wxBitmap(m_imgPhoto.Scale(size.x, size.y, wxIMAGE_QUALITY_BICUBIC)), 0, 0);
    } else {
        const wxBitmap empty = ostrel::ui::LoadEmbeddedBitmap("photo_empty.png");
        if (empty.IsOk())
            dc.DrawBitmap(empty, (size.x - empty.GetWidth()) / 2, (size.y - empty.GetHeight()) / 2, true);
    }
    if (m_bFocusPending) {
        // Cleared before the focus moves, so that one load moves it once. Later repaints must not
        // pull the cursor out of the field being edited.
        m_bFocusPending = false;
        m_editName->SetFocus();
    }
}

// Cuts typed or pasted names to kNameMax characters. ChangeValue sends no new text event, so the
// handler does not call itself. Replacing the text loses the cursor position, so the cursor is put
// at the end.
void CUserInfoBasic::OnEnChangeName()
{
    const wxString name = m_editName->GetValue();
    if (name.length() <= static_cast<size_t>(kNameMax))
        return;
    m_editName->ChangeValue(name.Left(kNameMax));
    m_editName->SetInsertionPointEnd();
}

// ---- Department, private information, fingers ----

void CUserInfoBasic::OnBnClickedDepartment()
{
    // ShowFields below writes all members back into the controls. Without reading them first,
    // anything typed since the load would be lost.
    ReadFields();
    CSelectUserTreeDlg picker(CSelectUserTreeDlg::kModeDepartments, this);
    picker.ShowModal();
    m_nPickedDepartment = picker.m_nSelectedID;
    if (m_nPickedDepartment >= 0)
        m_strDepartment = picker.GetDepartmentName(m_nPickedDepartment);
    ShowFields();
}

// The dialog works on copies, so leaving it by anything but OK changes nothing here. After OK the
// values go to the server at once, without waiting for "Apply".
void CUserInfoBasic::OnBnClickedPrivateInfo()
{
    CSetupUserPhotoDlg dialog(this);
    dialog.m_nUserIdn = static_cast<int>(m_record.nUserIdn);
    dialog.m_strUserID = m_strUserID;
    dialog.m_strName = m_strName;
    dialog.m_strDepartment = m_strDepartment;
    dialog.m_strMessage = m_strPrivateMessage;
    dialog.m_nDisplayDays = m_nDisplayDays;
    dialog.m_nDisplayCount = m_nDisplayCount;
    dialog.m_nPhotoChecksum = m_nPhotoChecksum;
    dialog.m_strPhotoPath = m_strPhotoPath;
    if (dialog.ShowModal() != wxID_OK)
        return;
    m_strPrivateMessage = dialog.m_strMessage;
    m_nDisplayDays = dialog.m_nDisplayDays;
    m_nDisplayCount = dialog.m_nDisplayCount;
    m_strPhotoPath = dialog.m_strPhotoPath;
    m_nPhotoChecksum = dialog.m_nPhotoChecksum;
    SavePrivateInfoAndPhoto();
    LoadPhotoImage();
    m_wndPhoto->Refresh();
}

// The button is enabled only on the Fingerprints tab, and the tab is tested here again, so a
// direct call on another tab does nothing. OnBnClickedDelete follows the same rule.
void CUserInfoBasic::OnBnClickedAdd()
{
    if (m_nCurrentTab == kTabFingerprints)
        if (CUserInfoFingerprintTab* fingerprints = FingerprintTab())
            fingerprints->AddFinger();
}

void CUserInfoBasic::OnBnClickedDelete()
{
    if (m_nCurrentTab == kTabFingerprints)
        if (CUserInfoFingerprintTab* fingerprints = FingerprintTab())
            fingerprints->DeleteFinger();
}

// Saves in two steps: first the private record, then the photo. If the server refuses the record,
// the photo is left as it was. With an empty photo path the stored photo is deleted; otherwise the
// file is read whole and sent.
void CUserInfoBasic::SavePrivateInfoAndPhoto()
{
    const int index = static_cast<int>(m_record.nUserIdn);
    PrivateInfoRecord info{};
    // The size is that of the target, so the record's field must be at least as long.
    std::memcpy(info.szUserID, m_record.szUserID, sizeof info.szUserID);
    CopyRecordText(info.szDepartment, std::string_view(m_record.szDepartment, strnlen(m_record.szDepartment, 64)));
    CopyRecordText(info.szMessage, m_strPrivateMessage.utf8_string());
    info.bPhoto = m_strPhotoPath.empty() ? 0 : 1;
    info.nDisplayDays = m_nDisplayDays;
    info.nDisplayCount = m_nDisplayCount;
    info.nPhotoChecksum = m_nPhotoChecksum;
    if (int result = OSTREL_CALL(Roster, UpdateUserPrivateInfo, index, &info); result < 0) {
        MessageBox(LoadString(IDS_FAIL_TO_SAVE) + "\r\n." + LoadString(GetErrorMessageID(result)),
                   wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    if (m_strPhotoPath.empty()) {
        if (int result = OSTREL_CALL(Roster, DeleteUserImageInfo, index); result < 0)
            MessageBox(SaveFailureText(result), wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    // Opened at its end, so that the position gives the size: 5000 for a file of 5000 bytes. A
    // failed position of -1 counts as 0. The read further down has to go back to the start first.
    std::ifstream file(m_strPhotoPath, std::ios::binary | std::ios::ate);
    if (!file)
        return;
    const std::streamoff size = std::max<std::streamoff>(file.tellg(), 0);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    file.seekg(0);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A short read sends nothing, so half a picture never replaces the stored photo.
    if (file.gcount() != size) {
        MessageBox("File Read Fail", wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    // The server refuses what is no photo it keeps (an empty file, one above its limit).
    if (int result = OSTREL_CALL(Roster, UpdateUserImageInfo, index, bytes.data(),
                                 static_cast<int>(std::min<std::streamoff>(size, INT32_MAX)));
        result < 0)
        MessageBox(SaveFailureText(result), wxOK | wxICON_EXCLAMATION, this);
}

// ---- Apply ----

bool CUserInfoBasic::SaveBasicInfo()
{
    // Moves the edits into m_record and sends it; true only when the server has accepted the
    // record. Wrong input ends the method before the server is called, with a message to the
    // operator.
    ReadFields();
    const int index = static_cast<int>(m_record.nUserIdn);
    // Kept because the details page may overwrite the record's ID below; a refused ID is put back
    // from this number.
    const uint32_t idBefore = UserIDNumber(std::string_view(m_record.szUserID, strnlen(m_record.szUserID, 32)));
    CopyRecordText(m_record.szName, m_strName.utf8_string());
    CopyRecordText(m_record.szTelephone, m_strTelephone.utf8_string());
    CopyRecordText(m_record.szEmail, m_strEmail.utf8_string());

    // An empty password is allowed and means none. One to three characters are refused; the
    // control itself limits the upper end to kPasswordMax.
    const size_t passwordLength = m_strPassword.length();
    if (passwordLength >= 1 && passwordLength <= 3) {
        MessageBox("Password should be 4 to 16 characters", wxOK | wxICON_EXCLAMATION, this);
        m_editPassword->SetFocus();
        return false;
    }
    // Both sides have to be the mask: then the operator left it as loaded. The same characters
    // typed for a user who was not loaded with the mask count as a real password.
    if (m_strPassword == kPasswordMask && m_strLoadedPassword == kPasswordMask) {
        MessageBox("This password is only for Vimra, the other terminals password will be blank.\r\n"
                   "To apply to all devices, enter a new password!",
                   wxOK | wxICON_INFORMATION, this);
        // An empty text keeps the digest the server has.
        std::memset(m_record.szPassword, 0, sizeof m_record.szPassword);
    } else {
        CopyRecordText(m_record.szPassword, m_strPassword.utf8_string());
        // The length is taken from the record after the copy, so the digest covers the stored
        // UTF-8 bytes and not the number of characters typed. With a length of zero the digest is
        // cleared, which removes the password.
        const size_t length = strnlen(m_record.szPassword, sizeof m_record.szPassword);
        if (length > 0)
            MakeSaltedDigest(static_cast<int>(length), m_record.szPassword, m_record.bPasswordDigest);
        else
            std::memset(m_record.bPasswordDigest, 0, sizeof m_record.bPasswordDigest);
    }

    // Without a selection the record keeps the level it was loaded with.
    if (m_nLevelSelection >= 0)
        m_record.nLevel = static_cast<int32_t>(
            reinterpret_cast<intptr_t>(m_comboLevel->GetClientData(static_cast<unsigned>(m_nLevelSelection))));

    CUserInfoDetailTab* details = DetailTab();
    // The details page loads only when it is selected, so it may be empty or hold an earlier user.
    // Its ID, dates and authentication mode are taken only when its user number matches; otherwise
    // the record keeps the loaded ones.
    const bool detailsHoldUser = details && details->GetDetailValues().nCurrentUser == index;
    if (detailsHoldUser) {
        const CUserInfoDetailTab::Values values = details->GetDetailValues();
        m_strUserID = wxString::Format("%u", values.nUserID);
        CopyRecordText(m_record.szUserID, m_strUserID.utf8_string());
        wxDateTime start = values.startDate;
        wxDateTime expiry = values.expiryDate;
        // Validity runs from midnight of the start day to the full hour chosen for the expiry day:
        // hour 18 gives 18:00:00. An hour outside 0 to 23 makes the whole expiry date invalid.
        if (start.IsValid())
            start.ResetTime();
        if (expiry.IsValid() && values.nExpiryHour >= 0 && values.nExpiryHour <= 23)
            expiry.SetHour(static_cast<wxDateTime::wxDateTime_t>(values.nExpiryHour)).SetMinute(0).SetSecond(0);
        else
            expiry = wxDateTime();
        const int32_t startTime = DateTimeToTime(start);
        const int32_t expiryTime = DateTimeToTime(expiry);
        if (expiryTime < startTime) {
            // The record is not sent on this path, so the password text has to be wiped here
            // instead of after the call.
            WipeMemory(m_record.szPassword, sizeof m_record.szPassword);
            MessageBox("Expiry date must be later than issued date", wxOK | wxICON_EXCLAMATION, this);
            return false;
        }
        // The order of the two times is checked before this; the record takes both in local time.
        m_record.nStartTime = UtcToLocalTime(startTime);
        m_record.nExpiryTime = UtcToLocalTime(expiryTime);
        m_record.nAuthMode = values.nAuthMode;
    }

    // Number and name change together, and only after a pick, so that the record never pairs one
    // department's number with another's name.
    if (m_nPickedDepartment >= 0) {
        m_record.nDepartmentIdn = m_nPickedDepartment;
        CopyRecordText(m_record.szDepartment, m_strDepartment.utf8_string());
    }

    const int result = OSTREL_CALL(Roster, UpdateUserBasicInfo, index, &m_record);
    // The server keeps the digest alone; nothing keeps the text.
    WipeMemory(m_record.szPassword, sizeof m_record.szPassword);
    // The server found the ID in use. If it came from the details page, the old one goes back into
    // the member, the record and the page: a change from 12 to a taken 15 shows 12 again.
    if (result == kUserIDTakenOnUpdate) {
        MessageBoxId(IDS_SAME_ID_EXISTS, wxOK | wxICON_EXCLAMATION, this);
        if (detailsHoldUser) {
            m_strUserID = wxString::Format("%u", idBefore);
            CopyRecordText(m_record.szUserID, m_strUserID.utf8_string());
            details->SetUserID(idBefore);
        }
        return false;
    }
    if (result < 0) {
        MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_EXCLAMATION, this);
        return false;
    }
    // Logged only after success, and after the password text has been wiped, so the text is not
    // part of the entry. The copy takes as many bytes as the log field holds.
    AccessLogInfo audit{};
    std::memcpy(audit.abUserInfo, &m_record, sizeof audit.abUserInfo);
    WriteAccessLog(audit, "user", "modify");
    return true;
}

// Fills the entry from the server, or from the console's own user cache if the server does not
// answer with one. False means neither has the user; OnBnClickedApply then leaves the list row
// alone. The copy relies on UserBasicInfo beginning with the layout of UserCacheEntry.
bool CUserInfoBasic::StoredBasic(int nUserIdn, UserCacheEntry& basic) const
{
    UserBasicInfo stored{};
    if (OSTREL_CALL(Roster, SelectUserBasicInfo, nUserIdn, &stored) >= 0) {
        stored.nUserIdn = static_cast<uint32_t>(nUserIdn);
        std::memcpy(&basic, &stored, sizeof basic);
        return true;
    }
    // What the console knew of the user before.
    return TheApp().GetUserListEntry(static_cast<uint32_t>(nUserIdn), &basic);
}

// Saves the basic record first, then lets each existing tab save its own part, whatever the basic
// save returned. The user list is updated next. The readers, the tree and the selection follow
// only when the basic record was accepted.
void CUserInfoBasic::OnBnClickedApply()
{
    const bool saved = SaveBasicInfo();
    const int index = static_cast<int>(m_record.nUserIdn);

    // The list and the cache get the record as the server now has it: the
    // saved one, or after a refused save the stored one (never the refused one).
    UserListItem row{};
    bool known = true;
    if (saved)
        std::memcpy(&row.basic, &m_record, sizeof row.basic);
    else
        known = StoredBasic(index, row.basic);

    if (CUserInfoDetailTab* details = DetailTab())
        details->SaveDetails(index);
    if (CUserInfoFingerprintTab* fingerprints = FingerprintTab())
        fingerprints->SaveFingerprints(index);
    int cardChanged = 0;
    // The card page also gets the row, so this call has to come after the basic part is filled in
    // and before the row goes to the list.
    if (CUserInfoCardTab* card = CardTab())
        cardChanged = card->SaveCards(index, row) ? 1 : 0;

    CMainFrame* frame = GetMainFrame();
    auto* list = frame ? dynamic_cast<CUserListView*>(frame->GetView(ostrel::shell::kPageUserList)) : nullptr;
    if (list && known)
        list->UpdateUser(static_cast<uint32_t>(index), cardChanged, row);
    // What the server refused goes to no reader and no tree; the page keeps
    // the operator's input to correct it.
    if (!saved)
        return;

    // A transfer mode of zero leaves the readers untouched by "Apply".
    if (IniTextToInt(ReadIniString(ini::kOption, "TransferMode")) != 0)
        TransferUserToDevices(index);
    UpdateUserTree(index);
    if (frame) {
        // Marks the selection as loading just while the frame shows it again, and takes the mark
        // off right after.
        TheApp().m_bSelectionLoading = 1;
        frame->ShowUserSelection();
        TheApp().m_bSelectionLoading = 0;
    }
}

// Acts only when the tree's selected item is this user; otherwise the tree stays as it is. A
// changed name is renamed in place. A picked department moves the item: the old one is deleted and
// a new one is added under the department.
void CUserInfoBasic::UpdateUserTree(int nUserIdn)
{
    CMainFrame* frame = GetMainFrame();
    CPSMainTreeCtrl* tree = frame ? frame->m_pUserTree : nullptr;
    if (!tree)
        return;
    const wxTreeItemId item = frame->m_hSelectedItem;
    TreeItemData* record = frame->GetTreeItemData(item);
    if (!record || record->nType != TREE_USER || record->nItemID != static_cast<uint32_t>(nUserIdn))
        return;
    if (tree->GetItemText(item) != m_strName)
        tree->RenameTreeItem(record, m_strName);
    if (m_nPickedDepartment < 0)
        return;
    record->nParentID = static_cast<uint32_t>(m_nPickedDepartment);
    const TreeItemData* department = frame->FindTreeItemData(TREE_DEPARTMENT, record->nParentID);
    const wxTreeItemId departmentItem = department ? wxTreeItemId(department->hTreeItem) : wxTreeItemId();
    if (!departmentItem.IsOk())
        return;
    // Users directly under department 0 have depth 0; under another department they lie one
    // deeper, so a department of depth 2 gives 3.
    record->nDepth = department->nItemID == 0 ? 0 : department->nDepth + 1;
    tree->Delete(item);
    const wxTreeItemId moved = tree->AppendItem(departmentItem, wxString::FromUTF8(record->szName), kUserImage,
                                                kUserImage);
    // The same record goes on to serve the new item. Its handle still names the deleted item, so
    // it has to be replaced before anything looks the user up through it.
    tree->SetItemRecord(moved, record);
    record->hTreeItem = moved.GetID();
    tree->SortChildren(departmentItem);
    tree->Expand(departmentItem);
    tree->SelectTreeItem(moved);
}

// ---- Access group and transfer ----

void CUserInfoBasic::SetUserAccessGroup(UserListItem& row)
{
    // Sends a list with a single entry, the default group from the settings. The row takes the
    // group only after the server has accepted it, so the list does not show a group that was
    // refused.
    CObLinkedList groups;
    UserACInfo group{};
    group.nKind = kUserAccessKindGroup;
    group.nGroupIdn = m_nDefaultACGroup;
    AddRecordCopy(groups, group);
    if (OSTREL_CALL(Roster, UpdateUserACInfo, static_cast<int>(m_record.nUserIdn), &groups) < 0) {
        MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
        return;
    }
    row.nAccessGroup[0] = static_cast<uint16_t>(m_nDefaultACGroup);
}

void CUserInfoBasic::TransferUserToDevices(int nUserIdn)
{
    CPalisarApp& app = TheApp();
    // Held by pointer so that the busy cursor can end before the error box opens, not only at the
    // end of the method.
    auto busy = std::make_unique<wxBusyCursor>();
    // Every reader of the device list but virtual USB ones, and of the readers
    // attached to a PC only this PC's own.
    CObLinkedList devices(false);
    if (app.m_pDeviceList)
        for (DeviceListItem* device : app.m_pDeviceList->Items<DeviceListItem>()) {
            if (device->nConnType == CONN_VIRTUAL_USB)
                continue;
            if (device->bDirect && !app.IsLocalReader(device->nDeviceID))
                continue;
            devices.AddTail(device);
        }
    // Control of the chosen readers is switched off before the transfer. OnUserTransferResult
    // switches each one on again as its report arrives; if the call as a whole fails, the branch
    // below does so for all of them.
    EnableDeviceListControl(&devices, 0);
    // Set just for the length of the call; outside it the callback finds null and ignores the
    // report.
    g_pTransferPage = this;
    const int result = OSTREL_CALL(Roster, SetUserToDevice, nUserIdn, &devices, app.m_bTemplateEncryption ? 1 : 0,
                                   app.m_WorkKeyA, &OnUserTransferProgress);
    g_pTransferPage = nullptr;
    if (result < 0) {
        EnableDeviceListControl(&devices, 1);
        busy.reset();
        MessageBox(wxString::Format("SetUserToDevice Fail (Error Code : %d)", result), wxOK | wxICON_ERROR, this);
    }
}

// Handles the report of one reader. An unknown reader is ignored, and a result of 0 or more ends
// here. After a failure the operator is asked, and "Retry" does not send again at once: it stores
// an update entry for this user and reader on the server.
int CUserInfoBasic::OnUserTransferResult(const UserDeviceProgress& progress)
{
    DeviceListItem* device = TheApp().FindDevice(progress.nDeviceID);
    if (!device)
        return 0;
    // The reader's control goes back on (the gate leaves the models without one alone).
    EnableDeviceControl(device, 1);
    if (progress.nResult >= 0)
        return 0;
    char userID[32] = {};
    if (int read = OSTREL_CALL(Roster, SelectUserID, static_cast<int>(progress.nUserIdn), userID); read < 0)
        return read;
    const wxString text = wxString::Format("Fail to transfer User[ID:%s] to device[ID:%u]",
                                           wxString::FromUTF8(userID, strnlen(userID, sizeof userID)),
                                           DisplayDeviceID(progress.nDeviceID));
    // The transfer that leads here shows the busy cursor; it is suspended so the question has a
    // normal pointer, and comes back on return.
    wxBusyCursorSuspender question;
    if (MessageBox(text, ostrel::ui::BoxButtons::RetryCancel, wxICON_ERROR, this) != wxID_RETRY)
        return 0;
    // The server keeps the update for the reader.
    UserDeviceUpdateInfo update{progress.nUserIdn, progress.nDeviceID, 0};
    if (OSTREL_CALL(Roster, InsertUserDeviceUpdateInfo, &update) < 0)
        MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
    return 0;
}

// Has to run before a page is built, since the constructor reads the table once and existing pages
// do not change. Registering a kind again replaces its earlier entry; a kind out of range is
// ignored.
void RegisterUserTabPage(int tab, const wxString& caption, UserTabPageFactory factory)
{
    if (tab < 0 || tab >= CUserInfoBasic::kTabCount)
        return;
    TabPageKindOf(tab) = TabPageKind{caption, std::move(factory)};
}

// Pages built after this have no tabs until kinds are registered again; existing pages keep
// theirs.
void ClearUserTabPages()
{
    for (int tab = 0; tab < CUserInfoBasic::kTabCount; ++tab)
        TabPageKindOf(tab) = TabPageKind{};
}

// Registers only a way to build the page; the page itself is created when the function is called,
// as a child of the given window, which then destroys it.
void RegisterUserBasicView()
{
    ostrel::shell::RegisterFrameView(ostrel::shell::kPageUserBasic,
                                     [](wxWindow* parent) -> wxWindow* { return new CUserInfoBasic(parent); });
}

/*
 * Shows the users stored on a chosen device, colours each by how it compares with the server's
 * copy, and lets the operator receive, delete or export them. Choosing a device reads its headers
 * into m_deviceUsers; m_headerList and m_rows then refer to them by index, so that buffer must
 * stay put while either is in use. The first page is compared on a worker thread that posts its
 * rows to the UI thread, while a page turn or filter change is compared on the UI thread itself,
 * both through CompareDeviceUser. Handlers that would disturb the shared headers return early
 * while the worker is busy. Device calls sit between EnableDeviceControl(device, 0) and
 * EnableDeviceControl(device, 1).
 */
#include "users/TaskReceiveUserData.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_set>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/ffile.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "app/CheckSync.h"
#include "app/PalisarApp.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/FaceTemplates.h"
#include "app/core/ManagerHub.h"
#include "app/core/ResultCodes.h"
#include "app/core/UserCompare.h"
#include "app/records/DeviceTreeRoot.h"
#include "app/records/ops/FleetOps.h"
#include "app/records/ops/RosterOps.h"
#include "platform/ui/MessageBox.h"
#include "shell/MainFrame.h"
#include "shell/TreeCtrls.h"
#include "users/DeviceUserText.h"
#include "users/TaskResultReceive.h"
#include "app/core/CsvWrite.h"

using ostrel::ui::LoadString;
using ostrel::ui::MessageBox;
using ostrel::ui::MessageBoxId;

namespace {

constexpr int IDS_DEVICE = 25;
constexpr int IDS_NO_SELECTED_DATA = 10542;
constexpr int IDS_TRANSFERING_SUCCESS = 10547;
constexpr int IDS_FAIL_TO_DELETE_FROM_DEVICE = 10740;
constexpr int IDS_FAIL_TO_RECEIVE = 10772;
constexpr int IDS_CANCELED = 25035;
constexpr int kRootImage = 8;
// Doubles as the key by which OpenManageUsersInDevice finds a dialog that is already open, so
// giving the window another caption would break that search.
constexpr char kTitle[] = "Select Target Device";
// Rows the worker hands over at a time.
constexpr size_t kRowBatch = 256;

const wxColour kWhite(255, 255, 255);
const wxColour kBlack(0, 0, 0);
const wxColour kGreen(0, 128, 0);
const wxColour kRed(255, 0, 0);
const wxColour kYellow(255, 255, 0);
const wxColour kBlue(0, 0, 255);

// The array size bounds the scan, so a field filled to its last byte without a terminator is still
// read correctly. The view points into the record and must not outlive it.
template <size_t N>
std::string_view Text(const char (&field)[N])
{
    return std::string_view(field, strnlen(field, N));
}

wxString FromText(std::string_view text)
{
    // FromUTF8 gives an empty string when the bytes are not valid UTF-8, so such a text shows as
    // blank.
    return wxString::FromUTF8(text.data(), text.size());
}

uint32_t ShownID(uint32_t nDeviceID)
{
    // Keeps the low 24 bits for display: 0x02000005 is shown as 5. Device calls and lookups still
    // use the full ID.
    return nDeviceID & 0xFFFFFF;
}

int UserRight()
{
    return GetAuthority(TheApp().m_pAdminPrivilegeList.get(), FEATURE_USER);
}

// Why the basic parts of two copies differ, in the order the comparison
// looks at them.
int BasicDifference(int nModel, const UserHeaderInfo& server, const UserHeaderInfo& device)
{
    // The digests are compared rather than the password fields themselves. For the four models
    // named below a mismatch is not reported, and the search goes on with the dates and levels.
    uint8_t a[32], b[32];
    UserPasswordDigest(server, a);
    UserPasswordDigest(device, b);
    const bool samePassword = std::memcmp(a, b, sizeof a) == 0;
    if (nModel != MODEL_ORVEX && nModel != MODEL_WENLO && nModel != MODEL_YARROW && nModel != MODEL_RUNDO &&
        !samePassword)
        return DIFF_PASSWORD;
    if (server.nStartTime != device.nStartTime)
        return DIFF_START_DATE;
    if (server.nLevel != device.nLevel)
        return DIFF_ADMIN_LEVEL;
    if (server.nAuthMode != device.nAuthMode)
        return DIFF_AUTH_MODE;
    // Nothing is compared here: the expiry date is named by elimination. That holds only because
    // the caller has already found that the basic parts differ.
    return DIFF_EXPIRE_DATE;
}

int CardDifference(const UserHeaderInfo& server, const UserHeaderInfo& device)
{
    // A server user without a card counts as card "0", so an empty server field and "0" on the
    // device are the same card.
    std::string_view card = Text(server.szCardID);
    if (card.empty())
        card = "0";
    // When the card numbers agree, the custom ID is named without being compared, since the caller
    // already knows that the card parts differ.
    return card != Text(device.szCardID) ? DIFF_CARD_ID : DIFF_CARD_CUSTOM_ID;
}

int FingerDifference(const UserHeaderInfo& server, const UserHeaderInfo& device)
{
    // The order decides which reason is shown when several parts differ: with both the count and
    // the duress fingers changed, only the count is named. DIFF_INDEX at the end is again reached
    // by elimination.
    if (server.nFingerCount != device.nFingerCount)
        return DIFF_TEMPLATE_NUM;
    if (server.nDuressFingers != device.nDuressFingers)
        return DIFF_DURESS;
    if (server.nSecurityLevel != device.nSecurityLevel)
        return DIFF_SECURITY_LEVEL;
    if (std::memcmp(server.nFingerChecksum, device.nFingerChecksum, sizeof server.nFingerChecksum) != 0)
        return DIFF_CHECKSUM;
    return DIFF_INDEX;
}

// The Vimra faces of the two copies: their count, then every face's value.
int VimraFaceCompare(const UserHeaderInfo& server, const UserHeaderInfo& device, int* pReason)
{
    // Differing counts settle the matter at once, so the loop below can use the server's count for
    // both copies.
    if (server.nVimraFaceCount != device.nVimraFaceCount) {
        *pReason = DIFF_FACE_TYPE;
        return DEVICE_USER_DIFFERENT;
    }
    // The limit of 5 caps the index whatever count the records carry. Two copies with no faces
    // skip the loop and are the same.
    for (int face = 0; face < server.nVimraFaceCount && face < 5; ++face)
        if (server.nVimraFaceValue[face] != device.nVimraFaceValue[face]) {
            *pReason = DIFF_CHECKSUM2;
            return DEVICE_USER_DIFFERENT;
        }
    return DEVICE_USER_SAME;
}

} // namespace

// The list is virtual: it stores no texts or colours and asks for them when it paints. After each
// change to the owner's m_rows the item count must be set again, or the list would ask for the
// wrong rows.
CUserRowList::CUserRowList(CTaskReceiveUserData* pOwner, wxWindow* parent)
    : wxListCtrl(parent, CTaskReceiveUserData::IDC_LIST_USERS, wxDefaultPosition, wxDefaultSize,
                 wxLC_REPORT | wxLC_VIRTUAL | wxLC_HRULES | wxLC_VRULES | wxBORDER_THEME),
      m_pOwner(pOwner)
{
}

wxString CUserRowList::OnGetItemText(long item, long column) const
{
    // All cells of the row are built for each single cell asked for, which keeps the column order
    // in one place, RowTexts. An unknown row or column gives an empty cell.
    const std::vector<wxString> texts = m_pOwner->RowTexts(item);
    return column >= 0 && column < static_cast<long>(texts.size()) ? texts[static_cast<size_t>(column)] : wxString();
}

// Hands out the address of one member that the next call overwrites, so the result is good only
// until another row is asked for. A null result means the default look.
wxItemAttr* CUserRowList::OnGetItemAttr(long item) const
{
    if (item < 0 || item >= static_cast<long>(m_pOwner->m_rows.size()))
        return nullptr;
    switch (m_pOwner->m_rows[static_cast<size_t>(item)].nResult) {
    case DEVICE_USER_NEW: m_attr = wxItemAttr(kWhite, kGreen, wxNullFont); break;
    case DEVICE_USER_DIFFERENT: m_attr = wxItemAttr(kWhite, kRed, wxNullFont); break;
    // Only the "same" rows change when the list is recoloured after a delete: their text turns
    // from black to blue, and the other results keep their colours.
    case DEVICE_USER_SAME: m_attr = wxItemAttr(m_bRecoloured ? kBlue : kBlack, kYellow, wxNullFont); break;
    default: m_attr = wxItemAttr(kBlack, kWhite, wxNullFont); break;
    }
    return &m_attr;
}

// ---- Texts ----

wxString CTaskReceiveUserData::GetDifferenceText(int nReason)
{
    // The order is tied to the DIFF_ values, because reason n picks entry n - 1: reason 1 gives
    // "Start Date" and reason 18 "Face Type". A new reason has to be added at its matching place.
    static const char* const kCaptions[] = {
        "Start Date", "Admin Level", "Auth Mode", "Expire Date", "Password",     "Password2",
        "Access Group", "Bypass",   "Card ID",   "Card Custom ID", "Checksum", "Index",
        "Template Num", "Duress",   "Security Level", "Checksum2", "Face Num", "Face Type",
    };
    // Reason 0 stands for "no difference" and falls out here along with anything beyond the table.
    if (nReason < 1 || nReason > static_cast<int>(std::size(kCaptions)))
        return wxString();
    return kCaptions[nReason - 1];
}

wxString CTaskReceiveUserData::GetSecurityLevelText(int nLevel)
{
    // From 261 to 265 each step is ten times stricter, from one in 1,000 to one in 10,000,000. Any
    // other value leaves the cell blank.
    switch (nLevel) {
    case 260: return "Device Default";
    case 261: return "Lowest (1/1,000)";
    case 262: return "Low (1/10,000)";
    case 263: return "Norma l(1/100,000)";
    case 264: return "High  (1/1,000,000)";
    case 265: return "Highest (1/10,000,000)";
    default: return wxString();
    }
}

wxString CTaskReceiveUserData::GetResultText(int nResult)
{
    // A new user gets no text in the "Check" column and is told apart by its green row alone.
    switch (nResult) {
    case DEVICE_USER_DIFFERENT: return "Different";
    case DEVICE_USER_SAME: return "Same";
    default: return wxString();
    }
}

int CTaskReceiveUserData::PageCount(int nUserCount)
{
    // A full last page must not add an empty one: exactly kPageUsers users make 1 page and one
    // more makes 2. No users still make 1 page, so the page text reads "1 /1".
    const int pages = nUserCount / kPageUsers;
    return nUserCount > 0 && nUserCount % kPageUsers == 0 ? pages : pages + 1;
}

std::vector<wxString> CTaskReceiveUserData::RowTexts(long row) const
{
    // The control may still ask for a row that has just left m_rows, and an empty result makes
    // OnGetItemText return a blank.
    if (row < 0 || row >= static_cast<long>(m_rows.size()))
        return {};
    const Row& r = m_rows[static_cast<size_t>(row)];
    const UserHeaderInfo& header = m_deviceUsers[static_cast<size_t>(r.nHeader)];
    // Counts the set bits among the low ten of nDuressFingers, one for each finger. With 3 fingers
    // and a mask of 0x005 the cell reads "3 (2)"; without any fingers the mask is ignored and the
    // second number is 0.
    int fingers = 0;
    if (header.nFingerCount >= 1)
        for (int bit = 0; bit < 10; ++bit)
            fingers += (header.nDuressFingers >> bit) & 1;
    // The order of these four texts must match the columns appended in OnInitDialog, for the list
    // as well as for the CSV file.
    return {FromText(Text(header.szUserID)),
            wxString::Format("%d (%d)", header.nFingerCount, fingers),
            GetSecurityLevelText(header.nSecurityLevel), GetResultText(r.nResult)};
}

// ---- Building ----

CTaskReceiveUserData::CTaskReceiveUserData(wxWindow* pParent, bool bModeless)
    : wxDialog(pParent, wxID_ANY, kTitle, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_listDepartments(true),
      m_pRootRecord(MakeAllDevicesRootItem()),
      m_bModeless(bModeless)
{
    m_treeDevice = new CPSDeviceTreeCtrl(this, DEVICE_FILTER_NOT_RF, IDC_TREE_DEVICE,
                                         wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxBORDER_THEME);
    m_treeDevice->SetMinSize(FromDIP(wxSize(200, 360)));

    auto* usersBox = new wxStaticBoxSizer(wxVERTICAL, this, "Users in Device");
    wxStaticBox* box = usersBox->GetStaticBox();
    m_listUsers = new CUserRowList(this, box);
    m_listUsers->SetMinSize(FromDIP(wxSize(600, 300)));
    usersBox->Add(m_listUsers, 1, wxEXPAND | wxALL, 5);

    // The legend of the row colours.
    auto* legend = new wxBoxSizer(wxHORIZONTAL);
    const auto swatch = [&](const wxColour& colour, const char* caption) {
        auto* sample = new wxPanel(box, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(24, 14)), wxBORDER_SIMPLE);
        sample->SetBackgroundColour(colour);
        legend->Add(sample, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        legend->Add(new wxStaticText(box, wxID_ANY, caption), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 16);
    };
    swatch(kYellow, "Same Users");
    swatch(kRed, "Different Users");
    swatch(kGreen, "New User");
    legend->AddStretchSpacer();
    m_checkHideSame = new wxCheckBox(box, IDC_CHECK_HIDE_SAME, "Hide Same Users");
    legend->Add(m_checkHideSame, 0, wxALIGN_CENTER_VERTICAL);
    usersBox->Add(legend, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    // The device's counts and the page.
    auto* counts = new wxBoxSizer(wxHORIZONTAL);
    const auto label = [&](const char* caption, int id) {
        counts->Add(new wxStaticText(box, wxID_ANY, caption), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        auto* value = new wxStaticText(box, id, "0", wxDefaultPosition, FromDIP(wxSize(70, -1)));
        counts->Add(value, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
        return value;
    };
    m_staticUserCount = label("Users:", IDC_STATIC_USER_COUNT);
    m_staticTemplates = label("Fingerprints:", IDC_STATIC_TEMPLATES);
    m_staticFaces = label("Faces:", IDC_STATIC_FACES);
    // The shared label helper starts each value at "0"; this one is given the same two-number form
    // that ShowCounts writes later.
    m_staticTemplates->SetLabel("0(0)");
    counts->AddStretchSpacer();
    m_staticPage = new wxStaticText(box, IDC_STATIC_PAGE, "1 /1 Page");
    counts->Add(m_staticPage, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_spinPage = new wxSpinButton(box, IDC_SPIN_PAGE, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    counts->Add(m_spinPage, 0, wxALIGN_CENTER_VERTICAL);
    usersBox->Add(counts, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    // What can be done with the rows.
    auto* actions = new wxBoxSizer(wxHORIZONTAL);
    m_btnReceive = new wxButton(box, IDC_BUTTON_RECEIVE, "Get from Device");
    m_btnDelete = new wxButton(box, IDC_BUTTON_DELETE, "Delete");
    m_btnDeleteAll = new wxButton(box, IDC_BUTTON_DELETE_ALL, "Delete All");
    m_btnExport = new wxButton(box, IDC_BUTTON_EXPORT, "Export CSV File");
    actions->Add(m_btnReceive, 0, wxRIGHT, 6);
    actions->Add(m_btnDelete, 0, wxRIGHT, 6);
    actions->Add(m_btnDeleteAll, 0, wxRIGHT, 6);
    actions->AddStretchSpacer();
    actions->Add(m_btnExport, 0);
    usersBox->Add(actions, 0, wxEXPAND | wxALL, 5);

    auto* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(m_treeDevice, 0, wxEXPAND | wxRIGHT, 10);
    body->Add(usersBox, 1, wxEXPAND);
    auto* closeRow = new wxBoxSizer(wxHORIZONTAL);
    closeRow->AddStretchSpacer();
    closeRow->Add(new wxButton(this, wxID_CLOSE, "Close"), 0);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(body, 1, wxEXPAND | wxALL, 10);
    top->Add(closeRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);

    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
    Bind(wxEVT_CLOSE_WINDOW, &CTaskReceiveUserData::OnClose, this);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); }, wxID_CLOSE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedReceive(); }, IDC_BUTTON_RECEIVE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedDelete(); }, IDC_BUTTON_DELETE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedDeleteAll(); }, IDC_BUTTON_DELETE_ALL);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ExportToCsv(); }, IDC_BUTTON_EXPORT);
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnBnClickedHideSame(); }, IDC_CHECK_HIDE_SAME);
    // The veto keeps the button's own position where it is, because the current page lives in
    // m_nPage and OnDeltaposPage checks its limits. Up means the next page, down the previous one.
    m_spinPage->Bind(wxEVT_SPIN_UP, [this](wxSpinEvent& event) {
        event.Veto();
        OnDeltaposPage(+1);
    });
    m_spinPage->Bind(wxEVT_SPIN_DOWN, [this](wxSpinEvent& event) {
        event.Veto();
        OnDeltaposPage(-1);
    });
    m_treeDevice->Bind(wxEVT_TREE_SEL_CHANGED,
                       [this](wxTreeEvent& event) { OnTvnSelchangedTreeDevice(event.GetItem()); });
    m_listUsers->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { OnNMDblclkUserList(); });
}

CTaskReceiveUserData::~CTaskReceiveUserData()
{
    // The worker reads members of this object, so it has to end before they are destroyed, and
    // destroying a std::thread that is still joinable would end the program. With the flag set it
    // stops after the user it is comparing.
    m_bStopWorker = true;
    JoinWorker();
    // The items point at the root record: they go first.
    m_treeDevice->DeleteAllItems();
    FreeRecord(m_pRootRecord);
    m_listDepartments.RemoveAll();
    if (m_pResultReceive) {
        // The timer is stopped first, so that it cannot fire for an owner that is being destroyed.
        m_pResultReceive->m_timer.Stop();
        m_pResultReceive = nullptr;
    }
    // The progress window goes 2000 ms after the dialog.
    CMainFrame* frame = GetMainFrame();
    // Only progress shown in the main frame is finished here; when m_showProgress is set, the
    // texts went to that hook instead.
    if (frame && frame->m_bProgressShown && !m_showProgress)
        frame->ShowProgressDlg(LoadString(IDS_TRANSFERING_SUCCESS), 100);
}

bool CTaskReceiveUserData::OnInitDialog()
{
    // Initialised again (a modeless show initialises a dialog too), it starts afresh.
    if (IsBusy())
        return false;
    // With no device current, choosing the same device again after a fresh start reads it anew
    // instead of being skipped as unchanged.
    m_nCurrentDevice = 0;
    m_treeDevice->DeleteAllItems();
    m_treeDevice->m_nDeviceFilter = DEVICE_FILTER_NOT_RF;
    CMainFrame* frame = GetMainFrame();
    if (frame)
        m_treeDevice->SetImageList(frame->GetTreeImageList());
    const wxTreeItemId root = m_treeDevice->AddRoot(LoadString(IDS_DEVICE), kRootImage, kRootImage);
    m_treeDevice->SetItemRecord(root, m_pRootRecord);
    if (frame) {
        // The frame's device list is loaded only if nobody has filled it yet; otherwise the tree
        // is built from what is already there.
        if (frame->m_listDevices.GetCount() == 0)
            frame->SelectDeviceTreeList();
        m_treeDevice->FillRoots(&frame->m_listDevices, root);
    }
    m_treeDevice->Expand(root);
    m_treeDevice->SelectItem(root);

    // ClearAll drops the columns as well as the rows, so initialising a second time does not
    // append the four columns twice.
    m_listUsers->ClearAll();
    m_listUsers->AppendColumn("User ID", wxLIST_FORMAT_LEFT, FromDIP(150));
    m_listUsers->AppendColumn("Template Num", wxLIST_FORMAT_LEFT, FromDIP(120));
    m_listUsers->AppendColumn("Security Level", wxLIST_FORMAT_LEFT, FromDIP(150));
    m_listUsers->AppendColumn("Check", wxLIST_FORMAT_LEFT, FromDIP(150));
    ClearDevice();

    m_listDepartments.RemoveAll();
    // A failed read is reported but does not keep the dialog from opening. Whatever part of the
    // list had arrived is thrown away.
    if (OSTREL_CALL(Roster, SelectDepartmentInfoList, &m_listDepartments) < 0) {
        m_listDepartments.RemoveAll();
        MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_STOP, this);
    }
    m_spinPage->SetRange(0, 100);
    EnableTaskButtons(true);
    return true;
}

void CTaskReceiveUserData::ClearDevice()
{
    // Rows hold indexes into m_deviceUsers, so they and the list's item count go before the
    // headers. Otherwise a repaint in between could look up a header that is gone. Callers make
    // sure first that no worker is running.
    m_rows.clear();
    m_listUsers->m_bRecoloured = false;
    m_listUsers->SetItemCount(0);
    m_listUsers->Refresh();
    m_deviceUsers.clear();
    // Clearing alone would keep the memory of a large device's headers; this asks for it to be
    // given back.
    m_deviceUsers.shrink_to_fit();
    m_headerList.clear();
    m_nDeviceUserCount = 0;
    m_nPage = 0;
    UpdatePageText();
}

std::vector<long> CTaskReceiveUserData::SelectedRows() const
{
    // The search starts after row -1 and moves upwards, so the result is in ascending order.
    // OnBnClickedDelete depends on that when it erases from the back.
    std::vector<long> selected;
    for (long row = m_listUsers->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
         row = m_listUsers->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        if (row < static_cast<long>(m_rows.size()))
            selected.push_back(row);
    return selected;
}

DeviceListItem* CTaskReceiveUserData::CurrentDevice() const
{
    // The device is looked up by its ID at each use instead of being kept as a pointer, so callers
    // must be ready for null: nothing chosen, a tree item that is no listed device, or an RF
    // reader.
    if (m_nCurrentDevice == 0)
        return nullptr;
    DeviceListItem* device = TheApp().FindDevice(m_nCurrentDevice);
    return device && device->nModel != MODEL_RF_READER ? device : nullptr;
}

void CTaskReceiveUserData::ShowCounts(int nTemplates, int nFaces)
{
    // Fingerprints are stored as two templates each, so 20 templates read "10(20)". The user count
    // comes from m_nDeviceUserCount, which the caller has to set beforehand.
    m_staticTemplates->SetLabel(wxString::Format("%d(%d)", nTemplates / 2, nTemplates));
    m_staticFaces->SetLabel(wxString::Format("%d", nFaces));
    m_staticUserCount->SetLabel(wxString::Format("%d", m_nDeviceUserCount));
}

void CTaskReceiveUserData::ShowProgress(const wxString& text, int percent)
{
    // A hook, when set, takes the progress in place of the main frame. With neither of them the
    // text is dropped.
    if (m_showProgress)
        m_showProgress(text, percent);
    else if (CMainFrame* frame = GetMainFrame())
        frame->ShowProgressDlg(text, percent);
}

// ---- Choosing a device ----

void CTaskReceiveUserData::OnTvnSelchangedTreeDevice(const wxTreeItemId& item)
{
    // The worker reads the headers that ClearDevice is about to free, so a new choice is not taken
    // while it runs.
    if (IsBusy() || !item.IsOk())
        return;
    const TreeItemData* record = m_treeDevice->GetItemRecord(item);
    // Choosing the current device again does not read it a second time.
    if (!record || record->nItemID == m_nCurrentDevice)
        return;
    // Must be set before CurrentDevice is called, which searches by this ID. An item that does not
    // resolve to a usable device ends here with an emptied list.
    m_nCurrentDevice = record->nItemID;
    ClearDevice();
    DeviceListItem* device = CurrentDevice();
    if (!device)
        return;
    m_nModel = static_cast<int>(device->nModel);
    m_nPage = 0;

    // Held by pointer so that the hourglass can be dropped before a message box opens, rather than
    // at the end of the function.
    auto busy = std::make_unique<wxBusyCursor>();
    WriteTPLLog(" ", TPL_LOG_DEVICE_CHOSEN);
    // Each return from here on has to hand control back with EnableDeviceControl(device, 1) first,
    // and a new early exit must do the same.
    EnableDeviceControl(device, 0);
    int count = 0, templates = 0, faces = 0;
    int result = OSTREL_CALL(Fleet, GetUserDBInfoFromDevice, device, &count, &templates, &faces);
    if (result < 0) {
        EnableDeviceControl(device, 1);
        busy.reset();
        MessageBoxId(GetErrorMessageID(result), wxOK | wxICON_STOP, this);
        return;
    }
    m_nDeviceUserCount = std::max(count, 0);
    ShowCounts(templates, faces);
    if (count <= 0) {
        EnableDeviceControl(device, 1);
        UpdatePageText();
        return;
    }
    // The size comes from the device's own count, so running out of memory is turned into an error
    // message instead of an exception leaving the event handler.
    try {
        // Room is made for at least kMinHeaderRoom headers even when the device reports fewer, so
        // the read below is not held to a small count.
        m_deviceUsers.assign(static_cast<size_t>(std::max(count, kMinHeaderRoom)), UserHeaderInfo{});
    } catch (const std::bad_alloc&) {
        EnableDeviceControl(device, 1);
        busy.reset();
        MessageBoxId(GetErrorMessageID(-309), wxOK | wxICON_STOP, this);
        return;
    }
    // Goes in as the room available in the buffer and comes back as the number of headers read.
    int read = static_cast<int>(m_deviceUsers.size());
    result = OSTREL_CALL(Roster, GetUserInfoFromDevice, device, 0u, m_deviceUsers.data(), &read, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr);
    if (result < 0) {
        m_deviceUsers.clear();
        EnableDeviceControl(device, 1);
        busy.reset();
        MessageBoxId(GetErrorMessageID(result), wxOK | wxICON_STOP, this);
        return;
    }
    EnableDeviceControl(device, 1);
    busy.reset();
    // The headers actually read are the device's users from here on.
    m_nDeviceUserCount = std::clamp(read, 0, static_cast<int>(m_deviceUsers.size()));
    m_staticUserCount->SetLabel(wxString::Format("%d", m_nDeviceUserCount));
    // Starts as 0, 1, 2 and so on. Deleting later removes entries from this list only; the headers
    // do not move, so the indexes held by the rows stay valid.
    for (int i = 0; i < m_nDeviceUserCount; ++i)
        m_headerList.push_back(i);
    UpdatePageText();
    StartCompare();
}

// ---- The compare worker ----

void CTaskReceiveUserData::StartCompare()
{
    DeviceListItem* device = CurrentDevice();
    if (!device || m_headerList.empty())
        return;
    // Assigning to a std::thread that is still joinable ends the program, so an earlier worker is
    // joined even if it finished long ago.
    JoinWorker();
    EnableTaskButtons(false);
    // The busy mark and the cleared stop flag must both be in place before the thread starts; set
    // afterwards, they could come too late for a handler or for the worker's first check.
    m_bBusy = 1;
    m_bStopWorker = false;
    // The worker does the first page only; later pages are compared by ShowPage when they are
    // turned to.
    const int count = std::min(static_cast<int>(m_headerList.size()), kPageUsers);
    // The worker gets its own copy of the device record: the device list
    // belongs to the UI thread.
    m_worker = std::thread(&CTaskReceiveUserData::CompareThreadProc, this, *device, count);
}

void CTaskReceiveUserData::CompareThreadProc(DeviceListItem device, int nCount)
{
    // Runs on the worker thread and must not touch a control. Results travel through CallAfter,
    // which queues them for the UI thread in the order they were posted.
    std::vector<Row> rows;
    bool readFailed = false;
    for (int i = 0; i < nCount && !m_bStopWorker; ++i) {
        const int at = m_headerList[static_cast<size_t>(i)];
        Row row;
        row.nHeader = at;
        bool failed = false;
        // This call also writes the server index into the shared header, which is one more reason
        // for the UI thread to leave the headers alone until the worker is done.
        row.nResult = CompareDeviceUser(m_deviceUsers[static_cast<size_t>(at)], device, &row.nReason, &failed);
        readFailed = readFailed || failed;
        rows.push_back(row);
        // Batches spare the UI thread an update for each user: 600 compared users would arrive as
        // 256, 256 and 88 rows.
        if (rows.size() == kRowBatch) {
            CallAfter([this, batch = std::move(rows)]() mutable { AddCompareRows(std::move(batch)); });
            // A vector that has been moved from is in an unspecified state, so it is cleared
            // before it is filled again.
            rows.clear();
        }
    }
    if (!rows.empty())
        CallAfter([this, batch = std::move(rows)]() mutable { AddCompareRows(std::move(batch)); });
    // Posted last, so it arrives after every batch of rows. It is sent even when the loop was
    // stopped early.
    CallAfter([this, readFailed] { OnCompareDone(readFailed); });
}

void CTaskReceiveUserData::AddCompareRows(std::vector<Row> rows)
{
    // Marks the list as being filled, and OnClose refuses an ordinary close for as long as it is
    // set.
    m_bAddingRow = 1;
    for (const Row& row : rows)
        if (!(row.nResult == DEVICE_USER_SAME && m_bHideSame))
            m_rows.push_back(row);
    m_listUsers->SetItemCount(static_cast<long>(m_rows.size()));
    if (!m_rows.empty())
        m_listUsers->EnsureVisible(static_cast<long>(m_rows.size()) - 1);
    m_listUsers->Refresh();
    m_bAddingRow = 0;
}

void CTaskReceiveUserData::OnCompareDone(bool bReadFailed)
{
    JoinWorker();
    EnableTaskButtons(true);
    m_bBusy = 0;
    if (bReadFailed)
        MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_STOP, this);
}

void CTaskReceiveUserData::JoinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}

int CTaskReceiveUserData::CompareDeviceUser(UserHeaderInfo& header, const DeviceListItem& device, int* pReason,
                                            bool* pReadFailed)
{
    int reason = 0;
    int result = DEVICE_USER_NEW;
    const std::string id(Text(header.szUserID));
    int index = 0;
    if (OSTREL_CALL(Roster, SelectUserIndex, id.c_str(), &index) < 0 || index <= 0) {
        if (pReason)
            *pReason = 0;
        return DEVICE_USER_NEW;
    }
    header.nUserIdn = static_cast<uint32_t>(index);
    UserHeaderInfo server{};
    if (OSTREL_CALL(Roster, SelectUserHeaderInfo, index, &server, 0, 0, 0) < 0) {
        if (pReadFailed)
            *pReadFailed = true;
        if (pReason)
            *pReason = 0;
        return DEVICE_USER_NEW;
    }
    const int model = static_cast<int>(device.nModel);
    result = CompareUserBasicWithDevice(model, &server, &header);
    if (result != kCopiesSame) {
        reason = BasicDifference(model, server, header);
    } else if ((result = CompareUserCardWithDevice(&server, &header)) != kCopiesSame) {
        reason = CardDifference(server, header);
    } else if (model != MODEL_WENLO && (result = CompareUserAccessWithDevice(&server, &header, model)) != kCopiesSame) {
        reason = FingerDifference(server, header);
    } else if (model == MODEL_TARVO && (result = CompareUserExtraWithDevice(&server, &header)) != kCopiesSame) {
        reason = DIFF_FACE_NUM;
    } else if (model == MODEL_VIMRA) {
        result = VimraFaceCompare(server, header, &reason);
    } else {
        result = DEVICE_USER_SAME;
    }
    if (pReason)
        *pReason = result == DEVICE_USER_DIFFERENT ? reason : 0;
    return result;
}

// ---- Buttons and pages ----

void CTaskReceiveUserData::EnableTaskButtons(bool bOn)
{
    for (wxWindow* control :
         std::initializer_list<wxWindow*>{m_btnDelete, m_btnDeleteAll, m_btnReceive, m_checkHideSame, m_spinPage})
        control->Enable(bOn);
    if (!bOn)
        return;
    const int right = UserRight();
    if (right != PERMISSION_ALL) {
        m_btnDelete->Enable(false);
        m_btnDeleteAll->Enable(false);
    }
    if (right <= PERMISSION_READ)
        m_btnReceive->Enable(false);
}

void CTaskReceiveUserData::UpdatePageText()
{
    m_staticPage->SetLabel(wxString::Format("%d /%d Page", m_nPage + 1, PageCount(m_nDeviceUserCount)));
    m_staticPage->GetContainingSizer()->Layout();
}

void CTaskReceiveUserData::ShowPage()
{
    const int first = m_nPage * kPageUsers;
    const int wanted = std::min(m_nDeviceUserCount - first, kPageUsers);
    m_rows.clear();
    m_listUsers->SetItemCount(0);
    UpdatePageText();
    DeviceListItem* device = CurrentDevice();
    if (m_headerList.empty() || !device || wanted <= 0) {
        m_listUsers->Refresh();
        return;
    }
    wxBusyCursor busy;
    std::vector<Row> rows;
    bool readFailed = false;
    int shown = 0;
    for (size_t i = static_cast<size_t>(first); i < m_headerList.size() && shown < wanted; ++i) {
        UserHeaderInfo& header = m_deviceUsers[static_cast<size_t>(m_headerList[i])];
        ++shown;
        if (Text(header.szUserID).empty())
            continue;
        Row row;
        row.nHeader = m_headerList[i];
        bool failed = false;
        row.nResult = CompareDeviceUser(header, *device, &row.nReason, &failed);
        readFailed = readFailed || failed;
        rows.push_back(row);
    }
    AddCompareRows(std::move(rows));
    if (readFailed)
        MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_STOP, this);
}

void CTaskReceiveUserData::OnBnClickedHideSame()
{
    if (IsBusy())
        return;
    m_bHideSame = m_checkHideSame->GetValue() ? 1 : 0;
    ShowPage();
}

void CTaskReceiveUserData::OnDeltaposPage(int delta)
{
    if (IsBusy())
        return;
    if (delta > 0 && m_nPage + 1 < PageCount(m_nDeviceUserCount)) {
        ++m_nPage;
        ShowPage();
    } else if (delta < 0 && m_nPage > 0) {
        --m_nPage;
        ShowPage();
    }
}

void CTaskReceiveUserData::OnNMDblclkUserList()
{
    // The worker and this share the header buffer: a double-click waits for it.
    if (IsBusy())
        return;
    const long row = m_listUsers->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    DeviceListItem* device = CurrentDevice();
    if (row < 0 || row >= static_cast<long>(m_rows.size()) || !device)
        return;
    int reason = 0;
    UserHeaderInfo& header = m_deviceUsers[static_cast<size_t>(m_rows[static_cast<size_t>(row)].nHeader)];
    if (CompareDeviceUser(header, *device, &reason) != DEVICE_USER_DIFFERENT)
        return;
    const wxString caption = GetDifferenceText(reason);
    if (m_showDifference) {
        m_showDifference(caption);
        return;
    }
    wxMenu popup;
    auto* attribute = new wxMenu;
    if (!caption.empty())
        attribute->Append(wxID_ANY, caption);
    popup.AppendSubMenu(attribute, "&Different Attribute");
    PopupMenu(&popup);
}

// ---- Closing ----

void CTaskReceiveUserData::OnClose(wxCloseEvent& event)
{
    if (event.CanVeto() && (IsBusy() || m_bComparing || m_bAddingRow)) {
        event.Veto();
        return;
    }
    if (m_pResultReceive)
        m_pResultReceive->Hide();
    if (IsModal())
        EndModal(wxID_CLOSE);
    else if (m_bModeless)
        Destroy();
    else
        Hide();
}

// ---- Receiving ----

bool CTaskReceiveUserData::IsUserInList(const char* szUserID) const
{
    const std::string_view id(szUserID, strnlen(szUserID, 32));
    if (const CUserCache* cache = TheApp().m_pUserCache)
        for (const UserCacheEntry* entry : cache->List().Items<UserCacheEntry>())
            if (Text(entry->szUserID) == id)
                return true;
    return false;
}

int CTaskReceiveUserData::AskOverwriteUser(const UserHeaderInfo& header)
{
    CCheckSync ask(this);
    ask.m_strQuestion = wxString::Format("UserID[%u] exist in PC DB (User Name : %s).\r\nDo you want to overwrite user data?",
                                         DeviceUserNumber(Text(header.szUserID)), FromText(Text(header.szName)));
    const int answer = ask.ShowModal();
    wxSetCursor(*wxHOURGLASS_CURSOR);
    return answer;
}

void CTaskReceiveUserData::OnBnClickedReceive()
{
    const std::vector<long> selected = SelectedRows();
    if (selected.empty()) {
        MessageBoxId(IDS_NO_SELECTED_DATA, wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    DeviceListItem* device = CurrentDevice();
    if (!device || IsBusy())
        return;

    const char* warning = nullptr;
    switch (device->nModel) {
    case MODEL_ORVEX:
    case MODEL_SELKA:
    case MODEL_RUNDO:
        warning = "Transferring User Data from NKR-ZQORVXX-WQ and NKR-ZQSX-WQ to the server, may erase existing "
                  "user name in the database. Continue?";
        break;
    case MODEL_WENLO:
        warning = "Transferring User Data from Wenlo to the server, may erase existing user name in the database. "
                  "Continue?";
        break;
    case MODEL_YARROW:
        warning = "Transferring User Data from Yarrow to the server, may erase existing user name in the database. "
                  "Continue?";
        break;
    default: break;
    }
    if (warning && MessageBox(warning, wxYES_NO | wxICON_QUESTION, this) != wxID_YES) {
        MessageBoxId(IDS_CANCELED, wxOK | wxICON_INFORMATION, this);
        return;
    }

    const uint32_t shown = ShownID(device->nDeviceID);
    const wxString progressText = wxString::Format("Transfering from Device ID[%u]", shown);
    auto busy = std::make_unique<wxBusyCursor>();
    EnableDeviceControl(device, 0);
    WriteTPLLog(" ", TPL_LOG_USERS_RECEIVED);

    bool yesToAll = false, noToAll = false;
    int done = 0, lastPercent = -1;
    const int total = static_cast<int>(selected.size());
    for (long row : selected) {
        UserHeaderInfo& header = m_deviceUsers[static_cast<size_t>(m_rows[static_cast<size_t>(row)].nHeader)];
        int stored = 1;
        if (IsUserInList(header.szUserID)) {
            int answer = yesToAll ? CHECK_SYNC_YES : noToAll ? CHECK_SYNC_NO : AskOverwriteUser(header);
            if (answer == CHECK_SYNC_CANCEL) {
                EnableDeviceControl(device, 1);
                if (CMainFrame* frame = GetMainFrame())
                    frame->HideMessageDlgs();
                return;
            }
            if (answer == CHECK_SYNC_YES_TO_ALL)
                yesToAll = true;
            if (answer == CHECK_SYNC_NO_TO_ALL)
                noToAll = true;
            if (answer == CHECK_SYNC_YES || answer == CHECK_SYNC_YES_TO_ALL)
                stored = DeviceUserDataToDB(header, 0);
        } else {
            stored = DeviceUserDataToDB(header, 1);
        }
        if (!stored) {
            EnableDeviceControl(device, 1);
            ShowProgress(wxString::Format("Fail to transfer from Device ID[%u]", shown), 100);
            return;
        }
        done += 100;
        const int percent = done / total;
        if (percent != lastPercent) {
            ShowProgress(progressText, percent);
            lastPercent = percent;
        }
    }
    EnableDeviceControl(device, 1);
    ShowProgress(LoadString(IDS_TRANSFERING_SUCCESS), 100);
    busy.reset();
    if (CMainFrame* frame = GetMainFrame()) {
        frame->ReloadTree(1);
        frame->ReloadSelection();
    }
    ShowReceiveResult();
    m_listUsers->SetFocus();
}

void CTaskReceiveUserData::ShowReceiveResult()
{
    if (!m_pResultReceive)
        m_pResultReceive = new CTaskResultReceive(this);
    m_pResultReceive->m_nReceiveTime = m_nReceiveTime;
    m_pResultReceive->m_pOwner = this;
    m_pResultReceive->StartTimer(3000);
}

// ---- Deleting ----

void CTaskReceiveUserData::OnBnClickedDelete()
{
    const std::vector<long> selected = SelectedRows();
    if (selected.empty()) {
        MessageBoxId(IDS_NO_SELECTED_DATA, wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    DeviceListItem* device = CurrentDevice();
    if (!device || IsBusy())
        return;
    if (MessageBox("Do you want to delete selected user(s)?", wxYES_NO | wxICON_QUESTION, this) != wxID_YES)
        return;

    auto busy = std::make_unique<wxBusyCursor>();
    EnableDeviceControl(device, 0);
    // Only rows whose ID text is a user ID go to the device; every selected
    // row leaves the list.
    std::vector<uint32_t> ids;
    for (long row : selected) {
        const UserHeaderInfo& header = m_deviceUsers[static_cast<size_t>(m_rows[static_cast<size_t>(row)].nHeader)];
        if (const uint32_t id = DeviceUserNumber(Text(header.szUserID)); id != 0)
            ids.push_back(id);
    }
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        m_rows.erase(m_rows.begin() + *it);
    for (long row = m_listUsers->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
         row = m_listUsers->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        m_listUsers->SetItemState(row, 0, wxLIST_STATE_SELECTED);
    m_listUsers->SetItemCount(static_cast<long>(m_rows.size()));
    m_listUsers->Refresh();

    const uint32_t shown = ShownID(device->nDeviceID);
    int result = OSTREL_CALL(Fleet, DeleteMultipleUsersToDevice, device, static_cast<int>(ids.size()), ids.data());
    if (result < 0) {
        EnableDeviceControl(device, 1);
        busy.reset();
        MessageBox(wxString::Format(LoadString(IDS_FAIL_TO_DELETE_FROM_DEVICE), shown), wxOK | wxICON_ERROR, this);
        return;
    }
    const std::unordered_set<uint32_t> gone(ids.begin(), ids.end());
    std::erase_if(m_headerList, [&](int at) {
        return gone.count(DeviceUserNumber(Text(m_deviceUsers[static_cast<size_t>(at)].szUserID))) != 0;
    });
    EnableDeviceControl(device, 1);
    busy.reset();
    RecolourRows();

    busy = std::make_unique<wxBusyCursor>();
    EnableDeviceControl(device, 0);
    int count = 0, templates = 0, faces = 0;
    result = OSTREL_CALL(Fleet, GetUserDBInfoFromDevice, device, &count, &templates, &faces);
    EnableDeviceControl(device, 1);
    busy.reset();
    if (result < 0) {
        MessageBoxId(GetErrorMessageID(result), wxOK | wxICON_STOP, this);
        return;
    }
    m_nDeviceUserCount = std::max(count, 0);
    ShowCounts(templates, faces);
    UpdatePageText();
    MessageBox("Selected user(s) data is deleted", wxOK | wxICON_INFORMATION, this);
}

void CTaskReceiveUserData::RecolourRows()
{
    m_listUsers->m_bRecoloured = true;
    m_listUsers->Refresh();
}

void CTaskReceiveUserData::OnBnClickedDeleteAll()
{
    DeviceListItem* device = CurrentDevice();
    if (!device || IsBusy())
        return;
    const uint32_t shown = ShownID(device->nDeviceID);
    if (MessageBox(wxString::Format("Do you want to delete all user data from Device[ID:%u]?", shown),
                   wxYES_NO | wxICON_QUESTION, this) != wxID_YES)
        return;
    auto busy = std::make_unique<wxBusyCursor>();
    EnableDeviceControl(device, 0);
    const int result = OSTREL_CALL(Fleet, DeleteUserAllToDevice, device);
    EnableDeviceControl(device, 1);
    busy.reset();
    if (result < 0) {
        // The list and its headers stay as they were: the users are still there.
        MessageBox("Fail to delete user data", wxOK | wxICON_ERROR, this);
        return;
    }
    ClearDevice();
    ShowCounts(0, 0);
    MessageBox("Selected user(s) data is deleted", wxOK | wxICON_INFORMATION, this);
}

// ---- Export ----

void CTaskReceiveUserData::ExportToCsv()
{
    if (m_listUsers->GetColumnCount() == 0 || m_rows.empty()) {
        MessageBox("No data to export", wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    wxString path;
    if (m_choosePath) {
        path = m_choosePath();
    } else {
        wxFileDialog save(this, wxFileSelectorPromptStr, wxEmptyString, "*.csv", "Comma separated file(*.csv)|*.csv",
                          wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (save.ShowModal() == wxID_OK)
            path = save.GetPath();
    }
    if (path.empty())
        return;
    WriteCsvFile(path);
}

bool CTaskReceiveUserData::WriteCsvFile(const wxString& path)
{
    wxFFile file;
    {
        wxLogNull quiet;
        if (!file.Open(path, "wb")) {
            MessageBox("Cannot open selected file", wxOK | wxICON_STOP, this);
            return false;
        }
    }
    std::vector<std::string> fields;
    for (int column = 0; column < m_listUsers->GetColumnCount(); ++column) {
        wxListItem item;
        item.SetMask(wxLIST_MASK_TEXT);
        m_listUsers->GetColumn(column, item);
        fields.push_back(item.GetText().utf8_string());
    }
    std::string text = ostrel::csv::CsvRow(fields);
    for (long row = 0; row < static_cast<long>(m_rows.size()); ++row) {
        fields.clear();
        for (const wxString& cell : RowTexts(row))
            fields.push_back(cell.utf8_string());
        text += ostrel::csv::kCsvLineEnd;
        text += ostrel::csv::CsvRow(fields);
    }
    if (file.Write(text.data(), text.size()) != text.size() || !file.Close()) {
        MessageBox("Cannot open selected file", wxOK | wxICON_STOP, this);
        return false;
    }
    return true;
}

// ---- Opening ----

void OpenManageUsersInDevice(wxWindow* pOwner)
{
    // One window at a time: a second request brings the open one forward.
    if (wxWindow* open = wxWindow::FindWindowByLabel(kTitle)) {
        if (open->IsShown()) {
            open->Raise();
            return;
        }
    }
    // Showing it initialises it.
    auto* dialog = new CTaskReceiveUserData(pOwner, true);
    dialog->Show();
}

/*
 * Narrows a set of borrowed row pointers step by step until only the hits remain. OnFind copies
 * the pointers of the user list view's rows into m_results, and each filter that applies replaces
 * that vector with the rows it keeps, so the criteria combine as "and". OnReadCard supplies the
 * card criterion beforehand by storing two numbers in the dialog, which stay in force until
 * another read or OnFilterReset changes them. The choice lists and the result list carry ids as
 * item data; handlers work from those ids, not from the shown text. OnInitDialog has to fill the
 * lists before the other handlers are used.
 */
#include "users/FindUserDlg.h"

#include <algorithm>
#include <cstring>
#include <locale>
#include <stdexcept>
#include <string>
#include <string_view>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/PalisarApp.h"
#include "app/core/ManagerHub.h"
#include "app/core/ModelStrings.h"
#include "app/records/AccessGroupUserInfo.h"
#include "app/records/DeviceListItem.h"
#include "app/records/ops/FleetOps.h"
#include "app/records/ops/WardenOps.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "shell/FrameViews.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"
#include "shell/StatusPopups.h"
#include "users/SelectUserTreeDlg.h"
#include "users/UserListView.h"

namespace {

constexpr int IDS_FAIL_TO_RECEIVE = 10772;
constexpr char kReadFailed[] = "Fail to read Card ID";
constexpr char kReadComplete[] = "Read Card ID complete";
constexpr int kStatusMs = 2000;
constexpr size_t kCompareLength = 63;

struct CardTypeEntry {
    const char* text;
    int type;
};
// Listed in this order, with the first entry selected at the start. The type travels as the
// entry's data, so entries can be reordered freely, but none may use type 0, which
// SelectedCardType returns for "nothing selected".
constexpr CardTypeEntry kCardTypes[] = {
    {"Mifare Secure", CARD_MIFARE_SECURE}, {"Mifare CSN", CARD_MIFARE_CSN},   {"Mifare Template", CARD_MIFARE_TEMPLATE},
    {"EM 4100", CARD_EM4100},              {"HID Prox", CARD_HID_PROX},       {"iCLASS CSN", CARD_ICLASS_CSN},
    {"iCLASS Template", CARD_ICLASS_TEMPLATE},
};

// The view points into the record itself and must not outlive it. strnlen stops at N, so a field
// filled to its last byte without a terminator is still read within its bounds.
template <size_t N>
std::string_view FieldView(const char (&field)[N])
{
    return std::string_view(field, strnlen(field, N));
}

// The upper case of a letter by Unicode's tables, whatever the user's locale
// (the plain C locale knows no letter beyond ASCII).
wchar_t UpperCase(wchar_t c)
{
    // Built once, on the first call, and kept for all later letters. std::locale throws
    // runtime_error for a name the system doesn't have, so the loop swallows that and tries the
    // next name; if none works, the classic locale still folds ASCII.
    static const std::locale unicode = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", ""}) {
            try {
                return std::locale(name);
            } catch (const std::runtime_error&) {
            }
        }
        return std::locale::classic();
    }();
    return std::use_facet<std::ctype<wchar_t>>(unicode).toupper(c);
}

// The first 63 characters of a text (UTF-8) in upper case, letter by letter,
// as the filters compare them.
std::wstring CompareKey(std::string_view text)
{
    // FromUTF8 gives an empty string for invalid UTF-8, so such a field matches no typed text. The
    // cut counts characters, not bytes, and applies to the field and the typed text alike.
    std::wstring key = wxString::FromUTF8(text.data(), text.size()).Left(kCompareLength).ToStdWstring();
    std::transform(key.begin(), key.end(), key.begin(), UpperCase);
    return key;
}

// Finds the key anywhere in the text, ignoring case: "kim" becomes the key "KIM" and is found in
// "Hakim Ali". The key must already come from CompareKey, and an empty key is found in every text.
bool HoldsKey(std::string_view text, const std::wstring& key)
{
    return CompareKey(text).find(key) != std::wstring::npos;
}

template <size_t N>
wxString FieldText(const char (&field)[N])
{
    const std::string_view text = FieldView(field);
    return wxString::FromUTF8(text.data(), text.size());
}

// Packs an id into the pointer-sized data of a list entry, so nothing is allocated and nothing has
// to be freed with the entry. The pointer must never be dereferenced; DataId turns it back.
void* IdData(uint32_t id)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(id));
}

// Narrowing to 32 bits loses nothing as long as the data was stored by IdData.
uint32_t DataId(void* data)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data));
}

// Whether a reader of this model text reads cards of the type.
bool ReadsCardType(std::string_view model, int cardType)
{
    // Compared with the whole model text, whereas the iCLASS test below accepts an upper or lower
    // case "i" anywhere in it. "YWTM" therefore qualifies for both CSN types, but not for "iCLASS
    // Template", as it holds no "i".
    const bool slim = model == "YWTM";
    const bool iclass = model.find_first_of("Ii") != std::string_view::npos;
    switch (cardType) {
    case CARD_MIFARE_SECURE:
    case CARD_MIFARE_TEMPLATE: return IsMifareModel(model);
    case CARD_MIFARE_CSN: return IsMifareModel(model) || slim;
    case CARD_EM4100: return IsProxCardModel(model);
    case CARD_HID_PROX: return IsHIDProxModel(model);
    case CARD_ICLASS_CSN: return iclass || slim;
    case CARD_ICLASS_TEMPLATE: return iclass;
    default: return false;
    }
}

// The card type of the entry the card-type list shows; 0 for none.
int SelectedCardType(const wxChoice* choice)
{
    const int selected = choice->GetSelection();
    return selected == wxNOT_FOUND ? 0 : static_cast<int>(DataId(choice->GetClientData(selected)));
}

} // namespace

// Only builds the controls and connects the handlers; columns and choices are filled when the
// dialog is shown and wxEVT_INIT_DIALOG arrives.
CFindUserDlg::CFindUserDlg(wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, "Find User", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    // Filter.
    auto* filter = new wxStaticBoxSizer(wxVERTICAL, this, "Filter");
    wxWindow* filterBox = filter->GetStaticBox();
    m_editName = new wxTextCtrl(filterBox, IDC_NAME);
    m_editID = new wxTextCtrl(filterBox, IDC_ID);
    m_comboAccessGroup = new wxChoice(filterBox, IDC_ACCESS_GROUP);
    m_editDepartment = new wxTextCtrl(filterBox, IDC_DEPARTMENT);
    auto* selectDepartment = new wxButton(filterBox, IDC_SELECT_DEPARTMENT, "...", wxDefaultPosition,
                                          wxDefaultSize, wxBU_EXACTFIT);
    auto* filterGrid = new wxFlexGridSizer(2, wxSize(10, 6));
    filterGrid->AddGrowableCol(1, 1);
    // The grids have two columns, so a field with a button beside it is wrapped in a row of its
    // own to count as one cell; added separately, the button would push every later label out of
    // place.
    auto addRow = [&](wxWindow* parent, wxFlexGridSizer* grid, const wxString& label, wxWindow* field,
                      wxWindow* extra = nullptr) {
        grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        if (!extra) {
            grid->Add(field, 1, wxEXPAND);
            return;
        }
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(field, 1, wxALIGN_CENTER_VERTICAL);
        row->Add(extra, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
        grid->Add(row, 1, wxEXPAND);
    };
    addRow(filterBox, filterGrid, "Name", m_editName);
    addRow(filterBox, filterGrid, "ID", m_editID);
    addRow(filterBox, filterGrid, "AccessGroup", m_comboAccessGroup);
    addRow(filterBox, filterGrid, "Department", m_editDepartment, selectDepartment);
    filter->Add(filterGrid, 1, wxEXPAND | wxALL, 6);

    // Card.
    auto* card = new wxStaticBoxSizer(wxVERTICAL, this, "Card");
    wxWindow* cardBox = card->GetStaticBox();
    m_comboCardType = new wxChoice(cardBox, IDC_CARD_TYPE);
    // Read-only, as is the card ID: SetCardValues writes both, and the "0" matches the initial
    // value of the stored numbers.
    m_editCustomID = new wxTextCtrl(cardBox, IDC_CUSTOM_ID, "0", wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    m_editCardID = new wxTextCtrl(cardBox, IDC_CARD_ID, "0", wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    m_comboDevice = new wxChoice(cardBox, IDC_DEVICE);
    auto* readCard = new wxButton(cardBox, IDC_READ_CARD, "Read Card");
    auto* cardGrid = new wxFlexGridSizer(2, wxSize(10, 6));
    cardGrid->AddGrowableCol(1, 1);
    addRow(cardBox, cardGrid, "Card Type", m_comboCardType);
    auto* numbers = new wxBoxSizer(wxHORIZONTAL);
    numbers->Add(m_editCustomID, 2, wxALIGN_CENTER_VERTICAL);
    numbers->Add(new wxStaticText(cardBox, wxID_ANY, "-"), 0, wxLEFT | wxRIGHT | wxALIGN_CENTER_VERTICAL, 4);
    numbers->Add(m_editCardID, 3, wxALIGN_CENTER_VERTICAL);
    cardGrid->Add(new wxStaticText(cardBox, wxID_ANY, "Card ID"), 0, wxALIGN_CENTER_VERTICAL);
    cardGrid->Add(numbers, 1, wxEXPAND);
    addRow(cardBox, cardGrid, "Device", m_comboDevice, readCard);
    card->Add(cardGrid, 1, wxEXPAND | wxALL, 6);

    auto* groups = new wxBoxSizer(wxHORIZONTAL);
    groups->Add(filter, 1, wxEXPAND | wxRIGHT, 8);
    groups->Add(card, 1, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* find = new wxButton(this, IDC_FIND, "Find");
    buttons->Add(find, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, IDC_FILTER_RESET, "Filter Reset"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, IDC_DELETE_ALL, "Delete All"), 0);
    buttons->AddStretchSpacer();
    // Needs no handler here: wxDialog itself closes on wxID_CANCEL, which the Escape key triggers
    // too.
    buttons->Add(new wxButton(this, wxID_CANCEL, "Close"), 0);

    m_listResult = new wxListCtrl(this, IDC_RESULT_LIST, wxDefaultPosition, wxSize(-1, 220),
                                  wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_THEME);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(groups, 0, wxEXPAND | wxALL, 10);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(m_listResult, 1, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    SetMinSize(GetSize());
    find->SetDefault();
    CentreOnParent();

    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
    // Button and choice events are command events, which climb from the static boxes up to the
    // dialog, so binding by control id here also reaches the controls inside the boxes.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectDepartment(); }, IDC_SELECT_DEPARTMENT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFind(); }, IDC_FIND);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFilterReset(); }, IDC_FILTER_RESET);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnClearResults(); }, IDC_DELETE_ALL);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReadCard(); }, IDC_READ_CARD);
    Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnCardTypeChange(); }, IDC_CARD_TYPE);
    m_listResult->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& event) { OnResultDblClk(event.GetIndex()); });
}

// Empties each list before filling it, so a second call rebuilds the contents instead of doubling
// them.
bool CFindUserDlg::OnInitDialog()
{
    m_listResult->ClearAll();
    m_listResult->AppendColumn("User", wxLIST_FORMAT_LEFT, FromDIP(100));
    m_listResult->AppendColumn("Department", wxLIST_FORMAT_LEFT, FromDIP(120));
    m_listResult->AppendColumn("Telephone", wxLIST_FORMAT_LEFT, FromDIP(170));
    m_listResult->AppendColumn("Email", wxLIST_FORMAT_LEFT, FromDIP(170));

    m_comboAccessGroup->Clear();
    // Must stay at index 0: OnFind applies the access group filter only for a selection above 0,
    // so this entry means "no group filter".
    m_comboAccessGroup->Append("Disable", IdData(0));
    if (CMainFrame* frame = GetMainFrame())
        for (const TreeItemData* group : frame->m_listAccessGroups.Items<TreeItemData>())
            m_comboAccessGroup->Append(FieldText(group->szName), IdData(group->nItemID));
    m_comboAccessGroup->SetSelection(0);

    m_comboCardType->Clear();
    for (const CardTypeEntry& type : kCardTypes)
        m_comboCardType->Append(type.text, IdData(static_cast<uint32_t>(type.type)));
    // Has to come before FillDeviceCombo, which picks the devices by the selected card type.
    m_comboCardType->SetSelection(0);
    FillDeviceCombo();
    return true;
}

// Rebuilds the whole list and selects its first device, so a change of card type drops the earlier
// device choice.
void CFindUserDlg::FillDeviceCombo()
{
    m_comboDevice->Clear();
    const int cardType = SelectedCardType(m_comboCardType);
    CPalisarApp& app = TheApp();
    if (app.m_pDeviceList)
        for (const DeviceListItem* device : app.m_pDeviceList->Items<DeviceListItem>()) {
            // Directly connected devices are offered only if the application counts them as local
            // readers.
            if (device->bDirect && !app.IsLocalReader(device->nDeviceID))
                continue;
            // RF readers are listed for every card type; the others must have a model text that
            // fits the chosen one.
            if (device->nModel == MODEL_RF_READER || ReadsCardType(FieldView(device->szModel), cardType))
                m_comboDevice->Append(FieldText(device->szName), IdData(device->nDeviceID));
        }
    if (m_comboDevice->GetCount() > 0)
        m_comboDevice->SetSelection(0);
}

void CFindUserDlg::OnCardTypeChange()
{
    FillDeviceCombo();
}

void CFindUserDlg::OnSelectDepartment()
{
    CSelectUserTreeDlg picker(CSelectUserTreeDlg::kModeDepartments, this);
    picker.ShowModal();
    m_editDepartment->ChangeValue(picker.GetSelectedName());
}

void CFindUserDlg::OnFind()
{
    // Shows the busy cursor until the function returns by whichever path, including during the
    // query of the access group filter.
    wxBusyCursor wait;
    // The old hits go first, so a search without criteria leaves an empty list.
    m_results.clear();
    m_listResult->DeleteAllItems();

    const bool byName = !m_editName->GetValue().empty();
    const bool byID = !m_editID->GetValue().empty();
    const bool byDepartment = !m_editDepartment->GetValue().empty();
    const bool byGroup = m_comboAccessGroup->GetSelection() > 0;
    // Without a criterion nothing is listed, rather than every user.
    if (!byName && !byID && !byDepartment && !byGroup && m_nCardID == 0)
        return;

    CMainFrame* frame = GetMainFrame();
    // If the frame or the user list view isn't there, there are no candidates; the filters then
    // run on an empty vector and the list stays empty.
    if (auto* view = frame ? dynamic_cast<CUserListView*>(frame->GetView(ostrel::shell::kPageUserList)) : nullptr)
        for (const UserListItem* row : view->m_listRows.Items<UserListItem>())
            m_results.push_back(row);

    if (byName)
        FilterByName();
    // The card and user ID filters stop at their first match, so their place matters: they pick
    // the first row among those the earlier filters have left.
    if (m_nCardID != 0 || m_nCustomID != 0)
        FilterByCard();
    if (byID)
        FilterByUserID();
    if (byDepartment)
        FilterByDepartment();
    if (byGroup)
        FilterByAccessGroup();
    ShowResults();
}

void CFindUserDlg::ShowResults()
{
    long line = 0;
    for (const UserListItem* row : m_results) {
        const long item = m_listResult->InsertItem(line++, FieldText(row->basic.szName));
        const std::string_view department = FieldView(row->basic.szDepartment);
        // A department text of "0" is shown as an empty cell.
        m_listResult->SetItem(item, 1, department == "0" ? wxString() : FieldText(row->basic.szDepartment));
        m_listResult->SetItem(item, 2, FieldText(row->basic.szTelephone));
        m_listResult->SetItem(item, 3, FieldText(row->basic.szEmail));
        // Stores the user's number instead of the row pointer, so a later double click doesn't
        // depend on the view still holding the same rows.
        m_listResult->SetItemPtrData(item, static_cast<wxUIntPtr>(row->basic.nUserIdn));
    }
}

void CFindUserDlg::FilterByName()
{
    const std::wstring key = CompareKey(m_editName->GetValue().utf8_string());
    std::vector<const UserListItem*> kept;
    for (const UserListItem* row : m_results)
        if (HoldsKey(FieldView(row->basic.szName), key))
            kept.push_back(row);
    m_results = std::move(kept);
}

// Compares decimal texts, and both numbers must match exactly. Card 1234 with custom value 6177
// needs a row holding "1234" and "6177"; the dashed form made by FormatCustomID is for display
// only. At most one row is kept.
void CFindUserDlg::FilterByCard()
{
    const std::string card = std::to_string(m_nCardID);
    const std::string custom = std::to_string(m_nCustomID);
    std::vector<const UserListItem*> kept;
    for (const UserListItem* row : m_results)
        if (FieldView(row->szCardID) == card && FieldView(row->szCustomID) == custom) {
            kept.push_back(row);
            break;
        }
    m_results = std::move(kept);
}

// Unlike the name, the ID must match in full and in case: "7" doesn't find "17". At most one row
// is kept.
void CFindUserDlg::FilterByUserID()
{
    const std::string id = m_editID->GetValue().utf8_string();
    std::vector<const UserListItem*> kept;
    for (const UserListItem* row : m_results)
        if (FieldView(row->basic.szUserID) == id) {
            kept.push_back(row);
            break;
        }
    m_results = std::move(kept);
}

void CFindUserDlg::FilterByDepartment()
{
    const std::string typed = m_editDepartment->GetValue().utf8_string();
    std::vector<const UserListItem*> kept;
    // Only this exact spelling selects the special case; any other text, "all" included, is looked
    // for within the department names.
    if (typed == "All") {
        // The users without a department.
        for (const UserListItem* row : m_results)
            if (row->basic.nDepartmentIdn == 0)
                kept.push_back(row);
    } else {
        const std::wstring key = CompareKey(typed);
        for (const UserListItem* row : m_results)
            if (HoldsKey(FieldView(row->basic.szDepartment), key))
                kept.push_back(row);
    }
    m_results = std::move(kept);
}

// Expects a selected group entry, which OnFind checks before calling.
bool CFindUserDlg::FilterByAccessGroup()
{
    const int selected = m_comboAccessGroup->GetSelection();
    const int group = static_cast<int>(DataId(m_comboAccessGroup->GetClientData(selected)));
    CObLinkedList members;
    if (OSTREL_CALL(Warden, SelectAccessGroupUserInfo, group, &members) < 0) {
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
        return false;
    }
    // Reached only after a successful query, so m_results is untouched on failure. As the members
    // form the outer loop, the hits follow the order of the group's members, not that of the user
    // list.
    std::vector<const UserListItem*> kept;
    for (const AccessGroupUserInfo* member : members.Items<AccessGroupUserInfo>())
        for (const UserListItem* row : m_results) {
            // What nID means depends on nType: a user member keeps the row with that user number,
            // while a department member with nID 5 keeps each row whose own nDepartmentIdn is 5.
            if (member->nType == TREE_USER && row->basic.nUserIdn == static_cast<uint32_t>(member->nID))
                kept.push_back(row);
            else if (member->nType == TREE_DEPARTMENT && row->basic.nDepartmentIdn == member->nID)
                kept.push_back(row);
        }
    m_results = std::move(kept);
    return true;
}

wxString CFindUserDlg::FormatCustomID(uint32_t nCustomID, int nCardType)
{
    if (nCardType != CARD_MIFARE_SECURE)
        return wxString::Format("%u", nCustomID);
    // Shown as a plain "0", the same text SetCardValues gets after a reset, rather than "0-0-0".
    if (nCustomID == 0)
        return "0";
    // The lowest bits come first. 6177 is 1 + 2 * 16 + 3 * 2048, so it is shown as "1-2-3"; bit 31
    // is left out of the text.
    return wxString::Format("%u-%u-%u", nCustomID & 0xFu, (nCustomID >> 4) & 0x7Fu, (nCustomID >> 11) & 0xFFFFFu);
}

// Sets numbers and texts together so that they can't drift apart: the filter uses the numbers, the
// user sees the texts. Zeros switch the card filter off. ChangeValue, unlike SetValue, sends no
// text event.
void CFindUserDlg::SetCardValues(uint32_t nCardID, const wxString& cardText, uint32_t nCustomID,
                                 const wxString& customText)
{
    m_nCardID = nCardID;
    m_nCustomID = nCustomID;
    m_editCardID->ChangeValue(cardText);
    m_editCustomID->ChangeValue(customText);
}

// An RF reader is read through its parent device, any other device directly. If the read itself
// fails, the stored numbers go back to 0, so the next search doesn't run with the card read
// before.
void CFindUserDlg::OnReadCard()
{
    const int selected = m_comboDevice->GetSelection();
    if (selected == wxNOT_FOUND) {
        ShowMessageDlg(kReadFailed, kStatusMs);
        return;
    }
    const uint32_t deviceId = DataId(m_comboDevice->GetClientData(selected));
    const int cardType = SelectedCardType(m_comboCardType);
    CPalisarApp& app = TheApp();
    DeviceListItem* device = app.FindDevice(deviceId);
    if (!device)
        return;

    uint32_t card = 0;
    uint32_t custom = 0;
    if (device->nModel == MODEL_RF_READER) {
        DeviceListItem* parent = app.FindDevice(device->nParentID);
        if (!parent) {
            ShowMessageDlg(kReadFailed, kStatusMs);
            return;
        }
        if (OSTREL_CALL(Fleet, ReadRFCardIDFromDevice, device, parent, &card, &custom) < 0) {
            SetCardValues(0, "0", 0, "0");
            ShowMessageDlg(kReadFailed, kStatusMs);
            return;
        }
    } else {
        // The older readers leave normal control while they read.
        EnableDeviceControl(device, 0, 1);
        // The result is held back until the second EnableDeviceControl call is done, so that call
        // also follows a failed read.
        const int read = OSTREL_CALL(Fleet, ReadCardIDFromDevice, device, &card, &custom);
        EnableDeviceControl(device, 1, 1);
        if (read < 0) {
            SetCardValues(0, "0", 0, "0");
            ShowMessageDlg(kReadFailed, kStatusMs);
            return;
        }
    }
    // The raw custom value is stored for the filter; the chosen card type affects only how it is
    // displayed.
    SetCardValues(card, wxString::Format("%u", card), custom, FormatCustomID(custom, cardType));
    ShowMessageDlg(kReadComplete, kStatusMs);
}

// Resets the criteria only: the hits already listed and the chosen card type stay. Zeroing the
// card numbers matters most, since the card filter depends on them and not on the edit fields.
void CFindUserDlg::OnFilterReset()
{
    SetCardValues(0, "0", 0, "0");
    m_editDepartment->ChangeValue(wxEmptyString);
    m_editName->ChangeValue(wxEmptyString);
    m_editID->ChangeValue(wxEmptyString);
    m_comboAccessGroup->SetSelection(0);
    if (m_comboDevice->GetCount() > 0)
        m_comboDevice->SetSelection(0);
}

// Empties the dialog's own list; no user is deleted, and the criteria stay for another search.
void CFindUserDlg::OnClearResults()
{
    m_results.clear();
    m_listResult->DeleteAllItems();
}

void CFindUserDlg::OnResultDblClk(long row)
{
    // Also catches -1, which stands for a click below the rows.
    if (row < 0 || row >= m_listResult->GetItemCount())
        return;
    const auto nUserIdn = static_cast<uint32_t>(m_listResult->GetItemData(row));
    const wxTreeItemId item = CUserListView::FindUserTreeItem(nUserIdn);
    CMainFrame* frame = GetMainFrame();
    if (item.IsOk() && frame) {
        // The change to the user mode comes before asking for the active tree, so that the
        // selection is made in the tree of that mode.
        if (frame->m_nMode != kModeUser)
            frame->OnShortcutBarNotify(kItemUser);
        if (CPSMainTreeCtrl* tree = frame->GetActiveTreeCtrl())
            tree->SelectTreeItem(item);
    }
    // Closes the dialog even if the user has no item in the tree; the selection is then left as it
    // was.
    ostrel::ui::EndDialog(this, wxID_OK);
}

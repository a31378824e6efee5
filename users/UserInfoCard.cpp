/*
 * Shows one user's cards and stores a newly chosen one. Loading fetches the card history into
 * m_CardList, from which FillCardList derives the rows, the current card and the bypass flag. Card
 * Management runs the dialog for the selected type and keeps its result as a pending card, which
 * the page sends on only in SaveCards. SaveCards sends the bypass flag, appends a deletion entry
 * for the old card and an issue entry for the new one, then rebuilds the page from the list. A
 * load must come first, because SaveCards ignores a user other than the loaded one.
 */
#include "users/UserInfoCard.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/PalisarApp.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/Digest.h"
#include "app/core/ManagerHub.h"
#include "app/core/TimeConv.h"
#include "app/records/RecordText.h"
#include "app/records/ops/RosterOps.h"
#include "platform/ui/MessageBox.h"
#include "users/CardDialogs.h"
#include "users/CardNumber.h"
#include "users/RFCardInfo.h"
#include "users/SmartCardInfo.h"
#include "users/UserInfoBasic.h"

namespace {

constexpr int IDS_FAIL_TO_RECEIVE = 10772;
constexpr int IDS_FAIL_TO_SAVE = 10773;

struct CardTypeText {
    int code;
    const char* text;
};
// The order here is the order in the choice control, and the first entry is the one selected at
// start. The code travels with its row as client data, so rows can be reordered without changing
// what is stored.
constexpr CardTypeText kCardTypes[] = {
    {CARD_MIFARE_SECURE, "Mifare Secure"}, {CARD_MIFARE_CSN, "Mifare CSN"}, {CARD_MIFARE_TEMPLATE, "Mifare Template"},
    {CARD_EM4100, "EM 4100"},              {CARD_HID_PROX, "HID Prox"},     {CARD_ICLASS_CSN, "iCLASS CSN"},
    {CARD_ICLASS_TEMPLATE, "iCLASS Template"},
};

// The length is bounded by the array size, so a field filled to its last byte without a
// terminating zero is still read correctly.
template <size_t N>
wxString FieldText(const char (&field)[N])
{
    return wxString::FromUTF8(field, strnlen(field, N));
}

// A card text read as a number: with `automaticBase` a leading "0x" reads
// hexadecimal and a leading "0" octal; cut to 32 bits.
uint32_t CardValue(const wxString& text, bool automaticBase)
{
    return static_cast<uint32_t>(std::strtoul(text.utf8_string().c_str(), nullptr, automaticBase ? 0 : 10));
}

// Template cards are worded as issued, the other types as registered, for the same status code. A
// status other than issued or deleted gives an empty cell.
wxString StatusText(int type, int status)
{
    const bool templateCard = type == CARD_MIFARE_TEMPLATE || type == CARD_ICLASS_TEMPLATE;
    if (status == CARD_STATUS_ISSUED)
        return templateCard ? "Issue Card" : "Register Card";
    if (status == CARD_STATUS_DELETED)
        return "Delete Card";
    return wxEmptyString;
}

} // namespace

// Builds the controls and the layout first and calls OnInitialUpdate last, since that fills the
// choice and the list created here.
CUserInfoCard::CUserInfoCard(wxWindow* parent) : wxPanel(parent, wxID_ANY)
{
    m_comboCardType = new wxChoice(this, IDC_COMBO_CARD_TYPE);
    // The number of the card the user holds, or of the card "Card Management"
    // chose: it is shown, never typed.
    m_editCardNo = new wxTextCtrl(this, IDC_EDIT_CARD_NO, wxEmptyString, wxDefaultPosition,
                                  wxSize(GetCharWidth() * 28, -1), wxTE_READONLY);
    ostrel::users::ShowAsReadOnly(m_editCardNo);
    m_checkBypass = new wxCheckBox(this, IDC_CHECK_BYPASS, "Bypass card");
    m_btnCardManagement = new wxButton(this, IDC_BUTTON_CARD_MANAGEMENT, "Card Management");
    m_listHistory = new wxListCtrl(this, IDC_LIST_HISTORY, wxDefaultPosition, wxDefaultSize,
                                   wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES | wxBORDER_THEME);

    auto* fields = new wxFlexGridSizer(3, wxSize(12, 8));
    fields->AddGrowableCol(1);
    fields->Add(new wxStaticText(this, wxID_ANY, "Card Type"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(m_comboCardType, 0, wxEXPAND);
    fields->Add(m_btnCardManagement, 0, wxEXPAND);
    fields->Add(new wxStaticText(this, wxID_ANY, "Card No."), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(m_editCardNo, 0, wxEXPAND);
    fields->Add(m_checkBypass, 0, wxALIGN_CENTER_VERTICAL);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(fields, 0, wxALL, 8);
    top->Add(new wxStaticText(this, wxID_ANY, "Card History"), 0, wxLEFT | wxRIGHT, 8);
    top->Add(m_listHistory, 1, wxEXPAND | wxALL, 8);
    SetSizer(top);

    // Capturing this is sound because the button is a child of the page and is destroyed with it.
    m_btnCardManagement->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedCardManagement(); });
    OnInitialUpdate();
}

CUserInfoCard::~CUserInfoCard()
{
    WipeMemory(m_StoredUser.szPassword, sizeof m_StoredUser.szPassword);
}

void CUserInfoCard::OnInitialUpdate()
{
    // A second run would append the card types and the columns again. SaveCards also tests this
    // flag.
    if (m_bInitialized)
        return;
    // The code is stored as the pointer value itself, not as an address, so there is nothing to
    // free; SelectedCardType casts it back the same way.
    for (const CardTypeText& type : kCardTypes)
        m_comboCardType->Append(type.text, reinterpret_cast<void*>(static_cast<intptr_t>(type.code)));
    m_comboCardType->SetSelection(0);
    m_listHistory->AppendColumn("No", wxLIST_FORMAT_LEFT, FromDIP(40));
    m_listHistory->AppendColumn("Date & Time", wxLIST_FORMAT_LEFT, FromDIP(150));
    m_listHistory->AppendColumn("Card No.", wxLIST_FORMAT_LEFT, FromDIP(150));
    m_listHistory->AppendColumn("Status", wxLIST_FORMAT_LEFT, FromDIP(200));
    m_bInitialized = true;
}

// Returns the type code of the selected row, or 0 when no row is selected.
int CUserInfoCard::SelectedCardType() const
{
    const int row = m_comboCardType->GetSelection();
    return row == wxNOT_FOUND
               ? 0
               : static_cast<int>(reinterpret_cast<intptr_t>(m_comboCardType->GetClientData(static_cast<unsigned>(row))));
}

// True copies the controls into the members, false the members into the controls. Code that
// changes m_bBypass or m_strCardNo has to call it with false for the change to show.
void CUserInfoCard::UpdateData(bool bSaveAndValidate)
{
    if (bSaveAndValidate) {
        m_bBypass = m_checkBypass->GetValue() ? 1 : 0;
        m_strCardNo = m_editCardNo->GetValue();
        return;
    }
    m_checkBypass->SetValue(m_bBypass != 0);
    // ChangeValue, unlike SetValue, sends no text event.
    m_editCardNo->ChangeValue(m_strCardNo);
}

// ---- Loading ----

int CUserInfoCard::LoadCards(const UserBasicInfo& record)
{
    WipeMemory(m_StoredUser.szPassword, sizeof m_StoredUser.szPassword);
    // The copy supplies the ID and name that BasicPageTexts falls back on, and it is handed to the
    // template card dialogs.
    m_StoredUser = record;
    // The page never keeps a password text.
    WipeMemory(m_StoredUser.szPassword, sizeof m_StoredUser.szPassword);
    return LoadCards(static_cast<int>(record.nUserIdn));
}

int CUserInfoCard::LoadCards(int nUserIdn)
{
    // The same user again, outside a selection load, keeps the fetched history and only drops the
    // pending card. With both pending texts empty, SaveCards stores no card. The result is 1, as
    // after a real load.
    if (!TheApp().m_bSelectionLoading && nUserIdn == m_nUserIdn) {
        m_strNewCardID.clear();
        m_strNewCustomID.clear();
        return 1;
    }
    m_nUserIdn = nUserIdn;
    m_CardList.RemoveAll();
    if (OSTREL_CALL(Roster, SelectUserCardInfo, nUserIdn, &m_CardList) < 0) {
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
        return 0;
    }
    FillCardList();
    // Card Management needs at least the modify permission on users; this is decided anew on each
    // completed fetch.
    m_btnCardManagement->Enable(GetAuthority(TheApp().m_pAdminPrivilegeList.get(), FEATURE_USER) >= PERMISSION_MODIFY);
    UpdateData(false);
    return 1;
}

// Rebuilds everything derived from m_CardList, including the pending card, which is dropped. It
// runs after a fetch and again after SaveCards has appended entries, so the tail of the list must
// be the newest entry.
void CUserInfoCard::FillCardList()
{
    m_listHistory->DeleteAllItems();
    m_strNewCardID.clear();
    m_strNewCustomID.clear();
    m_strCurrentCardID.clear();
    m_strCurrentCustomID.clear();
    m_nCurrentCardType = 0;
    m_bBypass = 0;
    long row = 0;
    const ObNode* last = m_CardList.GetTail();
    for (const ObNode* node = m_CardList.GetHead(); node; node = node->pNext) {
        const auto* card = static_cast<const UserCardInfo*>(node->pItem);
        if (!card)
            continue;
        const wxString cardID = FieldText(card->szCardID);
        const wxString customID = FieldText(card->szCustomID);
        // An entry without any number is passed over entirely: even at the tail it does not become
        // the current card.
        if (cardID.empty() && customID.empty())
            continue;
        // The last entry is the current card, even when it is not listed.
        if (node == last) {
            m_strCurrentCardID = cardID;
            m_strCurrentCustomID = customID;
            m_nCurrentCardType = card->nCardType;
        }
        // An issue entry with card ID "0" gets no row. If it is the tail with "0" in both fields,
        // the current card is still "0" and "0", and the number field shows "0".
        if (card->nCardStatus == CARD_STATUS_ISSUED && cardID == "0")
            continue;
        // Each listed entry overwrites the flag, so the last listed one decides it.
        m_bBypass = card->bBypass ? 1 : 0;
        wxString number;
        // Card ID "12345" with custom ID "0" shows as plain "12345". Only a custom ID other than
        // "0" goes through FormatCardNumber, which takes the custom ID first.
        if (cardID == "0" && customID == "0")
            number = "0";
        else if (customID == "0")
            number = cardID;
        else
            number = FormatCardNumber(CardValue(customID, true), CardValue(cardID, true), card->nCardType, true);
        // Counting rows apart from list nodes keeps the numbers free of gaps when entries are
        // skipped.
        const long item = m_listHistory->InsertItem(row, wxString::Format("%d", static_cast<int>(row) + 1));
        m_listHistory->SetItem(item, 1, wxString::FromUTF8(FormatDateTime(card->nIssueTime)));
        m_listHistory->SetItem(item, 2, number);
        m_listHistory->SetItem(item, 3, StatusText(card->nCardType, card->nCardStatus));
        ++row;
    }
    if (m_strCurrentCardID.empty() && m_strCurrentCustomID.empty())
        m_strCardNo.clear();
    else if (m_strCurrentCardID == "0" && m_strCurrentCustomID == "0")
        m_strCardNo = "0";
    else
        m_strCardNo = FormatCardNumber(CardValue(m_strCurrentCustomID, false), CardValue(m_strCurrentCardID, false),
                                       m_nCurrentCardType, true);
    UpdateData(false);
}

// ---- Card Management ----

void CUserInfoCard::BasicPageTexts(wxString& userID, wxString& name) const
{
    userID = FieldText(m_StoredUser.szUserID);
    name = FieldText(m_StoredUser.szName);
    // The page's parent is the tab control, so the basic page has to be searched for further up
    // the window chain.
    for (wxWindow* window = GetParent(); window; window = window->GetParent()) {
        auto* basic = dynamic_cast<CUserInfoBasic*>(window);
        if (!basic)
            continue;
        name = basic->m_editName->GetValue();
        userID = basic->m_strUserID;
        // The user ID is edited on the details tab.
        if (CUserInfoDetailTab* details = basic->DetailTab();
            details && details->GetDetailValues().nCurrentUser == m_nUserIdn)
            userID = wxString::Format("%u", details->GetDetailValues().nUserID);
        return;
    }
}

void CUserInfoCard::OnBnClickedCardManagement()
{
    // Takes in the bypass box first; otherwise the closing UpdateData(false) would put back the
    // old state over the user's tick.
    UpdateData(true);
    wxString userIDText;
    wxString name;
    BasicPageTexts(userIDText, name);
    const uint32_t userID = CardValue(userIDText, false);
    const int type = SelectedCardType();

    if (type == CARD_MIFARE_TEMPLATE || type == CARD_ICLASS_TEMPLATE) {
        std::unique_ptr<CTemplateCardDialog> dialog;
        if (type == CARD_MIFARE_TEMPLATE)
            dialog = std::make_unique<CSmartCardInfo>(this);
        else
            dialog = std::make_unique<CiClassCardInfo>(this);
        dialog->m_strUserName = name;
        dialog->m_nUserID = userID;
        dialog->m_nUserIdn = m_nUserIdn;
        dialog->m_bBypass = m_bBypass;
        dialog->m_StoredUser = m_StoredUser;
        if (dialog->ShowModal() == wxID_OK) {
            if (type == CARD_MIFARE_TEMPLATE) {
                // Serial number "0" counts as no card, and an unchanged serial number leaves the
                // pending card alone. This type has no custom ID, so "0" stands in for it.
                if (dialog->m_strSerialNo != "0" && dialog->m_strSerialNo != m_strNewCardID) {
                    m_strNewCardID = dialog->m_strSerialNo;
                    m_strNewCustomID = "0";
                    m_strCardNo = dialog->m_strSerialNo;
                }
            } else if (dialog->m_strCardID != m_strNewCardID || dialog->m_strCustomID != m_strNewCustomID) {
                m_strNewCardID = dialog->m_strCardID;
                m_strNewCustomID = dialog->m_strCustomID;
                m_strCardNo = wxString::Format("%s - %s", dialog->m_strCustomID, dialog->m_strCardID);
            }
        }
        // A wxWidgets window is disposed of through Destroy, so release must follow to keep the
        // unique_ptr from deleting it a second time.
        dialog->Destroy();
        dialog.release();
    } else {
        auto* dialog = new CRFCardInfo(this);
        dialog->m_nCardType = type;
        dialog->m_nUserID = userID;
        // The same numbers chosen under a type other than the current card's still count as a new
        // choice.
        if (dialog->ShowModal() == wxID_OK &&
            (type != m_nCurrentCardType || dialog->m_strResultCardID != m_strNewCardID ||
             dialog->m_strCustomID != m_strNewCustomID)) {
            m_strNewCardID = dialog->m_strResultCardID;
            m_strNewCustomID = wxString::Format("%u", dialog->m_nCustomID);
            m_strCardNo = FormatCardNumber(dialog->m_nCustomID, dialog->m_nCardID, type, true);
        }
        dialog->Destroy();
    }
    UpdateData(false);
}

// ---- Saving ----

bool CUserInfoCard::AddCardHistory(int nUserIdn, int nStatus, const wxString& cardID, const wxString& customID)
{
    // The list frees its records with free().
    auto* card = NewRecord<UserCardInfo>();
    if (!card) {
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
        return false;
    }
    // A deletion entry describes the old card, while the choice control may already show the type
    // of the new one.
    card->nCardType = nStatus == CARD_STATUS_DELETED ? m_nCurrentCardType : SelectedCardType();
    CopyRecordText(card->szCardID, cardID.utf8_string());
    CopyRecordText(card->szCustomID, customID.utf8_string());
    card->nCardStatus = nStatus;
    card->nIssueTime = UtcToLocalTime(static_cast<int32_t>(std::time(nullptr)));
    // The flag goes into the entry because FillCardList later reads m_bBypass back from the list.
    card->bBypass = m_bBypass ? 1 : 0;
    // The server comes first, and AddTail runs only if it accepted the entry. Until AddTail
    // succeeds the record belongs to this method, hence the free on either failure.
    if (OSTREL_CALL(Roster, InsertUserCardInfo, nUserIdn, card) < 0 || !m_CardList.AddTail(card)) {
        std::free(card);
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
        return false;
    }
    return true;
}

// Returns 1 only when a new card was stored; 0 covers a failure as well as nothing to change.
int CUserInfoCard::SaveCards(int nUserIdn)
{
    if (!m_bInitialized || nUserIdn != m_nUserIdn)
        return 0;
    UpdateData(true);
    // The bypass flag is sent whether or not the card changed, so it must come before the early
    // return below.
    if (OSTREL_CALL(Roster, UpdateUserBypassCardInfo, nUserIdn, static_cast<uint8_t>(m_bBypass ? 1 : 0)) < 0) {
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
        return 0;
    }
    // With "123" and "0" current, a pending "123" and "0" stops here, while "456" and "0" goes on
    // to append a deletion of 123 and an issue of 456.
    if (m_strCardNo.empty() || (m_strNewCardID.empty() && m_strNewCustomID.empty()) ||
        (m_strNewCardID == m_strCurrentCardID && m_strNewCustomID == m_strCurrentCustomID))
        return 0;
    // Neither empty texts nor "0" in both fields is a real card, so there is nothing to record as
    // deleted.
    const bool hadCard = !(m_strCurrentCardID.empty() && m_strCurrentCustomID.empty()) &&
                         !(m_strCurrentCardID == "0" && m_strCurrentCustomID == "0");
    if (hadCard)
        AddCardHistory(nUserIdn, CARD_STATUS_DELETED, m_strCurrentCardID, m_strCurrentCustomID);
    // A new card the server did not take is no change of the user's card.
    const bool stored = AddCardHistory(nUserIdn, CARD_STATUS_ISSUED, m_strNewCardID, m_strNewCustomID);
    // Makes the appended tail the current card and clears the pending one, so a repeated save does
    // not store it twice.
    FillCardList();
    return stored ? 1 : 0;
}

int CUserInfoCard::SaveCards(int nUserIdn, UserListItem& row)
{
    if (!SaveCards(nUserIdn))
        return 0;
    // The current card texts are already those of the new card, because the inner SaveCards has
    // refilled them. When it returns 0 the row stays untouched.
    row.bBypass = m_bBypass ? 1 : 0;
    CopyRecordText(row.szCardID, m_strCurrentCardID.utf8_string());
    CopyRecordText(row.szCustomID, m_strCurrentCustomID.utf8_string());
    row.nCardType = static_cast<uint16_t>(m_nCurrentCardType);
    return 1;
}

// Only registers the factory; the card page itself is made when a basic page creates its tabs.
void RegisterUserCardTab()
{
    RegisterUserTabPage(CUserInfoBasic::kTabCard, "Card",
                        [](wxWindow* parent) -> wxWindow* { return new CUserInfoCard(parent); });
}

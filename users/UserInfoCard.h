#pragma once

// The "Card" tab of the user basic page: the card type to work with, the
// number of the user's current card, the "Bypass card" flag and the card
// issue history. "Card Management" opens the dialog of the chosen type; the
// card it gives is only remembered here and is stored when the basic page
// saves the user.

#include <cstdint>

#include <wx/panel.h>

#include "app/records/ObLinkedList.h"
#include "app/records/UserRecords.h"
#include "users/UserInfoTabs.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxListCtrl;
class wxTextCtrl;

class CUserInfoCard : public wxPanel, public CUserInfoCardTab {
public:
    enum {
        IDC_COMBO_CARD_TYPE = 1444,
        IDC_EDIT_CARD_NO = 1446,
        IDC_LIST_HISTORY = 1447,
        IDC_BUTTON_CARD_MANAGEMENT = 1448,
        IDC_CHECK_BYPASS = 1863,
    };

    explicit CUserInfoCard(wxWindow* parent);
    ~CUserInfoCard() override;

    // ---- What the basic page asks of its card tab ----
    int LoadCards(const UserBasicInfo& record) override;
    int SaveCards(int nUserIdn, UserListItem& row) override;

    // 1 when the user is shown, 0 when his history could not be read.
    int LoadCards(int nUserIdn);
    // 1 when a card change was stored, else 0.
    int SaveCards(int nUserIdn);
    void OnBnClickedCardManagement();

    // Shows the history of the card list and takes its last entry as the current card.
    void FillCardList();
    // Stores one history entry and adds it to the list; false after saying it failed.
    bool AddCardHistory(int nUserIdn, int nStatus, const wxString& cardID, const wxString& customID);
    // Members into the controls (false) or back (true).
    void UpdateData(bool bSaveAndValidate);
    // The card type chosen in the list.
    int SelectedCardType() const;

    // ---- State ----
    int m_nUserIdn = -1;
    bool m_bInitialized = false;
    CObLinkedList m_CardList;       // UserCardInfo, as the library returns them
    wxString m_strNewCardID;        // chosen with "Card Management", not yet saved
    wxString m_strNewCustomID;
    int m_bBypass = 0;
    wxString m_strCardNo;           // "Card No."
    wxString m_strCurrentCardID;    // of the last history entry
    wxString m_strCurrentCustomID;
    int m_nCurrentCardType = 0;
    // The user's record as the basic page last loaded it (the card dialogs
    // build a card's header from it).
    UserBasicInfo m_StoredUser{};

    wxChoice* m_comboCardType = nullptr;
    wxTextCtrl* m_editCardNo = nullptr;
    wxCheckBox* m_checkBypass = nullptr;
    wxListCtrl* m_listHistory = nullptr;
    wxButton* m_btnCardManagement = nullptr;

private:
    // The first initial update: the type list and the history's columns.
    void OnInitialUpdate();
    // The user ID text and name text as the basic page shows them.
    void BasicPageTexts(wxString& userID, wxString& name) const;
};

// Gives the user basic page, as registered, its "Card" tab (after
// RegisterUserViews, before the frame is created).
void RegisterUserCardTab();

#pragma once

// The "Details" tab of the user basic page: the user's ID, the validity period
// ("Start Date", "Expiry Date" and its hour), the "Private Auth Mode" and one
// label and input per custom-field definition (up to sixteen), of the
// definition's kind. The basic page's save reads the ID, the period and the
// mode from here; the custom values are stored by this page's own save.

#include <cstdint>
#include <vector>

#include <wx/datetime.h>
#include <wx/scrolwin.h>

#include "app/records/ObLinkedList.h"
#include "app/records/UserRecords.h"
#include "users/UserInfoTabs.h"

class wxCheckBox;
class wxChoice;
class CDatePicker;
class wxFlexGridSizer;
class wxStaticText;
class wxTextCtrl;

// Fails with "Please enter an integer between 0 and 23" (exclamation box, the
// focus to the field) when the field's text is no whole number from 0 to 23;
// otherwise the hour is read into `nHour`. Also the rule of the common-setting
// wizard's expiry hour.
bool ValidateExpiryHour(wxTextCtrl* field, int& nHour);

class CUserInfoDetail : public wxScrolledWindow, public CUserInfoDetailTab {
public:
    enum Control {
        IDC_USER_ID = 1013,
        IDC_EXPIRY_HOUR = 1016,
        IDC_EXPIRY_DATE = 1017,
        IDC_START_DATE = 1019,
        IDC_AUTH_MODE = 1941,
        // Created custom controls: label 1510 + 2k, input 1511 + 2k.
        IDC_CUSTOM_LABEL_FIRST = 1510,
    };
    // Custom places of the left column; the others go to the right column.
    static constexpr int kLeftColumnPlaces = 6;
    static constexpr int kCustomPlaces = 16;
    // Characters a text value may have.
    static constexpr int kCustomTextMax = 32;

    // Creates the page (OnInitialUpdate): the fixed fields, and the custom
    // fields of the definitions as the library has them.
    explicit CUserInfoDetail(wxWindow* parent);

    // ---- The tab's interface ----
    int LoadDetails(int nUserIdn, const UserBasicInfo& record) override;
    void SaveDetails(int nUserIdn) override;
    Values GetDetailValues() const override;
    void SetUserID(uint32_t nUserID) override;

    // ---- Handlers ----
    void OnCbnSelchangeAuthMode();
    void OnEnUpdateUserID();
    void OnEnUpdateExpiryHour();
    void OnDtnDatetimechange();

    // Controls -> members (false after a message); members -> controls.
    bool ReadFields();
    void ShowFields();

    // Builds one label and one input per definition; destroys them.
    void CreateCustomControls();
    void DestroyCustomControls();
    // Shows the custom values of the user in the inputs.
    void ShowCustomValues();

    // ---- State ----
    UserSubInfo m_subInfo{};
    CObLinkedList m_customFields; // UserCustomFieldInfo, in the library's order
    // Set once the custom controls exist; the custom-field dialog's save
    // clears it so that the next load builds them again.
    bool m_bControlsBuilt = false;
    int m_nCurrentUser = -1;
    int m_nAuthMode = AUTH_DEVICE_DEFAULT;
    uint32_t m_nUserID = 0;
    int m_nExpiryHour = 0;
    wxDateTime m_startDate;
    wxDateTime m_expiryDate;

    wxTextCtrl* m_editUserID = nullptr;
    wxTextCtrl* m_editExpiryHour = nullptr;
    CDatePicker* m_dateStart = nullptr;
    CDatePicker* m_dateExpiry = nullptr;
    wxChoice* m_comboAuthMode = nullptr;

    // One created input per definition, in definition order: the window of
    // the definition's kind, and its label.
    struct CustomControl {
        const UserCustomFieldInfo* field = nullptr;
        wxStaticText* label = nullptr;
        wxWindow* input = nullptr;
    };
    std::vector<CustomControl> m_customControls;

private:
    // The sizers the custom places live in: left below the fixed fields, right.
    wxFlexGridSizer* m_pLeftGrid = nullptr;
    wxFlexGridSizer* m_pRightGrid = nullptr;
    // Reads the definitions; false (with the message) when they could not be read.
    bool ReadCustomFields();
};

// The custom-field definitions changed: the details tab of the main frame's
// user basic page builds its custom controls again at its next load.
void InvalidateUserCustomControls();

#pragma once

// What the user basic page asks of its four tab pages. The window of each tab
// implements the interface of its kind; the basic page loads the tab shown,
// saves every tab on Apply and reads the user's ID, validity and
// authentication mode from the details tab.

#include <cstdint>

#include <wx/datetime.h>

#include "app/records/UserRecords.h"

// "Details": the user's ID, validity, authentication mode and custom fields.
class CUserInfoDetailTab {
public:
    virtual ~CUserInfoDetailTab() = default;
    // 1, or 0 when a read failed.
    virtual int LoadDetails(int nUserIdn, const UserBasicInfo& record) = 0;
    // Stores the custom-field values of the user on show.
    virtual void SaveDetails(int nUserIdn) = 0;

    // What the basic page's save reads after a load.
    struct Values {
        int nCurrentUser = -1;  // the user index on show
        uint32_t nUserID = 0;   // 1 to 4294967295
        wxDateTime startDate;
        wxDateTime expiryDate;
        int nExpiryHour = 0;    // 0 to 23; -1 when the expiry date is invalid
        int nAuthMode = 0;
    };
    virtual Values GetDetailValues() const = 0;
    // Shows the ID again (a save refused because another user has it).
    virtual void SetUserID(uint32_t nUserID) = 0;
};

// "Fingerprints": the user's enrolled fingers.
class CUserInfoFingerprintTab {
public:
    virtual ~CUserInfoFingerprintTab() = default;
    virtual int LoadUser(int nUserIdn) = 0;
    virtual void SaveFingerprints(int nUserIdn) = 0;
    // The basic page's "Add" and "Delete". Add answers the number of fingers
    // before the call (the most there can be: nothing was added).
    virtual int AddFinger() = 0;
    virtual void DeleteFinger() = 0;
};

// "Card": the user's card.
class CUserInfoCardTab {
public:
    virtual ~CUserInfoCardTab() = default;
    virtual int LoadCards(const UserBasicInfo& record) = 0;
    // Stores the card; when it changed, writes its bypass flag (0 or 1), card
    // ID and custom ID texts and card type into the row and answers 1.
    virtual int SaveCards(int nUserIdn, UserListItem& row) = 0;
};

// "Event": the events the readers logged for the user.
class CUserInfoEventTab {
public:
    virtual ~CUserInfoEventTab() = default;
    virtual void LoadEvents(int nUserIdn, uint32_t nUserID, int nDays) = 0;
};

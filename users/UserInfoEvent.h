#pragma once

// The "Event" tab of the user basic page: the events the readers logged for
// the user on show, over a period chosen with two date pickers and "Get Log".
// Loading the tab for a user shows the events of the last few days.

#include <cstdint>

#include <wx/panel.h>

#include "app/records/LogDataInfo.h"
#include "app/records/ObLinkedList.h"
#include "users/UserInfoTabs.h"

class wxButton;
class CDatePicker;
class wxListCtrl;

class CUserInfoEvent : public wxPanel, public CUserInfoEventTab {
public:
    enum Control {
        IDC_EVENT_LIST = 1023,
        IDC_FROM = 1214,
        IDC_TO = 1215,
        IDC_GET_LOG = 1740,
    };
    enum Column { kColNo = 0, kColDateTime, kColDeviceID, kColStatus };

    explicit CUserInfoEvent(wxWindow* parent);

    // Shows the user's events from the start of the day `nDays` days before
    // today to the end of today.
    void LoadEvents(int nUserIdn, uint32_t nUserID, int nDays) override;
    void OnBnClickedGetLog();
    // Lists the user's events from `from` to `to` (UTC seconds).
    void QueryEvents(int32_t from, int32_t to);

    CObLinkedList m_events; // LogDataInfo of the last query
    int m_nUserIdn = -1;
    uint32_t m_nUserID = 0;

    wxListCtrl* m_listEvents = nullptr;
    CDatePicker* m_dateFrom = nullptr;
    CDatePicker* m_dateTo = nullptr;
    wxButton* m_btnGetLog = nullptr;
};

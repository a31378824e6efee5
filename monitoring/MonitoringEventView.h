#pragma once

// The "All Event" picker: a list of the device events, each with a check box,
// showing only the events that make sense for the model the caller names. The
// caller puts the codes that start ticked into m_arrCodes before it runs the
// dialog; after OK the array holds the ticked codes in list order.

#include <cstdint>
#include <vector>

#include <wx/dialog.h>

class wxListCtrl;

namespace ostrel::monitoring {

// Whether the picker lists the event for a model (-1: no model) and a
// selector (67 from the Lunet's face page and the Vimra's camera page).
bool IsEventListed(int nModel, int nSelector, int nCode);

} // namespace ostrel::monitoring

class CMonitoringEventView : public wxDialog {
public:
    enum {
        IDD = 364,
        IDC_LIST_EVENT = 1109,
        IDS_EVENT = 10181, // "Event"
    };

    CMonitoringEventView(int nModel, int nSelector, wxWindow* pParent = nullptr);

    // Fills the list (run when the dialog opens; reachable from tests).
    void OnInitDialog();
    // Collects the ticked codes and ends the dialog with wxID_OK.
    void OnOK();

    int m_nModel;
    int m_nSelector;
    std::vector<int32_t> m_arrCodes;
    wxListCtrl* m_listEvent = nullptr;
};

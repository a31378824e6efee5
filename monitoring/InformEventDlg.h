#pragma once

// "Alarm Event Message": the modal message with which realtime monitoring
// stops the operator for an event whose alarm setting asks for
// acknowledgement. "Move Monitoring Menu" ends it with wxID_OK, "Close" with
// wxID_CANCEL.

#include <cstdint>
#include <string>

#include <wx/dialog.h>

class wxStaticText;

class CInformEventDlg : public wxDialog {
public:
    enum { IDD = 388, IDC_STATIC_MESSAGE = 1720 };

    explicit CInformEventDlg(wxWindow* pParent = nullptr);

    void OnInitDialog(wxInitDialogEvent& event);
    void OnMoveMonitoringMenu(wxCommandEvent& event);
    void OnClose(wxCommandEvent& event);
    // The message's text for the values set.
    wxString FormatMessage() const;

    uint32_t m_nDeviceNumber = 0;
    int m_nPriority = 0;
    int32_t m_nTime = 0;
    std::string m_strEventName;
    wxStaticText* m_staticMessage = nullptr;
};

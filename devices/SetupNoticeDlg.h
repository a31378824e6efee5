#pragma once

// The "Notice" dialog of the Display pages of the Kavio, Tarvo, Vimra and
// Ulvan readers: the operator types a notice and sends it at once to the
// reader ("Apply") or to readers chosen in the device picker ("Apply to
// Others"). Nothing is read back or kept: the dialog always opens empty.

#include <string>
#include <vector>

#include <wx/dialog.h>

#include "app/records/DeviceListItem.h"

class wxButton;
class wxTextCtrl;

class CSetupNoticeDlg : public wxDialog {
public:
    enum {
        IDD = 545,
        IDC_CLEAR = 1912,
        IDC_NOTICE = 1956,
        IDC_TOTAL_LENGTH = 1957,
        IDC_CURRENT_LENGTH = 1958,
        IDC_APPLY_TO_OTHERS = 1959,
    };

    explicit CSetupNoticeDlg(wxWindow* pParent = nullptr);

    int m_nDeviceID = -1;
    // The reader's notice buffer, terminator included: the text sent is at
    // most one byte shorter.
    int m_nMaxLength = 1024;
    int m_nCurrentLength = 1;
    std::string m_strNotice; // the text to send, UTF-8

    wxTextCtrl* m_editNotice = nullptr;
    wxTextCtrl* m_editTotalLength = nullptr;
    wxTextCtrl* m_editCurrentLength = nullptr;
    wxButton* m_btnApplyToOthers = nullptr;

    // Handlers, reachable from tests.
    void OnInitDialog(wxInitDialogEvent& event);
    void OnEnChangeNotice();
    void OnBnClickedClear();
    void OnBnClickedApply(wxCommandEvent& event);
    void OnBnClickedApplyToOthers();
    // Sends the text to each device in turn; a failure is reported and the
    // next device is tried. Answers the number of devices that took it.
    int ApplyToDevices(const std::vector<DeviceListItem*>& devices);

    // The device picker's filter kind for the readers of a model.
    static int FilterKindOfModel(uint32_t nModel);

protected:
    // Asks the operator for the readers to send to; false when cancelled.
    virtual bool ChooseDevices(int nFilterKind, std::vector<DeviceListItem*>& devices);

private:
    // Gate off, send, gate on: the library's result.
    int SendNotice(DeviceListItem* device);
    void ShowLengths();
};

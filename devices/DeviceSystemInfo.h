#pragma once

// The identity of a found device, read from the device itself: its ID, MAC
// address, product name and firmware version; and its restart.

#include <wx/dialog.h>

#include "app/records/DeviceSearch.h"

class wxTextCtrl;

class CDeviceSystemInfo : public wxDialog {
public:
    enum {
        IDD = 374,
        IDC_ID = 1295,
        IDC_MAC = 1611,
        IDC_FIRMWARE = 10751,
        IDC_PRODUCT = 10752,
        IDC_REFRESH = 1401,
        IDC_RESET = 1,
    };

    CDeviceSystemInfo(wxWindow* parent, const DeviceSearchResult& result);

    // Reads the values from the device (at the start and on "Refresh").
    void ReadSystemInfo();
    void OnRefresh();
    // "Reset Device": restarts the device; success closes the dialog.
    void OnResetDevice();

    DeviceSearchResult m_result;
    uint32_t m_nID = 0;
    wxString m_strMAC;
    wxString m_strProduct;
    wxString m_strFirmware;

private:
    void ShowValues();
    wxTextCtrl* m_editID = nullptr;
    wxTextCtrl* m_editMAC = nullptr;
    wxTextCtrl* m_editProduct = nullptr;
    wxTextCtrl* m_editFirmware = nullptr;
};

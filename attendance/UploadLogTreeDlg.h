#pragma once

// "Upload Log": the operator chooses the devices whose event logs are to be
// downloaded, and the span: a period, everything, or what is newer than the
// newest entry stored for each device. The callers download the logs.

#include <cstdint>

#include "devices/DeviceTreeDialog.h"

class wxCheckBox;
class wxDatePickerCtrl;

class CUploadLogTreeDlg : public CDeviceTreeDialog {
public:
    enum {
        IDD = 516,
        IDC_DATE_FROM = 1214,
        IDC_DATE_TO = 1215,
        IDC_CHECK_UPLOAD_LOG = 1942,
        IDC_CHECK_UPLOAD_ALL_LOG = 1943,
        IDC_CHECK_GET_RECENT_LOG = 1944,
    };
    // Devices of every model but RF card readers.
    static constexpr int kFilterKind = 7;

    explicit CUploadLogTreeDlg(wxWindow* pParent = nullptr);

    // Handlers, reachable from tests.
    bool OnInitDialog();
    void OnBnClickedUploadLog();
    void OnBnClickedUploadAllLog();
    void OnBnClickedGetRecentLog();
    void OnNMClickTreeDevice(const wxTreeItemId& item, bool onCheckBox) override;
    void OnOK(wxCommandEvent& event);
    void UpdateData(bool bSaveAndValidate);

    wxDatePickerCtrl* m_dateFrom = nullptr;
    wxDatePickerCtrl* m_dateTo = nullptr;
    wxCheckBox* m_checkUploadLog = nullptr;
    wxCheckBox* m_checkUploadAllLog = nullptr;
    wxCheckBox* m_checkGetRecentLog = nullptr;

    // The mode chosen (at most one set) and, for a period, its bounds in
    // local wall-clock seconds; set by OK.
    int m_bUploadLog = 0;
    int m_bUploadAllLog = 0;
    int m_bGetRecentLog = 0;
    int32_t m_nFrom = 0;
    int32_t m_nTo = 0;

private:
    // A mode box was clicked: the other two are cleared when it is checked.
    void OnModeBox(int& own);
    // Appends every checked reader or device item, from the root in tree order.
    void CollectChosen(const wxTreeItemId& item);
};

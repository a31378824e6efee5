#pragma once

// "Access Log": the operator's window on the audit trail (who logged in, which
// accounts and users were changed, from where) and on two support traces: the
// saved-log blocks of chosen readers, written to .dat files, and the face
// template problem log, written to a text file and opened in the desktop's
// viewer.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "app/records/AccessLogInfo.h"
#include "app/records/AccessLogQuery.h"
#include "app/records/DeviceListItem.h"
#include "app/records/ObLinkedList.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class CDatePicker;
class wxRadioButton;
class wxTextCtrl;
namespace ostrel::ui {
class CIPAddressCtrl;
class CReportGrid;
} // namespace ostrel::ui

// The text of the template problem log's entries as the trace file holds
// them: the legend, then one line per entry the file describes, each line
// ending in CR LF. UTF-8; the window writes it in the legend's code page.
std::string FormatTemplateTrace(const CObLinkedList& entries);

class CAccessLog : public wxDialog {
public:
    enum {
        IDD = 633,
        IDC_RADIO_ADMIN = 2396,
        IDC_RADIO_USER = 2397,
        IDC_DATE_FROM = 1214,
        IDC_DATE_TO = 1215,
        IDC_COMBO_ACCESS = 2117,
        IDC_CHECK_ADMIN_ID = 2405,
        IDC_CHECK_ADMIN_IP = 2406,
        IDC_CHECK_USER_ID = 2407,
        IDC_CHECK_USER_NAME = 2408,
        IDC_EDIT_ADMIN_ID = 2409,
        IDC_IPADDRESS_ADMIN = 2410,
        IDC_EDIT_USER_ID = 1452,
        IDC_EDIT_USER_NAME = 1453,
        IDC_STATIC_TRACE = 2617,
        IDC_RADIO_GSL = 2618,
        IDC_RADIO_TPL = 2619,
        IDC_BUTTON_CLEAR = 1912,
        IDC_BUTTON_QUERY = 2620,
        IDC_BUTTON_GET_LOG = 2395,
        IDC_BUTTON_EXPORT_CSV = 2115,
        IDC_REPORT = 1109,
    };
    static constexpr int kCategoryAdmin = 'A';
    static constexpr int kCategoryUser = 'U';

    explicit CAccessLog(wxWindow* pParent = nullptr);
    ~CAccessLog() override;

    int ShowModal() override;
    void OnInitDialog();

    // Handlers, reachable from tests.
    void OnBnClickedAdmin();
    void OnBnClickedUser();
    void OnBnClickedGsl();
    void OnBnClickedTpl();
    void OnGetLog();
    void ExportAccessLogCsv();
    void OnTraceQuery();
    void ClearTemplateLog();

    void SetCategory();
    void SetupColumns();
    // The query of the fields as they stand (the times from the two dates).
    void BuildQuery(AccessLogQuery& query) const;
    // Reads the audit entries of the fields and shows them; false after a failure.
    bool QueryAccessLog();
    void FillAccessLogReport();
    wxString LevelName(int32_t nLevel) const;
    // The text a record shows in a column.
    wxString CellText(size_t record, int column) const;
    // Writes the shown list to a file: false (after a message) when it cannot be created.
    bool WriteCsvFile(const wxString& path);
    void SaveDeviceLogs();
    void WriteTemplateTrace();
    // Creates or replaces the file with the bytes; false when it cannot be created.
    static bool WriteDataFile(const wxString& path, const uint8_t* pData, size_t nLength);
    // The file of a saved-log kind (0 to 3) of a device in a folder.
    static wxString SavedLogPath(const wxString& folder, uint32_t nDeviceID, int nKind);

    // The places the window asks the operator or the desktop; tests put their
    // own answers here. The device picker (the chosen devices; false when the
    // operator cancelled), the folder browser ("Select Folder"; empty when
    // cancelled), the save-file dialog of the CSV export (empty when
    // cancelled) and the desktop's viewer of a saved trace file.
    std::function<bool(wxWindow* owner, std::vector<DeviceListItem>& devices)> m_pickDevices;
    std::function<wxString(wxWindow* owner)> m_chooseFolder;
    std::function<wxString(wxWindow* owner)> m_chooseCsvPath;
    std::function<bool(const wxString& path)> m_openFile;

    int m_nCategory = kCategoryAdmin;
    int m_nShownCategory = kCategoryAdmin; // the category of the columns shown
    CObLinkedList m_AccessLogList; // AccessLogInfo of the last query
    CObLinkedList m_PrivilegeList; // PrivilegeLevelInfo, read when the window opens
    // The status message last asked of the main frame (0: none yet).
    int m_nLastStatusId = 0;

    wxRadioButton* m_radioAdmin = nullptr;
    wxRadioButton* m_radioUser = nullptr;
    CDatePicker* m_dtFrom = nullptr;
    CDatePicker* m_dtTo = nullptr;
    wxChoice* m_comboAccess = nullptr;
    wxCheckBox* m_checkAdminID = nullptr;
    wxCheckBox* m_checkAdminIP = nullptr;
    wxCheckBox* m_checkUserID = nullptr;
    wxCheckBox* m_checkUserName = nullptr;
    wxTextCtrl* m_editAdminID = nullptr;
    ostrel::ui::CIPAddressCtrl* m_ipAdmin = nullptr;
    wxTextCtrl* m_editUserID = nullptr;
    wxTextCtrl* m_editUserName = nullptr;
    wxRadioButton* m_radioGsl = nullptr;
    wxRadioButton* m_radioTpl = nullptr;
    wxButton* m_buttonClear = nullptr;
    ostrel::ui::CReportGrid* m_wndReport = nullptr;

private:
    void StatusMessage(int stringId);
    void OnCharHook(wxKeyEvent& event);
    const AccessLogInfo* Record(size_t index) const;
    std::vector<const AccessLogInfo*> m_records; // the rows' entries, in list order
    bool m_bInitialised = false;
};

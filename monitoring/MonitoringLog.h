#pragma once

// The event log list, the monitoring view's "Log List" tab: the server's
// stored events of a period, filtered by event, user, device and the item
// chosen in the Monitoring tree, or the network-setting history of one
// reader; deleting entries, exporting them, and uploading the readers' own
// logs into the server's log.

#include <memory>
#include <string>
#include <vector>

#include <wx/listctrl.h>
#include <wx/timer.h>

#include "app/records/LogDataInfo.h"
#include "app/records/LogFilterInfo.h"
#include "app/records/ObLinkedList.h"
#include "monitoring/PhotoPanelPage.h"

class CMonitoringLog;
class wxButton;
class wxCheckBox;
class wxChoice;
class CDatePicker;
class wxImageList;
class wxTextCtrl;
struct DeviceListItem;

// Draws every row of the log list from the page's entries: the list control
// asks it for the text and icon of each item it paints.
class CReportsLogVirtualRecord {
public:
    explicit CReportsLogVirtualRecord(const CMonitoringLog* page) : m_pPage(page) {}
    // The text and icon (-1: none) of a row's column; false for a row outside
    // the page's rows, whose item then stays as it is.
    bool GetItemMetrics(long row, int column, wxString& text, int& icon) const;
    // The icon alone (-1: none), without making the row's text.
    int GetItemIcon(long row, int column) const;

private:
    const CMonitoringLog* m_pPage;
};

// The report list of the page, in virtual mode.
class CMonitoringLogList : public wxListCtrl {
public:
    CMonitoringLogList(wxWindow* parent, wxWindowID id);
    // A fresh record drawing `rows` rows.
    void SetRecord(std::unique_ptr<CReportsLogVirtualRecord> record, long rows);

protected:
    wxString OnGetItemText(long item, long column) const override;
    int OnGetItemColumnImage(long item, long column) const override;
    int OnGetItemImage(long item) const override;

private:
    std::unique_ptr<CReportsLogVirtualRecord> m_pRecord;
};

class CMonitoringLog : public CPhotoPanelPage {
public:
    enum {
        IDD = 186,
        IDC_DATE_FROM = 1214,
        IDC_DATE_TO = 1215,
        IDC_CHECK_EVENT = 1714,
        IDC_COMBO_EVENT = 1043,
        IDC_EVENT_SETTING = 1721,
        IDC_CHECK_USER = 1713,
        IDC_EDIT_USER = 1711,
        IDC_SELECT_USER = 1712,
        IDC_CHECK_DEVICE = 1928,
        IDC_EDIT_DEVICE = 1931,
        IDC_SELECT_DEVICE = 1927,
        IDC_CHECK_NETWORK_LOG = 1932,
        IDC_GET_LOG = 1046,
        IDC_CLEAR = 1048,
        IDC_CHECK_SHOW_IMAGE = 2364,
        IDC_LIST_LOG = 1109,
    };
    // Kinds of the picked user filter.
    enum { kPickedUser = 1000, kPickedDepartment = 1100 };
    static constexpr int kColumns = 10;
    // A column of one of the list's two modes: its caption and its width in
    // the console's small dialog font.
    struct Column {
        const char* caption;
        int width;
    };
    static constexpr int kImageIcon = 3;
    // How often the photo panel is repainted while Show Image is on (timer 100).
    static constexpr int kPhotoPaintMs = 350;

    explicit CMonitoringLog(wxWindow* parent);
    ~CMonitoringLog() override;

    // The tab became current: the event photo file goes, the alarm settings
    // are read again.
    void RefreshPage() override;

    // "Get Log": with the right to, the query, the post-query filter and the rows.
    void OnGetLog();
    // Reads the log (or the picked reader's network history) as the filters
    // say; false after a failure was said.
    bool QueryLogs();
    // The filter record for the controls and the Monitoring tree's selected
    // item; keeps a zone item's id as the zone of the query.
    LogFilterInfo MakeLogFilter();
    // Whether an entry stays in the list after a query or an upload.
    bool IsLogEntryShown(const LogDataInfo& entry);
    // Drops the entries IsLogEntryShown refuses and those of unknown codes.
    void RemoveHiddenEntries();
    // Shows the entries (or the network history) as rows.
    void ShowLogs();
    // "Clear": no rows; the entries stay.
    void OnClear();
    // The task commands.
    void DeleteSelectedLogs();
    void UploadLogsFromDevices();
    void ExportLogs();
    // Stores the photos of a stored batch's entries.
    void UploadLogImages(DeviceListItem* pDevice, const CObLinkedList& batch);
    // Gives every entry of the list like `entry` (device, code, time, user) the index.
    void CopyLogIndex(const LogDataInfo& entry, int index);

    // The check boxes and pickers.
    void OnCheckEvent();
    void OnCheckUser();
    void OnCheckDevice();
    void OnSelectUser();
    void OnSelectDevice();
    // A click on a row (-1: none hit).
    void OnClickList(long row);
    // The nine texts of a row's entry as the photo panel takes them; empty
    // outside the entries.
    std::vector<wxString> RowPhotoTexts(long row) const;
    // Enables the filter controls by their check boxes.
    void EnableFilterControls();
    // "...": the Alarm Setting dialog; after Save the alarm settings are read again.
    void OnEventSetting();

    void OnCheckShowImage();
    // The photo panel's repaint step (timer 100).
    void OnPhotoPaintTimer();

    // The realtime page's event profile decides; every event without that page.
    bool IsProfileEventName(const wxString& strEventName) override;
    // The list beside the photo panel, and Show Image.
    wxWindow* PhotoPageList() const override { return m_listLog; }
    bool ShowsImages() const override { return m_bShowImage; }

    // The text of a row's column as the list draws it.
    wxString GetRowText(long row, int column) const;
    int GetRowIcon(long row, int column) const;
    int GetRowCount() const;
    // The entry at a row position; null outside.
    LogDataInfo* EntryAt(long row) const;

    // Controls.
    CDatePicker* m_dateFrom = nullptr;
    CDatePicker* m_dateTo = nullptr;
    wxCheckBox* m_checkEvent = nullptr;
    wxChoice* m_comboEvent = nullptr;
    wxButton* m_btnEventSetting = nullptr;
    wxCheckBox* m_checkUser = nullptr;
    wxTextCtrl* m_editUser = nullptr;
    wxButton* m_btnSelectUser = nullptr;
    wxCheckBox* m_checkDevice = nullptr;
    wxTextCtrl* m_editDevice = nullptr;
    wxButton* m_btnSelectDevice = nullptr;
    wxCheckBox* m_checkNetworkLog = nullptr;
    wxButton* m_btnGetLog = nullptr;
    wxButton* m_btnClear = nullptr;
    wxCheckBox* m_checkShowImage = nullptr;
    CMonitoringLogList* m_listLog = nullptr;
    std::unique_ptr<wxImageList> m_imageList;
    std::vector<int> m_arrEventData; // item data of the event choice's entries

    // What the page holds.
    CObLinkedList m_listLogData;         // LogDataInfo
    CObLinkedList m_listNetworkHistory;  // ReaderNetworkHistoryInfo
    CObLinkedList m_listEventSettings;   // EventInfo
    int m_nPickedID = 0;                 // user index or department id
    int m_nPickedKind = 0;               // kPickedUser, kPickedDepartment
    wxString m_strPickedName;
    uint32_t m_nPickedDeviceID = 0;
    wxString m_strPickedDeviceName;
    int m_nZoneID = 0;                   // zone of the last query; 0 none
    bool m_bNetworkShown = false;        // the rows show the network history
    bool m_bInitialized = false;
    bool m_bEventSettingsRead = false;   // the alarm settings were read once
    // The pause after each device's upload before the rows are shown again.
    int m_nUploadPauseMs = 1000;
    bool m_bShowImage = false; // "Show Image"
    wxTimer m_timerPhotoPaint;

private:
    void CreateControls();
    // Gives the list the captions and widths of one mode's column table.
    void SetColumns(const Column (&columns)[kColumns]);
    // Fills the event choice: the five priorities, then every named event.
    void FillEventCombo();
    bool ReadEventSettings();
    // The row positions of the entries, for the list's drawing.
    void IndexEntries();
    // Shows the panel and the row's photo in it; `nDeviceID` is the row's
    // whole reader ID (its texts show only the low 24 bits).
    void ShowRowPhoto(const std::vector<wxString>& texts, uint32_t nDeviceID);
    // Stores the entries one device's download added; false when the upload ends.
    bool StoreDeviceLog(DeviceListItem* pDevice, ObNode* firstNew);

    std::vector<LogDataInfo*> m_arrRows;
    std::vector<std::vector<wxString>> m_arrNetworkRows;
};

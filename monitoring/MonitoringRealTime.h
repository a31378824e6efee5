#pragma once

// The realtime monitoring page, the first tab of the monitoring view: every
// event the monitoring library pushes becomes a row of its event list, as far
// as the administrator may see the event's device and the event lies under
// the item chosen in the Monitoring tree. Events whose code has an alarm
// setting play their alarm sound, may stop the operator with the alarm
// message, make the door of the reader blink in the tree and show as alarm
// rows (red on yellow) until the operator selects them.

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <wx/listctrl.h>
#include <wx/timer.h>
#include <wx/treebase.h>

#include "app/records/EventInfo.h"
#include "app/records/MonitoringEventInfo.h"
#include "app/records/ObLinkedList.h"
#include "monitoring/PhotoPanelPage.h"

class CAlarmSound;
class CMonitoringRealTime;
class wxBitmapButton;
class wxCheckBox;
class wxTextCtrl;

// The event list: nine columns, rows made on demand from the records it keeps
// (at most CMonitoringRealTime::kMaxRows, the oldest dropped first). Rows
// show in arrival order until a header of columns 0 to 7 is clicked; they
// are then kept sorted by that column (a second click turns the order), new
// rows taking their place among them.
class CMonitorReportControl : public wxListCtrl {
public:
    enum Column { kColImage, kColDate, kColDeviceID, kColDevice, kColEvent, kColUserID, kColUser, kColStatus, kColNo };
    static constexpr int kColumnCount = 9;
    static constexpr int kSortableColumns = 8; // "No" is not sortable

    struct Record {
        MonitoringEventInfo event{};
        wxString texts[kColumnCount];
        int nStatusData = 0; // 1 while an alarm row waits for the operator
        bool bAlarm = false; // shown in the alarm colours
        uint64_t nArrival = 0; // counts the records added, for the arrival order
    };

    CMonitorReportControl(CMonitoringRealTime* pPage, wxWindowID id);

    // Appends a record; beyond `maxRecords` the oldest one goes. Answers the
    // new record's row. The list is redrawn once for all the records added
    // before the next FlushRows (a batch), which runs on its own soon after,
    // at most every kFlushEvery.
    long AddRecord(Record record, size_t maxRecords);
    // Redraws the rows added since the last flush and brings the newest of
    // them into view (when its row is not the first); nothing when none was added.
    void FlushRows();
    void RemoveAllRecords();
    size_t GetRecordCount() const { return m_records.size(); }
    // The record shown in a row.
    const Record& GetRecord(size_t row) const { return m_records[RecordOfRow(row)]; }
    // The alarm row turns black on white and says "Alarm Confirmed".
    void ConfirmAlarmRow(long row);

    // A click on a column's header: sorted by it (columns 0 to 7), ascending
    // at first, turned at a second click.
    void SortByColumn(int column);
    int GetSortColumn() const { return m_nSortColumn; } // -1: arrival order
    bool IsSortAscending() const { return m_bSortAscending; }

    // Set while a row is being added: the list takes no input then.
    bool m_bAddingRow = false;

protected:
    wxString OnGetItemText(long item, long column) const override;
    int OnGetItemColumnImage(long item, long column) const override;
    wxItemAttr* OnGetItemAttr(long item) const override;

private:
    void OnInput(wxEvent& event);
    // Whether `a` shows before `b` in the sort order.
    bool SortsBefore(const Record& a, const Record& b) const;
    size_t RecordOfRow(size_t row) const
    {
        return m_nSortColumn < 0 ? row : static_cast<size_t>(m_sorted[row] - m_records.front().nArrival);
    }
    long RowOfArrival(uint64_t arrival) const;

    CMonitoringRealTime* m_pPage;
    std::deque<Record> m_records; // in arrival order
    // While sorted: the arrival numbers of the records in row order.
    std::vector<uint64_t> m_sorted;
    int m_nSortColumn = -1;
    bool m_bSortAscending = true;
    uint64_t m_nNextArrival = 0;
    // The batch waiting for its redraw: the newest record added, and whether
    // a flush is on its way.
    static constexpr std::chrono::milliseconds kFlushEvery{50};
    bool m_bFlushPending = false;
    bool m_bRowsAdded = false;
    uint64_t m_nNewestArrival = 0;
    std::chrono::steady_clock::time_point m_lastFlush{};
    wxTimer m_timerFlush;
    mutable wxItemAttr m_alarmAttr;
};

class CMonitoringRealTime : public CPhotoPanelPage {
public:
    enum {
        IDD = 185,
        IDC_LIST_EVENT = 1109,
        IDC_BUTTON_START = 1743,
        IDC_BUTTON_PAUSE = 2002,
        IDC_BUTTON_STOP_SOUND = 2003,
        IDC_EDIT_STATUS = 1897,
        IDC_CHECK_SHOW_IMAGE = 2364,
        IDC_CHECK_AUTO_IMAGE = 2363,
        IDC_BUTTON_CLEAR = 1048,
    };
    static constexpr size_t kMaxRows = 5000;
    static constexpr int kPhotoDelayMs = 350;
    static constexpr int kPhotoRetryMs = 500;
    static constexpr int kPhotoRetries = 10;
    // How often the photo panel is repainted while Show Image is on (timer 100).
    static constexpr int kPhotoPaintMs = 100;

    CMonitoringRealTime(wxWindow* pParent, const ostrel::monitoring::MonitoredDoorList& doors);
    ~CMonitoringRealTime() override;

    void RefreshPage() override;
    void StartMonitoring() override;
    // Reloads the alarm settings (not while the alarm message is open).
    void ReloadEventInfo();
    // Reloads the event profile from the settings file.
    void LoadEventProfile();
    // Whether the profile shows the user's photo for an event of that name.
    bool IsProfileEventName(const std::string& name) const;
    bool IsProfileEventName(const wxString& strEventName) override;

    // The road of an event, on the UI thread.
    void HandleEvent(const MonitoringEventInfo& event);
    void HandleAlarmEvent(const EventInfo& setting, const MonitoringEventInfo& event);
    void AddEventRow(const MonitoringEventInfo& event, bool bAlarm);
    bool IsEventInTreeSelection(const MonitoringEventInfo& event);
    // The Monitoring tree's item of the door whose reader is the device.
    wxTreeItemId FindDoorTreeItemOfDevice(uint32_t nDeviceID);
    // The first row whose hidden index column holds the event index; -1 for none.
    long FindRowByIndex(uint32_t nIndex) const;
    // The photo timer's step (timer 0).
    void OnPhotoTimer();
    // The operator selected a row of the list.
    void OnRowSelected(long row);
    // The selected row's photo in the panel (shown with mode 1), with the
    // page's show-profile-image flag.
    void ShowSelectedRowPhoto(bool bProfile);
    // The photo panel's repaint step (timer 100).
    void OnPhotoPaintTimer();
    // The list beside the photo panel, and Show Image.
    wxWindow* PhotoPageList() const override { return m_listEvent; }
    bool ShowsImages() const override { return m_bShowImage != 0; }

    void OnCheckShowImage();
    void OnCheckAutoImage();

    void OnBnClickedStart(wxCommandEvent& event);
    void OnBnClickedPause(wxCommandEvent& event);
    void OnBnClickedStopSound(wxCommandEvent& event);
    void OnBnClickedClear(wxCommandEvent& event);

    CMonitorReportControl* m_listEvent = nullptr;
    wxTextCtrl* m_editStatus = nullptr;
    wxCheckBox* m_checkShowImage = nullptr;
    wxCheckBox* m_checkAutoImage = nullptr;
    wxBitmapButton* m_buttonStopSound = nullptr;

    CObLinkedList m_listAlarm;   // EventInfo: the alarm settings
    CObLinkedList m_listProfile; // EventInfo with code and name: the event profile
    std::unique_ptr<CAlarmSound> m_pAlarmSound;
    const ostrel::monitoring::MonitoredDoorList& m_doors;

    int m_bPaused = 0;
    int m_bAlarmPopupOpen = 0;
    int m_bShowProfileImage = 0;
    int m_bShowImage = 0;
    int m_bAutoImageReflect = 0;
    int m_bInitialised = 0;
    // The photo waiting for its row: kind 0 none, else the event's image flag
    // (1 also for a profile photo); its event; the retries made.
    int m_nPendingKind = 0;
    uint32_t m_nPendingIndex = 0;
    int m_nRetry = 0;
    wxTimer m_timerPhoto;
    // How many times the photo step asked the photo panel for a photo.
    int m_nPhotoRequests = 0;
    wxTimer m_timerPhotoPaint;
    // Resumes the hand-over of events that came faster than one turn of the
    // UI thread could take.
    wxTimer m_timerEvents;

private:
    void CreateControls();
    void ShowStatus();
    void UpdateStopSoundButton();
    // Asks the event photo panel for the photo of the row; true when shown.
    // False without a panel.
    bool LoadRowPhoto(long row, bool bProfile);

    wxTimer m_timerSoundState;
    int m_nShownSoundState = -1;
};

// The page that receives the realtime events; null while there is none.
CMonitoringRealTime* GetRealtimePage();
// Given to the monitoring library: copies the event and hands it to the page
// on the UI thread, in arrival order. Touches no window.
void MonitoringResultCallback(MonitoringEventInfo* pEventInfo);

// Registers the realtime page with the monitoring view and the Option menu's
// "Sound Setting" and "Profile Image Setting" dialogs. Run before the main
// frame is created.
void RegisterRealtimeMonitoring();

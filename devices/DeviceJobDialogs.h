#pragma once

// Factory default and firmware upgrade of several devices of one model: the
// operator picks a model, adds devices of that model with the device picker
// and starts the run; a bar creeps on a timer while the device library works
// and each device's result arrives through the library's callback (on the
// library's thread, handed to the UI thread here). Succeeded devices leave
// the list; failed ones stay with a message for another try.

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "app/records/DeviceJobProgress.h"
#include "app/records/DeviceListItem.h"
#include "app/records/ObLinkedList.h"

class CProgressCtrlX;
class wxButton;
class wxListBox;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

// What both dialogs share: the model buttons, the device list, the run with
// its bar, timers and per-device results.
class CDeviceJobDlg : public wxDialog {
public:
    enum {
        IDC_BUTTON_SELECT_DEVICE = 1864,
        IDC_LIST_DEVICE = 1865,
        IDC_BUTTON_DELETE = 1255,
        // Control 1 (start the run) and 2 (Close) are the stock OK and Cancel.
        IDC_BUTTON_START = wxID_OK,
        IDC_BUTTON_CLOSE = wxID_CANCEL,
        TIMER_ONE_DEVICE = 1000,
        TIMER_SEVERAL_DEVICES = 2000,
    };
    static constexpr int kModelCount = 10;
    // The model buttons' control ids and model codes, in the dialogs' order.
    static const int kModelButtonIds[kModelCount];
    static const uint32_t kModelCodes[kModelCount];

    ~CDeviceJobDlg() override;

    // The device picker's filter kind for a model; -1 for a model not offered.
    static int FilterKindOfModel(uint32_t model);

    // Handlers, reachable from tests.
    void OnInitDialog();
    // A model button: devices of another model leave the list.
    void OnModelButton(uint32_t model);
    // "Select Device": the picker for the chosen model; what it returns goes on top.
    void OnBnClickedSelectDevice();
    // Puts copies of the devices at the top of the list, each above the one
    // before it; a device listed already or of another model is passed over.
    void AddDevices(const std::vector<const DeviceListItem*>& devices);
    // "Delete": removes the selected line.
    void OnBnClickedDelete();
    // Control 1: starts the run.
    void OnOK();
    // One device's result, on the UI thread.
    void OnDeviceResult(uint32_t nDeviceID, int nResult);
    // One tick of timer 1000 or 2000.
    void OnTimer(int nTimer);

    // The listed devices, top to bottom.
    std::vector<uint32_t> ListedDevices() const;
    bool IsRunning() const { return m_bRunning; }
    int GetBarPos() const;
    wxString GetStatus() const;
    bool IsTimerRunning(int nTimer) const;

    uint32_t m_nModel = MODEL_KAVIO;
    int m_nDevices = 0; // in the run
    int m_nResults = 0; // received in the run
    wxString m_strStatus; // the status text as set (the control shows it wrapped)

    wxRadioButton* m_radioModel[kModelCount] = {};
    wxListBox* m_listDevice = nullptr;
    wxStaticText* m_staticStatus = nullptr;
    CProgressCtrlX* m_progress = nullptr;
    wxButton* m_buttonSelectDevice = nullptr;
    wxButton* m_buttonDelete = nullptr;
    wxButton* m_buttonStart = nullptr;
    wxButton* m_buttonClose = nullptr;

protected:
    struct Texts {
        const char* title;
        const char* modelTexts[kModelCount];
        const char* startButton;
        int statusId;   // the status text's control id
        int progressId; // the bar's control id
    };
    CDeviceJobDlg(wxWindow* parent, const Texts& texts);

    // Builds the dialog; `extra` (may be null) goes between the devices and the status.
    void CreateControls(wxSizer* extra);
    void SetStatus(const wxString& text);
    void SetStatusId(int stringId);
    // Enables every control after a run; control 1 as the dialog's rule says.
    void EnableControls();
    // Disables every control but the bar and the status.
    void DisableControls();
    bool HasDevices() const;

    // What differs between the dialogs.
    // Checks before a run with devices; false: nothing starts (the dialog said why).
    virtual bool PrepareRun() { return true; }
    // Calls the library's operation on the run's list; < 0 when the run does not start.
    virtual int StartOperation(CObLinkedList* pDevices) = 0;
    // The status without devices, at the start of a run, and when the run does not start.
    virtual int NoDeviceTextId() const = 0;
    virtual int StartTextId() const = 0;
    virtual int FailedStartTextId() const = 0;
    // The status after one device's result in a run of one device or several.
    virtual wxString ResultText(uint32_t nDeviceID, int nResult, bool bOneDevice) const = 0;
    // Whether control 1 comes back enabled at the end of a run.
    virtual bool MayStart() const = 0;
    // The bar value timer 2000 stops below.
    virtual int SeveralDevicesLimit() const = 0;
    // The dialog's own controls, disabled during a run.
    virtual void EnableOwnControls(bool /*enable*/) {}

    // The share of the bar for `results` results of the run.
    int ShareOf(int results) const;

private:
    void OnClose(wxCloseEvent& event);
    void RemoveLine(uint32_t nDeviceID);
    void EndRun();

    wxTimer m_timerOneDevice;
    wxTimer m_timerSeveralDevices;
    // The records behind the list's lines (each line's client data is one of them).
    std::list<DeviceListItem> m_lines;
    // The devices handed to the library, kept unchanged until the run has ended.
    std::unique_ptr<CObLinkedList> m_pRunDevices;
    bool m_bRunning = false;
    Texts m_texts;
};

// "Firmware Upgrade" (dialog 362): loads a firmware file into the devices.
class CFirmwareUpgradeDlg : public CDeviceJobDlg {
public:
    enum {
        IDD = 362,
        IDC_PROGRESS = 1429,
        IDC_STATIC_STATUS = 1430,
        IDC_EDIT_FIRMWARE = 1431,
        IDC_BUTTON_SELECT_FIRMWARE = 1458,
    };

    explicit CFirmwareUpgradeDlg(wxWindow* parent);
    ~CFirmwareUpgradeDlg() override;

    int ShowModal() override;
    void OnInitDialog();
    // "Select Firmware": the open-file dialog, then SetFirmwareFile.
    void OnBnClickedSelectFirmware();
    // Takes the file when it is a readable regular file the readers take;
    // otherwise says why and keeps the file held before. True when taken.
    bool SetFirmwareFile(const wxString& path);
    // Why the file cannot be sent, empty when it can.
    static wxString CheckFirmwareFile(const wxString& path);

    wxString m_strFirmwarePath; // full path
    bool m_bFileChosen = false;
    wxTextCtrl* m_editFirmware = nullptr;
    wxButton* m_buttonSelectFirmware = nullptr;

protected:
    bool PrepareRun() override;
    int StartOperation(CObLinkedList* pDevices) override;
    int NoDeviceTextId() const override;
    int StartTextId() const override;
    int FailedStartTextId() const override;
    wxString ResultText(uint32_t nDeviceID, int nResult, bool bOneDevice) const override;
    bool MayStart() const override;
    int SeveralDevicesLimit() const override;
    void EnableOwnControls(bool enable) override;

private:
    FirmwareFileInfo m_File{};
};

// "Factory Default" (dialog 517): returns the devices to their factory settings.
class CFactoryDefaultDlg : public CDeviceJobDlg {
public:
    enum {
        IDD = 517,
        IDC_PROGRESS = 1929,
        IDC_STATIC_STATUS = 1930,
    };

    explicit CFactoryDefaultDlg(wxWindow* parent);
    ~CFactoryDefaultDlg() override;

    int ShowModal() override;
    void OnInitDialog();

protected:
    int StartOperation(CObLinkedList* pDevices) override;
    int NoDeviceTextId() const override;
    int StartTextId() const override;
    int FailedStartTextId() const override;
    wxString ResultText(uint32_t nDeviceID, int nResult, bool bOneDevice) const override;
    bool MayStart() const override;
    int SeveralDevicesLimit() const override;
};

// The library's callbacks: each copies the device ID and result and hands
// them to its open dialog on the UI thread. Always 1.
int FirmwareUpgradeProgressCallback(DeviceJobProgress* pProgress);
int FactoryDefaultProgressCallback(DeviceJobProgress* pProgress);

// Registers both dialogs for their menu commands and the Device pane's task link.
void RegisterDeviceJobDialogs();

#pragma once

// The one application object: start-up, shut-down and the program's shared
// state (the hub, the logged-in administrator, the main frame, the executable
// folder and the process-wide values every part reaches through it).

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <wx/app.h>

#include "app/core/AdminPrivilege.h"
#include "app/core/ManagerHub.h"
#include "app/Settings.h"
#include "app/core/Paths.h"
#include "app/records/DeviceListItem.h"
#include "app/records/ObLinkedList.h"
#include "platform/reportdb/LocalDatabase.h"
#include "app/records/UserCacheEntry.h"

class CDesktopCardReader;
class wxFrame;
class wxWindow;

class CPalisarApp : public wxApp {
public:
    CPalisarApp();
    ~CPalisarApp() override;

    bool OnInit() override;
    int OnExit() override;

    // The start-up in its order; false ends the program.
    virtual bool InitInstance();
    // 1 when the program may go on, 0 when the report database file is missing.
    int OpenLocalDatabase();
    // Runs the login dialog: 1 after a successful login (the server address
    // in use is kept), 0 otherwise.
    int Login();
    // 1 when the server and its database are recent enough for this console,
    // 0 after the message that says why the program ends.
    int CheckServerVersion();
    // Reads the settings file (writing missing keys with their defaults) into
    // the option flags and m_IniSettings, and takes the password salt and the
    // default keys from it.
    void LoadSettings();

    // Device lookups over the device list view's list (first match; while the
    // view does not exist no device is found).
    DeviceListItem* FindDevice(uint32_t nDeviceID);
    std::string GetDeviceName(uint32_t nDeviceID); // empty when not found
    int GetDeviceType(uint32_t nDeviceID);         // model code, -1 when not found
    // True when the settings file lists the reader as attached to this PC.
    bool IsLocalReader(uint32_t nDeviceID);

    // User lookups over the user list view's cache (first match; empty or
    // false when none).
    std::string GetUserNameByID(uint32_t nUserID);
    std::string GetUserDepartmentByID(uint32_t nUserID);
    std::string GetUserIDText(uint32_t nUserIdn);
    bool GetUserListEntry(uint32_t nUserIdn, UserCacheEntry* pEntry);

    // The caption of a reader's T&A key, trailing blanks removed, and its
    // event code in nEventCode (0 when the entry has none or there is no entry).
    std::string GetTAEventKeyName(uint32_t nDeviceID, int nKeyCode, int& nEventCode);
    // Refills m_TAEventConfigList from the device library; on failure shows
    // "Fail to receive data from server" and leaves the list empty.
    void ReloadTAEventConfigList();

    // Write m_nLockDevice / m_nSyncTime back to the settings file.
    void SaveLockDeviceOption();
    void SaveSyncTimeOption();

    // Loads the stored Mifare layout into the card layout block; when it
    // cannot be read (or nothing is stored) the built-in layout takes over.
    void LoadCardLayout();

    // ---- The data key and the encryption modes ----

    // Start-up loads, in this order, once the frame's popups exist.
    void LoadPersonalEncryptionOption();
    void LoadPersonalKey();
    void LoadTemplateOptions();
    void LoadDataKey();
    // Wraps the working key with its default key into `out` (32 bytes); the
    // working key is current afterwards.
    void WrapDataKey(uint8_t out[32]);
    void WrapPersonalKey(uint8_t out[32]);
    // Stores the wrapped data key on the server; false after saying it failed.
    bool StoreDataKey();
    // Asks for a new data key; after OK it is the working key, not stored and
    // not current until the Fingerprint options are saved. Answers 1.
    int ChangeDataKey();
    // After a new template format was written: every stored template deleted
    // and every reader given the format. False after saying what failed.
    bool ApplyTemplateFormatChange();
    // After a new encryption flag was written, or with a new working key:
    // the key stored, every template enciphered again, the Kavio terminals
    // given the setting; on a failure everything goes back to the saved state.
    void ApplyTemplateEncryptionChange();
    bool ReencipherAllTemplates();
    bool DeleteAllUserTemplates();
    // Whether the working data key is known to be on the server. A key made at
    // start-up whose storing failed is stored now; nothing may be enciphered
    // with the key while this answers false.
    bool EnsureDataKeyStored();

    // Stores the alarm-sound flag and redraws the monitoring view's realtime
    // event list when the administrator may see Monitoring. The alarm-sound
    // worker calls it too: the redraw then happens on the UI thread.
    void SetAlarmSoundPlaying(int bPlaying);

    // The shared state.
    std::unique_ptr<CManagerHub> m_pManagerHub;
    // The logged-in administrator: level -1 and no rights until the login.
    std::unique_ptr<AdminPrivilegeList> m_pAdminPrivilegeList;
    wxFrame* m_pMainFrame = nullptr;
    std::string m_szExeFolder;
    std::string m_strConnection;
    CLocalDatabase m_LocalDB;
    uint32_t m_dwServerAddress = 0;
    int m_bTemplateEncryption = 0;
    int m_nTemplateFormat = 0;
    // The format and flag the stored templates and the readers were last brought to.
    int m_nTemplateFormatSaved = 0;
    int m_bTemplateEncryptionSaved = 0;
    int m_bPersonalEncryption = 0;
    int m_bPersonalEncryptionSaved = 0;
    // Keys: the default keys (from the settings file) wrap the working keys on
    // the server; the saved data key is the one the stored templates are
    // enciphered with. Never shown, logged or stored in the clear.
    uint8_t m_DefaultKeyA[32] = {};
    uint8_t m_WorkKeyA[32] = {};
    uint8_t m_SavedKeyA[32] = {};
    uint8_t m_DefaultKeyB[32] = {};
    uint8_t m_WorkKeyB[32] = {};
    uint8_t m_SavedKeyB[32] = {};
    // Where the working data key stands with the server.
    enum DataKeyState { kDataKeyUnknown, kDataKeyUnstored, kDataKeyStored };
    int m_nDataKeyState = kDataKeyUnknown;
    std::atomic<int> m_bAlarmSoundPlaying = 0; // written by the alarm-sound worker too
    // The modeless boards: set by the pane that opens one, cleared when it closes.
    int m_bMusterBoardOpen = 0;
    int m_bInOutBoardOpen = 0;
    int m_bTAReportOpen = 0;
    int m_bSelectionLoading = 0;
    int m_bTreeReload = 0;
    int m_bCardReaderReady = 0;            // the desktop card reader opened
    CDesktopCardReader* m_pCardReader = nullptr; // the desktop card reader, set at start-up
    unsigned char* m_pCardLayout = nullptr; // 128 zeroed bytes
    int m_nSyncTime = 0;
    int m_nLockDevice = 0;
    int m_nTransferMode = 0;
    int m_nACTransferMode = 0;
    int m_nTAFormatDisplayDays = 0;
    int m_nEnrollDevice = 0;
    int m_nAdvancedEnroll = 1;
    // Everything the start-up read from the settings file, the main frame's
    // and the user page's values included.
    IniSettings m_IniSettings;
    CObLinkedList m_TAEventConfigList;

    // Set by the device list view while it exists: its list of DeviceListItem.
    CObLinkedList* m_pDeviceList = nullptr;
    // Set by the user list view while it exists: its user cache of UserCacheEntry.
    CObLinkedList* m_pUserCache = nullptr;
    // Set by the monitoring view while it exists: the window of its realtime event list.
    wxWindow* m_pRealtimeEventList = nullptr;

protected:
    // Where the program file, its libraries and its files live. Tests point it elsewhere.
    virtual std::string ExecutableFolder() const;
    // Creates and shows the main window; null ends the program.
    virtual wxFrame* CreateMainFrame();
    // Shows a message box (the hub's and start-up's messages).
    virtual void ShowMessage(const std::string& text);
};

// The one application object.
CPalisarApp& TheApp();

// Writes one administrator option on the server (the value is wiped from the
// record afterwards: some options are keys). False when the write failed.
bool WriteAdminOption(int32_t type, const std::string& value);

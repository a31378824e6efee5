#pragma once

// "Select a Device": sends the chosen users from the server's database to the
// readers checked in its device tree (overwriting them in batches by model
// group, or only the users a reader lacks), makes readers hold exactly the
// chosen users, or deletes the selected users from them.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/records/DeviceListItem.h"
#include "app/records/ObLinkedList.h"
#include "app/records/TreeItemData.h"
#include "app/records/UserRecords.h"
#include "devices/DeviceTreeDialog.h"

class wxButton;
class wxCheckBox;
class wxListCtrl;
class wxStaticBox;

class CTaskTransmitUserData : public CDeviceTreeDialog {
public:
    enum {
        IDC_LIST_USERS = 1074,
        IDC_BUTTON_DELETE_USERS = 1255,
        IDC_BUTTON_TRANSFER = 1403,
        IDC_BUTTON_SYNC_ALL = 1405,
        IDC_GROUP_SELECTED = 1406,
        IDC_CHECK_OVERWRITE = 1741,
    };
    // Users read from the server per call, and sent to a reader per call.
    static constexpr int kLoadChunk = 100;
    static constexpr int kBatchUsers = 10;
    // Calls whose writes the server's database keeps in one transaction.
    static constexpr int kCallsPerCommit = 10;
    // Above this many chosen users the Vimra face data is read per batch.
    static constexpr int kFaceDataLoadLimit = 1000;
    // The most Vimra face data one user can have: 5 faces of 25 templates of
    // 2000 bytes and a still-cut image of 8192 bytes.
    static constexpr size_t kFaceDataPerUser = 290960;

    explicit CTaskTransmitUserData(wxWindow* pParent);
    ~CTaskTransmitUserData() override;

    // The users of a tree item: a department's (the root is department 0), or
    // one user from the user cache. 1, or 0 when the server could not be read.
    int LoadUsersFromTreeItem(const TreeItemData* pItem);
    // The user list view's selected rows (not owned; only their first 384
    // bytes, the UserCacheEntry, are read).
    void SetUserRows(CObLinkedList* pRows) { m_pUserRows = pRows; }

    bool OnInitDialog();
    void OnBnClickedTransfer();
    void OnBnClickedSyncAllUsers();
    void OnBnClickedDeleteUsers();

    // ---- Controls and data ----
    wxListCtrl* m_listUsers = nullptr;
    wxCheckBox* m_checkOverwrite = nullptr;
    wxButton* m_btnTransfer = nullptr;
    wxButton* m_btnSyncAll = nullptr;
    wxButton* m_btnDeleteUsers = nullptr;
    wxStaticBox* m_groupSelected = nullptr;

    int m_bOverwrite = 1;
    int m_bAllUsers = 0;
    CObLinkedList m_ownUserRows;          // rows this dialog read itself
    CObLinkedList* m_pUserRows = nullptr; // the chosen users
    std::vector<uint32_t> m_checkedDevices; // IDs of the checked readers and devices, tree order

    std::vector<UserHeaderInfo> m_headers;       // the chosen users' headers, list order
    std::vector<UserHeaderInfo> m_deviceHeaders; // the users read from one reader
    int m_nDeviceUserCount = 0;
    int m_nChosenCount = 0;
    int m_bLoaded = 0;
    int m_bBusy = 0;

    // The progress window's line (the frame's progress window; tests listen here).
    std::function<void(const wxString& text, int percent)> m_showProgress;
    // How long the pauses between steps last, in percent of their length.
    static int s_nPausePercent;

private:
    struct Buffer {
        uint8_t* p = nullptr;
        size_t size = 0;
        bool Allocate(size_t bytes);
        void Release();
        ~Buffer() { Release(); }
    };
    // Where a batch's face records and Vimra face data come from.
    enum class FaceRecords { Users, ZeroFilled, None };

    void OnNMClickTreeDevice(const wxTreeItemId& item, bool onCheckBox) override;
    void FillUserList();
    void CollectCheckedItems(const wxTreeItemId& item);
    // Rebuilds the checked list; false (after telling the operator) when empty.
    bool RebuildCheckedDevices();
    void ShowProgress(const wxString& text, int percent);
    void Pause(int ms) const;

    bool LoadSelectedUsersData();
    int GetFaceDataSize();
    void ScanFaceDataMarkers(const UserHeaderInfo* pHeaders, int nCount);
    bool ReadDeviceUsers(DeviceListItem* pDevice);
    bool IsUserOnDevice(const char* szUserID) const;
    void IndexDeviceUsers();
    void ReleaseDeviceUsers();
    int FindSelectedUser(const char* szUserID) const;
    bool IsFaceOneToNMode(DeviceListItem* pDevice);
    bool CheckFaceCapacity(DeviceListItem* pDevice, int64_t nFaces);
    void SaveDeviceTimeToIni(DeviceListItem* pDevice);
    std::optional<std::vector<char>> BuildSyncPlan(DeviceListItem* pDevice);
    bool IsSameOnDevice(uint32_t model, const UserHeaderInfo& server, const UserHeaderInfo& device) const;

    void OverwriteToDevice();
    // The transfer mode, or with `plan` the synchronise mode: device by device.
    void TransferDevices(bool bSynchronise);
    // Reads the Vimra face data of users about to be sent (above the load
    // limit); false after telling the operator when the server failed.
    bool ReadBatchFaceData(const std::vector<int>& users, Buffer& data, std::vector<size_t>& offsets);
    // One call of the model's operation with the users at `users` to the
    // devices of `devices`: the return value, and one result per device.
    int SendBatch(CObLinkedList& devices, uint32_t model, const std::vector<int>& users, bool bOverwrite,
                  const Buffer* pBatchFaceData, const std::vector<size_t>* pBatchFaceOffsets,
                  std::vector<TransferResult>& results);
    void AddFailure(uint32_t nDeviceID, int nCode);
    void AddResultLine(uint32_t nDeviceID, int nCode);
    void ShowResults();
    void ReleaseBuffers();

    // The chosen users' data as loaded: fingers (768 bytes each), deciphered
    // fingers, Tarvo face records, Vimra face data; each user's start in them.
    Buffer m_fingers;
    Buffer m_decipheredFingers;
    Buffer m_faceRecords;
    Buffer m_faceData;
    std::vector<size_t> m_fingerStart;
    std::vector<size_t> m_faceRecordStart;
    std::vector<size_t> m_faceDataStart;
    std::vector<TransferResult> m_failures;
    wxString m_strResult;
    wxString m_strLastProgress;
    // The ID texts of the device headers, and the first position of each
    // chosen user's ID text: the look-ups of IsUserOnDevice and FindSelectedUser.
    std::unordered_set<std::string_view> m_deviceUserIDs;
    std::unordered_map<std::string_view, int> m_chosenPositions;
};

// Opens the dialog for a tree item of the user tree (modal).
void OpenUserTransfer(wxWindow* pOwner, const TreeItemData* pItem);
// Opens it for the rows of the user list view; `bAllUsers` when they are all
// the users (modal).
void OpenUserTransfer(wxWindow* pOwner, CObLinkedList* pRows, bool bAllUsers);

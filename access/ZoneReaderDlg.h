#pragma once

// The "Add Device" dialogs of the zones: one frame (a check-box tree of the
// devices, ">" and "<", the member list, "Save" and "Close") and, per zone
// type, what ">" asks first, what a new row carries, where it goes, how it
// reads and whether "Save" insists on a master device.

#include <vector>

#include <wx/string.h>

#include "app/records/ZoneRecords.h"
#include "devices/DeviceTreeDialog.h"

class wxListBox;

// What one dialog adds to the common frame.
struct ZonePickerRules {
    // What ">" asks before it adds.
    enum class Step { None, AlarmAttribute, InOut, MasterMember };
    // How a row reads: the name with its alarm attribute, In/Out, role, or alone.
    enum class Text { AlarmAttribute, InOut, Role, Name };
    Step step;
    Text text;
    bool bSorted;     // new rows go in text order (else to the end)
    bool bMasterRule; // "Save" wants a master device
};

class CZoneReaderDlg : public CDeviceTreeDialog {
public:
    enum {
        IDD = 393,
        IDC_LIST_MEMBERS = 1352,
        IDC_BUTTON_ADD = 1353,
        IDC_BUTTON_REMOVE = 1354,
        IDC_BUTTON_SAVE = 1355,
        IDC_BUTTON_CLOSE = 1356,
    };

    // The caller's member list (ZoneMemberInfo), replaced at "Save".
    void SetMemberList(CObLinkedList* pMemberList) { m_pMemberList = pMemberList; }

    // Handlers, reachable from tests.
    bool OnInitDialog();
    void OnNMClickTreeDevice(const wxTreeItemId& item, bool onCheckBox) override;
    void OnBnClickedAdd();
    void OnBnClickedRemove();
    void OnBnClickedClose();
    void OnBnClickedSave();

    // The text of a row.
    wxString RowText(const ZoneMemberInfo& member) const;
    // Whether the device may be a zone's master: a reader of the device list
    // that hangs below no other device.
    static bool IsMasterCandidate(uint32_t nDeviceID);

    const ZonePickerRules m_rules;
    CObLinkedList* m_pMemberList = nullptr;
    // The rows, top to bottom, as the list box shows them.
    std::vector<ZoneMemberInfo> m_rows;
    wxListBox* m_listMembers = nullptr;
    bool m_bMasterExists = false;
    // The values of the last attribute step.
    int m_nRole = ZONE_ROLE_MEMBER;
    int m_nAttribute = 0;
    int m_nArmType = 0;

protected:
    CZoneReaderDlg(wxWindow* pParent, const ZonePickerRules& rules, int nDeviceFilter);
    // The attribute step of ">"; false when it was cancelled.
    bool RunAttributeStep();
    // The row ">" adds for a device.
    ZoneMemberInfo NewRow(uint32_t nDeviceID, const char* szName);

private:
    void InsertRow(size_t index, const ZoneMemberInfo& member);
    void AddCheckedBelow(const wxTreeItemId& item);

    int m_nDeviceFilter;
};

// Access zones (mode 1), entrance limit (3) and fire alarm (5).
class CSetupZoneReaderDlg : public CZoneReaderDlg {
public:
    CSetupZoneReaderDlg(wxWindow* pParent, int nMode);
    int m_nMode;
};

class CSetupZoneAPBReaderDlg : public CZoneReaderDlg {
public:
    explicit CSetupZoneAPBReaderDlg(wxWindow* pParent);
};

class CSetupZoneALReaderDlg : public CZoneReaderDlg {
public:
    explicit CSetupZoneALReaderDlg(wxWindow* pParent);
};

class CSetupZoneMusterReaderDlg : public CZoneReaderDlg {
public:
    explicit CSetupZoneMusterReaderDlg(wxWindow* pParent);
};

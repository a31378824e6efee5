#pragma once

// "Lift Manage User": the users by department on the left, every lift with
// its floors on the right. The operator picks one user, ticks that user's
// floors and applies: every floor of every lift is written again. The
// transfer of a lift's users with their floor masks to the lift's device
// lives here too (TransferLiftUsers).

#include <functional>
#include <vector>

#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/treebase.h>

#include "app/records/LiftRecords.h"
#include "app/records/ObLinkedList.h"
#include "app/records/TreeItemData.h"

class CPSMainTreeCtrl;
class CPSTreeCtrl;
class wxButton;
struct LiftTransferWorkArea;

class CLiftManageUserDlg : public wxDialog {
public:
    enum {
        IDD = 737,
        IDC_BUTTON_APPLY = 1004,
        IDC_TREE_USER = 1283,
        IDC_TREE_FLOOR = 2574,
    };
    // The timer that unticks what is not a floor after a tick.
    static constexpr int kTimerUntick = 1000;
    static constexpr int kUntickDelayMs = 10;

    explicit CLiftManageUserDlg(wxWindow* pParent);
    ~CLiftManageUserDlg() override;

    bool OnInitDialog();
    // The user tree's selection became `item`.
    void OnSelChangedUser(const wxTreeItemId& item);
    // An operator's click on the floor tree: the item hit (null when none) and
    // whether it was on the item's box.
    void ClickFloorItem(const wxTreeItemId& item, bool onCheckBox);
    // Unticks every item that is not a floor without children.
    void UntickNonFloors();
    void OnBnClickedApply();

    // Sends the users with rights on the lift's floors, with their floor
    // masks, to the lift's device. Messages and the result report open over
    // `pParent`.
    static void TransferLiftUsers(int nLiftID, LiftTransferWorkArea& work, wxWindow* pParent);

    // ---- Controls and state ----
    CPSTreeCtrl* m_treeUser = nullptr;
    CPSMainTreeCtrl* m_treeFloor = nullptr;
    wxButton* m_btnApply = nullptr;
    wxTimer m_timerUntick;
    wxTreeItemId m_hClickedItem;
    int m_nSelectedUser = 0;            // user index; 0 = none
    CObLinkedList m_listLiftUsers;      // the selected user's lift-user entries
    std::vector<int> m_tickedFloors;    // floor ids collected at Apply
    CObLinkedList m_listWork;           // one floor's entries while it is written
    CObLinkedList m_listUserItems;      // copy of the main frame's user-tree items
    CObLinkedList m_listFloorItems;     // copy of the main frame's lift items without readers
    TreeItemData m_rootRecord{};        // the user tree's root: id 0, "All", 1100
    TreeItemData m_floorRootRecord{};   // the floor tree's root: the fixed lift node

    // The progress window's line (the frame's progress window; tests listen here).
    static std::function<void(const wxString& text, int percent)> s_showProgress;
    // How long the pauses between steps last, in percent of their length.
    static int s_nPausePercent;

private:
    void ClearFloorTicks();
    void CollectTickedFloors(const wxTreeItemId& item);
    // The floor update of floor `nFloorID` for the selected user into
    // m_listWork: false when the floor's entries could not be read.
    bool UpdateFloorEntries(int nFloorID);
    void OnTreeFloorLeftDown(wxMouseEvent& event);
};

// Registers "Manage Users" and "Transfer to Device" of the Lift pane.
void RegisterLiftWindows();

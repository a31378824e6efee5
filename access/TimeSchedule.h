#pragma once

// The " Schedule" window: a tree of the timezones and holiday sets on the
// left, the selected timezone's nine-row schedule on the right (the holiday
// set editor is a tool window of its own), and the transfer of all
// timezones and holiday sets to readers.

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <wx/dialog.h>
#include <wx/treebase.h>

#include "access/TimeSlots.h"
#include "app/records/ObLinkedList.h"
#include "app/records/ScheduleRecords.h"
#include "app/records/TreeItemData.h"

class CACHolidayDlg;
class CPSTreeCtrl;
class wxBitmapButton;
class wxButton;
class wxChoice;
class wxDC;
class wxEventLoopBase;
class wxTextCtrl;
class wxTreeEvent;

// Paints one ten-minute cell: filled with `fill`, framed in grey, with a dark
// line at its left edge when the slot starts an hour.
void DrawTimeSlot(const wxColour& fill, const wxRect& cell, int nSlot, wxDC& dc);

class CTimeSchedule : public wxDialog {
public:
    enum {
        IDD = 540,
        IDC_TREE_SCHEDULE = 1380,
        IDC_EDIT_NAME = 1381,
        IDC_EDIT_DESCRIPTION = 1382,
        IDC_BUTTON_NEW_TIMEZONE = 1383,
        IDC_BUTTON_NEW_HOLIDAY = 1384,
        IDC_BUTTON_TRANSFER = 1385,
        IDC_BUTTON_RESET = 1386,
        IDC_BUTTON_APPLY = 1387,
        IDC_COMBO_HOLIDAY1 = 1388,
        IDC_COMBO_HOLIDAY2 = 1389,
        IDC_BUTTON_COPY_FIRST = 1390,   // rows 1-6
        IDC_BUTTON_MANUAL_FIRST = 1400, // rows 0-6
        ID_MENU_DELETE = 1410,
        ID_MENU_RENAME = 1411,
        ID_MENU_REFRESH = 1412,
    };
    static constexpr int kRows = TIMECODE_ROW_COUNT;
    // Cells are 4 pixels apart and 5 wide; the hit strip is 20 pixels high.
    static constexpr int kCellStep = 4;
    static constexpr int kRowHeight = 20;

    explicit CTimeSchedule(wxWindow* pParent);
    ~CTimeSchedule() override;

    // Modal to the rest of the console while the holiday editor, a window of
    // its own, takes input beside it (platform/ui/ModalWindows.h): a loop of
    // this window's own runs instead of the toolkit's modal loop.
    int ShowModal() override;
    void EndModal(int retCode) override;
    bool IsModal() const override;

    // The one schedule window while it exists, else null.
    static CTimeSchedule* Current();

    // ---- Timezone editing ----
    int LoadTimezone(int nTimezoneID);
    void ApplyTimezone();
    void ResetSchedule();
    void CopyPreviousDay(int nRow);
    void EditRowManually(int nRow);
    void TermsToSlots();
    // Rebuilds the current row's terms from its slots; false (after undoing
    // the drag) when the row would need more than five terms.
    bool SlotsToTerms();
    void UndoDrag();
    int HitTestRow(const wxPoint& point) const;
    int HitTestSlot(const wxPoint& point) const;
    // Mouse editing, points in this window's client coordinates.
    void OnLButtonDown(const wxPoint& point);
    void OnMouseMove(const wxPoint& point);
    void OnLButtonUp(const wxPoint& point);
    // Whether the logged-in administrator may edit the schedule.
    static bool MayEditSchedule();
    // The cell area of a row, in this window's client coordinates.
    wxRect RowFrameRect(int nRow) const;
    // Where a child's client area starts in this window's client area.
    wxPoint OffsetOf(const wxWindow* child) const;
    void PaintGrid();

    // ---- The tree ----
    // Rebuilds the tree; selects (and loads) the first timezone unless told
    // to keep the timezone on show.
    void BuildTree(bool selectFirstTimezone = true);
    void OnTvnSelchanged(const wxTreeItemId& item);
    void OnNewTimezone();
    void OnNewHoliday();
    // A holiday set was applied in the editor: the tree is rebuilt and stays
    // on that set; the timezone on show is kept.
    void OnHolidayApplied(uint32_t id);
    // Takes back the holiday sets made by "New Holiday" that the operator has
    // neither named nor applied; run when the editor or this window closes.
    void WithdrawUntouchedHolidays();
    // Deletes the item after the operator's confirmation.
    void DeleteItem(const wxTreeItemId& item);
    // Whether a label edit may start on the item.
    bool MayStartLabelEdit(const wxTreeItemId& item) const;
    // Ends a label edit with the operator's text.
    void RenameItem(const wxTreeItemId& item, const wxString& text);
    // The popup's entries for an item: enabled flags of Delete, Rename, Refresh;
    // false when no popup opens there.
    bool PopupEntries(const wxTreeItemId& item, bool& bDelete, bool& bRename, bool& bRefresh) const;
    void OnTransferToDevice();
    // Selects the child of a root whose record has the id, or the root.
    void SelectChildOrRoot(const wxTreeItemId& root, uint32_t id);
    void SelectTreeItem(const wxTreeItemId& item);

    // The holiday combo values of rows 7 and 8 (-1 "Disable").
    int SelectedHolidayID(int nCombo) const;
    void FillHolidayCombos();

    // Edited state.
    TimezoneBasicInfo m_timezone{};
    std::array<ostrel::access::RowTerms, kRows> m_terms{};
    std::array<ostrel::access::RowSlots, kRows> m_slots{};
    std::array<ostrel::access::RowSlots, kRows> m_copySlots{};
    bool m_bDragging = false;
    bool m_bDragValue = false;
    int m_nStartSlot = -1;
    int m_nCurrentRow = -1;

    CPSTreeCtrl* m_treeSchedule = nullptr;
    wxTreeItemId m_hTimezoneRoot;
    wxTreeItemId m_hHolidayRoot;
    wxTreeItemId m_hRightClicked;
    CObLinkedList* m_pTimezoneList = nullptr; // the main frame's lists
    CObLinkedList* m_pHolidayList = nullptr;
    wxTextCtrl* m_editName = nullptr;
    wxTextCtrl* m_editDescription = nullptr;
    wxButton* m_btnReset = nullptr;
    wxButton* m_btnApply = nullptr;
    std::array<wxChoice*, 2> m_comboHoliday{};
    std::array<wxWindow*, kRows> m_frames{};
    std::array<wxBitmapButton*, kRows> m_btnCopy{};   // rows 1-6
    std::array<wxBitmapButton*, kRows> m_btnManual{}; // rows 0-6
    CACHolidayDlg* m_pHolidayDlg = nullptr;
    // Holiday sets made here that are not named or applied yet.
    std::vector<uint32_t> m_untouchedHolidays;

    // A library call that reports readers from the library's thread runs off
    // the UI thread; the UI thread keeps serving those reports meanwhile.
    static int RunTransfer(const std::function<int()>& call);

private:
    void ShowTerms();
    void EnableEditing(bool enable);
    void OnNameChanged();
    void OnTreeContextMenu(wxTreeEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnPaint(wxPaintEvent& event);
    void PaintRow(int nRow, wxDC& dc);
    wxTreeItemId FindChild(const wxTreeItemId& root, uint32_t id) const;
    // Drops a deleted item's record from its tree list, then the item.
    void RemoveItem(const wxTreeItemId& item);
    void MarkTouched(int type, uint32_t id);
    void CreateLayout();

    std::unique_ptr<TreeItemData> m_pTimezoneRootRecord;
    std::unique_ptr<TreeItemData> m_pHolidayRootRecord;
    CObLinkedList m_listTimecode;
    CObLinkedList m_ownTimezones; // when there is no main frame
    CObLinkedList m_ownHolidays;
    bool m_bBuilding = false;
    bool m_bRestoringName = false;
    bool m_bLoaded = false;
    wxEventLoopBase* m_pModalLoop = nullptr;
    wxString m_strStoredName;
    wxString m_strStoredDescription;

    friend class CTimeSlotRow;
};

// The library's per-device reports of the two transfers.
int TimezoneTransferCallback(DeviceJobResult* pResult);
int HolidayTransferCallback(DeviceJobResult* pResult);

// Registers the "Schedule" command of the main menu and the zone windows
// (the zone configuration view and the Doors tree's zone commands).
void RegisterAccessWindows();

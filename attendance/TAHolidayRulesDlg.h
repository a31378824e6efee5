#pragma once

// "Holiday Rules": the T&A holiday rules in a tree on the left; on the right
// the selected rule's name, its holiday sets, its kind, its daily schedule and
// two day bars that draw that schedule. Rules are read and written directly in
// the T&A library. Modal, from the T&A pane.

#include <functional>

#include <wx/dialog.h>
#include <wx/treebase.h>

#include "app/records/ObLinkedList.h"
#include "app/records/TARecords.h"
#include "app/records/TreeItemData.h"
#include "attendance/HolidayRuleBars.h"

class CPSTreeCtrl;
class wxButton;
class wxListCtrl;
class wxMenu;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;
class wxTreeEvent;

// What the administrator may do in the window (levels and rights as the
// logged-in administrator has them; the T&A right is his right on feature 6).
struct HolidayRuleRights {
    bool newRule = false;
    bool deleteRule = false;
    bool apply = false;
    bool contextMenu = false; // the tree's menu and renaming
    bool operator==(const HolidayRuleRights&) const = default;
};
HolidayRuleRights GetHolidayRuleRights(int nLevel, int nTARight);

class CTAHolidayRulesDlg : public wxDialog {
public:
    enum {
        IDD = 580,
        IDC_EDIT_NAME = 1306,
        IDC_TREE = 2222,
        IDC_BUTTON_NEW_RULE = 2223,
        IDC_BUTTON_DELETE_RULE = 2224,
        IDC_LIST_HOLIDAY = 2225,
        IDC_RADIO_NON_WORKING = 2226,
        IDC_RADIO_NORMAL_SHIFT = 2227,
        IDC_RADIO_NEW_SCHEDULE = 2228,
        IDC_STATIC_TOTAL = 2240,
        IDC_BUTTON_SCHEDULE = 2046,
        IDC_STATIC_BAR0 = 2053,
        IDC_STATIC_BAR1 = 2054,
        IDC_BUTTON_ADD = 1254,
        IDC_BUTTON_DELETE = 1255,
        IDC_BUTTON_DELETE_ALL = 1256,
        IDC_BUTTON_APPLY = 1,
        IDC_BUTTON_CLOSE = 2,
        // Menu 167's commands, less 16384 as every command id of the console.
        ID_MENU_DELETE_HOLIDAY = 32870 - 16384,
        ID_MENU_ADD_HOLIDAY = 32871 - 16384,
        ID_MENU_RENAME = 32872 - 16384,
        ID_MENU_REFRESH = 32873 - 16384,
    };
    static constexpr int kMaxNameLength = 30;
    // Cells are 3 pixels apart and 4 wide.
    static constexpr int kCellStep = 3;

    explicit CTAHolidayRulesDlg(wxWindow* pParent);
    ~CTAHolidayRulesDlg() override;

    bool OnInitDialog();

    // Handlers, reachable from tests.
    void OnTvnSelchangedTree(const wxTreeItemId& item);
    void OnBnClickedNewRule();
    void OnBnClickedDeleteRule();
    void OnBnClickedAdd();
    void OnBnClickedDelete();
    void OnBnClickedDeleteAll();
    void OnBnClickedSchedule();
    void OnBnClickedKind();
    void OnBnClickedApply();
    // The end of a label edit of the tree: false refuses the new text.
    bool OnTvnEndLabelEdit(const wxTreeItemId& item, const wxString& text);
    // A right click on the tree at a point of the tree's client area.
    void OnNMRClickTree(const wxPoint& point);
    // The tree's menu for an item (the right-clicked one), where the rights allow it.
    void ShowTreeMenu(const wxTreeItemId& item, const wxPoint& point);
    void OnMenuCommand(int command);

    // Work behind the handlers.
    void BuildRuleTree();
    void LoadRule();
    void LoadHolidaySets();
    void UpdateScheduleControls();
    void UpdateListButtons();
    void LoadBarFromSchedule(int nScheduleIdn);
    void DeleteRule(int nRuleIdn);
    void RefillHolidayList();
    void UpdateCounter();
    // The items of the root, in tree order.
    wxTreeItemId FindRuleItem(int nRuleIdn) const;

    // ---- State ----
    TreeItemData m_rootRecord{};
    CObLinkedList m_listRules;    // TreeItemData of the tree
    CObLinkedList m_listHolidays; // HolidayBasicInfo of the shown rule
    HolidayRuleBasicInfo m_record{};
    int m_nCurrentRuleId = 0;
    int m_nRuleKind = TA_HOLIDAY_NON_WORKING_DAY;
    int m_nScheduleId = 0;
    wxTreeItemId m_hRClickedItem;
    std::vector<HolidayRuleSegment> m_segments;
    HolidayRuleBar m_bars[2];
    HolidayRuleRights m_rights;

    // ---- Controls ----
    CPSTreeCtrl* m_tree = nullptr;
    wxStaticText* m_staticTotal = nullptr;
    wxTextCtrl* m_editName = nullptr;
    wxListCtrl* m_listHoliday = nullptr;
    wxRadioButton* m_radioKind[3] = {};
    wxButton* m_buttonNewRule = nullptr;
    wxButton* m_buttonDeleteRule = nullptr;
    wxButton* m_buttonAdd = nullptr;
    wxButton* m_buttonDelete = nullptr;
    wxButton* m_buttonDeleteAll = nullptr;
    wxButton* m_buttonSchedule = nullptr;
    wxButton* m_buttonApply = nullptr;
    wxButton* m_buttonClose = nullptr;
    wxWindow* m_wndBar[2] = {};
    wxWindow* m_wndHours = nullptr;

    // How the tree's menu is answered (tests choose without a person): the
    // chosen command, or 0.
    std::function<int(wxMenu& menu, const wxPoint& point)> m_chooseFromMenu;

private:
    void BuildControls();
    void PaintBar(int row, wxWindow* bar);
    void PaintHours(wxWindow* strip);
    void OnCharHook(wxKeyEvent& event);
    bool m_bInitialised = false;
};

#pragma once

// The panes of the shortcut bar, one per mode: the mode's navigation tree on
// top and a task panel under it with two groups, "Task" (links that start the
// mode's common jobs, enabled by the administrator's rights) and "Details"
// (two lines about what the tree shows).

#include <functional>
#include <map>
#include <vector>

#include <wx/panel.h>

class CPSMainTreeCtrl;
class wxGenericHyperlinkCtrl;
class wxStaticText;

// A panel of groups, each a caption over link items and text lines. A click
// on an enabled link calls the notify handler with code 1 and the link's id;
// the handler answers 1 when it acted.
class CTaskPanel : public wxPanel {
public:
    using NotifyHandler = std::function<int(int code, int itemId)>;

    CTaskPanel(wxWindow* parent, wxWindowID id);

    // Adds a group and answers its index.
    int AddGroup(const wxString& caption);
    // A link item of a group: its id, caption and icon (index into the task icons).
    void AddLinkItem(int group, int itemId, const wxString& caption, int icon);
    // A text line of a group; answers the line's index in the group.
    int AddTextItem(int group, const wxString& text, bool bold = false);
    void SetTextItem(int group, int line, const wxString& text);
    wxString GetTextItem(int group, int line) const;

    void EnableItem(int itemId, bool enable);
    bool IsItemEnabled(int itemId) const;
    void SetItemToolTip(int itemId, const wxString& text);
    wxString GetItemToolTip(int itemId) const;
    bool HasItem(int itemId) const { return m_links.count(itemId) != 0; }
    // Ids of the link items in the order they were added.
    const std::vector<int>& ItemIds() const { return m_order; }

    void SetNotifyHandler(NotifyHandler handler) { m_onNotify = std::move(handler); }
    // What a click on the item does (the operator's click comes here too):
    // true when an enabled item's action ran.
    bool ClickItem(int itemId);

private:
    struct Group {
        wxSizer* sizer;
        std::vector<wxStaticText*> lines;
    };
    std::vector<Group> m_groups;
    std::map<int, wxGenericHyperlinkCtrl*> m_links;
    std::vector<int> m_order;
    NotifyHandler m_onNotify;
};

// Task items: the string id of the caption is the item's id.
enum ShortcutTask {
    TASK_ADD_NEW_USER = 56,
    TASK_TRANSFER_ALL_USERS = 57,
    TASK_MANAGE_USERS_IN_DEVICE = 58,
    TASK_EXPORT_USER = 59,
    TASK_IMPORT_USER = 60,
    TASK_ALARM_SETTING = 68,
    TASK_EXPORT_LOG = 69,
    TASK_UPLOAD_LOG = 70,
    TASK_DELETE_LOG = 71,
    TASK_ADD_DEVICE = 72,
    TASK_FIRMWARE_UPGRADE = 73,
    TASK_TA_REPORT = 74,
    TASK_HOLIDAY_RULES = 75,
    TASK_INOUT_BOARD = 76,
    TASK_LIFT_TRANSFER = 14298,
    TASK_LIFT_MANAGE_USERS = 14299,
    TASK_ADD_NEW_LIFT = 14301,
};

class CShortcutPane : public wxPanel {
public:
    CShortcutPane() = default;

    // The pane's navigation tree (created with the pane, owned by the pane's window).
    CPSMainTreeCtrl* GetTree() const { return m_pTree; }
    CTaskPanel* GetTaskPanel() const { return m_wndTaskPanel; }
    // The two lines of the "Details" group, the first in bold.
    void SetDetailsLines(const wxString& line1, const wxString& line2);

    // A click on a task item (code 1); 1 when the item's action ran, 0 when
    // nothing is behind it.
    virtual int OnTaskPanelNotify(int code, int itemId) = 0;

    // Whether the administrator's rights allow a task item (it is enabled
    // when, besides, its command is built: shell/Commands.h).
    bool IsTaskAllowed(int itemId) const;

protected:
    // Creates the pane window in the shortcut bar with its tree (with in-place
    // label editing when `editLabels`) and task panel.
    bool CreateItems(wxWindow* bar, bool editLabels, int taskPanelHeight);
    void CreateTaskPanel();
    virtual void FillTaskPanel() = 0;
    // A link of the Task group, enabled when the rights allow it and its
    // command is built.
    void AddTaskLink(int itemId, int icon, bool allowed);

    CTaskPanel* m_wndTaskPanel = nullptr;
    int m_pTaskGroup = -1;
    int m_pDetailsGroup = -1;
    CPSMainTreeCtrl* m_pTree = nullptr;
    std::map<int, bool> m_taskAllowed;
};

class CShortcutPaneUser : public CShortcutPane {
public:
    // Creates the User pane in the shortcut bar, the bar's pane captions in a
    // bold font. False when the window cannot be made.
    bool CreatePane(wxWindow* bar, const wxString& caption);
    int OnTaskPanelNotify(int code, int itemId) override;
    // "Add New User": a user under the User tree's selected item. 1 added or
    // tried, 0 without a selection.
    int AddNewUser();

    // The title of the open "Manage Users in Device" window.
    wxString m_strReceiveTitle = "Default";

protected:
    void FillTaskPanel() override;
};

class CShortcutPaneDevice : public CShortcutPane {
public:
    int CreateItems(wxWindow* bar);
    int OnTaskPanelNotify(int code, int itemId) override;

protected:
    void FillTaskPanel() override;
};

class CShortcutPaneMonitoring : public CShortcutPane {
public:
    int CreateItems(wxWindow* bar);
    int OnTaskPanelNotify(int code, int itemId) override;

protected:
    void FillTaskPanel() override;
};

// The Doors pane: its tree of doors, door groups and zones; the zone
// commands are on the tree's context menu.
class CShortcutPaneDoors : public CShortcutPane {
public:
    int CreateItems(wxWindow* bar);
    int OnTaskPanelNotify(int code, int itemId) override;

protected:
    void FillTaskPanel() override;
};

class CShortcutPaneTA : public CShortcutPane {
public:
    int CreateItems(wxWindow* bar);
    // The report entry opens the one T&A report window while none is open.
    int OnTaskPanelNotify(int code, int itemId) override;

protected:
    void FillTaskPanel() override;
};

class CShortcutPaneLift : public CShortcutPane {
public:
    // The most lifts there may be.
    static constexpr int kMaxLifts = 128;

    int CreateItems(wxWindow* bar);
    // "Transfer to Device" and "Manage Users" open what the access windows
    // registered; "Add New Lift" adds a lift here.
    int OnTaskPanelNotify(int code, int itemId) override;
    // "Add New Lift": asks for the name and stores a lift in the lift group of
    // the Lift tree's selection (the first group when the root is selected).
    // 1 when it acted (added, refused or cancelled).
    int AddNewLift();

protected:
    void FillTaskPanel() override;
};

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
// on an enabled link calls the notify handler with code 1 and the link's id.
class CTaskPanel : public wxPanel {
public:
    using NotifyHandler = std::function<void(int code, int itemId)>;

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
    bool HasItem(int itemId) const { return m_links.count(itemId) != 0; }
    // Ids of the link items in the order they were added.
    const std::vector<int>& ItemIds() const { return m_order; }

    void SetNotifyHandler(NotifyHandler handler) { m_onNotify = std::move(handler); }
    // What a click on the item does (the operator's click comes here too).
    void ClickItem(int itemId);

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
    TASK_EXPORT_LOG = 69,
    TASK_UPLOAD_LOG = 70,
    TASK_DELETE_LOG = 71,
    TASK_ADD_DEVICE = 72,
    TASK_FIRMWARE_UPGRADE = 73,
};

class CShortcutPane : public wxPanel {
public:
    CShortcutPane() = default;

    // The pane's navigation tree (created with the pane, owned by the pane's window).
    CPSMainTreeCtrl* GetTree() const { return m_pTree; }
    CTaskPanel* GetTaskPanel() const { return m_wndTaskPanel; }
    // The two lines of the "Details" group, the first in bold.
    void SetDetailsLines(const wxString& line1, const wxString& line2);

    // A click on a task item (code 1).
    virtual void OnTaskPanelNotify(int code, int itemId) = 0;

protected:
    // Creates the pane window in the shortcut bar with its tree (with in-place
    // label editing when `editLabels`) and task panel.
    bool CreateItems(wxWindow* bar, bool editLabels, int taskPanelHeight);
    void CreateTaskPanel();
    virtual void FillTaskPanel() = 0;
    // The Task group's links of the table, the Details group's two lines.
    void AddTaskLink(int itemId, int icon, bool enabled);

    CTaskPanel* m_wndTaskPanel = nullptr;
    int m_pTaskGroup = -1;
    int m_pDetailsGroup = -1;
    CPSMainTreeCtrl* m_pTree = nullptr;
};

class CShortcutPaneUser : public CShortcutPane {
public:
    // Creates the User pane in the shortcut bar, the bar's pane captions in a
    // bold font. False when the window cannot be made.
    bool CreatePane(wxWindow* bar, const wxString& caption);
    void OnTaskPanelNotify(int code, int itemId) override;

    // The title of the open "Manage Users in Device" window.
    wxString m_strReceiveTitle = "Default";

protected:
    void FillTaskPanel() override;
};

class CShortcutPaneDevice : public CShortcutPane {
public:
    int CreateItems(wxWindow* bar);
    void OnTaskPanelNotify(int code, int itemId) override;

protected:
    void FillTaskPanel() override;
};

class CShortcutPaneMonitoring : public CShortcutPane {
public:
    int CreateItems(wxWindow* bar);
    void OnTaskPanelNotify(int code, int itemId) override;

protected:
    void FillTaskPanel() override;
};

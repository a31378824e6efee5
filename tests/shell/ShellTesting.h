#pragma once

// Helpers of the shell's window tests: tree records, a textual picture of a
// tree, and the console's application object over a temporary program folder.

#include <initializer_list>
#include <vector>
#include <string>

#include <wx/treectrl.h>

#include "app/PalisarApp.h"
#include "app/records/ObLinkedList.h"
#include "app/records/RecordText.h"
#include "app/records/TreeItemData.h"

namespace ostrel::test {

inline TreeItemData Record(uint32_t id, const char* name, uint32_t parent, int type, int depth, int model = 0)
{
    TreeItemData record{};
    record.nItemID = id;
    CopyRecordText(record.szName, name);
    record.nParentID = parent;
    record.nType = type;
    record.nDepth = depth;
    record.nModel = model;
    return record;
}

inline void Add(CObLinkedList& list, std::initializer_list<TreeItemData> records)
{
    for (const TreeItemData& record : records)
        AddRecordCopy(list, record);
}

// "text" for a leaf, "text(child child)" otherwise; with images, "text#image".
inline std::string Picture(const wxTreeCtrl& tree, const wxTreeItemId& item, bool images = false)
{
    std::string text = tree.GetItemText(item).utf8_string();
    if (images)
        text += "#" + std::to_string(tree.GetItemImage(item));
    wxTreeItemIdValue cookie;
    std::string children;
    for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk(); child = tree.GetNextChild(item, cookie))
        children += (children.empty() ? "" : " ") + Picture(tree, child, images);
    return children.empty() ? text : text + "(" + children + ")";
}

// The first item of the tree (in tree order, from `from` or the root) whose
// text is `text`; none when there is none.
inline wxTreeItemId FindItemByText(const wxTreeCtrl& tree, const wxString& text, wxTreeItemId from = {})
{
    if (!from.IsOk())
        from = tree.GetRootItem();
    if (!from.IsOk() || tree.GetItemText(from) == text)
        return from;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(from, cookie); child.IsOk(); child = tree.GetNextChild(from, cookie))
        if (wxTreeItemId found = FindItemByText(tree, text, child); found.IsOk())
            return found;
    return {};
}

// A custom level's right on a whole feature.
inline PrivilegeInfo FeatureRight(int feature, int permission)
{
    PrivilegeInfo right{};
    right.nFeature = feature;
    right.nPermission = permission;
    return right;
}

// Sets the logged-in administrator's level and custom rights.
inline void LogInAs(int level, const char* adminId = "admin", std::initializer_list<PrivilegeInfo> rights = {})
{
    CObLinkedList list;
    for (const PrivilegeInfo& right : rights)
        AddRecordCopy(list, right);
    FillAdminPrivilegeList(TheApp().m_pAdminPrivilegeList.get(), level, adminId, &list);
}

inline void LogInAs(int level, const char* adminId, const std::vector<PrivilegeInfo>& rights)
{
    CObLinkedList list;
    for (const PrivilegeInfo& right : rights)
        AddRecordCopy(list, right);
    FillAdminPrivilegeList(TheApp().m_pAdminPrivilegeList.get(), level, adminId, &list);
}

} // namespace ostrel::test

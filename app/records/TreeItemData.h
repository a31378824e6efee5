#pragma once

// The item of every navigation tree, device picker and tree dialog. A fixed
// 88-byte contract with the libraries, which fill lists of it.

#include <cstddef>
#include <cstdint>

struct TreeItemData {
    uint32_t nItemID;    // the thing's id; 0 for the console's own root items
    char szName[64];     // text shown in the tree
    uint32_t nParentID;  // id of the parent item; 0 at top level
    int32_t nType;       // type code (user 1000, department 1100, device 2310, ...)
    int32_t nDepth;      // level in the tree
    int32_t nModel;      // device model code of device and reader items
    uint32_t hTreeItem;  // the item's handle in its tree once inserted; 0 before
};

static_assert(sizeof(TreeItemData) == 88);
static_assert(offsetof(TreeItemData, szName) == 4);
static_assert(offsetof(TreeItemData, nParentID) == 68);
static_assert(offsetof(TreeItemData, nType) == 72);
static_assert(offsetof(TreeItemData, nDepth) == 76);
static_assert(offsetof(TreeItemData, nModel) == 80);
static_assert(offsetof(TreeItemData, hTreeItem) == 84);

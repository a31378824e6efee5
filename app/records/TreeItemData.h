#pragma once

// The item of every navigation tree, device picker and tree dialog, filled by
// the libraries' tree-list operations and by the console. It carries the
// handle of its tree item once inserted, so it takes the natural layout of the
// platform: 88 bytes on 32 bits, 96 on 64 bits (the handle at offset 88).

#include <cstddef>
#include <cstdint>

struct TreeItemData {
    uint32_t nItemID;    // the thing's id; 0 for the console's own root items
    char szName[64];     // text shown in the tree
    uint32_t nParentID;  // id of the parent item; 0 at top level
    int32_t nType;       // type code (TreeItemType)
    int32_t nDepth;      // level in the tree: a child's depth is its parent's + 1
    int32_t nModel;      // device model code of device and reader items
    void* hTreeItem;     // the item in its tree once inserted; null before
};

static_assert(offsetof(TreeItemData, szName) == 4);
static_assert(offsetof(TreeItemData, nParentID) == 68);
static_assert(offsetof(TreeItemData, nType) == 72);
static_assert(offsetof(TreeItemData, nDepth) == 76);
static_assert(offsetof(TreeItemData, nModel) == 80);
static_assert(offsetof(TreeItemData, hTreeItem) == (sizeof(void*) == 8 ? 88 : 84));

// Type codes.
enum TreeItemType : int32_t {
    TREE_USER = 1000,
    TREE_DEPARTMENT = 1100,      // also the User tree's root record
    TREE_DOOR = 2000,
    TREE_DOOR_GROUP = 2100,
    TREE_ZONE = 2200,
    TREE_READER = 2300,          // a device shown as a reader: network device, RF reader, reader of a door or zone
    TREE_DEVICE = 2310,          // a device attached directly to a console PC
    TREE_ZELK_IO = 2320,         // Zelk I/O module under a device
    TREE_SERVER = 2330,          // server item of the Device tree
    TREE_LIFT_BOARD = 2340,      // MorvIO lift board under a device
    TREE_LIFT = 2400,
    TREE_LIFT_NODE = 2401,       // fixed lift-tree node
    TREE_LIFT_FLOOR = 2500,
    TREE_LIFT_GROUP = 2600,
    TREE_ACCESS_GROUP = 3000,
    TREE_TIMEZONE = 3100,
    TREE_HOLIDAY = 3200,
    TREE_DEVICE_ROOT = 4000,
    TREE_MONITORING_ROOT = 5000,
    TREE_MONITORING_GROUP = 5100,
    TREE_TIME_CATEGORY = 6000,
    TREE_DAILY_SCHEDULE = 6100,
    TREE_SHIFT = 6200,
    TREE_TA_HOLIDAY_RULE = 6300,
    TREE_VISUAL_MAP = 7000,
    TREE_CAMERA = 8000,
    TREE_CAMERA_SERVER = 8100,
    TREE_SERVER_CAMERA = 8101,   // camera under a camera server
    TREE_CAMERA_GROUP = 8200,
};

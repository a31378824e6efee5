/*
 * Builds the top entry of a device-tree picker.
 */
#include "app/records/DeviceTreeRoot.h"

#include "app/records/ObLinkedList.h"
#include "app/records/RecordText.h"

TreeItemData* MakeAllDevicesRootItem()
{
    TreeItemData* record = NewRecord<TreeItemData>();
    if (!record)
        return nullptr;
    // Only name and type are set; the other fields rely on NewRecord's zeroing.
    CopyRecordText(record->szName, "All");
    record->nType = TREE_DEVICE_ROOT;
    return record;
}

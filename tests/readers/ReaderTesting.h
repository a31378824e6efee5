#pragma once

// What the reader container tests share.

#include <cstdint>

#include <gtest/gtest.h>

#include "app/records/TreeItemData.h"
#include "readers/container/ReaderInfoBasic.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"

namespace ostrel::test {

// Selects the reader's item in the Device tree, as the operator's click does,
// and answers the container the frame then shows.
inline CReaderInfoBasic* SelectReader(uint32_t id)
{
    CMainFrame* frame = GetMainFrame();
    for (const TreeItemData* record : frame->m_listDevices.Items<TreeItemData>())
        if (record->nItemID == id && record->hTreeItem) {
            const wxTreeItemId item(record->hTreeItem);
            frame->m_pDeviceTree->EnsureVisible(item);
            frame->m_pDeviceTree->SelectItem(item);
            return dynamic_cast<CReaderInfoBasic*>(frame->GetView(frame->m_nPageIndex));
        }
    ADD_FAILURE() << "no tree item of " << id;
    return nullptr;
}

} // namespace ostrel::test

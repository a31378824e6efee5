#pragma once

// What the reader container tests share.

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/radiobut.h>
#include <wx/treectrl.h>

#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/TreeItemData.h"
#include "app/records/ops/FleetOps.h"
#include "devices/ApplytoOthersTreeDlg.h"
#include "platform/managers/sim/Sim.h"
#include "readers/container/ReaderInfoBasic.h"
#include "readers/container/ReaderModels.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"
#include "tests/support/UiTesting.h"

namespace ostrel::test {

// Fills a registered reader's server copy of its network settings as the
// registration left it.
inline void SeedServerCopy(uint32_t id, const std::string& address)
{
    ReaderNetworkInfoUpdate update{};
    update.info.nConnType = CONN_ETHERNET;
    update.info.nValue8 = 1;
    CopyRecordText(update.info.szIPAddress, address);
    std::memset(update.info.reserved192, 0x5C, sizeof update.info.reserved192); // the server's own bytes
    ASSERT_EQ(OSTREL_CALL(Fleet, UpdateReaderNetworkInfo, id, &update), 0);
}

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

// Puts the tab of `kind` in front for the reader's model, then selects the
// reader as SelectReader does.
inline CReaderInfoBasic* SelectReaderOnTab(uint32_t id, readers::ReaderPageKind kind)
{
    const readers::ReaderModelInfo* model = readers::FindReaderModel(static_cast<uint32_t>(sim::GetModel(id)));
    EXPECT_NE(model, nullptr) << id;
    if (!model)
        return nullptr;
    for (size_t tab = 0; tab < model->tabs.size(); ++tab)
        if (model->tabs[tab] == kind)
            GetMainFrame()->m_nTabIndex = static_cast<int>(tab);
    return SelectReader(id);
}

// The Apply to Others picker's answer for ExpectModal: the readers of those
// labels ticked, the scope chosen, OK. With `screenshot` the picker is shown
// and photographed under that name before OK.
inline std::function<int(wxDialog*)> PickApplyTargets(std::vector<std::string> labels, int scope,
                                                      std::string screenshot = {})
{
    return [=](wxDialog* shown) -> int {
        auto* picker = dynamic_cast<CApplytoOthersTreeDlg*>(shown);
        EXPECT_NE(picker, nullptr);
        if (!picker)
            return wxID_CANCEL;
        // The hook answers before the dialog initialises itself; shown, it does so itself.
        const bool photograph = !screenshot.empty() && !ScreenshotFolder().empty();
        if (photograph)
            picker->Show();
        else
            picker->OnInitDialog();
        const wxTreeItemId root = picker->m_treeDevice->GetRootItem();
        wxTreeItemIdValue cookie;
        for (auto item = picker->m_treeDevice->GetFirstChild(root, cookie); item.IsOk();
             item = picker->m_treeDevice->GetNextChild(root, cookie))
            for (const std::string& label : labels)
                if (picker->m_treeDevice->GetItemText(item).utf8_string() == label)
                    picker->ClickTreeItem(item, true);
        (scope == CApplytoOthersTreeDlg::SCOPE_ALL_PAGES ? picker->m_radioAllPages : picker->m_radioCurrentPage)
            ->SetValue(true);
        if (photograph)
            SaveScreenshot(picker, screenshot);
        wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
        picker->OnOK(press);
        return picker->GetReturnCode();
    };
}

} // namespace ostrel::test

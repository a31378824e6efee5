/*
 * Keeps a cached copy of the main frame's time categories, daily schedules and shifts and shows it
 * in a three-column list. LoadItems rebuilds the cache from the frame's tree lists, RemoveItem
 * takes one item out of it, and both end in RefillList, which draws from the cache alone.
 * m_nTAInfoCount is kept by hand beside m_listTAInfo, so whoever changes the list has to change
 * the count too.
 */
#include "attendance/TAItemView.h"

#include <wx/listctrl.h>
#include <wx/sizer.h>

#include "app/records/RecordText.h"
#include "app/records/TARecords.h"
#include "app/records/TreeItemData.h"
#include "shell/MainFrame.h"

namespace {

const char* KindName(int nType)
{
    switch (nType) {
    case TREE_TIME_CATEGORY: return "Time Category";
    case TREE_DAILY_SCHEDULE: return "Daily Schedule";
    case TREE_SHIFT: return "Shift";
    default: return "";
    }
}

} // namespace

CTAItemView::CTAItemView(wxWindow* pParent) : wxPanel(pParent, wxID_ANY)
{
    m_listItems = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_NONE);
    m_listItems->InsertColumn(0, "Name", wxLIST_FORMAT_LEFT, FromDIP(200));
    m_listItems->InsertColumn(1, "ID", wxLIST_FORMAT_RIGHT, FromDIP(60));
    m_listItems->InsertColumn(2, "Kind", wxLIST_FORMAT_LEFT, FromDIP(140));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_listItems, 1, wxEXPAND);
    SetSizer(sizer);
}

CTAItemView::~CTAItemView()
{
    m_listTAInfo.RemoveAll();
}

void CTAItemView::LoadItems(int nType)
{
    m_nType = nType;
    m_listTAInfo.RemoveAll();
    m_nTAInfoCount = 0;
    CMainFrame* frame = GetMainFrame();
    if (frame) {
        for (int type : {TREE_TIME_CATEGORY, TREE_DAILY_SCHEDULE, TREE_SHIFT}) {
            // One of the three known kinds loads just itself. Any other value of nType loads all
            // three, in the order of this loop.
            if (nType != type && (nType == TREE_TIME_CATEGORY || nType == TREE_DAILY_SCHEDULE || nType == TREE_SHIFT))
                continue;
            for (const TreeItemData* record : frame->GetTreeItemList(type)->Items<TreeItemData>()) {
                if (record->nType != type)
                    continue;
                TAItemInfo info{};
                info.nItemIdn = static_cast<int32_t>(record->nItemID);
                info.nType = type;
                CopyRecordText(info.szName, RecordTextOf(record->szName));
                // Counted only when the copy was really added, so the count cannot run ahead of
                // the list.
                if (AddRecordCopy(m_listTAInfo, info))
                    ++m_nTAInfoCount;
            }
        }
    }
    RefillList();
}

void CTAItemView::RemoveItem(int nItemId)
{
    if (RemoveTAInfoFromCache(nItemId, this))
        RefillList();
}

void CTAItemView::RefillList()
{
    m_listItems->DeleteAllItems();
    long row = 0;
    for (const TAItemInfo* info : m_listTAInfo.Items<TAItemInfo>()) {
        // InsertItem creates the row and its first column; SetItem can fill the other two only
        // afterwards.
        m_listItems->InsertItem(row, wxString::FromUTF8(RecordTextOf(info->szName).data(),
                                                        RecordTextOf(info->szName).size()));
        m_listItems->SetItem(row, 1, wxString::Format("%d", info->nItemIdn));
        m_listItems->SetItem(row, 2, KindName(info->nType));
        ++row;
    }
}

int RemoveTAInfoFromCache(int nItemId, CTAItemView* pView)
{
    if (!pView)
        return 0;
    // The loop returns straight after the removal, so the removed node's pNext is not read again.
    // A match is by id alone, whatever the item's kind.
    for (ObNode* node = pView->m_listTAInfo.GetHead(); node; node = node->pNext) {
        const auto* info = static_cast<const TAItemInfo*>(node->pItem);
        if (info && info->nItemIdn == nItemId) {
            pView->m_listTAInfo.RemoveNode(node);
            --pView->m_nTAInfoCount;
            if (CMainFrame* frame = GetMainFrame())
                frame->UpdateCaptionBar();
            return 1;
        }
    }
    return 0;
}

void RegisterTAItemView()
{
    // The view is created as a child of the given parent, which deletes it in the usual wxWidgets
    // way.
    ostrel::shell::RegisterFrameView(ostrel::shell::kPageTAItems,
                                     [](wxWindow* parent) -> wxWindow* { return new CTAItemView(parent); });
}

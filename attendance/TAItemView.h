#pragma once

// The T&A mode's right-hand view: the time categories, daily schedules or
// shifts of the kind chosen in the T&A tree, from a cache of their records.

#include <wx/panel.h>

#include "app/records/ObLinkedList.h"
#include "shell/FrameViews.h"

class wxListCtrl;

class CTAItemView : public wxPanel, public ostrel::shell::CTAItemPage {
public:
    explicit CTAItemView(wxWindow* pParent);
    ~CTAItemView() override;

    void LoadItems(int nType) override;
    void RemoveItem(int nItemId) override;
    // Shows the cached items.
    void RefillList();

    CObLinkedList m_listTAInfo; // TAItemInfo
    int m_nTAInfoCount = 0;
    int m_nType = 0;
    wxListCtrl* m_listItems = nullptr;
};

// Takes the first cached item of that id out of the view's cache, counts it
// out and refreshes the main window's caption bar; an id that is not cached
// changes nothing. 1 when an item was removed.
int RemoveTAInfoFromCache(int nItemId, CTAItemView* pView);

// Registers the view for its page of the main frame.
void RegisterTAItemView();

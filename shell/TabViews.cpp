/*
 * Appends a page to a tab control or, failing that, destroys it, so the caller has nothing to
 * clean up.
 */
#include "shell/TabViews.h"

#include "platform/ui/MessageBox.h"

namespace ostrel::shell {

wxWindow* AddTabView(wxNotebook* tabs, wxWindow* page, const wxString& caption)
{
    if (tabs && page) {
        // Counted before adding: with two tabs present the new id is 0xE902.
        const size_t count = tabs->GetPageCount();
        page->SetId(kFirstTabViewId + static_cast<int>(count));
        if (tabs->AddPage(page, caption, false))
            return page;
    }
    if (page)
        page->Destroy();
    ostrel::ui::MessageBox("Out of memory creating a view.", wxOK | wxICON_ERROR);
    return nullptr;
}

} // namespace ostrel::shell

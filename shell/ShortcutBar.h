#pragma once

// The mode selector on the left of the main frame: a caption with the name of
// the selected mode, the selected mode's pane under it, and one button row per
// mode at the bottom. Rows beyond the expanded line count become small icons
// in a strip under the rows.

#include <functional>
#include <vector>

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/panel.h>

class wxConfigBase;
class wxStaticText;

class CShortcutBar : public wxPanel {
public:
    // Asked before an item is selected by the operator: 1 selects it, 0 refuses.
    using SelectingHandler = std::function<int(int itemId)>;

    CShortcutBar(wxWindow* parent, wxWindowID id);

    void SetSelectingHandler(SelectingHandler handler) { m_onSelecting = std::move(handler); }

    // Adds a mode item; `pane` is a child of this bar, shown while the item is selected.
    void AddItem(int id, const wxString& caption, const wxBitmap& image, wxWindow* pane);
    size_t GetItemCount() const { return m_items.size(); }
    int GetItemId(size_t position) const;
    wxString GetItemCaption(size_t position) const;
    wxWindow* GetItemPane(int id) const;

    // Selects an item without asking the handler (the frame's own choice).
    bool SelectItem(int id);
    // An operator's click: asks the handler, selects the item when it agrees.
    bool ClickItem(int id);
    // The selected item's id, 0 when none.
    int GetSelectedItem() const { return m_nSelected; }

    void SetExpandedLinesCount(int count);
    int GetExpandedLinesCount() const { return m_nExpandedLines; }
    void SetPaneCaptionFont(const wxFont& font);

    // The bar's state (the expanded line count) under `key`.
    void SaveState(wxConfigBase* config, const wxString& key) const;
    bool LoadState(wxConfigBase* config, const wxString& key);

private:
    class ItemRows;
    struct Item {
        int id;
        wxString caption;
        wxBitmap image;
        wxWindow* pane;
    };
    void UpdateLayout();

    std::vector<Item> m_items;
    int m_nSelected = 0;
    int m_nExpandedLines = 0;
    SelectingHandler m_onSelecting;
    wxStaticText* m_pCaption = nullptr;
    wxPanel* m_pPaneArea = nullptr;
    ItemRows* m_pRows = nullptr;
    friend class ItemRows;
};

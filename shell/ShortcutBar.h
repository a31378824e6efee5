#pragma once

// The mode selector on the left of the main frame: a caption with the name of
// the selected mode, the selected mode's pane under it, and one button row per
// mode at the bottom. Rows beyond the expanded line count become small icons
// in a strip under the rows; the strip ends in the expand button, whose menu
// shows more or fewer rows. The grip over the rows resizes them: to whole
// rows, or anywhere when free resizing is allowed.

#include <functional>
#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/panel.h>

class wxConfigBase;
class wxMenu;

// The colours of one look of the bar (and of the frame's caption row).
struct ShortcutBarLook {
    wxColour captionTop, captionBottom, captionText;
    wxColour rowTop, rowBottom;           // a plain row
    wxColour hotTop, hotBottom;           // the row under the mouse
    wxColour selectedTop, selectedBottom; // the selected row
    wxColour border, text, grip;
    bool operator==(const ShortcutBarLook&) const = default;
};

class CShortcutBar : public wxPanel {
public:
    // The bar's looks: the classic blue one and the light one the console starts in.
    enum Theme { kThemeClassic = 2, kThemeLight = 3 };
    // The expand button's menu.
    enum MenuId { ID_SHOW_MORE_BUTTONS = wxID_HIGHEST + 101, ID_SHOW_FEWER_BUTTONS = wxID_HIGHEST + 102 };
    static constexpr int kRowHeight = 32;
    static constexpr int kStripHeight = 28;
    static constexpr int kGripHeight = 7;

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
    wxFont GetPaneCaptionFont() const;

    // The look: kThemeClassic or kThemeLight (anything else is taken as the light one).
    void SetTheme(int theme);
    int GetTheme() const { return m_nTheme; }
    const ShortcutBarLook& GetLook() const { return m_look; }
    static ShortcutBarLook LookOfTheme(int theme);

    // The expand button at the end of the icon strip.
    void ShowExpandButton(bool show);
    bool IsExpandButtonShown() const { return m_bShowExpandButton; }
    // The expand button's menu, its entries enabled as far as they can act.
    std::unique_ptr<wxMenu> MakeExpandMenu() const;
    // Where the expand button sits in the rows window (empty when hidden).
    wxRect GetExpandButtonRect() const;

    // Free resizing: a drag of the grip stops anywhere instead of at whole rows.
    void AllowFreeResize(bool allow);
    bool IsFreeResizeAllowed() const { return m_bAllowFreeResize; }
    // The window of the grip, the rows and the strip, and its height.
    wxWindow* GetRowsWindow() const;
    int GetRowsHeight() const;
    // Gives the rows window `height` pixels, as a drag of the grip does.
    void ResizeRows(int height);

    // The bar's state (the expanded line count) under `key`.
    void SaveState(wxConfigBase* config, const wxString& key) const;
    bool LoadState(wxConfigBase* config, const wxString& key);

private:
    class ItemRows;
    class Caption;
    struct Item {
        int id;
        wxString caption;
        wxBitmap image;
        wxWindow* pane;
    };
    void UpdateLayout();
    void OnExpandMenu(wxCommandEvent& event);
    bool HasStrip() const;
    int HeightOfLines(int lines) const;

    std::vector<Item> m_items;
    int m_nSelected = 0;
    int m_nExpandedLines = 0;
    int m_nTheme = kThemeLight;
    ShortcutBarLook m_look;
    bool m_bShowExpandButton = false;
    bool m_bAllowFreeResize = false;
    int m_nFreeHeight = -1; // the dragged height while free resizing, -1 for whole rows
    SelectingHandler m_onSelecting;
    Caption* m_pCaption = nullptr;
    wxPanel* m_pPaneArea = nullptr;
    ItemRows* m_pRows = nullptr;
    friend class ItemRows;
};

// The looks of the frame's bars, the shortcut bar's view options, and the
// Standard toolbar with its customisation.

#include <algorithm>

#ifdef __WXGTK__
#include <dlfcn.h>
#endif

#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include "platform/ui/Images.h"
#include "shell/CaptionBar.h"
#include "shell/Commands.h"
#include "shell/CustomizeDlg.h"
#include "shell/MainFrame.h"
#include "shell/ShortcutBar.h"

using namespace ostrel::shell;

namespace {

// The toolbar's own commands and their pictures.
struct OwnTool {
    int id;
    const char* label;
    const char* image;
};
// ToolbarCommandPool takes the ids and labels from here and RebuildToolBar the pictures. A command
// without a row gets a letter tile instead, so a new row needs an embedded image of that name or
// it falls back to the tile too.
constexpr OwnTool kOwnTools[] = {
    {ID_NAVIGATE_BACK, "Back", "toolbar_back.png"},
    {ID_NAVIGATE_FORWARD, "Forward", "toolbar_forward.png"},
    {ID_REFRESH, "Refresh", "toolbar_refresh.png"},
    {ID_FIND_USER, "Find User", "toolbar_find_user.png"},
};

// A button picture for a command without one of its own: the label's first
// letter on a rounded tile in the look's colours.
wxBitmap LetterBitmap(const wxString& label, int size, const ShortcutBarLook& look)
{
    wxImage image(size, size);
    image.InitAlpha();
    // InitAlpha leaves a fresh image opaque, so the alpha is zeroed by hand; otherwise the corners
    // outside the rounded tile would show as black.
    std::fill_n(image.GetAlpha(), size * size, 0);
    // The context copies its drawing into the image when it is destroyed, so it has to go out of
    // scope before the bitmap is made below. If no context can be created, the button gets a fully
    // transparent picture.
    if (std::unique_ptr<wxGraphicsContext> gc{wxGraphicsContext::Create(image)}) {
        gc->SetPen(wxPen(look.border));
        gc->SetBrush(gc->CreateLinearGradientBrush(0, 0, 0, size, look.selectedTop, look.selectedBottom));
        // The inset leaves room for the border: at size 16 the tile starts at 1 and is 13 wide
        // with a corner radius of about 2.7, at size 24 it is 21 wide with a radius of 4.
        gc->DrawRoundedRectangle(1, 1, size - 3, size - 3, size / 6.0);
        wxString letter = label.Strip(wxString::both).Left(1).Upper();
        // A width of 0 lets the font choose its own; the pixel height is three fifths of the tile,
        // 9 at size 16 and 14 at size 24.
        gc->SetFont(wxFont(wxFontInfo(wxSize(0, size * 3 / 5)).Bold()), look.text);
        double width = 0, height = 0;
        gc->GetTextExtent(letter, &width, &height);
        gc->DrawText(letter, (size - width) / 2, (size - height) / 2);
    }
    return wxBitmap(image);
}

wxBitmap ScaledTo(const wxBitmap& bitmap, int size)
{
    // An invalid bitmap is handed back as it is, so that RebuildToolBar can still test it and fall
    // back to a letter tile. Only the height is compared, since the toolbar pictures are taken as
    // square.
    if (!bitmap.IsOk() || bitmap.GetHeight() == size)
        return bitmap;
    return wxBitmap(bitmap.ConvertToImage().Scale(size, size, wxIMAGE_QUALITY_HIGH));
}

// A copy of a menu of the menu bar for a toolbar button: the same commands
// under the same ids, so that they run and are enabled as in the menu bar.
wxMenu* CopyMenu(const wxMenu* menu)
{
    // The caller owns the copy. A copy is needed because a toolbar button deletes its dropdown
    // menu, while the original goes on belonging to the menu bar.
    auto* copy = new wxMenu;
    for (const wxMenuItem* item : menu->GetMenuItems()) {
        // The order of the tests matters: separators and submenus must be caught before the plain
        // case, which would add them as commands. Radio items count as checkable too and become
        // check items here. Check marks are not copied but come from the update handlers of the
        // same ids.
        if (item->IsSeparator())
            copy->AppendSeparator();
        else if (const wxMenu* sub = item->GetSubMenu())
            copy->AppendSubMenu(CopyMenu(sub), item->GetItemLabel());
        else if (item->IsCheckable())
            copy->AppendCheckItem(item->GetId(), item->GetItemLabel(), item->GetHelp());
        else
            copy->Append(item->GetId(), item->GetItemLabel(), item->GetHelp());
    }
    return copy;
}

#ifdef __WXGTK__
// GTK's toolbar keeps a right click to itself and asks for its context menu
// by a signal of its own; GTK's functions are looked up at run time rather
// than built against its headers.
int OnToolbarPopupContextMenu(void*, int, int, int, void* frame)
{
    auto* owner = static_cast<CMainFrame*>(frame);
    // The popup runs its own event loop, so it is put off until GTK has finished delivering the
    // signal. The toolbar is looked up again then, as it may have gone in the meantime.
    owner->CallAfter([owner] {
        if (wxToolBar* toolBar = owner->GetToolBar()) {
            std::unique_ptr<wxMenu> menu = owner->MakeToolBarContextMenu();
            toolBar->PopupMenu(menu.get());
        }
    });
    // A non-zero answer tells GTK that the request has been handled.
    return 1;
}

void ConnectToolbarContextMenu(wxToolBar* toolBar, CMainFrame* frame)
{
    using GetChild = void* (*)(void*);
    using GetType = unsigned long (*)();
    using IsA = int (*)(void*, unsigned long);
    using Connect = unsigned long (*)(void*, const char*, void (*)(), void*, void*, int);
    // The lookups run once, on the first call. If one of the functions is not found in the
    // process, nothing is connected and the toolbar simply has no context menu from this signal.
    static const auto getChild = reinterpret_cast<GetChild>(dlsym(RTLD_DEFAULT, "gtk_bin_get_child"));
    static const auto toolbarType = reinterpret_cast<GetType>(dlsym(RTLD_DEFAULT, "gtk_toolbar_get_type"));
    static const auto isA = reinterpret_cast<IsA>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
    static const auto connect = reinterpret_cast<Connect>(dlsym(RTLD_DEFAULT, "g_signal_connect_data"));
    if (!getChild || !toolbarType || !isA || !connect || !toolBar->GetHandle())
        return;
    // The handle may be the GtkToolbar itself or a container around it. In the second case its
    // child is tried, and the type is checked again before connecting, since the signal exists on
    // a toolbar alone.
    void* widget = toolBar->GetHandle();
    if (!isA(widget, toolbarType()))
        widget = getChild(widget);
    if (widget && isA(widget, toolbarType()))
        connect(widget, "popup-context-menu", reinterpret_cast<void (*)()>(&OnToolbarPopupContextMenu), frame, nullptr,
                0);
}
#endif

void RefreshAll(wxWindow* window)
{
    // Refresh merely marks a window for repainting; the recursion reaches nested children, which
    // have to pick up new colours as well.
    window->Refresh(true);
    for (wxWindow* child : window->GetChildren())
        RefreshAll(child);
}

} // namespace

const std::vector<int>& CMainFrame::DefaultToolbarCommands()
{
    static const std::vector<int> commands = {ID_NAVIGATE_BACK, ID_NAVIGATE_FORWARD, ID_REFRESH, ID_FIND_USER};
    return commands;
}

std::vector<ToolbarCommand> CMainFrame::ToolbarCommandPool() const
{
    std::vector<ToolbarCommand> own;
    for (const OwnTool& tool : kOwnTools)
        own.push_back({tool.id, tool.label, {}, false});
    return CollectToolbarCommands(GetMenuBar(), own);
}

void CMainFrame::SetToolbarSetup(const ToolbarSetup& setup)
{
    // The setup is stored before the rebuild, which returns early without a toolbar, so the choice
    // is kept for a toolbar made later.
    m_toolbarSetup = setup;
    RebuildToolBar();
}

void CMainFrame::RebuildToolBar()
{
    // Builds the toolbar from scratch out of m_toolbarSetup, the command pool and the current
    // theme. It has to run again whenever one of them changes, as SetToolbarSetup and SwitchTheme
    // do.
    wxToolBar* toolBar = GetToolBar();
    if (!toolBar)
        return;
    const int size = m_toolbarSetup.largeIcons ? 24 : 16;
    const ShortcutBarLook look =
        CShortcutBar::LookOfTheme(m_wndShortcutBar ? m_wndShortcutBar->GetTheme() : CShortcutBar::kThemeLight);
    const std::vector<ToolbarCommand> pool = ToolbarCommandPool();
    toolBar->ClearTools();
    toolBar->SetToolBitmapSize(wxSize(size, size));
    for (int id : m_toolbarSetup.commands) {
        // An id that the pool no longer offers, for instance one from a setup stored earlier, is
        // passed over without a gap.
        auto command = std::find_if(pool.begin(), pool.end(), [id](const ToolbarCommand& c) { return c.id == id; });
        if (command == pool.end())
            continue;
        wxBitmap bitmap;
        for (const OwnTool& tool : kOwnTools)
            if (tool.id == id)
                bitmap = ScaledTo(ostrel::ui::LoadEmbeddedBitmap(tool.image), size);
        if (!bitmap.IsOk())
            bitmap = LetterBitmap(command->label, size, look);
        // A button waiting for its command keeps saying why, tips or not.
        const wxString tip =
            m_toolbarSetup.screenTips || PendingReason(id) ? PendingToolTip(command->label, id) : wxString();
        // A menu index of 0 or more stands for a whole menu. It is checked against the menu bar
        // before use, and the dropdown is attached after AddTool because SetDropdownMenu finds the
        // button by its id.
        if (command->menu >= 0 && GetMenuBar() && command->menu < static_cast<int>(GetMenuBar()->GetMenuCount())) {
            toolBar->AddTool(id, command->label, bitmap, tip, wxITEM_DROPDOWN);
            toolBar->SetDropdownMenu(id, CopyMenu(GetMenuBar()->GetMenu(command->menu)));
            continue;
        }
        toolBar->AddTool(id, command->label, bitmap, tip, command->checkable ? wxITEM_CHECK : wxITEM_NORMAL);
        if (PendingReason(id))
            toolBar->EnableTool(id, false);
    }
    toolBar->AddSeparator();
    // Added tools take effect with Realize, and Layout then fits the frame to a bar whose height
    // may have changed with the icon size.
    toolBar->Realize();
    // Menu check marks reach the buttons on the next update.
    toolBar->UpdateWindowUI(wxUPDATE_UI_NONE);
    Layout();
}

void CMainFrame::ConnectToolBarContextMenu()
{
#ifdef __WXGTK__
    if (wxToolBar* toolBar = GetToolBar())
        ConnectToolbarContextMenu(toolBar, this);
#endif
}

std::unique_ptr<wxMenu> CMainFrame::MakeToolBarContextMenu() const
{
    auto menu = std::make_unique<wxMenu>();
    menu->Append(ID_CUSTOMIZE, "Customize...");
    return menu;
}

void CMainFrame::OnCustomize(wxCommandEvent&)
{
    if (!GetToolBar())
        return;
    // The dialog applies a setup through the callback, so the result of ShowModal is not needed.
    // The callback holds this frame, which outlives the modal dialog.
    CCustomizeDlg dialog(this, ToolbarCommandPool(), m_toolbarSetup, DefaultToolbarCommands(),
                         [this](const ToolbarSetup& setup) { SetToolbarSetup(setup); });
    dialog.ShowModal();
}

void CMainFrame::SwitchTheme(int shortcutTheme)
{
    if (!m_wndShortcutBar)
        return;
    // The theme has to be set first: the look read below and the letter tiles drawn by
    // RebuildToolBar both come from the shortcut bar's current theme.
    m_wndShortcutBar->SetTheme(shortcutTheme);
    const ShortcutBarLook& look = m_wndShortcutBar->GetLook();
    if (m_wndCaption)
        m_wndCaption->SetCaptionGradient(look.captionTop, look.captionBottom, look.captionText);
    if (wxToolBar* toolBar = GetToolBar()) {
        toolBar->SetBackgroundColour(look.captionTop);
        RebuildToolBar();
    }
    // The pane caption's font is made anew for the look.
    m_wndShortcutBar->SetPaneCaptionFont(wxFont(wxFontInfo(wxSize(0, 20)).Bold().FaceName("Tahoma")));
    RefreshAll(this);
    Update();
}

void CMainFrame::BindBarCommands()
{
    // Both themes get the same pair of handlers, with the theme captured by value because the loop
    // variable is gone when they run. Comparing with the current theme keeps one of the two
    // entries checked at most.
    for (auto [id, theme] : {std::pair{ID_THEME_OFFICE2003, int(CShortcutBar::kThemeClassic)},
                             std::pair{ID_THEME_OFFICE2007, int(CShortcutBar::kThemeLight)}}) {
        Bind(wxEVT_MENU, [this, theme](wxCommandEvent&) { SwitchTheme(theme); }, id);
        Bind(wxEVT_UPDATE_UI, [this, theme](wxUpdateUIEvent& event) {
                event.Enable(true);
                event.Check(m_wndShortcutBar && m_wndShortcutBar->GetTheme() == theme);
            }, id);
    }
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
            if (m_wndShortcutBar)
                m_wndShortcutBar->ShowExpandButton(!m_wndShortcutBar->IsExpandButtonShown());
        }, ID_VIEW_SHOW_EXPAND_BUTTON);
    // The mark is read from the shortcut bar on each update rather than kept here, so it cannot
    // drift from the bar's state. Without a shortcut bar the entry is unchecked.
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
            event.Check(m_wndShortcutBar && m_wndShortcutBar->IsExpandButtonShown());
        }, ID_VIEW_SHOW_EXPAND_BUTTON);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
            if (m_wndShortcutBar)
                m_wndShortcutBar->AllowFreeResize(!m_wndShortcutBar->IsFreeResizeAllowed());
        }, ID_VIEW_ALLOW_FREE_RESIZE);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
            event.Check(m_wndShortcutBar && m_wndShortcutBar->IsFreeResizeAllowed());
        }, ID_VIEW_ALLOW_FREE_RESIZE);

    // A button of a whole menu drops it down when clicked, not only at its arrow.
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
            // The sender is looked up by id within the range of menu buttons; a button without a
            // dropdown menu is ignored. The menu shown is the copy that RebuildToolBar attached,
            // still owned by the button.
            wxToolBar* toolBar = GetToolBar();
            wxToolBarToolBase* tool = toolBar ? toolBar->FindById(event.GetId()) : nullptr;
            if (tool && tool->GetDropdownMenu())
                toolBar->PopupMenu(tool->GetDropdownMenu());
        }, kMenuButtonFirst, kMenuButtonLast);
    Bind(wxEVT_MENU, &CMainFrame::OnCustomize, this, ID_CUSTOMIZE);
    Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(true); }, ID_CUSTOMIZE);
}

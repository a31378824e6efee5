#pragma once

// The command-bar customisation dialog: the Commands page lists the console's
// commands by category (the menus of the menu bar, then all commands) and
// adds them to the Standard toolbar, removes, moves and resets its buttons;
// the Options page sets the toolbar's icon size and tooltips. Every change
// is handed to the frame at once, which rebuilds the toolbar.

#include <functional>
#include <vector>

#include <wx/dialog.h>

class wxCheckBox;
class wxListBox;
class wxMenuBar;

// A command the toolbar can carry.
struct ToolbarCommand {
    int id = 0;
    wxString label;
    wxString category; // the menu it comes from; empty for the toolbar's own commands
    bool checkable = false;
    int menu = -1; // a whole menu of the menu bar, by position: the button drops it down
};

// The ids of the buttons that drop down a menu of the menu bar, by its position.
constexpr int kMenuButtonFirst = 18700;
constexpr int kMenuButtonLast = 18749;

// What the toolbar shows, as the frame keeps and saves it.
struct ToolbarSetup {
    std::vector<int> commands;
    bool largeIcons = true;
    bool screenTips = true;
    bool operator==(const ToolbarSetup&) const = default;
};

// The commands of a menu bar's menus (leaves of every submenu), by menu, in
// menu order, after `own` (the toolbar's commands that no menu holds); then
// the menus themselves. A command reached twice is listed once.
std::vector<ToolbarCommand> CollectToolbarCommands(wxMenuBar* menuBar, const std::vector<ToolbarCommand>& own);

// The commands of a saved list "id,id,..." that `pool` knows, once each, in order.
std::vector<int> ParseToolbarCommands(const wxString& text, const std::vector<ToolbarCommand>& pool);
wxString FormatToolbarCommands(const std::vector<int>& commands);

class CCustomizeDlg : public wxDialog {
public:
    using ApplyHandler = std::function<void(const ToolbarSetup&)>;

    CCustomizeDlg(wxWindow* parent, std::vector<ToolbarCommand> pool, ToolbarSetup setup,
                  std::vector<int> defaults, ApplyHandler apply);

    const ToolbarSetup& GetSetup() const { return m_setup; }
    // The categories shown: each menu, then "All Commands" and "Built-in Menus".
    wxArrayString GetCategories() const;

    void SelectCategory(int index);
    void SelectCommand(int index);  // in the commands of the selected category
    void SelectToolbarItem(int index);
    void OnAdd();
    void OnRemove();
    void OnMoveUp();
    void OnMoveDown();
    void OnReset();
    void OnOptionChanged();

    wxListBox* m_listCategories = nullptr;
    wxListBox* m_listCommands = nullptr;
    wxListBox* m_listToolbar = nullptr;
    wxCheckBox* m_checkLargeIcons = nullptr;
    wxCheckBox* m_checkScreenTips = nullptr;

private:
    const ToolbarCommand* FindCommand(int id) const;
    std::vector<const ToolbarCommand*> CommandsOfCategory(int index) const;
    void FillCommands();
    void FillToolbar(int select);
    void UpdateButtons();
    void Apply();

    std::vector<ToolbarCommand> m_pool;
    std::vector<wxString> m_categories;
    ToolbarSetup m_setup;
    std::vector<int> m_defaults;
    ApplyHandler m_apply;
};

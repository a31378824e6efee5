/*
 * Builds the pool of commands a toolbar can carry, converts a toolbar's command list to and from
 * saved text, and runs the dialog that edits it. The dialog works on its own copy, m_setup, and
 * treats list rows as indexes: a row of the command list indexes CommandsOfCategory, a row of the
 * toolbar list indexes m_setup.commands. An edit changes m_setup first, then refills the list,
 * which also refreshes the buttons, and last calls Apply to pass the whole setup to the handler.
 */
#include "shell/CustomizeDlg.h"

#include <algorithm>
#include <set>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/tokenzr.h>

namespace {

constexpr char kAllCommands[] = "All Commands";
constexpr char kBuiltInMenus[] = "Built-in Menus";

// Walks submenus recursively but passes the same category down, so a command nested two levels
// deep is still listed under its top-level menu. The submenu entry itself is not collected, only
// its leaves. `seen` is shared across menus, so a command that sits in two menus keeps the
// category of the first.
void CollectMenu(wxMenu* menu, const wxString& category, std::set<int>& seen, std::vector<ToolbarCommand>& out)
{
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        if (wxMenu* sub = item->GetSubMenu()) {
            CollectMenu(sub, category, seen, out);
            continue;
        }
        if (seen.insert(item->GetId()).second)
            out.push_back({item->GetId(), item->GetItemLabelText(), category, item->IsCheckable()});
    }
}

} // namespace

std::vector<ToolbarCommand> CollectToolbarCommands(wxMenuBar* menuBar, const std::vector<ToolbarCommand>& own)
{
    std::vector<ToolbarCommand> pool;
    std::set<int> seen;
    // These go in first, so when a menu also holds one of these ids, the entry from `own` wins and
    // the menu's is dropped.
    for (const ToolbarCommand& command : own)
        if (seen.insert(command.id).second)
            pool.push_back(command);
    if (!menuBar)
        return pool;
    for (size_t i = 0; i < menuBar->GetMenuCount(); ++i)
        CollectMenu(menuBar->GetMenu(i), menuBar->GetMenuLabelText(i), seen, pool);
    // The position is encoded in the id: the menu at position 3 gets 18703. The range has room for
    // 50 menus, positions 0 to 49; menus beyond that get no button, so that no id runs past
    // kMenuButtonLast.
    for (size_t i = 0; i < menuBar->GetMenuCount() && kMenuButtonFirst + int(i) <= kMenuButtonLast; ++i)
        pool.push_back({kMenuButtonFirst + int(i), menuBar->GetMenuLabelText(i), kBuiltInMenus, false, int(i)});
    return pool;
}

// Tolerates a stale or hand-edited list: tokens that are not numbers, ids missing from the pool
// and repeats are dropped without an error. With 12 and 30 in the pool, "12, x,12,,99,30" gives
// {12, 30}. Empty text gives an empty list.
std::vector<int> ParseToolbarCommands(const wxString& text, const std::vector<ToolbarCommand>& pool)
{
    std::vector<int> commands;
    wxStringTokenizer tokens(text, ",", wxTOKEN_STRTOK);
    while (tokens.HasMoreTokens()) {
        long id = 0;
        if (!tokens.GetNextToken().Trim().Trim(false).ToLong(&id))
            continue;
        const bool known = std::any_of(pool.begin(), pool.end(), [id](const ToolbarCommand& c) { return c.id == id; });
        // The cast loses nothing, because a known id has just compared equal to an int in the
        // pool.
        if (known && std::find(commands.begin(), commands.end(), id) == commands.end())
            commands.push_back(static_cast<int>(id));
    }
    return commands;
}

// The inverse of ParseToolbarCommands for ids the pool knows: {12, 30} becomes "12,30", and an
// empty list becomes empty text.
wxString FormatToolbarCommands(const std::vector<int>& commands)
{
    wxString text;
    for (int id : commands)
        text << (text.empty() ? "" : ",") << id;
    return text;
}

CCustomizeDlg::CCustomizeDlg(wxWindow* parent, std::vector<ToolbarCommand> pool, ToolbarSetup setup,
                             std::vector<int> defaults, ApplyHandler apply)
    : wxDialog(parent, wxID_ANY, "Customize", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      m_pool(std::move(pool)), m_setup(std::move(setup)), m_defaults(std::move(defaults)), m_apply(std::move(apply))
{
    // Categories come from the pool in order of first appearance, which keeps the menu bar's
    // order. Commands with an empty category add none and are reachable only through "All
    // Commands". The whole-menu entries are left out here so that their category can be placed
    // last, and only when there are such entries.
    bool menus = false;
    for (const ToolbarCommand& command : m_pool) {
        menus = menus || command.menu >= 0;
        if (command.menu < 0 && !command.category.empty() &&
            std::find(m_categories.begin(), m_categories.end(), command.category) == m_categories.end())
            m_categories.push_back(command.category);
    }
    m_categories.push_back(kAllCommands);
    if (menus)
        m_categories.push_back(kBuiltInMenus);

    auto* notebook = new wxNotebook(this, wxID_ANY);

    // Commands
    auto* commands = new wxPanel(notebook);
    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(commands, wxID_ANY, "Categories:"), 0, wxBOTTOM, 4);
    m_listCategories = new wxListBox(commands, wxID_ANY, wxDefaultPosition, wxSize(150, 220));
    left->Add(m_listCategories, 1, wxEXPAND);
    auto* middle = new wxBoxSizer(wxVERTICAL);
    middle->Add(new wxStaticText(commands, wxID_ANY, "Commands:"), 0, wxBOTTOM, 4);
    m_listCommands = new wxListBox(commands, wxID_ANY, wxDefaultPosition, wxSize(200, 220));
    middle->Add(m_listCommands, 1, wxEXPAND);
    auto* addColumn = new wxBoxSizer(wxVERTICAL);
    addColumn->AddStretchSpacer();
    addColumn->Add(new wxButton(commands, wxID_ADD, "Add >>"), 0, wxEXPAND | wxBOTTOM, 6);
    addColumn->Add(new wxButton(commands, wxID_REMOVE, "<< Remove"), 0, wxEXPAND | wxBOTTOM, 18);
    addColumn->Add(new wxButton(commands, wxID_UP, "Move Up"), 0, wxEXPAND | wxBOTTOM, 6);
    addColumn->Add(new wxButton(commands, wxID_DOWN, "Move Down"), 0, wxEXPAND | wxBOTTOM, 18);
    addColumn->Add(new wxButton(commands, wxID_RESET, "Reset"), 0, wxEXPAND);
    addColumn->AddStretchSpacer();
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(new wxStaticText(commands, wxID_ANY, "Toolbar \"Standard\":"), 0, wxBOTTOM, 4);
    m_listToolbar = new wxListBox(commands, wxID_ANY, wxDefaultPosition, wxSize(170, 220));
    right->Add(m_listToolbar, 1, wxEXPAND);
    lists->Add(left, 0, wxEXPAND | wxRIGHT, 8);
    lists->Add(middle, 1, wxEXPAND | wxRIGHT, 8);
    lists->Add(addColumn, 0, wxEXPAND | wxRIGHT, 8);
    lists->Add(right, 1, wxEXPAND);
    auto* commandsSizer = new wxBoxSizer(wxVERTICAL);
    commandsSizer->Add(lists, 1, wxEXPAND | wxALL, 10);
    commands->SetSizer(commandsSizer);
    notebook->AddPage(commands, "Commands", true);

    // Options
    auto* options = new wxPanel(notebook);
    auto* optionsSizer = new wxBoxSizer(wxVERTICAL);
    auto* toolbarBox = new wxStaticBoxSizer(wxVERTICAL, options, "Toolbar");
    m_checkLargeIcons = new wxCheckBox(toolbarBox->GetStaticBox(), wxID_ANY, "Large icons");
    m_checkScreenTips = new wxCheckBox(toolbarBox->GetStaticBox(), wxID_ANY, "Show ScreenTips on toolbars");
    toolbarBox->Add(m_checkLargeIcons, 0, wxALL, 6);
    toolbarBox->Add(m_checkScreenTips, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);
    optionsSizer->Add(toolbarBox, 0, wxEXPAND | wxALL, 10);
    options->SetSizer(optionsSizer);
    notebook->AddPage(options, "Options");

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(notebook, 1, wxEXPAND | wxALL, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_CLOSE, "Close"));
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    // Escape and the Close button both just end the dialog. Edits have been applied as they were
    // made, so there is nothing to commit or roll back on closing.
    SetEscapeId(wxID_CLOSE);
    SetAffirmativeId(wxID_CLOSE);

    for (const wxString& category : m_categories)
        m_listCategories->Append(category);
    // SetValue sends no checkbox event, so loading the options does not count as a change and does
    // not reach the apply handler.
    m_checkLargeIcons->SetValue(m_setup.largeIcons);
    m_checkScreenTips->SetValue(m_setup.screenTips);

    m_listCategories->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { SelectCategory(m_listCategories->GetSelection()); });
    m_listCommands->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateButtons(); });
    m_listCommands->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnAdd(); });
    m_listToolbar->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateButtons(); });
    // Button events propagate up from the page to the dialog, so binding here by id is enough.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); }, wxID_ADD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); }, wxID_REMOVE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnMoveUp(); }, wxID_UP);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnMoveDown(); }, wxID_DOWN);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReset(); }, wxID_RESET);
    m_checkLargeIcons->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnOptionChanged(); });
    m_checkScreenTips->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnOptionChanged(); });

    // Comes after the controls and m_categories are complete, as both calls end in UpdateButtons,
    // which reads all three lists and looks the buttons up by id.
    SelectCategory(0);
    FillToolbar(-1);
    CentreOnParent();
}

wxArrayString CCustomizeDlg::GetCategories() const
{
    return m_listCategories->GetStrings();
}

const ToolbarCommand* CCustomizeDlg::FindCommand(int id) const
{
    auto it = std::find_if(m_pool.begin(), m_pool.end(), [id](const ToolbarCommand& c) { return c.id == id; });
    return it == m_pool.end() ? nullptr : &*it;
}

// The returned pointers point into m_pool, which must therefore not be changed while they are in
// use. The result depends only on the pool and the index, so FillCommands, UpdateButtons and OnAdd
// get the same order and can match a list row to a command by position. A bad index, including
// wxNOT_FOUND, gives an empty result.
std::vector<const ToolbarCommand*> CCustomizeDlg::CommandsOfCategory(int index) const
{
    std::vector<const ToolbarCommand*> commands;
    if (index < 0 || index >= static_cast<int>(m_categories.size()))
        return commands;
    const bool all = m_categories[index] == kAllCommands;
    for (const ToolbarCommand& command : m_pool)
        if (all ? command.menu < 0 : command.category == m_categories[index])
            commands.push_back(&command);
    // The menus arrive in menu order, but the combined list is alphabetical, ignoring case. The
    // stable sort keeps equal labels in pool order, so rows do not shift between calls.
    if (all)
        std::stable_sort(commands.begin(), commands.end(),
                         [](const ToolbarCommand* a, const ToolbarCommand* b) { return a->label.CmpNoCase(b->label) < 0; });
    return commands;
}

void CCustomizeDlg::SelectCategory(int index)
{
    if (index < 0 || index >= static_cast<int>(m_categories.size()))
        return;
    // SetSelection sends no event, so the command list has to be refilled explicitly. For the same
    // reason the call does not re-enter the handler that led here.
    m_listCategories->SetSelection(index);
    FillCommands();
}

void CCustomizeDlg::FillCommands()
{
    m_listCommands->Clear();
    for (const ToolbarCommand* command : CommandsOfCategory(m_listCategories->GetSelection()))
        m_listCommands->Append(command->label);
    if (m_listCommands->GetCount() > 0)
        m_listCommands->SetSelection(0);
    UpdateButtons();
}

void CCustomizeDlg::SelectCommand(int index)
{
    if (index >= 0 && index < static_cast<int>(m_listCommands->GetCount()))
        m_listCommands->SetSelection(index);
    UpdateButtons();
}

void CCustomizeDlg::SelectToolbarItem(int index)
{
    if (index >= 0 && index < static_cast<int>(m_listToolbar->GetCount()))
        m_listToolbar->SetSelection(index);
    UpdateButtons();
}

void CCustomizeDlg::FillToolbar(int select)
{
    m_listToolbar->Clear();
    for (int id : m_setup.commands)
        if (const ToolbarCommand* command = FindCommand(id))
            m_listToolbar->Append(command->label);
    if (select >= 0 && select < static_cast<int>(m_listToolbar->GetCount()))
        m_listToolbar->SetSelection(select);
    UpdateButtons();
}

void CCustomizeDlg::UpdateButtons()
{
    const auto commands = CommandsOfCategory(m_listCategories->GetSelection());
    const int command = m_listCommands->GetSelection();
    // A command can be on the toolbar once, so Add is offered only while its id is absent from the
    // setup. OnAdd repeats the test because a double click reaches it without going through the
    // button.
    const bool canAdd = command != wxNOT_FOUND && command < static_cast<int>(commands.size()) &&
                        std::find(m_setup.commands.begin(), m_setup.commands.end(), commands[command]->id) ==
                            m_setup.commands.end();
    const int tool = m_listToolbar->GetSelection();
    FindWindow(wxID_ADD)->Enable(canAdd);
    FindWindow(wxID_REMOVE)->Enable(tool != wxNOT_FOUND);
    FindWindow(wxID_UP)->Enable(tool != wxNOT_FOUND && tool > 0);
    FindWindow(wxID_DOWN)->Enable(tool != wxNOT_FOUND && tool + 1 < static_cast<int>(m_setup.commands.size()));
    // Order counts in this comparison: the default buttons in another order still enable Reset.
    // The options on the other page do not.
    FindWindow(wxID_RESET)->Enable(m_setup.commands != m_defaults);
}

void CCustomizeDlg::Apply()
{
    if (m_apply)
        m_apply(m_setup);
}

void CCustomizeDlg::OnAdd()
{
    const auto commands = CommandsOfCategory(m_listCategories->GetSelection());
    const int index = m_listCommands->GetSelection();
    if (index == wxNOT_FOUND || index >= static_cast<int>(commands.size()))
        return;
    const int id = commands[index]->id;
    if (std::find(m_setup.commands.begin(), m_setup.commands.end(), id) != m_setup.commands.end())
        return;
    m_setup.commands.push_back(id);
    FillToolbar(static_cast<int>(m_setup.commands.size()) - 1);
    Apply();
}

void CCustomizeDlg::OnRemove()
{
    const int index = m_listToolbar->GetSelection();
    if (index == wxNOT_FOUND || index >= static_cast<int>(m_setup.commands.size()))
        return;
    m_setup.commands.erase(m_setup.commands.begin() + index);
    // Selection stays on the same row, now holding the next command, so repeated clicks remove
    // successive buttons. Removing row 2 of three selects row 1, the new last one; removing the
    // only row gives -1, no selection.
    FillToolbar(std::min(index, static_cast<int>(m_setup.commands.size()) - 1));
    Apply();
}

void CCustomizeDlg::OnMoveUp()
{
    const int index = m_listToolbar->GetSelection();
    if (index == wxNOT_FOUND || index <= 0 || index >= static_cast<int>(m_setup.commands.size()))
        return;
    std::swap(m_setup.commands[index], m_setup.commands[index - 1]);
    // The selection follows the moved command, so the button can be pressed repeatedly to carry it
    // further.
    FillToolbar(index - 1);
    Apply();
}

void CCustomizeDlg::OnMoveDown()
{
    const int index = m_listToolbar->GetSelection();
    if (index == wxNOT_FOUND || index + 1 >= static_cast<int>(m_setup.commands.size()))
        return;
    std::swap(m_setup.commands[index], m_setup.commands[index + 1]);
    FillToolbar(index + 1);
    Apply();
}

void CCustomizeDlg::OnReset()
{
    // Only the commands return to their defaults; icon size and tooltips keep their current
    // settings.
    m_setup.commands = m_defaults;
    FillToolbar(-1);
    Apply();
}

void CCustomizeDlg::OnOptionChanged()
{
    m_setup.largeIcons = m_checkLargeIcons->GetValue();
    m_setup.screenTips = m_checkScreenTips->GetValue();
    Apply();
}

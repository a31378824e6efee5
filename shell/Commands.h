#pragma once

// The console's commands that have nothing behind them yet.
//
// Every menu entry, toolbar button, task link and tree context-menu entry the
// console offers either runs its command or is listed in this one table. A
// listed command shows disabled wherever it is offered, whatever its own
// enabling rule says, with the reason as its tooltip; the README's "What the
// console does not do" names the same reasons. Building a command means:
// bind its handler and its enabling rule where the command lives (the frame,
// a pane, a tree), then delete its line from the table in Commands.cpp. A
// test walks every control of every mode and fails on one that is enabled and
// does nothing.

#include <span>

#include <wx/string.h>

class wxMenu;
class wxWindow;

namespace ostrel::shell {

struct PendingCommand {
    int id;             // the command id (menus, toolbar, tree menus) or the task link's item id
    const char* reason; // why it is disabled, in plain words: its tooltip
};

// Every command still waiting for what it runs.
std::span<const PendingCommand> PendingCommands();

// Why a command is disabled for want of what it runs; null when something
// is built behind it.
const char* PendingReason(int id);

// Disables the entries of `menu` (and of its submenus) that wait for their
// command and gives each its reason as tooltip and help text.
void MarkPendingEntries(wxMenu* menu);

// A pending control's tooltip, with the name it shows.
wxString PendingToolTip(const wxString& label, int id);

} // namespace ostrel::shell

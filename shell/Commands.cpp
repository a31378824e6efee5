#include "shell/Commands.h"

#include <algorithm>
#include <array>

#include <wx/menu.h>

#include "platform/ui/MenuTips.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"
#include "shell/ShortcutPanes.h"

namespace ostrel::shell {
namespace {

// One entry per command whose handler is not built yet, with what is missing
// in plain words (the README's list names the same texts); delete a command's
// entry when its handler is bound.
constexpr std::array<PendingCommand, 2> kPending{{
    {TASK_HOLIDAY_RULES, "The T&A holiday rules editor is not built yet."},
    {TASK_INOUT_BOARD, "The in/out board is not built yet."},
}};

} // namespace

std::span<const PendingCommand> PendingCommands()
{
    return kPending;
}

const char* PendingReason(int id)
{
    auto it = std::find_if(std::begin(kPending), std::end(kPending),
                           [id](const PendingCommand& command) { return command.id == id; });
    return it == std::end(kPending) ? nullptr : it->reason;
}

void MarkPendingEntries(wxMenu* menu)
{
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (wxMenu* sub = item->GetSubMenu()) {
            MarkPendingEntries(sub);
            continue;
        }
        if (const char* reason = PendingReason(item->GetId())) {
            item->Enable(false);
            item->SetHelp(reason);
            ostrel::ui::SetMenuItemToolTip(item, reason);
        }
    }
}

wxString PendingToolTip(const wxString& label, int id)
{
    const char* reason = PendingReason(id);
    if (!reason)
        return label;
    return label + "\n" + reason;
}

} // namespace ostrel::shell

#include "shell/Commands.h"

#include <algorithm>

#include <wx/menu.h>

#include "platform/ui/MenuTips.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"
#include "shell/ShortcutPanes.h"

namespace ostrel::shell {
namespace {

// What is missing, in plain words; the README's list names the same texts.
constexpr char kLogList[] = "The event log list of the monitoring view is not built yet.";

// One line per command. Delete a command's line when its handler is bound.
constexpr PendingCommand kPending[] = {
    // Task links
    {TASK_EXPORT_LOG, kLogList},
    {TASK_UPLOAD_LOG, kLogList},
    {TASK_DELETE_LOG, kLogList},
    // User tree
};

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

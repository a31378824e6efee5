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
constexpr char kAlarmSettings[] = "The alarm, sound, output port and profile image settings are not built yet.";
constexpr char kSchedule[] = "The time schedule dialog is not built yet.";

// One line per command. Delete a command's line when its handler is bound.
constexpr PendingCommand kPending[] = {
    // Menu
    {ID_OPTION_ALARM_SETTING, kAlarmSettings},
    {ID_OPTION_SOUND_SETTING, kAlarmSettings},
    {ID_OPTION_OUTPUT_PORT_SETTING, kAlarmSettings},
    {ID_OPTION_PROFILE_IMAGE_SETTING, kAlarmSettings},
    {ID_OPTION_SCHEDULE, kSchedule},
    // Task links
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

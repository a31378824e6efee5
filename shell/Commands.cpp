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
constexpr char kUserPages[] = "The user pages are not built yet.";
constexpr char kSiteKeys[] = "The menu does not open the smart-card site key dialogs yet.";
constexpr char kCardLayouts[] = "The menu does not open the smart-card layout dialogs yet.";
constexpr char kAlarmSettings[] = "The alarm, sound, output port and profile image settings are not built yet.";
constexpr char kSchedule[] = "The time schedule dialog is not built yet.";
constexpr char kAccessLog[] = "The access-log window is not built yet.";
constexpr char kLogList[] = "The event log list of the monitoring view is not built yet.";

// One line per command. Delete a command's line when its handler is bound.
constexpr PendingCommand kPending[] = {
    // Menu
    {ID_OPTION_MIFARE_SITEKEY, kSiteKeys},
    {ID_OPTION_MIFARE_LAYOUT, kCardLayouts},
    {ID_OPTION_ICLASS_SITEKEY, kSiteKeys},
    {ID_OPTION_ICLASS_LAYOUT, kCardLayouts},
    {ID_OPTION_TRANSFER_AUTO, kUserPages},
    {ID_OPTION_TRANSFER_MANUAL, kUserPages},
    {ID_OPTION_ALARM_SETTING, kAlarmSettings},
    {ID_OPTION_SOUND_SETTING, kAlarmSettings},
    {ID_OPTION_OUTPUT_PORT_SETTING, kAlarmSettings},
    {ID_OPTION_PROFILE_IMAGE_SETTING, kAlarmSettings},
    {ID_OPTION_SCHEDULE, kSchedule},
    {ID_ADMIN_ACCESS_LOG, kAccessLog},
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

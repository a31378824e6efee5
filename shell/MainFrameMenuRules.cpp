// The enabling rule of every command of the main menu and toolbar, and the
// menu commands that open windows other subsystems register: the smart-card
// site keys and layouts, factory default and firmware upgrade, the access-log
// window, and the transfer mode.

#include "app/PalisarApp.h"
#include "app/Settings.h"
#include "shell/FrameRights.h"
#include "shell/FrameViews.h"
#include "shell/MainFrame.h"

using namespace ostrel::shell;

namespace ostrel::shell {

MenuRule CommandRule(int command)
{
    switch (command) {
    case ID_OPTION_FINGERPRINT:
    case ID_OPTION_MIFARE_SITEKEY:
    case ID_OPTION_MIFARE_LAYOUT:
    case ID_OPTION_ICLASS_SITEKEY:
    case ID_OPTION_ICLASS_LAYOUT:
    case ID_OPTION_FACTORY_DEFAULT:
    case ID_OPTION_FIRMWARE_UPGRADE:
    case ID_OPTION_DEVICE_TIME:
    case ID_OPTION_AUTO_LOCKING:
    case ID_OPTION_LOCK_ALL_DEVICES:
    case ID_OPTION_UNLOCK_ALL_DEVICES:
    case ID_OPTION_SCHEDULE:
        return MenuRule::DevAll;
    case ID_OPTION_USER_CUSTOM_FIELD:
    case ID_OPTION_TRANSFER_AUTO:
    case ID_OPTION_TRANSFER_MANUAL:
        return MenuRule::User;
    case ID_OPTION_DEVICE_SEARCH:
        return MenuRule::Dev;
    case ID_OPTION_ALARM_SETTING:
    case ID_OPTION_SOUND_SETTING:
    case ID_OPTION_OUTPUT_PORT_SETTING:
    case ID_OPTION_EMAIL_SETTING:
    case ID_OPTION_PROFILE_IMAGE_SETTING:
        return MenuRule::Mon;
    case ID_ADMIN_ACCOUNT:
    case ID_ADMIN_ACCESS_LOG:
        return MenuRule::Admin;
    case ID_FIND_USER:
        return MenuRule::Find;
    default:
        return MenuRule::Always;
    }
}

} // namespace ostrel::shell

void CMainFrame::BindMenuRuleCommands()
{
    // Windows that their subsystems register: enabled once registered, by rule.
    for (int id : {ID_OPTION_MIFARE_SITEKEY, ID_OPTION_MIFARE_LAYOUT, ID_OPTION_ICLASS_SITEKEY,
                   ID_OPTION_ICLASS_LAYOUT, ID_OPTION_FACTORY_DEFAULT, ID_OPTION_FIRMWARE_UPGRADE,
                   ID_ADMIN_ACCESS_LOG, ID_OPTION_SOUND_SETTING, ID_OPTION_PROFILE_IMAGE_SETTING,
                   ID_OPTION_SCHEDULE, ID_OPTION_ALARM_SETTING, ID_OPTION_OUTPUT_PORT_SETTING,
                   ID_OPTION_EMAIL_SETTING}) {
        Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
                if (const CommandDialogOpener* open = FindCommandDialog(event.GetId()))
                    (*open)(this);
            }, id);
        Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) {
                event.Enable(FindCommandDialog(event.GetId()) && MenuRuleAllows(CommandRule(event.GetId())));
            }, id);
    }
    // The transfer mode of user changes: [Option] TransferMode, 1 automatic, 0 manual.
    for (int id : {ID_OPTION_TRANSFER_AUTO, ID_OPTION_TRANSFER_MANUAL}) {
        Bind(wxEVT_MENU, &CMainFrame::OnOptionTransferMode, this, id);
        Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) {
                event.Enable(MenuRuleAllows(MenuRule::User));
                const int value = event.GetId() == ID_OPTION_TRANSFER_AUTO ? 1 : 0;
                event.Check(TheApp().m_nTransferMode == value);
            }, id);
    }
}

void CMainFrame::OnOptionTransferMode(wxCommandEvent& event)
{
    const int value = event.GetId() == ID_OPTION_TRANSFER_AUTO ? 1 : 0;
    TheApp().m_nTransferMode = value;
    TheApp().m_IniSettings.nTransferMode = value;
    WriteIniString(value ? "1" : "0", ini::kOption, "TransferMode");
}

/*
 * Ties three Option menu commands to modal dialogs. Each command builds its dialog afresh on the
 * stack, so nothing left in the dialog's members carries over to the next opening, and the
 * callback returns only once the dialog closes.
 */
#include "monitoring/MonitoringDialogs.h"

#include "monitoring/AlarmEmail.h"
#include "monitoring/AlarmOutputSignal.h"
#include "monitoring/MonitoringEvent.h"
#include "shell/FrameViews.h"
#include "shell/MainFrame.h"

void RegisterMonitoringDialogs()
{
    ostrel::shell::RegisterCommandDialog(ID_OPTION_ALARM_SETTING, [](wxWindow* owner) {
        CMonitoringEvent dialog(owner);
        dialog.ShowModal();
    });
    ostrel::shell::RegisterCommandDialog(ID_OPTION_EMAIL_SETTING, [](wxWindow* owner) {
        CAlarmEmail dialog(owner);
        dialog.ShowModal();
    });
    ostrel::shell::RegisterCommandDialog(ID_OPTION_OUTPUT_PORT_SETTING, [](wxWindow* owner) {
        CAlarmOutputSignal dialog(owner);
        dialog.ShowModal();
    });
}

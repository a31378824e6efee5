#pragma once

// Registers the monitoring subsystem's menu dialogs with the main frame:
// "Alarm Setting" and "Output Port Setting" of the Option menu's Event items.
void RegisterMonitoringDialogs();

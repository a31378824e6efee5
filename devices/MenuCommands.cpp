// The main frame's menu commands that open windows of the devices: the site
// keys and layouts of both smart-card kinds, and the access-log window, whose
// saved-log trace picks its readers with the device picker.

#include "devices/MenuCommands.h"

#include "devices/SelectDeviceTreeDlg.h"
#include "devices/SiteKeyDialogs.h"
#include "devices/SmartCardLayout.h"
#include "shell/AccessLogDlg.h"
#include "shell/FrameViews.h"
#include "shell/MainFrame.h"

bool PickAccessLogDevices(wxWindow* owner, std::vector<DeviceListItem>& devices)
{
    CSelectDeviceTreeDlg picker(DEVICE_FILTER_ALL, false, wxString(), owner);
    if (picker.ShowModal() != wxID_OK)
        return false;
    for (const DeviceListItem* device : picker.m_pChosenDevices->Items<DeviceListItem>())
        devices.push_back(*device);
    return !devices.empty();
}

void RegisterDeviceMenuCommands()
{
    using ostrel::shell::RegisterCommandDialog;
    RegisterCommandDialog(ID_OPTION_MIFARE_SITEKEY, [](wxWindow* owner) {
        CSmartCardSiteKey dialog(owner);
        dialog.ShowModal();
    });
    RegisterCommandDialog(ID_OPTION_MIFARE_LAYOUT, [](wxWindow* owner) {
        CSmartCardLayout dialog(owner);
        dialog.ShowModal();
    });
    RegisterCommandDialog(ID_OPTION_ICLASS_SITEKEY, [](wxWindow* owner) {
        CiClassCardSiteKey dialog(owner);
        dialog.ShowModal();
    });
    RegisterCommandDialog(ID_OPTION_ICLASS_LAYOUT, [](wxWindow* owner) {
        CiClassCardLayout dialog(owner);
        dialog.ShowModal();
    });
    RegisterCommandDialog(ID_ADMIN_ACCESS_LOG, [](wxWindow* owner) {
        CAccessLog dialog(owner);
        dialog.m_pickDevices = PickAccessLogDevices;
        dialog.ShowModal();
    });
}

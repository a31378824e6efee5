/*
 * Shows a reader's date and time in a page's group box, keeps them running, and reads or sets the
 * reader's clock on request. Times pass through as wall-clock fields or as seconds that already
 * include the local offset, and the helpers at the top convert between the two. The running time
 * lives in the pickers themselves: a one-second timer reads them, adds a second and writes them
 * back once Start has been called. Getting the time overwrites the pickers, while setting it sends
 * either the pickers' value or the PC's present time, as the host-time box decides.
 */
#include "readers/pages/opmode/DeviceClock.h"

#include <ctime>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dateevt.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timectrl.h>
#include <wx/utils.h>

#include "app/DatePicker.h"
#include "app/FrameServices.h"
#include "app/PalisarApp.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/ManagerHub.h"
#include "app/records/ops/FleetOps.h"
#include "platform/ui/MessageBox.h"
#include "readers/container/ReaderCalls.h"

namespace ostrel::readers {
namespace {

constexpr int IDS_SET_TIME_FAILED = 10803; // "Fail to set time to Device[ID:%u]"

} // namespace

// The seconds are already local, so they are split with gmtime_r; localtime_r would add the zone
// offset a second time. For example, 86399 gives 1970-01-01 23:59:59.
LocalDateTime WallClockOf(int64_t localSeconds)
{
    const time_t t = static_cast<time_t>(localSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    LocalDateTime out;
    out.nYear = tm.tm_year + 1900;
    out.nMonth = tm.tm_mon + 1;
    out.nDay = tm.tm_mday;
    out.nHour = tm.tm_hour;
    out.nMinute = tm.tm_min;
    out.nSecond = tm.tm_sec;
    return out;
}

// The inverse of WallClockOf: timegm applies neither zone nor daylight saving, so a round trip
// returns the same fields. tm counts years from 1900 and months from 0, hence 2024 becomes 124 and
// January 0.
int64_t LocalSecondsOf(const LocalDateTime& wallClock)
{
    std::tm tm{};
    tm.tm_year = wallClock.nYear - 1900;
    tm.tm_mon = wallClock.nMonth - 1;
    tm.tm_mday = wallClock.nDay;
    tm.tm_hour = wallClock.nHour;
    tm.tm_min = wallClock.nMinute;
    tm.tm_sec = wallClock.nSecond;
    return static_cast<int64_t>(timegm(&tm));
}

// Going through seconds lets the calendar carry over: 2023-12-31 23:59:59 plus one becomes
// 2024-01-01 00:00:00.
LocalDateTime NextSecond(const LocalDateTime& wallClock)
{
    return WallClockOf(LocalSecondsOf(wallClock) + 1);
}

// A clock value that is negative, or that falls at or before the epoch once converted to UTC, is
// shown as the year 2000 instead of a date around 1970.
LocalDateTime ShownDeviceTime(int32_t localSeconds)
{
    LocalDateTime y2k;
    y2k.nYear = 2000;
    if (localSeconds < 0 || LocalToUtcTime(localSeconds) <= 0)
        return y2k;
    return WallClockOf(localSeconds);
}

// Returns a reference to the one shared clock, so assigning to it replaces the time source for all
// callers. It must hold a callable, since callers invoke it directly.
std::function<int64_t()>& UtcClock()
{
    static std::function<int64_t()> clock = [] { return static_cast<int64_t>(std::time(nullptr)); };
    return clock;
}

} // namespace ostrel::readers

using namespace ostrel::readers;

CDeviceClock::CDeviceClock(wxWindow* page, const wxString& modelName, std::function<int64_t()> deviceId)
    : m_timer(page, ID_CLOCK_TIMER), m_page(page), m_deviceId(std::move(deviceId))
{
    m_sizer = new wxStaticBoxSizer(wxVERTICAL, page, modelName + " Time");
    wxWindow* box = m_sizer->GetStaticBox();
    m_dateDevice = new CDatePicker(box, IDC_DATE, wxDefaultDateTime);
    m_timeDevice = new wxTimePickerCtrl(box, IDC_TIME);
    m_checkHostTime = new wxCheckBox(box, IDC_HOST_PC_TIME, "Get Host PC Time");
    m_btnGetTime = new wxButton(box, IDC_GET_TIME, "Get Time");
    m_btnSetTime = new wxButton(box, IDC_SET_TIME, "Set Time");

    auto* grid = new wxFlexGridSizer(2, 4, 8);
    grid->Add(new wxStaticText(box, wxID_ANY, "Date"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_dateDevice, 0, wxEXPAND);
    grid->Add(new wxStaticText(box, wxID_ANY, "Time"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_timeDevice, 0, wxEXPAND);
    grid->AddGrowableCol(1);
    m_sizer->Add(grid, 0, wxEXPAND | wxALL, 4);
    m_sizer->Add(m_checkHostTime, 0, wxLEFT | wxRIGHT | wxBOTTOM, 4);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_btnGetTime, 1, wxRIGHT, 4);
    buttons->Add(m_btnSetTime, 1);
    m_sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);

    m_checkHostTime->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnHostPCTime(); });
    m_btnGetTime->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnGetTime(); });
    m_btnSetTime->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSetTime(); });
    // The timer sends its events to the page, so the handler is bound there, and the ID keeps it
    // from catching the page's other timers.
    page->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnClockTimer(); }, ID_CLOCK_TIMER);
}

CDeviceClock::~CDeviceClock()
{
    // The tick handler bound to the page holds a pointer to this object, so ticking ends with it.
    m_timer.Stop();
}

// Only the time picker is set to the PC's time here; the date picker keeps what it holds.
void CDeviceClock::Start()
{
    const int64_t now = UtcClock()();
    const LocalDateTime local = WallClockOf(UtcToLocalTime(static_cast<int32_t>(now)));
    m_timeDevice->SetTime(local.nHour, local.nMinute, local.nSecond);
    m_timer.Start(1000);
}

LocalDateTime CDeviceClock::Shown() const
{
    LocalDateTime shown;
    const wxDateTime date = m_dateDevice->GetValue();
    // Without a valid date the date fields keep their defaults. wxDateTime months start at 0,
    // hence the added one, which Show takes off again.
    if (date.IsValid()) {
        shown.nYear = date.GetYear();
        shown.nMonth = static_cast<int>(date.GetMonth()) + 1;
        shown.nDay = date.GetDay();
    }
    m_timeDevice->GetTime(&shown.nHour, &shown.nMinute, &shown.nSecond);
    return shown;
}

void CDeviceClock::Show(const LocalDateTime& wallClock)
{
    m_dateDevice->SetValue(
        wxDateTime(static_cast<wxDateTime::wxDateTime_t>(wallClock.nDay),
                   static_cast<wxDateTime::Month>(wallClock.nMonth - 1), wallClock.nYear));
    m_timeDevice->SetTime(wallClock.nHour, wallClock.nMinute, wallClock.nSecond);
}

void CDeviceClock::OnClockTimer()
{
    // Date and time move on together: at midnight the date turns as well.
    Show(NextSecond(Shown()));
}

void CDeviceClock::EnablePickers()
{
    // The box's enabled state stands for the whole group's, so Enable must switch the box before
    // calling this. Ticking the box locks the pickers, as the PC's time then replaces typed
    // values.
    const bool enable = m_checkHostTime->IsEnabled() && !m_bHostPCTime;
    m_dateDevice->Enable(enable);
    m_timeDevice->Enable(enable);
}

void CDeviceClock::OnHostPCTime()
{
    m_bHostPCTime = m_checkHostTime->GetValue() ? 1 : 0;
    EnablePickers();
    if (m_bHostPCTime)
        Show(WallClockOf(UtcToLocalTime(static_cast<int32_t>(UtcClock()()))));
}

bool CDeviceClock::MayChangeClock()
{
    return GetAuthority(TheApp().m_pAdminPrivilegeList.get(), FEATURE_DEVICE) >= PERMISSION_MODIFY;
}

void CDeviceClock::Enable(bool enable)
{
    m_checkHostTime->Enable(enable);
    m_btnGetTime->Enable(enable && MayChangeClock());
    m_btnSetTime->Enable(enable && MayChangeClock());
    // The tick mark is restored from the stored choice, so disabling and enabling the group does
    // not lose it.
    m_checkHostTime->SetValue(m_bHostPCTime != 0);
    EnablePickers();
}

void CDeviceClock::OnGetTime()
{
    m_bHostPCTime = m_checkHostTime->GetValue() ? 1 : 0;
    // The buttons follow the right, and so do their handlers.
    if (!MayChangeClock())
        return;
    // A negative ID means there is no reader to address; it is caught before the cast to unsigned
    // would turn it into a large ID.
    const int64_t id = m_deviceId();
    DeviceListItem* device = id < 0 ? nullptr : TheApp().FindDevice(static_cast<uint32_t>(id));
    if (!device)
        return;
    int32_t localTime = 0;
    int result = 0;
    {
        // The wait cursor lasts only for this block, so it is gone before a failure message
        // appears.
        wxBusyCursor wait;
        result = OSTREL_CALL(Fleet, SelectTimeFromDevice, device, &localTime);
    }
    if (!Succeeded(result)) {
        if (IFrameServices* frame = GetFrameServices())
            frame->ShowMessageDlg(wxString::Format("Fail to get time from Device[ID:%u]",
                                                   DisplayDeviceID(device->nDeviceID)),
                                  kFailureShownMs);
        return;
    }
    // The timer then carries on from the reader's time without asking the reader again.
    Show(ShownDeviceTime(localTime));
}

void CDeviceClock::OnSetTime()
{
    m_bHostPCTime = m_checkHostTime->GetValue() ? 1 : 0;
    if (!MayChangeClock())
        return;
    // The reader gets the PC's present time, or the wall clock the pickers show.
    const int32_t localTime = m_bHostPCTime ? UtcToLocalTime(static_cast<int32_t>(UtcClock()()))
                                            : static_cast<int32_t>(LocalSecondsOf(Shown()));
    // The time to send was fixed before the device lookup, and both sources give local seconds, as
    // the reader's clock is read back in the same form.
    const int64_t id = m_deviceId();
    DeviceListItem* device = id < 0 ? nullptr : TheApp().FindDevice(static_cast<uint32_t>(id));
    if (!device)
        return;
    int result = 0;
    {
        wxBusyCursor wait;
        result = OSTREL_CALL(Fleet, UpdateTimeToDevice, device, localTime);
    }
    if (!Succeeded(result)) {
        if (IFrameServices* frame = GetFrameServices())
            frame->ShowMessageDlg(DeviceStatusText(IDS_SET_TIME_FAILED, device->nDeviceID), kFailureShownMs);
        return;
    }
    // The optional callback runs only after the reader accepted the time; every earlier exit skips
    // it.
    if (m_afterSet)
        m_afterSet();
}

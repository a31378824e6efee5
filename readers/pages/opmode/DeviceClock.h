#pragma once

// The clock group of every operation-mode page: a date and a time picker that
// show the reader's clock and keep running, "Get Host PC Time", "Get Time"
// and "Set Time". A reader's clock crosses the libraries as local seconds
// (the local wall-clock date and time counted as if it were UTC), so the
// pickers' fields and those seconds convert straight into each other,
// without borrowing a daylight-saving state from the present moment.

#include <cstdint>
#include <functional>

#include <wx/string.h>
#include <wx/timer.h>

#include "app/core/TimeConv.h"

class wxButton;
class wxCheckBox;
class CDatePicker;
class wxSizer;
class wxStaticBoxSizer;
class wxTimePickerCtrl;
class wxWindow;

namespace ostrel::readers {

// Wall-clock fields of local seconds, and back (no zone applied).
LocalDateTime WallClockOf(int64_t localSeconds);
int64_t LocalSecondsOf(const LocalDateTime& wallClock);
// The wall clock one second later, the date moving on at midnight.
LocalDateTime NextSecond(const LocalDateTime& wallClock);
// What the pickers show for a time a reader reported: 2000-01-01 00:00:00 for
// a reader without a valid time (a negative time, or one that is no instant).
LocalDateTime ShownDeviceTime(int32_t localSeconds);

// The present moment in UTC seconds; tests put a clock of their own here.
std::function<int64_t()>& UtcClock();

} // namespace ostrel::readers

class CDeviceClock {
public:
    enum {
        IDC_DATE = 1100,
        IDC_TIME = 1101,
        IDC_HOST_PC_TIME = 1102,
        IDC_GET_TIME = 1103,
        IDC_SET_TIME = 1104,
        ID_CLOCK_TIMER = 1105,
    };

    // Builds the group on `page` (its caption the model's name and "Time");
    // `deviceId` answers the page's device (-1: none).
    CDeviceClock(wxWindow* page, const wxString& modelName, std::function<int64_t()> deviceId);
    ~CDeviceClock();

    wxStaticBoxSizer* GetSizer() const { return m_sizer; }

    // Creation: the time picker at the present local time, the one-second
    // timer started for the page's whole life.
    void Start();

    // Handlers.
    void OnClockTimer();
    void OnHostPCTime();
    void OnGetTime();
    void OnSetTime();

    // Enables or disables the whole group; when enabled, "Get Time" and "Set
    // Time" only for an administrator who may change devices, and the
    // pickers only while "Get Host PC Time" is clear.
    void Enable(bool enable);
    void EnablePickers();
    // The wall clock the pickers show, and putting one into them.
    LocalDateTime Shown() const;
    void Show(const LocalDateTime& wallClock);

    // Run after a successful "Set Time" (the Lunet and Kavio pages put their
    // members back into their controls).
    std::function<void()> m_afterSet;

    int m_bHostPCTime = 0;
    CDatePicker* m_dateDevice = nullptr;
    wxTimePickerCtrl* m_timeDevice = nullptr;
    wxCheckBox* m_checkHostTime = nullptr;
    wxButton* m_btnGetTime = nullptr;
    wxButton* m_btnSetTime = nullptr;
    wxTimer m_timer;

private:
    // The logged-in administrator may change devices (Device right 2 or more).
    static bool MayChangeClock();

    wxWindow* m_page;
    std::function<int64_t()> m_deviceId;
    wxStaticBoxSizer* m_sizer = nullptr;
};

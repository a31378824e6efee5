#pragma once

// Date pickers hold wxDateTime values in local time; the libraries take
// 32-bit UTC seconds. These are the two conversions of app/core/TimeConv.h
// for wxDateTime.

#include <cstdint>

#include <wx/datetime.h>

// The local date and time of UTC seconds; the hour is 0 when the value is 0 or less.
void TimeToDateTime(int32_t t, wxDateTime& out);
// UTC seconds of a local date and time; an invalid date gives 0.
int32_t DateTimeToTime(const wxDateTime& dt);

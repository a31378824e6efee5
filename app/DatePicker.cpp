#include "app/DatePicker.h"

#include "app/core/TimeConv.h"

void TimeToDateTime(int32_t t, wxDateTime& out)
{
    LocalDateTime dt;
    TimeToDateTime(t, dt);
    out.Set(wxDateTime::wxDateTime_t(dt.nDay), wxDateTime::Month(dt.nMonth - 1), dt.nYear,
            wxDateTime::wxDateTime_t(dt.nHour), wxDateTime::wxDateTime_t(dt.nMinute),
            wxDateTime::wxDateTime_t(dt.nSecond));
}

int32_t DateTimeToTime(const wxDateTime& dt)
{
    if (!dt.IsValid())
        return 0;
    const wxDateTime::Tm tm = dt.GetTm(wxDateTime::Local);
    return DateTimeToTime(LocalDateTime{tm.year, int(tm.mon) + 1, tm.mday, tm.hour, tm.min, tm.sec});
}

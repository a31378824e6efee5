#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "tests/support/ScopedEnv.h"

namespace ostrel::test {

// The process's local time zone (a POSIX TZ text such as "KST-9") for the life
// of the object; the previous zone is back afterwards.
class LocalZone {
public:
    explicit LocalZone(const char* zone) : m_env(std::in_place, "TZ", std::string(zone)) { tzset(); }
    ~LocalZone()
    {
        m_env.reset();
        tzset();
    }
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    std::optional<ScopedEnv> m_env;
};

// Wall-clock seconds of a local date and time (the fields counted as UTC).
inline int32_t Wall(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return static_cast<int32_t>(timegm(&tm));
}

} // namespace ostrel::test

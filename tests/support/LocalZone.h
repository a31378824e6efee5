#pragma once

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

} // namespace ostrel::test

#pragma once

// The versions of the server and its database that this console works with.
// Versions are dotted numbers compared part by part ("1.10" is newer than
// "1.6"; "1.6" equals "1.6.0").

#include <string>

// The oldest server and server database this console works with.
inline constexpr const char* kMinimumServerVersion = "1.6";

// -1, 0 or 1 as `a` is older than, equal to or newer than `b`. A text that is
// no dotted number (empty, letters, a blank inside) is older than any version.
int CompareVersions(const std::string& a, const std::string& b);

// True when `version` is a dotted number at least kMinimumServerVersion.
bool IsSupportedServerVersion(const std::string& version);

// The console's own name in the version message: the title in capitals, the
// word "PALISAR" removed, blanks trimmed at both ends.
std::string ClientVersionText(const std::string& title);

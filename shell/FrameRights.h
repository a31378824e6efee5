#pragma once

// The logged-in administrator's rights as the main frame asks them
// (features and permissions of app/records/AdminRecords.h).

namespace ostrel::shell {

// The administrator's level: 1 Administrator, 2 Operator, 3 Manager, 4 User,
// 5 and above a custom level; -1 before the login.
int LoggedInLevel();
// The permission on a whole feature (0 none, 1 Read, 2 Modify, 4 All).
int FeatureAuthority(int feature);
// Whether the shortcut bar offers the mode of `feature`: User by the feature's
// permission; Device and Monitoring to levels 1 to 3, and to a custom level
// that holds any right on the feature.
bool IsModeOffered(int feature);
// The menu's enabling rule for a feature: Administrator and Operator always,
// a custom level when its right on the whole feature is at least `permission`
// (PERMISSION_MODIFY or PERMISSION_ALL), Manager and User never.
bool MenuRightAtLeast(int feature, int permission);

} // namespace ostrel::shell

#pragma once

// The logged-in administrator's rights as the main frame asks them
// (features and permissions of app/records/AdminRecords.h).

namespace ostrel::shell {

// The administrator's level: 1 Administrator, 2 Operator, 3 Manager, 4 User,
// 5 and above a custom level; -1 before the login.
int LoggedInLevel();
// The permission on a whole feature (0 none, 1 Read, 2 Modify, 4 All).
int FeatureAuthority(int feature);
// Whether the shortcut bar offers the mode of `feature`: User, Doors, T&A and Lift by
// the feature's permission; Device and Monitoring to levels 1 to 3, and to a custom
// level that holds any right on the feature.
bool IsModeOffered(int feature);
// The menu's enabling rule for a feature: Administrator and Operator always,
// a custom level when its right on the whole feature is at least `permission`
// (PERMISSION_MODIFY or PERMISSION_ALL), Manager and User never.
bool MenuRightAtLeast(int feature, int permission);

} // namespace ostrel::shell

namespace ostrel::shell {

// The enabling rules of the main menu's commands.
enum class MenuRule {
    Always,
    Admin,   // the Administrator level only
    Find,    // levels 1 to 4, or a custom level with any right on users
    User,    // levels 1 and 2, or a custom level that may modify users
    UserAll, // levels 1 and 2, or a custom level with all rights on users
    Mon,     // levels 1 and 2, or a custom level that may modify monitoring
    Dev,     // levels 1 and 2, or a custom level that may modify devices
    DevAll,  // levels 1 and 2, or a custom level with all rights on devices
};
// Whether the logged-in administrator passes the rule.
bool MenuRuleAllows(MenuRule rule);
// The rule of a menu or toolbar command (Always for commands the frame's
// framework handles and those whose rule depends on the mode: Import and Export).
MenuRule CommandRule(int command);

} // namespace ostrel::shell

/*
 * Answers what the logged-in administrator may see and use, from the level and the rights in the
 * application's privilege list. Fixed levels are mostly decided by the level alone, while custom
 * levels fall through to their permission on the feature. MenuRuleAllows maps the menu's named
 * rules onto MenuRightAtLeast where a feature is involved.
 */
#include "shell/FrameRights.h"

#include "app/PalisarApp.h"
#include "app/core/AdminPrivilege.h"

namespace ostrel::shell {

int LoggedInLevel()
{
    return TheApp().m_pAdminPrivilegeList->nLevel;
}

int FeatureAuthority(int feature)
{
    return GetAuthority(TheApp().m_pAdminPrivilegeList.get(), feature);
}

bool IsModeOffered(int feature)
{
    if (feature == FEATURE_USER || feature == FEATURE_DOORS || feature == FEATURE_TA || feature == FEATURE_LIFT)
        return FeatureAuthority(feature) != 0;
    const int level = LoggedInLevel();
    if (level >= ADMIN_LEVEL_ADMINISTRATOR && level <= ADMIN_LEVEL_MANAGER)
        return true;
    if (level < ADMIN_LEVEL_CUSTOM_FIRST)
        return false;
    // A custom level sees the mode when it holds any right in it, on the whole
    // feature or on some of its items; the items' own rights then decide.
    for (const PrivilegeInfo* right : TheApp().m_pAdminPrivilegeList->Items<PrivilegeInfo>())
        if (right->nFeature == feature && right->nPermission != PERMISSION_NONE)
            return true;
    return false;
}

bool MenuRightAtLeast(int feature, int permission)
{
    const int level = LoggedInLevel();
    if (level == ADMIN_LEVEL_ADMINISTRATOR || level == ADMIN_LEVEL_OPERATOR)
        return true;
    // Manager, User and -1 before the login all lie below the first custom level, so they fail
    // whatever their permission.
    return level >= ADMIN_LEVEL_CUSTOM_FIRST && FeatureAuthority(feature) >= permission;
}

} // namespace ostrel::shell

namespace ostrel::shell {

bool MenuRuleAllows(MenuRule rule)
{
    const int level = LoggedInLevel();
    switch (rule) {
    case MenuRule::Always: return true;
    case MenuRule::Admin: return level == ADMIN_LEVEL_ADMINISTRATOR;
    // Wider than the User rule: a Manager passes Find but not User.
    case MenuRule::Find:
        return (level >= ADMIN_LEVEL_ADMINISTRATOR && level <= ADMIN_LEVEL_USER) ||
               (level >= ADMIN_LEVEL_CUSTOM_FIRST && FeatureAuthority(FEATURE_USER) > PERMISSION_NONE);
    case MenuRule::User: return MenuRightAtLeast(FEATURE_USER, PERMISSION_MODIFY);
    case MenuRule::UserAll: return MenuRightAtLeast(FEATURE_USER, PERMISSION_ALL);
    case MenuRule::Mon: return MenuRightAtLeast(FEATURE_MONITORING, PERMISSION_MODIFY);
    case MenuRule::Dev: return MenuRightAtLeast(FEATURE_DEVICE, PERMISSION_MODIFY);
    case MenuRule::DevAll: return MenuRightAtLeast(FEATURE_DEVICE, PERMISSION_ALL);
    }
    return false;
}

} // namespace ostrel::shell

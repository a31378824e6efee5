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
    if (feature == FEATURE_USER)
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
    return level >= ADMIN_LEVEL_CUSTOM_FIRST && FeatureAuthority(feature) >= permission;
}

} // namespace ostrel::shell

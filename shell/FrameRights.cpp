#include "shell/FrameRights.h"

namespace ostrel::shell {

int AdminLevel()
{
    return 1;
}

int FeatureAuthority(int)
{
    return 4;
}

bool IsModeOffered(int feature)
{
    if (feature == kFeatureUser)
        return FeatureAuthority(feature) != 0;
    const int level = AdminLevel();
    if (level >= 1 && level <= 3)
        return true;
    if (level == 4)
        return false;
    return FeatureAuthority(feature) != 0;
}

} // namespace ostrel::shell

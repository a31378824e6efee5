// The tab pages of the user basic page, in the order of their kinds.

#include "users/UserInfoBasic.h"
#include "users/UserInfoCard.h"
#include "users/UserInfoDetail.h"
#include "users/UserInfoEvent.h"
#include "users/UserInfoFP.h"

void RegisterUserTabPages()
{
    RegisterUserTabPage(CUserInfoBasic::kTabDetails, "Details",
                        [](wxWindow* parent) -> wxWindow* { return new CUserInfoDetail(parent); });
    RegisterUserTabPage(CUserInfoBasic::kTabFingerprints, "Fingerprints",
                        [](wxWindow* parent) -> wxWindow* { return new CUserInfoFP(parent); });
    RegisterUserCardTab();
    RegisterUserTabPage(CUserInfoBasic::kTabEvent, "Event",
                        [](wxWindow* parent) -> wxWindow* { return new CUserInfoEvent(parent); });
}

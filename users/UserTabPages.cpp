// The tab pages of the user basic page, in the order of their kinds.

#include "users/UserInfoBasic.h"
#include "users/UserInfoDetail.h"
#include "users/UserInfoEvent.h"

void RegisterUserTabPages()
{
    RegisterUserTabPage(CUserInfoBasic::kTabDetails, "Details",
                        [](wxWindow* parent) -> wxWindow* { return new CUserInfoDetail(parent); });
    RegisterUserTabPage(CUserInfoBasic::kTabEvent, "Event",
                        [](wxWindow* parent) -> wxWindow* { return new CUserInfoEvent(parent); });
}

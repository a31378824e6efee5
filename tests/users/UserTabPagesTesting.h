#pragma once

// The fixture of the user basic page's own tab pages and dialogs: the user
// views of UserViewsTest with the console's tab pages registered.

#include <string>

#include <wx/notebook.h>

#include "app/PalisarApp.h"
#include "app/core/ManagerHub.h"
#include "app/records/ops/RosterOps.h"
#include "shell/MainTreeCtrl.h"
#include "tests/users/UserViewsTesting.h"
#include "users/UserInfoBasic.h"
#include "users/UserInfoDetail.h"
#include "users/UserInfoEvent.h"

namespace ostrel::test {

class UserTabPagesTest : public UserViewsTest {
protected:
    void SetUp() override
    {
        UserViewsTest::SetUp();
        RegisterUserTabPages();
    }
    void TearDown() override
    {
        ClearUserTabPages();
        TheApp().m_IniSettings.nEventViewUser = 1;
        UserViewsTest::TearDown();
    }
    CUserInfoBasic* Page() const
    {
        return dynamic_cast<CUserInfoBasic*>(Frame()->GetView(ostrel::shell::kPageUserBasic));
    }
    CUserInfoDetail* Details() const
    {
        return dynamic_cast<CUserInfoDetail*>(Page()->m_pTabPages[CUserInfoBasic::kTabDetails]);
    }
    CUserInfoEvent* Events() const
    {
        return dynamic_cast<CUserInfoEvent*>(Page()->m_pTabPages[CUserInfoBasic::kTabEvent]);
    }
    // Selects the user's tree item, which loads the basic page and its tab shown.
    void Select(const wxString& name)
    {
        const wxTreeItemId item = FindItemByText(*Frame()->m_pUserTree, name);
        ASSERT_TRUE(item.IsOk()) << name;
        Frame()->m_pUserTree->SelectItem(item);
        PumpPending();
    }
    // Shows a tab as the operator's click does.
    void ShowTab(int kind)
    {
        const int position = Page()->m_wndTab->FindPage(Page()->m_pTabPages[kind]);
        ASSERT_GE(position, 0);
        Page()->m_wndTab->SetSelection(static_cast<size_t>(position));
        PumpPending();
    }
    // Loads the user on show again, as the frame's reload does.
    int ReloadDetails(int index)
    {
        UserBasicInfo record{};
        EXPECT_EQ(OSTREL_CALL(Roster, SelectUserBasicInfo, index, &record), 0);
        TheApp().m_bSelectionLoading = 1;
        const int loaded = Details()->LoadDetails(index, record);
        TheApp().m_bSelectionLoading = 0;
        return loaded;
    }
};

} // namespace ostrel::test

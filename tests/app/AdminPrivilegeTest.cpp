/*
 * Checks how an administrator's rights are looked up once an AdminPrivilegeList has been filled.
 * LogIn builds a source list of records and hands it to FillAdminPrivilegeList; the tests then ask
 * GetAuthority about a whole feature and GetItemAuthority about one item of it. Built-in levels
 * get their rights from the level alone, custom levels from the records in the list. A record
 * whose item is 0 covers the whole feature, and GetItemAuthority falls back to it when the item
 * has no record of its own.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "app/core/AdminPrivilege.h"

namespace {

constexpr uint32_t kDeviceD = 0x01000007;
constexpr uint32_t kOtherDevice = 0x01000008;

// Leaving itemId out gives 0, which makes the record a right to the whole feature and not to one
// item.
PrivilegeInfo Right(int feature, int permission, uint32_t itemId = 0)
{
    PrivilegeInfo right{};
    right.nFeature = feature;
    right.nPermission = permission;
    right.item.nItemID = itemId;
    return right;
}

// A logged-in administrator of `level` with `rights`, filled the way the login fills it.
void LogIn(AdminPrivilegeList& list, int level, std::initializer_list<PrivilegeInfo> rights)
{
    // This list ends with the call while the tests go on reading the filled one, so the filled
    // list must not point into it.
    CObLinkedList source;
    for (const auto& right : rights)
        AddRecordCopy(source, right);
    FillAdminPrivilegeList(&list, level, "admin", &source);
}

TEST(AdminRights, BuiltInLevelsGiveTheirRightsPerFeatureWhateverTheItem)
{
    struct Case {
        int level;
        int feature;
        int expected;
    };
    const Case cases[] = {
        {ADMIN_LEVEL_ADMINISTRATOR, FEATURE_DEVICE, PERMISSION_ALL},
        {ADMIN_LEVEL_ADMINISTRATOR, FEATURE_LIFT, PERMISSION_ALL},
        {ADMIN_LEVEL_OPERATOR, FEATURE_MONITORING, PERMISSION_ALL},
        {ADMIN_LEVEL_MANAGER, FEATURE_USER, PERMISSION_READ},
        {ADMIN_LEVEL_MANAGER, FEATURE_DEVICE, PERMISSION_READ},
        {ADMIN_LEVEL_USER, FEATURE_USER, PERMISSION_READ},
        {ADMIN_LEVEL_USER, FEATURE_TA, PERMISSION_READ},
        {ADMIN_LEVEL_USER, FEATURE_MONITORING, PERMISSION_NONE},
        {ADMIN_LEVEL_USER, FEATURE_DEVICE, PERMISSION_NONE},
        {ADMIN_LEVEL_USER, FEATURE_DOORS, PERMISSION_NONE},
    };
    for (const auto& c : cases) {
        AdminPrivilegeList list;
        // Records the library might append never change a built-in level's rights.
        LogIn(list, c.level, {Right(c.feature, PERMISSION_ALL, kDeviceD)});
        // For ADMIN_LEVEL_USER and FEATURE_DEVICE, the record grants PERMISSION_ALL on kDeviceD,
        // yet all three lookups must give PERMISSION_NONE.
        EXPECT_EQ(GetAuthority(&list, c.feature), c.expected) << "level " << c.level << " feature " << c.feature;
        EXPECT_EQ(GetItemAuthority(&list, c.feature, kDeviceD), c.expected) << "level " << c.level;
        EXPECT_EQ(GetItemAuthority(&list, c.feature, 0), c.expected) << "level " << c.level;
    }
}

TEST(AdminRights, CustomLevelTakesTheFeatureRightFromWholeFeatureRecordsAndItemRightsFromTheItem)
{
    AdminPrivilegeList list;
    // The item record comes first: it must not stand for the whole feature.
    LogIn(list, 7, {Right(FEATURE_DEVICE, PERMISSION_ALL, kDeviceD), Right(FEATURE_DEVICE, PERMISSION_MODIFY)});
    EXPECT_EQ(GetAuthority(&list, FEATURE_DEVICE), PERMISSION_MODIFY);
    EXPECT_EQ(GetItemAuthority(&list, FEATURE_DEVICE, kDeviceD), PERMISSION_ALL);
    // kOtherDevice has no record, so it gets the whole feature's PERMISSION_MODIFY; kDeviceD's own
    // record wins over that one.
    EXPECT_EQ(GetItemAuthority(&list, FEATURE_DEVICE, kOtherDevice), PERMISSION_MODIFY);
    EXPECT_EQ(GetAuthority(&list, FEATURE_USER), PERMISSION_NONE);
    EXPECT_EQ(GetItemAuthority(&list, FEATURE_USER, kDeviceD), PERMISSION_NONE);
}

TEST(AdminRights, CustomLevelWithOnlyAnItemRightGetsNoWholeFeatureRight)
{
    AdminPrivilegeList list;
    LogIn(list, 5, {Right(FEATURE_DEVICE, PERMISSION_ALL, kDeviceD)});
    EXPECT_EQ(GetAuthority(&list, FEATURE_DEVICE), PERMISSION_NONE);
    EXPECT_EQ(GetItemAuthority(&list, FEATURE_DEVICE, kDeviceD), PERMISSION_ALL);
    EXPECT_EQ(GetItemAuthority(&list, FEATURE_DEVICE, kOtherDevice), PERMISSION_NONE);
    // Item 0 asks for the whole feature and must not match the record of kDeviceD.
    EXPECT_EQ(GetItemAuthority(&list, FEATURE_DEVICE, 0), PERMISSION_NONE);
}

TEST(AdminRights, BeforeALoginBothLookupsGiveNothing)
{
    AdminPrivilegeList list;
    EXPECT_EQ(list.nLevel, -1);
    EXPECT_EQ(GetAuthority(&list, FEATURE_USER), PERMISSION_NONE);
    EXPECT_EQ(GetItemAuthority(&list, FEATURE_USER, 3), PERMISSION_NONE);
}

TEST(AdminRights, FillingReplacesTheListAndLeavesTheSourceAsItWas)
{
    AdminPrivilegeList list;
    LogIn(list, 6, {Right(FEATURE_USER, PERMISSION_READ), Right(FEATURE_DEVICE, PERMISSION_ALL)});

    CObLinkedList source;
    AddRecordCopy(source, Right(FEATURE_MONITORING, PERMISSION_MODIFY));
    // The null entry counts in the source but is skipped by the filling: two entries there, one
    // copied record here.
    source.AddTail(nullptr);
    const std::string longId(40, 'x');
    FillAdminPrivilegeList(&list, 9, longId.c_str(), &source);

    EXPECT_EQ(source.GetCount(), 2);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_NE(list.GetHead()->pItem, source.GetHead()->pItem); // a copy, not the source's record
    EXPECT_EQ(list.nLevel, 9);
    // Of the 40 characters 31 are kept, with a terminating null after them, where std::string
    // stops reading.
    EXPECT_EQ(std::string(list.szAdminID), longId.substr(0, 31));
    EXPECT_EQ(GetAuthority(&list, FEATURE_MONITORING), PERMISSION_MODIFY);
    // The right to FEATURE_DEVICE came from the first login and must not outlive the second
    // filling.
    EXPECT_EQ(GetAuthority(&list, FEATURE_DEVICE), PERMISSION_NONE);

    // An empty source still clears the records and sets the level and the ID.
    CObLinkedList empty;
    FillAdminPrivilegeList(&list, 4, "viewer", &empty);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.nLevel, 4);
    EXPECT_STREQ(list.szAdminID, "viewer");
}

} // namespace

// The "All Event" picker: which events it lists for a model, and the codes a
// caller gets back.

#include <vector>

#include <wx/listctrl.h>

#include "app/core/EventNames.h"
#include "monitoring/MonitoringEventView.h"
#include "tests/support/UiTesting.h"

using namespace ostrel::test;
using ostrel::monitoring::IsEventListed;

namespace {

class EventPicker : public UiTest {};

TEST_F(EventPicker, ListsOnlyTheEventsOfTheModel)
{
    struct Case {
        int model;
        int selector;
        int code;
        bool listed;
    };
    const Case cases[] = {
        {-1, 0, 112, false}, {-1, 0, 156, false}, {-1, 0, 22, true},  {-1, 0, 60, true},
        {3, 0, 22, false},   {5, 0, 149, false},  {7, 0, 50, false},  {3, 0, 23, true},
        {10, 0, 48, false},  {10, 0, 50, true},   {10, 0, 58, false}, {10, 67, 60, true},
        {6, 67, 58, false},  {6, 0, 58, true},    {6, 0, 60, false},  {6, 67, 54, true},
        {4, 0, 51, false},   {11, 0, 59, true},   {0, 0, 63, false},  {8, 0, 63, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsEventListed(c.model, c.selector, c.code), c.listed)
            << "model " << c.model << ", selector " << c.selector << ", code " << c.code;
}

TEST_F(EventPicker, GivesBackTheTickedCodesInListOrder)
{
    // For no particular model: every event but the six never listed.
    {
        CMonitoringEventView picker(-1, 0);
        picker.OnInitDialog();
        EXPECT_EQ(picker.m_listEvent->GetItemCount(), 64);
        picker.OnOK();
        EXPECT_TRUE(picker.m_arrCodes.empty()) << "nothing ticked, nothing back";
        SaveHiddenWindowScreenshot(&picker, "event-picker.png");
    }
    // A Lunet face page: 58 is not offered and is lost; a code given twice comes back once.
    CMonitoringEventView picker(6, 67);
    picker.m_arrCodes = {47, 58, 23, 47};
    picker.OnInitDialog();
    std::vector<int32_t> ticked;
    for (long item = 0; item < picker.m_listEvent->GetItemCount(); ++item)
        if (picker.m_listEvent->IsItemChecked(item))
            ticked.push_back(static_cast<int32_t>(picker.m_listEvent->GetItemData(item)));
    EXPECT_EQ(ticked, (std::vector<int32_t>{23, 47}));
    // The operator ticks one more.
    for (long item = 0; item < picker.m_listEvent->GetItemCount(); ++item)
        if (picker.m_listEvent->GetItemData(item) == 40)
            picker.m_listEvent->CheckItem(item, true);
    picker.OnOK();
    EXPECT_EQ(picker.m_arrCodes, (std::vector<int32_t>{23, 40, 47}));
    EXPECT_EQ(picker.GetReturnCode(), wxID_OK);
}

} // namespace

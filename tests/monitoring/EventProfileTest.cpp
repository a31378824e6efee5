// The event profile: reading [EventProfile] Index, the "Profile Image Setting"
// dialog's Add All, Delete and Save, and the realtime page's use of it; and
// the alarm message's text.

#include <wx/checkbox.h>
#include <wx/listbox.h>

#include "app/Settings.h"
#include "monitoring/InformEventDlg.h"
#include "monitoring/MonitoringEventProfileImage.h"
#include "monitoring/MonitoringRealTime.h"
#include "tests/monitoring/RealtimeTesting.h"

using namespace ostrel::test;
using namespace ostrel::monitoring;

namespace {

// Feeds profile texts through the parser, the settings dialog and the realtime page. WriteProfile
// puts the show mode and the code list into the settings, a dialog or page then reads them, and
// the result is checked as list entries through Codes or as the settings text after a save. The
// settings are shared by all three, so a test writes the values it needs before it builds a dialog
// or calls LoadEventProfile.
std::vector<int> Codes(const CObLinkedList& list)
{
    std::vector<int> codes;
    for (const EventInfo* entry : list.Items<EventInfo>())
        codes.push_back(entry->nEventCode);
    return codes;
}

// Both values go in as raw text, so a test can plant codes that the dialog itself would not write.
// The show mode comes first, although the index is what gives it meaning.
void WriteProfile(const char* showMode, const char* index)
{
    WriteIniString(showMode, kEventProfileSection, kShowModeKey);
    WriteIniString(index, kEventProfileSection, kIndexKey);
}

class EventProfile : public RealtimeTest {};

TEST_F(EventProfile, IndexKeepsOnlyCodesOfTheEventTable)
{
    // In "39;abc;300;98" the word and the number outside the table drop out, and 39 and 98 stay in
    // order. A repeated 43 is kept twice, and "55" shows that the last code needs no closing
    // semicolon.
    const std::pair<const char*, std::vector<int>> cases[] = {
        {"39;abc;300;98", {39, 98}},
        {"", {}},
        {"43;43;", {43, 43}},
        {"55", {55}},
        {";;0;255;", {}},
    };
    for (const auto& [text, codes] : cases) {
        CObLinkedList list;
        ParseProfileIndex(text, list);
        EXPECT_EQ(Codes(list), codes) << text;
        list.RemoveAll();
    }
}

TEST_F(EventProfile, AddAllSaveAndDeleteWriteTheSettings)
{
    WriteProfile("1", "");
    {
        CMonitoringEventProfileImage dialog(nullptr);
        dialog.InitDialog();
        EXPECT_FALSE(dialog.m_checkShowProfile->GetValue()) << "ShowMode counts only with a profile";
        wxCommandEvent click;
        dialog.OnAddAll(click);
        EXPECT_EQ(dialog.m_listEvent->GetCount(), 14u);
        EXPECT_EQ(dialog.m_listEvent->GetString(1), "Verify Success(ID and Finger)");
        dialog.m_checkShowProfile->SetValue(true);
        dialog.OnSave(click);
        EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
    }
    // Fourteen codes for the fourteen lines, each closed by a semicolon. 43 stands at positions 1
    // and 7, so the saved text must keep duplicates.
    EXPECT_EQ(ReadIniString(kEventProfileSection, kIndexKey), "39;43;44;45;46;47;48;43;151;55;58;59;99;98;");
    EXPECT_EQ(ReadIniString(kEventProfileSection, kShowModeKey), "1");
    {
        CMonitoringEventProfileImage dialog(nullptr);
        SaveHiddenWindowScreenshot(&dialog, "profile-image-setting.png");
    }

    // Deleting one of the two lines of 43 takes that line's own entry.
    WriteProfile("1", "43;55;43;");
    {
        CMonitoringEventProfileImage dialog(nullptr);
        dialog.InitDialog();
        EXPECT_TRUE(dialog.m_checkShowProfile->GetValue());
        wxCommandEvent click;
        dialog.m_listEvent->SetSelection(2);
        dialog.OnDelete(click);
        dialog.m_listEvent->SetSelection(1);
        dialog.OnDelete(click);
        EXPECT_EQ(Codes(dialog.m_listProfile), (std::vector<int>{43}));
        EXPECT_TRUE(dialog.m_checkShowProfile->GetValue());
        dialog.m_listEvent->SetSelection(0);
        dialog.OnDelete(click);
        EXPECT_FALSE(dialog.m_checkShowProfile->GetValue()) << "the last line's deletion clears it";
        dialog.OnSave(click);
    }
    EXPECT_EQ(ReadIniString(kEventProfileSection, kIndexKey), "");
    EXPECT_EQ(ReadIniString(kEventProfileSection, kShowModeKey), "0");
}

TEST_F(EventProfile, RealtimePageFollowsTheSavedProfile)
{
    ostrel::monitoring::MonitoredDoorList doors;
    wxFrame owner(nullptr, wxID_ANY, "owner");
    auto* page = new CMonitoringRealTime(&owner, doors);
    WriteProfile("1", "55;300;");
    page->LoadEventProfile();
    EXPECT_TRUE(page->IsProfileEventName("Identify Success"));
    EXPECT_FALSE(page->IsProfileEventName("Verify Success"));
    // The index still names 55, so the name is refused because of the show mode alone.
    WriteProfile("0", "55;");
    page->LoadEventProfile();
    EXPECT_FALSE(page->IsProfileEventName("Identify Success"));
    // Saving from the dialog reloads the live page.
    WriteProfile("1", "39;");
    {
        CMonitoringEventProfileImage dialog(nullptr);
        dialog.InitDialog();
        wxCommandEvent click;
        dialog.OnSave(click);
    }
    EXPECT_TRUE(page->IsProfileEventName("Verify Success"));
    // Deleted while `owner` still exists: a wx window leaves its parent's child list as it goes,
    // so the frame does not delete it a second time.
    delete page;
}

TEST_F(EventProfile, AlarmMessageNamesTheDeviceByItsNumber)
{
    CInformEventDlg message(nullptr);
    // The mask drops the high byte: 0x01000123 becomes 0x123, which is the 291 in the text.
    message.m_nDeviceNumber = 0x01000123 & 0xFFFFFF;
    message.m_nPriority = 3;
    message.m_nTime = 1'700'000'000;
    message.m_strEventName = "Tamper Switch On";
    EXPECT_EQ(message.FormatMessage(),
              "Device :291\n\nDate : 2023-11-14 22:13:20\n\nPriority : 3\n\nEvent : Tamper Switch On\n");
}

} // namespace

// The Display/Sound tab of the Kavio, Lunet, Tarvo, Vimra and Ulvan over
// simulated readers:
// the lists of each model, the settings record read and written back with the
// bytes a model does not edit kept, the restart question after a language
// change, the pictures redrawn to each model's screen in the private
// temporary folder, and the files that reach the reader.

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <span>
#include <fstream>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>

#include "app/records/ops/FleetOps.h"
#include "devices/SetupNoticeDlg.h"
#include "readers/container/ReaderInfoBasic.h"
#include "readers/pages/ReaderPages.h"
#include "readers/pages/display/DisplayPage.h"
#include "shell/StatusPopups.h"
#include "shell/TempImageFolder.h"
#include "tests/devices/DeviceTesting.h"
#include "tests/readers/ReaderTesting.h"
#include "tests/support/TempDir.h"

using namespace ostrel::test;
using namespace ostrel::readers;
using namespace ostrel::readers::display;

namespace {

// One reader of each model, seeded under these ids in SetUp. The tests also use the id to tell the
// models apart where their rules differ.
constexpr uint32_t kKavio = 0x801, kLunet = 0x802, kTarvo = 0x803, kVimra = 0x804, kUlvan = 0x805;

std::vector<std::string> Rows(const wxChoice* list)
{
    std::vector<std::string> rows;
    for (unsigned i = 0; i < list->GetCount(); ++i)
        rows.push_back(list->GetString(i).utf8_string());
    return rows;
}

std::string Head(const std::string& path, size_t n)
{
    // The result has n bytes whatever the file holds: a short file leaves zeros at the end and a
    // missing one gives zeros throughout. Comparing with an image signature then fails cleanly.
    std::ifstream file(path, std::ios::binary);
    std::string bytes(n, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(n));
    return bytes;
}

// Fixture for the Display tab over five simulated readers. A test opens device mode, fetches a
// page with Page, works its controls through the helpers below, applies through the container and
// then looks at what the simulator holds, past the page's own state.
class DisplayPages : public DeviceWindows {
protected:
    // Holds the source files that the tests choose. The pictures the pages redraw from them go to
    // the shell's temporary image folder instead.
    TempDir dir;

    void SetUp() override
    {
        // The views and page kinds are registered before OpenDeviceMode starts the frame, which
        // needs them to build a reader's tabs.
        DeviceWindows::SetUp();
        RegisterReaderViews();
        RegisterReaderPageKinds();
        SeedDevice(kKavio, MODEL_KAVIO, "Gate", 0, false, "KVO-M");
        SeedDevice(kLunet, MODEL_LUNET, "Hall", 0, false, "LNT-M");
        SeedDevice(kTarvo, MODEL_TARVO, "Lobby", 0, false, "TRV-M");
        SeedDevice(kVimra, MODEL_VIMRA, "Entrance", 0, false, "VMR-F");
        SeedDevice(kUlvan, MODEL_ULVAN, "Canteen", 0, false, "ULV-F");
    }
    void TearDown() override
    {
        // The frame goes first and takes its pages with it. The page kinds are cleared after that,
        // and the base fixture ends last.
        frame.reset();
        ClearReaderPages();
        DeviceWindows::TearDown();
    }
    void OpenDeviceMode()
    {
        StartFrame();
        ASSERT_TRUE((*frame)->GetShortcutBar()->ClickItem(kItemDevice));
    }
    CReaderInfoBasic* SelectDisplay(uint32_t id)
    {
        return SelectReaderOnTab(id, kKindDisplay);
    }
    CReaderInfoDisplay* Page(uint32_t id)
    {
        // Gives null with a recorded failure when the reader has no Display page, so callers stop
        // on ASSERT_NE. Calling it for another reader and back is also how the tests leave a
        // reader and return to it.
        CReaderInfoBasic* container = SelectDisplay(id);
        auto* page = container ? dynamic_cast<CReaderInfoDisplay*>(container->PageOfKind(kKindDisplay)) : nullptr;
        EXPECT_NE(page, nullptr);
        if (page)
            EXPECT_EQ(page->m_nDeviceID, id);
        return page;
    }
    // The last message stays until another replaces it. A test that expects a text which may
    // already stand there clears m_strMessage first.
    std::string StatusText() const { return (*frame)->m_pMessageDlg->m_strMessage.utf8_string(); }
    static DeviceListItem* Device(uint32_t id) { return TheApp().FindDevice(id); }
    // Writes a 32-bit field at a byte offset of the record. It goes through memcpy, so the offset
    // needs no alignment, but offset + 4 must stay inside the data.
    static void SetField(ResourceConfig& c, int offset, int32_t v) { std::memcpy(c.data + offset, &v, 4); }
    // The reader's record, whether the console has loaded its device list or not.
    static DeviceListItem Item(uint32_t id)
    {
        DeviceListItem item{};
        item.nDeviceID = id;
        item.nModel = static_cast<uint32_t>(sim::GetModel(id));
        return item;
    }
    static ResourceConfig ReaderConfig(uint32_t id)
    {
        // Reads straight from the simulated reader, not from the page. A failing read is recorded
        // and the test goes on with the config as it stands, which began zeroed.
        ResourceConfig config{};
        DeviceListItem item = Item(id);
        EXPECT_EQ(OSTREL_CALL(Fleet, SelectResourceConfigFromDevice, &item, &config), 0);
        return config;
    }
    static void SetReaderConfig(uint32_t id, const ResourceConfig& config)
    {
        // A copy is passed on, so the caller's record, which tests compare with later, cannot
        // change. The three null arguments leave the write with the settings record alone.
        ResourceConfig copy = config;
        DeviceListItem item = Item(id);
        ASSERT_EQ(OSTREL_CALL(Fleet, UpdateResourceConfigToDevice, &item, &copy, nullptr, nullptr, nullptr), 0);
    }
    // Readers whose language is one of their list's rows.
    static void SeedLanguages()
    {
        // The Kavio's languages are numbered from 1220 and the Lunet's from 0, so a zeroed record
        // would hold no language of the Kavio's list. A value without a row is written back as
        // another one, which would bring up the restart question in tests that are about something
        // else.
        ResourceConfig kavio{}, lunet{};
        SetField(kavio, 0, 1220);
        SetField(lunet, 0, 0);
        SetReaderConfig(kKavio, kavio);
        SetReaderConfig(kLunet, lunet);
    }
    static int32_t Field(const ResourceConfig& c, int offset)
    {
        int32_t v;
        std::memcpy(&v, c.data + offset, 4);
        return v;
    }
    static void Choose(wxChoice* list, const char* text)
    {
        // SetSelection changes the row without raising an event, so the choice event is built and
        // processed by hand to run the page's handler. A text that is not in the list ends the
        // helper with a failure and leaves the row as it was.
        const int row = list->FindString(text);
        ASSERT_NE(row, wxNOT_FOUND) << text;
        list->SetSelection(row);
        wxCommandEvent event(wxEVT_CHOICE, list->GetId());
        event.SetEventObject(list);
        event.SetInt(row);
        list->ProcessWindowEvent(event);
    }
    static void Tick(wxCheckBox* box, bool on)
    {
        // SetValue is silent as well. The page learns of the tick through this event, which is
        // what turns the group's buttons on or off.
        box->SetValue(on);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(on);
        box->ProcessWindowEvent(event);
    }
    static void SelectSoundRow(CReaderInfoDisplay& page, long row)
    {
        // The buttons are refreshed explicitly, so the tests do not depend on the list's selection
        // event reaching the page.
        page.m_listSounds->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        page.UpdateSoundButtons();
    }
    // A small picture of the given size saved at a path of the test folder.
    std::string Picture(const std::string& name, int width, int height, wxBitmapType type = wxBITMAP_TYPE_PNG)
    {
        // One flat red of 200, 30, 30 fills the picture, so the colour of a single pixel is enough
        // to recognise it after scaling.
        wxImage picture(width, height);
        picture.SetRGB(wxRect(0, 0, width, height), 200, 30, 30);
        const std::string path = dir.File(name);
        EXPECT_TRUE(picture.SaveFile(path, type));
        return path;
    }
    // A picture a person would choose: a coloured board with a line of text.
    std::string Poster(const std::string& name, int width, int height, const wxColour& colour, const wxString& text)
    {
        wxBitmap board(width, height, 24);
        {
            // The drawing context lives in its own block, because the bitmap must be released from
            // it before it is converted and saved.
            wxMemoryDC dc(board);
            dc.SetBackground(wxBrush(colour));
            dc.Clear();
            dc.SetBrush(*wxWHITE_BRUSH);
            dc.DrawRectangle(width / 10, height * 2 / 5, width * 8 / 10, height / 5);
            // The text starts at a twelfth of the height, 50 points on a 600 pixel board, and
            // shrinks point by point until it takes at most three quarters of the width. That
            // keeps it inside the white bar, which spans eight tenths. It stops at 6 points even
            // if the text is still wider.
            int points = height / 12;
            dc.SetFont(wxFontInfo(points).Bold());
            while (points > 6 && dc.GetTextExtent(text).x > width * 3 / 4)
                dc.SetFont(wxFontInfo(--points).Bold());
            dc.SetTextForeground(colour);
            const wxSize extent = dc.GetTextExtent(text);
            dc.DrawText(text, (width - extent.x) / 2, (height - extent.y) / 2);
        }
        const std::string path = dir.File(name);
        // The name decides the format: ".jpg" gives a JPEG and anything else a PNG.
        EXPECT_TRUE(board.ConvertToImage().SaveFile(path, name.ends_with(".jpg") ? wxBITMAP_TYPE_JPEG
                                                                                 : wxBITMAP_TYPE_PNG));
        return path;
    }
    std::string Bytes(const std::string& name, size_t size)
    {
        // A file of the exact size with meaningless content. It will do for a PDF, a sound or a
        // resource file, where the tests look at size and name, and serves as the unreadable file
        // where a picture is wanted. The stream is a temporary, so the file is closed before its
        // path is returned.
        const std::string path = dir.File(name);
        std::ofstream(path, std::ios::binary) << std::string(size, 'r');
        return path;
    }
    static std::string HeldImages(uint32_t id)
    {
        // The simulator keeps a line for each file: slot, name and size, separated by tabs, as in
        // "18\tvisitor guide.pdf\t4096\t". The result code is dropped here, so tests see a reader
        // without images as an empty text.
        std::string data;
        sim::ReadSection(id, sim::kSectionDisplayImages, data);
        return data;
    }
    static std::string HeldSounds(uint32_t id)
    {
        std::string data;
        sim::ReadSection(id, sim::kSectionDisplaySounds, data);
        return data;
    }
    // Whether a write ever sent the reader that kind of file.
    static bool Sent(uint32_t id, const char* section)
    {
        std::string data;
        return sim::ReadSection(id, section, data) >= 0;
    }
    static wxChoice* List(CReaderInfoDisplay& page, const std::string& label)
    {
        // The page's controls stand in the same order as the lists of its profile, so the index of
        // the label finds the control. Labels are matched exactly and differ between models: the
        // Ulvan says "Back Light Timeout" where the others say "Backlight Timeout".
        const auto& lists = page.Profile().lists;
        for (size_t i = 0; i < lists.size(); ++i)
            if (lists[i].pszLabel == label)
                return page.m_lists[i];
        ADD_FAILURE() << "no list " << label;
        return nullptr;
    }
    static long SelectedSound(const CReaderInfoDisplay& page)
    {
        // Gives -1 when no row is selected.
        return page.m_listSounds->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    }
};

// Works on the model tables alone, without a reader or a window. These values are what the pages
// write into the settings record, so a changed number here changes what a reader receives.
TEST(DisplayTables, EachModelListsItsRowsAndTheVolumeRowFollowsItsTens)
{
    struct Case {
        const char* name;
        const DisplayProfile& profile;
        std::vector<std::string> labels;
        std::vector<int> languageValues; // empty: no Language list
        std::vector<int> backgroundValues;
        std::vector<int> msgTimeoutValues;
        size_t themeRows;
        size_t imageKinds, soundEvents;
        Canvas logo, notice;
    };
    const Case cases[] = {
        {"Kavio", KavioProfile(),
         {"Language", "Background", "Sub Info", "Menu Timeout", "Volume", "Msg Timeout", "Private Display",
          "Resource File"},
         {1220, 1221, 1222}, {1240, 1242, 1244}, {1300, 1301, 1302, 1303, 1304, 1305}, 0, 3, 17,
         {320, 240}, {320, 240}},
        {"Lunet", LunetProfile(),
         {"Language", "Background", "Menu Timeout", "Volume", "Msg Timeout", "Theme", "Backlight Timeout",
          "Clock Display", "Use Voice", "Resource File"},
         {0, 1, 2}, {0, 1, 2, 4}, {500, 1000, 2000, 3000, 4000, 5000}, 4, 4, 43, {480, 648}, {480, 747}},
        {"Tarvo", TarvoProfile(),
         {"Background", "Menu Timeout", "Volume", "Msg Timeout", "Theme", "Backlight Timeout"},
         {}, {0, 1}, {500, 1000, 2000, 3000, 4000, 5000}, 22, 2, 8, {800, 327}, {800, 427}},
        {"Vimra", VimraProfile(),
         {"Language", "Background", "Menu Timeout", "Volume", "Msg Timeout", "Theme", "Backlight Timeout",
          "Clock Display", "Use Voice", "Resource File"},
         {0, 1, 2}, {0, 1, 2, 4}, {500, 1000, 2000, 3000, 4000, 5000}, 5, 4, 43, {480, 648}, {480, 747}},
        {"Ulvan", UlvanProfile(),
         {"Language", "Background", "Menu Timeout", "Volume", "Msg Timeout", "Theme", "Back Light Timeout",
          "Clock Display", "Resource File"},
         {0, 1, 2}, {0, 1, 2}, {500, 1000, 2000, 3000, 4000, 5000}, 3, 3, 8, {240, 294}, {240, 294}},
    };
    auto values = [](std::span<const ChoiceEntry> table) {
        std::vector<int> v;
        for (const ChoiceEntry& e : table)
            v.push_back(e.nValue);
        return v;
    };
    // Null stands for a list the model lacks, such as the Tarvo's Language or the Kavio's Theme,
    // and those two are tested before use. Background and Msg Timeout are used unchecked, since
    // the five profiles have them.
    auto find = [](const DisplayProfile& p, const char* label) -> const SettingList* {
        for (const SettingList& l : p.lists)
            if (std::string(l.pszLabel) == label)
                return &l;
        return nullptr;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> labels;
        for (const SettingList& l : c.profile.lists)
            labels.push_back(l.pszLabel);
        EXPECT_EQ(labels, c.labels);
        const SettingList* language = find(c.profile, "Language");
        EXPECT_EQ(language ? values(language->table) : std::vector<int>{}, c.languageValues);
        EXPECT_EQ(values(find(c.profile, "Background")->table), c.backgroundValues);
        EXPECT_EQ(values(find(c.profile, "Msg Timeout")->table), c.msgTimeoutValues);
        const SettingList* theme = find(c.profile, "Theme");
        EXPECT_EQ(theme ? theme->table.size() : 0u, c.themeRows);
        EXPECT_EQ(c.profile.imageKinds.size(), c.imageKinds);
        EXPECT_EQ(c.profile.soundEvents.size(), c.soundEvents);
        EXPECT_EQ(c.profile.logo.width, c.logo.width);
        EXPECT_EQ(c.profile.logo.height, c.logo.height);
        EXPECT_EQ(c.profile.notice.height, c.notice.height);
    }
    // A row number is not the stored value: on the Tarvo "Custom" is value 22 on row 21, on the
    // Vimra it is value 4 on row 4.
    EXPECT_EQ(FindChoiceRow(find(TarvoProfile(), "Theme")->table, 22), 21) << "Custom";
    EXPECT_EQ(FindChoiceRow(find(VimraProfile(), "Theme")->table, 4), 4) << "Custom";
    // The kinds are compared in display order. The Vimra shows kind 2 before kind 1, so a position
    // in its list cannot stand for the kind.
    EXPECT_EQ(values(VimraProfile().imageKinds), (std::vector<int>{0, 2, 1, 4}));
    EXPECT_EQ(values(UlvanProfile().imageKinds), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(UlvanProfile().slide.height, 294);
    EXPECT_FALSE(UlvanProfile().bJpeg);
    EXPECT_TRUE(VimraProfile().bJpeg);
    EXPECT_STREQ(LunetProfile().soundEvents[42].pszText, "Request Card ID");
    EXPECT_EQ(KavioProfile().soundEvents[3].nValue, 3);
    EXPECT_STREQ(KavioProfile().soundEvents[3].pszText, "Question");

    // The row is the volume's tens, with the units dropped: 45 gives row 4 and 109 still gives row
    // 10. From 110 on and below zero there is no row, marked by -1. The case of -1 matters because
    // -1 / 10 is 0 in C++ and would otherwise land on the first row.
    const std::pair<int, int> volumes[] = {{0, 0}, {9, 0}, {45, 4}, {100, 10}, {109, 10}, {110, -1}, {120, -1}, {-1, -1}};
    for (auto [volume, row] : volumes)
        EXPECT_EQ(VolumeRow(volume), row) << volume;
}

TEST_F(DisplayPages, WritingKeepsTheBytesAModelDoesNotEditAndTheVolumeRowFallsBackOutOfRange)
{
    // Every byte of the record set; then the fields each model shows.
    ResourceConfig seeded{};
    // Byte i holds 0xA0 + i, for example 0xA8 at offset 8, so a byte that was zeroed or moved by
    // the write is noticed.
    for (size_t i = 0; i < sizeof seeded.data; ++i)
        seeded.data[i] = static_cast<uint8_t>(0xA0 + i);
    ResourceConfig kavio = seeded, lunet = seeded, tarvo = seeded;
    // Offset 0 holds the language, 20 the volume, 36 the theme and the single byte at 48 the voice
    // setting. The Lunet's volume of 120 is chosen to have no row.
    SetField(kavio, 0, 1221);
    SetField(kavio, 20, 45);
    SetField(lunet, 0, 2);
    SetField(lunet, 20, 120);
    SetField(lunet, 36, 3);
    lunet.data[48] = 1;
    SetField(tarvo, 20, 100);
    SetField(tarvo, 36, 22);
    SetReaderConfig(kKavio, kavio);
    SetReaderConfig(kLunet, lunet);
    SetReaderConfig(kTarvo, tarvo);
    OpenDeviceMode();

    // One model's round trip: what the page shows after the read, the one list changed by hand,
    // and what the reader holds after the write. The volume text doubles as the expected stored
    // value, since std::stoi takes the number in front of " %".
    struct Case {
        uint32_t id;
        ResourceConfig read;
        const char* volumeShown;
        const char* listToChange;
        const char* rowToChoose;
        int changedOffset;
        int changedValue;
        std::vector<std::pair<int, int>> untouched; // byte ranges [from, to)
    };
    // The untouched ranges follow from the lists a model lacks. The Tarvo has no Language list, so
    // bytes 0 to 3 must survive; the Kavio has no Theme, so the field at 36 lies in its range 32
    // to 51.
    const Case cases[] = {
        {kKavio, kavio, "40 %", "Sub Info", "None", 8, 1260, {{12, 16}, {32, 52}}},
        {kLunet, lunet, "20 %", "Backlight Timeout", "30 sec", 40, 30, {{8, 16}, {28, 36}, {49, 52}}},
        {kTarvo, tarvo, "100 %", "Background", "Notice", 4, 1, {{0, 4}, {8, 16}, {28, 36}, {44, 52}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CReaderInfoDisplay* page = Page(c.id);
        ASSERT_NE(page, nullptr);
        const auto& lists = page->Profile().lists;
        // The rows shown are checked before the write, while they still reflect the read. The one
        // change goes through the list's event, as an operator's choice would.
        for (size_t i = 0; i < lists.size(); ++i) {
            if (std::string(lists[i].pszLabel) == "Volume")
                EXPECT_EQ(page->m_lists[i]->GetStringSelection(), c.volumeShown);
            if (std::string(lists[i].pszLabel) == "Theme" && c.id == kTarvo)
                EXPECT_EQ(page->m_lists[i]->GetStringSelection(), "Custom");
            if (std::string(lists[i].pszLabel) == c.listToChange)
                Choose(page->m_lists[i], c.rowToChoose);
        }
        ClearModals();
        page->GetContainer().OnApply();
        const ResourceConfig written = ReaderConfig(c.id);
        EXPECT_EQ(Field(written, c.changedOffset), c.changedValue);
        for (auto [from, to] : c.untouched)
            for (int at = from; at < to; ++at)
                EXPECT_EQ(written.data[at], c.read.data[at]) << "byte " << at;
        // The volume goes back as its row: 45 as 40, 120 (no row) as the fallback 20.
        EXPECT_EQ(Field(written, 20), std::stoi(c.volumeShown));
        if (c.id == kTarvo)
            EXPECT_EQ(Field(written, 36), 22) << "Custom written back";
        if (c.id == kLunet)
            EXPECT_EQ(written.data[48], 1) << "voice guidance";
    }
}

TEST_F(DisplayPages, ALanguageChangeAsksToRestartAfterTheNextWriteOnly)
{
    SeedLanguages();
    OpenDeviceMode();
    // The Kavio numbers its languages 1220 to 1222 and the other three 0 to 2, so the expected
    // values below depend on the id.
    for (uint32_t id : {kKavio, kLunet, kVimra, kUlvan}) {
        SCOPED_TRACE(id);
        CReaderInfoDisplay* page = Page(id);
        ASSERT_NE(page, nullptr);
        // Language is the first list on these four models.
        wxChoice* language = page->m_lists[0];
        // The reader's own language asks nothing.
        ClearModals();
        page->GetContainer().OnApply();
        EXPECT_TRUE(MessageTexts().empty());

        Choose(language, "English");
        // A failed write asks nothing; the change is still pending.
        sim::FailNext("UpdateResourceConfigToDevice", -201);
        page->GetContainer().OnApply();
        EXPECT_TRUE(MessageTexts().empty());
        EXPECT_TRUE(page->LanguageChanged());

        // Drops the planned failure and sets the call counts back. The counts of 1 and 2 below
        // would otherwise keep growing from model to model.
        sim::Reset();
        // The answer is set up before the apply, because the question comes up inside that call
        // and has to be answered there.
        ExpectMessageBox(wxID_YES);
        page->GetContainer().OnApply();
        ASSERT_EQ(MessageTexts().size(), 1u);
        EXPECT_EQ(MessageTexts()[0], "Restart Device to change language.\r\n\nDo you want to restart Device now?");
        EXPECT_EQ(sim::CallCount("ExecuteResetToDevice"), 1);
        ClearModals();
        page->GetContainer().OnApply();
        EXPECT_TRUE(MessageTexts().empty()) << "the next write asks nothing";

        // No: the new language stays written and nothing restarts.
        Choose(language, "Custom");
        ExpectMessageBox(wxID_NO);
        page->GetContainer().OnApply();
        EXPECT_EQ(MessageTexts().size(), 1u);
        // "Custom" is the third language of each list: 1222 on the Kavio and 2 on the others.
        EXPECT_EQ(Field(ReaderConfig(id), 0), id == kKavio ? 1222 : 2);
        EXPECT_EQ(sim::CallCount("ExecuteResetToDevice"), 1);
        // Yes, and the reader refuses to restart: said so.
        Choose(language, "Chinese");
        (*frame)->m_pMessageDlg->m_strMessage.clear();
        sim::FailNext("ExecuteResetToDevice", -205);
        ExpectMessageBox(wxID_YES);
        page->GetContainer().OnApply();
        EXPECT_EQ(StatusText(), "Fail to reset device");
        // Yes, and the reader does not answer: no restart is asked of it.
        Choose(language, "English");
        sim::FailNext("GetDeviceStatusFromDevice", -201);
        ExpectMessageBox(wxID_YES);
        page->GetContainer().OnApply();
        // The count is 2 from the first restart and the one the reader refused, since a refused
        // call counts too. The page asks for the reader's status first and goes no further when
        // that fails.
        EXPECT_EQ(sim::CallCount("ExecuteResetToDevice"), 2);
        // The language was written before the restart question, so "English" stays on the reader
        // even though it did not restart.
        EXPECT_EQ(Field(ReaderConfig(id), 0), id == kKavio ? 1221 : 1);
        ClearModals();
    }
    // The Tarvo has no language to change and never asks.
    CReaderInfoDisplay* tarvo = Page(kTarvo);
    ASSERT_NE(tarvo, nullptr);
    // On the Tarvo the first list is Background, so this is an ordinary change that must not be
    // taken for a new language.
    Choose(tarvo->m_lists[0], "Notice");
    ClearModals();
    tarvo->GetContainer().OnApply();
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(DisplayPages, APictureIsRedrawnToTheModelsScreenInThePrivateFolder)
{
    OpenDeviceMode();
    // At four to one, the source has the shape of none of the canvases, so a file of the right
    // size can only come from redrawing.
    const std::string source = Picture("wide.png", 400, 100);
    const std::string folder = ostrel::shell::GetTempImageFolder();
    struct Case {
        uint32_t id;
        ImageKind kind;
        int width, height;
        bool jpeg;
    };
    // The Tarvo has no row for slides, because its profile offers two kinds of image. The last
    // column says whether the model takes JPEG; the others get PNG.
    const Case cases[] = {
        {kKavio, ImageKind::Logo, 320, 240, false},   {kKavio, ImageKind::Notice, 320, 240, false},
        {kKavio, ImageKind::Slides, 320, 240, false}, {kLunet, ImageKind::Logo, 480, 648, true},
        {kLunet, ImageKind::Notice, 480, 747, true},  {kLunet, ImageKind::Slides, 480, 747, true},
        {kTarvo, ImageKind::Logo, 800, 327, true},    {kTarvo, ImageKind::Notice, 800, 427, true},
        {kVimra, ImageKind::Logo, 480, 648, true},    {kVimra, ImageKind::Notice, 480, 747, true},
        {kVimra, ImageKind::Slides, 480, 747, true},  {kUlvan, ImageKind::Logo, 240, 294, false},
        {kUlvan, ImageKind::Notice, 240, 294, false}, {kUlvan, ImageKind::Slides, 240, 294, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " kind " + std::to_string(static_cast<int>(c.kind)));
        CReaderInfoDisplay* page = Page(c.id);
        ASSERT_NE(page, nullptr);
        page->SelectKind(c.kind);
        page->AddImageFiles({source});
        const auto& chosen = c.kind == ImageKind::Logo     ? page->Logo()
                             : c.kind == ImageKind::Notice ? page->Notice()
                                                           : page->Slide(0);
        EXPECT_EQ(chosen.name, "wide.png");
        ASSERT_EQ(chosen.path.rfind(folder + "/psimg", 0), 0u) << chosen.path;
        struct stat st {};
        ASSERT_EQ(::stat(chosen.path.c_str(), &st), 0);
        // The mask 0077 picks the permission bits of the group and of others, which must all be
        // clear.
        EXPECT_EQ(st.st_mode & 0077, 0u) << "the user's alone";
        wxImage drawn(chosen.path);
        ASSERT_TRUE(drawn.IsOk());
        EXPECT_EQ(drawn.GetWidth(), c.width);
        EXPECT_EQ(drawn.GetHeight(), c.height);
        // The format is read from the first two bytes of the content, FF D8 for JPEG and 89 'P'
        // for PNG, so a wrong format cannot hide behind a file name.
        EXPECT_EQ(Head(chosen.path, 2), c.jpeg ? std::string("\xFF\xD8") : std::string("\x89P"));
        const wxColour middle(drawn.GetRed(c.width / 2, c.height / 2), drawn.GetGreen(c.width / 2, c.height / 2),
                              drawn.GetBlue(c.width / 2, c.height / 2));
        // The source has 200 in red; the limit of 150 leaves room for what scaling and JPEG
        // change.
        EXPECT_GT(middle.Red(), 150) << "the picture stretched over the whole canvas";
        EXPECT_EQ(page->PreviewFile(), chosen.path);

        // A new choice of the same kind deletes the file it replaces.
        const std::string first = chosen.path;
        // The name "chosen" refers to the page's own entry and follows the new choice. The old
        // path was copied beforehand so that the replaced file can still be looked for.
        page->AddImageFiles({source});
        EXPECT_NE(chosen.path, first);
        EXPECT_FALSE(std::filesystem::exists(first));
    }
}

TEST_F(DisplayPages, AFileThatCannotGoIsRefusedWithItsMessageAndTheEarlierChoicesStay)
{
    OpenDeviceMode();
    CReaderInfoDisplay* lunet = Page(kLunet);
    ASSERT_NE(lunet, nullptr);
    const std::string good = Picture("good.png", 20, 20);
    const std::string notPicture = Bytes("broken.png", 300);
    // The name has 244 characters, which a file system with the usual limit of 255 accepts. With
    // the folder in front the whole path is longer than the 255 bytes a slot holds, so the file
    // exists and is refused for its path alone.
    const std::string longPath = dir.File(std::string(240, 'p') + ".wav");
    std::ofstream(longPath) << "RIFF";
    const std::string folder = ostrel::shell::GetTempImageFolder();
    // Counts the redrawn pictures by the beginning of their name. The test compares against a
    // count taken just before, so files already in the folder do not matter.
    auto tempCount = [&] {
        size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            n += entry.path().filename().string().rfind("psimg", 0) == 0;
        return n;
    };

    // Slides: an unreadable picture stops the adding, the slide before it stays.
    lunet->SelectKind(ImageKind::Slides);
    const size_t before = tempCount();
    // The adding ends at the second file, so the third, though readable, is not taken: one slide
    // and one new file.
    lunet->AddImageFiles({good, notPicture, good});
    EXPECT_EQ(StatusText(), "Cannot open selected file");
    EXPECT_EQ(lunet->SlideCount(), 1);
    EXPECT_EQ(tempCount(), before + 1) << "nothing left of the unreadable picture";

    struct Case {
        const char* name;
        ImageKind kind; // for pictures; Logo here stands for a sound
        std::string path;
        const char* message;
    };
    const Case cases[] = {
        {"PDF of 512 KB and one byte", ImageKind::Pdf, Bytes("big.pdf", 524289),
         "The size of the selected file is bigger than 512KB"},
        {"missing PDF", ImageKind::Pdf, dir.File("gone.pdf"), "Cannot open selected file"},
        {"sound over 512 KB", ImageKind::Logo, Bytes("big.wav", 524289),
         "The size of the selected file is bigger than 512KB"},
        {"sound path too long for its slot", ImageKind::Logo, longPath,
         "The path of the selected file is too long for the reader (at most 255 bytes)."},
    };
    // A sound goes to the selected row, so the group is ticked and row 0 selected before the sound
    // cases run. That is why slot 0 is the one checked for staying empty.
    Tick(lunet->m_checkSounds, true);
    SelectSoundRow(*lunet, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (*frame)->m_pMessageDlg->m_strMessage.clear();
        if (c.kind == ImageKind::Pdf) {
            lunet->SelectKind(ImageKind::Pdf);
            lunet->AddImageFiles({c.path});
            EXPECT_TRUE(lunet->Pdf().empty());
        } else {
            lunet->AddSoundFile(c.path);
            EXPECT_TRUE(lunet->Sound(0).empty());
        }
        EXPECT_EQ(StatusText(), c.message);
    }
    // A PDF of exactly 512 KB goes as chosen, no copy.
    const std::string pdf = Bytes("manual.pdf", 524288);
    // The page is still on the PDF kind from the loop, since the sound cases do not change it.
    // 524288 bytes is 512 times 1024, the largest size that is let through.
    lunet->AddImageFiles({pdf});
    EXPECT_EQ(lunet->Pdf().path, pdf);
}

TEST_F(DisplayPages, SlidesKeepTheFirstSixteenAndDeletingSelectsItsNeighbour)
{
    OpenDeviceMode();
    std::vector<wxString> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back(Picture("s" + std::to_string(i) + ".png", 8, 8));
    const std::string notPicture = Bytes("torn.png", 300);
    for (uint32_t id : {kKavio, kVimra, kUlvan}) {
        SCOPED_TRACE(id);
        CReaderInfoDisplay* page = Page(id);
        ASSERT_NE(page, nullptr);
        Tick(page->m_checkImages, true);
        page->SelectKind(ImageKind::Slides);
        // Twenty files are offered and s0 to s15 are taken; the last four are left out.
        page->AddImageFiles(twenty);
        ASSERT_EQ(page->SlideCount(), 16);
        EXPECT_EQ(page->Slide(15).name, "s15.png");
        EXPECT_EQ(page->m_listImages->GetCount(), 16u);

        // A new show replaces the whole one before (its files deleted).
        std::vector<std::string> old;
        // The paths are copied before the next choice, because the page's entries are replaced
        // along with the files.
        for (int i = 0; i < 16; ++i)
            old.push_back(page->Slide(i).path);
        page->AddImageFiles({twenty[0], twenty[1], twenty[2]});
        ASSERT_EQ(page->SlideCount(), 3);
        for (const std::string& path : old)
            EXPECT_FALSE(std::filesystem::exists(path)) << path;
        EXPECT_TRUE(page->Slide(3).empty());

        // One action on the slide list and the state it must leave. The action is a pointer to a
        // member function, so moving and deleting share one loop.
        struct Step {
            const char* name;
            int select;
            void (CReaderInfoDisplay::*action)();
            std::vector<std::string> after;
            int selected;
            bool up, down; // the buttons after the step
        };
        // The steps build on each other, starting from s0, s1, s2. Moving the first down gives s1,
        // s0, s2 and the selection goes along to row 1. Deleting the last row leaves s1, s0 with
        // the new last row selected, and deleting the first leaves s0 alone, where neither button
        // has anywhere to move it.
        const Step steps[] = {
            {"down the first", 0, &CReaderInfoDisplay::MoveImageDown, {"s1.png", "s0.png", "s2.png"}, 1, true, true},
            {"up at the top does nothing", 0, &CReaderInfoDisplay::MoveImageUp, {"s1.png", "s0.png", "s2.png"}, 0,
             false, true},
            {"delete the last", 2, &CReaderInfoDisplay::DeleteImage, {"s1.png", "s0.png"}, 1, true, false},
            {"delete the first", 0, &CReaderInfoDisplay::DeleteImage, {"s0.png"}, 0, false, false},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(s.name);
            page->m_listImages->SetSelection(s.select);
            // Setting the selection raises no event, so the page is told by calling its handler;
            // without it the buttons and the current slide would still belong to the earlier row.
            page->SelectSlide();
            (page->*s.action)();
            std::vector<std::string> names;
            for (int i = 0; i < page->SlideCount(); ++i)
                names.push_back(page->Slide(i).name.utf8_string());
            EXPECT_EQ(names, s.after);
            EXPECT_EQ(page->m_listImages->GetSelection(), s.selected);
            EXPECT_EQ(page->CurrentSlide(), s.selected);
            EXPECT_EQ(page->m_btnUp->IsEnabled(), s.up);
            EXPECT_EQ(page->m_btnDown->IsEnabled(), s.down);
        }

        // A picture that cannot go stops the adding; the slides before it stay, counted.
        page->AddImageFiles({twenty[4], twenty[5], notPicture, twenty[6]});
        EXPECT_EQ(StatusText(), "Cannot open selected file");
        // The count is 2 and not 3, because the new choice also replaced the one slide left over
        // from the steps above.
        ASSERT_EQ(page->SlideCount(), 2);
        EXPECT_EQ(page->Slide(1).name, "s5.png");
        EXPECT_EQ(page->m_listImages->GetCount(), 2u);
    }
}

TEST_F(DisplayPages, OnlyTheTickedGroupsSendTheirFilesAndTheResourceFileGoesOnItsOwn)
{
    OpenDeviceMode();
    CReaderInfoDisplay* lunet = Page(kLunet);
    ASSERT_NE(lunet, nullptr);
    // No sound row selected: "Add" says so.
    Tick(lunet->m_checkSounds, true);
    // Ticking the group selects a row only if it finds the list that way; here the reply to having
    // none is wanted, before any sound is chosen.
    lunet->AddSound();
    EXPECT_EQ(StatusText(), "No selected data");

    lunet->SelectKind(ImageKind::Logo);
    lunet->AddImageFiles({Picture("logo.png", 30, 30)});
    SelectSoundRow(*lunet, 26); // "Alarm"
    lunet->AddSoundFile(Bytes("alarm.wav", 64));
    // The profile holds the index of the resource list, which also finds its control among the
    // page's lists. No file is chosen along with the kind.
    Choose(lunet->m_lists[static_cast<size_t>(lunet->Profile().nResourceList)], "Custom");

    // Both groups cleared: no images, no sounds; the resource kind still goes.
    Tick(lunet->m_checkSounds, false);
    Tick(lunet->m_checkImages, false);
    lunet->GetContainer().OnApply();
    EXPECT_TRUE(HeldImages(kLunet).empty());
    EXPECT_TRUE(HeldSounds(kLunet).empty());
    std::string resource;
    ASSERT_EQ(sim::ReadSection(kLunet, sim::kSectionResourceFile, resource), 0);
    // The Lunet sends its resource entry on the strength of the kind alone, 2 for "Custom". The
    // Kavio, Vimra and Ulvan send none until a file is chosen, as later tests show.
    EXPECT_EQ(resource.rfind("2\t", 0), 0u);

    // Ticked again, the same choices go.
    Tick(lunet->m_checkSounds, true);
    Tick(lunet->m_checkImages, true);
    // Clearing a tick holds a group back from the write but does not discard its files, so nothing
    // has to be chosen again.
    lunet->GetContainer().OnApply();
    // The logo travels in slot 0 under the name of its redrawn copy. The sound keeps its own name
    // and goes out as slot, name and size: 26, alarm.wav, 64.
    EXPECT_EQ(HeldImages(kLunet).rfind("0\tpsimg", 0), 0u) << HeldImages(kLunet);
    EXPECT_EQ(HeldSounds(kLunet).rfind("26\talarm.wav\t64\t", 0), 0u) << HeldSounds(kLunet);

    // A read of another reader: the Lunet forgets its sounds, the Kavio keeps them.
    CReaderInfoDisplay* kavio = Page(kKavio);
    ASSERT_NE(kavio, nullptr);
    Tick(kavio->m_checkSounds, true);
    SelectSoundRow(*kavio, 1);
    kavio->AddSoundFile(Bytes("ok.wav", 32));
    // On the Kavio the row is not the slot, so the slot is taken from the row's data; row 1
    // carries event 2.
    const auto kavioSlot = static_cast<int>(kavio->m_listSounds->GetItemData(1));
    ASSERT_NE(Page(kTarvo), nullptr);
    // Asks for a fresh read at the next selection. Without the flag a page that is shown again
    // stands as it was left, and the check for forgotten sounds would prove nothing. It is set
    // again before the return to the Kavio.
    TheApp().m_bSelectionLoading = 1;
    ASSERT_NE(Page(kLunet), nullptr);
    EXPECT_TRUE(lunet->Sound(26).empty());
    TheApp().m_bSelectionLoading = 1;
    ASSERT_NE(Page(kKavio), nullptr);
    EXPECT_EQ(kavio->Sound(kavioSlot).name, "ok.wav");
    EXPECT_FALSE(kavio->m_checkSounds->GetValue()) << "a read clears the groups";
}

TEST_F(DisplayPages, TheKavioSendsAResourceFileOnlyWhenOneIsChosen)
{
    // The language has to be one of the Kavio's rows, or the applies below would come with a
    // restart question that this test does not answer.
    SeedLanguages();
    OpenDeviceMode();
    CReaderInfoDisplay* kavio = Page(kKavio);
    ASSERT_NE(kavio, nullptr);
    wxChoice* kind = kavio->m_lists[static_cast<size_t>(kavio->Profile().nResourceList)];
    EXPECT_FALSE(kavio->m_btnResourceFile->IsEnabled()) << "No Change";
    Choose(kind, "Custom");
    EXPECT_TRUE(kavio->m_btnResourceFile->IsEnabled());
    std::string held;
    kavio->GetContainer().OnApply();
    // A negative result means the reader has no such section, which is a stronger statement than
    // an empty one.
    EXPECT_LT(sim::ReadSection(kKavio, sim::kSectionResourceFile, held), 0) << "no file chosen: none sent";

    kavio->UseResourceFile(Bytes("custom.rc", 77));
    EXPECT_EQ(kavio->m_editResourceFile->GetValue(), "custom.rc");
    kavio->GetContainer().OnApply();
    ASSERT_EQ(sim::ReadSection(kKavio, sim::kSectionResourceFile, held), 0);
    // The entry begins with the kind, 2 for "Custom", then the name and the size of 77 bytes.
    EXPECT_EQ(held.rfind("2\tcustom.rc\t77\t", 0), 0u) << held;
}

TEST_F(DisplayPages, TheNoticeEditorOpensForTheHeldReaderOnlyWithTheRightToChangeReaders)
{
    // The login comes before the frame opens, so the page is built with the rights of an operator
    // who may only read.
    LogInAs(ADMIN_LEVEL_CUSTOM_FIRST, "viewer", {FeatureRight(FEATURE_DEVICE, PERMISSION_READ)});
    OpenDeviceMode();
    CReaderInfoDisplay* page = Page(kKavio);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->m_btnNotice->IsEnabled());
    // The handler is called directly, past the disabled button, so that its own check of the right
    // is tested too.
    page->OpenNoticeEditor(); // nothing opens
    EXPECT_TRUE(Modals().empty());
}

TEST_F(DisplayPages, ANewcomerGivesAKavioALogoAndASoundAndFindsThemOnTheReader)
{
    SeedLanguages();
    OpenDeviceMode();
    (*frame)->SetSize(1100, 860);
    // The window is shown only when a screenshot folder is set. Otherwise the test runs with the
    // frame hidden and checks the same things.
    if (!ScreenshotFolder().empty()) {
        (*frame)->Show();
        (*frame)->m_pDeviceTree->ExpandAll();
    }
    CReaderInfoDisplay* kavio = Page(kKavio);
    ASSERT_NE(kavio, nullptr);
    EXPECT_FALSE(kavio->m_btnAddImage->IsEnabled()) << "the group starts cleared";
    Tick(kavio->m_checkImages, true);
    EXPECT_TRUE(kavio->m_btnAddImage->IsEnabled());
    kavio->SelectKind(ImageKind::Logo);
    // The picture a newcomer has at hand: a big photo of the company sign.
    wxImage sign(1600, 900);
    sign.SetRGB(wxRect(0, 0, 1600, 900), 20, 80, 160);
    sign.SetRGB(wxRect(200, 300, 1200, 300), 240, 200, 40);
    const std::string photo = dir.File("company sign.jpg");
    ASSERT_TRUE(sign.SaveFile(photo, wxBITMAP_TYPE_JPEG));
    kavio->AddImageFiles({photo});
    EXPECT_EQ(kavio->m_listImages->GetString(0), "company sign.jpg");

    Tick(kavio->m_checkSounds, true);
    // Row 1 is event 2 on the Kavio, which is the slot looked for after the write.
    SelectSoundRow(*kavio, 1); // "Success"
    EXPECT_FALSE(kavio->m_btnPlay->IsEnabled());
    kavio->AddSoundFile(Bytes("chime.wav", 2048));
    EXPECT_EQ(kavio->m_listSounds->GetItemText(1, 1), "chime.wav");
    EXPECT_TRUE(kavio->m_btnPlay->IsEnabled());
    if (!ScreenshotFolder().empty()) {
        kavio->Refresh();
        SaveScreenshot(frame->frame.get(), "display-kavio-logo-sound.png");
    }
    // One apply sends both groups, since both are ticked.
    kavio->GetContainer().OnApply();
    EXPECT_EQ(HeldImages(kKavio).rfind("0\tpsimg", 0), 0u);
    EXPECT_NE(HeldSounds(kKavio).find("2\tchime.wav\t2048\t"), std::string::npos) << "Success is event 2";

    // Another reader and back: the page reads the Kavio again.
    ASSERT_NE(Page(kLunet), nullptr);
    if (!ScreenshotFolder().empty())
        SaveScreenshot(frame->frame.get(), "display-lunet.png");
    ASSERT_NE(Page(kTarvo), nullptr);
    if (!ScreenshotFolder().empty())
        SaveScreenshot(frame->frame.get(), "display-tarvo.png");
    kavio = Page(kKavio);
    ASSERT_NE(kavio, nullptr);

    // The notice editor, for this reader.
    EXPECT_TRUE(kavio->m_btnNotice->IsEnabled());
    int editorDevice = -1;
    // The handler is registered before the editor is opened, because it has to answer from inside
    // the modal call. It uses EXPECT and plain conditions, as a fatal ASSERT cannot be used in a
    // function that returns a value. Returning the cancel id closes the editor without a change.
    ExpectModal([&](wxDialog* dialog) {
        auto* editor = dynamic_cast<CSetupNoticeDlg*>(dialog);
        EXPECT_NE(editor, nullptr);
        if (editor)
            editorDevice = editor->m_nDeviceID;
        if (editor && !ScreenshotFolder().empty())
            SaveHiddenWindowScreenshot(editor, "display-notice-editor.png");
        return static_cast<int>(wxID_CANCEL);
    });
    kavio->OpenNoticeEditor();
    EXPECT_EQ(editorDevice, static_cast<int>(kKavio));
}

TEST_F(DisplayPages, APageDeletesItsOwnPicturesWhenItGoes)
{
    OpenDeviceMode();
    CReaderInfoDisplay* tarvo = Page(kTarvo);
    ASSERT_NE(tarvo, nullptr);
    tarvo->SelectKind(ImageKind::Notice);
    tarvo->AddImageFiles({Picture("n.png", 10, 10)});
    const std::string kept = tarvo->Notice().path;

    // A second page of the same reader, gone again.
    auto* other = new CTRVReaderInfoDisplay(tarvo->GetParent(), tarvo->GetContainer());
    // This page was built by hand beside the one the container holds, so it can be destroyed alone
    // while the first lives on with its notice.
    other->SelectKind(ImageKind::Logo);
    other->AddImageFiles({Picture("l.png", 10, 10)});
    const std::string made = other->Logo().path;
    ASSERT_TRUE(std::filesystem::exists(made));
    // The destructor is what removes the picture. No apply or new choice comes in between that
    // could have deleted it.
    delete other;
    EXPECT_FALSE(std::filesystem::exists(made));
    EXPECT_TRUE(std::filesystem::exists(kept)) << "the other page's picture stays";
}

TEST_F(DisplayPages, TheVimraAndUlvanShowAStoredValueOnItsRowAndWriteTheRowBack)
{
    OpenDeviceMode();
    // What the reader holds besides each case's field: every byte set, the
    // edited fields on rows of their lists.
    auto held = [](uint32_t id) {
        // The fields that have a list get a value with a row, so in each case only the field under
        // test can fall back to another one. The remaining bytes keep the pattern. The Ulvan has
        // no voice list, so its byte 48 stays 0xD0 and must come back like that.
        ResourceConfig c{};
        for (size_t i = 0; i < sizeof c.data; ++i)
            c.data[i] = static_cast<uint8_t>(0xA0 + i);
        SetField(c, 0, 1);
        SetField(c, 4, 1);
        SetField(c, 16, 10);
        SetField(c, 20, 30);
        SetField(c, 24, 1000);
        SetField(c, 36, 1);
        SetField(c, 40, 10);
        SetField(c, 44, 1);
        if (id == kVimra)
            c.data[48] = 1;
        return c;
    };
    // One stored value, the row it is shown on and the value that goes back when the page is
    // applied without touching anything.
    struct Case {
        uint32_t id;
        const char* list;
        int offset; // 48: the voice byte
        int stored;
        const char* shown;
        int written;
    };
    // A value without a row falls back to one fixed by its list: 20 % for the volume, 20 sec for
    // the menu, 2 sec for messages and the first row for background, theme and backlight. Applying
    // then writes that row, so 2500 comes back as 2000. A volume within range is cut to its tens
    // instead, 57 to 50.
    const Case cases[] = {
        {kVimra, "Volume", 20, 57, "50 %", 50},
        {kVimra, "Volume", 20, 109, "100 %", 100},
        {kVimra, "Volume", 20, 110, "20 %", 20},
        {kVimra, "Volume", 20, -10, "20 %", 20},
        {kVimra, "Menu Timeout", 16, 0, "Infinite", 0},
        {kVimra, "Menu Timeout", 16, 15, "20 sec", 20},
        {kVimra, "Msg Timeout", 24, 500, "0.5 sec", 500},
        {kVimra, "Msg Timeout", 24, 2500, "2 sec", 2000},
        {kVimra, "Background", 4, 4, "PDF", 4},
        {kVimra, "Background", 4, 3, "Logo", 0},
        {kVimra, "Theme", 36, 4, "Custom", 4},
        {kVimra, "Theme", 36, 5, "Theme 1", 0},
        {kVimra, "Backlight Timeout", 40, 60, "60 sec", 60},
        {kVimra, "Backlight Timeout", 40, 45, "Infinite", 0},
        {kVimra, "Language", 0, 2, "Custom", 2},
        {kVimra, "Language", 0, 9, "Chinese", 0}, // written as another language: the restart question
        // Clock and voice keep the row they showed for a value with none.
        {kVimra, "Clock Display", 44, 0, "Disable", 0},
        {kVimra, "Clock Display", 44, 7, "Disable", 0},
        {kVimra, "Use Voice", 48, 0, "Disable", 0},
        {kVimra, "Use Voice", 48, 1, "Enable", 1},
        {kVimra, "Use Voice", 48, 9, "Enable", 1},
        {kUlvan, "Background", 4, 2, "Slide Show", 2},
        {kUlvan, "Background", 4, 4, "Logo", 0},
        {kUlvan, "Theme", 36, 2, "Theme 3", 2},
        {kUlvan, "Theme", 36, 3, "Theme 1", 0},
        {kUlvan, "Back Light Timeout", 40, 30, "30 sec", 30},
        {kUlvan, "Volume", 20, 100, "100 %", 100},
        {kUlvan, "Volume", 20, 120, "20 %", 20},
        {kUlvan, "Msg Timeout", 24, 5000, "5 sec", 5000},
        {kUlvan, "Language", 0, 0, "Chinese", 0},
        {kUlvan, "Clock Display", 44, 0, "Disable", 0},
    };
    // The two pages are fetched once and kept for the whole table, because the order of the cases
    // matters. Clock Display shows "Disable" for 7 only because the case with 0 ran just before,
    // and Use Voice shows "Enable" for 9 because the case with 1 did.
    CReaderInfoDisplay* vimra = Page(kVimra);
    CReaderInfoDisplay* ulvan = Page(kUlvan);
    ASSERT_TRUE(vimra && ulvan);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " " + std::to_string(c.stored) + " of " + std::to_string(c.id));
        ResourceConfig stored = held(c.id);
        // The voice setting is a single byte. Writing it as a 32-bit field would also overwrite
        // bytes 49 to 51, which are compared at the end.
        if (c.offset == 48)
            stored.data[48] = static_cast<uint8_t>(c.stored);
        else
            SetField(stored, c.offset, c.stored);
        SetReaderConfig(c.id, stored);
        CReaderInfoDisplay* page = c.id == kVimra ? vimra : ulvan;
        // The flag has to be set before each read. The result of 1 does not tell whether the
        // reader was asked, since a page shown again without a read returns it as well.
        TheApp().m_bSelectionLoading = 1;
        ASSERT_EQ(page->ReadFromDevice(c.id), 1);
        EXPECT_EQ(List(*page, c.list)->GetStringSelection(), c.shown);

        ClearModals();
        // A stored language without a row goes back as another language, 9 as 0, and the page
        // treats that as a change. The question then needs an answer, although nobody touched the
        // list.
        const bool asks = c.offset == 0 && c.written != c.stored;
        if (asks)
            ExpectMessageBox(wxID_NO);
        page->GetContainer().OnApply();
        EXPECT_EQ(MessageTexts().size(), asks ? 1u : 0u);
        const ResourceConfig written = ReaderConfig(c.id);
        EXPECT_EQ(c.offset == 48 ? written.data[48] : Field(written, c.offset), c.written);
        // What the page does not edit goes back as read; the Ulvan keeps the voice byte too.
        for (auto [from, to] : {std::pair{8, 16}, std::pair{28, 36}, std::pair{c.id == kUlvan ? 48 : 49, 52}})
            for (int at = from; at < to; ++at)
                EXPECT_EQ(written.data[at], stored.data[at]) << "byte " << at;
    }
}

TEST_F(DisplayPages, TheVimraAndUlvanSendAResourceFileOnlyWithOneChosenAndEachLeavesItsButtonByItsRule)
{
    OpenDeviceMode();
    const std::string atLimit = Bytes("lang.rc", 524288);
    const std::string over = Bytes("big.rc", 524289);
    for (uint32_t id : {kVimra, kUlvan}) {
        SCOPED_TRACE(id);
        CReaderInfoDisplay* page = Page(id);
        ASSERT_NE(page, nullptr);
        wxChoice* kind = List(*page, "Resource File");
        // After a read begun on "No Change": the Vimra's "..." is live, the Ulvan's not.
        EXPECT_EQ(kind->GetStringSelection(), "No Change");
        EXPECT_EQ(page->m_btnResourceFile->IsEnabled(), id == kVimra);
        Choose(kind, "No Change");
        EXPECT_FALSE(page->m_btnResourceFile->IsEnabled());
        Choose(kind, "English");
        EXPECT_TRUE(page->m_btnResourceFile->IsEnabled());
        // A read begun with a kind chosen leaves both live, the list back on "No Change".
        TheApp().m_bSelectionLoading = 1;
        // The file button is not reset by the read. It keeps the state from the kind chosen
        // before, while the list itself goes back to "No Change".
        ASSERT_EQ(page->ReadFromDevice(id), 1);
        EXPECT_EQ(kind->GetStringSelection(), "No Change");
        EXPECT_TRUE(page->m_btnResourceFile->IsEnabled());
        // Shown again without a read, the page stands as the operator left it.
        Choose(kind, "No Change");
        ASSERT_EQ(page->ReadFromDevice(id), 1);
        EXPECT_FALSE(page->m_btnResourceFile->IsEnabled());

        // A kind without a file sends nothing.
        Choose(kind, "English");
        // The kind alone is not enough on these two models, unlike on the Lunet.
        page->GetContainer().OnApply();
        EXPECT_FALSE(Sent(id, sim::kSectionResourceFile));

        // 512 KB goes; one byte more, or a file that is not there, is refused
        // and the choice before stays.
        page->UseResourceFile(atLimit);
        EXPECT_EQ(page->m_editResourceFile->GetValue(), "lang.rc");
        const std::pair<std::string, const char*> refusals[] = {
            {over, "The size of the selected file is bigger than 512KB"},
            {dir.File("gone.rc"), "Cannot open selected file"},
        };
        // The good file was chosen first, so a refusal that cleared the path or the text box would
        // be seen here.
        for (const auto& [path, message] : refusals) {
            (*frame)->m_pMessageDlg->m_strMessage.clear();
            page->UseResourceFile(path);
            EXPECT_EQ(StatusText(), message);
            EXPECT_EQ(page->ResourceFile().path, atLimit);
            EXPECT_EQ(page->m_editResourceFile->GetValue(), "lang.rc");
        }
        page->GetContainer().OnApply();
        std::string held;
        ASSERT_EQ(sim::ReadSection(id, sim::kSectionResourceFile, held), 0);
        // The kind is 1 for "English", followed by the file from the accepted choice and its size
        // of 524288.
        EXPECT_EQ(held.rfind("1\tlang.rc\t524288\t", 0), 0u) << held;
    }
}

TEST_F(DisplayPages, EachSoundRowCarriesItsEventsSlotAndTheWriteSendsTheFileThere)
{
    OpenDeviceMode();
    // A row of the sound list, its caption, and the slot on the reader that its file must reach.
    struct Row {
        long row;
        const char* caption;
        int slot;
    };
    // The Ulvan lists its events in an order of its own: "Error" on row 2 goes to slot 4 and
    // "Button" on row 4 to slot 1. On the Vimra the row and the slot are the same number, so only
    // the Ulvan would reveal a mix-up of the two.
    const Row ulvanRows[] = {{0, "Start", 0},  {1, "Success", 2},     {2, "Error", 4}, {3, "Question", 3},
                             {4, "Button", 1}, {5, "Detect Card", 5}, {6, "Alarm", 15}, {7, "Wait Arm", 16}};
    const Row vimraRows[] = {{0, "Start", 0}, {1, "Auth Success", 1}, {26, "Alarm", 26}, {42, "Request Card ID", 42}};
    // The span lets samples of different length share one field. The steps below pick entries 2
    // and 3 of it, so a sample needs at least four rows.
    struct Case {
        uint32_t id;
        int rows;
        std::span<const Row> sample;
    };
    const Case cases[] = {{kVimra, 43, vimraRows}, {kUlvan, 8, ulvanRows}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CReaderInfoDisplay* page = Page(c.id);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->m_listSounds->GetItemCount(), c.rows);
        if (c.id == kVimra)
            for (long row = 0; row < c.rows; ++row)
                EXPECT_EQ(page->m_listSounds->GetItemData(row), static_cast<wxUIntPtr>(row));
        for (const Row& r : c.sample) {
            EXPECT_EQ(page->m_listSounds->GetItemText(r.row, 0), r.caption);
            EXPECT_EQ(page->m_listSounds->GetItemData(r.row), static_cast<wxUIntPtr>(r.slot));
        }

        // With no row selected, a refresh selects the first and Add goes live.
        Tick(page->m_checkSounds, true);
        EXPECT_EQ(SelectedSound(*page), 0);
        // Takes the selection away from row 0: the new state is 0 and the mask names the one flag
        // to change.
        page->m_listSounds->SetItemState(0, 0, wxLIST_STATE_SELECTED);
        page->UpdateSoundButtons();
        EXPECT_FALSE(page->m_btnAddSound->IsEnabled());
        page->FillSoundList();
        EXPECT_EQ(SelectedSound(*page), 0);
        EXPECT_TRUE(page->m_btnAddSound->IsEnabled());

        for (const Row& r : c.sample) {
            SelectSoundRow(*page, r.row);
            // Name and size both carry the slot number, for example e15.wav with 115 bytes, so a
            // file that ends up in the wrong slot can be recognised.
            page->AddSoundFile(Bytes("e" + std::to_string(r.slot) + ".wav", 100 + static_cast<size_t>(r.slot)));
            EXPECT_EQ(page->m_listSounds->GetItemText(r.row, 1), "e" + std::to_string(r.slot) + ".wav");
        }
        // 512 KB is the most a sound may be.
        SelectSoundRow(*page, c.sample[2].row);
        // Replaces the sound chosen in the loop for the third sample, which is "Error" on the
        // Ulvan and "Alarm" on the Vimra. The file one byte larger is refused and must leave this
        // one in place.
        page->AddSoundFile(Bytes("long.wav", 524288));
        page->AddSoundFile(Bytes("longer.wav", 524289));
        EXPECT_EQ(StatusText(), "The size of the selected file is bigger than 512KB");
        EXPECT_EQ(page->Sound(c.sample[2].slot).name, "long.wav");
        // A sound deleted before the write does not go.
        SelectSoundRow(*page, c.sample[3].row);
        page->DeleteSound();
        EXPECT_FALSE(page->m_btnPlay->IsEnabled());
        page->GetContainer().OnApply();
        // The line break in front lets the first entry be searched like the rest. Looking for
        // "\n5\t" finds slot 5 and cannot match the end of slot 15, and the Ulvan uses both.
        const std::string held = "\n" + HeldSounds(c.id);
        for (size_t i = 0; i < c.sample.size(); ++i) {
            const Row& r = c.sample[i];
            const std::string name = i == 2 ? "long.wav" : "e" + std::to_string(r.slot) + ".wav";
            // The fourth sample was deleted and must be missing; the others must be there, the
            // third under its replacement name.
            EXPECT_EQ(held.find("\n" + std::to_string(r.slot) + "\t" + name + "\t") != std::string::npos, i != 3)
                << r.caption << " in " << held;
        }
    }
}

TEST_F(DisplayPages, TheImageBlockGoesOnlyWithItsGroupTickedAndAFileChosen)
{
    OpenDeviceMode();
    CReaderInfoDisplay* vimra = Page(kVimra);
    ASSERT_NE(vimra, nullptr);
    // Both groups ticked with nothing chosen: neither block goes.
    Tick(vimra->m_checkImages, true);
    Tick(vimra->m_checkSounds, true);
    vimra->GetContainer().OnApply();
    // Asks whether the section was ever written, since an empty text could also mean that an empty
    // block was sent.
    EXPECT_FALSE(Sent(kVimra, sim::kSectionDisplayImages));
    EXPECT_FALSE(Sent(kVimra, sim::kSectionDisplaySounds));
    // A PDF chosen with the group cleared: still none.
    vimra->SelectKind(ImageKind::Pdf);
    const std::string pdf = Bytes("visitor guide.pdf", 4096);
    vimra->AddImageFiles({pdf});
    EXPECT_EQ(vimra->PreviewFile(), "") << "no preview of a PDF";
    Tick(vimra->m_checkImages, false);
    vimra->GetContainer().OnApply();
    EXPECT_FALSE(Sent(kVimra, sim::kSectionDisplayImages));
    // Ticked: the PDF goes from where it lies, in its own slot.
    Tick(vimra->m_checkImages, true);
    vimra->GetContainer().OnApply();
    // Slot 0 is the logo, 1 the notice, and the slides begin at 2. With at most 16 slides the last
    // one takes slot 17, which puts the PDF in 18.
    EXPECT_EQ(HeldImages(kVimra).rfind("18\tvisitor guide.pdf\t4096\t", 0), 0u) << HeldImages(kVimra);
    EXPECT_EQ(vimra->Pdf().path, pdf);
}

TEST_F(DisplayPages, ANewcomerGivesAVimraALogoAndASlideShowAndAnUlvanAnEventSound)
{
    // Readers as they come out of the box.
    for (uint32_t id : {kVimra, kUlvan}) {
        // These values each have a row in their lists, and the language is one of them. The
        // applies below therefore bring no restart question, for which this test has no answer
        // ready.
        ResourceConfig config{};
        SetField(config, 0, 1);
        SetField(config, 16, 20);
        SetField(config, 20, 60);
        SetField(config, 24, 2000);
        SetField(config, 40, 30);
        SetField(config, 44, 1);
        config.data[48] = 1;
        SetReaderConfig(id, config);
    }
    OpenDeviceMode();
    (*frame)->SetSize(1280, 900);
    if (!ScreenshotFolder().empty()) {
        (*frame)->Show();
        (*frame)->m_pDeviceTree->ExpandAll();
    }

    CReaderInfoDisplay* vimra = Page(kVimra);
    ASSERT_NE(vimra, nullptr);
    Tick(vimra->m_checkImages, true);
    vimra->SelectKind(ImageKind::Logo);
    vimra->AddImageFiles({Poster("company logo.png", 900, 600, wxColour(20, 80, 160), "VARNEK")});
    vimra->SelectKind(ImageKind::Slides);
    vimra->AddImageFiles({Poster("welcome.jpg", 1200, 1800, wxColour(30, 130, 70), "Welcome"),
                          Poster("safety first.png", 800, 1200, wxColour(200, 120, 20), "Safety first"),
                          Poster("canteen.png", 600, 900, wxColour(150, 40, 60), "Canteen 12:00")});
    ASSERT_EQ(vimra->SlideCount(), 3);
    EXPECT_EQ(vimra->m_listImages->GetCount(), 3u);
    // After the adding the first slide is selected and previewed, so moving it down is possible at
    // once.
    EXPECT_EQ(vimra->m_listImages->GetSelection(), 0);
    EXPECT_EQ(vimra->PreviewFile(), vimra->Slide(0).path);
    EXPECT_TRUE(vimra->m_btnDown->IsEnabled());
    if (!ScreenshotFolder().empty()) {
        vimra->Refresh();
        SaveScreenshot(frame->frame.get(), "display-vimra-logo-slides.png");
    }
    vimra->GetContainer().OnApply();
    // A line break is put in front so that slot 0 on the first line is found by the same search as
    // the slides.
    const std::string images = "\n" + HeldImages(kVimra);
    // The logo chosen first is still there after the change to slides, so one apply sends both:
    // the logo in slot 0 and three slides in 2, 3 and 4.
    for (int slot : {0, 2, 3, 4})
        EXPECT_NE(images.find("\n" + std::to_string(slot) + "\tpsimg"), std::string::npos) << slot << images;
    EXPECT_EQ(images.find("\n1\t"), std::string::npos) << "no notice chosen";

    // The notice editor, for this reader.
    int editorDevice = -1;
    // Opening the editor blocks until it is closed, so the handler reads the device id while the
    // dialog exists and keeps it in editorDevice for the check afterwards.
    ExpectModal([&](wxDialog* dialog) {
        auto* editor = dynamic_cast<CSetupNoticeDlg*>(dialog);
        EXPECT_NE(editor, nullptr);
        if (editor)
            editorDevice = editor->m_nDeviceID;
        if (editor && !ScreenshotFolder().empty())
            SaveHiddenWindowScreenshot(editor, "display-vimra-notice-editor.png");
        return static_cast<int>(wxID_CANCEL);
    });
    vimra->OpenNoticeEditor();
    EXPECT_EQ(editorDevice, static_cast<int>(kVimra));

    CReaderInfoDisplay* ulvan = Page(kUlvan);
    ASSERT_NE(ulvan, nullptr);
    Tick(ulvan->m_checkImages, true);
    ulvan->SelectKind(ImageKind::Notice);
    ulvan->AddImageFiles({Poster("lunch notice.png", 700, 860, wxColour(90, 40, 140), "Lunch 12-13")});
    EXPECT_EQ(ulvan->m_listImages->GetString(0), "lunch notice.png");
    EXPECT_EQ(ulvan->PreviewFile(), ulvan->Notice().path);
    Tick(ulvan->m_checkSounds, true);
    // Row and slot are both 5 for this event, one of the few places where they agree on the Ulvan.
    SelectSoundRow(*ulvan, 5); // "Detect Card"
    ulvan->AddSoundFile(Bytes("card beep.wav", 3000));
    EXPECT_TRUE(ulvan->m_btnPlay->IsEnabled());
    if (!ScreenshotFolder().empty()) {
        ulvan->Refresh();
        SaveScreenshot(frame->frame.get(), "display-ulvan-notice-sound.png");
    }
    ulvan->GetContainer().OnApply();
    EXPECT_EQ(HeldSounds(kUlvan).rfind("5\tcard beep.wav\t3000\t", 0), 0u) << HeldSounds(kUlvan);
    // The text begins with slot 1, which also shows that no logo was sent ahead of the notice.
    EXPECT_EQ(HeldImages(kUlvan).rfind("1\tpsimg", 0), 0u) << HeldImages(kUlvan);
}

} // namespace

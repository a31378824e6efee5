// The Display/Sound tab of the Kavio, Lunet and Tarvo over simulated readers:
// the lists of each model, the settings record read and written back with the
// bytes a model does not edit kept, the restart question after a language
// change, the pictures redrawn to each model's screen in the private
// temporary folder, and the files that reach the reader.

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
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

constexpr uint32_t kKavio = 0x801, kLunet = 0x802, kTarvo = 0x803;

std::vector<std::string> Rows(const wxChoice* list)
{
    std::vector<std::string> rows;
    for (unsigned i = 0; i < list->GetCount(); ++i)
        rows.push_back(list->GetString(i).utf8_string());
    return rows;
}

std::string Head(const std::string& path, size_t n)
{
    std::ifstream file(path, std::ios::binary);
    std::string bytes(n, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(n));
    return bytes;
}

class DisplayPages : public DeviceWindows {
protected:
    TempDir dir;

    void SetUp() override
    {
        DeviceWindows::SetUp();
        RegisterReaderViews();
        RegisterReaderPageKinds();
        SeedDevice(kKavio, MODEL_KAVIO, "Gate", 0, false, "KVO-M");
        SeedDevice(kLunet, MODEL_LUNET, "Hall", 0, false, "LNT-M");
        SeedDevice(kTarvo, MODEL_TARVO, "Lobby", 0, false, "TRV-M");
    }
    void TearDown() override
    {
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
        CReaderInfoBasic* container = SelectDisplay(id);
        auto* page = container ? dynamic_cast<CReaderInfoDisplay*>(container->PageOfKind(kKindDisplay)) : nullptr;
        EXPECT_NE(page, nullptr);
        if (page)
            EXPECT_EQ(page->m_nDeviceID, id);
        return page;
    }
    std::string StatusText() const { return (*frame)->m_pMessageDlg->m_strMessage.utf8_string(); }
    static DeviceListItem* Device(uint32_t id) { return TheApp().FindDevice(id); }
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
        ResourceConfig config{};
        DeviceListItem item = Item(id);
        EXPECT_EQ(OSTREL_CALL(Fleet, SelectResourceConfigFromDevice, &item, &config), 0);
        return config;
    }
    static void SetReaderConfig(uint32_t id, const ResourceConfig& config)
    {
        ResourceConfig copy = config;
        DeviceListItem item = Item(id);
        ASSERT_EQ(OSTREL_CALL(Fleet, UpdateResourceConfigToDevice, &item, &copy, nullptr, nullptr, nullptr), 0);
    }
    // Readers whose language is one of their list's rows.
    static void SeedLanguages()
    {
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
        box->SetValue(on);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(on);
        box->ProcessWindowEvent(event);
    }
    static void SelectSoundRow(CReaderInfoDisplay& page, long row)
    {
        page.m_listSounds->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        page.UpdateSoundButtons();
    }
    // A small picture of the given size saved at a path of the test folder.
    std::string Picture(const std::string& name, int width, int height, wxBitmapType type = wxBITMAP_TYPE_PNG)
    {
        wxImage picture(width, height);
        picture.SetRGB(wxRect(0, 0, width, height), 200, 30, 30);
        const std::string path = dir.File(name);
        EXPECT_TRUE(picture.SaveFile(path, type));
        return path;
    }
    std::string Bytes(const std::string& name, size_t size)
    {
        const std::string path = dir.File(name);
        std::ofstream(path, std::ios::binary) << std::string(size, 'r');
        return path;
    }
    static std::string HeldImages(uint32_t id)
    {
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
};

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
    };
    auto values = [](std::span<const ChoiceEntry> table) {
        std::vector<int> v;
        for (const ChoiceEntry& e : table)
            v.push_back(e.nValue);
        return v;
    };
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
    EXPECT_EQ(FindChoiceRow(find(TarvoProfile(), "Theme")->table, 22), 21) << "Custom";
    EXPECT_STREQ(LunetProfile().soundEvents[42].pszText, "Request Card ID");
    EXPECT_EQ(KavioProfile().soundEvents[3].nValue, 3);
    EXPECT_STREQ(KavioProfile().soundEvents[3].pszText, "Question");

    const std::pair<int, int> volumes[] = {{0, 0}, {9, 0}, {45, 4}, {100, 10}, {109, 10}, {110, -1}, {120, -1}, {-1, -1}};
    for (auto [volume, row] : volumes)
        EXPECT_EQ(VolumeRow(volume), row) << volume;
}

TEST_F(DisplayPages, WritingKeepsTheBytesAModelDoesNotEditAndTheVolumeRowFallsBackOutOfRange)
{
    // Every byte of the record set; then the fields each model shows.
    ResourceConfig seeded{};
    for (size_t i = 0; i < sizeof seeded.data; ++i)
        seeded.data[i] = static_cast<uint8_t>(0xA0 + i);
    ResourceConfig kavio = seeded, lunet = seeded, tarvo = seeded;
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
    for (uint32_t id : {kKavio, kLunet}) {
        SCOPED_TRACE(id);
        CReaderInfoDisplay* page = Page(id);
        ASSERT_NE(page, nullptr);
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

        sim::Reset();
        ExpectMessageBox(wxID_YES);
        page->GetContainer().OnApply();
        ASSERT_EQ(MessageTexts().size(), 1u);
        EXPECT_EQ(MessageTexts()[0], "Restart Device to change language.\r\n\nDo you want to restart Device now?");
        EXPECT_EQ(sim::CallCount("ExecuteResetToDevice"), 1);
        ClearModals();
        page->GetContainer().OnApply();
        EXPECT_TRUE(MessageTexts().empty()) << "the next write asks nothing";
    }
    // The Tarvo has no language to change and never asks.
    CReaderInfoDisplay* tarvo = Page(kTarvo);
    ASSERT_NE(tarvo, nullptr);
    Choose(tarvo->m_lists[0], "Notice");
    ClearModals();
    tarvo->GetContainer().OnApply();
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(DisplayPages, APictureIsRedrawnToTheModelsScreenInThePrivateFolder)
{
    OpenDeviceMode();
    const std::string source = Picture("wide.png", 400, 100);
    const std::string folder = ostrel::shell::GetTempImageFolder();
    struct Case {
        uint32_t id;
        ImageKind kind;
        int width, height;
        bool jpeg;
    };
    const Case cases[] = {
        {kKavio, ImageKind::Logo, 320, 240, false},   {kKavio, ImageKind::Notice, 320, 240, false},
        {kKavio, ImageKind::Slides, 320, 240, false}, {kLunet, ImageKind::Logo, 480, 648, true},
        {kLunet, ImageKind::Notice, 480, 747, true},  {kLunet, ImageKind::Slides, 480, 747, true},
        {kTarvo, ImageKind::Logo, 800, 327, true},    {kTarvo, ImageKind::Notice, 800, 427, true},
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
        EXPECT_EQ(st.st_mode & 0077, 0u) << "the user's alone";
        wxImage drawn(chosen.path);
        ASSERT_TRUE(drawn.IsOk());
        EXPECT_EQ(drawn.GetWidth(), c.width);
        EXPECT_EQ(drawn.GetHeight(), c.height);
        EXPECT_EQ(Head(chosen.path, 2), c.jpeg ? std::string("\xFF\xD8") : std::string("\x89P"));
        const wxColour middle(drawn.GetRed(c.width / 2, c.height / 2), drawn.GetGreen(c.width / 2, c.height / 2),
                              drawn.GetBlue(c.width / 2, c.height / 2));
        EXPECT_GT(middle.Red(), 150) << "the picture stretched over the whole canvas";
        EXPECT_EQ(page->PreviewFile(), chosen.path);

        // A new choice of the same kind deletes the file it replaces.
        const std::string first = chosen.path;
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
    const std::string longPath = dir.File(std::string(240, 'p') + ".wav");
    std::ofstream(longPath) << "RIFF";
    const std::string folder = ostrel::shell::GetTempImageFolder();
    auto tempCount = [&] {
        size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            n += entry.path().filename().string().rfind("psimg", 0) == 0;
        return n;
    };

    // Slides: an unreadable picture stops the adding, the slide before it stays.
    lunet->SelectKind(ImageKind::Slides);
    const size_t before = tempCount();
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
    lunet->AddImageFiles({pdf});
    EXPECT_EQ(lunet->Pdf().path, pdf);
}

TEST_F(DisplayPages, SlidesKeepTheFirstSixteenAndDeletingSelectsItsNeighbour)
{
    OpenDeviceMode();
    CReaderInfoDisplay* kavio = Page(kKavio);
    ASSERT_NE(kavio, nullptr);
    Tick(kavio->m_checkImages, true);
    kavio->SelectKind(ImageKind::Slides);
    std::vector<wxString> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back(Picture("s" + std::to_string(i) + ".png", 8, 8));
    kavio->AddImageFiles(twenty);
    ASSERT_EQ(kavio->SlideCount(), 16);
    EXPECT_EQ(kavio->Slide(15).name, "s15.png");
    EXPECT_EQ(kavio->m_listImages->GetCount(), 16u);

    // A new show replaces the whole one before (its files deleted).
    const std::string old = kavio->Slide(0).path;
    kavio->AddImageFiles({twenty[0], twenty[1], twenty[2]});
    ASSERT_EQ(kavio->SlideCount(), 3);
    EXPECT_FALSE(std::filesystem::exists(old));

    struct Step {
        const char* name;
        int select;
        void (CReaderInfoDisplay::*action)();
        std::vector<std::string> after;
        int selected;
    };
    const Step steps[] = {
        {"down the first", 0, &CReaderInfoDisplay::MoveImageDown, {"s1.png", "s0.png", "s2.png"}, 1},
        {"up at the top does nothing", 0, &CReaderInfoDisplay::MoveImageUp, {"s1.png", "s0.png", "s2.png"}, 0},
        {"delete the last", 2, &CReaderInfoDisplay::DeleteImage, {"s1.png", "s0.png"}, 1},
        {"delete the first", 0, &CReaderInfoDisplay::DeleteImage, {"s0.png"}, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        kavio->m_listImages->SetSelection(s.select);
        kavio->SelectSlide();
        (kavio->*s.action)();
        std::vector<std::string> names;
        for (int i = 0; i < kavio->SlideCount(); ++i)
            names.push_back(kavio->Slide(i).name.utf8_string());
        EXPECT_EQ(names, s.after);
        EXPECT_EQ(kavio->m_listImages->GetSelection(), s.selected);
        EXPECT_EQ(kavio->CurrentSlide(), s.selected);
    }
}

TEST_F(DisplayPages, OnlyTheTickedGroupsSendTheirFilesAndTheResourceFileGoesOnItsOwn)
{
    OpenDeviceMode();
    CReaderInfoDisplay* lunet = Page(kLunet);
    ASSERT_NE(lunet, nullptr);
    // No sound row selected: "Add" says so.
    Tick(lunet->m_checkSounds, true);
    lunet->AddSound();
    EXPECT_EQ(StatusText(), "No selected data");

    lunet->SelectKind(ImageKind::Logo);
    lunet->AddImageFiles({Picture("logo.png", 30, 30)});
    SelectSoundRow(*lunet, 26); // "Alarm"
    lunet->AddSoundFile(Bytes("alarm.wav", 64));
    Choose(lunet->m_lists[static_cast<size_t>(lunet->Profile().nResourceList)], "Custom");

    // Both groups cleared: no images, no sounds; the resource kind still goes.
    Tick(lunet->m_checkSounds, false);
    Tick(lunet->m_checkImages, false);
    lunet->GetContainer().OnApply();
    EXPECT_TRUE(HeldImages(kLunet).empty());
    EXPECT_TRUE(HeldSounds(kLunet).empty());
    std::string resource;
    ASSERT_EQ(sim::ReadSection(kLunet, sim::kSectionResourceFile, resource), 0);
    EXPECT_EQ(resource.rfind("2\t", 0), 0u);

    // Ticked again, the same choices go.
    Tick(lunet->m_checkSounds, true);
    Tick(lunet->m_checkImages, true);
    lunet->GetContainer().OnApply();
    EXPECT_EQ(HeldImages(kLunet).rfind("0\tpsimg", 0), 0u) << HeldImages(kLunet);
    EXPECT_EQ(HeldSounds(kLunet).rfind("26\talarm.wav\t64\t", 0), 0u) << HeldSounds(kLunet);

    // A read of another reader: the Lunet forgets its sounds, the Kavio keeps them.
    CReaderInfoDisplay* kavio = Page(kKavio);
    ASSERT_NE(kavio, nullptr);
    Tick(kavio->m_checkSounds, true);
    SelectSoundRow(*kavio, 1);
    kavio->AddSoundFile(Bytes("ok.wav", 32));
    const auto kavioSlot = static_cast<int>(kavio->m_listSounds->GetItemData(1));
    ASSERT_NE(Page(kTarvo), nullptr);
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
    EXPECT_LT(sim::ReadSection(kKavio, sim::kSectionResourceFile, held), 0) << "no file chosen: none sent";

    kavio->UseResourceFile(Bytes("custom.rc", 77));
    EXPECT_EQ(kavio->m_editResourceFile->GetValue(), "custom.rc");
    kavio->GetContainer().OnApply();
    ASSERT_EQ(sim::ReadSection(kKavio, sim::kSectionResourceFile, held), 0);
    EXPECT_EQ(held.rfind("2\tcustom.rc\t77\t", 0), 0u) << held;
}

TEST_F(DisplayPages, TheNoticeEditorOpensForTheHeldReaderOnlyWithTheRightToChangeReaders)
{
    LogInAs(ADMIN_LEVEL_CUSTOM_FIRST, "viewer", {FeatureRight(FEATURE_DEVICE, PERMISSION_READ)});
    OpenDeviceMode();
    CReaderInfoDisplay* page = Page(kKavio);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->m_btnNotice->IsEnabled());
    page->OpenNoticeEditor(); // nothing opens
    EXPECT_TRUE(Modals().empty());
}

TEST_F(DisplayPages, ANewcomerGivesAKavioALogoAndASoundAndFindsThemOnTheReader)
{
    SeedLanguages();
    OpenDeviceMode();
    (*frame)->SetSize(1100, 860);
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
    SelectSoundRow(*kavio, 1); // "Success"
    EXPECT_FALSE(kavio->m_btnPlay->IsEnabled());
    kavio->AddSoundFile(Bytes("chime.wav", 2048));
    EXPECT_EQ(kavio->m_listSounds->GetItemText(1, 1), "chime.wav");
    EXPECT_TRUE(kavio->m_btnPlay->IsEnabled());
    if (!ScreenshotFolder().empty()) {
        kavio->Refresh();
        SaveScreenshot(frame->frame.get(), "display-kavio-logo-sound.png");
    }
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
    other->SelectKind(ImageKind::Logo);
    other->AddImageFiles({Picture("l.png", 10, 10)});
    const std::string made = other->Logo().path;
    ASSERT_TRUE(std::filesystem::exists(made));
    delete other;
    EXPECT_FALSE(std::filesystem::exists(made));
    EXPECT_TRUE(std::filesystem::exists(kept)) << "the other page's picture stays";
}

} // namespace

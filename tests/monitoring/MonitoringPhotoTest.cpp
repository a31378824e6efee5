// The event photo panel and the real-size window, on their own in a plain
// frame: photos fetched from the server by event index or the user's enrolled
// photo, the no-photo state, the drawing rectangles, the Vimra conversion, the
// floating popup and the real-size window's size, save and close.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/weakref.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

#include <wx/imagpng.h>

#include "app/core/ImageHeader.h"
#include "app/core/ManagerHub.h"
#include "app/records/ops/RosterOps.h"
#include "monitoring/EventPhotoPath.h"
#include "monitoring/MonitoringPhoto.h"
#include "platform/managers/store/Store.h"
#include "tests/monitoring/AlarmDialogsTesting.h"
#include "tests/support/SeedStore.h"

using namespace ostrel::test;
using ostrel::monitoring::GetEventPhotoPath;

namespace {

// Follows a photo from the store to the screen. Picture makes the bytes, StoreEvent or the user's
// record holds them, and the panel's show methods fetch them into the one file at
// GetEventPhotoPath(), which the real-size window reads as well. Since that file is shared, a
// refused photo must also remove the one shown before it. RecordingOwner notes the callbacks in
// order, and CountedPngDecodes counts how often a PNG is decoded on the way.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A picture file's bytes: the left half red, the right half blue.
std::string Picture(int width, int height, wxBitmapType type = wxBITMAP_TYPE_PNG)
{
    // wxImage can save or load a format only once its handler is registered, so this must come
    // before SaveFile.
    ostrel::monitoring::EnsurePhotoHandlers();
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width / 2, height), 220, 0, 0);
    // The blue part takes what is left of the width, so an odd width has no gap: 5 pixels give 2
    // red and 3 blue.
    image.SetRGB(wxRect(width / 2, 0, width - width / 2, height), 0, 0, 220);
    wxMemoryOutputStream out;
    EXPECT_TRUE(image.SaveFile(out, type));
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// An event in the server's log, with a photo when `photo` is not empty.
int StoreEvent(const std::string& photo, uint32_t deviceId = 5001)
{
    // The event row always says image_flag 1, even when `photo` is empty. Such an event claims a
    // photo for which no image row exists, which is the case the no-photo tests need.
    return ostrel::store::WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement event(db, "INSERT INTO event_log(event_time, event_code, user_id, device_id, image_flag)"
                                    " VALUES (1700000000, 39, 12, ?, 1)");
        event.bind(1, static_cast<int64_t>(deviceId));
        event.exec();
        // Read before the image row is inserted, because that insert can change the last row ID.
        // The value links the image to its event and is the index the tests ask for.
        const int index = static_cast<int>(db.getLastInsertRowid());
        if (!photo.empty()) {
            SQLite::Statement insert(db, "INSERT INTO event_log_image(log_index, image) VALUES (?, ?)");
            insert.bind(1, index);
            // The length is given explicitly, so zero bytes inside the picture do not cut it
            // short.
            insert.bind(2, photo.data(), static_cast<int>(photo.size()));
            insert.exec();
        }
        return index;
    });
}

// A PNG file of nothing but its header, claiming 16000 x 16000 pixels (768 MB
// once decoded).
std::string ClaimedHugePng()
{
    static const char kBytes[] = "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x3e\x80"
                                 "\x00\x00\x3e\x80\x08\x02\x00\x00\x00\xce\x1c\x48\x89\x00\x00\x00\x00\x49\x45\x4e"
                                 "\x44\xae\x42\x60\x82";
    // Leaves out the terminating zero that the compiler adds to the literal. The length cannot be
    // taken with strlen, since the data has zero bytes inside.
    return std::string(kBytes, sizeof kBytes - 1);
}

// Counts the PNG pictures decoded while it lives (it stands in for wx's PNG
// reader and decodes as that does).
class CountingPngHandler : public wxPNGHandler {
public:
    bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose, int index) override
    {
        // Counted before the decoding starts, so an attempt that fails counts as well.
        ++decoded;
        return wxPNGHandler::LoadFile(image, stream, verbose, index);
    }
    // Static because wxImage owns the handler object and deletes it on removal; the count must be
    // readable without it.
    static inline int decoded = 0;
};

// Swaps the PNG handler for the length of a scope. wxImage's handler list is shared by the whole
// process, so the destructor has to put the plain handler back for the tests that follow.
struct CountedPngDecodes {
    CountedPngDecodes()
    {
        // Comes first so that the handlers are registered before the PNG one is taken out.
        ostrel::monitoring::EnsurePhotoHandlers();
        // "PNG file" is the name wxPNGHandler gives itself. CountingPngHandler inherits it, so the
        // destructor can remove the counting handler by the same name.
        wxImage::RemoveHandler("PNG file");
        wxImage::AddHandler(new CountingPngHandler);
        // The count is static and would otherwise start with the decodes of an earlier test.
        CountingPngHandler::decoded = 0;
    }
    ~CountedPngDecodes()
    {
        wxImage::RemoveHandler("PNG file");
        wxImage::AddHandler(new wxPNGHandler);
    }
    int Count() const { return CountingPngHandler::decoded; }
};

// Each callback adds one short text to `calls`, so a test can compare both what was called and in
// which order. As a profile it knows a single event name, "Verify Success", and with
// `profileEvents` off it knows none.
struct RecordingOwner : CMonitoringPhotoOwner {
    std::vector<std::string> calls;
    bool profileEvents = true;
    void OnPhotoPanelClose() override { calls.push_back("close"); }
    void OnPhotoPanelFloating(bool floating) override { calls.push_back(floating ? "float" : "dock"); }
    void OnPhotoRealSize(bool show) override { calls.push_back(show ? "real on" : "real off"); }
    void OnRealSizeWindowClosed() override { calls.push_back("real closed"); }
    bool IsProfileEventName(const wxString& name) override { return profileEvents && name == "Verify Success"; }
};

// Builds the panel inside a page inside a frame, with `owner` as the receiver of its callbacks.
// The windows belong to their wx parents, so the raw pointers are not deleted here; destroying the
// frame takes the page and a docked panel with it.
class PhotoPanel : public AlarmDialogsTest {
protected:
    void SetUp() override
    {
        AlarmDialogsTest::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "Monitoring", wxDefaultPosition, wxSize(700, 400));
        page = new wxPanel(frame);
        panel = new CMonitoringPhoto(page, &owner);
        panel->SetSize(0, 250, 700, CMonitoringPhoto::kDockedHeight);
        frame->Show();
    }
    void TearDown() override
    {
        frame->Destroy();
        // Destroy() on a frame only schedules the deletion. Pumping the events finishes it while
        // `owner` still exists and before the base class tears down.
        PumpPending();
        AlarmDialogsTest::TearDown();
    }
    // The image flag and the index choose the source of the photo: flag 1 reads the event's photo
    // by `index`, while flag 0 can only lead to the enrolled photo of `userId`, and only for a
    // profile event.
    EventPhotoEntry Entry(int imageFlag, int index, const char* userId = "12") const
    {
        EventPhotoEntry entry;
        entry.nImageFlag = imageFlag;
        entry.strDate = "2023-11-14 22:13:20";
        entry.nDeviceID = 5001;
        entry.strDeviceName = "Front door";
        entry.strEventName = "Verify Success";
        entry.strUserID = userId;
        entry.strUserName = "Kim";
        entry.strStatus = "";
        entry.nEventIndex = index;
        return entry;
    }
    // The texts and the message exclude each other, so both helpers check that one is shown and
    // the other hidden.
    bool TextsShown() const { return panel->m_stTexts[0]->IsShown() && !panel->m_stMessage->IsShown(); }
    bool NoItemsShown() const
    {
        return panel->m_stMessage->IsShown() && panel->m_stMessage->GetLabel() == "There is no items to show." &&
               !panel->m_stTexts[0]->IsShown();
    }

    RecordingOwner owner;
    wxFrame* frame = nullptr;
    wxPanel* page = nullptr;
    CMonitoringPhoto* panel = nullptr;
};

TEST_F(PhotoPanel, ShowsAStoredEventPhotoDrawnByItsShape)
{
    struct Case {
        int width, height;
        wxRect drawn;
    };
    // Both pictures fill the height of 129. The upright one keeps its shape: 129 * 240 / 320 is
    // 96.75, drawn as 97 wide.
    const Case cases[] = {{320, 240, wxRect(10, 10, 172, 129)}, {240, 320, wxRect(38, 10, 97, 129)}};
    for (const Case& c : cases) {
        const std::string photo = Picture(c.width, c.height, wxBITMAP_TYPE_JPEG);
        // Cleared in each round, so the comparison below sees the callbacks of one photo: a single
        // "real off".
        owner.calls.clear();
        EXPECT_TRUE(panel->ShowRecordPhoto(Entry(1, StoreEvent(photo)), false));
        EXPECT_EQ(FileBytes(GetEventPhotoPath()), photo) << "the photo's bytes as stored";
        EXPECT_EQ(panel->PhotoRect(), c.drawn) << c.width << " x " << c.height;
        EXPECT_TRUE(TextsShown());
        EXPECT_EQ(panel->m_stTexts[1]->GetLabel(), "Kim");
        EXPECT_EQ(panel->m_stTexts[3]->GetLabel(), "Front door");
        EXPECT_EQ(panel->m_stTAText->GetLabel(), "");
        EXPECT_EQ(owner.calls, std::vector<std::string>{"real off"});
    }
    SaveScreenshot(frame, "photo-panel-docked.png");
}

TEST_F(PhotoPanel, AnEventWithoutPhotoShowsNoItemsAndDeletesTheOldPhoto)
{
    const int withPhoto = StoreEvent(Picture(80, 60));
    const int without = StoreEvent("");
    struct Case {
        const char* what;
        int imageFlag;
        int index;
        bool profile;
        const char* userId;
    };
    // The last two cases pass the index of an event that does have a photo. With flag 0 that index
    // must not be used, and user "0" leaves the profile without an enrolled photo to show.
    const Case cases[] = {
        {"no photo on the server", 1, without, false, "12"},
        {"an index the server does not know", 1, 99999, false, "12"},
        {"no photo taken, no profile", 0, withPhoto, false, "12"},
        {"profile, but no user", 0, withPhoto, true, "0"},
    };
    for (const Case& c : cases) {
        // A photo is shown first in each round, so that there is a file for the refused call to
        // delete. Without it the check for a missing file would hold by itself.
        ASSERT_TRUE(panel->ShowRecordPhoto(Entry(1, withPhoto), false));
        ASSERT_TRUE(std::filesystem::exists(GetEventPhotoPath()));
        EXPECT_FALSE(panel->ShowRecordPhoto(Entry(c.imageFlag, c.index, c.userId), c.profile)) << c.what;
        EXPECT_TRUE(NoItemsShown()) << c.what;
        EXPECT_FALSE(std::filesystem::exists(GetEventPhotoPath())) << c.what;
        EXPECT_TRUE(panel->PhotoRect().IsEmpty()) << c.what;
    }
    SaveScreenshot(frame, "photo-panel-no-items.png");
}

TEST_F(PhotoPanel, TheLogEntryLoaderReportsAFailedReadAndKeepsTheTextsWithoutPhoto)
{
    const int withPhoto = StoreEvent(Picture(80, 60));
    // The loader takes the texts of a list row. The fourth is the device name and the last is the
    // event index as text, from which the photo is read.
    ASSERT_TRUE(panel->ShowEntryPhoto({"1", "2023-11-14 22:13:20", "5001", "Front door", "Verify Success", "12",
                                       "Kim", "", wxString::Format("%d", withPhoto)},
                                      false));
    // A failed read: the box, and the panel shows what it showed.
    ExpectMessageBox(wxID_OK);
    // ShowRecordPhoto answers the same unknown index with the no-items message; here the read
    // counts as failed, so a box opens and the panel, its texts and the photo file stay as they
    // were.
    EXPECT_FALSE(panel->ShowEntryPhoto({"1", "d", "5001", "Back door", "Verify Success", "13", "Lee", "", "99999"},
                                       false));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Fail to receive data from server"});
    EXPECT_EQ(panel->m_stTexts[3]->GetLabel(), "Front door");
    EXPECT_TRUE(std::filesystem::exists(GetEventPhotoPath()));
    // A photo of no bytes: the texts with the no-photo picture.
    const int without = StoreEvent("");
    EXPECT_TRUE(panel->ShowEntryPhoto({"1", "d", "5001", "Back door", "Verify Success", "13", "Lee", "",
                                       wxString::Format("%d", without)},
                                      false));
    EXPECT_TRUE(TextsShown());
    EXPECT_EQ(panel->m_stTexts[3]->GetLabel(), "Back door");
    EXPECT_TRUE(panel->PhotoRect().IsEmpty());
}

TEST_F(PhotoPanel, AProfileEventShowsTheUsersEnrolledPhoto)
{
    SeedDepartment(7, 0, "Security");
    // The user's record number is 41 while the ID text is "12". The photo is stored under 41 and
    // the event entry carries "12", so the panel has to find the record from the ID.
    SeedUser(41, "12", "Kim", 7);
    const std::string photo = Picture(90, 120);
    ASSERT_GE(OSTREL_CALL(Roster, UpdateUserImageInfo, 41, reinterpret_cast<const uint8_t*>(photo.data()),
                          static_cast<int>(photo.size())),
              0);
    // Flag 0 and index 0 leave the enrolled photo as the only source. A picture of 90 x 120 has
    // the same shape as one of 240 x 320 and gives the same rectangle.
    EXPECT_TRUE(panel->ShowRecordPhoto(Entry(0, 0), true));
    EXPECT_EQ(FileBytes(GetEventPhotoPath()), photo);
    EXPECT_EQ(panel->PhotoRect(), wxRect(38, 10, 97, 129));
    // An event the profile does not name shows no items.
    owner.profileEvents = false;
    EXPECT_FALSE(panel->ShowRecordPhoto(Entry(0, 0), true));
    EXPECT_TRUE(NoItemsShown());
}

// A photo beyond what a reader's camera makes, or beyond the store's photo
// size, is refused from its header and size alone: nothing decodes it, and
// the panel shows no items.
TEST_F(PhotoPanel, APhotoBeyondAPhotosLimitsIsRefusedBeforeAnythingDecodesIt)
{
    SeedDepartment(7, 0, "Security");
    SeedUser(41, "12", "Kim", 7);
    CountedPngDecodes decodes;
    std::string oversized = Picture(64, 48);
    // One byte over the limit. The picture at the front is still whole and would decode, so only
    // the size can be the reason for refusing it.
    oversized.resize(ostrel::image::kMaxPhotoBytes + 1, '\0'); // past the picture's end
    struct Case {
        const char* what;
        std::string photo;
        bool userPhoto;
    };
    const Case cases[] = {
        {"event photo claiming 16000 x 16000", ClaimedHugePng(), false},
        {"event photo file over 512 KB", oversized, false},
        {"user photo claiming 16000 x 16000", ClaimedHugePng(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventPhotoEntry entry = Entry(c.userPhoto ? 0 : 1, 0);
        if (c.userPhoto) {
            ASSERT_GE(OSTREL_CALL(Roster, UpdateUserImageInfo, 41, reinterpret_cast<const uint8_t*>(c.photo.data()),
                                  static_cast<int>(c.photo.size())),
                      0);
        } else {
            entry.nEventIndex = StoreEvent(c.photo);
        }
        EXPECT_FALSE(panel->ShowRecordPhoto(entry, c.userPhoto));
        EXPECT_TRUE(NoItemsShown());
        EXPECT_FALSE(std::filesystem::exists(GetEventPhotoPath()));
        // Refresh marks the panel for painting and Update paints it at once, so a decode during
        // painting would show in the count.
        panel->Refresh();
        panel->Update();
        EXPECT_TRUE(panel->PhotoRect().IsEmpty());
    }
    // A Vimra reader's raw picture, and a file of such a picture planted in
    // the photo's place.
    const std::string huge = ClaimedHugePng();
    EXPECT_FALSE(ostrel::monitoring::ConvertVimraEventPhoto(huge.data(), huge.size()));
    // Writes the file directly and so goes round the checks of ShowRecordPhoto. PhotoRect and
    // Reload then have to refuse the picture themselves.
    ASSERT_TRUE(ostrel::monitoring::WriteEventPhoto(huge.data(), huge.size()));
    // Set by hand, because WriteEventPhoto does not go through the panel.
    panel->m_nImageFlag = 1;
    EXPECT_TRUE(panel->PhotoRect().IsEmpty());
    auto* real = new CMonitoringPhotoReal(page, &owner, 0);
    real->Reload();
    EXPECT_FALSE(real->m_bHasImage);
    real->Destroy();
    // Covers the whole test. Picture only encodes, so preparing the cases adds nothing to the
    // count.
    EXPECT_EQ(decodes.Count(), 0);
}

// A real photo still shows, and it is decoded once for each photo shown, not
// on every paint.
TEST_F(PhotoPanel, APhotoIsDecodedOncePerChangeNotOnEveryPaint)
{
    CountedPngDecodes decodes;
    EXPECT_TRUE(panel->ShowRecordPhoto(Entry(1, StoreEvent(Picture(640, 480))), false));
    auto* real = new CMonitoringPhotoReal(page, &owner, 0);
    // Each round paints the panel, asks for the rectangle and reloads the real-size window. All of
    // it must be served by the first decode, so the count below stays at 1 for both windows
    // together.
    for (int paint = 0; paint < 5; ++paint) {
        panel->Refresh();
        panel->Update();
        EXPECT_EQ(panel->PhotoRect(), wxRect(10, 10, 172, 129));
        real->Reload();
    }
    EXPECT_TRUE(real->m_bHasImage);
    EXPECT_EQ(real->m_stCaption->GetLabel(), "Real Size (640 x 480)");
    EXPECT_EQ(decodes.Count(), 1);
    // The next photo is decoded once more.
    EXPECT_TRUE(panel->ShowRecordPhoto(Entry(1, StoreEvent(Picture(240, 320))), false));
    panel->Refresh();
    panel->Update();
    EXPECT_EQ(panel->PhotoRect(), wxRect(38, 10, 97, 129));
    EXPECT_EQ(decodes.Count(), 2);
    real->Destroy();
}

TEST_F(PhotoPanel, AVimraPhotoIsTurnedAQuarterClockwiseOntoTheReadersCanvas)
{
    // Landscape, red left, blue right: turned clockwise, red is on top.
    const std::string raw = Picture(160, 100);
    ASSERT_TRUE(ostrel::monitoring::ConvertVimraEventPhoto(raw.data(), raw.size()));
    wxImage photo;
    ASSERT_TRUE(photo.LoadFile(wxString::FromUTF8(GetEventPhotoPath()), wxBITMAP_TYPE_JPEG));
    EXPECT_EQ(photo.GetSize(), wxSize(208, 272));
    // Both points lie on the middle column, one near the top and one near the bottom. The limits
    // are loose because JPEG does not keep 220 and 0 exactly.
    EXPECT_GT(photo.GetRed(104, 30), 150);
    EXPECT_LT(photo.GetBlue(104, 30), 80);
    EXPECT_GT(photo.GetBlue(104, 240), 150);
    // Bytes that are no picture leave no photo.
    EXPECT_FALSE(ostrel::monitoring::ConvertVimraEventPhoto("garbage", 7));
    EXPECT_FALSE(std::filesystem::exists(GetEventPhotoPath()));
}

TEST_F(PhotoPanel, FloatsAsASmallPopupAndDocksAgain)
{
    // The same call floats and docks: the first moves the panel into a new popup, the second moves
    // it back to the page and closes the popup.
    panel->OnShowPopup();
    ASSERT_NE(panel->GetPopup(), nullptr);
    EXPECT_EQ(panel->GetParent(), panel->GetPopup());
    EXPECT_EQ(panel->GetPopup()->GetClientSize(), wxSize(400, 150));
    EXPECT_TRUE(panel->m_btnShowPopup->GetValue());
    panel->ShowRecordPhoto(Entry(1, StoreEvent(Picture(320, 240))), false);
    SaveScreenshot(panel->GetPopup(), "photo-panel-floating.png");
    panel->OnShowPopup();
    EXPECT_EQ(panel->GetPopup(), nullptr);
    EXPECT_EQ(panel->GetParent(), page);
    panel->OnCloseIcon();
    // The "real off" between "float" and "dock" comes from ShowRecordPhoto, which switches the
    // real size off for the new photo.
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"float", "real off", "dock", "close"}));

    // Floating when its page goes: the popup and the real-size window go too.
    panel->OnShowPopup();
    // Weak references become null when wx deletes the window, so the test can wait for the
    // deletion without touching a dead pointer.
    wxWeakRef<wxFrame> popup(panel->GetPopup());
    wxWeakRef<wxFrame> real(new CMonitoringPhotoReal(page, &owner, 0));
    ASSERT_TRUE(popup);
    page->Destroy();
    PumpUntil([&] { return !popup && !real; }, 2000);
    EXPECT_FALSE(popup);
    EXPECT_FALSE(real);
}

TEST_F(PhotoPanel, RealSizeWindowFitsTheImageSavesItAndClosesThroughItsOwner)
{
    auto* real = new CMonitoringPhotoReal(page, &owner, 0);
    struct Case {
        int width, height;
        wxString caption;
        wxSize client;
    };
    // A width over 640 is cut, not scaled: 1000 x 300 becomes 640 x 300 with its height unchanged.
    // The client area is 25 higher than the image, so 300 gives 325 and 150 gives 175, and it is
    // at least 300 wide, as the picture of 200 shows.
    const Case cases[] = {
        {1000, 300, "Real Size (640 x 300)", wxSize(640, 325)},
        {200, 150, "Real Size (200 x 150)", wxSize(300, 175)},
    };
    for (const Case& c : cases) {
        const std::string photo = Picture(c.width, c.height, wxBITMAP_TYPE_JPEG);
        ASSERT_TRUE(ostrel::monitoring::WriteEventPhoto(photo.data(), photo.size()));
        real->Reload();
        EXPECT_EQ(real->m_stCaption->GetLabel(), c.caption);
        EXPECT_EQ(real->GetClientSize(), c.client) << c.caption;
        EXPECT_EQ(real->m_bmpImage.GetWidth(), std::min(c.width, 640));
    }
    real->Show();
    real->Raise();
    // The condition never holds, so this pumps events for the full 300 ms and the window can paint
    // before the screenshot.
    PumpUntil([&] { return false; }, 300);
    SaveScreenshot(real, "real-size.png");

    TempDir target;
    const std::string saved = target.File("copy.jpg");
    EXPECT_TRUE(real->SaveAs(wxString::FromUTF8(saved)));
    EXPECT_EQ(FileBytes(saved), FileBytes(GetEventPhotoPath()));

    // Without a file the caption falls back to 640 x 480 and SaveAs reports failure, so a caption
    // alone does not prove that a photo is loaded.
    ostrel::monitoring::DeleteEventPhoto();
    real->Reload();
    EXPECT_FALSE(real->m_bHasImage);
    EXPECT_EQ(real->m_stCaption->GetLabel(), "Real Size (640 x 480)");
    EXPECT_FALSE(real->SaveAs(wxString::FromUTF8(target.File("none.jpg"))));

    // The close icon: the owner hears it and the panel's button pops up.
    panel->OnRealSize();
    EXPECT_TRUE(panel->m_btnRealSize->GetValue());
    owner.calls.clear();
    real->OnCloseIcon();
    EXPECT_FALSE(real->IsShown());
    // RecordingOwner only notes the call, so the test passes the news on to the panel. That
    // releases the button and causes the "real off" after "real closed".
    panel->RealSizeWindowClosed();
    EXPECT_FALSE(panel->IsRealSize());
    EXPECT_FALSE(panel->m_btnRealSize->GetValue());
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"real closed", "real off"}));

    real->Destroy();
}

TEST_F(PhotoPanel, RealSizeWindowClosesItselfOutsideItsMonitoringPage)
{
    FrameHolder<> main;
    ASSERT_TRUE(main.loaded);
    // The last argument is the tab the window belongs to. It matches the tab index 1 of the case
    // in which the window stays.
    auto* real = new CMonitoringPhotoReal(page, &owner, 1);
    struct Case {
        int mode;
        int tab;
        bool stays;
    };
    const Case cases[] = {{kModeMonitoring, 1, true}, {kModeMonitoring, 0, false}, {kModeUser, 1, false}};
    for (const Case& c : cases) {
        main->m_nMode = c.mode;
        main->m_nTabIndex = c.tab;
        real->Show();
        owner.calls.clear();
        // Within half a second.
        PumpUntil([&] { return !real->IsShown(); }, 700);
        EXPECT_EQ(real->IsShown(), c.stays) << c.mode << "/" << c.tab;
        // A window that closes itself must tell its owner, and one that stays must not, so the
        // calls are empty exactly when it stays.
        EXPECT_EQ(owner.calls.empty(), c.stays);
    }
    real->Destroy();
}

} // namespace

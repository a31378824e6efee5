// The "Private Information" dialog: a chosen picture becomes a PNG photo of
// the preview's pixel size in the temporary image folder, within the size
// limit; the hidden values pass through; the basic page stores what the
// dialog hands back.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include "app/records/RecordText.h"
#include "app/records/ops/RosterOps.h"
#include "shell/TempImageFolder.h"
#include "tests/users/UserTabPagesTesting.h"
#include "users/SetupUserPhotoDlg.h"

using namespace ostrel::test;

namespace {

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

uint32_t ByteSum(const std::string& bytes)
{
    return std::accumulate(bytes.begin(), bytes.end(), uint32_t{0},
                           [](uint32_t sum, char b) { return sum + static_cast<unsigned char>(b); });
}

wxImage PngImage(const std::string& bytes)
{
    wxMemoryInputStream in(bytes.data(), bytes.size());
    wxImage image;
    EXPECT_TRUE(image.LoadFile(in, wxBITMAP_TYPE_PNG));
    return image;
}

// A picture file of that size and kind: one colour, or noise that PNG cannot shrink.
std::string Picture(const std::filesystem::path& folder, const char* name, int width, int height, bool noise = false,
                    wxBitmapType type = wxBITMAP_TYPE_PNG)
{
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), 200, 40, 40);
    if (noise) {
        std::mt19937 random(7);
        unsigned char* data = image.GetData();
        for (size_t i = 0; i < static_cast<size_t>(width) * height * 3; ++i)
            data[i] = static_cast<unsigned char>(random());
    }
    const std::string path = (folder / name).string();
    EXPECT_TRUE(image.SaveFile(path, type));
    return path;
}

class PhotoDialog : public UserTabPagesTest {
protected:
    CSetupUserPhotoDlg* dialog = nullptr;

    void TearDown() override
    {
        if (dialog)
            dialog->Destroy();
        dialog = nullptr;
        UserTabPagesTest::TearDown();
    }
    CSetupUserPhotoDlg* OpenDialog(int days = 0, int count = 0)
    {
        dialog = new CSetupUserPhotoDlg(Frame());
        dialog->m_strUserID = "4001";
        dialog->m_strName = "Ann Berg";
        dialog->m_nDisplayDays = days;
        dialog->m_nDisplayCount = count;
        dialog->m_strMessage = "Welcome back";
        dialog->OnInitDialog();
        return dialog;
    }
};

} // namespace

TEST_F(PhotoDialog, AnyPictureBecomesAPngOfThePreviewsPixelSize)
{
    Open();
    OpenDialog();
    const wxSize preview = dialog->m_sizePreview;
    ASSERT_GT(preview.x, 40);
    ASSERT_GT(preview.y, 40);
    EXPECT_EQ(preview, dialog->m_wndPreview->GetClientSize());
    const std::filesystem::path folder = folders.ProgramFolder();
    struct Case {
        const char* what;
        std::string path;
    };
    std::ofstream(folder / "notes.png") << "not a picture";
    const Case cases[] = {
        {"a large PNG", Picture(folder, "large.png", 1600, 1200)},
        {"a tiny JPEG", Picture(folder, "tiny.jpg", 3, 2, false, wxBITMAP_TYPE_JPEG)},
        {"a BMP", Picture(folder, "wide.bmp", 400, 20, false, wxBITMAP_TYPE_BMP)},
        {"a file that is no picture", (folder / "notes.png").string()},
    };
    for (const Case& c : cases) {
        dialog->UseImageFile(c.path);
        EXPECT_EQ(dialog->m_strPhotoPath, ostrel::shell::GetTempImageFolder() + "/0000004001_new.png") << c.what;
        const std::string bytes = FileBytes(dialog->m_strPhotoPath);
        EXPECT_EQ(dialog->m_nPhotoChecksum, ByteSum(bytes)) << c.what;
        const wxImage photo = PngImage(bytes);
        EXPECT_EQ(photo.GetSize(), preview) << c.what;
        EXPECT_FALSE(photo.HasAlpha()) << c.what;
        EXPECT_TRUE(dialog->m_imgPhoto.IsOk()) << c.what;
    }
    // The undecodable file gave a white photo.
    const wxImage white = PngImage(FileBytes(dialog->m_strPhotoPath));
    EXPECT_EQ(white.GetRed(0, 0), 255);
    EXPECT_EQ(white.GetBlue(preview.x - 1, preview.y - 1), 255);

    dialog->UseImageFile(cases[0].path);
    dialog->Show();
    SaveScreenshot(dialog, "user-photo.png");
}

TEST_F(PhotoDialog, APhotoAboveTheLimitIsNotTakenAndLeavesThePhotoOnShow)
{
    Open();
    OpenDialog();
    const std::filesystem::path folder = folders.ProgramFolder();
    dialog->UseImageFile(Picture(folder, "first.png", 300, 300));
    const std::string path = dialog->m_strPhotoPath;
    const std::string before = FileBytes(path);
    const uint32_t sum = dialog->m_nPhotoChecksum;
    ASSERT_FALSE(before.empty());

    // A preview this large makes a PNG of noise above 524 288 bytes.
    dialog->m_sizePreview = wxSize(500, 500);
    dialog->UseImageFile(Picture(folder, "noise.png", 500, 500, true));
    EXPECT_EQ(dialog->m_strPhotoPath, path);
    EXPECT_EQ(dialog->m_nPhotoChecksum, sum);
    EXPECT_EQ(FileBytes(path), before);
}

TEST_F(PhotoDialog, SaveHandsBackTheTablesValuesAndDeleteLeavesNoPhoto)
{
    Open();
    struct Case {
        int daysIn, countIn, daysOut, countOut;
    };
    for (const Case& c : {Case{3, 5, 0, 5}, Case{30, 4, 30, 0}, Case{7, 2, 7, 2}}) {
        OpenDialog(c.daysIn, c.countIn);
        dialog->m_strPhotoPath = "/some/photo.png";
        dialog->m_nPhotoChecksum = 99;
        dialog->OnBnClickedDelete();
        dialog->OnBnClickedSave();
        EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
        EXPECT_EQ(dialog->m_nDisplayDays, c.daysOut) << c.daysIn;
        EXPECT_EQ(dialog->m_nDisplayCount, c.countOut) << c.countIn;
        EXPECT_EQ(dialog->m_strMessage, "Welcome back");
        EXPECT_TRUE(dialog->m_strPhotoPath.empty());
        EXPECT_EQ(dialog->m_nPhotoChecksum, 0u);
        dialog->Destroy();
        dialog = nullptr;
    }
}

TEST_F(PhotoDialog, TheBasicPageStoresThePhotoAndPrivateInformationItTakesBack)
{
    PrivateInfoRecord info{};
    CopyRecordText(info.szMessage, "Welcome back");
    info.nDisplayDays = 7;
    info.nDisplayCount = 2;
    ASSERT_EQ(OSTREL_CALL(Roster, UpdateUserPrivateInfo, 10, &info), 0);
    const std::string picture = Picture(folders.ProgramFolder(), "ann.png", 640, 480);
    Open();
    Select("Ann Berg");
    ASSERT_TRUE(Page()->m_btnPrivateInfo->IsEnabled());
    ExpectModal([&](wxDialog* shown) -> int {
        auto* photo = dynamic_cast<CSetupUserPhotoDlg*>(shown);
        EXPECT_NE(photo, nullptr);
        if (!photo)
            return wxID_CANCEL;
        photo->OnInitDialog();
        EXPECT_EQ(photo->m_editName->GetValue(), "Ann Berg");
        photo->UseImageFile(picture);
        photo->OnBnClickedSave();
        return photo->GetReturnCode();
    });
    Page()->OnBnClickedPrivateInfo();

    const std::string file = FileBytes(Page()->m_strPhotoPath);
    std::vector<uint8_t> stored(kMaxUserPhotoBytes);
    int length = 0;
    ASSERT_EQ(OSTREL_CALL(Roster, SelectUserImageInfo, 10, stored.data(), kMaxUserPhotoBytes, &length), 0);
    EXPECT_EQ(std::string(stored.begin(), stored.begin() + length), file);
    PrivateInfoRecord after{};
    ASSERT_EQ(OSTREL_CALL(Roster, SelectUserPrivateInfo, 10, &after), 0);
    EXPECT_EQ(after.bPhoto, 1);
    EXPECT_EQ(after.nPhotoChecksum, ByteSum(file));
    EXPECT_EQ(after.nDisplayDays, 7);
    EXPECT_EQ(after.nDisplayCount, 2);
    EXPECT_STREQ(after.szMessage, "Welcome back");
    EXPECT_TRUE(Page()->m_imgPhoto.IsOk());

    // Cancel changes nothing.
    ExpectModal([](wxDialog*) { return wxID_CANCEL; });
    Page()->OnBnClickedPrivateInfo();
    EXPECT_EQ(OSTREL_CALL(Roster, SelectUserImageInfo, 10, stored.data(), kMaxUserPhotoBytes, &length), 0);
    EXPECT_EQ(std::string(stored.begin(), stored.begin() + length), file);
}

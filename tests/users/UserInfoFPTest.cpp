// The fingerprint page of the user pages in the main frame, over the real
// libraries and a fresh store: fingers added, deleted and saved, enrolment
// from a USB scanner (the stand-in Digent scanner serving synthetic fingers)
// and from a simulated reader, the quality threshold, encryption, the
// template formats, duress, and the verification and 1:N tests.

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/choice.h>
#include <wx/notebook.h>

#include "app/FrameServices.h"
#include "app/PalisarApp.h"
#include "app/Settings.h"
#include "app/core/ManagerHub.h"
#include "app/records/ops/BastionOps.h"
#include "app/records/ops/RosterOps.h"
#include "platform/fingers/SimulatedFinger.h"
#include "platform/managers/sim/Sim.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitPopup.h"
#include "scanner/BitmapFile.h"
#include "scanner/DigentWrapper.h"
#include "scanner/Extractor.h"
#include "shell/MainTreeCtrl.h"
#include "shell/PSListCtrl.h"
#include "shell/ScannerLibraryLayer.h"
#include "shell/TempImageFolder.h"
#include "tests/scanner/library/ScannerTesting.h"
#include "tests/users/UserViewsTesting.h"
#include "users/RescanFingerprint.h"
#include "users/UserInfoBasic.h"
#include "users/UserInfoFP.h"

using namespace ostrel::test;
using namespace ostrel::shell;

namespace {

using Template = std::vector<uint8_t>;

// Records the texts of the frame's message window, in order, and passes them on.
class RecordingServices : public IFrameServices {
public:
    // Keeps a plain pointer and does not own the wrapped services, which must outlive this object.
    // The fixture puts them back as the frame services before it destroys the recorder.
    explicit RecordingServices(IFrameServices* inner) : m_inner(inner) {}
    void ShowMessageDlg(const wxString& text, int hideAfterMs) override
    {
        // Recorded before it is passed on, so the text is in the list whatever the real window
        // does with it.
        shown.push_back(text.ToStdString());
        m_inner->ShowMessageDlg(text, hideAfterMs);
    }
    void ShowMessageDlgByID(int stringId, int hideAfterMs) override
    {
        // The id is resolved to its text, so messages shown by id and by text land in one list and
        // can be compared with the same literals.
        shown.push_back(ostrel::ui::LoadString(stringId).ToStdString());
        m_inner->ShowMessageDlgByID(stringId, hideAfterMs);
    }
    // Progress is forwarded without being recorded. Tests that compare the whole of `shown`
    // therefore see message texts and no progress steps.
    void ShowProgressDlgByID(int stringId, int percent) override { m_inner->ShowProgressDlgByID(stringId, percent); }
    void HideMessageDlgs() override { m_inner->HideMessageDlgs(); }
    void SetDeviceIcon(int nStatus, uint32_t nDeviceID) override { m_inner->SetDeviceIcon(nStatus, nDeviceID); }
    bool HasDeviceTree() const override { return m_inner->HasDeviceTree(); }
    void ReloadSelection() override { m_inner->ReloadSelection(); }
    // Lets the fixture reinstall the original services when the recorder goes away.
    IFrameServices* Inner() const { return m_inner; }
    // The last text shown.
    std::string Last() const { return shown.empty() ? std::string() : shown.back(); }
    // Grows for the life of the recorder. A test that compares the complete list has to do so
    // before a further scan adds to it; later checks use Last().
    std::vector<std::string> shown;

private:
    IFrameServices* m_inner;
};

// Reads the user's records back from the store as value copies, so they stay usable after the list
// is emptied. The check is an EXPECT because a function that returns a value cannot use the ASSERT
// macros.
std::vector<UserFingerPrintInfo> StoredFingers(int user)
{
    CObLinkedList list;
    EXPECT_GE(OSTREL_CALL(Roster, SelectUserFingerPrintInfo, user, &list), 0);
    std::vector<UserFingerPrintInfo> records;
    for (const UserFingerPrintInfo* item : list.Items<UserFingerPrintInfo>())
        records.push_back(*item);
    list.RemoveAll();
    return records;
}

// Writes records straight to the store without going through the page. A failed ASSERT returns
// from this helper but does not by itself end the calling test.
void StoreFingers(int user, const std::vector<UserFingerPrintInfo>& records)
{
    CObLinkedList list;
    for (const UserFingerPrintInfo& record : records)
        AddRecordCopy(list, record);
    ASSERT_EQ(OSTREL_CALL(Roster, UpdateUserFingerPrintInfo, user, &list), 0);
    list.RemoveAll();
}

// Reads the file unchanged, in binary. A file that cannot be opened gives an empty string, so two
// missing files would compare equal unless the caller also checks the size.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Copies one template of 384 bytes, so it can be compared by value and kept while the page changes
// its own buffers. The pointer must have that many bytes behind it.
Template Bytes(const uint8_t* tpl)
{
    return Template(tpl, tpl + 384);
}

// A finger's impression as the stand-in scanner serves it.
struct Shot {
    // Shots with the same seed are the same finger and match each other, as {7, 0} and {7, 1} do;
    // a different seed is a different finger. The impression number varies the scan of one finger.
    uint32_t seed;
    int impression;
};

class FingerprintPage : public UserViewsTest {
protected:
    scannertest::DigentSim digent;
    // Null until OpenPage has run, which is why TearDown tests it first.
    std::unique_ptr<RecordingServices> messages;

    void SetUp() override
    {
        UserViewsTest::SetUp();
        // The page is made by this factory when the frame builds its tabs, so it has to be
        // registered before OpenPage. Fp() later looks it up in the same tab slot.
        RegisterUserTabPage(CUserInfoBasic::kTabFingerprints, "Fingerprints",
                            [](wxWindow* parent) -> wxWindow* { return new CUserInfoFP(parent); });
        // The scanner library loads the Digent wrapper from the program folder.
        std::filesystem::create_symlink(BinDir() / kDigentWrapperFile, folders.ProgramFolder() / kDigentWrapperFile);
        // Starts each test with the scan images switched on; hiding them through the page's check
        // box sets this back to 0.
        TheApp().m_nAdvancedEnroll = 1;
    }
    void TearDown() override
    {
        // The order matters. The original services go back first, since the frame services would
        // otherwise point at a destroyed recorder; then the frame goes, and after it the tab
        // registration its pages came from.
        if (messages)
            SetFrameServices(messages->Inner());
        messages.reset();
        holder.reset();
        ClearUserTabPages();
        CPalisarApp& app = TheApp();
        // These settings belong to the application object and not to the page, so the values set
        // by the format, encryption and reader tests are put back here.
        app.m_nTemplateFormat = 0;
        app.m_bTemplateEncryption = 0;
        app.m_nEnrollDevice = 0;
        UserViewsTest::TearDown();
    }

    // A scanner whose captures serve these impressions in turn, again from the first after the last.
    void AttachScanner(const std::vector<Shot>& shots)
    {
        const std::filesystem::path folder = folders.ProgramFolder() / "scans";
        std::filesystem::create_directories(folder);
        std::vector<uint8_t> image(ostrel::fingers::kSimulatedFingerWidth * ostrel::fingers::kSimulatedFingerHeight);
        for (size_t i = 0; i < shots.size(); ++i) {
            ostrel::fingers::DrawSimulatedFinger(shots[i].seed, shots[i].impression, image.data());
            const std::vector<uint8_t> bmp = EncodeGreyBitmap(image.data(), ostrel::fingers::kSimulatedFingerWidth,
                                                              ostrel::fingers::kSimulatedFingerHeight);
            char name[32];
            // Two digits keep the name order equal to the shot order: "02.bmp" sorts before
            // "10.bmp", whereas "2.bmp" would sort after it.
            std::snprintf(name, sizeof name, "%02zu.bmp", i);
            std::ofstream(folder / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
        }
        ASSERT_EQ(digent.Attach("DGT200001", folder.c_str(), 0), 0);
    }
    // The frame, with the scanner library when a scanner is wanted.
    void OpenPage(bool withScanner, int user = 10)
    {
        // Without a layer the page has no USB scanner to offer, so a test that wants to scan must
        // have called UseDevice first.
        holder = std::make_unique<FrameHolder<>>(withScanner ? ScannerLibraryLayer() : nullptr);
        ASSERT_TRUE(holder->loaded);
        // Installed once the frame is up, around whatever services are current then. Messages from
        // loading the frame are not recorded, but those from ShowUser onwards are.
        messages = std::make_unique<RecordingServices>(GetFrameServices());
        SetFrameServices(messages.get());
        ShowUser(user);
        ASSERT_NE(Fp(), nullptr);
        // Both values live on the page object, so they are set again for the new page each time a
        // frame is opened.
        Fp()->m_nLiftWaitMs = 2000;
        Fp()->m_nDevicePauseMs = 0;
    }
    CUserInfoBasic* Basic() const { return dynamic_cast<CUserInfoBasic*>(Frame()->GetView(kPageUserBasic)); }
    CUserInfoFP* Fp() const
    {
        // Yields null when the basic page or its tab is missing or of another type, which OpenPage
        // turns into a test failure.
        return Basic() ? dynamic_cast<CUserInfoFP*>(Basic()->m_pTabPages[CUserInfoBasic::kTabFingerprints]) : nullptr;
    }
    // Shows the user on the basic page with the Fingerprints tab, read again from the server.
    void ShowUser(int user)
    {
        // Maps the ids 10 and 11 to their names in the tree; any other id selects Cy Holm.
        const char* name = user == 10 ? "Ann Berg" : user == 11 ? "Bo Lind" : "Cy Holm";
        CPSMainTreeCtrl* tree = Frame()->m_pUserTree;
        const wxTreeItemId item = FindItemByText(*tree, name);
        ASSERT_TRUE(item.IsOk()) << name;
        TheApp().m_bSelectionLoading = 1;
        // Selecting the item that is already selected would be no change and load nothing, so the
        // reload then goes directly to LoadUser. This is the path taken when a test shows user 10
        // twice in a row.
        if (tree->GetSelection() == item)
            Basic()->LoadUser(user);
        else
            tree->SelectItem(item);
        // Runs the events the selection left in the queue while the loading flag is still 1, and
        // before the page index is checked.
        PumpPending();
        TheApp().m_bSelectionLoading = 0;
        ASSERT_EQ(Frame()->m_nPageIndex, kPageUserBasic);
    }
    // The next lift of the finger: the scanner sees an empty sensor once, and
    // the wait popup runs its turns until it has.
    void ExpectLiftedFinger()
    {
        // The queue covers one enrolment: a finger for the first scan, then one empty sensor for
        // the lift. Once it is used up the sensor reads as touched again, so the second scan finds
        // its finger.
        digent.Queue(0, kDigentSimFinger, 1);
        digent.Queue(0, kDigentSimNoFinger, 1);
        ExpectModal([](wxDialog* dialog) {
            auto* popup = dynamic_cast<ostrel::ui::CWaitPopup*>(dialog);
            // A wrong dialog is reported here and then cancelled, because the handler has to
            // return a result and must not use the null pointer.
            EXPECT_NE(popup, nullptr);
            if (!popup)
                return static_cast<int>(wxID_CANCEL);
            int outcome;
            // Poll gives 0 while the popup is still waiting. The first other value ends the loop
            // and becomes the result of the dialog.
            while ((outcome = popup->Poll()) == 0)
                wxMilliSleep(5);
            return outcome;
        });
    }
    // Enrols the current finger from the scanner; the message it ends with.
    std::string ScanWithScanner()
    {
        // The answer to the popup is set up before the click, because OnBnClickedScan runs the
        // whole enrolment, popup included, and returns when it is over.
        ExpectLiftedFinger();
        Fp()->OnBnClickedScan();
        return messages->Last();
    }
    // Adds a finger and enrols it from reader 500 with finger `seed` on its sensor.
    void EnrolFromReader(uint32_t seed)
    {
        // AddFinger leaves the new line as the current one, so the scan that follows fills that
        // line and not an earlier finger.
        ostrel::sim::PlaceFinger(500, seed);
        Fp()->AddFinger();
        Fp()->OnBnClickedScan();
        EXPECT_EQ(messages->Last(), "Fingerprint Scan Success");
    }
    void SetThreshold(int quality)
    {
        wxChoice* list = Fp()->m_comboEnrollQuality;
        // Appending first allows a value the list does not offer, such as one point above a
        // measured quality. In wxWidgets SetSelection sends no event, so where a page handler has
        // to run the tests call it themselves.
        list->SetSelection(list->Append(wxString::Format("%d", quality)));
    }
    // Counts fingers, not records: each enrolled finger is one line here and two records in the
    // store.
    size_t Lines() const { return Fp()->m_listFingers->GetItemCount(); }
};

} // namespace

TEST_F(FingerprintPage, UserWithoutFingersHasNothingToTestAndAddsAtMostTenFingers)
{
    // Neither a scanner nor a reader is set up here, so every way of scanning is closed.
    OpenPage(false);
    CUserInfoFP* page = Fp();
    EXPECT_EQ(Lines(), 0u);
    EXPECT_FALSE(page->m_btnScan->IsEnabled());
    EXPECT_FALSE(page->m_btnVerificationTest->IsEnabled());
    EXPECT_FALSE(page->m_btnIdentifyTest->IsEnabled());
    EXPECT_FALSE(page->m_chkDuress->IsEnabled());
    EXPECT_EQ(page->m_comboSecurityLevel->GetStringSelection(), "Device Default");
    EXPECT_EQ(page->m_comboEnrollQuality->GetStringSelection(), "40");

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(page->AddFinger(), i);
    // The refusal returns 10, the index an eleventh line would have had, so the result alone does
    // not reveal it. The line count checked next shows that nothing was added.
    EXPECT_EQ(page->AddFinger(), 10) << "the eleventh finger is refused";
    ASSERT_EQ(Lines(), 10u);
    EXPECT_EQ(page->m_listFingers->GetString(9), "10th Finger");
    EXPECT_EQ(page->m_listFingers->GetItemData(9), CUserInfoFP::kImageNotEnrolled);
    // Nothing to scan with: Scan stays disabled and says why.
    EXPECT_FALSE(page->m_btnScan->IsEnabled());
    EXPECT_EQ(page->m_btnScan->GetToolTipText(), "No USB scanner or reader to scan with");

    // Fingers added and never enrolled are dropped when saving.
    page->SaveFingerprints(10);
    EXPECT_EQ(Lines(), 0u);
    EXPECT_TRUE(StoredFingers(10).empty());
}

TEST_F(FingerprintPage, ScannerEnrolmentStoresBothScansAndVerificationNamesTheMatchingFinger)
{
    // The shots are used up in order: the two impressions of 7 enrol the first finger, {9, 0} and
    // {9, 1} the second, and {9, 2} is the fresh scan for the verification.
    AttachScanner({{7, 0}, {7, 1}, {9, 0}, {9, 1}, {9, 2}});
    OpenPage(true);
    CUserInfoFP* page = Fp();
    ASSERT_EQ(page->m_comboEnrollDevice->GetString(0), "USB scanner");

    page->AddFinger();
    EXPECT_EQ(ScanWithScanner(), "Fingerprint Scan Success");
    // Compared as a whole before the second enrolment adds to it. The request to remove the finger
    // has to come between the two prompts.
    EXPECT_EQ(messages->shown, (std::vector<std::string>{"Place a finger on USB scanner", "Remove finger",
                                                         "Place a finger again on USB scanner",
                                                         "Fingerprint Scan Success"}));
    EXPECT_EQ(page->m_listFingers->GetItemData(0), CUserInfoFP::kImageEnrolled);
    EXPECT_FALSE(page->m_strQuality[0].empty());
    EXPECT_FALSE(page->m_strQuality[1].empty());
    // The scan images in the console's private folder.
    for (int scan = 0; scan < 2; ++scan) {
        struct stat st {};
        ASSERT_EQ(stat(CUserInfoFP::ScanImagePath(scan).c_str(), &st), 0) << scan;
        // Searching backwards from position 0 makes rfind a test for a prefix: it gives 0 if the
        // path starts with that text and npos otherwise.
        EXPECT_EQ(CUserInfoFP::ScanImagePath(scan).rfind(GetTempImageFolder() + "/template_", 0), 0u);
    }

    page->AddFinger();
    // The level is set for the new finger before it is scanned and has to survive the enrolment.
    // Entry 3 is saved as 263, which is 260 + 3, while the first finger keeps the default 260.
    page->m_comboSecurityLevel->SetSelection(3);
    page->OnCbnSelchangeSecurityLevel();
    EXPECT_EQ(ScanWithScanner(), "Fingerprint Scan Success");
    // A scan image is saved where the operator chooses (the save dialog), byte for byte.
    const std::string target = (folders.ProgramFolder() / "second scan.bmp").string();
    ExpectModal([&](wxDialog* dialog) {
        auto* save = dynamic_cast<wxFileDialog*>(dialog);
        EXPECT_NE(save, nullptr);
        if (!save)
            return static_cast<int>(wxID_CANCEL);
        return static_cast<int>(wxID_CANCEL);
    });
    page->OnBnClickedSaveImage2();
    EXPECT_FALSE(std::filesystem::exists(target)) << "cancelled";
    // Copies without a dialog. The scan number counts from 0, so 1 is the second image, the one
    // the second save button stands for.
    ASSERT_TRUE(page->SaveScanImageTo(1, target));
    EXPECT_EQ(FileBytes(target), FileBytes(CUserInfoFP::ScanImagePath(1)));
    // The pixels alone are 280 x 320 = 89600 bytes, so a larger file also holds the bitmap's
    // headers. The check also rules out that two unreadable files passed as equal.
    EXPECT_GT(FileBytes(target).size(), 280u * 320u);

    page->OnBnClickedVerificationTest();
    EXPECT_EQ(messages->Last(), "Match Success with 2nd Finger");
    // Runs when a screenshot folder is configured; the checks that follow do not depend on it.
    if (!ScreenshotFolder().empty()) {
        Frame()->HideMessageDlgs();
        Frame()->Show();
        SaveScreenshot(Frame(), "fingerprint_page.png");
    }

    page->SaveFingerprints(10);
    const std::vector<UserFingerPrintInfo> stored = StoredFingers(10);
    ASSERT_EQ(stored.size(), 4u);
    for (size_t i = 0; i < stored.size(); ++i) {
        const UserFingerPrintInfo& record = stored[i];
        // Two records in a row belong to one finger: indexes 0 and 1 give finger 1, indexes 2 and
        // 3 give finger 2. The remainder i % 2 is the template number within the pair.
        const int finger = static_cast<int>(i / 2) + 1;
        EXPECT_EQ(record.nFinger, finger) << i;
        EXPECT_EQ(record.nTemplateNo, static_cast<int>(i % 2)) << i;
        // The device counts its fingers from another start, so fingers 1 and 2 are stored with the
        // device indexes 6 and 7.
        EXPECT_EQ(record.nDeviceFinger, finger + 5) << i;
        EXPECT_EQ(record.nChecksum, TemplateChecksum(record.bTemplate)) << i;
        EXPECT_EQ(record.bEncrypted, 0) << i;
        EXPECT_EQ(record.nSecurityLevel, finger == 2 ? 263 : 260) << i;
        EXPECT_FALSE(IsEmptyRecord(record)) << i;
    }
    EXPECT_NE(Bytes(stored[0].bTemplate), Bytes(stored[1].bTemplate)) << "the two scans, not one twice";
    // Shown again as the server holds them.
    ShowUser(10);
    EXPECT_EQ(Lines(), 2u);
    // After a reload the first finger is the current one, so its first template is what the page
    // displays.
    EXPECT_EQ(Bytes(page->m_DisplayTemplate[0].data()), Bytes(stored[0].bTemplate));
}

TEST_F(FingerprintPage, TwoDifferentFingersStoreNothingAndARefusedReEnrolmentKeepsTheStoredFinger)
{
    // {7, 0} and {7, 1} make the stored finger. The re-enrolment then takes {7, 2} and {8, 0}, two
    // different fingers, which is what gets it refused.
    AttachScanner({{7, 0}, {7, 1}, {7, 2}, {8, 0}, {7, 3}});
    OpenPage(true);
    CUserInfoFP* page = Fp();
    page->AddFinger();
    ASSERT_EQ(ScanWithScanner(), "Fingerprint Scan Success");
    page->SaveFingerprints(10);
    const std::vector<UserFingerPrintInfo> before = StoredFingers(10);
    ASSERT_EQ(before.size(), 2u);

    // Re-enrolment: the second scan is another finger.
    ShowUser(10);
    // No AddFinger is needed: the reload made the stored finger current, so this scan tries to
    // replace it.
    EXPECT_EQ(ScanWithScanner(), "Two fingerprints mismatched");
    EXPECT_EQ(Bytes(page->m_DisplayTemplate[0].data()), Bytes(before[0].bTemplate)) << "the page shows the stored finger";
    EXPECT_FALSE(std::filesystem::exists(CUserInfoFP::ScanImagePath(0))) << "its scan images are gone";
    // Saving after the refusal must write the old templates back unchanged, so neither of the two
    // mismatched scans may have stayed in the page's records.
    page->SaveFingerprints(10);
    const std::vector<UserFingerPrintInfo> after = StoredFingers(10);
    ASSERT_EQ(after.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(Bytes(after[i].bTemplate), Bytes(before[i].bTemplate)) << i;

    // A first enrolment of two different fingers stores nothing.
    page->AddFinger();
    digent.Queue(0, kDigentSimFinger, 1); // 7, 3 then 7, 0 again: a fresh cycle
    ExpectLiftedFinger();
    page->OnBnClickedScan();
    ClearModals();
    // SaveFingerprints is not called after this scan, so the count shows that scanning by itself
    // writes nothing to the store.
    EXPECT_EQ(StoredFingers(10).size(), 2u);
}

TEST_F(FingerprintPage, QualityBelowTheThresholdIsRefusedAndTheThresholdItselfPasses)
{
    AttachScanner({{11, 0}, {11, 1}});
    OpenPage(true);
    CUserInfoFP* page = Fp();
    page->AddFinger();
    // Lower than the default of 40, so that this enrolment passes and supplies the two measured
    // qualities from which the later thresholds are derived.
    SetThreshold(20);
    ASSERT_EQ(ScanWithScanner(), "Fingerprint Scan Success");
    const int first = wxAtoi(page->m_strQuality[0]);
    const int second = wxAtoi(page->m_strQuality[1]);
    // wxAtoi gives 0 for text that is not a number, so this also catches a quality that was not
    // filled in.
    ASSERT_GT(first, 0);
    const std::vector<UserFingerPrintInfo> records(page->m_records);

    // The next capture is the first impression again: one point short of it is refused.
    SetThreshold(first + 1);
    digent.Queue(0, kDigentSimFinger, 1);
    page->OnBnClickedScan();
    EXPECT_EQ(messages->Last(), "Too low quality");
    EXPECT_EQ(Bytes(page->m_records[0].bTemplate), Bytes(records[0].bTemplate)) << "the finger keeps its templates";

    // The second impression comes next, then the first: the lower of the two passes.
    SetThreshold(std::min(first, second));
    EXPECT_EQ(ScanWithScanner(), "Fingerprint Scan Success");
}

TEST_F(FingerprintPage, WithEncryptionTheRecordsHoldEncipheredBytesAndThePageTheDecipheredMinutiae)
{
    CPalisarApp& app = TheApp();
    // Fills the working and the saved key with the same 32 bytes, 0x30 to 0x4F. The test later
    // deciphers with the saved one, so the two must agree.
    for (int i = 0; i < 32; ++i)
        app.m_WorkKeyA[i] = app.m_SavedKeyA[i] = static_cast<uint8_t>(0x30 + i);
    app.m_nDataKeyState = CPalisarApp::kDataKeyStored;
    app.m_bTemplateEncryption = app.m_bTemplateEncryptionSaved = 1;
    AttachScanner({{7, 0}, {7, 1}});
    OpenPage(true);
    CUserInfoFP* page = Fp();
    page->AddFinger();
    ASSERT_EQ(ScanWithScanner(), "Fingerprint Scan Success");
    // Copied before saving, as the plain reference for both the stored records and the reloaded
    // page.
    const Template shown[2] = {Bytes(page->m_DisplayTemplate[0].data()), Bytes(page->m_DisplayTemplate[1].data())};
    page->SaveFingerprints(10);

    const std::vector<UserFingerPrintInfo> stored = StoredFingers(10);
    ASSERT_EQ(stored.size(), 2u);
    // The key has to be set before SetDecryptTemplate is called, since that call takes the
    // template alone.
    ASSERT_EQ(OSTREL_CALL(Bastion, SetKey, app.m_SavedKeyA), 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(stored[i].bEncrypted, 1) << i;
        EXPECT_EQ(stored[i].nChecksum, TemplateChecksum(stored[i].bTemplate)) << "of the enciphered bytes " << i;
        EXPECT_NE(Bytes(stored[i].bTemplate), shown[i]) << i;
        uint8_t plain[384];
        // SetDecryptTemplate works in place, so it gets a copy and the stored record keeps its
        // enciphered bytes.
        std::memcpy(plain, stored[i].bTemplate, sizeof plain);
        ASSERT_EQ(OSTREL_CALL(Bastion, SetDecryptTemplate, plain), 0);
        EXPECT_EQ(Bytes(plain), shown[i]) << i;
    }
    EXPECT_NE(shown[0], shown[1]) << "each record its own scan";
    // Loaded again, the page shows the deciphered templates.
    ShowUser(11);
    ShowUser(10);
    EXPECT_EQ(Bytes(page->m_DisplayTemplate[0].data()), shown[0]);
    EXPECT_EQ(Bytes(page->m_DisplayTemplate[1].data()), shown[1]);
    // TearDown resets m_bTemplateEncryption but not this saved flag, so the test clears it itself.
    app.m_bTemplateEncryptionSaved = 0;
}

TEST_F(FingerprintPage, EveryTemplateFormatIsEnrolledAsItsOwnRecordAndVerified)
{
    struct Case {
        int option;
        TemplateKind kind;
    };
    for (const Case& c : {Case{0, TemplateKind::Own}, Case{1, TemplateKind::Iso}, Case{2, TemplateKind::Ansi}}) {
        SCOPED_TRACE(c.option);
        // Set before the frame is opened, so the page works with this format from the start.
        TheApp().m_nTemplateFormat = c.option;
        // Each round starts with a reset scanner and an empty folder, so that its first capture is
        // {7, 0} again: two shots for the enrolment and the third for the verification.
        digent.Reset();
        std::filesystem::remove_all(folders.ProgramFolder() / "scans");
        AttachScanner({{7, 0}, {7, 1}, {7, 2}});
        OpenPage(true);
        CUserInfoFP* page = Fp();
        page->AddFinger();
        ASSERT_EQ(ScanWithScanner(), "Fingerprint Scan Success");
        for (const auto& tpl : page->m_DisplayTemplate) {
            EXPECT_FALSE(IsEmptyTemplate(tpl.data()));
            EXPECT_EQ(ClassifyTemplate(tpl.data()), c.kind);
        }
        page->OnBnClickedVerificationTest();
        EXPECT_EQ(messages->Last(), "Match Success with 1st Finger");
        // The same order as in TearDown. Without it, OpenPage in the next round would build the
        // new frame while the old one still existed, because the old holder is released after the
        // new one is made.
        SetFrameServices(messages->Inner());
        messages.reset();
        holder.reset();
    }
}

TEST_F(FingerprintPage, ReaderEnrolmentScansTwiceReadsTheImagesAndSwitchesTheReaderBackOn)
{
    // With no USB scanner, reader 500 is the one entry in the list of sources. The finger placed
    // on it stays there, so both scans of an enrolment read the same finger.
    UseDevice(500);
    ostrel::sim::PlaceFinger(500, 77);
    OpenPage(false);
    CUserInfoFP* page = Fp();
    ASSERT_EQ(page->m_comboEnrollDevice->GetCount(), 1u);
    EXPECT_EQ(page->m_comboEnrollDevice->GetString(0), "500");
    // The chosen source is the console's setting, in memory and in the settings file.
    page->OnCbnSelchangeEnrollDevice();
    EXPECT_EQ(TheApp().m_nEnrollDevice, 500);
    EXPECT_EQ(ReadIniString(ini::kFP, "EnrollDevice"), "500");
    page->AddFinger();
    page->OnBnClickedScan();
    EXPECT_EQ(messages->shown, (std::vector<std::string>{"Place a finger on Device", "Remove finger",
                                                         "Place a finger again on device",
                                                         "Fingerprint Scan Success"}));
    // Scanning takes the reader out of normal operation for a while; the value 1 shows that its
    // control is on again afterwards.
    EXPECT_EQ(ostrel::sim::GetControl(500), 1);
    EXPECT_FALSE(page->m_strQuality[1].empty());
    std::vector<uint8_t> pixels(CUserInfoFP::kDeviceImageBytes);
    int width = 0;
    int height = 0;
    EXPECT_EQ(ReadBitmapFile(CUserInfoFP::ScanImagePath(1).c_str(), &width, &height, pixels.data(), pixels.size()), 1);
    EXPECT_EQ(width, 280);
    // Kept to tell later whether the retried enrolment really put new templates in place.
    const Template enrolled = Bytes(page->m_records[0].bTemplate);

    // A failed scan asks Retry or Cancel with the reader's error: Retry scans
    // again; Cancel says "Canceled" and leaves the finger as it was. Either
    // way the reader's control is switched back on.
    struct Case {
        int answer; // the box's Retry is its OK
        const char* last;
    };
    for (const Case& c : {Case{wxID_OK, "Fingerprint Scan Success"}, Case{wxID_CANCEL, "Canceled"}}) {
        // Drops the texts of the previous round, so that exactly one message is counted for this
        // one.
        ClearModals();
        // The failure applies to one call on reader 500. After Retry the next scan therefore
        // succeeds without a second box.
        ostrel::sim::FailNext("GetScanTemplateFromDevice", -201, 1, 500);
        ExpectMessageBox(c.answer);
        page->OnBnClickedScan();
        EXPECT_EQ(messages->Last(), c.last);
        ASSERT_EQ(MessageTexts().size(), 1u);
        // Checks the start of the text; what follows the line break is the reader's error and is
        // not compared.
        EXPECT_EQ(MessageTexts()[0].rfind("Fingerprint Scan Fail\n", 0), 0u) << MessageTexts()[0];
        EXPECT_EQ(ostrel::sim::GetControl(500), 1) << c.last;
    }
    EXPECT_NE(Bytes(page->m_records[0].bTemplate), enrolled) << "the retried enrolment replaced it";
    EXPECT_FALSE(IsEmptyRecord(page->m_records[0])) << "the cancelled one kept it";
}

TEST_F(FingerprintPage, DeletingTheSecondOfThreeFingersMakesTheThirdTheSecondWithItsDeviceIndex)
{
    std::vector<UserFingerPrintInfo> records;
    for (int finger = 1; finger <= 3; ++finger)
        for (int templateNo = 0; templateNo < 2; ++templateNo) {
            UserFingerPrintInfo record = EmptyFingerRecord(finger, templateNo);
            // The fill byte tells where a template came from: finger 2 has 0x20 and 0x21, finger 3
            // has 0x30 and 0x31. The checksum is taken after the fill, because it covers these
            // bytes.
            std::memset(record.bTemplate, 0x10 * finger + templateNo, sizeof record.bTemplate);
            record.nChecksum = TemplateChecksum(record.bTemplate);
            record.nDeviceFinger = DeviceFingerIndex(finger);
            record.nSecurityLevel = kSecurityLevelDeviceDefault;
            records.push_back(record);
        }
    // Stored before the page opens, since the page reads the fingers when it shows the user.
    StoreFingers(10, records);
    OpenPage(false);
    CUserInfoFP* page = Fp();
    ASSERT_EQ(Lines(), 3u);
    page->m_listFingers->SetSelection(1);
    page->OnLbnSelchangeFingerList();
    EXPECT_EQ(page->m_DisplayTemplate[0][0], 0x20);
    page->DeleteFinger();
    ASSERT_EQ(Lines(), 2u);
    EXPECT_EQ(page->m_listFingers->GetString(1), "2nd Finger");
    page->SaveFingerprints(10);
    const std::vector<UserFingerPrintInfo> stored = StoredFingers(10);
    ASSERT_EQ(stored.size(), 4u);
    // The first record of the new second finger: its number is 2 and its device index 2 + 5 = 7,
    // yet its bytes are still 0x30 from the former third finger. Renumbering leaves the templates
    // alone.
    EXPECT_EQ(stored[2].nFinger, 2);
    EXPECT_EQ(stored[2].nDeviceFinger, 7);
    EXPECT_EQ(stored[2].bTemplate[0], 0x30);
    EXPECT_EQ(stored[3].bTemplate[0], 0x31);
}

TEST_F(FingerprintPage, OnlyOneFingerCanBeTheDuressFingerAndASingleFingerNone)
{
    UseDevice(500);
    OpenPage(false);
    CUserInfoFP* page = Fp();
    EnrolFromReader(77);
    page->m_chkDuress->SetValue(true);
    page->OnBnClickedDuress();
    // With a single finger the handler takes the tick back, so the box does not show a choice that
    // was refused.
    EXPECT_FALSE(page->m_chkDuress->GetValue());
    EXPECT_EQ(messages->Last(), "Cannot select duress finger");

    EnrolFromReader(78);
    // Marks the first finger and then the second. The second mark has to clear the first, which
    // leaves the flags 0, 0, 1, 1 over the two records of each finger.
    for (int line : {0, 1}) {
        page->m_listFingers->SetSelection(line);
        page->OnLbnSelchangeFingerList();
        page->m_chkDuress->SetValue(true);
        page->OnBnClickedDuress();
    }
    page->SaveFingerprints(10);
    std::vector<int> duress;
    for (const UserFingerPrintInfo& record : StoredFingers(10))
        duress.push_back(record.bDuress);
    EXPECT_EQ(duress, (std::vector<int>{0, 0, 1, 1}));

    // Down to the duress finger alone, saving clears its flag.
    page->m_listFingers->SetSelection(0);
    page->OnLbnSelchangeFingerList();
    page->DeleteFinger();
    // Deleting the other finger leaves the flag set on the page. It is the save that follows which
    // clears it, as a sole finger cannot be the duress finger.
    ASSERT_EQ(page->m_records[0].bDuress, 1);
    page->SaveFingerprints(10);
    for (const UserFingerPrintInfo& record : StoredFingers(10))
        EXPECT_EQ(record.bDuress, 0);
}

TEST_F(FingerprintPage, OneToNTestAcceptsTheUsersFingerAndOffersARescanWhenTheServerRefusesIt)
{
    UseDevice(500);
    OpenPage(false);
    CUserInfoFP* page = Fp();
    // A finger added and not yet enrolled matches nothing.
    ostrel::sim::PlaceFinger(500, 77);
    page->AddFinger();
    page->OnBnClickedVerificationTest();
    EXPECT_EQ(messages->Last(), "Match Fail");
    // Enrols the line that was added above and just failed to match, so one finger results and not
    // two.
    page->OnBnClickedScan();
    EXPECT_EQ(messages->Last(), "Fingerprint Scan Success");
    // The records have to be in the store for the 1:N test, and they are copied to the other user
    // further down.
    page->SaveFingerprints(10);
    ASSERT_EQ(StoredFingers(10).size(), 2u);

    ExpectMessageBox();
    page->OnBnClickedIdentifyTest();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Valid Fingerprint"});

    // Another finger: retried once, then given up.
    ClearModals();
    ostrel::sim::PlaceFinger(500, 78);
    // Two answers are queued because the wrong finger stays on the sensor: Retry brings the same
    // message again, and Cancel ends the test.
    ExpectMessageBox(wxID_OK); // Retry
    ExpectMessageBox(wxID_CANCEL);
    page->OnBnClickedIdentifyTest();
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{
                                  "Two fingerprints mismatched. Retry test with a correct finger.",
                                  "Two fingerprints mismatched. Retry test with a correct finger."}));

    // Bo holds the same finger: the server refuses it for Ann; Delete removes
    // the finger and saves at once.
    ClearModals();
    StoreFingers(11, StoredFingers(10));
    ostrel::sim::PlaceFinger(500, 77);
    ExpectModal([](wxDialog* dialog) {
        auto* rescan = dynamic_cast<CRescanFingerprint*>(dialog);
        EXPECT_NE(rescan, nullptr);
        if (!rescan)
            return static_cast<int>(wxID_CANCEL);
        // The dialog opens with Cancel as its result, so closing it without a choice does not
        // delete the finger.
        EXPECT_EQ(rescan->m_nResult, CRescanFingerprint::kCancel);
        if (!ScreenshotFolder().empty()) {
            rescan->Show();
            SaveScreenshot(rescan, "rescan_fingerprint.png");
            rescan->Hide();
        }
        // The choice travels in m_nResult; the returned wxID_OK alone does not say which button
        // was meant.
        rescan->m_nResult = CRescanFingerprint::kDelete;
        return static_cast<int>(wxID_OK);
    });
    page->OnBnClickedIdentifyTest();
    EXPECT_EQ(Lines(), 0u);
    EXPECT_TRUE(StoredFingers(10).empty());
}

TEST_F(FingerprintPage, CancellingTheWaitForTheLiftedFingerKeepsTheFinger)
{
    AttachScanner({{7, 0}, {7, 1}});
    OpenPage(true);
    CUserInfoFP* page = Fp();
    page->AddFinger();
    ExpectModal([](wxDialog* dialog) {
        auto* popup = dynamic_cast<ostrel::ui::CWaitPopup*>(dialog);
        EXPECT_NE(popup, nullptr);
        if (!popup)
            return static_cast<int>(wxID_CANCEL);
        // No empty sensor was queued, so the scanner keeps reporting the finger and the popup
        // keeps waiting.
        EXPECT_EQ(popup->Poll(), 0) << "the finger still lies on the scanner";
        if (!ScreenshotFolder().empty()) {
            popup->Show();
            SaveScreenshot(popup, "remove_finger.png");
            popup->Hide();
        }
        // Cancel marks the popup, and the next Poll reports the outcome that closes it.
        popup->Cancel();
        return popup->Poll();
    });
    page->OnBnClickedScan();
    EXPECT_EQ(messages->Last(), "Canceled");
    EXPECT_EQ(page->m_listFingers->GetItemData(0), CUserInfoFP::kImageNotEnrolled);
    // The first scan had already been taken, but without the second nothing of it may reach the
    // record. The busy flag must be 0 again, too, so that the page can be used further.
    EXPECT_TRUE(IsEmptyRecord(page->m_records[0]));
    EXPECT_EQ(page->m_bBusy, 0);
}

TEST_F(FingerprintPage, ManagersSeeTheFingersButNeitherScanNorSeeTheImages)
{
    UseDevice(500);
    LogInAs(ADMIN_LEVEL_MANAGER);
    OpenPage(false);
    CUserInfoFP* page = Fp();
    // With a reader in use and a finger to enrol, the login level is the remaining reason for Scan
    // to be disabled.
    page->AddFinger();
    EXPECT_FALSE(page->m_btnScan->IsEnabled());
    EXPECT_FALSE(page->m_chkDuress->IsEnabled());
    EXPECT_FALSE(page->m_chkShowImage->IsShown());
    EXPECT_FALSE(page->m_wndImage[0]->IsShown());

    LogInAs(ADMIN_LEVEL_ADMINISTRATOR);
    // The page does not follow a change of login by itself here; these two calls apply the new
    // level to the buttons and to the image controls.
    page->UpdateButtons();
    page->UpdateImageControls();
    EXPECT_TRUE(page->m_btnScan->IsEnabled());
    EXPECT_TRUE(page->m_chkShowImage->IsShown());
    EXPECT_TRUE(page->m_wndImage[0]->IsShown());
    // Hiding the images asks first and is written to the settings.
    page->m_chkShowImage->SetValue(false);
    // The answer is queued before the handler runs, because the question is asked inside it. Yes
    // lets the hiding go ahead.
    ExpectMessageBox(wxID_YES);
    page->OnBnClickedShowImage();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Do you want hide the fingerprint image?"});
    EXPECT_EQ(TheApp().m_nAdvancedEnroll, 0);
    EXPECT_FALSE(page->m_wndImage[0]->IsShown());
    // With nothing scanned there is no image to save.
    ExpectMessageBox();
    page->OnBnClickedSaveImage1();
    // The earlier question is still in the list, so the newest text is the one compared.
    EXPECT_EQ(MessageTexts().back(), "There is no image to save.");
}

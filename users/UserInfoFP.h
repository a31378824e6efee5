#pragma once

// The fingerprint tab of the user pages: the fingers enrolled for the user,
// each with its two templates; adding and deleting fingers, a finger's
// security level and the user's duress finger; enrolment from the USB scanner
// or from a reader, the verification and 1:N tests, the scan images; and the
// user's fingerprints written to the server.
//
// Every flow runs on the UI thread: its prompts and results go to the main
// frame's message window, the wait for a lifted finger shows a popup with a
// Cancel button, and a reader's questions come as message boxes.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/panel.h>

#include "app/records/DeviceListItem.h"
#include "users/FingerRecords.h"
#include "users/UserInfoTabs.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxImageList;
class wxStaticText;
class CPSListBox;
struct FingerprintMatcher;
struct ScannerRecord;

class CUserInfoFP : public wxPanel, public CUserInfoFingerprintTab {
public:
    enum Control {
        IDC_DURESS = 1049,
        IDC_SECURITY_LEVEL = 1284,
        IDC_ENROLL_DEVICE = 1314,
        IDC_SCAN = 1315,
        IDC_VERIFICATION_TEST = 1319,
        IDC_TEMPLATE1 = 1320,
        IDC_TEMPLATE2 = 1321,
        IDC_FINGER_LIST = 2453,
        IDC_SAVE_IMAGE1 = 2622,
        IDC_SAVE_IMAGE2 = 2623,
        IDC_IMAGE1 = 2627,
        IDC_IMAGE2 = 2629,
        IDC_QUALITY1 = 2632,
        IDC_QUALITY2 = 2633,
        IDC_SCORE_LABEL1 = 2636,
        IDC_SCORE_LABEL2 = 2637,
        IDC_IDENTIFY_TEST = 2638,
        IDC_SHOW_IMAGE = 2639,
        IDC_ENROLL_QUALITY = 2640,
    };
    // The finger list's images.
    static constexpr int kImageEnrolled = 4;
    static constexpr int kImageNotEnrolled = -1;
    static constexpr int kImageEmptyTemplate = 255;
    // The default of the enrolment quality threshold ("40").
    static constexpr int kDefaultQualityThreshold = 40;
    // The largest scan image read from a reader.
    static constexpr int kDeviceImageBytes = 262144;

    explicit CUserInfoFP(wxWindow* parent);
    ~CUserInfoFP() override;

    // ---- What the user basic page calls ----
    // 1, or 0 when the server read failed.
    int LoadUser(int nUserIdn) override;
    void SaveFingerprints(int nUserIdn) override;
    // The number of fingers before the call (10: nothing was added).
    int AddFinger() override;
    void DeleteFinger() override;

    // ---- The page (first showing, loading, the list) ----
    void OnInitialUpdate();
    void AttachScannerAndMatcher();
    void FillEnrollDevices();
    void RenumberFingers();
    int CountFingers() const;
    void UpdateButtons();
    void UpdateImageControls();
    void ShowQuality(int quality, int scan);
    void DeleteScanImages();

    // ---- Handlers ----
    void OnLbnSelchangeFingerList();
    void OnCbnSelchangeSecurityLevel();
    void OnBnClickedDuress();
    void OnCbnSelchangeEnrollDevice();
    void OnBnClickedShowImage();
    void OnBnClickedSaveImage1() { SaveScanImageAs(0); }
    void OnBnClickedSaveImage2() { SaveScanImageAs(1); }
    void SaveScanImageAs(int scan);
    // Copies the temporary image of a scan to `target` (created or
    // truncated); false when there is no image or it could not be written.
    bool SaveScanImageTo(int scan, const std::string& target);

    // ---- Enrolment and the tests ----
    void OnBnClickedScan();
    void EnrollWithScanner();
    void EnrollWithDevice();
    void OnBnClickedVerificationTest();
    void OnBnClickedIdentifyTest();
    // 1 accepted, 0 refused by the server, -1 scan failed (its message
    // shown), -2 no finger of the user matches.
    int CheckScannedFinger();
    void ReadDeviceImage(DeviceListItem* pDevice, int scan);
    int MeasureImageQuality(int scan);
    void FitTemplate(uint8_t* tpl);
    void SaveScannerImage(int scan);

    // The temporary scan image of a scan (0 or 1): "template_%d.bmp" in the
    // console's private temporary folder (made when `create` is set and it
    // is missing); empty when there is no folder.
    static std::string ScanImagePath(int scan, bool create = false);
    // The name of a finger, by its number 1 to 10.
    static wxString FingerName(int finger);

    // ---- State ----
    int m_bInitialised = 0;
    int m_nCurrentUser = -1;
    int m_nPreviousUser = -1;
    int m_bScannerPresent = 0;
    FingerprintMatcher* m_hMatcher = nullptr;
    // The page's own matcher while the main frame has none.
    FingerprintMatcher* m_pOwnMatcher = nullptr;
    ScannerRecord* m_pScanner = nullptr;
    int m_nFormatSnapshot = 0;
    int m_nQualityThreshold = kDefaultQualityThreshold;
    std::array<std::array<uint8_t, kTemplateBytes>, kTemplatesPerFinger> m_DisplayTemplate{};
    int m_nCurrentFinger = 0;
    int m_bNewFinger = 0;
    int m_bBusy = 0;
    int m_bDuress = 0;
    // The user's records, two per finger, as the page holds them until saved.
    FingerRecords m_records;
    // The item data of the "Enroll Device" entries: 0 for the USB scanner, a device ID for a reader.
    std::vector<uint32_t> m_enrollSources;
    // The quality texts of the two scans.
    wxString m_strQuality[kTemplatesPerFinger];

    // How long the wait for a lifted finger lasts before the second scan
    // comes anyway, and the reader flows' pauses (shorter in tests).
    int m_nLiftWaitMs = 5000;
    int m_nDevicePauseMs = 1000;

    wxChoice* m_comboEnrollDevice = nullptr;
    wxChoice* m_comboSecurityLevel = nullptr;
    wxChoice* m_comboEnrollQuality = nullptr;
    wxCheckBox* m_chkShowImage = nullptr;
    wxCheckBox* m_chkDuress = nullptr;
    CPSListBox* m_listFingers = nullptr;
    wxWindow* m_wndTemplate[kTemplatesPerFinger] = {};
    wxWindow* m_wndImage[kTemplatesPerFinger] = {};
    wxButton* m_btnSaveImage[kTemplatesPerFinger] = {};
    wxButton* m_btnScan = nullptr;
    wxButton* m_btnVerificationTest = nullptr;
    wxButton* m_btnIdentifyTest = nullptr;
    wxStaticText* m_stcScoreLabel[kTemplatesPerFinger] = {};
    wxStaticText* m_stcQuality[kTemplatesPerFinger] = {};

private:
    // The records of a finger (template index 0 then 1), or null.
    UserFingerPrintInfo* FindRecord(int finger, int templateNo);
    // Shows the records: one line per finger (image 4 when every line is
    // enrolled, else by its first template), finger 1's templates and duress flag.
    void ShowRecords(bool allEnrolled);
    // Copies the current finger's templates, deciphered, into the display buffers.
    void FillDisplayTemplates();
    void ClearDisplayTemplates();
    // Deciphers or enciphers a 384-byte template in place with the data key
    // when the templates are stored enciphered; false when the cipher failed.
    static bool DecipherTemplate(uint8_t* tpl);
    static bool EncipherTemplate(uint8_t* tpl);
    int SelectedSecurityLevel() const;
    void SelectSecurityLevel(int level);
    // The reader chosen in "Enroll Device", or null.
    DeviceListItem* ChosenReader() const;
    bool ScannerChosen() const;
    // The scanner and matcher of the main frame, taken again before each flow.
    void TakeFrameScanner();

    // Steps of the flows.
    void Prompt(int stringId);
    void Result(int stringId);
    void Fail(int stringId);
    void Pause(int ms);
    // Waits for the finger to leave the scanner; false when the operator cancelled.
    bool WaitForLiftedFinger();
    // One scan from the scanner into `tpl` with the quality check and the
    // fitting; false after its failure message.
    bool ScanWithScanner(uint8_t* tpl, int scan, int promptId, bool saveImage);
    // One scan of the enrolment from a reader; false after the failure's
    // message (cancel or quality), the reader's control switched back on.
    bool EnrollScanWithDevice(DeviceListItem* pDevice, uint8_t* tpl, int scan);
    // One scan of a test from a reader with the test's control rules; false after "Fingerprint Scan Fail".
    bool TestScanWithDevice(DeviceListItem* pDevice, uint8_t* tpl, bool identify);
    // One scan of a test from the chosen source; false when nothing was scanned.
    bool ScanForTest(uint8_t* tpl, bool identify);
    // The first of the user's fingers that a scanned template matches, or 0.
    int MatchingFinger(const uint8_t* scanned);
    // Whether two templates are of the same finger; an error of the matcher counts as a match.
    bool SameFinger(const uint8_t* a, const uint8_t* b);
    // The end of both enrolments: the two scans compared, stored and the result shown.
    void CompleteEnrollment(const uint8_t* first, const uint8_t* second);
    // Stores an enrolment into the current finger's records; false when
    // nothing could be stored (the records are as they were).
    bool StoreEnrollment(const uint8_t* first, const uint8_t* second);

    void OnPaintTemplate(int index);
    void OnPaintImage(int index);
    void RefreshTemplates();
    void RefreshImages();

    std::unique_ptr<wxImageList> m_imageList;
};

/*
 * Shows, enrols, tests and stores the fingerprints of one user. m_records is the working copy:
 * loading fills it, the finger list and the choices edit it, and SaveFingerprints hands it to the
 * library. m_nCurrentFinger, counted from 1, says which finger the pictures and actions refer to,
 * and m_DisplayTemplate holds its readable templates for drawing. An enrolment takes two scans
 * from the USB scanner or a reader, compares them and only then changes the records. Scan images
 * travel through files in a temporary folder, which the image windows and the Save buttons read.
 * Templates held by the page are wiped when they are replaced or no longer needed.
 */
#include "users/UserInfoFP.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcbuffer.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "app/FrameServices.h"
#include "app/PalisarApp.h"
#include "app/Settings.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/Digest.h"
#include "app/core/ManagerHub.h"
#include "app/core/ResultCodes.h"
#include "app/records/ops/BastionOps.h"
#include "app/records/ops/FleetOps.h"
#include "app/records/ops/RosterOps.h"
#include "platform/ui/Images.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PopupPump.h"
#include "platform/ui/WaitPopup.h"
#include "scanner/BitmapFile.h"
#include "scanner/Extractor.h"
#include "scanner/ScannerLibrary.h"
#include "shell/MainFrame.h"
#include "shell/PSListCtrl.h"
#include "shell/TempImageFolder.h"
#include "shell/TemplateCanvasDC.h"
#include "users/RescanFingerprint.h"
#include "users/UserInfoBasic.h"

using ostrel::ui::LoadString;
using ostrel::ui::MessageBox;
using ostrel::ui::MessageBoxId;

namespace {

constexpr int IDS_FAIL_TO_RECEIVE = 10772;
constexpr int IDS_FAIL_TO_SAVE = 10773;

constexpr int IDS_ENROLL_DEVICE = 25000;
constexpr int IDS_SECURITY_LEVEL = 25001;
constexpr int IDS_ENROLL_QUALITY = 25002;
constexpr int IDS_SHOW_IMAGE = 25003;
constexpr int IDS_VERIFICATION_TEST = 25004;
constexpr int IDS_IDENTIFY_TEST = 25005;
constexpr int IDS_DURESS = 25006;
constexpr int IDS_SCORE = 25007;
constexpr int IDS_USB_SCANNER = 25008;
constexpr int IDS_LEVEL_DEVICE_DEFAULT = 25009; // .. 25014, one per level
constexpr int IDS_FINGER_1 = 25015;             // .. 25024
constexpr int IDS_PLACE_FINGER_SCANNER = 25025;
constexpr int IDS_PLACE_AGAIN_SCANNER = 25026;
constexpr int IDS_PLACE_FINGER_DEVICE = 25027;
constexpr int IDS_PLACE_AGAIN_DEVICE = 25028;
constexpr int IDS_REMOVE_FINGER = 25029;
constexpr int IDS_SCAN_FAIL = 25030;
constexpr int IDS_NOT_GOOD_IMAGE = 25031;
constexpr int IDS_TOO_LOW_QUALITY = 25032;
constexpr int IDS_MISMATCHED = 25033;
constexpr int IDS_SCAN_SUCCESS = 25034;
constexpr int IDS_CANCELED = 25035;
constexpr int IDS_RETRY_READ_IMAGE = 25036;
constexpr int IDS_MATCH_FAIL = 25037;
constexpr int IDS_MATCH_SUCCESS_WITH = 25038;
constexpr int IDS_VALID_FINGERPRINT = 25039;
constexpr int IDS_MISMATCHED_RETRY = 25040;
constexpr int IDS_CANNOT_SELECT_DURESS = 25044;
constexpr int IDS_NO_IMAGE_TO_SAVE = 25045;
constexpr int IDS_HIDE_IMAGE_QUESTION = 25046;
constexpr int IDS_SHOW_IMAGE_QUESTION = 25047;
constexpr int IDS_SCAN = 25049;
constexpr int IDS_SAVE = 25050;
constexpr int IDS_IMAGE_NOT_SAVED = 25051;
constexpr int IDS_NOTHING_TO_SCAN_WITH = 25052;

constexpr int kResultMs = 2000;
// The entries are read back from the choice's text as numbers to become the quality threshold, so
// they must stay plain digits.
constexpr int kEnrollQualities[] = {20, 40, 60, 80};

// The template-format option's engine format.
int FormatOfOption(int option)
{
    // Option 1 is ISO and 2 is ANSI; any other value means the engine's own format.
    return option == 1 ? kTemplateFormatIso : option == 2 ? kTemplateFormatAnsi : kTemplateFormatOwn;
}

IFrameServices* Frame()
{
    return GetFrameServices();
}

// The data key the stored templates are enciphered with, made current.
bool UseDataKey()
{
    return OSTREL_CALL(Bastion, SetKey, TheApp().m_SavedKeyA) >= 0;
}

// Afterwards the working key is current again, as the rest of the console expects.
void RestoreWorkingKey()
{
    OSTREL_CALL(Bastion, SetKey, TheApp().m_WorkKeyA);
}

bool HasModel(const DeviceListItem* device, std::initializer_list<int> models)
{
    return std::find(models.begin(), models.end(), static_cast<int>(device->nModel)) != models.end();
}

// The control gate around a reader scan: switched for every model but `except`.
void Gate(DeviceListItem* device, int on, std::initializer_list<int> except)
{
    // Callers pass 0 before the scan and 1 after it. Each way out of a scan that switched the
    // control off has to switch it on again.
    if (!HasModel(device, except))
        EnableDeviceControl(device, on);
}

// The two scans of an enrolment, wiped when they go.
struct EnrollScans {
    uint8_t first[kTemplateBytes] = {};
    uint8_t second[kTemplateBytes] = {};
    // The enrolment functions return from several places, and the destructor wipes both scans at
    // each of them.
    ~EnrollScans()
    {
        WipeMemory(first, sizeof first);
        WipeMemory(second, sizeof second);
    }
};

// A file that can't be opened gives an empty string, which the callers treat as no image.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

// ---- Records ----

wxString CUserInfoFP::FingerName(int finger)
{
    // The names have consecutive string numbers: finger 3 takes 25017. Out of range gives empty
    // text and not some unrelated string.
    return finger >= 1 && finger <= kMaxFingers ? LoadString(IDS_FINGER_1 + finger - 1) : wxString();
}

// Scan 0 is kept as template_0.bmp and scan 1 as template_1.bmp. An empty path means there is no
// folder, and the callers must check for it.
std::string CUserInfoFP::ScanImagePath(int scan, bool create)
{
    const std::string folder = create ? ostrel::shell::GetTempImageFolder() : ostrel::shell::FindTempImageFolder();
    if (folder.empty())
        return {};
    return folder + "/template_" + std::to_string(scan) + ".bmp";
}

bool CUserInfoFP::DecipherTemplate(uint8_t* tpl)
{
    // The key in use is shared with the rest of the console, so the working key is put back
    // outside the condition, whether or not the step succeeded. The template is changed in place;
    // after a false result its contents must not be used as a readable template.
    const bool done = UseDataKey() && OSTREL_CALL(Bastion, SetDecryptTemplate, tpl) >= 0;
    RestoreWorkingKey();
    return done;
}

bool CUserInfoFP::EncipherTemplate(uint8_t* tpl)
{
    // Nothing is enciphered with a key the server does not hold.
    if (!TheApp().EnsureDataKeyStored())
        return false;
    // Same pattern as in DecipherTemplate: the working key returns even after a failure. The bytes
    // are replaced in place, so StoreEnrollment passes a copy.
    const bool done = UseDataKey() && OSTREL_CALL(Bastion, SetEncryptTemplate, tpl) >= 0;
    RestoreWorkingKey();
    return done;
}

// ---- Construction ----

CUserInfoFP::CUserInfoFP(wxWindow* parent) : wxPanel(parent, 173)
{
    // Three columns: the fingers with the actions, the enrolment choices, and
    // the two scans (minutiae above, image below, score and Save under them).
    auto* fingers = new wxBoxSizer(wxVERTICAL);
    m_listFingers = new CPSListBox(this, IDC_FINGER_LIST, wxDefaultPosition, FromDIP(wxSize(150, 110)),
                                   wxBORDER_SUNKEN);
    fingers->Add(m_listFingers, 1, wxEXPAND | wxBOTTOM, 6);
    m_btnScan = new wxButton(this, IDC_SCAN, LoadString(IDS_SCAN));
    m_btnVerificationTest = new wxButton(this, IDC_VERIFICATION_TEST, LoadString(IDS_VERIFICATION_TEST));
    m_btnIdentifyTest = new wxButton(this, IDC_IDENTIFY_TEST, LoadString(IDS_IDENTIFY_TEST));
    for (wxButton* button : {m_btnScan, m_btnVerificationTest, m_btnIdentifyTest})
        fingers->Add(button, 0, wxEXPAND | wxTOP, 4);

    auto* choices = new wxBoxSizer(wxVERTICAL);
    // Adds the caption above its choice and returns the choice, so the three lists are built
    // alike.
    auto addChoice = [&](int labelId, wxWindowID id) {
        auto* choice = new wxChoice(this, id);
        choices->Add(new wxStaticText(this, wxID_ANY, LoadString(labelId)), 0, wxBOTTOM, 2);
        choices->Add(choice, 0, wxEXPAND | wxBOTTOM, 8);
        return choice;
    };
    m_comboEnrollDevice = addChoice(IDS_ENROLL_DEVICE, IDC_ENROLL_DEVICE);
    m_comboSecurityLevel = addChoice(IDS_SECURITY_LEVEL, IDC_SECURITY_LEVEL);
    m_comboEnrollQuality = addChoice(IDS_ENROLL_QUALITY, IDC_ENROLL_QUALITY);
    m_chkDuress = new wxCheckBox(this, IDC_DURESS, LoadString(IDS_DURESS));
    m_chkShowImage = new wxCheckBox(this, IDC_SHOW_IMAGE, LoadString(IDS_SHOW_IMAGE));
    choices->Add(m_chkDuress, 0, wxBOTTOM, 6);
    choices->Add(m_chkShowImage);

    // The sensor's images are 280 x 320: the frames keep that shape.
    auto* pictures = new wxFlexGridSizer(2, 4, 8);
    // 91 by 104 has the proportion of 280 by 320, both 0.875, so a scaled image isn't distorted.
    const wxSize frameSize = FromDIP(wxSize(91, 104));
    const wxWindowID templateIds[] = {IDC_TEMPLATE1, IDC_TEMPLATE2};
    const wxWindowID imageIds[] = {IDC_IMAGE1, IDC_IMAGE2};
    const wxWindowID saveIds[] = {IDC_SAVE_IMAGE1, IDC_SAVE_IMAGE2};
    const wxWindowID scoreIds[] = {IDC_SCORE_LABEL1, IDC_SCORE_LABEL2};
    const wxWindowID qualityIds[] = {IDC_QUALITY1, IDC_QUALITY2};
    // These rows are built along with the windows but added to the grid later, since the grid
    // fills row by row.
    wxBoxSizer* under[kTemplatesPerFinger] = {};
    for (int i = 0; i < kTemplatesPerFinger; ++i) {
        m_wndTemplate[i] = new wxWindow(this, templateIds[i], wxDefaultPosition, frameSize, wxBORDER_SUNKEN);
        // wxAutoBufferedPaintDC requires this background style. The paint handlers therefore clear
        // the whole window themselves.
        m_wndTemplate[i]->SetBackgroundStyle(wxBG_STYLE_PAINT);
        // i is captured by value, so each window keeps its own index after the loop has ended.
        m_wndTemplate[i]->Bind(wxEVT_PAINT, [this, i](wxPaintEvent&) { OnPaintTemplate(i); });
        m_wndImage[i] = new wxWindow(this, imageIds[i], wxDefaultPosition, frameSize, wxBORDER_SUNKEN);
        m_wndImage[i]->SetBackgroundStyle(wxBG_STYLE_PAINT);
        m_wndImage[i]->Bind(wxEVT_PAINT, [this, i](wxPaintEvent&) { OnPaintImage(i); });
        m_btnSaveImage[i] = new wxButton(this, saveIds[i], LoadString(IDS_SAVE), wxDefaultPosition, wxDefaultSize,
                                         wxBU_EXACTFIT);
        m_stcScoreLabel[i] = new wxStaticText(this, scoreIds[i], LoadString(IDS_SCORE));
        m_stcQuality[i] = new wxStaticText(this, qualityIds[i], wxString(), wxDefaultPosition,
                                           wxSize(FromDIP(24), -1));
        under[i] = new wxBoxSizer(wxHORIZONTAL);
        under[i]->Add(m_stcScoreLabel[i], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2);
        under[i]->Add(m_stcQuality[i], 0, wxALIGN_CENTER_VERTICAL);
        under[i]->AddStretchSpacer();
        under[i]->Add(m_btnSaveImage[i], 0, wxALIGN_CENTER_VERTICAL);
    }
    // Adds both template windows first, then both image windows, so that each scan has its own
    // column in the two-column grid.
    for (wxWindow* const* row : {m_wndTemplate, m_wndImage})
        for (int i = 0; i < kTemplatesPerFinger; ++i)
            pictures->Add(row[i]);
    for (int i = 0; i < kTemplatesPerFinger; ++i)
        pictures->Add(under[i], 0, wxEXPAND);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(fingers, 0, wxEXPAND | wxALL, 8);
    top->Add(choices, 0, wxTOP | wxBOTTOM | wxRIGHT, 8);
    top->Add(pictures, 0, wxTOP | wxBOTTOM | wxRIGHT, 8);
    SetSizer(top);

    m_listFingers->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { OnLbnSelchangeFingerList(); });
    m_comboSecurityLevel->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnCbnSelchangeSecurityLevel(); });
    m_comboEnrollDevice->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnCbnSelchangeEnrollDevice(); });
    m_chkDuress->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnBnClickedDuress(); });
    m_chkShowImage->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnBnClickedShowImage(); });
    m_btnSaveImage[0]->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedSaveImage1(); });
    m_btnSaveImage[1]->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedSaveImage2(); });
    m_btnScan->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedScan(); });
    m_btnVerificationTest->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedVerificationTest(); });
    m_btnIdentifyTest->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedIdentifyTest(); });

    // Comes last because it fills and switches controls that must all exist by then.
    OnInitialUpdate();
}

CUserInfoFP::~CUserInfoFP()
{
    // The templates leave memory with the page. The scanner library is the
    // main frame's: it stops it at its own shut-down.
    for (UserFingerPrintInfo& record : m_records)
        WipeMemory(record.bTemplate, sizeof record.bTemplate);
    for (auto& buffer : m_DisplayTemplate)
        WipeMemory(buffer.data(), buffer.size());
    // Only the page's own matcher is deleted. m_hMatcher may be the main frame's, which isn't the
    // page's to free.
    if (m_pOwnMatcher)
        DeleteMatcher(m_pOwnMatcher);
}

void CUserInfoFP::OnInitialUpdate()
{
    // A second run would append the levels and qualities to the choices again.
    if (m_bInitialised)
        return;
    CMainFrame* frame = GetMainFrame();
    m_bScannerPresent = frame && frame->m_nScannerCount > 0 ? 1 : 0;
    AttachScannerAndMatcher();

    // The levels are added without gaps from the device default upwards, so a position in the list
    // is the level minus kSecurityLevelDeviceDefault. SelectedSecurityLevel and
    // SelectSecurityLevel count on that.
    for (int level = 0; level <= kSecurityLevelHighest - kSecurityLevelDeviceDefault; ++level)
        m_comboSecurityLevel->Append(LoadString(IDS_LEVEL_DEVICE_DEFAULT + level));
    m_comboSecurityLevel->SetSelection(0);
    for (int quality : kEnrollQualities)
        m_comboEnrollQuality->Append(wxString::Format("%d", quality));
    // Presets the second entry, a quality of 40.
    m_comboEnrollQuality->SetSelection(1);

    // The finger list's images: the enrolled mark at index 4.
    m_imageList = std::make_unique<wxImageList>(16, 16, true, kImageEnrolled + 1);
    wxImage blank(16, 16);
    blank.SetAlpha();
    // An alpha of 0 in all 256 pixels makes the image fully transparent. The blanks fill the
    // places before kImageEnrolled, so the enrolled mark lands at its own index.
    std::memset(blank.GetAlpha(), 0, 16 * 16);
    for (int i = 0; i < kImageEnrolled; ++i)
        m_imageList->Add(wxBitmap(blank));
    m_imageList->Add(ostrel::ui::LoadEmbeddedBitmap("finger_enrolled.png"));
    // The list gets a plain pointer, so m_imageList has to stay alive as long as the list paints.
    m_listFingers->m_pImageList = m_imageList.get();

    m_btnIdentifyTest->Enable();
    UpdateImageControls();
    ShowQuality(0, 0);
    ShowQuality(0, 1);
    UpdateButtons();
    // Until this is set SaveFingerprints does nothing.
    m_bInitialised = 1;
}

// Fetches the pointers afresh from the main frame, as the current scanner may have changed since
// the last action. m_pScanner is null when there is none, so callers test it before a scan.
void CUserInfoFP::TakeFrameScanner()
{
    CMainFrame* frame = GetMainFrame();
    m_pScanner = frame ? static_cast<ScannerRecord*>(frame->m_pCurrentScanner) : nullptr;
    m_hMatcher = frame ? static_cast<FingerprintMatcher*>(frame->m_hMatcher) : nullptr;
    // Without the frame's matcher (no scanner layer) the page compares with its own.
    if (!m_hMatcher) {
        // The page's own matcher is made once, at the first need, and kept. If that fails
        // m_hMatcher stays null.
        if (!m_pOwnMatcher && CreateMatcher(&m_pOwnMatcher) != kMatcherOk)
            m_pOwnMatcher = nullptr;
        m_hMatcher = m_pOwnMatcher;
    }
}

void CUserInfoFP::AttachScannerAndMatcher()
{
    // The main frame started the scanner library and made the matcher; the
    // page takes them with the console's template format.
    TakeFrameScanner();
    // Remembers the option the engine was set up with. The scan functions compare it with the
    // current option to see whether the scanner and matcher need the format set again.
    m_nFormatSnapshot = TheApp().m_nTemplateFormat;
    const int format = FormatOfOption(m_nFormatSnapshot);
    const int isoFlag = format == kTemplateFormatIso ? 1 : 0;
    if (m_pScanner)
        SetScannerTemplateFormat(m_pScanner, format, isoFlag);
    if (m_hMatcher)
        SetMatcherTemplateFormat(m_hMatcher, format, isoFlag);
}

// ---- Loading ----

int CUserInfoFP::LoadUser(int nUserIdn)
{
    // The user already on show isn't read again, which would throw away unsaved enrolments;
    // m_bSelectionLoading forces it.
    if (!TheApp().m_bSelectionLoading && nUserIdn == m_nCurrentUser)
        return 1;
    m_nCurrentUser = nUserIdn;
    m_bNewFinger = 0;
    m_nCurrentFinger = 0;
    m_listFingers->Clear();
    // Clearing the vector frees its memory without overwriting it, so the templates are wiped
    // before the records go.
    ClearDisplayTemplates();
    for (UserFingerPrintInfo& record : m_records)
        WipeMemory(record.bTemplate, sizeof record.bTemplate);
    m_records.clear();
    // Done before the read, so the device list is filled even when the fingerprints can't be
    // received.
    FillEnrollDevices();

    CObLinkedList list;
    if (OSTREL_CALL(Roster, SelectUserFingerPrintInfo, nUserIdn, &list) < 0) {
        list.RemoveAll();
        MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
        UpdateButtons();
        RefreshTemplates();
        return 0;
    }
    for (UserFingerPrintInfo* item : list.Items<UserFingerPrintInfo>()) {
        m_records.push_back(*item);
        // Once copied, the template in the library's list is wiped, which leaves the one in
        // m_records.
        WipeMemory(item->bTemplate, sizeof item->bTemplate);
    }
    list.RemoveAll();

    // Set in advance, because ShowRecords chooses a level only when there is a record to take it
    // from.
    SelectSecurityLevel(kSecurityLevelDeviceDefault);
    ShowRecords(true);
    // Scan images of another user must not appear beside this one. When the same user is loaded
    // again with no more than one finger, the images of his last scan stay.
    if (nUserIdn != m_nPreviousUser || m_listFingers->GetItemCount() > 1)
        DeleteScanImages();
    m_nPreviousUser = nUserIdn;

    // The enrolment source of the settings, else the first.
    const auto source = std::find(m_enrollSources.begin(), m_enrollSources.end(),
                                  static_cast<uint32_t>(TheApp().m_nEnrollDevice));
    // A reader that is no longer in the list leaves the first entry selected, as FillEnrollDevices
    // set it.
    if (source != m_enrollSources.end())
        m_comboEnrollDevice->SetSelection(static_cast<int>(source - m_enrollSources.begin()));

    UpdateButtons();
    UpdateImageControls();
    ShowQuality(0, 0);
    ShowQuality(0, 1);
    RefreshTemplates();
    return 1;
}

// Rebuilds the finger list from m_records, one line per finger. Lines are named by their position
// and not by the record's number, so the fingers must be numbered without gaps and in order. With
// allEnrolled false, a finger whose first template is empty gets a different mark.
void CUserInfoFP::ShowRecords(bool allEnrolled)
{
    m_listFingers->Clear();
    bool first = true;
    for (const UserFingerPrintInfo& record : m_records) {
        // Finger 1 becomes the current one, matching the first line selected at the end, and its
        // record gives the duress flag. Callers set both members beforehand for the case that
        // there is no finger 1.
        if (record.nFinger == 1) {
            m_bDuress = record.bDuress ? 1 : 0;
            m_nCurrentFinger = 1;
        }
        if (first)
            SelectSecurityLevel(record.nSecurityLevel);
        first = false;
        // A finger may have two records; counting template 0 alone gives it a single line.
        if (record.nTemplateNo == 0) {
            const int line = static_cast<int>(m_listFingers->GetItemCount());
            const int image = allEnrolled || !IsEmptyRecord(record) ? kImageEnrolled : kImageEmptyTemplate;
            m_listFingers->Append(FingerName(line + 1), image);
        }
    }
    m_chkDuress->SetValue(m_bDuress != 0);
    // Has to follow the loop, which settles the current finger whose templates are copied.
    FillDisplayTemplates();
    if (m_listFingers->GetItemCount() > 0)
        m_listFingers->SetSelection(0);
    m_listFingers->Refresh();
}

void CUserInfoFP::FillEnrollDevices()
{
    // The choice and m_enrollSources are emptied and filled together: the selection in one is used
    // as the index into the other.
    m_comboEnrollDevice->Clear();
    m_enrollSources.clear();
    // A scanner plugged in after the page was first shown counts too.
    CMainFrame* frame = GetMainFrame();
    m_bScannerPresent = frame && frame->m_nScannerCount > 0 ? 1 : 0;
    if (m_bScannerPresent) {
        m_comboEnrollDevice->Append(LoadString(IDS_USB_SCANNER));
        // 0 stands for the USB scanner; all other entries are device IDs. ChosenReader and
        // ScannerChosen tell the two apart by it.
        m_enrollSources.push_back(0);
    }
    CPalisarApp& app = TheApp();
    if (app.m_pDeviceList) {
        for (const DeviceListItem* device : app.m_pDeviceList->Items<DeviceListItem>()) {
            // Readers of these models are not offered as an enrolment source.
            if (HasModel(device, {MODEL_WENLO, MODEL_ULVAN, MODEL_YARROW, MODEL_VIMRA, MODEL_RF_READER}))
                continue;
            // A directly connected device is offered only where it is a local reader of this
            // console.
            if (device->bDirect && !app.IsLocalReader(device->nDeviceID))
                continue;
            wxString name = wxString::FromUTF8(device->szName, strnlen(device->szName, sizeof device->szName));
            // A device without a name appears by the low 24 bits of its ID.
            if (name.empty())
                name = wxString::Format("%u", device->nDeviceID & 0xFFFFFF);
            m_comboEnrollDevice->Append(name);
            m_enrollSources.push_back(device->nDeviceID);
        }
    }
    if (!m_enrollSources.empty())
        m_comboEnrollDevice->SetSelection(0);
}

// ---- Fingers ----

UserFingerPrintInfo* CUserInfoFP::FindRecord(int finger, int templateNo)
{
    // The pointer leads into the vector, so it is good only until a record is added or removed.
    // Null means the finger has no such template.
    for (UserFingerPrintInfo& record : m_records)
        if (record.nFinger == finger && record.nTemplateNo == templateNo)
            return &record;
    return nullptr;
}

void CUserInfoFP::ClearDisplayTemplates()
{
    for (auto& buffer : m_DisplayTemplate)
        WipeMemory(buffer.data(), buffer.size());
}

// Fills both buffers for the current finger. A missing or empty record leaves its buffer cleared,
// so nothing of the previous finger is drawn.
void CUserInfoFP::FillDisplayTemplates()
{
    ClearDisplayTemplates();
    for (int i = 0; i < kTemplatesPerFinger; ++i) {
        const UserFingerPrintInfo* record = FindRecord(m_nCurrentFinger, i);
        if (!record || IsEmptyRecord(*record))
            continue;
        // Only the copy is deciphered; the record keeps its enciphered form, over which its
        // checksum was taken.
        std::memcpy(m_DisplayTemplate[i].data(), record->bTemplate, kTemplateBytes);
        if (record->bEncrypted && !DecipherTemplate(m_DisplayTemplate[i].data()))
            WipeMemory(m_DisplayTemplate[i].data(), kTemplateBytes);
    }
}

int CUserInfoFP::AddFinger()
{
    const int lines = static_cast<int>(m_listFingers->GetItemCount());
    if (lines >= kMaxFingers)
        return lines;
    // The fingers are numbered by their lines, so the new one takes the next number.
    ::RenumberFingers(m_records);
    // Tells SaveFingerprints to renumber, since a finger that was never enrolled is dropped there.
    m_bNewFinger = 1;
    m_nCurrentFinger = lines + 1;
    m_bDuress = 0;
    m_chkDuress->SetValue(false);
    // Both records exist from the start but are empty. StoreEnrollment fills them; if that never
    // happens, the save removes them.
    m_records.push_back(EmptyFingerRecord(m_nCurrentFinger, 0));
    m_records.push_back(EmptyFingerRecord(m_nCurrentFinger, 1));
    ClearDisplayTemplates();
    DeleteScanImages();
    m_listFingers->Append(FingerName(m_nCurrentFinger), kImageNotEnrolled);
    m_listFingers->SetSelection(lines);
    ShowQuality(0, 0);
    ShowQuality(0, 1);
    UpdateButtons();
    RefreshTemplates();
    return lines;
}

void CUserInfoFP::DeleteFinger()
{
    if (m_nCurrentFinger < 1 || m_listFingers->GetItemCount() == 0)
        return;
    // The remaining fingers move up to match their lines: after finger 2 of 3 is deleted, finger 3
    // becomes finger 2. The library isn't told until SaveFingerprints runs.
    RemoveFinger(m_records, m_nCurrentFinger);
    ::RenumberFingers(m_records);
    m_nCurrentFinger = m_records.empty() ? 0 : 1;
    // Reset before ShowRecords, which sets the flag only when there is a finger 1.
    m_bDuress = 0;
    ShowRecords(false);
    DeleteScanImages();
    ShowQuality(0, 0);
    ShowQuality(0, 1);
    UpdateButtons();
    RefreshTemplates();
}

void CUserInfoFP::RenumberFingers()
{
    ::RenumberFingers(m_records);
}

int CUserInfoFP::CountFingers() const
{
    return ::CountFingers(m_records);
}

// Tidies m_records, shows the result and then sends a copy of it to the library. The tidying comes
// first, so the page shows the records that were sent even if the update fails.
void CUserInfoFP::SaveFingerprints(int nUserIdn)
{
    // Records loaded for one user must not be stored under another, and a negative number stands
    // for no user.
    if (!m_bInitialised || nUserIdn != m_nCurrentUser || nUserIdn < 0)
        return;
    // Empty records go before the numbering and the count, as otherwise a finger never enrolled
    // would take a number and count as one.
    RemoveEmptyRecords(m_records);
    if (m_bNewFinger)
        ::RenumberFingers(m_records);
    // A duress finger needs an ordinary one beside it, the same rule as in OnBnClickedDuress, so a
    // single remaining finger loses its flag.
    if (::CountFingers(m_records) <= 1)
        for (UserFingerPrintInfo& record : m_records)
            if (record.nFinger == 1)
                record.bDuress = 0;
    m_nCurrentFinger = m_records.empty() ? 0 : 1;
    m_bDuress = 0;
    ShowRecords(true);
    UpdateButtons();
    RefreshTemplates();

    CObLinkedList list;
    for (const UserFingerPrintInfo& record : m_records)
        AddRecordCopy(list, record);
    const int result = OSTREL_CALL(Roster, UpdateUserFingerPrintInfo, nUserIdn, &list);
    // The copies made for the call are wiped whether or not it succeeded.
    for (UserFingerPrintInfo* item : list.Items<UserFingerPrintInfo>())
        WipeMemory(item->bTemplate, sizeof item->bTemplate);
    list.RemoveAll();
    if (result < 0)
        MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
    else
        m_bNewFinger = 0;
}

// ---- Controls ----

int CUserInfoFP::SelectedSecurityLevel() const
{
    const int selection = m_comboSecurityLevel->GetSelection();
    // With nothing selected the position is -1; the maximum turns that into 0, the device default.
    return kSecurityLevelDeviceDefault + std::max(selection, 0);
}

// A level outside the known range is shown as the device default, so the choice never gets a
// position it lacks.
void CUserInfoFP::SelectSecurityLevel(int level)
{
    if (level < kSecurityLevelDeviceDefault || level > kSecurityLevelHighest)
        level = kSecurityLevelDeviceDefault;
    m_comboSecurityLevel->SetSelection(level - kSecurityLevelDeviceDefault);
}

// Null when nothing is selected or when the entry is the USB scanner; otherwise the device is
// looked up afresh by its ID and may be gone by now, so callers check the result.
DeviceListItem* CUserInfoFP::ChosenReader() const
{
    const int selection = m_comboEnrollDevice->GetSelection();
    if (selection < 0 || selection >= static_cast<int>(m_enrollSources.size()) || m_enrollSources[selection] == 0)
        return nullptr;
    return TheApp().FindDevice(m_enrollSources[selection]);
}

// Differs from ChosenReader returning null, which can also mean that no source is selected or that
// the reader was not found.
bool CUserInfoFP::ScannerChosen() const
{
    const int selection = m_comboEnrollDevice->GetSelection();
    return m_bScannerPresent && selection >= 0 && selection < static_cast<int>(m_enrollSources.size()) &&
           m_enrollSources[selection] == 0;
}

void CUserInfoFP::OnLbnSelchangeFingerList()
{
    const int line = m_listFingers->GetSelection();
    if (line < 0)
        return;
    // The images belong to the last scan of the finger shown before, so they go when another one
    // is selected.
    DeleteScanImages();
    m_nCurrentFinger = line + 1;
    FillDisplayTemplates();
    ShowQuality(0, 0);
    ShowQuality(0, 1);
    // The finger's own records give its duress flag and level (a finger
    // added and not yet enrolled has neither set).
    if (const UserFingerPrintInfo* record = FindRecord(m_nCurrentFinger, 0)) {
        m_bDuress = record->bDuress ? 1 : 0;
        SelectSecurityLevel(record->nSecurityLevel);
    } else {
        m_bDuress = 0;
    }
    m_chkDuress->SetValue(m_bDuress != 0);
    UpdateButtons();
    RefreshTemplates();
}

void CUserInfoFP::OnCbnSelchangeSecurityLevel()
{
    const int finger = m_listFingers->GetSelection() + 1;
    const int level = SelectedSecurityLevel();
    // Both templates of the finger take the level at once, in memory; the library gets it with the
    // next save. Without a selection finger is 0, which matches no numbered finger.
    for (UserFingerPrintInfo& record : m_records)
        if (record.nFinger == finger)
            record.nSecurityLevel = level;
}

void CUserInfoFP::OnBnClickedDuress()
{
    // One finger alone can't be the duress finger. The box is set back to the stored flag, since
    // the click has already changed its look.
    if (m_listFingers->GetItemCount() < 2) {
        m_chkDuress->SetValue(m_bDuress != 0);
        if (IFrameServices* frame = Frame())
            frame->ShowMessageDlgByID(IDS_CANNOT_SELECT_DURESS, kResultMs);
        return;
    }
    m_bDuress = m_chkDuress->GetValue() ? 1 : 0;
    // Gives the flag to the current finger and takes it from all the others, so a user has at most
    // one duress finger.
    for (UserFingerPrintInfo& record : m_records)
        record.bDuress = record.nFinger == m_nCurrentFinger ? m_bDuress : 0;
}

void CUserInfoFP::OnCbnSelchangeEnrollDevice()
{
    const int selection = m_comboEnrollDevice->GetSelection();
    if (selection < 0 || selection >= static_cast<int>(m_enrollSources.size()))
        return;
    const int value = static_cast<int>(m_enrollSources[selection]);
    // Kept in memory and in the settings, so that LoadUser chooses the same source for the next
    // user and after a restart.
    TheApp().m_nEnrollDevice = value;
    WriteIniString(std::to_string(value).c_str(), ini::kFP, "EnrollDevice");
}

// Asks before the option changes in either direction. After a no the option keeps its value, and
// UpdateImageControls sets the box back to match it.
void CUserInfoFP::OnBnClickedShowImage()
{
    CPalisarApp& app = TheApp();
    const bool checked = m_chkShowImage->GetValue();
    if (app.m_nAdvancedEnroll == 1 && !checked) {
        if (MessageBoxId(IDS_HIDE_IMAGE_QUESTION, wxYES_NO | wxICON_QUESTION, this) == wxID_YES) {
            app.m_nAdvancedEnroll = 0;
            WriteIniString("0", ini::kFP, "AdvancedEnroll");
        }
    } else if (app.m_nAdvancedEnroll == 0 && checked) {
        if (MessageBoxId(IDS_SHOW_IMAGE_QUESTION, wxYES_NO | wxICON_QUESTION, this) == wxID_YES) {
            app.m_nAdvancedEnroll = 1;
            WriteIniString("1", ini::kFP, "AdvancedEnroll");
        }
    }
    UpdateImageControls();
}

void CUserInfoFP::SaveScanImageAs(int scan)
{
    const std::string path = ScanImagePath(scan);
    // Tested before the file dialog opens, so the user isn't asked for a name when there is
    // nothing to save.
    if (path.empty() || FileBytes(path).empty()) {
        MessageBoxId(IDS_NO_IMAGE_TO_SAVE, wxOK | wxICON_ERROR, this);
        return;
    }
    wxFileDialog dialog(this, wxFileSelectorPromptStr, wxString(), "*.bmp",
                        "Image (*.BMP)|*.BMP;*.bmp|All Files(*.*)|*.*", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    if (!SaveScanImageTo(scan, dialog.GetPath().utf8_string()))
        MessageBoxId(IDS_IMAGE_NOT_SAVED, wxOK | wxICON_ERROR, this);
}

bool CUserInfoFP::SaveScanImageTo(int scan, const std::string& target)
{
    const std::string path = ScanImagePath(scan);
    const std::string bytes = path.empty() ? std::string() : FileBytes(path);
    if (bytes.empty())
        return false;
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the state is tested, because a full disk may show only when the buffered bytes
    // are written out.
    out.close();
    return static_cast<bool>(out);
}

// ---- Rights and visibility ----

void CUserInfoFP::UpdateButtons()
{
    const AdminPrivilegeList* admin = TheApp().m_pAdminPrivilegeList.get();
    // Reading rights aren't enough; the actions need more than PERMISSION_READ on the user
    // feature.
    const bool mayEnroll = admin && GetAuthority(admin, FEATURE_USER) > PERMISSION_READ;
    const bool haveFinger = m_listFingers->GetItemCount() > 0;
    const bool haveSource = !m_enrollSources.empty();
    const bool enable = mayEnroll && haveFinger;
    m_btnScan->Enable(enable && haveSource);
    m_btnVerificationTest->Enable(enable && haveSource);
    m_btnIdentifyTest->Enable(enable && haveSource);
    m_chkDuress->Enable(enable);
    // A disabled box must not keep a tick from the finger shown before, so the box and the member
    // are cleared together.
    if (!enable) {
        m_chkDuress->SetValue(false);
        m_bDuress = 0;
    }
    // The hint appears only when a missing source is the one obstacle. In other cases the empty
    // text removes an earlier hint.
    const wxString reason = enable && !haveSource ? LoadString(IDS_NOTHING_TO_SCAN_WITH) : wxString();
    m_btnScan->SetToolTip(reason);
    m_btnVerificationTest->SetToolTip(reason);
    m_btnIdentifyTest->SetToolTip(reason);
}

void CUserInfoFP::UpdateImageControls()
{
    const AdminPrivilegeList* admin = TheApp().m_pAdminPrivilegeList.get();
    const int level = admin ? admin->nLevel : -1;
    // A level outside the built-in range is a custom one: it may see the images only with full
    // permission on the user feature. Of the built-in levels, administrator and operator are let
    // through.
    const bool customLevel = level < ADMIN_LEVEL_ADMINISTRATOR || level > ADMIN_LEVEL_USER;
    const bool allowed = level == ADMIN_LEVEL_ADMINISTRATOR || level == ADMIN_LEVEL_OPERATOR ||
                         (admin && customLevel && GetAuthority(admin, FEATURE_USER) == PERMISSION_ALL);
    // The right to see images and the option must both hold. The check box follows the right
    // alone, so a permitted user can switch the images on again.
    const bool images = allowed && TheApp().m_nAdvancedEnroll == 1;
    m_chkShowImage->Show(allowed);
    m_chkShowImage->SetValue(images);
    for (int i = 0; i < kTemplatesPerFinger; ++i) {
        m_wndImage[i]->Show(images);
        m_btnSaveImage[i]->Show(images);
    }
    // Hidden windows take no space in a sizer, so the layout is done again after each change.
    Layout();
    RefreshImages();
}

// Sets one scan's value but shows or hides the labels of both. After a first scan of 55 the second
// label is visible with an empty value, and a call with 0 hides the pair.
void CUserInfoFP::ShowQuality(int quality, int scan)
{
    if (scan < 0 || scan >= kTemplatesPerFinger)
        return;
    m_strQuality[scan] = quality > 0 ? wxString::Format("%d", quality) : wxString();
    m_stcQuality[scan]->SetLabel(m_strQuality[scan]);
    const bool show = quality > 0;
    for (int i = 0; i < kTemplatesPerFinger; ++i) {
        m_stcScoreLabel[i]->Show(show);
        m_stcQuality[i]->Show(show);
    }
}

void CUserInfoFP::DeleteScanImages()
{
    // OnPaintImage draws whatever file it finds, so removing the files is what empties the two
    // frames.
    for (int scan = 0; scan < kTemplatesPerFinger; ++scan) {
        const std::string path = ScanImagePath(scan);
        if (!path.empty())
            ::unlink(path.c_str()); // none there is as good
    }
    RefreshImages();
}

// ---- Painting ----

void CUserInfoFP::RefreshTemplates()
{
    for (wxWindow* window : m_wndTemplate)
        window->Refresh();
}

void CUserInfoFP::RefreshImages()
{
    for (wxWindow* window : m_wndImage)
        window->Refresh();
}

void CUserInfoFP::OnPaintTemplate(int index)
{
    wxWindow* window = m_wndTemplate[index];
    wxAutoBufferedPaintDC dc(window);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    const uint8_t* tpl = m_DisplayTemplate[index].data();
    // A first byte of 0 marks an empty buffer, and the frame stays white.
    if (tpl[0] == 0)
        return;
    const wxSize size = window->GetClientSize();
    // A standard record (ISO or ANSI, as its header says) when the console's
    // format is one.
    const int isoFlag = TheApp().m_nTemplateFormat != 0 ? 1 : 0;
    ostrel::shell::CDCTemplateCanvas canvas(dc);
    // The drawing area stops 2 pixels short of each edge, so points at the rim stay visible.
    DrawTemplateMinutiae(tpl, kTemplateBytes, isoFlag, &canvas, 2, 2, size.x - 2, size.y - 2);
}

void CUserInfoFP::OnPaintImage(int index)
{
    wxWindow* window = m_wndImage[index];
    wxAutoBufferedPaintDC dc(window);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    if (TheApp().m_nAdvancedEnroll != 1)
        return;
    const std::string path = ScanImagePath(index);
    if (path.empty() || !wxFileExists(wxString::FromUTF8(path)))
        return;
    wxImage image;
    {
        // Keeps wxWidgets from showing an error box out of a paint handler when the file can't be
        // read; the frame just stays white.
        wxLogNull quiet;
        if (!image.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_BMP) || !image.IsOk())
            return;
    }
    const wxSize size = window->GetClientSize();
    // Scaling to a width or height of 0 isn't allowed, and a window can have such a size during
    // layout.
    if (size.x <= 0 || size.y <= 0)
        return;
    dc.DrawBitmap(wxBitmap(image.Scale(size.x, size.y, wxIMAGE_QUALITY_BICUBIC)), 0, 0);
}

// ---- Flows ----

void CUserInfoFP::Prompt(int stringId)
{
    // Time 0 is passed for a prompt, where Result passes kResultMs. The messages are pumped at
    // once because the scan that follows runs in this same call, and the popup would otherwise not
    // be painted before it.
    if (IFrameServices* frame = Frame())
        frame->ShowMessageDlgByID(stringId, 0);
    ostrel::ui::PumpPopupMessages();
}

void CUserInfoFP::Result(int stringId)
{
    if (IFrameServices* frame = Frame())
        frame->ShowMessageDlgByID(stringId, kResultMs);
}

// Also removes the images, so a first scan that was good doesn't stay on show after the attempt
// has failed.
void CUserInfoFP::Fail(int stringId)
{
    Result(stringId);
    DeleteScanImages();
}

void CUserInfoFP::Pause(int ms)
{
    // The popups keep painting meanwhile.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Sleeps in steps of at most 20 ms and serves the popups between them: 50 ms left gives 20, 20
    // and 10, a little less if the pumping takes time. The steady clock isn't affected by a change
    // of the system time.
    for (;;) {
        ostrel::ui::PumpPopupMessages();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        wxMilliSleep(static_cast<unsigned long>(std::min<int64_t>(left.count(), 20)));
    }
}

bool CUserInfoFP::WaitForLiftedFinger()
{
    ScannerRecord* scanner = m_pScanner;
    // A finger never lifted does not hold the enrolment: after the wait's
    // time the second scan comes anyway.
    ostrel::ui::CWaitPopup popup(
        wxGetTopLevelParent(this), LoadString(IDS_REMOVE_FINGER),
        [scanner] { return IsScannerFingerOn(scanner) == 1; }, m_nLiftWaitMs);
    // False only when the user cancels. A lifted finger and the end of the waiting time both let
    // the enrolment go on.
    return popup.ShowModal() != ostrel::ui::CWaitPopup::kCancelled;
}

void CUserInfoFP::FitTemplate(uint8_t* tpl)
{
    // Only the system's own format and ISO records are re-encoded; an ANSI
    // template stays as extracted.
    const int option = TheApp().m_nTemplateFormat;
    if (option == 2)
        return;
    // Re-encoded into a separate buffer, because the input must survive when the length comes back
    // as 0.
    uint8_t fitted[kTemplateBytes] = {};
    int length = 0;
    FitTemplateToSize(fitted, tpl, kTemplateBytes, kTemplateBytes, &length, option == 1 ? 1 : 0);
    // A template that could not be re-encoded stays as it was.
    if (length > 0)
        std::memcpy(tpl, fitted, kTemplateBytes);
}

void CUserInfoFP::SaveScannerImage(int scan)
{
    // Asks for the folder to be provided, unlike the readers of the image, which only look for an
    // existing one.
    const std::string path = ScanImagePath(scan, true);
    if (!path.empty())
        SaveCaptureImage(m_pScanner, path.c_str());
}

// Takes one scan from the USB scanner into tpl: capture, extraction, quality check, then the
// fitting to size. It reports its own failures, so a caller that gets false just returns.
// saveImage is set for an enrolment and not for a test.
bool CUserInfoFP::ScanWithScanner(uint8_t* tpl, int scan, int promptId, bool saveImage)
{
    Prompt(promptId);
    // Clears the previous capture, so a failed one can't be taken for a new image.
    ClearCaptureImage(m_pScanner);
    if (CaptureSingleImage(m_pScanner) != kScannerOk) {
        Fail(IDS_SCAN_FAIL);
        return false;
    }
    int length = 0;
    int quality = 0;
    // A template may be shorter than the buffer; the zeros give the rest a defined content.
    std::memset(tpl, 0, kTemplateBytes);
    if (ExtractFromScanner(m_pScanner, tpl, &length, &quality) != kScannerOk) {
        Fail(IDS_NOT_GOOD_IMAGE);
        return false;
    }
    // A quality equal to the threshold is accepted: with 40 chosen, 39 fails and 40 passes.
    if (quality < m_nQualityThreshold) {
        Fail(IDS_TOO_LOW_QUALITY);
        return false;
    }
    if (saveImage) {
        ShowQuality(quality, scan);
        SaveScannerImage(scan);
    }
    FitTemplate(tpl);
    return true;
}

bool CUserInfoFP::SameFinger(const uint8_t* a, const uint8_t* b)
{
    float score = 0;
    int match = 0;
    const int result = VerifyTemplate(a, b, m_hMatcher, &score, &match);
    return result != kMatcherOk || match != 0;
}

// Writes both scans of an enrolment into the current finger's records. False means that a template
// could not be enciphered, and then no record has changed.
bool CUserInfoFP::StoreEnrollment(const uint8_t* first, const uint8_t* second)
{
    const uint8_t* scans[kTemplatesPerFinger] = {first, second};
    const int encrypt = TheApp().m_bTemplateEncryption ? 1 : 0;
    // Both templates are made ready before either record changes.
    uint8_t stored[kTemplatesPerFinger][kTemplateBytes];
    for (int i = 0; i < kTemplatesPerFinger; ++i) {
        std::memcpy(stored[i], scans[i], kTemplateBytes);
        // Works on the copy, because the readable scan is needed below for the display buffer.
        if (encrypt && !EncipherTemplate(stored[i])) {
            WipeMemory(stored, sizeof stored);
            return false;
        }
    }
    for (int i = 0; i < kTemplatesPerFinger; ++i) {
        UserFingerPrintInfo* record = FindRecord(m_nCurrentFinger, i);
        if (!record) {
            // A finger the server held with one template only gets its second.
            UserFingerPrintInfo* partner = FindRecord(m_nCurrentFinger, 1 - i);
            // Keeps template 0 ahead of template 1: a missing second template goes right after its
            // partner, a missing first one right before it. Without a partner the new record goes
            // to the end.
            const auto at = partner ? m_records.begin() + (partner - m_records.data()) + (i == 1 ? 1 : 0)
                                    : m_records.end();
            // An insertion can move the whole vector, so the pointer is taken from the returned
            // position and older ones are not used again.
            record = &*m_records.insert(at, EmptyFingerRecord(m_nCurrentFinger, i));
        }
        std::memcpy(record->bTemplate, stored[i], kTemplateBytes);
        std::memcpy(m_DisplayTemplate[i].data(), scans[i], kTemplateBytes);
        record->bEncrypted = encrypt;
        record->nSecurityLevel = SelectedSecurityLevel();
        // Calculated over the bytes as stored, that is over the enciphered template when
        // encryption is on.
        record->nChecksum = TemplateChecksum(record->bTemplate);
        record->bDuress = m_chkDuress->GetValue() ? 1 : 0;
        // A number the record already has is kept; only a record without one gets it from the
        // finger's position.
        if (record->nDeviceFinger == 0)
            record->nDeviceFinger = DeviceFingerIndex(m_nCurrentFinger);
    }
    WipeMemory(stored, sizeof stored);
    const int line = m_listFingers->GetSelection();
    // Changes the mark of the selected line from not enrolled to enrolled without rebuilding the
    // list.
    if (line >= 0)
        m_listFingers->SetItemData(static_cast<size_t>(line), kImageEnrolled);
    return true;
}

// Prepares a fresh enrolment of the current finger and passes it to the scanner or the reader
// path. Both paths come back here, so m_bBusy is reset in one place.
void CUserInfoFP::OnBnClickedScan()
{
    // The scan opens boxes and pumps messages while it runs, so another click could arrive in the
    // middle of it; it is dropped here.
    if (m_bBusy || m_nCurrentFinger < 1)
        return;
    m_bBusy = 1;
    m_nQualityThreshold = wxAtoi(m_comboEnrollQuality->GetStringSelection());
    // After a change of the template format the scanner and matcher are set up again; otherwise it
    // is enough to fetch the current pointers.
    if (TheApp().m_nTemplateFormat != m_nFormatSnapshot)
        AttachScannerAndMatcher();
    else
        TakeFrameScanner();
    DeleteScanImages();
    ShowQuality(0, 0);
    ShowQuality(0, 1);
    // The finger's stored templates stay until a new enrolment succeeds: a
    // failed or cancelled scan leaves them as they were.
    if (!ScannerChosen())
        EnrollWithDevice();
    else if (m_pScanner)
        EnrollWithScanner();
    else
        Result(IDS_SCAN_FAIL); // the scanner was pulled out since the list was filled
    m_bBusy = 0;
}

void CUserInfoFP::EnrollWithScanner()
{
    // Holds both scans until they have been compared. Each return below leaves the records
    // untouched.
    EnrollScans scans;
    if (!ScanWithScanner(scans.first, 0, IDS_PLACE_FINGER_SCANNER, true))
        return;
    Prompt(IDS_REMOVE_FINGER);
    // Without a lifted finger in between, the second capture could be the same touch again and
    // would say nothing about repeatability.
    if (!WaitForLiftedFinger()) {
        Fail(IDS_CANCELED);
        return;
    }
    if (!ScanWithScanner(scans.second, 1, IDS_PLACE_AGAIN_SCANNER, true))
        return;
    CompleteEnrollment(scans.first, scans.second);
}

// The common end of both enrolment paths. The comparison comes before the storing, so scans
// reported as mismatched never reach the records, and the pictures are redrawn only after success.
void CUserInfoFP::CompleteEnrollment(const uint8_t* first, const uint8_t* second)
{
    if (!SameFinger(second, first)) {
        Fail(IDS_MISMATCHED);
        return;
    }
    if (!StoreEnrollment(first, second)) {
        Fail(IDS_FAIL_TO_SAVE);
        return;
    }
    Result(IDS_SCAN_SUCCESS);
    RefreshTemplates();
    RefreshImages();
}

// Takes one scan from a reader and repeats it as long as the user chooses to retry. On false the
// control has been switched back on and the user told, so the caller just returns. On true it is
// still off, since a second scan may follow.
bool CUserInfoFP::EnrollScanWithDevice(DeviceListItem* pDevice, uint8_t* tpl, int scan)
{
    for (;;) {
        const int result = OSTREL_CALL(Fleet, GetScanTemplateFromDevice, pDevice, tpl);
        if (result >= 0)
            break;
        const wxString text = LoadString(IDS_SCAN_FAIL) + "\n" + LoadString(GetErrorMessageID(result));
        if (MessageBox(text, ostrel::ui::BoxButtons::RetryCancel, wxICON_ERROR, this) != wxID_RETRY) {
            Gate(pDevice, 1, {MODEL_TARVO, MODEL_LUNET, MODEL_VIMRA});
            Fail(IDS_CANCELED);
            return false;
        }
    }
    // With encryption on, this model's template is deciphered here, because the comparison and the
    // display work on readable templates. StoreEnrollment enciphers it again.
    if (pDevice->nModel == MODEL_KAVIO && TheApp().m_bTemplateEncryption)
        DecipherTemplate(tpl);
    Pause(m_nDevicePauseMs);
    ReadDeviceImage(pDevice, scan);
    // The scan call returns no quality, so it is measured from the image just read. Without an
    // image the result is 0, below the lowest choice of 20, and the scan is refused.
    const int quality = MeasureImageQuality(scan);
    if (quality < m_nQualityThreshold) {
        Gate(pDevice, 1, {MODEL_TARVO, MODEL_LUNET});
        Fail(IDS_TOO_LOW_QUALITY);
        return false;
    }
    ShowQuality(quality, scan);
    return true;
}

void CUserInfoFP::EnrollWithDevice()
{
    DeviceListItem* device = ChosenReader();
    if (!device)
        return;
    EnrollScans scans;
    const std::initializer_list<int> ungated = {MODEL_TARVO, MODEL_LUNET, MODEL_VIMRA};
    // The control stays off across both scans and is switched on once after the second. If a scan
    // fails, EnrollScanWithDevice does that itself.
    Gate(device, 0, ungated);
    Prompt(IDS_PLACE_FINGER_DEVICE);
    if (!EnrollScanWithDevice(device, scans.first, 0))
        return;
    Prompt(IDS_REMOVE_FINGER);
    // The USB path watches for the lifted finger; with a reader a fixed pause between the two
    // prompts takes its place.
    Pause(m_nDevicePauseMs);
    Prompt(IDS_PLACE_AGAIN_DEVICE);
    if (!EnrollScanWithDevice(device, scans.second, 1))
        return;
    Gate(device, 1, ungated);
    CompleteEnrollment(scans.first, scans.second);
}

void CUserInfoFP::ReadDeviceImage(DeviceListItem* pDevice, int scan)
{
    // Reads the image of the last scan from the reader and writes it under the name that
    // ScanImagePath gives for this scan. A refusal to retry leaves no new file, which
    // MeasureImageQuality answers with 0.
    std::vector<uint8_t> buffer(kDeviceImageBytes);
    const int kind = pDevice->nModel == MODEL_KAVIO ? kScanImageKavio : kScanImageOther;
    for (;;) {
        // Set again for each attempt, because the call changes it from the room available to the
        // length received.
        int length = kDeviceImageBytes;
        if (OSTREL_CALL(Fleet, ReadImageFromDevice, pDevice, kind, buffer.data(), &length) == 0 && length > 0 &&
            length <= kDeviceImageBytes) {
            ostrel::shell::WriteTempImageFile("template_" + std::to_string(scan) + ".bmp", buffer.data(),
                                              static_cast<size_t>(length));
            return;
        }
        // Nothing is written after a failed read: the image would be garbage.
        if (MessageBoxId(IDS_RETRY_READ_IMAGE, wxOK | wxCANCEL | wxICON_QUESTION, this) != wxID_OK)
            return;
    }
}

// Runs an extraction for the sake of its quality figure; the template itself goes to a scratch
// buffer and isn't used. A missing extractor, an unreadable file or a failed extraction gives 0.
int CUserInfoFP::MeasureImageQuality(int scan)
{
    FingerprintExtractor* extractor = nullptr;
    if (CreateExtractor(&extractor) != kMatcherOk)
        return 0;
    int quality = 0;
    const std::string path = ScanImagePath(scan);
    std::vector<uint8_t> pixels(kDeviceImageBytes);
    int width = 0;
    int height = 0;
    if (!path.empty() && ReadBitmapFile(path.c_str(), &width, &height, pixels.data(), pixels.size()) == 1) {
        uint8_t scratch[kTemplateBytes] = {};
        int measured = 0;
        if (ExtractFromImage(extractor, pixels.data(), width, height, scratch, nullptr, &measured) == kMatcherOk)
            quality = measured;
    }
    // Every path after the creation comes through here, so the extractor is freed whatever the
    // outcome.
    DeleteExtractor(extractor);
    return quality;
}

// One attempt without a retry box, unlike the enrolment. The control is off only during the scan,
// and which models are left out depends on the kind of test.
bool CUserInfoFP::TestScanWithDevice(DeviceListItem* pDevice, uint8_t* tpl, bool identify)
{
    const std::initializer_list<int> ungatedVerify = {MODEL_TARVO, MODEL_LUNET, MODEL_VIMRA};
    const std::initializer_list<int> ungatedIdentify = {MODEL_TARVO};
    Gate(pDevice, 0, identify ? ungatedIdentify : ungatedVerify);
    Prompt(IDS_PLACE_FINGER_DEVICE);
    const int result = OSTREL_CALL(Fleet, GetScanTemplateFromDevice, pDevice, tpl);
    if (result < 0) {
        // Switched back on before the message, for the same models that were switched off above.
        Gate(pDevice, 1, identify ? ungatedIdentify : ungatedVerify);
        Result(IDS_SCAN_FAIL);
        return false;
    }
    // After a good scan the verification test switches every model back on.
    if (identify)
        Gate(pDevice, 1, ungatedIdentify);
    else
        EnableDeviceControl(pDevice, 1);
    if (pDevice->nModel == MODEL_KAVIO && TheApp().m_bTemplateEncryption)
        DecipherTemplate(tpl);
    return true;
}

// Gets one scan for either test from the chosen source, with the same preparation as an enrolment.
// It saves no image. False means there is no scan to compare; failures of the scan itself have
// been reported by then.
bool CUserInfoFP::ScanForTest(uint8_t* tpl, bool identify)
{
    m_nQualityThreshold = wxAtoi(m_comboEnrollQuality->GetStringSelection());
    if (TheApp().m_nTemplateFormat != m_nFormatSnapshot)
        AttachScannerAndMatcher();
    else
        TakeFrameScanner();
    if (ScannerChosen()) {
        if (m_pScanner)
            return ScanWithScanner(tpl, 0, IDS_PLACE_FINGER_SCANNER, false);
        Result(IDS_SCAN_FAIL);
        return false;
    }
    DeviceListItem* device = ChosenReader();
    return device && TestScanWithDevice(device, tpl, identify);
}

// The first of the user's fingers that the scanned template matches, or 0.
int CUserInfoFP::MatchingFinger(const uint8_t* scanned)
{
    for (const UserFingerPrintInfo& record : m_records) {
        if (IsEmptyRecord(record))
            continue;
        // The record must stay as stored, so the comparison deciphers a copy, which is wiped in
        // each round before the result is looked at.
        uint8_t copy[kTemplateBytes];
        std::memcpy(copy, record.bTemplate, kTemplateBytes);
        bool readable = !record.bEncrypted || DecipherTemplate(copy);
        float score = 0;
        int match = 0;
        // From here on the flag means readable and matching. A record that can't be deciphered or
        // compared is passed over, and the search goes on with the next.
        readable = readable && VerifyTemplate(copy, scanned, m_hMatcher, &score, &match) == kMatcherOk && match;
        WipeMemory(copy, sizeof copy);
        if (readable)
            return record.nFinger;
    }
    return 0;
}

void CUserInfoFP::OnBnClickedVerificationTest()
{
    if (m_bBusy)
        return;
    uint8_t scanned[kTemplateBytes] = {};
    if (!ScanForTest(scanned, false))
        return;
    const int finger = MatchingFinger(scanned);
    // The scan is needed for this one comparison and is wiped before any message is shown.
    WipeMemory(scanned, sizeof scanned);
    if (finger <= 0) {
        Result(IDS_MATCH_FAIL);
        return;
    }
    wxString text = LoadString(IDS_MATCH_SUCCESS_WITH);
    // The finger's name is put in by replacing the placeholder, so the loaded text is never used
    // as a format string.
    text.Replace("%s", FingerName(finger));
    if (IFrameServices* frame = Frame())
        frame->ShowMessageDlg(text, kResultMs);
}

// Returns -1 when there was no scan, -2 when the scan matches none of this user's fingers, 0 when
// the library's same-finger query gives a negative result and 1 otherwise. OnBnClickedIdentifyTest
// turns each into its own dialog.
int CUserInfoFP::CheckScannedFinger()
{
    uint8_t scanned[kTemplateBytes] = {};
    if (!ScanForTest(scanned, true))
        return -1;
    // Prompts are shown with time 0, so the last one is taken down before the caller opens a box.
    if (IFrameServices* frame = Frame())
        frame->HideMessageDlgs();
    // The scan must first match the user himself; only then is the library asked about it.
    if (MatchingFinger(scanned) < 1) {
        WipeMemory(scanned, sizeof scanned);
        return -2;
    }
    UserFingerPrintInfo query{};
    std::memcpy(query.bTemplate, scanned, kTemplateBytes);
    query.nChecksum = TemplateChecksum(query.bTemplate);
    query.nDeviceFinger = 6;
    const int result = OSTREL_CALL(Roster, SelectSameUserFingerPrintInfo, m_nCurrentUser, &query);
    // Both copies of the scan are wiped before the result is returned.
    WipeMemory(scanned, sizeof scanned);
    WipeMemory(query.bTemplate, sizeof query.bTemplate);
    return result < 0 ? 0 : 1;
}

void CUserInfoFP::OnBnClickedIdentifyTest()
{
    if (m_bBusy)
        return;
    for (;;) {
        switch (CheckScannedFinger()) {
        case -1: return;
        case -2:
            if (MessageBox(LoadString(IDS_MISMATCHED_RETRY), ostrel::ui::BoxButtons::RetryCancel, wxICON_WARNING,
                           this) == wxID_RETRY)
                continue;
            return;
        case 0: {
            CRescanFingerprint dialog(this);
            dialog.ShowModal();
            if (dialog.m_nResult == CRescanFingerprint::kRescan) {
                // Both choices act on the finger selected in the list. The new scan changes only
                // the records in memory, which are stored with the next save.
                OnBnClickedScan();
            } else if (dialog.m_nResult == CRescanFingerprint::kDelete) {
                DeleteFinger();
                // DeleteFinger changes the records in memory only, so the save here makes the
                // deletion take effect at once.
                SaveFingerprints(m_nCurrentUser);
            }
            return;
        }
        default: MessageBoxId(IDS_VALID_FINGERPRINT, wxOK | wxICON_INFORMATION, this); return;
        }
    }
}

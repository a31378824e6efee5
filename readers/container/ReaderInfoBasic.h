#pragma once

// The container page of a reader model: the right-hand view the main frame
// shows for a selected reader. A header (name, ID, firmware, type), the
// model's pages as the tabs of a tab control, and the buttons Apply, Apply to
// Others, Add, Modify and Delete. One class serves the eleven models: its
// model row (ReaderModels.h) gives the class name, tabs, generation and the
// Apply to Others filter.
//
// The second generation's pages each hold their own section: Apply writes
// every page holding the loaded reader's section in the model's order inside
// the control gate, and "Apply All Page" copies every page but the Camera page.
// The RF reader writes its Input and Output pages through its host. What the
// first generation does beyond the common steps (the whole-device record)
// comes with its own pages.

#include <cstdint>
#include <memory>
#include <string_view>

#include <wx/panel.h>

#include "app/records/ReaderBasicInfo.h"
#include "app/records/ReaderSections.h"
#include "readers/container/ReaderModels.h"
#include "shell/FrameViews.h"

class CReaderPage;
class wxButton;
class wxNotebook;
class wxTextCtrl;
struct DeviceListItem;

class CReaderInfoBasic : public wxPanel, public ostrel::shell::CReaderContainerPage {
public:
    enum Control {
        IDC_TAB = 100,
        IDC_TAB_AREA = 1000,
        IDC_NAME = 1001,
        IDC_ID = 1002,
        IDC_FIRMWARE = 1003,
        IDC_TYPE = 1004,
        IDC_APPLY = 1005,
        IDC_APPLY_TO_OTHERS = 1006,
        IDC_ADD = 1007,
        IDC_MODIFY = 1008,
        IDC_DELETE = 1009,
        // The page windows take 0xE900 + their tab number, less 0x8000 to stay
        // below wx's reserved range.
        IDC_FIRST_PAGE = 0xE900 - 0x8000,
    };
    static constexpr int kNameMax = 30;

    // Creates the container (OnInitialUpdate): the header, the buttons and,
    // when the administrator has any Device right, the tab control with the
    // model's tabs.
    CReaderInfoBasic(wxWindow* parent, const ostrel::readers::ReaderModelInfo& model);
    ~CReaderInfoBasic() override;

    const ostrel::readers::ReaderModelInfo& GetModel() const { return m_model; }

    // ---- What the main frame asks ----
    // 1 when loaded; 0 for a negative ID, a failed server read or update, or a
    // device missing from the device list.
    int LoadDevice(uint32_t nDeviceID) override;
    int GetTabCount() const override;
    // Selects a tab (no change report from the tab control) and shows its page.
    void SelectTab(int index) override;

    // ---- The container's operations ----
    // Adds one tab at the end; its page is the kind's registered page or a
    // placeholder. Null when it could not be made (after saying so).
    CReaderPage* AddTabView(ostrel::readers::ReaderPageKind kind, const wxString& caption);
    void LoadCurrentTab();
    void ApplyCurrentTabToDevice(int64_t nTargetID);
    // Every page to one other device ("Apply All Page").
    void ApplyAllToDevice(int64_t nTargetID);
    // Apply to Others for one target of the container's model: the status
    // window naming it, the control gate around the pages' writes (second
    // generation), the current page or every page. False when the run stops
    // (a first-generation source that is not connected).
    bool ApplyToTarget(DeviceListItem* target, bool allPages);

    // ---- First generation: the whole-device record ----
    // Reads the device's whole record into the container (the outcome is kept
    // in m_nLastRead), then checks its template format.
    void ReadDeviceInfo(DeviceListItem* device);
    // Before a read: every page forgets its device and the record is cleared.
    void ResetPages();
    // Apply's write: the pages' sections in one update, Selka's restart offer.
    void ApplyFirstGeneration();
    void ApplyAllFirstGeneration(uint32_t target);
    // The container's record while the last read succeeded, else null (the
    // Selka's for a Selka, the Orvex family's for the others).
    DeviceInfo* GetDeviceInfo() const;
    DeviceInfoSLK* GetDeviceInfoSLK() const;

    // ---- Handlers ----
    void OnTabChange();
    void OnNameChange();
    void OnApply();
    void ApplyToOthers();
    void OnAdd();
    void OnModify();
    void OnDelete();

    // The page of the current tab, or null.
    CReaderPage* CurrentPage() const;
    // The page of a kind, null when the model has none.
    CReaderPage* PageOfKind(ostrel::readers::ReaderPageKind kind) const { return m_pPages[kind]; }
    // The loaded reader's ID (the record's), 0 before a load.
    uint32_t GetDeviceID() const { return m_ReaderBasicInfo.nDeviceID; }
    // The Device right of the logged-in administrator allows changes (2 or more).
    static bool MayModifyDevices();

    // ---- State ----
    wxString m_strName;
    wxString m_strID;
    wxString m_strFirmware;
    wxString m_strType;
    ReaderBasicInfo m_ReaderBasicInfo{};
    int m_bNameChanged = 0;
    // First generation: the result of the last whole-record read (-1: not read yet).
    int m_nLastRead = -1;
    // The reader's own record was read at the last load.
    bool m_bReaderInfoRead = false;
    // First generation: the whole-device record of the reader shown.
    std::unique_ptr<DeviceInfo> m_pDeviceInfo;
    std::unique_ptr<DeviceInfoSLK> m_pDeviceInfoSLK;
    CReaderPage* m_pPages[ostrel::readers::kReaderPageKindCount] = {};

    wxTextCtrl* m_editName = nullptr;
    wxTextCtrl* m_editID = nullptr;
    wxTextCtrl* m_editFirmware = nullptr;
    wxTextCtrl* m_editType = nullptr;
    wxNotebook* m_wndTab = nullptr;
    wxButton* m_btnApply = nullptr;
    wxButton* m_btnApplyToOthers = nullptr;
    wxButton* m_btnAdd = nullptr;
    wxButton* m_btnModify = nullptr;
    wxButton* m_btnDelete = nullptr;

private:
    // Step 7 of the load: the reader's own record against the server copy.
    // False after a failed update of the server copy.
    bool ReadReaderInfo(DeviceListItem* device);
    // The text the Type field shows for a model text.
    wxString TypeText(std::string_view modelText) const;
    // Add, Modify and Delete by the current tab.
    void EnableRowButtons();
    void ShowTexts();
    // The first generation's Apply, Apply All and template-format check.
    template <class Body>
    void ApplyWholeRecord(Body& record);
    template <class Body>
    void ApplyAllWholeRecord(Body& record, uint32_t target);
    template <class Body>
    void CheckTemplateFormat(Body& record, DeviceListItem* device);
    // The pages show the reader (enabled) or not.
    void EnablePages(bool enable);

    const ostrel::readers::ReaderModelInfo& m_model;
};

// Registers the container of every reader model with the main frame.
void RegisterReaderViews();

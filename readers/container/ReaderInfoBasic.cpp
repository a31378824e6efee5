#include "readers/container/ReaderInfoBasic.h"

#include <algorithm>
#include <cstring>

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/PalisarApp.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/ManagerHub.h"
#include "app/core/ModelStrings.h"
#include "app/records/RecordText.h"
#include "app/records/ops/DeployOps.h"
#include "app/records/ops/FleetOps.h"
#include "devices/ApplytoOthersTreeDlg.h"
#include "platform/ui/MessageBox.h"
#include "devices/DeviceStatus.h"
#include "readers/container/HeldSectionPage.h"
#include "readers/container/ReaderCalls.h"
#include "readers/container/ReaderPage.h"
#include "readers/pages/ReaderPages.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"

using namespace ostrel::readers;

namespace {

// The containers' background, one colour for all of them.
const wxColour kContainerBackground(240, 245, 245);

template <size_t N>
wxString FieldText(const char (&field)[N])
{
    return wxString::FromUTF8(field, strnlen(field, N));
}

wxString FirmwareOf(const ReaderInfo& info)
{
    const std::string_view text = ReaderFirmwareText(info);
    return wxString::FromUTF8(text.data(), text.size());
}

bool IsRowKind(ReaderPageKind kind)
{
    return kind == kKindInput || kind == kKindOutput;
}

} // namespace

// ---- Creation ----

CReaderInfoBasic::CReaderInfoBasic(wxWindow* parent, const ReaderModelInfo& model)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, model.className), m_model(model)
{
    SetBackgroundColour(kContainerBackground);
    // The first generation holds the whole-device record of the reader shown.
    if (m_model.generation == kGenerationA) {
        if (m_model.model == MODEL_SELKA)
            m_pDeviceInfoSLK = std::make_unique<DeviceInfoSLK>();
        else
            m_pDeviceInfo = std::make_unique<DeviceInfo>();
    }

    // The header: name, ID, firmware and type.
    auto* header = new wxFlexGridSizer(4, wxSize(10, 6));
    header->AddGrowableCol(1, 1);
    header->AddGrowableCol(3, 1);
    auto addField = [&](const wxString& label, wxTextCtrl* field) {
        header->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        header->Add(field, 1, wxEXPAND);
    };
    const wxSize fieldSize(GetCharWidth() * 24, -1);
    m_editName = new wxTextCtrl(this, IDC_NAME, wxEmptyString, wxDefaultPosition, fieldSize);
    m_editName->SetMaxLength(kNameMax);
    m_editID = new wxTextCtrl(this, IDC_ID, wxEmptyString, wxDefaultPosition, fieldSize, wxTE_READONLY);
    m_editFirmware = new wxTextCtrl(this, IDC_FIRMWARE, wxEmptyString, wxDefaultPosition, fieldSize, wxTE_READONLY);
    m_editType = new wxTextCtrl(this, IDC_TYPE, wxEmptyString, wxDefaultPosition, fieldSize, wxTE_READONLY);
    addField("Name", m_editName);
    addField("ID", m_editID);
    // The RF reader has no firmware of its own to show.
    if (m_model.generation == kGenerationHost)
        m_editFirmware->Hide();
    else
        addField("Firmware", m_editFirmware);
    addField("Type", m_editType);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(header, 0, wxEXPAND | wxALL, 10);
    top->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    // No tabs at all for an administrator without any Device right.
    if (GetAuthority(TheApp().m_pAdminPrivilegeList.get(), FEATURE_DEVICE) != PERMISSION_NONE) {
        m_wndTab = new wxNotebook(this, IDC_TAB);
        top->Add(m_wndTab, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
        for (ReaderPageKind kind : m_model.tabs)
            m_pPages[kind] = AddTabView(kind, ostrel::ui::LoadString(CaptionIdOfKind(kind)));
        if (m_wndTab->GetPageCount() > 0)
            m_wndTab->ChangeSelection(0);
        m_wndTab->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
            if (event.GetEventObject() == m_wndTab)
                OnTabChange();
            event.Skip();
        });
    } else {
        top->AddStretchSpacer();
    }

    m_btnAdd = new wxButton(this, IDC_ADD, "Add");
    m_btnModify = new wxButton(this, IDC_MODIFY, "Modify");
    m_btnDelete = new wxButton(this, IDC_DELETE, "Delete");
    m_btnApplyToOthers = new wxButton(this, IDC_APPLY_TO_OTHERS, "Apply to Others");
    m_btnApply = new wxButton(this, IDC_APPLY, "Apply");
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    for (wxButton* button : {m_btnAdd, m_btnModify, m_btnDelete})
        buttons->Add(button, 0, wxRIGHT, 6);
    buttons->AddSpacer(18);
    buttons->Add(m_btnApplyToOthers, 0, wxRIGHT, 6);
    buttons->Add(m_btnApply);
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizer(top);

    if (m_model.filterKind == 0) {
        // The RF reader's settings go to no other reader.
        m_btnApplyToOthers->SetToolTip("An RF reader's settings are not applied to other readers.");
    }
    m_btnApply->Enable(MayModifyDevices());
    m_btnApplyToOthers->Enable(MayModifyDevices() && m_model.filterKind != 0);
    EnableRowButtons();

    m_editName->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnNameChange(); });
    m_btnApply->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnApply(); });
    m_btnApplyToOthers->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ApplyToOthers(); });
    m_btnAdd->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); });
    m_btnModify->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnModify(); });
    m_btnDelete->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); });
}

CReaderInfoBasic::~CReaderInfoBasic() = default;

CReaderPage* CReaderInfoBasic::AddTabView(ReaderPageKind kind, const wxString& caption)
{
    if (!m_wndTab)
        return nullptr;
    const size_t n = m_wndTab->GetPageCount();
    CReaderPage* page = nullptr;
    // A kind's factory gives null for a model it has no editor for.
    if (const ReaderPageFactory* factory = FindReaderPage(kind))
        page = (*factory)(m_wndTab, *this);
    if (!page) {
        if (const HeldSection* held = FindHeldSection(m_model.model, kind))
            page = new CHeldSectionPage(m_wndTab, *this, kind, *held);
        else
            page = new CReaderPlaceholderPage(m_wndTab, *this, kind);
    }
    page->SetId(IDC_FIRST_PAGE + static_cast<int>(n));
    if (!m_wndTab->InsertPage(n, page, caption, false)) {
        page->Destroy();
        ostrel::ui::MessageBox("Warning: couldn't create client tab for view.\n", wxOK | wxICON_ERROR, this);
        return nullptr;
    }
    return page;
}

// ---- Rights and buttons ----

bool CReaderInfoBasic::MayModifyDevices()
{
    return GetAuthority(TheApp().m_pAdminPrivilegeList.get(), FEATURE_DEVICE) >= PERMISSION_MODIFY;
}

void CReaderInfoBasic::EnableRowButtons()
{
    CReaderPage* page = CurrentPage();
    const bool rowTab = page && IsRowKind(page->GetKind());
    const bool live = rowTab && page->IsBuilt();
    // The second generation's Vimra leaves them as they were on its other
    // tabs, and so does the Lunet on its Display/Sound tab.
    const bool keepOnOtherTab = page && !rowTab &&
                                (m_model.model == MODEL_VIMRA ||
                                 (m_model.model == MODEL_LUNET && page->GetKind() == kKindDisplay));
    if (keepOnOtherTab)
        return;
    if (!rowTab || MayModifyDevices()) {
        for (wxButton* button : {m_btnAdd, m_btnModify, m_btnDelete})
            button->Enable(live);
    }
    // A row tab whose page is not built yet says why its buttons rest.
    const wxString tip = rowTab && !page->IsBuilt() ? wxString::Format("The %s page is not built yet.",
                                                                     m_wndTab->GetPageText(m_wndTab->GetSelection()))
                                                    : wxString();
    for (wxButton* button : {m_btnAdd, m_btnModify, m_btnDelete})
        button->SetToolTip(tip);
}

// ---- Tabs ----

int CReaderInfoBasic::GetTabCount() const
{
    return m_wndTab ? static_cast<int>(m_wndTab->GetPageCount()) : 0;
}

CReaderPage* CReaderInfoBasic::CurrentPage() const
{
    if (!m_wndTab || m_wndTab->GetSelection() == wxNOT_FOUND)
        return nullptr;
    return dynamic_cast<CReaderPage*>(m_wndTab->GetPage(static_cast<size_t>(m_wndTab->GetSelection())));
}

void CReaderInfoBasic::SelectTab(int index)
{
    if (!m_wndTab || index < 0 || index >= GetTabCount() || index == m_wndTab->GetSelection())
        return;
    m_wndTab->ChangeSelection(static_cast<size_t>(index));
    LoadCurrentTab();
}

void CReaderInfoBasic::LoadCurrentTab()
{
    if (!m_wndTab)
        return;
    // The Wenlo and Yarrow show nothing for a reader gone from the device list.
    if ((m_model.model == MODEL_WENLO || m_model.model == MODEL_YARROW) &&
        !TheApp().FindDevice(m_ReaderBasicInfo.nDeviceID))
        return;
    if (CReaderPage* page = CurrentPage()) {
        if (m_model.generation == kGenerationA)
            page->ShowDevice(m_ReaderBasicInfo.nDeviceID);
        else
            page->ReadFromDevice(m_ReaderBasicInfo.nDeviceID);
    }
    EnableRowButtons();
}

void CReaderInfoBasic::OnTabChange()
{
    if (!m_wndTab)
        return;
    const int index = m_wndTab->GetSelection();
    if (index < 0 || index >= GetTabCount())
        return;
    CMainFrame* frame = GetMainFrame();
    if (frame)
        frame->m_nTabIndex = index;
    LoadCurrentTab();
    Layout();
    if (frame)
        frame->AddHistory(index);
}

// ---- Loading ----

wxString CReaderInfoBasic::TypeText(std::string_view modelText) const
{
    return wxString::FromUTF8(FormatModelName(modelText, m_model.model));
}

int CReaderInfoBasic::LoadDevice(uint32_t nDeviceID)
{
    // The RF reader shown already stays as it is, unless the main frame re-shows it.
    if (m_model.generation == kGenerationHost && !TheApp().m_bSelectionLoading &&
        m_ReaderBasicInfo.nDeviceID == nDeviceID && nDeviceID != 0)
        return 1;
    m_bNameChanged = 0;
    m_bReaderInfoRead = false;
    m_strFirmware.clear();
    m_strType.clear();
    m_ReaderBasicInfo = ReaderBasicInfo{};
    if (m_model.generation != kGenerationB)
        TheApp().m_bSelectionLoading = 0;
    if (m_model.generation == kGenerationA)
        m_nLastRead = -1;
    if (static_cast<int32_t>(nDeviceID) < 0)
        return 0;

    ReaderBasicInfo record{};
    if (!Succeeded(OSTREL_CALL(Fleet, SelectReaderBasicInfo, nDeviceID, &record))) {
        ShowServerReceiveFailure(this);
        return 0;
    }
    TerminateReaderTexts(record);
    m_ReaderBasicInfo = record;
    m_strName = FieldText(record.szName);
    m_ReaderBasicInfo.nDeviceID = nDeviceID;

    DeviceListItem* device = TheApp().FindDevice(nDeviceID);
    if (!device)
        return 0;
    if (m_model.generation == kGenerationHost) {
        // The whole ID (its host's shifted left by 4 with 14 below); the
        // reader itself is not asked and its template settings are not checked.
        m_strID = wxString::Format("%d", static_cast<int32_t>(nDeviceID));
        m_strType = ostrel::ui::LoadString(IDS_RF_DEVICE_TYPE);
    } else {
        m_strID = wxString::Format("%u", DisplayDeviceID(nDeviceID));
        m_strFirmware = FirmwareOf(m_ReaderBasicInfo);
        // The first generation names its type from the server's record, the
        // others from the device list's entry.
        if (m_model.generation == kGenerationA)
            m_strType = TypeText(RecordTextOf(m_ReaderBasicInfo.szModel));
        else
            m_strType = TypeText(RecordTextOf(device->szModel));
    }

    if (m_model.generation == kGenerationB) {
        // A connected or refused reader gets its template settings aligned
        // (which may refuse it); only a connected one is asked for its record.
        CMainFrame* frame = GetMainFrame();
        int state = frame ? frame->GetSelectedDeviceState() : 0;
        if (state == 0 || state == DEVICE_STATUS_DISABLED)
            CheckDeviceTemplateSettings(device);
        state = frame ? frame->GetSelectedDeviceState() : 0;
        if (state == 0 && !ReadReaderInfo(device))
            return 0;
    } else if (m_model.generation == kGenerationA) {
        if (!ReadReaderInfo(device))
            return 0;
        // The whole record only from a reader that answered; else the pages show nothing.
        if (m_bReaderInfoRead)
            ReadDeviceInfo(device);
        else
            ResetPages();
        EnablePages(m_nLastRead >= 0);
    }

    LoadCurrentTab();
    if (!MayModifyDevices()) {
        for (wxButton* button : {m_btnAdd, m_btnModify, m_btnDelete, m_btnApply, m_btnApplyToOthers})
            button->Disable();
    } else {
        m_btnApply->Enable();
        m_btnApplyToOthers->Enable(m_model.filterKind != 0);
    }
    ShowTexts();
    return 1;
}

bool CReaderInfoBasic::ReadReaderInfo(DeviceListItem* device)
{
    const uint32_t id = m_ReaderBasicInfo.nDeviceID;
    // The Selka and the second generation switch the reader's control off around the read.
    const bool gated = m_model.model == MODEL_SELKA || m_model.generation == kGenerationB;
    ReaderInfo info{};
    int result;
    {
        wxBusyCursor wait;
        if (gated)
            EnableDeviceControl(device, 0);
        result = OSTREL_CALL(Fleet, GetReaderInfoFromDevice, device, &info);
        if (gated)
            EnableDeviceControl(device, 1);
    }
    if (!Succeeded(result)) {
        // The header keeps the server's copy.
        ReportReadFailure(result, id);
        return true;
    }
    TerminateReaderTexts(info);
    m_bReaderInfoRead = true;
    if (!m_strType.empty() && ReaderFirmwareText(m_ReaderBasicInfo) == ReaderFirmwareText(info))
        return true;

    // The reader runs other firmware than the server knows: the server's copy
    // becomes the reader's record, and the device list takes its model text.
    m_ReaderBasicInfo = info;
    m_ReaderBasicInfo.nDeviceID = id;
    CopyRecordText(device->szModel, RecordTextOf(info.szModel));
    DeviceBasicInfo basic{};
    static_assert(sizeof(ReaderBasicInfo) <= sizeof(DeviceBasicInfo));
    std::memcpy(&basic, &m_ReaderBasicInfo, sizeof m_ReaderBasicInfo);
    if (!Succeeded(OSTREL_CALL(Deploy, UpdateDeviceBasicInfo, id, 3, &basic))) {
        ShowServerSaveFailure(this);
        return false;
    }
    m_strType = TypeText(RecordTextOf(info.szModel));
    m_strFirmware = FirmwareOf(info);
    return true;
}

void CReaderInfoBasic::ShowTexts()
{
    // ChangeValue: putting the loaded name is no edit of the operator's.
    m_editName->ChangeValue(m_strName);
    m_editID->ChangeValue(m_strID);
    m_editFirmware->ChangeValue(m_strFirmware);
    m_editType->ChangeValue(m_strType);
}

// ---- Handlers ----

void CReaderInfoBasic::OnNameChange()
{
    const wxString name = m_editName->GetValue();
    if (name != m_strName)
        m_bNameChanged = 1;
    m_strName = name;
}

void CReaderInfoBasic::OnApply()
{
    // The RF reader's handlers check the administrator's right themselves.
    if (m_model.generation == kGenerationHost && !MayModifyDevices())
        return;
    m_strName = m_editName->GetValue();
    const uint32_t id = m_ReaderBasicInfo.nDeviceID;
    if (!TheApp().FindDevice(id))
        return;
    const std::string name = m_strName.utf8_string();
    std::memset(m_ReaderBasicInfo.szName, 0, sizeof m_ReaderBasicInfo.szName);
    CopyRecordText(m_ReaderBasicInfo.szName, name);

    if (m_bNameChanged) {
        DeviceBasicInfo basic{};
        basic.nDeviceID = id;
        CopyRecordText(basic.szName, name);
        if (!Succeeded(OSTREL_CALL(Deploy, UpdateDeviceBasicInfo, id, 2, &basic))) {
            ShowServerSaveFailure(this);
            return;
        }
        const wxString stored = FieldText(m_ReaderBasicInfo.szName);
        if (CMainFrame* frame = GetMainFrame()) {
            CPSMainTreeCtrl* tree = frame->GetActiveTreeCtrl();
            const wxTreeItemId selected = tree ? tree->GetSelection() : wxTreeItemId();
            TreeItemData* record = selected.IsOk() ? tree->GetItemRecord(selected) : nullptr;
            if (record && record->nItemID == id && (record->nType == TREE_READER || record->nType == TREE_DEVICE) &&
                tree->GetItemText(selected) != stored) {
                tree->RenameTreeItem(record, stored);
                frame->UpdateCaptionBar(); // its "Selected" line names the item
            }
        }
        RenameDeviceEntry(stored, TheApp().m_pDeviceList, id);
    }
    // The first generation writes its pages' sections in one record.
    if (m_model.generation == kGenerationA) {
        ApplyFirstGeneration();
        return;
    }

    // Every page holding this reader's section writes it, in the model's
    // order, inside the control gate (of the RF reader's own entry, too).
    DeviceListItem* device = TheApp().FindDevice(id);
    if (id == 0 || static_cast<int32_t>(id) < 0 || !device)
        return;
    wxBusyCursor wait;
    ShowWriting(id);
    EnableDeviceControl(device, 0);
    const std::vector<ReaderPageKind> order =
        m_model.generation == kGenerationHost ? std::vector<ReaderPageKind>{kKindInput, kKindOutput} : ApplyOrder(m_model);
    for (ReaderPageKind kind : order)
        if (CReaderPage* page = m_pPages[kind])
            page->WriteToDevice(id, 0);
    EnableDeviceControl(device, 1);
    HideStatus();
}

void CReaderInfoBasic::ApplyToOthers()
{
    if (m_model.filterKind == 0)
        return;
    ostrel::ui::MessageBoxId(IDS_APPLY_TO_OTHERS_NOTICE, wxOK | wxICON_INFORMATION, this);
    CApplytoOthersTreeDlg picker(m_model.filterKind);
    if (picker.ShowModal() != wxID_OK)
        return;
    const bool allPages = picker.m_nApplyScope == CApplytoOthersTreeDlg::SCOPE_ALL_PAGES;
    for (CReaderPage* page : m_pPages)
        if (page)
            page->BeginApplyToOthers(allPages);
    for (DeviceListItem* target : picker.m_pChosenDevices->Items<DeviceListItem>()) {
        if (target->nModel != m_model.model)
            continue;
        if (!ApplyToTarget(target, allPages))
            break;
    }
}

bool CReaderInfoBasic::ApplyToTarget(DeviceListItem* target, bool allPages)
{
    CMainFrame* frame = GetMainFrame();
    wxBusyCursor wait;
    ShowWriting(target->nDeviceID);
    if (m_model.generation == kGenerationA) {
        // The source of the settings must be connected.
        if (frame && frame->GetSelectedDeviceState() != 0) {
            ShowWriteFailure(target->nDeviceID);
            return false;
        }
    } else {
        EnableDeviceControl(target, 0);
    }
    if (allPages)
        ApplyAllToDevice(target->nDeviceID);
    else
        ApplyCurrentTabToDevice(target->nDeviceID);
    if (m_model.generation != kGenerationA)
        EnableDeviceControl(target, 1);
    HideStatus();
    return true;
}

void CReaderInfoBasic::ApplyCurrentTabToDevice(int64_t nTargetID)
{
    if (nTargetID <= 0)
        return;
    CReaderPage* page = CurrentPage();
    if (!page)
        return;
    const uint32_t target = static_cast<uint32_t>(nTargetID);
    if (m_model.generation == kGenerationA) {
        if (page->m_nDeviceID == m_ReaderBasicInfo.nDeviceID)
            page->WriteToDevice(target, 1);
    } else {
        page->ApplyToDevice(m_ReaderBasicInfo.nDeviceID, target);
    }
}

void CReaderInfoBasic::ApplyAllToDevice(int64_t nTargetID)
{
    if (nTargetID <= 0)
        return;
    if (m_model.generation == kGenerationA) {
        ApplyAllFirstGeneration(static_cast<uint32_t>(nTargetID));
        return;
    }
    if (m_model.generation != kGenerationB)
        return;
    for (ReaderPageKind kind : ApplyAllOrder(m_model))
        if (CReaderPage* page = m_pPages[kind])
            page->ApplyToDevice(m_ReaderBasicInfo.nDeviceID, static_cast<uint32_t>(nTargetID));
}

void CReaderInfoBasic::OnAdd()
{
    if (m_model.generation == kGenerationHost && !MayModifyDevices())
        return;
    if (CReaderPage* page = CurrentPage(); page && IsRowKind(page->GetKind()))
        page->OnAdd();
}

void CReaderInfoBasic::OnModify()
{
    if (m_model.generation == kGenerationHost && !MayModifyDevices())
        return;
    if (CReaderPage* page = CurrentPage(); page && IsRowKind(page->GetKind()))
        page->OnModify();
}

void CReaderInfoBasic::OnDelete()
{
    if (m_model.generation == kGenerationHost && !MayModifyDevices())
        return;
    if (CReaderPage* page = CurrentPage(); page && IsRowKind(page->GetKind()))
        page->OnDelete();
}

// ---- Registration ----

void RegisterReaderViews()
{
    ostrel::readers::RegisterReaderPageKinds();
    for (const ReaderModelInfo& model : ReaderModelTable())
        ostrel::shell::RegisterFrameView(model.framePage, [&model](wxWindow* parent) -> wxWindow* {
            return new CReaderInfoBasic(parent, model);
        });
}

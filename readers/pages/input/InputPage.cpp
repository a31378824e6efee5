/*
 * Lists a reader's input rules and lets the user add, change and delete them. The rules live in
 * m_pRules; FillInputList builds the rows from them and records in m_rowEntries which entry each
 * row stands for. Edits change the rules first and then rebuild all rows, since the borrowed
 * pointers in m_rowEntries are good only as long as the rules they point to. For a write, the
 * entries that have rows become the server's copy. The library calls sit in small overrides, with
 * separate ones for the RF reader.
 */
#include "readers/pages/input/InputPage.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include <wx/listctrl.h>
#include <wx/sizer.h>

#include "app/PalisarApp.h"
#include "app/core/ManagerHub.h"
#include "app/records/DeviceListItem.h"
#include "app/records/TreeItemData.h"
#include "app/records/ops/FleetOps.h"
#include "devices/SetupDeviceInputDlg.h"
#include "platform/ui/MessageBox.h"
#include "readers/container/ReaderCalls.h"
#include "readers/container/ReaderInfoBasic.h"
#include "shell/MainFrame.h"

using namespace ostrel::readers;

namespace {

constexpr int IDS_ITEM_EXISTS = 10392; // "The selected item already exists"
constexpr int IDS_ZIO = 10373;         // "ZIO%d"
constexpr int IDS_INPUT = 10374;       // "Input %d"
constexpr int IDS_TAMPER = 10376;      // "Tamper"
// The RF reader refuses a function it keeps no row for.
constexpr int IDS_RF_FUNCTION_UNUSED = 31091;

// Which pages show a function's text.
enum : unsigned { kOnFirst = 1, kOnSecond = 2, kOnRF = 4, kOnAll = kOnFirst | kOnSecond | kOnRF };

// The page mask governs the text, not whether a rule gets a row. Function 11 on a page that is
// neither RF nor first generation passes KeepsFunction but has no kOnSecond bit, so its row has an
// empty function cell.
struct FunctionRow {
    uint32_t nFunction;
    int stringId; // 0: the text as it stands
    const char* pszText;
    unsigned pages;
};

constexpr FunctionRow kFunctions[] = {
    {0, 10261, "Not Use", kOnAll},
    {1, 10262, "Generic Input", kOnAll},
    {2, 0, "Emergency Open", kOnAll},
    {3, 0, "Release All Alarm", kOnAll},
    {4, 10265, "Restart Device", kOnAll},
    {5, 10266, "Disable Device", kOnAll},
    {11, 14377, "LED Green Input", kOnFirst},
    {12, 14378, "LED Red Input", kOnFirst},
    {13, 14379, "Buzzer Input", kOnFirst},
    {14, 14380, "Access Granted Input", kOnFirst | kOnSecond},
    {15, 14381, "Access Denied Input", kOnFirst | kOnSecond},
};

constexpr const char* kSwitchTexts[] = {"N/O", "N/C"};

struct ColumnInfo {
    const char* caption;
    int width;
};
// In the order of the Column enum, whose values index this table when the columns are made.
constexpr ColumnInfo kColumns[] = {{"Device Type", 70}, {"Input", 120},   {"Function", 120},
                                   {"Switch", 80},      {"Schedule", 100}, {"Duration(ms)", 80}};

// String number 0 marks a text with no resource, so the literal is used.
wxString Text(int stringId, const char* literal)
{
    return stringId ? ostrel::ui::LoadString(stringId) : wxString::FromUTF8(literal);
}

// The models with four inputs of their own; the others have two.
bool HasFourInputs(uint32_t model)
{
    return model == MODEL_LUNET || model == MODEL_TARVO || model == MODEL_VIMRA || model == MODEL_ULVAN;
}

} // namespace

CReaderInfoInput::CReaderInfoInput(wxWindow* parent, CReaderInfoBasic& container)
    : CReaderRulePage(parent, container, kKindInput, DEVINFO_INPUTS, /*nUnlistedRead=*/1)
{
    SetName(wxString::FromUTF8(PageClassName(container.GetModel(), kKindInput)));
    // The list fills the page and grows with it.
    m_listInput = new wxListCtrl(this, IDC_INPUT_LIST, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxBORDER_THEME);
    // The given widths, wider where the font needs it for the caption.
    for (int column = 0; column < COL_COUNT; ++column)
        m_listInput->AppendColumn(kColumns[column].caption, wxLIST_FORMAT_LEFT,
                                  std::max(FromDIP(kColumns[column].width),
                                           GetTextExtent(kColumns[column].caption).GetWidth() + FromDIP(24)));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_listInput, 1, wxEXPAND);
    SetSizer(sizer);
}

// ---- Cells ----

bool CReaderInfoInput::KeepsFunction(uint32_t nFunction) const
{
    // Decides which rules get a row, and so which can be edited or stored. The RF reader keeps 0
    // to 5; the others add 11 to 15, so a rule with function 6 gets no row on either.
    if (IsRF())
        return nFunction <= 5;
    return nFunction <= 5 || (nFunction >= 11 && nFunction <= 15);
}

bool CReaderInfoInput::ListsPort(uint32_t nPort) const
{
    // Accepts the ZIO ports, the tamper port and as many of the reader's own ports as the model
    // has. With two inputs, kInputPortFirstReader and the port after it pass and the next one
    // fails. The lower bound also keeps the subtraction in InputText from going below zero.
    if (nPort < kInputPortFirstOwn || nPort == kInputPortTamper)
        return true;
    const uint32_t inputs = HasFourInputs(GetContainer().GetModel().model) ? 4 : 2;
    return nPort >= kInputPortFirstReader && nPort < kInputPortFirstReader + inputs;
}

wxString CReaderInfoInput::DeviceText(uint32_t nPort) const
{
    if (!ListsPort(nPort))
        return wxString();
    // Four ports belong to each ZIO: the quotient gives the ZIO and the remainder its input, so
    // port 6 would read as ZIO 1, input 2.
    if (nPort < kInputPortFirstOwn)
        return wxString::Format(ostrel::ui::LoadString(IDS_ZIO), static_cast<int>(nPort / 4));
    // The RF reader is named by its whole ID.
    const uint32_t id = static_cast<uint32_t>(m_nDeviceID);
    return wxString::Format("%u", IsRF() ? id : DisplayDeviceID(id));
}

wxString CReaderInfoInput::InputText(uint32_t nPort) const
{
    if (!ListsPort(nPort))
        return wxString();
    // The tamper port is taken out first, since the arithmetic below holds only for numbered
    // inputs.
    if (nPort == kInputPortTamper)
        return ostrel::ui::LoadString(IDS_TAMPER);
    const int input = nPort < kInputPortFirstOwn ? static_cast<int>(nPort % 4) : static_cast<int>(nPort - kInputPortFirstReader);
    return wxString::Format(ostrel::ui::LoadString(IDS_INPUT), input);
}

wxString CReaderInfoInput::FunctionText(uint32_t nFunction) const
{
    // RF is tested before the generation, so an RF reader uses its own mask whatever the second
    // test would say.
    const unsigned page = IsRF() ? kOnRF : IsFirstGeneration() ? kOnFirst : kOnSecond;
    for (const FunctionRow& row : kFunctions)
        if (row.nFunction == nFunction)
            return (row.pages & page) ? Text(row.stringId, row.pszText) : wxString();
    return wxString();
}

// ---- Rows ----

void CReaderInfoInput::RemoveAllRows()
{
    // Rows and pointers go together: each row's item data is an index into m_rowEntries, and
    // clearing just one would leave indexes that point nowhere.
    m_listInput->DeleteAllItems();
    m_rowEntries.clear();
}

void CReaderInfoInput::FillInputList()
{
    RemoveAllRows();
    // Without rules the list stays empty, as the old rows are already gone.
    if (!m_pRules)
        return;
    const bool rf = IsRF();
    CMainFrame* frame = GetMainFrame();
    for (InputConfigEntry* entry : m_pRules->Items<InputConfigEntry>()) {
        // A skipped rule stays in m_pRules but gets no place in m_rowEntries, so CollectEntries
        // leaves it out of the server's copy.
        if (!KeepsFunction(entry->nFunction))
            continue;
        // A tamper rule leaves switch, schedule and duration blank, except on the RF reader, where
        // they are shown.
        const bool tamper = entry->nPort == kInputPortTamper && !rf;
        const long row = m_listInput->InsertItem(m_listInput->GetItemCount(), DeviceText(entry->nPort));
        m_listInput->SetItem(row, COL_INPUT, InputText(entry->nPort));
        m_listInput->SetItem(row, COL_FUNCTION, FunctionText(entry->nFunction));
        if (!tamper) {
            // A switch value of 2 or more would index past the two texts, so its cell stays empty.
            m_listInput->SetItem(row, COL_SWITCH, entry->nSwitch < 2 ? kSwitchTexts[entry->nSwitch] : "");
            if (frame)
                m_listInput->SetItem(row, COL_SCHEDULE, frame->GetTreeItemName(entry->nSchedule, TREE_TIMEZONE));
            // Read as a signed 16-bit number: a stored 65535 is shown as -1.
            m_listInput->SetItem(row, COL_DURATION, wxString::Format("%d", static_cast<int16_t>(entry->nDuration)));
        }
        // The size before push_back is the index the entry is about to get: 0 for the first row,
        // even if rules ahead of it were skipped.
        m_listInput->SetItemData(row, static_cast<long>(m_rowEntries.size()));
        m_rowEntries.push_back(entry);
    }
}

std::vector<long> CReaderInfoInput::SelectedRows() const
{
    std::vector<long> rows;
    // Starting from -1 searches from the first row, and the same value coming back ends the loop.
    for (long row = m_listInput->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = m_listInput->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(row);
    return rows;
}

void CReaderInfoInput::CollectEntries(CObLinkedList& list) const
{
    // The list borrows the entries, so its end must not free rules that still belong to m_pRules.
    list.SetOwnsItems(false);
    for (InputConfigEntry* entry : m_rowEntries)
        list.AddTail(entry);
}

bool CReaderInfoInput::StoreServerCopy(uint32_t nDeviceID)
{
    CObLinkedList entries(false);
    CollectEntries(entries);
    if (!Succeeded(OSTREL_CALL(Fleet, UpdateReaderInputInfo, nDeviceID, &entries)))
        ShowServerSaveFailure(this);
    // The reader takes what the server keeps; a failed store is said, and the
    // write goes on.
    return true;
}

// ---- The library's calls ----

int CReaderInfoInput::SelectRules(DeviceListItem* pDevice, CObLinkedList* pRules)
{
    return OSTREL_CALL(Fleet, SelectInputConfigFromDevice, pDevice, pRules);
}

int CReaderInfoInput::SelectRFRules(DeviceListItem* pHost, CObLinkedList* pRules, uint32_t nDeviceID)
{
    // The call is made on the host, so the reader's own ID goes along to say whose rules are
    // wanted.
    return OSTREL_CALL(Fleet, SelectRFReaderInputConfigFromDevice, pHost, pRules, nDeviceID);
}

int CReaderInfoInput::SendRules(CObLinkedList* pTargets)
{
    return OSTREL_CALL(Fleet, UpdateInputConfigToDevice, pTargets);
}

int CReaderInfoInput::SendRFRules(CObLinkedList* pReaders, CObLinkedList* pHosts)
{
    return OSTREL_CALL(Fleet, UpdateRFReaderInputConfigToDevice, pReaders, pHosts);
}

// ---- Editing ----

void CReaderInfoInput::AddInput()
{
    if (m_nDeviceID < 0 || !TheApp().FindDevice(static_cast<uint32_t>(m_nDeviceID)) || !m_pRules)
        return;
    CSetupDeviceInputDlg dialog(this);
    dialog.m_nDeviceID = static_cast<int>(m_nDeviceID);
    dialog.m_bModify = 0;
    if (dialog.ShowModal() != wxID_OK || !dialog.m_pNewEntry)
        return;
    const InputConfigEntry added = *dialog.m_pNewEntry;
    // Outside the RF reader a port takes one rule. The search runs over m_pRules and not the rows,
    // so a port held by a rule without a row is refused too.
    if (!IsRF())
        for (const InputConfigEntry* entry : m_pRules->Items<InputConfigEntry>())
            if (entry->nPort == added.nPort) {
                ostrel::ui::MessageBoxId(IDS_ITEM_EXISTS, wxOK, this);
                return;
            }
    // "Not Use" adds nothing and says nothing. The port test comes first, so a port already taken
    // is still reported.
    if (added.nFunction == 0)
        return;
    // A rule the page keeps no row for would never be written: refused here.
    if (!KeepsFunction(added.nFunction)) {
        ostrel::ui::MessageBoxId(IDS_RF_FUNCTION_UNUSED, wxOK | wxICON_WARNING, this);
        return;
    }
    AddRecordCopy(*m_pRules, added);
    // Rebuilding the rows also renews m_rowEntries, which does not know the new entry yet.
    FillInputList();
}

void CReaderInfoInput::ModifyInput()
{
    if (!m_pRules || m_rowEntries.empty() || m_nDeviceID < 0 || !TheApp().FindDevice(static_cast<uint32_t>(m_nDeviceID)))
        return;
    const std::vector<long> rows = SelectedRows();
    if (rows.empty())
        return;
    // With several rows selected, the first one is edited. The item data leads from the row to its
    // entry.
    InputConfigEntry* entry = m_rowEntries[static_cast<size_t>(m_listInput->GetItemData(rows.front()))];
    // The dialog edits a copy; what it gives back on OK becomes the rule.
    InputConfigEntry edited = *entry;
    CSetupDeviceInputDlg dialog(this);
    dialog.m_nDeviceID = static_cast<int>(m_nDeviceID);
    dialog.m_bModify = 1;
    dialog.m_pEntry = &edited;
    if (dialog.ShowModal() != wxID_OK)
        return;
    // Checked before the copy goes back, so a refused function leaves the rule as it was. Function
    // 0 passes here, unlike in AddInput, and the rule stays in the list as "Not Use".
    if (!KeepsFunction(edited.nFunction)) {
        ostrel::ui::MessageBoxId(IDS_RF_FUNCTION_UNUSED, wxOK | wxICON_WARNING, this);
        return;
    }
    *entry = edited;
    FillInputList();
}

void CReaderInfoInput::DeleteInputs()
{
    // The first generation's rows are the container's record only while it shows the reader.
    if (!m_pRules || (IsFirstGeneration() && m_nDeviceID < 0))
        return;
    // What the selected rows stand for, gathered before anything is freed:
    // every entry with the function and port of a selected row goes.
    std::set<std::pair<uint32_t, uint32_t>> doomed;
    for (long row : SelectedRows()) {
        const InputConfigEntry* entry = m_rowEntries[static_cast<size_t>(m_listInput->GetItemData(row))];
        // The pair is the key: selecting a row with function 1 on some port removes every rule
        // with that function and port, but not one with function 2 on the same port.
        doomed.insert({entry->nFunction, entry->nPort});
    }
    if (doomed.empty())
        return;
    // The rows go before the entries, so m_rowEntries holds no pointer to a rule removed below.
    RemoveAllRows();
    for (ObNode* node = m_pRules->GetHead(); node;) {
        // Taken before RemoveNode, after which the node can no longer be asked for its successor.
        ObNode* next = node->pNext;
        const auto* entry = static_cast<const InputConfigEntry*>(node->pItem);
        if (entry && doomed.count({entry->nFunction, entry->nPort}))
            m_pRules->RemoveNode(node);
        node = next;
    }
    FillInputList();
}

namespace ostrel::readers {

void RegisterInputPages()
{
    // One factory serves all models; the page takes its differences from the container it is
    // given.
    RegisterReaderPage(kKindInput, [](wxWindow* parent, CReaderInfoBasic& container) -> CReaderPage* {
        return new CReaderInfoInput(parent, container);
    });
}

} // namespace ostrel::readers

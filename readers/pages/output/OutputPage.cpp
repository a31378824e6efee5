/*
 * Shows a reader's output rules as a tree, with relay rows at the top and event rows beneath, and
 * lets the user add, change and delete them. The rules live in m_pRules; the event rows merely
 * point into it, so each edit changes that list and then rebuilds the tree with FillOutputList. A
 * second list, m_ServerList, holds the server's rules for the same reader and supplies signal IDs
 * when the rules are saved. Reading from and sending to readers goes through short overrides that
 * pass library results back to the base page.
 */
#include "readers/pages/output/OutputPage.h"

#include <memory>
#include <set>

#include <wx/dataview.h>
#include <wx/sizer.h>

#include "app/PalisarApp.h"
#include "app/core/ManagerHub.h"
#include "app/records/DeviceListItem.h"
#include "app/records/ops/FleetOps.h"
#include "devices/SetupDeviceOutputDlg.h"
#include "platform/ui/MessageBox.h"
#include "readers/container/ReaderCalls.h"
#include "readers/container/ReaderInfoBasic.h"

using namespace ostrel::readers;

namespace {

constexpr int IDS_ZIO = 10373;             // "ZIO%d"
constexpr int IDS_ALARM_OFF_EVENT = 10377; // "Alarm Off Event"
constexpr int IDS_ALARM_ON_EVENT = 10378;  // "Alarm On Event"

// Event numbers of 100 and more are kept by the reader but have no row.
constexpr uint32_t kFirstUnlistedEvent = 100;
// The event name is built in a 32-byte buffer.
constexpr size_t kEventNameMax = 31;

// One named event. A nonzero stringId takes its text from the string table and pszText is then not
// used.
struct EventRow {
    uint32_t nEvent;
    int stringId; // 0: the text as it stands
    const char* pszText;
    bool bTwoRelays; // only on the readers with two relays of their own
};

// Numbers absent here, such as 10, still get a row in the tree, but its event text holds just the
// source suffix. All entries stay below kFirstUnlistedEvent.
constexpr EventRow kEvents[] = {
    {1, 10267, "Auth Success", false},
    {2, 10268, "Auth Fail", false},
    {3, 10269, "Auth Duress", false},
    {4, 0, "Anti-passback Fail", false},
    {5, 0, "Access Not Granted", false},
    {6, 0, "Entrance Limited", false},
    {7, 10273, "Admin Auth Success", false},
    {8, 11801, "Left Auth Success", true},
    {9, 11802, "Right Auth Success", true},
    {48, 10274, "Tamper On", false},
    {49, 0, "Door Opened", false},
    {50, 0, "Door Closed", false},
    {51, 0, "Forced Open Door", false},
    {52, 0, "Held Open Door", false},
    {96, 10279, "Detect Input #0", false},
    {97, 10280, "Detect Input #1", false},
    {98, 10281, "Detect Input #2", false},
    {99, 10282, "Detect Input #3", false},
};

struct ColumnInfo {
    const char* caption;
    int width;
};
// Indexed by the COL_ constants, so the order must match them and there must be COL_COUNT entries.
// Widths are in device-independent pixels: Event asks for 150 + 40 = 190 before FromDIP scales it.
constexpr ColumnInfo kColumns[] = {{"Device Type", 70}, {"Event", 150}, {"Priority", 80}, {"Attribute", 200}};

// What the expander and one level of indent take of the tree column.
constexpr int kTreeIndent = 40;

// An event row's rule and the output device it shows.
struct RuleRow : wxClientData {
    RuleRow(OutputEventEntry* r, uint32_t device) : rule(r), nDeviceType(device) {}
    // Borrowed from m_pRules. The control deletes the RuleRow with its item, but the rule itself
    // stays.
    OutputEventEntry* rule;
    uint32_t nDeviceType;
};

// Decides whether events 8 and 9, the left and right successes, get a name.
bool HasTwoRelays(uint32_t model)
{
    return model == MODEL_LUNET || model == MODEL_TARVO || model == MODEL_VIMRA;
}

} // namespace

CReaderInfoOutput::CReaderInfoOutput(wxWindow* parent, CReaderInfoBasic& container)
    : CReaderRulePage(parent, container, kKindOutput, DEVINFO_OUTPUTS, /*nUnlistedRead=*/0)
{
    SetName(wxString::FromUTF8(PageClassName(container.GetModel(), kKindOutput)));
    m_listOutput = new wxTreeListCtrl(this, IDC_OUTPUT_LIST, wxDefaultPosition, wxDefaultSize,
                                      static_cast<long>(wxTL_MULTIPLE) | wxBORDER_THEME);
    // The Event column also holds the tree's expander and indent.
    for (int column = 0; column < COL_COUNT; ++column)
        m_listOutput->AppendColumn(kColumns[column].caption,
                                   FromDIP(kColumns[column].width + (column == COL_EVENT ? kTreeIndent : 0)),
                                   wxALIGN_LEFT, wxCOL_RESIZABLE);
    // The Event column holds the tree.
    if (wxDataViewCtrl* view = m_listOutput->GetDataView())
        view->SetExpanderColumn(view->GetColumn(COL_EVENT));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_listOutput, 1, wxEXPAND);
    SetSizer(sizer);
}

// The number users see: an RF reader's ID as it is, any other passed through DisplayDeviceID
// first.
uint32_t CReaderInfoOutput::ShownID() const
{
    const auto id = static_cast<uint32_t>(m_nDeviceID);
    return IsRF() ? id : DisplayDeviceID(id);
}

// The model number handed to the dialog when rules are added; -1 stands for a model without an
// entry.
int CReaderInfoOutput::AddModelValue() const
{
    switch (GetContainer().GetModel().model) {
    case MODEL_WENLO: return 3;
    case MODEL_TARVO: return 4;
    case MODEL_ULVAN: return 5;
    case MODEL_LUNET: return 6;
    case MODEL_YARROW: return 7;
    case MODEL_VIMRA: return 10;
    default: return -1;
    }
}

// Kept apart from AddModelValue because the dialog gets a different set when modifying: Wenlo,
// Ulvan and Yarrow have the same numbers in both, while Tarvo, Lunet and Vimra give -1 here.
int CReaderInfoOutput::ModifyModelValue() const
{
    switch (GetContainer().GetModel().model) {
    case MODEL_WENLO: return 3;
    case MODEL_ULVAN: return 5;
    case MODEL_YARROW: return 7;
    default: return -1;
    }
}

// ---- Texts ----

wxString CReaderInfoOutput::FormatOutputDeviceName(int nDeviceType) const
{
    if (nDeviceType < 0)
        return wxString();
    // Types 0 and 1 both mean the reader itself and show its ID. From 2 on they are ZIO units
    // counted from zero, so type 4 becomes number 2. A negative type gives no text.
    if (nDeviceType <= 1)
        return wxString::Format("%u", ShownID());
    return wxString::Format(ostrel::ui::LoadString(IDS_ZIO), nDeviceType - 2);
}

// The key packs an event number and the device it comes from. Event 49 from source 3 reads "Door
// Opened(ZIO1)"; from source 0 on a reader shown as 12 it reads "Door Opened[12]". Sources above 5
// add no suffix.
wxString CReaderInfoOutput::FormatOutputEventName(uint32_t nKey) const
{
    const uint32_t number = OutputEventCode(nKey);
    const uint32_t source = OutputEventDevice(nKey);
    const bool twoRelays = HasTwoRelays(GetContainer().GetModel().model);
    wxString text;
    for (const EventRow& row : kEvents)
        if (row.nEvent == number && (!row.bTwoRelays || twoRelays)) {
            text = row.stringId ? ostrel::ui::LoadString(row.stringId) : wxString::FromUTF8(row.pszText);
            break;
        }
    if (source <= 1)
        text += wxString::Format("[%u]", ShownID());
    else if (source <= 5)
        text += wxString::Format("(ZIO%u)", source - 2);
    // Cut to 31 characters, which leaves room for a terminator in 32. The suffix is the part lost
    // when a name is too long.
    return text.Left(kEventNameMax);
}

wxString CReaderInfoOutput::FormatAttribute(int bAlarmOn)
{
    if (bAlarmOn == 1)
        return ostrel::ui::LoadString(IDS_ALARM_ON_EVENT);
    if (bAlarmOn == 0)
        return ostrel::ui::LoadString(IDS_ALARM_OFF_EVENT);
    return wxString();
}

// ---- Rows ----

OutputEventEntry* CReaderInfoOutput::RuleOfRow(wxTreeListItem item) const
{
    // Relay rows are added without data, so they give null, as does an invalid item. The cast
    // holds because RuleRow is the one type this page attaches.
    auto* row = item.IsOk() ? static_cast<RuleRow*>(m_listOutput->GetItemData(item)) : nullptr;
    return row ? row->rule : nullptr;
}

void CReaderInfoOutput::RemoveAllRows()
{
    m_listOutput->DeleteAllItems();
}

// Rebuilds the tree from m_pRules. The old rows go first even when there is no list, so no row
// keeps pointing at rules of an earlier one.
void CReaderInfoOutput::FillOutputList()
{
    RemoveAllRows();
    if (!m_pRules)
        return;
    const wxTreeListItem root = m_listOutput->GetRootItem();
    wxTreeListItem relayRow;
    const OutputEventEntry* previous = nullptr;
    for (OutputEventEntry* rule : m_pRules->Items<OutputEventEntry>()) {
        // Skipped rules stay in m_pRules and do not become previous, so they never split a run of
        // rows.
        if (OutputEventCode(rule->nKey) >= kFirstUnlistedEvent)
            continue;
        // A run of consecutive rules of one relay shares its relay row.
        if (!previous || previous->nDeviceType != rule->nDeviceType || previous->nRelay != rule->nRelay) {
            // Just the neighbouring rule is compared: relays 0, 0, 1, 0 of one device give three
            // relay rows, the last not joined to the first. The signed cast turns 0xFFFFFFFF into
            // -1, which shows as an empty name.
            relayRow = m_listOutput->AppendItem(root, FormatOutputDeviceName(static_cast<int32_t>(rule->nDeviceType)));
            m_listOutput->SetItemText(relayRow, COL_EVENT, FormatRelayName(static_cast<int32_t>(rule->nRelay)));
        }
        // The control takes ownership of the RuleRow and frees it when the row is deleted.
        const wxTreeListItem eventRow = m_listOutput->AppendItem(relayRow, wxString(), -1, -1,
                                                                 new RuleRow(rule, rule->nDeviceType));
        m_listOutput->SetItemText(eventRow, COL_EVENT, FormatOutputEventName(rule->nKey));
        m_listOutput->SetItemText(eventRow, COL_PRIORITY, wxString::Format("%d", static_cast<int32_t>(rule->nPriority)));
        m_listOutput->SetItemText(eventRow, COL_ATTRIBUTE, FormatAttribute(rule->bAlarmOn));
        previous = rule;
    }
    for (wxTreeListItem item = m_listOutput->GetFirstItem(); item.IsOk(); item = m_listOutput->GetNextSibling(item))
        m_listOutput->Expand(item);
}

// Gathers the rules from the tree rows and not from m_pRules, so events of 100 and more are left
// out of what is saved on the server. The list must not own its items, as they still belong to
// m_pRules.
void CReaderInfoOutput::CollectOutputRules(CObLinkedList& list)
{
    list.SetOwnsItems(false);
    for (wxTreeListItem relay = m_listOutput->GetFirstItem(); relay.IsOk(); relay = m_listOutput->GetNextSibling(relay))
        for (wxTreeListItem row = m_listOutput->GetFirstChild(relay); row.IsOk(); row = m_listOutput->GetNextSibling(row)) {
            OutputEventEntry* rule = RuleOfRow(row);
            if (!rule)
                continue;
            // A rule without a positive signal ID takes that of the first server rule with the
            // same relay, key and alarm flag. If the server holds that rule as 42, the new one
            // becomes 42; with no match it keeps its value. The ID is written into the page's own
            // rule.
            if (static_cast<int32_t>(rule->nSignalID) <= 0)
                for (const OutputEventEntry* stored : m_ServerList.Items<OutputEventEntry>())
                    if (stored->nRelay == rule->nRelay && stored->nKey == rule->nKey &&
                        stored->bAlarmOn == rule->bAlarmOn) {
                        rule->nSignalID = stored->nSignalID;
                        break;
                    }
            list.AddTail(rule);
        }
}

// ---- Editing ----

void CReaderInfoOutput::AddOutput()
{
    if (m_nDeviceID < 0 || !m_pRules || !TheApp().FindDevice(static_cast<uint32_t>(m_nDeviceID)))
        return;
    {
        CSetupDeviceOutputDlg dialog(AddModelValue(), this);
        dialog.m_nDeviceID = static_cast<int>(m_nDeviceID);
        dialog.m_bModify = 0;
        // The dialog's new rules go away with the dialog, so they are added to the page's list
        // through AddRecordCopy while it still exists.
        if (dialog.ShowModal() == wxID_OK)
            for (const OutputEventEntry* rule : dialog.m_NewRules.Items<OutputEventEntry>())
                AddRecordCopy(*m_pRules, *rule);
    }
    FillOutputList();
}

// Opens the dialog for one relay, given by the device type and relay of the chosen rule, even when
// several rows are selected.
void CReaderInfoOutput::ModifyOutput()
{
    if (!m_pRules || !m_listOutput->GetFirstItem().IsOk() || m_nDeviceID < 0 ||
        !TheApp().FindDevice(static_cast<uint32_t>(m_nDeviceID)))
        return;
    // The first selected row with a rule: an event row's own, a relay row's first.
    const OutputEventEntry* chosen = nullptr;
    // GetNextItem walks the tree depth first, so a selected relay row is met before its events,
    // and the topmost selected row decides.
    for (wxTreeListItem item = m_listOutput->GetFirstItem(); item.IsOk() && !chosen;
         item = m_listOutput->GetNextItem(item))
        if (m_listOutput->IsSelected(item))
            chosen = RuleOfRow(item) ? RuleOfRow(item) : RuleOfRow(m_listOutput->GetFirstChild(item));
    if (!chosen)
        return;
    {
        CSetupDeviceOutputDlg dialog(ModifyModelValue(), this);
        dialog.m_nDeviceID = static_cast<int>(m_nDeviceID);
        dialog.m_bModify = 1;
        // These values are copied out before the dialog runs. It may remove the chosen rule from
        // the list, so chosen must not be used after ShowModal.
        dialog.m_nDeviceType = static_cast<int>(chosen->nDeviceType);
        dialog.m_nRelay = static_cast<int>(chosen->nRelay);
        dialog.m_pRuleList = m_pRules;
        dialog.m_pSecondRuleList = &m_ServerList;
        // The dialog adds and removes rules in the page's list whatever closes it.
        dialog.ShowModal();
    }
    // Rows may now point at rules the dialog removed, so the tree is rebuilt straight away.
    FillOutputList();
}

void CReaderInfoOutput::DeleteOutputs()
{
    // First-generation readers need a device on the page; for others a rule list is enough.
    if (!m_pRules || (IsFirstGeneration() && m_nDeviceID < 0))
        return;
    // Each selected event row removes its own rule; a relay row removes nothing.
    wxTreeListItems selections;
    m_listOutput->GetSelections(selections);
    std::set<const OutputEventEntry*> doomed;
    for (const wxTreeListItem& item : selections)
        if (const OutputEventEntry* rule = RuleOfRow(item))
            doomed.insert(rule);
    // The rule pointers are collected first, since clearing the tree deletes the row data they
    // come from. The rows then go before the rules, so none is left pointing at a removed rule.
    RemoveAllRows();
    for (ObNode* node = m_pRules->GetHead(); node;) {
        // Taken before RemoveNode, after which the node can no longer be followed.
        ObNode* next = node->pNext;
        if (doomed.count(static_cast<const OutputEventEntry*>(node->pItem)))
            m_pRules->RemoveNode(node);
        node = next;
    }
    FillOutputList();
}

// ---- The server's copy ----

int CReaderInfoOutput::ReadServerCopy(uint32_t nDeviceID)
{
    // Emptied before the read, so rules of the reader shown before cannot supply signal IDs to
    // this one.
    m_ServerList.RemoveNodes();
    return OSTREL_CALL(Fleet, SelectReaderOutputInfo, nDeviceID, &m_ServerList);
}

bool CReaderInfoOutput::StoreServerCopy(uint32_t nDeviceID)
{
    // Built as a list that does not own its items, so its destruction on return leaves the page's
    // rules alone.
    CObLinkedList rules(false);
    CollectOutputRules(rules);
    if (!Succeeded(OSTREL_CALL(Fleet, UpdateReaderOutputInfo, nDeviceID, &rules))) {
        ShowServerSaveFailure(this);
        return false;
    }
    return true;
}

// A failed server read is reported and gives false, without disabling anything here; OnRulesRead
// does more on the same failure.
bool CReaderInfoOutput::OnRecordShown(uint32_t nDeviceID)
{
    if (Succeeded(ReadServerCopy(nDeviceID)))
        return true;
    ShowServerReceiveFailure(this);
    return false;
}

bool CReaderInfoOutput::OnRulesRead(uint32_t nDeviceID)
{
    if (Succeeded(ReadServerCopy(nDeviceID)))
        return true;
    // The status is hidden before the message appears. An RF page then just forgets its device,
    // while any other page is disabled.
    HideStatus();
    ShowServerReceiveFailure(this);
    if (IsRF())
        m_nDeviceID = -1;
    else
        EnableControls(false);
    return false;
}

// Loads the target's server rules into m_ServerList, so that CollectOutputRules then finds signal
// IDs belonging to that target. The result goes back without a message.
int CReaderInfoOutput::OnApplySourceRead(uint32_t nTargetID)
{
    return ReadServerCopy(nTargetID);
}

// ---- The library's calls ----

int CReaderInfoOutput::SelectRules(DeviceListItem* pDevice, CObLinkedList* pRules)
{
    return OSTREL_CALL(Fleet, SelectOutputConfigFromDevice, pDevice, pRules);
}

// RF rules are read through the host device, so the RF reader itself is named by its ID alone.
int CReaderInfoOutput::SelectRFRules(DeviceListItem* pHost, CObLinkedList* pRules, uint32_t nDeviceID)
{
    return OSTREL_CALL(Fleet, SelectRFReaderOutputConfigFromDevice, pHost, pRules, nDeviceID);
}

int CReaderInfoOutput::SendRules(CObLinkedList* pTargets)
{
    return OSTREL_CALL(Fleet, UpdateOutputConfigToDevice, pTargets);
}

int CReaderInfoOutput::SendRFRules(CObLinkedList* pReaders, CObLinkedList* pHosts)
{
    return OSTREL_CALL(Fleet, UpdateRFReaderOutputConfigToDevice, pReaders, pHosts);
}

namespace ostrel::readers {

void RegisterOutputPages()
{
    // Ties the output page kind to a function that creates the page. The new page belongs to its
    // wx parent, which destroys it, so the caller must not delete it separately.
    RegisterReaderPage(kKindOutput, [](wxWindow* parent, CReaderInfoBasic& container) -> CReaderPage* {
        return new CReaderInfoOutput(parent, container);
    });
}

} // namespace ostrel::readers

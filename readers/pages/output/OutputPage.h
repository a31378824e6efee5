#pragma once

// The Output tab of every reader container: which events switch which relay
// of the reader (or of a Zelk I/O module attached to it) on or off. The rules
// show as a two-level list: one row per run of consecutive rules of one
// relay, one row under it per rule. Add, Modify and Delete edit them through
// the output dialog. One class serves the eleven models (its window is named
// after the model's page class):
// - the first generation edits the output list of its container's
//   whole-device record;
// - the readers configured one page at a time read their own list from the reader;
// - the RF reader reads and writes its list through its host.
// Every reader's rules are also kept on the server, with the signal setting
// each was made from; a rule read back from a reader may lack it and takes it
// from the server's copy before a save. A write stores the server's copy
// first and, only when that succeeded, tells the reader to take its outputs
// (the container asks for a first-generation write only while the page shows
// the source).

#include <cstdint>

#include <wx/treelist.h>

#include "app/records/ObLinkedList.h"
#include "app/records/OutputEventEntry.h"
#include "readers/pages/rules/RulePage.h"

class CReaderInfoOutput : public CReaderRulePage {
public:
    enum { IDC_OUTPUT_LIST = 1109 };
    enum Column { COL_DEVICE, COL_EVENT, COL_PRIORITY, COL_ATTRIBUTE, COL_COUNT };

    CReaderInfoOutput(wxWindow* parent, CReaderInfoBasic& container);

    void OnAdd() override { AddOutput(); }
    void OnModify() override { ModifyOutput(); }
    void OnDelete() override { DeleteOutputs(); }
    void AddOutput();
    void ModifyOutput();
    void DeleteOutputs();
    void FillOutputList();
    // The listed rules in row order, in a list that does not own them; a rule
    // without a signal setting takes the one of the server's copy's first rule
    // of the same relay, event code and attribute.
    void CollectOutputRules(CObLinkedList& list);

    // The texts of the list.
    wxString FormatOutputDeviceName(int nDeviceType) const;
    wxString FormatOutputEventName(uint32_t nKey) const;
    static wxString FormatAttribute(int bAlarmOn);

    // The model value the output dialog is given for Add and for Modify.
    int AddModelValue() const;
    int ModifyModelValue() const;

    // The rules the page edits: the container's record's list (first
    // generation, null without a valid record) or the page's own.
    CObLinkedList* Rules() const { return m_pRules; }
    // The server's copy of the shown reader's rules.
    CObLinkedList& ServerCopy() { return m_ServerList; }
    wxTreeListCtrl* List() const { return m_listOutput; }
    // The rule an event row stands for; null for a relay row.
    OutputEventEntry* RuleOfRow(wxTreeListItem item) const;

private:
    void RemoveAllRows() override;
    void FillRows() override { FillOutputList(); }
    int SelectRules(DeviceListItem* pDevice, CObLinkedList* pRules) override;
    int SelectRFRules(DeviceListItem* pHost, CObLinkedList* pRules, uint32_t nDeviceID) override;
    int SendRules(CObLinkedList* pTargets) override;
    int SendRFRules(CObLinkedList* pReaders, CObLinkedList* pHosts) override;
    // Collects the rules and stores them as the device's server copy; says so
    // when it fails, and the write stops there.
    bool StoreServerCopy(uint32_t nDeviceID) override;
    // The server's copy is read beside the record's rules, beside the
    // reader's, and for the target of Apply to Others (its signal settings
    // fill the source's rules that lack one).
    bool OnRecordShown(uint32_t nDeviceID) override;
    bool OnRulesRead(uint32_t nDeviceID) override;
    int OnApplySourceRead(uint32_t nTargetID) override;
    // The reader's ID in the texts: the low 24 bits, the RF reader's whole ID.
    uint32_t ShownID() const;
    // Empties the server copy and reads it for a device.
    int ReadServerCopy(uint32_t nDeviceID);

    wxTreeListCtrl* m_listOutput = nullptr;
    CObLinkedList m_ServerList{true}; // the server's copy
};

namespace ostrel::readers {

// The Output page of every model with a container.
void RegisterOutputPages();

} // namespace ostrel::readers

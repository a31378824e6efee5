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
// first and, only when that succeeded, tells the reader to take its outputs.

#include <cstdint>

#include <wx/treelist.h>

#include "app/records/ObLinkedList.h"
#include "app/records/OutputEventEntry.h"
#include "readers/container/ReaderPage.h"

class CReaderInfoOutput : public CReaderPage {
public:
    enum { IDC_OUTPUT_LIST = 1109 };
    enum Column { COL_DEVICE, COL_EVENT, COL_PRIORITY, COL_ATTRIBUTE, COL_COUNT };

    CReaderInfoOutput(wxWindow* parent, CReaderInfoBasic& container);

    // First generation.
    int ShowDevice(uint32_t nDeviceID) override;
    bool SaveToRecord(uint32_t nDeviceID) override;
    // First generation: target, mode 1 or 2 (the container asks only while the
    // page shows the source). The others: target, force 0 or 1.
    int WriteToDevice(uint32_t nDeviceID, int nModeOrForce) override;
    // The readers configured one page at a time and the RF reader.
    int ReadFromDevice(uint32_t nDeviceID) override;
    int ApplyToDevice(uint32_t nSourceID, uint32_t nTargetID) override;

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
    void EnableControls(bool on);

    // The texts of the list.
    wxString FormatOutputDeviceName(int nDeviceType) const;
    wxString FormatOutputEventName(uint32_t nKey) const;
    static wxString FormatAttribute(int bAlarmOn);

    // The model value the output dialog is given for Add and for Modify.
    int AddModelValue() const;
    int ModifyModelValue() const;

    // The rules the page edits: the container's record's list (first
    // generation, null without a valid record) or the page's own.
    CObLinkedList* Rules() const { return m_pRuleList; }
    // The server's copy of the shown reader's rules.
    CObLinkedList& ServerCopy() { return m_ServerList; }
    wxTreeListCtrl* List() const { return m_listOutput; }
    // The rule an event row stands for; null for a relay row.
    OutputEventEntry* RuleOfRow(wxTreeListItem item) const;

    // The readers configured one page at a time and the RF reader: the
    // result of the last read (-1 before the first).
    int m_nLastRead = -1;

private:
    bool IsFirstGeneration() const;
    bool IsRF() const;
    void RemoveAllRows();
    // The reader's ID in the texts: the low 24 bits, the RF reader's whole ID.
    uint32_t ShownID() const;
    // Collects the rules and stores them as the device's server copy; says so when it fails.
    bool StoreServerCopy(uint32_t nDeviceID);
    // First generation, "Apply Currunt Page": the reader takes its stored outputs.
    void SendFirstGeneration(uint32_t nTargetID);
    // Empties the server copy and reads it for a device; says so when it fails.
    int ReadServerCopy(uint32_t nDeviceID);

    wxTreeListCtrl* m_listOutput = nullptr;
    CObLinkedList m_RuleList{true};   // the page's own rules
    CObLinkedList m_ServerList{true}; // the server's copy
    CObLinkedList* m_pRuleList = nullptr;
};

namespace ostrel::readers {

// The Output page of every model with a container.
void RegisterOutputPages();

} // namespace ostrel::readers

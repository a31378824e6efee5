#pragma once

// The Input tab of every reader container: the reader's input rules, one row
// per rule whose function the page keeps, giving the port's device, the port,
// its function, its switch, its schedule and a duration. Add, Modify and
// Delete edit the rules through the input dialog. One class serves the eleven
// models (its window is named after the model's page class):
// - the first generation edits the input list of its container's whole-device
//   record;
// - the readers configured one page at a time read their own list from the reader;
// - the RF reader reads and writes its list through its host.
// A write first makes the page's rules the server's copy of the reader's
// inputs, then tells the reader to take them.

#include <cstdint>
#include <vector>

#include "app/records/InputConfigEntry.h"
#include "app/records/ObLinkedList.h"
#include "readers/pages/rules/RulePage.h"

class wxListCtrl;

class CReaderInfoInput : public CReaderRulePage {
public:
    enum { IDC_INPUT_LIST = 1109 };
    enum Column { COL_DEVICE, COL_INPUT, COL_FUNCTION, COL_SWITCH, COL_SCHEDULE, COL_DURATION, COL_COUNT };

    CReaderInfoInput(wxWindow* parent, CReaderInfoBasic& container);

    void OnAdd() override { AddInput(); }
    void OnModify() override { ModifyInput(); }
    void OnDelete() override { DeleteInputs(); }
    void AddInput();
    void ModifyInput();
    void DeleteInputs();
    // Rebuilds the rows from the entries.
    void FillInputList();

    // The rows' cells; a function or port without a text here is empty.
    wxString DeviceText(uint32_t nPort) const;
    wxString InputText(uint32_t nPort) const;
    wxString FunctionText(uint32_t nFunction) const;
    // A function whose rules get a row on this page.
    bool KeepsFunction(uint32_t nFunction) const;
    bool ListsPort(uint32_t nPort) const;

    // The entries the page edits: the container's record's list (first
    // generation, null without a valid record) or the page's own.
    CObLinkedList* Entries() const { return m_pRules; }
    // The entry of each row, in row order.
    const std::vector<InputConfigEntry*>& RowEntries() const { return m_rowEntries; }
    wxListCtrl* List() const { return m_listInput; }

private:
    void RemoveAllRows() override;
    void FillRows() override { FillInputList(); }
    int SelectRules(DeviceListItem* pDevice, CObLinkedList* pRules) override;
    int SelectRFRules(DeviceListItem* pHost, CObLinkedList* pRules, uint32_t nDeviceID) override;
    int SendRules(CObLinkedList* pTargets) override;
    int SendRFRules(CObLinkedList* pReaders, CObLinkedList* pHosts) override;
    // Stores the rows as the server's copy of the device's inputs; says so
    // when it fails, and the reader is still told to take its inputs.
    bool StoreServerCopy(uint32_t nDeviceID) override;
    // The entries of all rows, in row order, in a list that does not own them.
    void CollectEntries(CObLinkedList& list) const;
    std::vector<long> SelectedRows() const;

    wxListCtrl* m_listInput = nullptr;
    std::vector<InputConfigEntry*> m_rowEntries;
};

namespace ostrel::readers {

// The Input page of every model with a container.
void RegisterInputPages();

} // namespace ostrel::readers

#pragma once

// What the Input and Output tabs have in common: a list of rules that the
// first generation edits in its container's whole-device record and the other
// readers read from and write to the reader itself (the RF reader through its
// host), the server keeping a copy of every reader's rules. This class runs
// the show, read, write and Apply to Others steps; each page gives its rows,
// the library calls for its rules and what it keeps beside them.

#include <cstdint>

#include "app/records/ObLinkedList.h"
#include "app/records/ReaderSections.h"
#include "readers/container/ReaderPage.h"

struct DeviceListItem;

class CReaderRulePage : public CReaderPage {
public:
    // First generation: shows the rules of the container's record.
    int ShowDevice(uint32_t nDeviceID) override;
    // First generation: true when the rules are to be sent.
    bool SaveToRecord(uint32_t nDeviceID) override;
    // First generation: target, mode 1 or 2. The others: target, force 0 or 1.
    // Every write first makes the page's rules the server's copy of the target's.
    int WriteToDevice(uint32_t nDeviceID, int nModeOrForce) override;
    // The readers configured one page at a time and the RF reader.
    int ReadFromDevice(uint32_t nDeviceID) override;
    int ApplyToDevice(uint32_t nSourceID, uint32_t nTargetID) override;

    void EnableControls(bool on);

    // The readers configured one page at a time and the RF reader: the
    // result of the last read (-1 before the first).
    int m_nLastRead = -1;

protected:
    // section: the record's section the page edits, also the one a
    // first-generation write of this page alone sends. nUnlistedRead: what a
    // read answers for a reader the device list no longer holds.
    CReaderRulePage(wxWindow* parent, CReaderInfoBasic& container, ostrel::readers::ReaderPageKind kind,
                    DeviceInfoSection section, int nUnlistedRead);

    bool IsFirstGeneration() const;
    bool IsRF() const;

    // The rules the page edits: the container's record's list (first
    // generation, null without a valid record) or the page's own.
    CObLinkedList* m_pRules = nullptr;
    // The page's own rules, as read from the reader.
    CObLinkedList m_OwnRules{true};

private:
    // The rows.
    virtual void RemoveAllRows() = 0;
    virtual void FillRows() = 0;
    // The library's calls for the page's rules: read from a reader, read from
    // an RF reader through its host, write to readers, write to RF readers
    // through their hosts.
    virtual int SelectRules(DeviceListItem* pDevice, CObLinkedList* pRules) = 0;
    virtual int SelectRFRules(DeviceListItem* pHost, CObLinkedList* pRules, uint32_t nDeviceID) = 0;
    virtual int SendRules(CObLinkedList* pTargets) = 0;
    virtual int SendRFRules(CObLinkedList* pReaders, CObLinkedList* pHosts) = 0;
    // Stores the rows as the server's copy of the device's rules and says so
    // when that fails; false when the write is to stop there.
    virtual bool StoreServerCopy(uint32_t nDeviceID) = 0;
    // What the page keeps beside the rules. After the record's rules were
    // found: false shows nothing (the hook has said why). After the reader's
    // rules were read: false ends the read with 0 (the hook has said why and
    // set the page's state). After Apply to Others read the source's rules:
    // the result of what the target needs, 0 or more to go on.
    virtual bool OnRecordShown(uint32_t nDeviceID);
    virtual bool OnRulesRead(uint32_t nDeviceID);
    virtual int OnApplySourceRead(uint32_t nTargetID);

    // First generation, "Apply Currunt Page": the reader takes its stored rules.
    void SendFirstGeneration(uint32_t nTargetID);

    DeviceInfoSection m_nSection;
    int m_nUnlistedRead;
};

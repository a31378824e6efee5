#pragma once

// Operations of the device library (Fleet), as both sides see them: the
// library defines them, the console resolves them by name through the hub.

#include "app/records/AlarmWaveInfo.h"
#include "app/records/DeviceListItem.h"
#include "app/records/ManagerExport.h"
#include "app/records/MifareLayout.h"
#include "app/records/ObLinkedList.h"
#include "app/records/TAEventConfig.h"
#include "app/records/TreeItemData.h"

// Switches a reader's control off (0) or on (1) around a write. 0 = done.
OSTREL_EXPORT int ExecuteEnableControlToDevice(DeviceListItem* pDevice, int bEnable);

// Appends the TreeItemData of every zone (2200, depth 0) followed by its
// readers (2300: the device's id, name and model, the zone as parent, depth 1).
// 0 or more: the number appended.
OSTREL_EXPORT int SelectZoneTreeList(CObLinkedList* pList);

// The stored smart-card layout of a card kind (CARD_LAYOUT_MIFARE or
// CARD_LAYOUT_ICLASS). 0 = read; a kind with nothing stored yet reads as all
// zero (CIS block 0). Any other value is a failure.
OSTREL_EXPORT int SelectMifareLayout(int nKind, MifareLayout* pLayout);
// Stores the layout of a card kind. 0, or a negative code.
OSTREL_EXPORT int UpdateMifareLayout(int nKind, const MifareLayout* pLayout);

// Appends the T&A event keys of the reader (of every reader when pDevice is
// null), by device ID and key. 0 or more: the number appended.
OSTREL_EXPORT int SelectTAEventConfig(DeviceListItem* pDevice, CObLinkedList* pList);
// Replaces the reader's T&A event keys on the server with the TAEventConfig
// records of the list (their device ID is taken from pDevice). 0, or a
// negative code (-306 for a reader the server does not know).
OSTREL_EXPORT int UpdateTAEventConfig(DeviceListItem* pDevice, CObLinkedList* pList);

// Appends the output signal patterns of the alarm signal list (AlarmWaveInfo),
// in id order. 0 or more: the number appended.
OSTREL_EXPORT int SelectAlarmWaveInfo(CObLinkedList* pList);

// Shows a notice text on the reader's screen: zero-terminated UTF-8 within a
// 1024-byte buffer. 0 = shown; -303 for a model without a notice screen,
// -307 for a text without its terminator within the buffer.
OSTREL_EXPORT int SetNoticeToDevice(DeviceListItem* pDevice, const char* szNotice);

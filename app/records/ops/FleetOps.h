#pragma once

// Operations of the device library (Fleet), as both sides see them: the
// library defines them, the console resolves them by name through the hub.

#include "app/records/AlarmEmailRecords.h"
#include "app/records/AlarmSWInfo.h"
#include "app/records/AlarmWaveInfo.h"
#include "app/records/FileTransferInfo.h"
#include "app/records/DeviceJobProgress.h"
#include "app/records/DeviceListItem.h"
#include "app/records/DeviceSearch.h"
#include "app/records/DeviceSysInfo.h"
#include "app/records/DoorSubInfo.h"
#include "app/records/IOConfig.h"
#include "app/records/LiftRecords.h"
#include "app/records/ManagerExport.h"
#include "app/records/MifareLayout.h"
#include "app/records/NetworkRecords.h"
#include "app/records/ObLinkedList.h"
#include "app/records/ReaderBasicInfo.h"
#include "app/records/ReaderNetworkHistoryInfo.h"
#include "app/records/ReaderSections.h"
#include "app/records/SectionRecords.h"
#include "app/records/SiteKeyBlock.h"
#include "app/records/SmartCardHeader.h"
#include "app/records/TAEventConfig.h"
#include "app/records/TreeItemData.h"
#include "app/records/WiegandFormat.h"
#include "app/records/ZoneRecords.h"

// Switches a reader's control off (0) or on (1) around a write. 0 = done.
OSTREL_EXPORT int ExecuteEnableControlToDevice(DeviceListItem* pDevice, int bEnable);

// Appends the TreeItemData of every zone (2200, depth 0) followed by its
// readers (2300: the device's id, name and model, the zone as parent, depth 1).
// 0 or more: the number appended.
OSTREL_EXPORT int SelectZoneTreeList(CObLinkedList* pList);

// Zones with their types (ZoneBasicInfo), in id order. 0 or more: the number appended.
OSTREL_EXPORT int SelectZoneList(CObLinkedList* pList);
// Stores a new zone of the record's name and type (1-7); the record takes the
// new id. The new id, or a negative code (-307 for a bad type or an empty name).
OSTREL_EXPORT int InsertZoneBasicInfo(ZoneBasicInfo* pZone);
// Deletes a zone with its members, alarm records and input records. 0, or a
// negative code (-306 for an unknown zone).
OSTREL_EXPORT int DeleteZoneInfo(int nZoneID);
// Appends the zone's members (ZoneMemberInfo, with the device's name) in the
// order they were stored. 0 or more: the number appended.
OSTREL_EXPORT int SelectZoneReaderInfo(int nZoneID, CObLinkedList* pList);
// Replaces the zone's members with those of the list, in list order: each a
// registered device, at most 64, none twice. 0, or a negative code.
OSTREL_EXPORT int UpdateZoneReaderInfo(int nZoneID, CObLinkedList* pList);
// Appends the zone's alarm records (ZoneAlarmInfo) in id order.
OSTREL_EXPORT int SelectZoneAlarmInfo(int nZoneID, CObLinkedList* pList);
// Stores an alarm record: a record with id 0 is added to its zone and takes its
// new id, any other replaces the stored record of that id. The first argument
// is the caller's marker of the record's page; it is accepted and not used.
// The record's id, or a negative code.
OSTREL_EXPORT int UpdateZoneAlarmInfo(int nMarker, ZoneAlarmInfo* pAlarm);
// Deletes an alarm record by id (the marker as above). 0, or a negative code.
OSTREL_EXPORT int DeleteZoneAlarmInfo(int nMarker, int nAlarmID);
// Appends the zone's input records (ZoneInputInfo) in stored order.
OSTREL_EXPORT int SelectZoneInputInfo(int nZoneID, CObLinkedList* pList);
// Replaces the zone's input records with those of the list. 0, or a negative code.
OSTREL_EXPORT int UpdateZoneInputInfo(int nZoneID, CObLinkedList* pList);
// Deletes every input record of the zone. 0, or a negative code.
OSTREL_EXPORT int DeleteZoneInputInfo(int nZoneID);
// Sends each listed device (DeviceListItem) the zones it now belongs to
// (ZoneReaderConfig records: what the store holds of the zone and of every
// other zone of the device); an RF reader is reached through its host, the
// first device of pHosts whose id is its parent. pAllDevices is the caller's
// whole device list. 0, or the first failure's code (the others are still sent).
OSTREL_EXPORT int UpdateZoneConfigToDevice(int nZoneID, CObLinkedList* pDevices, CObLinkedList* pHosts,
                                           CObLinkedList* pAllDevices);

// The stored smart-card layout of a card kind (CARD_LAYOUT_MIFARE or
// CARD_LAYOUT_ICLASS). 0 = read; a kind with nothing stored yet reads as all
// zero (CIS block 0). Any other value is a failure.
OSTREL_EXPORT int SelectMifareLayout(int nKind, MifareLayout* pLayout);
// Stores the layout of a card kind. 0, or a negative code.
OSTREL_EXPORT int UpdateMifareLayout(int nKind, const MifareLayout* pLayout);

// A reader's smart-card configuration (128 bytes): the Mifare operations
// serve Mifare and iCLASS readers, the iCLASS ones iCLASS readers only
// (-303 for another reader). The console changes only the fields it names
// and writes the record back whole. 0, or a negative code.
OSTREL_EXPORT int GetMifareConfigFromDevice(DeviceListItem* pDevice, MifareConfig* pConfig);
OSTREL_EXPORT int SetMifareConfigToDevice(DeviceListItem* pDevice, const MifareConfig* pConfig);
OSTREL_EXPORT int GetiClassConfigFromDevice(DeviceListItem* pDevice, MifareConfig* pConfig);
OSTREL_EXPORT int SetiClassConfigToDevice(DeviceListItem* pDevice, const MifareConfig* pConfig);
// Gives a card reader new primary and secondary site keys; the block's
// current primary key must be the reader's (-314 otherwise). 0, or a negative code.
OSTREL_EXPORT int SetMifareKeyToDevice(DeviceListItem* pDevice, const SiteKeyBlock* pKeys);

// Appends the T&A event keys of the reader (of every reader when pDevice is
// null), by device ID and key. 0 or more: the number appended.
OSTREL_EXPORT int SelectTAEventConfig(DeviceListItem* pDevice, CObLinkedList* pList);
// Replaces the reader's T&A event keys on the server with the TAEventConfig
// records of the list (their device ID is taken from pDevice). 0, or a
// negative code (-306 for a reader the server does not know).
OSTREL_EXPORT int UpdateTAEventConfig(DeviceListItem* pDevice, CObLinkedList* pList);

// The reader's firmware version as a number (1.2 for version 1.2) into
// `pVersion`. 0, or a negative code (the number is then left as it was).
OSTREL_EXPORT int GetDeviceFirmwareVersion(uint32_t nDeviceID, float* pVersion);

// Deletes every user the reader holds. 0, or a negative code.
OSTREL_EXPORT int DeleteUserAllToDevice(DeviceListItem* pDevice);

// The number of users the reader holds into `pUserCount`, the 384-byte
// fingerprint templates they have into `pTemplateCount` and their faces into
// `pFaceCount` (each may be null). 0, or a negative code.
OSTREL_EXPORT int GetUserDBInfoFromDevice(DeviceListItem* pDevice, int* pUserCount, int* pTemplateCount,
                                          int* pFaceCount);
// Deletes the users with the given numeric IDs from the reader (IDs it does
// not hold are passed over; a count of 0 deletes nothing). 0, or a negative code.
OSTREL_EXPORT int DeleteMultipleUsersToDevice(DeviceListItem* pDevice, int nCount, const uint32_t* pUserIDs);

// The operation-mode section of the Kavio, Lunet, Tarvo, Vimra and Ulvan
// readers, one pair per model: the operation-mode record (OPModeInfoSize of
// the model) and the second record (MatchingOptionInfo on Kavio, Lunet and
// Tarvo; FaceMatchingOption on the Vimra; the Ulvan has none), each read or
// written only when its pointer is not null, both or neither. A reader of
// another model than the operation's, or a second record the model lacks,
// gives -307. 0, or a negative code.
OSTREL_EXPORT int SelectOPModeInfoFromKVO(DeviceListItem* pDevice, void* pOPModeInfo, MatchingOptionInfo* pMatching);
OSTREL_EXPORT int UpdateOPModeInfoToKVO(DeviceListItem* pDevice, void* pOPModeInfo, MatchingOptionInfo* pMatching);
OSTREL_EXPORT int SelectOPModeInfoFromTRV(DeviceListItem* pDevice, void* pOPModeInfo, MatchingOptionInfo* pMatching);
OSTREL_EXPORT int UpdateOPModeInfoToTRV(DeviceListItem* pDevice, void* pOPModeInfo, MatchingOptionInfo* pMatching);
OSTREL_EXPORT int SelectOPModeInfoFromLNT(DeviceListItem* pDevice, void* pOPModeInfo, MatchingOptionInfo* pMatching);
OSTREL_EXPORT int UpdateOPModeInfoToLNT(DeviceListItem* pDevice, void* pOPModeInfo, MatchingOptionInfo* pMatching);
OSTREL_EXPORT int SelectOPModeInfoFromVMR(DeviceListItem* pDevice, void* pOPModeInfo, FaceMatchingOption* pFace);
OSTREL_EXPORT int UpdateOPModeInfoToVMR(DeviceListItem* pDevice, void* pOPModeInfo, FaceMatchingOption* pFace);
OSTREL_EXPORT int SelectOPModeInfoFromULV(DeviceListItem* pDevice, void* pOPModeInfo, void* pSecond);
OSTREL_EXPORT int UpdateOPModeInfoToULV(DeviceListItem* pDevice, void* pOPModeInfo, void* pSecond);

// The camera section of the Lunet, Tarvo, Vimra and Ulvan readers: both
// records, read or written together. -307 for another model. 0, or a negative code.
OSTREL_EXPORT int SelectFaceConfigFromDevice(DeviceListItem* pDevice, FaceConfig* pConfig, CameraEventTable* pEvents);
OSTREL_EXPORT int UpdateFaceConfigToDevice(DeviceListItem* pDevice, FaceConfig* pConfig, CameraEventTable* pEvents);

// The T&A section of the Kavio, Lunet, Tarvo, Vimra and Ulvan readers: the
// T&A mode and the reader's keys. A read sets the mode and appends one
// TAEventConfig per key (the reader's ID in each), items the list's owner
// frees; a write gives the reader the mode and exactly the list's keys.
// -307 for another model. 0, or a negative code.
OSTREL_EXPORT int SelectTAEventConfigFromDevice(DeviceListItem* pDevice, int32_t* pMode, CObLinkedList* pList);
OSTREL_EXPORT int UpdateTAEventConfigToDevice(DeviceListItem* pDevice, int32_t nMode, CObLinkedList* pList);

// The interphone section of the Lunet (InterphoneConfig; pass null for the
// second record) and the Vimra (InterphoneConfig and VideophoneConfig), each
// record read or written when its pointer is not null. -307 for another model
// or a record it lacks. 0, or a negative code.
OSTREL_EXPORT int SelectInterphoneConfigFromDevice(DeviceListItem* pDevice, InterphoneConfig* pConfig,
                                                   VideophoneConfig* pVideo);
OSTREL_EXPORT int UpdateInterphoneConfigToDevice(DeviceListItem* pDevice, InterphoneConfig* pConfig,
                                                 VideophoneConfig* pVideo);
// The interphone option of the Kavio and the Tarvo: 0 not used, 1 used. A
// read gives 0 or 1; a write of another value is refused. -307 for another model. 0, or a negative code.
OSTREL_EXPORT int GetInterphoneOptionFromDevice(DeviceListItem* pDevice, uint8_t* pOption);
OSTREL_EXPORT int SetInterphoneOptionToDevice(DeviceListItem* pDevice, uint8_t nOption);

// The display section's settings record of the Kavio, Lunet, Tarvo, Vimra and
// Ulvan readers. The write also takes a ResourceFileRecord, a
// DisplayImageRecord and a DisplaySoundRecord, each null when nothing of its
// kind goes: the library opens every path they name itself and refuses the
// whole write (-307, nothing written) when a file cannot be read, is larger
// than 512 KB or a slot is not terminated. -307 for another model. 0, or a
// negative code. The Selka takes a resource file alone (null settings,
// pictures and sounds; -307 when any is given).
OSTREL_EXPORT int SelectResourceConfigFromDevice(DeviceListItem* pDevice, ResourceConfig* pConfig);
OSTREL_EXPORT int UpdateResourceConfigToDevice(DeviceListItem* pDevice, ResourceConfig* pConfig, void* pResourceFile,
                                               void* pImages, void* pSounds);

// The whole-device record of the Orvex family (Orvex, Wenlo, Yarrow, Rundo)
// and of the Selka: a read fills every section the reader keeps; a write
// stores the flagged sections of the update and leaves the others as they
// are, all or nothing (the first block's fingerprint part goes with the
// fingerprint flag, the rest of it with the operation-mode flag). The lists
// are not kept yet: a read leaves them as they are and a write ignores them.
// 0, or a negative code.
OSTREL_EXPORT int GetDeviceInfoFromORVX(DeviceListItem* pDevice, DeviceInfo* pInfo);
OSTREL_EXPORT int SetDeviceInfoToORVX(DeviceListItem* pDevice, DeviceInfoUpdate* pUpdate);
OSTREL_EXPORT int GetDeviceInfoFromSLK(DeviceListItem* pDevice, DeviceInfoSLK* pInfo);
OSTREL_EXPORT int SetDeviceInfoToSLK(DeviceListItem* pDevice, DeviceInfoUpdateSLK* pUpdate);

// Appends the output signal patterns of the alarm signal list (AlarmWaveInfo),
// in id order. 0 or more: the number appended.
OSTREL_EXPORT int SelectAlarmWaveInfo(CObLinkedList* pList);

// ---- Alarm sounds ----

// Appends the server's alarm sounds (AlarmSWInfo) in id order; each stored
// entry's path is the library's non-empty text. 0 or more: the number appended.
OSTREL_EXPORT int SelectAlarmSWInfo(CObLinkedList* pList);
// Stores a new alarm sound under the entry's file name (a bare name, no
// folder) and writes the new id into the entry. The id, or -307 for an empty
// name or one that names a folder.
OSTREL_EXPORT int InsertAlarmSWInfo(AlarmSWInfo* pEntry);
// Deletes one stored alarm sound. 0, or -306 when no sound has that id.
OSTREL_EXPORT int DeleteAlarmSWInfo(int nID);
// Copies one file between the server folder "SoundFile" and a local path, as
// the request says. The file name must be a bare name (no folder, not "." or
// ".."); the server folder must be "SoundFile". 0; -307 for a refused request,
// -306 when the source file does not exist, -502 when the copy failed.
OSTREL_EXPORT int FileTransferCommand(FileTransferInfo* pRequest);

// Shows a notice text on the reader's screen: zero-terminated UTF-8 within a
// 1024-byte buffer. 0 = shown; -303 for a model without a notice screen,
// -307 for a text without its terminator within the buffer.
OSTREL_EXPORT int SetNoticeToDevice(DeviceListItem* pDevice, const char* szNotice);

// ---- Reaching a device, its clock, its identity and its network ----

// 0 when the device answers: reached through the server, or attached to this
// PC with the library's connection open; else why not (-201 no connection,
// -313 locked, ...).
OSTREL_EXPORT int GetDeviceStatusFromDevice(DeviceListItem* pDevice);
// Sets the device clock to local wall-clock seconds. 0, or a negative code.
OSTREL_EXPORT int UpdateTimeToDevice(DeviceListItem* pDevice, int nLocalTime);
// The device clock in local wall-clock seconds; a reader without a valid
// time gives -1 as its time. 0, or a negative code.
OSTREL_EXPORT int SelectTimeFromDevice(DeviceListItem* pDevice, int* pLocalTime);
// The device's own record: its name, model text and firmware as the reader
// itself reports them. 0, or a negative code (-313 locked).
OSTREL_EXPORT int GetReaderInfoFromDevice(DeviceListItem* pDevice, ReaderInfo* pInfo);
// The server's copy of a registered reader's record: the registration's name
// and model text, and the rest as the reader last reported it (no firmware
// before the first report, UpdateDeviceBasicInfo part 3). 0, or a negative
// code (-306 for a device not registered).
OSTREL_EXPORT int SelectReaderBasicInfo(uint32_t nDeviceID, ReaderBasicInfo* pInfo);
// Restarts the reader. 0 = it restarts; anything else is a failure.
OSTREL_EXPORT int ExecuteResetToDevice(DeviceListItem* pDevice);
// The server's copy of a registered reader's network settings. A change
// sends the copy with who made it; the server keeps every byte of the copy
// and records its session's administrator. 0, or a negative code (-306 for a
// device not registered).
OSTREL_EXPORT int UpdateReaderNetworkInfo(uint32_t nDeviceID, ReaderNetworkInfoUpdate* pUpdate);
OSTREL_EXPORT int SelectReaderNetworkInfo(uint32_t nDeviceID, ReaderNetworkInfo* pInfo);

// The network section, by model family: Kavio; the Orvex family (Orvex,
// Selka, Wenlo, Yarrow, Rundo: the first record only); Tarvo, Ulvan, Lunet and
// Vimra. A null record is neither read nor written, and so is a record the
// model does not keep (the Ulvan's WlanConfig and UsbConfig). A reader of
// another family gives -307. 0, or a negative code.
OSTREL_EXPORT int SelectNetworkInfoFromKVO(DeviceListItem* pDevice, NetworkInfo* pInfo, WlanConfig* pWlan,
                                           SerialConfig* pSerial, UsbConfig* pUsb);
OSTREL_EXPORT int UpdateNetworkInfoToKVO(DeviceListItem* pDevice, NetworkInfo* pInfo, WlanConfig* pWlan,
                                         SerialConfig* pSerial, UsbConfig* pUsb);
OSTREL_EXPORT int SelectNetworkInfoFromORVX(DeviceListItem* pDevice, NetworkInfo* pInfo, void* pValues);
OSTREL_EXPORT int UpdateNetworkInfoToORVX(DeviceListItem* pDevice, NetworkInfo* pInfo, void* pValues);
OSTREL_EXPORT int SelectNetworkInfoFromTRV(DeviceListItem* pDevice, NetworkInfo* pInfo, WlanConfig* pWlan,
                                           SerialConfig* pSerial, UsbConfig* pUsb);
OSTREL_EXPORT int UpdateNetworkInfoToTRV(DeviceListItem* pDevice, NetworkInfo* pInfo, WlanConfig* pWlan,
                                         SerialConfig* pSerial, UsbConfig* pUsb);
// The Kavio's SSL state. 0, or a negative code.
OSTREL_EXPORT int GetSSLConfigFromDevice(DeviceListItem* pDevice, SslConfig* pConfig);
// Restarts the device's network with the settings written. 0, or a negative code.
OSTREL_EXPORT int ExecuteResetNetworkInfoToDevice(DeviceListItem* pDevice);

// ---- Cards presented at a reader ----
//
// A reader reads the cards its model text names (Mifare, iCLASS, EM 4100,
// HID Prox; the slim card reader "YWTM" Mifare and iCLASS); a card of another
// kind, or no card, answers kNoCardPresented.
constexpr int kNoCardPresented = -315; // "Try again"

// The number of the card presented at the reader: its card value (serial
// number) and its custom value (iCLASS: the second number). 0, or a negative code.
OSTREL_EXPORT int ReadCardIDFromDevice(DeviceListItem* pDevice, uint32_t* pCardID, uint32_t* pCustomID);
// The same through an RF card reader (model 22) attached to `pParent`; -307
// when the RF reader is not attached to that device. 0, or a negative code.
OSTREL_EXPORT int ReadRFCardIDFromDevice(DeviceListItem* pReader, DeviceListItem* pParent, uint32_t* pCardID,
                                         uint32_t* pCustomID);

// Reads the template card (Mifare or iCLASS) presented at the reader: its
// header (serial and second number filled by the reader) and its templates
// one after another into `pTemplates`, which holds `*pLength` bytes; `*pLength`
// becomes the bytes filled (template count x the size they were written with).
// -306 for a card that holds no user, -307 when the buffer is too small.
OSTREL_EXPORT int GetMifareCardFromDevice(DeviceListItem* pDevice, SmartCardHeader* pHeader, uint8_t* pTemplates,
                                          int* pLength);
// Writes the header and `nLength` bytes of templates (the header's template
// count x `nTemplateSize`) on the Mifare (iCLASS) card presented at the
// reader; the card keeps its serial number. -307 when the lengths disagree,
// or the count or size is more than the reader's layout takes. 0, or a negative code.
OSTREL_EXPORT int SetMifareCardToDevice(DeviceListItem* pDevice, const SmartCardHeader* pHeader,
                                        const uint8_t* pTemplates, int nLength, int nTemplateSize);
OSTREL_EXPORT int SetiClassCardToDevice(DeviceListItem* pDevice, const SmartCardHeader* pHeader,
                                        const uint8_t* pTemplates, int nLength, int nTemplateSize);
// Erases the user data of the Mifare (iCLASS) card presented at the reader.
OSTREL_EXPORT int SetMifareFormatToDevice(DeviceListItem* pDevice);
OSTREL_EXPORT int SetiClassFormatToDevice(DeviceListItem* pDevice);

// The largest scan image a reader hands over, with its BMP headers.
constexpr int kReaderScanImageBytes = 262144;
// ReadImageFromDevice's image kinds: the Kavio's scan image, the other readers'.
constexpr int kScanImageKavio = 1;
constexpr int kScanImageOther = 255;

// The reader scans the finger on its sensor and writes its template (384
// bytes) in the template format its configuration names. 0 = scanned; -303
// for a reader without a fingerprint sensor, -315 when the scan shows no
// usable finger, or the reader's code.
OSTREL_EXPORT int GetScanTemplateFromDevice(DeviceListItem* pDevice, uint8_t* pTemplate);
// The reader's last scan image as the bytes of a BMP file into `pImage`,
// which holds `*pLength` bytes; `*pLength` becomes the image's length. 0 =
// read; -306 before the reader's first scan, -307 for an image kind that is
// not the reader's or a buffer too small (with the length needed in
// `*pLength`), -303 for a reader without a fingerprint sensor.
OSTREL_EXPORT int ReadImageFromDevice(DeviceListItem* pDevice, int nKind, uint8_t* pImage, int* pLength);

// ---- Locking a reader against communication ----

// Locks the reader: it answers -313 to everything until it is unlocked. A
// device without a lock of its own (I/O modules, lift boards, RF readers) has
// nothing to lock: 0 and nothing changes. 0, or a negative code.
OSTREL_EXPORT int ExecuteDisableCommunicationToDevice(DeviceListItem* pDevice);
// Unlocks the reader with its 16-byte lock key. The device's new status
// (DEVICE_STATUS_CONNECTED), or a negative code (-314 wrong key).
OSTREL_EXPORT int ExecuteEnableCommunicationToDevice(DeviceListItem* pDevice, const unsigned char* pKey);
// Changes the lock key of an unlocked first-generation reader (Orvex family)
// from the old key to the new one (16 bytes each). 0, or a negative code
// (-314 the old key is not the reader's, -307 another model).
OSTREL_EXPORT int ExecuteChangeLockPasswordORVXToDevice(DeviceListItem* pDevice, const unsigned char* pOldKey,
                                                        const unsigned char* pNewKey);
// A reader's 32-byte challenge for a forgotten lock password, written over
// the existing file at the path (a locked reader answers too). 0, or a
// negative code (-307 a model that gives none).
OSTREL_EXPORT int GetChallengeCodeFromDevice(DeviceListItem* pDevice, const char* szFile);
// Gives the reader the 32-byte reply of the file at the path: a right reply
// unlocks it and returns its lock password to the default. 0, or a negative
// code (-314 a wrong reply, -307 a file of another length).
OSTREL_EXPORT int SetChallengeCodeToDevice(DeviceListItem* pDevice, const char* szFile);

// ---- Device tree commands ----

// Restarts the device, reached over UDP at the address of the record (the
// 36 bytes from szIPAddress): a device answers at its own address, a device
// on a host's RS485 line through its host's. 0, or a negative code (-201
// nobody answers at that address).
OSTREL_EXPORT int ExecuteResetUDPToDevice(DeviceListItem* pDevice);
// Tells a host device which RF card reader hangs on it (0: none any more).
// 0 or a negative code.
OSTREL_EXPORT int SetRFReaderID(DeviceListItem* pHost, uint32_t nRFReaderID);

// ---- Input and output rules of the readers ----
//
// The server keeps a copy of each reader's input rules (InputConfigEntry) and
// output rules (OutputEventEntry, with the signal setting each was made from).
// A reader told to take its inputs or outputs takes what that copy holds for
// it; a reader keeps no signal setting ids, so a rule read back from it carries 0.

// The server's copy of the device's input rules becomes exactly the list's
// items, in list order (the items stay the caller's). 0, or a negative code
// (-306 for a device not registered).
OSTREL_EXPORT int UpdateReaderInputInfo(uint32_t nDeviceID, CObLinkedList* pList);
// Appends the rules the reader holds as heap InputConfigEntry items that the
// caller then owns. 0, or the reader's code (-307 for a model that is not
// configured one page at a time).
OSTREL_EXPORT int SelectInputConfigFromDevice(DeviceListItem* pDevice, CObLinkedList* pList);
// Each listed reader (DeviceListItem) takes the input rules the server keeps
// for it. 0, or the code of the first reader that could not take them (the
// others still take theirs).
OSTREL_EXPORT int UpdateInputConfigToDevice(CObLinkedList* pDevices);
// Appends the server's copy of the device's output rules as heap
// OutputEventEntry items that the caller then owns. 0, or a negative code
// (-306 for a device not registered).
OSTREL_EXPORT int SelectReaderOutputInfo(uint32_t nDeviceID, CObLinkedList* pList);
// The server's copy of the device's output rules becomes exactly the list's
// items, in list order, each with its signal setting id. 0, or a negative code.
OSTREL_EXPORT int UpdateReaderOutputInfo(uint32_t nDeviceID, CObLinkedList* pList);
// Appends the rules the reader holds as heap OutputEventEntry items (signal
// setting id 0). 0, or the reader's code.
OSTREL_EXPORT int SelectOutputConfigFromDevice(DeviceListItem* pDevice, CObLinkedList* pList);
// Each listed reader takes the output rules the server keeps for it. 0, or the
// code of the first reader that could not take them.
OSTREL_EXPORT int UpdateOutputConfigToDevice(CObLinkedList* pDevices);
// The RF reader below the host: its input rules, read through the host. 0, or
// the host's code (-307 when the RF reader is not below that host).
OSTREL_EXPORT int SelectRFReaderInputConfigFromDevice(DeviceListItem* pHost, CObLinkedList* pList,
                                                      uint32_t nRFReaderID);
// Each RF reader of the first list takes, through the host at the same place
// of the second list, the input rules the server keeps for it. 0, or the
// first failure's code.
OSTREL_EXPORT int UpdateRFReaderInputConfigToDevice(CObLinkedList* pRFReaders, CObLinkedList* pHosts);
OSTREL_EXPORT int SelectRFReaderOutputConfigFromDevice(DeviceListItem* pHost, CObLinkedList* pList,
                                                       uint32_t nRFReaderID);
OSTREL_EXPORT int UpdateRFReaderOutputConfigToDevice(CObLinkedList* pRFReaders, CObLinkedList* pHosts);

// ---- Wiegand interface of the readers ----

// The reader's input/output record (first generation and Kavio): read whole,
// written whole. 0, or a negative code (-307 for a model without one).
OSTREL_EXPORT int GetIOConfigFromDevice(DeviceListItem* pDevice, IOConfig* pConfig);
OSTREL_EXPORT int SetIOConfigToDevice(DeviceListItem* pDevice, IOConfig* pConfig);
// The reader's 300-byte Wiegand section in the layout of WiegandFormat: the
// Kavio's own section, and the first generation's section of the
// whole-device record (the same bytes that flag 9 sends). 0, or a negative code.
OSTREL_EXPORT int SelectWiegandConfigFromDevice(DeviceListItem* pDevice, WiegandFormat* pFormat);
OSTREL_EXPORT int UpdateWiegandConfigToDevice(DeviceListItem* pDevice, WiegandFormat* pFormat);
// The 368-byte Wiegand section of the Lunet, Tarvo, Vimra and Ulvan readers.
// 0, or a negative code (-307 for another model).
OSTREL_EXPORT int SelectWiegandConfigFromTarvo(DeviceListItem* pDevice, WiegandConfig* pConfig);
OSTREL_EXPORT int UpdateWiegandConfigToTarvo(DeviceListItem* pDevice, WiegandConfig* pConfig);

// ---- The reader's fingerprint sensor ----

// Calibrates the reader's fingerprint sensor (mode 0, the only one). 0, or a
// negative code (-303 for a reader without a fingerprint sensor).
OSTREL_EXPORT int ExecuteInitSensorToDevice(DeviceListItem* pDevice, int nMode);

// ---- Firmware and factory settings of several readers ----
//
// Both runs take a list of DeviceListItem records (read at the call; the
// caller keeps the list until the run has ended) and answer at once; each
// reader's result then comes through the callback, one call per listed reader
// in list order, from the library's own thread. A negative answer: the run
// did not start and no callback comes.

// Loads the firmware file into every listed reader; a reader that takes it
// restarts and reports the new firmware. The library re-checks the file: -307
// for a path not terminated within its 256 bytes, an empty file or one larger
// than kFirmwareMaxBytes; -304 for a path that is not a readable regular file.
OSTREL_EXPORT int UpdateFirmware(CObLinkedList* pDevices, FirmwareFileInfo* pFile, DeviceJobCallbackFn callback);
// Returns every listed reader's configuration to its model's factory settings
// (nOption kFactoryDefaultConfiguration, any other value -307); the reader
// restarts.
OSTREL_EXPORT int ExecuteFactoryDefaultToMultipleDevice(CObLinkedList* pDevices, int nOption,
                                                        DeviceJobCallbackFn callback);

// ---- The Selka's system record ----

// The Selka's system record (DeviceSysInfo), read or written whole; what is
// written, a later read gives back. Call inside the control gate. -307 for
// another model. 0, or a negative code.
OSTREL_EXPORT int GetDeviceSysInfoFromSLK(DeviceListItem* pDevice, DeviceSysInfo* pInfo);
OSTREL_EXPORT int SetDeviceSysInfoToSLK(DeviceListItem* pDevice, DeviceSysInfo* pInfo);

// ---- Output signal patterns and alarm e-mail settings ----

// Stores a new output signal pattern (its id is ignored) and writes the new
// id into it. The id, or -307 for a name without its terminator.
OSTREL_EXPORT int InsertAlarmWaveInfo(AlarmWaveInfo* pWave);
// Rewrites the stored pattern of the record's id. 0, -306 for an unknown id,
// -307 for a name without its terminator.
OSTREL_EXPORT int UpdateAlarmWaveInfo(AlarmWaveInfo* pWave);
// Deletes a stored pattern. 0, or -306 when no pattern has that id.
OSTREL_EXPORT int DeleteAlarmWaveInfo(int nID);

// Appends the alarm e-mail setting (AlarmEmailInfo) of that id. 0 or more:
// the number appended (1); -306 when no setting has that id.
OSTREL_EXPORT int SelectAlarmEmailInfo(int nID, CObLinkedList* pList);
// Stores a new setting (its id is ignored). The new id, above 0.
OSTREL_EXPORT int InsertAlarmEmailInfo(AlarmEmailInfo* pSetting);
// Rewrites the setting of the record's id. 0, or -306 for an unknown id.
OSTREL_EXPORT int UpdateAlarmEmailInfo(AlarmEmailInfo* pSetting);

// ---- Doors and the network history of the readers ----

// The door of that id (DoorSubInfo). 0, or -306 when there is none.
OSTREL_EXPORT int SelectDoorSubInfo(int nDoorID, DoorSubInfo* pInfo);
// Appends the TreeItemData of the door tree: every door group (2100, a group
// before the groups inside it), then every door (2000) followed by its
// registered readers (2300: the device's id, name and model, the door as
// parent, first reader before second). A top-level item has depth 1, a child
// its parent's depth + 1; a door or group whose group is gone stands at the
// top. 0 or more: the number appended.
OSTREL_EXPORT int SelectDoorTreeList(CObLinkedList* pList);
// Appends, as ReaderNetworkHistoryInfo, every change of the server's copy of
// the reader's network settings, oldest first. 0 or more: the number appended.
OSTREL_EXPORT int SelectReaderNetworkInfoHistory(uint32_t nDeviceID, CObLinkedList* pList);

// ---- Lifts, their floors and the users' floor rights ----

// Appends the TreeItemData of the lift tree: every lift group (2600, depth
// 0), every lift (2400, depth 1, its group as parent; 0 without one), then
// each lift's floors (2500) and readers (2300: the device's id, name and
// model) at depth 2 with the lift as parent. 0 or more: the number appended.
OSTREL_EXPORT int SelectLiftTreeList(CObLinkedList* pList);
// Appends the lifts (LiftBasicInfo) of a lift group, every lift for 0, in id
// order. 0 or more: the number appended.
OSTREL_EXPORT int SelectLiftList(int nGroupID, CObLinkedList* pList);
// Appends the floors (LiftFloorInfo) of a lift in id order. 0 or more: the
// number appended; -306 for an unknown lift.
OSTREL_EXPORT int SelectLiftFloorList(int nLiftID, CObLinkedList* pList);
// Appends the users' rights (LiftUserInfo) on a floor, on every floor for 0,
// ordered by floor and then as they were stored. Each entry carries the user
// index at offsets 0 and 8 and the user's current ID, name and department.
// 0 or more: the number appended.
OSTREL_EXPORT int SelectLiftUserList(int nFloorID, CObLinkedList* pList);
// Removes every user's right on the floor. 0, or -306 for an unknown floor.
OSTREL_EXPORT int DeleteLiftUserInfo(int nFloorID);
// Stores a user's right on the entry's floor; the user is taken from offset
// 0, or from offset 8 when offset 0 holds none. A right the user holds
// already stays as it is. 0; -306 for an unknown floor or user.
OSTREL_EXPORT int InsertLiftUserInfo(LiftUserInfo* pEntry);
// Replaces the rights on a floor by the entries of the list (LiftUserInfo,
// their floor ids ignored), all or nothing: when one cannot be stored the
// floor keeps the rights it had. 0, or the code of the failed entry.
OSTREL_EXPORT int ReplaceLiftUserList(int nFloorID, CObLinkedList* pEntries);
// The device that controls the lift. 0, or -306 for an unknown lift; a lift
// without a device reads with device id 0.
OSTREL_EXPORT int SelectLiftReaderInfo(int nLiftID, LiftReaderInfo* pInfo);
// Stores a new lift (its id is ignored) in the lift group (0: none) and
// writes the new id into the record. The id; -307 for a name without its
// terminator or an empty one, -306 for an unknown group.
OSTREL_EXPORT int InsertLiftBasicInfo(LiftBasicInfo* pLift, int nGroupID);

#pragma once

// Configuration records of the readers that the template-format alignment
// reads and writes: the matching options of the newer readers and the
// whole-device record of the first generation.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "app/records/ObLinkedList.h"

// The fingerprint matching options of the Kavio, Tarvo and Lunet readers: the
// second record of their operation-mode section (48 bytes). The Kavio keeps
// its own codes for the security level, fast mode, image quality and 1:N
// delay where Lunet and Tarvo keep small ordinals. Bytes not named go back to
// the reader as it reported them.
struct MatchingOptionInfo {
    int32_t nSecurityLevel;      // Lunet 0 to 2; Kavio 1680 to 1682
    uint8_t reserved4[4];
    int32_t nFastMode;           // 1:N fast mode; Lunet 3 Auto, 0 to 2; Kavio 1723 Auto, 1720 to 1722
    int32_t nImageQuality;       // Kavio 320 to 322
    uint8_t bViewImage;
    uint8_t reserved17[3];
    int32_t nSensitivity;        // 0 to 7
    int32_t nScanTimeout;        // seconds, 1 to 20
    int32_t nOneToNDelay;        // Kavio: 1910 + seconds
    int32_t nMatchingTimeout;    // Kavio: seconds, 0 = infinite
    uint8_t bCheckDuplicate;     // Kavio
    uint8_t bTemplateEncryption; // reported by the reader: non-zero = its templates are enciphered
    uint8_t reserved38[2];
    int32_t nTemplateFormat;     // 0 the system's own format, 1 ISO, 2 ANSI 378
    uint8_t bServerMatching;     // Kavio
    uint8_t bSingleTemplate;     // 1 one template per finger, 0 two
    uint8_t bCheckFakeFinger;
    uint8_t reserved47;
};

static_assert(sizeof(MatchingOptionInfo) == 48);
static_assert(offsetof(MatchingOptionInfo, nFastMode) == 8);
static_assert(offsetof(MatchingOptionInfo, bViewImage) == 16);
static_assert(offsetof(MatchingOptionInfo, nSensitivity) == 20);
static_assert(offsetof(MatchingOptionInfo, nOneToNDelay) == 28);
static_assert(offsetof(MatchingOptionInfo, bCheckDuplicate) == 36);
static_assert(offsetof(MatchingOptionInfo, bTemplateEncryption) == 37);
static_assert(offsetof(MatchingOptionInfo, nTemplateFormat) == 40);
static_assert(offsetof(MatchingOptionInfo, bServerMatching) == 44);
static_assert(offsetof(MatchingOptionInfo, bSingleTemplate) == 45);
static_assert(offsetof(MatchingOptionInfo, bCheckFakeFinger) == 46);

// The whole-device record of the first-generation readers (Orvex, Rundo,
// Wenlo and Yarrow; Selka with a longer display section), read and written in
// one piece. It embeds five lists, so it takes the natural layout of the
// platform: the sections before the first list sit at their fixed offsets,
// everything from the first list on where the compiler puts it, in order.
// Building one zeroes its sections and makes its lists empty and owning;
// destroying it empties the lists, fifth to first (members are destroyed in
// reverse order), and only an owning list frees its items.
template <size_t DisplaySize>
struct DeviceInfoRecord {
    static constexpr size_t kDisplaySize = DisplaySize;

    uint8_t opMode[100]{};         // operation-mode and fingerprint block (flags 0 and 1)
    uint8_t network[156]{};        // network section (flags 2 and 3)
    uint8_t networkValues[16]{};   // four u32 sent with the network section
    uint8_t block272[72]{};        // edited by no page (flag 4)
    CObLinkedList inputs{true};    // input rules, InputConfigEntry (flag 5)
    CObLinkedList outputs{true};   // output rules (flag 6)
    CObLinkedList list3{true};     // edited by no page: two u32 per item (flag 7)
    CObLinkedList list4{true};     // edited by no page: three u32 per item (flag 8)
    uint8_t wiegand[300]{};        // Wiegand section (flag 9)
    uint32_t nTAMode = 0;          // T&A section (flag 10)
    CObLinkedList taList{true};    // filled by a read, handed back with the T&A section
    uint32_t nTAValue748 = 0;
    uint32_t nTAValue752 = 0;
    uint8_t display[DisplaySize]{}; // display section (flag 11)

    DeviceInfoRecord() = default;
    DeviceInfoRecord(const DeviceInfoRecord&) = delete;
    DeviceInfoRecord& operator=(const DeviceInfoRecord&) = delete;

    // The template format the reader uses, in the fingerprint part of the block.
    static constexpr size_t kTemplateFormatOffset = 56;
    // The fingerprint part of the block (sent with the fingerprint flag):
    // security level, fast mode, the two timeouts, the template format,
    // server matching and the fake-finger check.
    static constexpr size_t kFingerprintPartOffset = 40;
    static constexpr size_t kFingerprintPartSize = 22;
    int32_t TemplateFormat() const
    {
        int32_t value;
        std::memcpy(&value, opMode + kTemplateFormatOffset, sizeof value);
        return value;
    }
    void SetTemplateFormat(int32_t value) { std::memcpy(opMode + kTemplateFormatOffset, &value, sizeof value); }

    // Empties the lists, fifth to first; an owning list frees its items.
    void EmptyLists()
    {
        for (CObLinkedList* list : {&taList, &list4, &list3, &outputs, &inputs})
            list->RemoveNodes();
    }
    // Before a whole-record read: every section and the T&A values zeroed, the
    // lists emptied.
    void Clear()
    {
        std::memset(opMode, 0, sizeof opMode);
        std::memset(network, 0, sizeof network);
        std::memset(networkValues, 0, sizeof networkValues);
        std::memset(block272, 0, sizeof block272);
        std::memset(wiegand, 0, sizeof wiegand);
        nTAMode = nTAValue748 = nTAValue752 = 0;
        std::memset(display, 0, sizeof display);
        EmptyLists();
    }
    // The T&A section of another record for a write: its three values, and a
    // fifth list that refers to the other record's items without owning them.
    void BorrowTASection(const DeviceInfoRecord& source)
    {
        nTAMode = source.nTAMode;
        nTAValue748 = source.nTAValue748;
        nTAValue752 = source.nTAValue752;
        taList.RemoveNodes();
        taList.SetOwnsItems(false);
        for (ObNode* node = source.taList.GetHead(); node; node = node->pNext)
            taList.AddTail(node->pItem); // a node that cannot be made is skipped
    }
};

using DeviceInfo = DeviceInfoRecord<2800>;    // Orvex family
using DeviceInfoSLK = DeviceInfoRecord<6516>; // Selka

// The sections before the first list keep their offsets in both records (the
// lists make the records non-standard-layout; GCC and Clang lay them out in
// member order all the same).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define OSTREL_DEVICE_INFO_OFFSETS(Record)                                   \
    static_assert(offsetof(Record, opMode) == 0);                            \
    static_assert(offsetof(Record, network) == 100);                         \
    static_assert(offsetof(Record, networkValues) == 256);                   \
    static_assert(offsetof(Record, block272) == 272);                        \
    static_assert(offsetof(Record, inputs) == 344)
OSTREL_DEVICE_INFO_OFFSETS(DeviceInfo);
OSTREL_DEVICE_INFO_OFFSETS(DeviceInfoSLK);
#undef OSTREL_DEVICE_INFO_OFFSETS
#pragma GCC diagnostic pop

// Sections of a write: one flag per section, 1 = send it.
enum DeviceInfoSection : int {
    DEVINFO_OPMODE = 0,
    DEVINFO_FINGERPRINT = 1,
    DEVINFO_NETWORK = 2,
    DEVINFO_NETWORK_VALUES = 3,
    DEVINFO_BLOCK4 = 4,
    DEVINFO_INPUTS = 5,
    DEVINFO_OUTPUTS = 6,
    DEVINFO_BLOCK7 = 7,
    DEVINFO_BLOCK8 = 8,
    DEVINFO_WIEGAND = 9,
    DEVINFO_TA = 10,
    DEVINFO_DISPLAY = 11,
    DEVINFO_SECTION_COUNT = 12,
};

// Item sizes of the lists that no page edits.
constexpr size_t kList3ItemSize = 8;       // two u32
constexpr size_t kList3WideItemSize = 12;  // three u32: an Orvex or Rundo whose model text holds "I" or "i"
constexpr size_t kList4ItemSize = 12;      // three u32
constexpr size_t kOutputRuleSize = 32;     // one output rule
constexpr size_t kTAListItemSize = 8;      // what the reader keeps with its T&A section

// A write: the twelve section flags followed by the record. Building one
// zeroes it and makes the record's lists empty and owning.
template <class Body>
struct DeviceInfoUpdateRecord {
    uint8_t flags[DEVINFO_SECTION_COUNT]{};
    Body body;

    void Set(std::initializer_list<int> sections)
    {
        for (int section : sections)
            flags[section] = 1;
    }
};

using DeviceInfoUpdate = DeviceInfoUpdateRecord<DeviceInfo>;
using DeviceInfoUpdateSLK = DeviceInfoUpdateRecord<DeviceInfoSLK>;

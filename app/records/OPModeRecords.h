#pragma once

// The operation-mode records: the first generation's operation block (the
// first 100 bytes of the whole-device record, shared with the fingerprint
// settings), and the Lunet's and Kavio's own operation-mode records. Each
// authentication mode's schedule is a time-zone ID. Bytes not named go back
// to the reader as it gave them.

#include <cstddef>
#include <cstdint>

// Time zones built into the server with a fixed role on the readers.
constexpr uint32_t kScheduleNeutral = 253;   // no time: any number of modes may hold it
constexpr uint32_t kScheduleExclusive = 254; // always: admits no other mode of its group but at 253

// Offsets inside the first generation's operation block (u32 unless noted).
namespace opblock {
constexpr size_t kSize = 100;
constexpr size_t kSchedule = 0;        // the modes' schedules, 4 bytes each (Orvex, Rundo 4; Selka 5)
constexpr size_t kDoubleMode = 20;     // the modes' double-mode flags, 4 bytes each, same order
constexpr size_t kPrivateAuth = 62;    // byte
constexpr size_t kSensorSchedule = 64; // Selka: "Always On", "OK Pressed", "ID Entered"
constexpr size_t kFormatType = 84;
constexpr size_t kByteOrder = 88;
constexpr size_t kBitOrder = 92;
constexpr size_t kWiegandBypass = 96;
} // namespace opblock

// The Lunet's operation-mode record (92 bytes).
struct LunetOPModeInfo {
    // ID + Password, ID + Fingerprint, ID + Fingerprint/Password, ID + Fingerprint + Password;
    // Card Only, Card + Password, Card + Fingerprint, Card + Fingerprint/Password,
    // Card + Fingerprint + Password; Fingerprint, Fingerprint + Password,
    // Func Key + Fingerprint, Func Key + Fingerprint + Password.
    uint32_t nSchedule[13];
    uint32_t nCardUse;          // 0 card not used, 1 used without template, 2 template on the card
    uint32_t nDoubleMode;       // schedule of the double mode
    uint8_t reserved60[4];
    uint8_t bPrivateAuth;
    uint8_t reserved65[3];
    uint32_t nFormatType;       // card ID format: 0 Normal, 1 Wiegand
    uint32_t nByteOrder;        // 0 MSB, 1 LSB
    uint32_t nBitOrder;         // 0 MSB, 1 LSB
    uint8_t bDetectFace;
    uint8_t bServerMatching;
    uint8_t reserved82[2];
    uint32_t nMatchingTimeout;  // seconds
    uint32_t nWiegandBypass;    // 0 off, 1 on
};

static_assert(sizeof(LunetOPModeInfo) == 92);
static_assert(offsetof(LunetOPModeInfo, nCardUse) == 52);
static_assert(offsetof(LunetOPModeInfo, nDoubleMode) == 56);
static_assert(offsetof(LunetOPModeInfo, bPrivateAuth) == 64);
static_assert(offsetof(LunetOPModeInfo, nFormatType) == 68);
static_assert(offsetof(LunetOPModeInfo, bDetectFace) == 80);
static_assert(offsetof(LunetOPModeInfo, bServerMatching) == 81);
static_assert(offsetof(LunetOPModeInfo, nMatchingTimeout) == 84);
static_assert(offsetof(LunetOPModeInfo, nWiegandBypass) == 88);

// The Kavio's operation-mode record (72 bytes).
struct KavioOPModeInfo {
    uint8_t reserved0[4];
    // ID/Card + Fingerprint, ID/Card + Password, ID/Card + Fingerprint/Password,
    // Card Only, ID/Card + Fingerprint + Password.
    uint32_t nSchedule[5];
    uint32_t nOneToNMode;       // 1040 Auto, 1041 Ok / Function Key, 1042 None
    uint32_t nOneToNSchedule;
    uint8_t reserved32[8];
    uint32_t nDoubleModeInUse;  // 1 when its schedule is not 253
    uint32_t nDoubleMode;       // schedule of the double mode
    uint32_t nCardUse;          // 135 card not used, 1073 used without template, 1074 template on the card
    uint8_t bFastID;
    uint8_t bPrivateAuth;
    uint8_t reserved54[2];
    uint32_t nFormatType;
    uint32_t nByteOrder;
    uint32_t nBitOrder;
    uint32_t nWiegandBypass;
};

static_assert(sizeof(KavioOPModeInfo) == 72);
static_assert(offsetof(KavioOPModeInfo, nSchedule) == 4);
static_assert(offsetof(KavioOPModeInfo, nOneToNMode) == 24);
static_assert(offsetof(KavioOPModeInfo, nDoubleModeInUse) == 40);
static_assert(offsetof(KavioOPModeInfo, nCardUse) == 48);
static_assert(offsetof(KavioOPModeInfo, bFastID) == 52);
static_assert(offsetof(KavioOPModeInfo, bPrivateAuth) == 53);
static_assert(offsetof(KavioOPModeInfo, nFormatType) == 56);
static_assert(offsetof(KavioOPModeInfo, nWiegandBypass) == 68);

// The Kavio's card-use codes.
constexpr uint32_t kKavioCardNotUsed = 135;
constexpr uint32_t kKavioCardNoTemplate = 1073;
constexpr uint32_t kKavioCardTemplate = 1074;

// The operation-mode records of the Tarvo, Vimra and Ulvan (OPModeInfo). The
// reader pages edit the named fields and send every other byte back as read.

// The Tarvo's (76 bytes).
struct TarvoOPModeInfo {
    // ID/Card + Fingerprint, ID/Card + Password, ID/Card + Fingerprint/Password,
    // Card Only, ID/Card + Fingerprint + Password.
    uint32_t nSchedule[5];
    uint32_t nOneToNMode;      // 1 Auto, 2 Function Key, 0 None
    uint32_t nOneToNSchedule;
    uint8_t reserved28[4];
    uint32_t nDoubleMode;      // schedule of the double mode
    uint32_t nCardUse;         // 0 card not used, 1 used, 2 template on the card
    uint8_t bPrivateAuth;
    uint8_t reserved41[3];
    uint32_t nFormatType;      // card ID format: 0 Normal, 1 Wiegand
    uint32_t nByteOrder;       // 0 MSB, 1 LSB
    uint32_t nBitOrder;        // 0 MSB, 1 LSB
    uint32_t nTwoSensorMode;   // 0 Fast, 1 Fusion, 2 Twin
    uint8_t bFaceFusion;
    uint8_t reserved61[3];
    uint32_t nFusionTimeout;   // seconds, 1 to 20
    uint8_t bDetectFace;
    uint8_t reserved69[3];
    uint32_t nWiegandBypass;   // 0 off, 1 on
};

static_assert(sizeof(TarvoOPModeInfo) == 76);
static_assert(offsetof(TarvoOPModeInfo, nOneToNMode) == 20);
static_assert(offsetof(TarvoOPModeInfo, nOneToNSchedule) == 24);
static_assert(offsetof(TarvoOPModeInfo, reserved28) == 28);
static_assert(offsetof(TarvoOPModeInfo, nDoubleMode) == 32);
static_assert(offsetof(TarvoOPModeInfo, nCardUse) == 36);
static_assert(offsetof(TarvoOPModeInfo, bPrivateAuth) == 40);
static_assert(offsetof(TarvoOPModeInfo, nFormatType) == 44);
static_assert(offsetof(TarvoOPModeInfo, nByteOrder) == 48);
static_assert(offsetof(TarvoOPModeInfo, nBitOrder) == 52);
static_assert(offsetof(TarvoOPModeInfo, nTwoSensorMode) == 56);
static_assert(offsetof(TarvoOPModeInfo, bFaceFusion) == 60);
static_assert(offsetof(TarvoOPModeInfo, nFusionTimeout) == 64);
static_assert(offsetof(TarvoOPModeInfo, bDetectFace) == 68);
static_assert(offsetof(TarvoOPModeInfo, nWiegandBypass) == 72);

// The Tarvo's two-sensor modes.
constexpr uint32_t kTarvoTwinMode = 2;

// The Vimra's (100 bytes).
struct VimraOPModeInfo {
    // ID + Password, ID + Face, ID + Face/Password, ID + Face + Password;
    // Card Only, Card + Password, Card + Face, Card + Face/Password,
    // Card + Face + Password; Face, Face + Password, Func Key + Face,
    // Func Key + Face + Password, Face + Func Key, Face + Password + Func Key.
    uint32_t nSchedule[15];
    uint8_t reserved60[4];
    uint32_t nDoubleMode;
    uint32_t nCardUse;         // 0, 1, 2 as on the Tarvo
    uint8_t bPrivateAuth;
    uint8_t reserved73[3];
    uint32_t nFormatType;
    uint32_t nByteOrder;
    uint32_t nBitOrder;
    uint8_t bDetectFace;
    uint8_t bServerMatching;
    uint8_t reserved90[2];
    uint32_t nMatchingTimeout; // seconds: 3, 7, 10, 15, 20, 30
    uint32_t nWiegandBypass;
};

static_assert(sizeof(VimraOPModeInfo) == 100);
static_assert(offsetof(VimraOPModeInfo, nSchedule) == 0);
static_assert(offsetof(VimraOPModeInfo, reserved60) == 60);
static_assert(offsetof(VimraOPModeInfo, nDoubleMode) == 64);
static_assert(offsetof(VimraOPModeInfo, nCardUse) == 68);
static_assert(offsetof(VimraOPModeInfo, bPrivateAuth) == 72);
static_assert(offsetof(VimraOPModeInfo, nFormatType) == 76);
static_assert(offsetof(VimraOPModeInfo, nByteOrder) == 80);
static_assert(offsetof(VimraOPModeInfo, nBitOrder) == 84);
static_assert(offsetof(VimraOPModeInfo, bDetectFace) == 88);
static_assert(offsetof(VimraOPModeInfo, bServerMatching) == 89);
static_assert(offsetof(VimraOPModeInfo, nMatchingTimeout) == 92);
static_assert(offsetof(VimraOPModeInfo, nWiegandBypass) == 96);

// The Ulvan's (68 bytes).
struct UlvanOPModeInfo {
    uint32_t nSchedule[2];     // Card Only, ID/Card + Password
    uint8_t reserved8[12];
    uint32_t nDoubleMode;
    uint32_t nCardUse;         // 0, 1, 2 as on the Tarvo
    uint8_t bPrivateAuth;
    uint8_t reserved29[3];
    uint32_t nFormatType;
    uint32_t nByteOrder;
    uint32_t nBitOrder;
    uint8_t reserved44[12];
    uint8_t bDetectFace;
    uint8_t bServerMatching;
    uint8_t reserved58[2];
    uint32_t nAuthTimeout;     // seconds: 5, 10, 15, 20, 30
    uint32_t nWiegandBypass;
};

static_assert(sizeof(UlvanOPModeInfo) == 68);
static_assert(offsetof(UlvanOPModeInfo, reserved8) == 8);
static_assert(offsetof(UlvanOPModeInfo, nDoubleMode) == 20);
static_assert(offsetof(UlvanOPModeInfo, nCardUse) == 24);
static_assert(offsetof(UlvanOPModeInfo, bPrivateAuth) == 28);
static_assert(offsetof(UlvanOPModeInfo, nFormatType) == 32);
static_assert(offsetof(UlvanOPModeInfo, nByteOrder) == 36);
static_assert(offsetof(UlvanOPModeInfo, nBitOrder) == 40);
static_assert(offsetof(UlvanOPModeInfo, reserved44) == 44);
static_assert(offsetof(UlvanOPModeInfo, bDetectFace) == 56);
static_assert(offsetof(UlvanOPModeInfo, bServerMatching) == 57);
static_assert(offsetof(UlvanOPModeInfo, nAuthTimeout) == 60);
static_assert(offsetof(UlvanOPModeInfo, nWiegandBypass) == 64);

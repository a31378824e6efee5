#include "platform/managers/sim/ReaderModels.h"

#include <cstring>
#include <initializer_list>
#include <span>

#include "app/records/DeviceListItem.h"
#include "app/records/DeviceSysInfo.h"
#include "app/records/IOConfig.h"
#include "app/records/SectionRecords.h"
#include "app/records/TAEventConfig.h"
#include "app/records/WiegandFormat.h"
#include "platform/managers/sim/Sim.h"

namespace ostrel::sim {
namespace {

void PutInt(uint8_t* data, size_t offset, int32_t value)
{
    std::memcpy(data + offset, &value, sizeof value);
}

// Matching options out of the factory: the Kavio keeps its own codes for the
// security level, fast mode, image quality and 1:N delay, Tarvo and Lunet small
// ordinals. Template format 0 (the system's own), encryption off.
void KavioMatchingDefaults(uint8_t* data)
{
    PutInt(data, 0, 1680);  // security level: Normal
    PutInt(data, 8, 1723);  // 1:N fast mode: Auto
    PutInt(data, 12, 321);  // image quality: Normal
    data[16] = 1;           // view image
    PutInt(data, 20, 4);    // sensitivity
    PutInt(data, 24, 10);   // scan timeout, seconds
    PutInt(data, 28, 1910); // 1:N delay: 0 s
}

void NewerMatchingDefaults(uint8_t* data)
{
    PutInt(data, 8, 3); // 1:N fast mode: Auto
    PutInt(data, 12, 1);
    data[16] = 1;
    PutInt(data, 20, 4);
    PutInt(data, 24, 10);
}

// The Vimra's face matching out of the factory.
void VimraFaceDefaults(uint8_t* data)
{
    FaceMatchingOption face{};
    face.nEnrollSensitivity = 4;
    face.nSensitivity = 3;
    face.nSearchRange = 2;
    face.nSizeRange = 3;
    face.nBrightThreshold = 128;
    std::memcpy(data, &face, sizeof face);
}

// The T&A keys out of the factory: Check-In, Check-Out, In and Out.
void TAEventKeyDefaults(uint8_t* data)
{
    const char* captions[] = {"Check-In", "Check-Out", "In", "Out"};
    for (int index = 0; index < 4; ++index) {
        TAEventConfig key{};
        key.nKeyCode = index;
        key.nSchedule = 253;
        std::strncpy(key.szCaption, captions[index], sizeof key.szCaption);
        key.nEventType = 3 + index;
        std::memcpy(data + index * sizeof key, &key, sizeof key);
    }
}

// The Wiegand interface out of the factory: the 26-bit standard with no
// facility code, pulses of 40 us every 10000 us, no fail code; Wiegand input
// off, card output on, legacy mode (the Lunet family: card out, legacy).
void WiegandFormatDefaults(uint8_t* data)
{
    WiegandFormat format{};
    format.nPulseWidth = 40;
    format.nPulseInterval = 10000;
    format.nFormatType = WIEGAND_FORMAT_26BIT;
    format.nTotalBits = 26;
    std::memcpy(data, &format, sizeof format);
}

void WiegandConfigDefaults(uint8_t* data)
{
    WiegandConfig config{};
    config.nPulseWidth = 40;
    config.nPulseInterval = 10000;
    config.nInOutMode = 3;
    config.nFormatType = WIEGAND_FORMAT_26BIT;
    config.nTotalBits = 26;
    std::memcpy(data, &config, sizeof config);
}

void IOConfigDefaults(uint8_t* data)
{
    IOConfig config{};
    config.nWiegandInput = config.nWiegandInput2 = 1840;
    config.nWiegandOutput = config.nWiegandOutput2 = 1866;
    config.nWiegandMode = 1890;
    std::memcpy(data, &config, sizeof config);
}

#define OSTREL_IO_CONFIG_SECTION {kSectionIOConfig, sizeof(IOConfig), IOConfigDefaults}
#define OSTREL_WIEGAND_CONFIG_SECTION {kSectionWiegandConfig, sizeof(WiegandConfig), WiegandConfigDefaults}

// The serial ports out of the factory: the Kavio talks to a PC over RS485 at
// 115200 on both ports; the others sit on their host's RS485 line as slaves at
// 115200 with RS232 unused.
void KavioSerialDefaults(uint8_t* data)
{
    PutInt(data, 0, 115200);
    PutInt(data, 4, 115200);
    PutInt(data, 12, 3);
}

void NewerSerialDefaults(uint8_t* data)
{
    PutInt(data, 0, 115200);
    PutInt(data, 12, 5);
}

// The Kavio's display settings out of the factory, in its own codes: English,
// the logo behind the time, menus closing after 10 s, volume 20, messages
// shown for 2 s, private display off.
void KavioResourceDefaults(uint8_t* data)
{
    PutInt(data, 0, 1221);
    PutInt(data, 4, 1240);
    PutInt(data, 8, 1261);
    PutInt(data, 16, 1282);
    PutInt(data, 20, 20);
    PutInt(data, 24, 1302);
}

// USB port on, USB memory off.
void UsbDefaults(uint8_t* data)
{
    data[0] = 1;
}

// The readers made with a card module (the model text says which kind) keep
// its configuration and site keys; their defaults are the card kind's
// (SmartCardReader.cpp). The network section's first record has its factory
// values hang on the reader's address (ReadNetwork).
#define OSTREL_SMART_CARD_SECTIONS {kSectionSmartCard, 128, nullptr}, {kSectionSiteKeys, 12, nullptr}

// The sections every reader configured one page at a time keeps, with its
// own operation-mode record's width.
#define OSTREL_PAGE_SECTIONS(model, opModeDefaults, resourceDefaults) \
    {kSectionOPModeInfo, OPModeInfoSize(model), opModeDefaults}, {kSectionResource, sizeof(ResourceConfig), resourceDefaults}
// The network section's further records of the Tarvo, Lunet and Vimra.
#define OSTREL_NEWER_NETWORK_SECTIONS {kSectionNetworkWlan, 820, nullptr}, \
        {kSectionNetworkSerial, 16, NewerSerialDefaults}, {kSectionNetworkUsb, 2, UsbDefaults}
#define OSTREL_CAMERA_SECTIONS {kSectionFaceConfig, sizeof(FaceConfig), nullptr}, \
        {kSectionCameraEvents, sizeof(CameraEventTable), nullptr}

constexpr SectionRule kKavio[] = {
    {kSectionMatchingOption, 48, KavioMatchingDefaults},
    {kSectionEncryption, 33, nullptr}, // encryption off, no key check block
    {kSectionNetworkInfo, 156, nullptr},
    {kSectionNetworkWlan, 820, nullptr},
    {kSectionNetworkSerial, 16, KavioSerialDefaults},
    {kSectionNetworkUsb, 2, UsbDefaults},
    {kSectionNetworkSsl, 12, nullptr},
    {kSectionTAEventKeys, 4 * sizeof(TAEventConfig), TAEventKeyDefaults},
    OSTREL_SMART_CARD_SECTIONS,
    OSTREL_PAGE_SECTIONS(MODEL_KAVIO, KavioOPModeDefaults, KavioResourceDefaults),
    OSTREL_IO_CONFIG_SECTION,
    {kSectionWiegandFormat, sizeof(WiegandFormat), WiegandFormatDefaults},
    {kSectionInterphoneOption, 1, nullptr},
};
constexpr SectionRule kTarvo[] = {
    {kSectionMatchingOption, 48, NewerMatchingDefaults},
    {kSectionNetworkInfo, 156, nullptr},
    OSTREL_NEWER_NETWORK_SECTIONS,
    {kSectionTAEventKeys, 4 * sizeof(TAEventConfig), TAEventKeyDefaults},
    OSTREL_SMART_CARD_SECTIONS,
    OSTREL_PAGE_SECTIONS(MODEL_TARVO, TarvoOPModeDefaults, nullptr),
    OSTREL_WIEGAND_CONFIG_SECTION,
    OSTREL_CAMERA_SECTIONS,
    {kSectionInterphoneOption, 1, nullptr},
};
constexpr SectionRule kLunet[] = {
    {kSectionMatchingOption, 48, NewerMatchingDefaults},
    {kSectionNetworkInfo, 156, nullptr},
    OSTREL_NEWER_NETWORK_SECTIONS,
    {kSectionTAEventKeys, 4 * sizeof(TAEventConfig), TAEventKeyDefaults},
    OSTREL_SMART_CARD_SECTIONS,
    OSTREL_PAGE_SECTIONS(MODEL_LUNET, LunetOPModeDefaults, nullptr),
    OSTREL_WIEGAND_CONFIG_SECTION,
    OSTREL_CAMERA_SECTIONS,
    {kSectionInterphone, sizeof(InterphoneConfig), nullptr},
};
constexpr SectionRule kUlvan[] = {
    {kSectionNetworkInfo, 156, nullptr},
    {kSectionNetworkSerial, 16, NewerSerialDefaults},
    {kSectionTAEventKeys, 4 * sizeof(TAEventConfig), TAEventKeyDefaults},
    OSTREL_SMART_CARD_SECTIONS,
    OSTREL_PAGE_SECTIONS(MODEL_ULVAN, UlvanOPModeDefaults, nullptr),
    OSTREL_WIEGAND_CONFIG_SECTION,
    OSTREL_CAMERA_SECTIONS,
};
constexpr SectionRule kVimra[] = {
    {kSectionNetworkInfo, 156, nullptr},
    OSTREL_NEWER_NETWORK_SECTIONS,
    OSTREL_SMART_CARD_SECTIONS,
    OSTREL_PAGE_SECTIONS(MODEL_VIMRA, VimraOPModeDefaults, nullptr),
    OSTREL_WIEGAND_CONFIG_SECTION,
    OSTREL_CAMERA_SECTIONS,
    {kSectionFaceOption, sizeof(FaceMatchingOption), VimraFaceDefaults},
    {kSectionInterphone, sizeof(InterphoneConfig), nullptr},
    {kSectionVideophone, sizeof(VideophoneConfig), nullptr},
};
#undef OSTREL_PAGE_SECTIONS
#undef OSTREL_CAMERA_SECTIONS
#undef OSTREL_NEWER_NETWORK_SECTIONS

// The Selka's system record out of the factory: English on the display.
void SelkaSysInfoDefaults(uint8_t* data)
{
    PutInt(data, offsetof(DeviceSysInfo, nLanguage), SYSINFO_LANGUAGE_ENGLISH);
}

// The first generation keeps its whole-device record by section; only the
// display section differs in length (Selka).
#define OSTREL_DEVICE_INFO_SECTIONS(displaySize, opModeDefaults, signalDefaults)                               \
    {kSectionOpMode, 100, opModeDefaults}, {kSectionNetwork, 156, nullptr}, {kSectionNetworkValues, 16, nullptr}, \
        {kSectionBlock272, 72, nullptr}, {kSectionWiegand, 300, WiegandFormatDefaults},                          \
        {kSectionTA, 12, nullptr}, {kSectionDisplay, displaySize, signalDefaults}, OSTREL_IO_CONFIG_SECTION
constexpr SectionRule kOrvexFamily[] = {OSTREL_DEVICE_INFO_SECTIONS(2800, OrvexOPModeDefaults, OrvexSignalDefaults), OSTREL_SMART_CARD_SECTIONS};
constexpr SectionRule kSelka[] = {OSTREL_DEVICE_INFO_SECTIONS(6516, SelkaOPModeDefaults, SelkaSignalDefaults), OSTREL_SMART_CARD_SECTIONS,
                                  {kSectionSysInfo, sizeof(DeviceSysInfo), SelkaSysInfoDefaults}};
#undef OSTREL_DEVICE_INFO_SECTIONS
#undef OSTREL_SMART_CARD_SECTIONS
#undef OSTREL_IO_CONFIG_SECTION
#undef OSTREL_WIEGAND_CONFIG_SECTION

std::span<const SectionRule> SectionsOf(uint32_t model)
{
    switch (model) {
    case MODEL_KAVIO: return kKavio;
    case MODEL_TARVO: return kTarvo;
    case MODEL_LUNET: return kLunet;
    case MODEL_ULVAN: return kUlvan;
    case MODEL_VIMRA: return kVimra;
    case MODEL_ORVEX:
    case MODEL_WENLO:
    case MODEL_YARROW:
    case MODEL_RUNDO: return kOrvexFamily;
    case MODEL_SELKA: return kSelka;
    default: return {};
    }
}

} // namespace

const char* ReaderFirmware(uint32_t model)
{
    switch (model) {
    case MODEL_KAVIO: return "V2.4.1";
    case MODEL_ORVEX: return "V1.8.2";
    case MODEL_SELKA: return "V1.6.0";
    case MODEL_WENLO: return "V1.3.5";
    case MODEL_TARVO: return "V2.1.0";
    case MODEL_ULVAN: return "V1.1.4";
    case MODEL_LUNET: return "V2.0.7";
    case MODEL_YARROW: return "V1.2.2";
    case MODEL_ZELK_IO: return "V1.0.3";
    case MODEL_MORVIO: return "V1.0.1";
    case MODEL_VIMRA: return "V1.0.9";
    case MODEL_RUNDO: return "V1.4.0";
    default: return "";
    }
}

const SectionRule* FindSectionRule(uint32_t model, std::string_view section)
{
    for (const SectionRule& rule : SectionsOf(model))
        if (section == rule.name)
            return &rule;
    return nullptr;
}

} // namespace ostrel::sim

#include "readers/container/ReaderModels.h"

#include <string>

#include "app/records/DeviceListItem.h"
#include "shell/FrameViews.h"

namespace ostrel::readers {
namespace {

using namespace ostrel::shell;

constexpr ReaderPageKind kKavioTabs[] = {kKindOPMode, kKindFP,    kKindNetwork, kKindInput,
                                         kKindOutput, kKindDisplay, kKindTA,    kKindWiegand};
constexpr ReaderPageKind kOrvexTabs[] = {kKindOPMode, kKindFP,      kKindNetwork, kKindInput,
                                         kKindOutput, kKindDisplay, kKindWiegand};
constexpr ReaderPageKind kWenloTabs[] = {kKindOPMode, kKindNetwork, kKindInput, kKindOutput,
                                         kKindDisplay, kKindTA,     kKindWiegand};
constexpr ReaderPageKind kTarvoTabs[] = {kKindOPMode, kKindFP,      kKindCamera, kKindNetwork, kKindInput,
                                         kKindOutput, kKindDisplay, kKindTA,     kKindWiegand};
constexpr ReaderPageKind kUlvanTabs[] = {kKindOPMode, kKindCamera,  kKindNetwork, kKindInput,
                                         kKindOutput, kKindDisplay, kKindTA,      kKindWiegand};
constexpr ReaderPageKind kLunetTabs[] = {kKindOPMode, kKindFP,     kKindCamera,  kKindNetwork, kKindInterphone,
                                         kKindInput,  kKindOutput, kKindDisplay, kKindTA,      kKindWiegand};
constexpr ReaderPageKind kVimraTabs[] = {kKindOPMode, kKindFace,   kKindCamera,  kKindNetwork, kKindInterphone,
                                         kKindInput,  kKindOutput, kKindDisplay, kKindTA,      kKindWiegand};
constexpr ReaderPageKind kRundoTabs[] = {kKindOPMode, kKindFP,      kKindNetwork, kKindInput,
                                         kKindOutput, kKindDisplay, kKindTA,      kKindWiegand};
constexpr ReaderPageKind kRfTabs[] = {kKindInput, kKindOutput};

constexpr ReaderModelInfo kModels[] = {
    {MODEL_KAVIO, kPageKavio, "CKVOReaderInfoBasic", "KVO", "Kavio", 215, kGenerationB, 4, kKavioTabs},
    {MODEL_ORVEX, kPageOrvex, "CORXReaderInfoBasic", "ORX", "Orvex", 226, kGenerationA, 3, kOrvexTabs},
    {MODEL_SELKA, kPageSelka, "CSLKReaderInfoBasic", "SLK", "Selka", 556, kGenerationA, 5, kOrvexTabs},
    {MODEL_WENLO, kPageWenlo, "CWenloReaderInfoBasic", "Wenlo", "Wenlo", 599, kGenerationA, 6, kWenloTabs},
    {MODEL_TARVO, kPageTarvo, "CTRVReaderInfoBasic", "TRV", "Tarvo", 617, kGenerationB, 8, kTarvoTabs},
    {MODEL_ULVAN, kPageUlvan, "CULVReaderInfoBasic", "ULV", "Ulvan", 644, kGenerationB, 9, kUlvanTabs},
    {MODEL_LUNET, kPageLunet, "CLNTReaderInfoBasic", "LNT", "Lunet", 647, kGenerationB, 10, kLunetTabs},
    {MODEL_YARROW, kPageYarrow, "CYarrowReaderInfoBasic", "Yarrow", "Yarrow", 733, kGenerationA, 13, kWenloTabs},
    {MODEL_VIMRA, kPageVimra, "CVMRReaderInfoBasic", "VMR", "Vimra", 743, kGenerationB, 15, kVimraTabs},
    {MODEL_RUNDO, kPageRundo, "CRNDReaderInfoBasic", "RND", "Rundo", 758, kGenerationA, 16, kRundoTabs},
    {MODEL_RF_READER, kPageRfReader, "CRFReaderInfoBasic", "RF", "RF reader", 582, kGenerationHost, 0, kRfTabs},
};

constexpr const char* kKindNames[kReaderPageKindCount] = {
    "OPMode", "FP", "Face", "Face", "Network", "Interphone", "Input", "Output", "Display", "TA", "Wiegand",
};

} // namespace

std::span<const ReaderModelInfo> ReaderModelTable()
{
    return kModels;
}

const ReaderModelInfo* FindReaderModel(uint32_t model)
{
    for (const ReaderModelInfo& info : kModels)
        if (info.model == model)
            return &info;
    return nullptr;
}

int CaptionIdOfKind(ReaderPageKind kind)
{
    switch (kind) {
    case kKindOPMode: return 31;
    case kKindFP: return 39;
    case kKindFace: return 11698;
    case kKindCamera: return 11699;
    case kKindNetwork: return 30;
    case kKindInterphone: return 11858;
    case kKindInput: return 32;
    case kKindOutput: return 33;
    case kKindDisplay: return 34;
    case kKindTA: return 29;
    case kKindWiegand: return 35;
    default: return 0;
    }
}

std::string PageClassName(const ReaderModelInfo& model, ReaderPageKind kind)
{
    if (kind < 0 || kind >= kReaderPageKindCount)
        return {};
    // The Vimra's camera page has a name of its own.
    const char* kindName = model.model == MODEL_VIMRA && kind == kKindCamera ? "Camera" : kKindNames[kind];
    return std::string("C") + model.classPrefix + "ReaderInfo" + kindName;
}

} // namespace ostrel::readers

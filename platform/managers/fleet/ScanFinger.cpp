// Fingerprint scans on the readers: the reader takes an impression of the
// finger on its sensor, extracts its template in the format its
// configuration names and keeps the image for a later read.

#include <cstring>
#include <vector>

#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "scanner/BitmapFile.h"
#include "scanner/Extractor.h"

namespace {

constexpr int kUnsupported = -303;
constexpr int kOutOfMemory = -309;
constexpr int kTryAgain = -315;

// The engine's format code of a reader's template-format setting.
int FormatCode(int setting)
{
    return setting == 1 ? kTemplateFormatIso : setting == 2 ? kTemplateFormatAnsi : kTemplateFormatOwn;
}

// The model of a reader that scans fingers, or the code to answer.
int FingerprintReaderModel(uint32_t deviceId)
{
    const int model = ostrel::sim::ReaderModel(deviceId);
    if (model < 0)
        return model;
    return ostrel::sim::HasFingerprintSensor(static_cast<uint32_t>(model)) ? model : kUnsupported;
}

} // namespace

OSTREL_EXPORT int GetScanTemplateFromDevice(DeviceListItem* pDevice, uint8_t* pTemplate)
{
    if (!pDevice || !pTemplate)
        return ostrel::store::kInvalidParam;
    const uint32_t id = pDevice->nDeviceID;
    if (int result = ostrel::sim::BeginReaderCall(__func__, id))
        return result;
    if (int model = FingerprintReaderModel(id); model < 0)
        return model;
    const int format = ostrel::sim::ReaderTemplateFormat(id);
    if (format < 0)
        return format;
    std::vector<uint8_t> image;
    int width = 0;
    int height = 0;
    if (int scanned = ostrel::sim::ScanFinger(id, image, width, height); scanned < 0)
        return scanned;

    FingerprintExtractor* extractor = nullptr;
    if (CreateExtractor(&extractor) != kMatcherOk)
        return kOutOfMemory;
    extractor->templateFormat = FormatCode(format);
    uint8_t tpl[kTemplateSizeLimit] = {};
    const int extracted = ExtractFromImage(extractor, image.data(), width, height, tpl, nullptr, nullptr);
    DeleteExtractor(extractor);
    if (extracted != kMatcherOk)
        return kTryAgain;
    std::memcpy(pTemplate, tpl, sizeof tpl);
    return 0;
}

OSTREL_EXPORT int ReadImageFromDevice(DeviceListItem* pDevice, int nKind, uint8_t* pImage, int* pLength)
{
    if (!pDevice || !pImage || !pLength || *pLength <= 0)
        return ostrel::store::kInvalidParam;
    const uint32_t id = pDevice->nDeviceID;
    if (int result = ostrel::sim::BeginReaderCall(__func__, id))
        return result;
    const int model = FingerprintReaderModel(id);
    if (model < 0)
        return model;
    if (nKind != (model == MODEL_KAVIO ? kScanImageKavio : kScanImageOther))
        return ostrel::store::kInvalidParam;
    std::vector<uint8_t> image;
    int width = 0;
    int height = 0;
    if (int read = ostrel::sim::LastScanImage(id, image, width, height); read < 0)
        return read;
    const std::vector<uint8_t> bitmap = EncodeGreyBitmap(image.data(), width, height);
    if (bitmap.empty())
        return ostrel::store::kInvalidParam;
    if (bitmap.size() > static_cast<size_t>(*pLength)) {
        *pLength = static_cast<int>(bitmap.size());
        return ostrel::store::kInvalidParam;
    }
    std::memcpy(pImage, bitmap.data(), bitmap.size());
    *pLength = static_cast<int>(bitmap.size());
    return 0;
}

// The fingerprint sensor of a simulated reader: the finger on it, its scans
// and its last scan image, kept in the store.

#include <cstring>
#include <string>

#include "app/records/DeviceListItem.h"
#include "app/records/ReaderSections.h"
#include "platform/fingers/SimulatedFinger.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace ostrel::sim {
namespace {

// Plays the part of a fingerprint sensor. PlaceFinger sets a seed in the reader's row, ScanFinger
// draws a picture from that seed and the number of scans so far, and LastScanImage hands back the
// picture stored by the latest scan. Calibrations are counted apart from this, in a section of the
// reader's settings.
constexpr int kNotFound = -306;

// The offset of the template format in the first generation's operation-mode section.
constexpr size_t kOpModeTemplateFormat = DeviceInfo::kTemplateFormatOffset;

int32_t IntAt(const uint8_t* data, size_t offset)
{
    // Copying the bytes works at any offset, aligned or not; the caller must make sure that four
    // bytes are there.
    int32_t value;
    std::memcpy(&value, data + offset, sizeof value);
    return value;
}

} // namespace

// A model not listed here counts as having no sensor, and CalibrateSensor then refuses it with
// kNoSensor.
bool HasFingerprintSensor(uint32_t model)
{
    switch (model) {
    case MODEL_KAVIO:
    case MODEL_ORVEX:
    case MODEL_SELKA:
    case MODEL_WENLO:
    case MODEL_TARVO:
    case MODEL_LUNET:
    case MODEL_YARROW:
    case MODEL_RUNDO: return true;
    default: return false;
    }
}

// The format sits in one of two places. Models whose matching-option section has the expected size
// keep it there; for the others it is read at a fixed offset in the operation-mode section.
int ReaderTemplateFormat(uint32_t deviceId)
{
    const int model = ReaderModel(deviceId);
    if (model < 0)
        return model;
    if (SectionSize(static_cast<uint32_t>(model), kSectionMatchingOption) == sizeof(MatchingOptionInfo)) {
        MatchingOptionInfo option{};
        const int read = ReadSection(deviceId, kSectionMatchingOption, &option, sizeof option);
        return read < 0 ? read : option.nTemplateFormat;
    }
    uint8_t opMode[sizeof(DeviceInfo::opMode)] = {};
    // The fixed offset only holds for this layout, so a section of another size is refused before
    // anything is read into the buffer.
    if (SectionSize(static_cast<uint32_t>(model), kSectionOpMode) != sizeof opMode)
        return kNoSuchSection;
    const int read = ReadSection(deviceId, kSectionOpMode, opMode, sizeof opMode);
    return read < 0 ? read : IntAt(opMode, kOpModeTemplateFormat);
}

// Placing another finger changes only the seed. The scan count and the last image stay, so
// LastScanImage still shows the earlier scan until the next ScanFinger.
int PlaceFinger(uint32_t deviceId, uint32_t seed)
{
    return store::WithWriteTx([&](SQLite::Database& db) {
        if (ReaderModel(deviceId) < 0)
            return kReaderNotFound;
        SQLite::Statement place(db, "INSERT INTO sim_reader_finger(device_id, finger_seed) VALUES (?, ?)"
                                    " ON CONFLICT(device_id) DO UPDATE SET finger_seed = excluded.finger_seed");
        place.bind(1, static_cast<int64_t>(deviceId));
        place.bind(2, static_cast<int64_t>(seed));
        place.exec();
        return 0;
    });
}

int ScanFinger(uint32_t deviceId, std::vector<uint8_t>& image, int& width, int& height)
{
    return store::WithWriteTx([&](SQLite::Database& db) {
        if (ReaderModel(deviceId) < 0)
            return kReaderNotFound;
        // With no finger placed, the device id is the seed, so readers with different ids start
        // from different seeds.
        uint32_t seed = deviceId;
        int impression = 0;
        SQLite::Statement query(db, "SELECT finger_seed, impressions FROM sim_reader_finger WHERE device_id = ?");
        query.bind(1, static_cast<int64_t>(deviceId));
        if (query.executeStep()) {
            seed = static_cast<uint32_t>(query.getColumn(0).getInt64());
            impression = query.getColumn(1).getInt();
        }
        query.reset();
        width = fingers::kSimulatedFingerWidth;
        height = fingers::kSimulatedFingerHeight;
        image.assign(static_cast<size_t>(width) * height, 0);
        fingers::DrawSimulatedFinger(seed, impression, image.data());
        // A first scan without a placed finger also stores the seed it used; if the row exists,
        // its seed is left as it is.
        SQLite::Statement keep(db, "INSERT INTO sim_reader_finger(device_id, finger_seed, impressions, image_width,"
                                   " image_height, image) VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT(device_id) DO UPDATE"
                                   " SET impressions = excluded.impressions, image_width = excluded.image_width,"
                                   " image_height = excluded.image_height, image = excluded.image");
        keep.bind(1, static_cast<int64_t>(deviceId));
        keep.bind(2, static_cast<int64_t>(seed));
        // The next scan is drawn with the next number: a reader without a row draws with 0 and
        // stores 1, then draws with 1 and stores 2.
        keep.bind(3, impression + 1);
        keep.bind(4, width);
        keep.bind(5, height);
        keep.bind(6, image.data(), static_cast<int>(image.size()));
        keep.exec();
        return 0;
    });
}

// Gives kNotFound until a scan has been stored. `width` and `height` may have been changed by
// then, so a caller should use them only when the result is 0.
int LastScanImage(uint32_t deviceId, std::vector<uint8_t>& image, int& width, int& height)
{
    return store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT image_width, image_height, image FROM sim_reader_finger"
                                    " WHERE device_id = ? AND image IS NOT NULL");
        query.bind(1, static_cast<int64_t>(deviceId));
        if (!query.executeStep())
            return kNotFound;
        width = query.getColumn(0).getInt();
        height = query.getColumn(1).getInt();
        const SQLite::Column bytes = query.getColumn(2);
        // The byte count must match width times height, so a caller can walk the image by its
        // dimensions.
        if (width <= 0 || height <= 0 || static_cast<size_t>(bytes.getBytes()) != static_cast<size_t>(width) * height)
            return kNotFound;
        const auto* data = static_cast<const uint8_t*>(bytes.getBlob());
        image.assign(data, data + bytes.getBytes());
        return 0;
    });
}

namespace {

// What a reader keeps of its sensor's calibrations: their count (u32).
constexpr char kSectionCalibrations[] = "sensor.calibrations";
constexpr int kNoSensor = -303;

} // namespace

int CalibrateSensor(uint32_t deviceId)
{
    // The count is read and raised within one write transaction, so that two calibrations do not
    // both start from the same number.
    return store::WithWriteTx([&](SQLite::Database&) {
        const int model = ReaderModel(deviceId);
        if (model < 0)
            return model;
        if (!HasFingerprintSensor(static_cast<uint32_t>(model)))
            return kNoSensor;
        const int done = SensorCalibrations(deviceId);
        if (done < 0)
            return done;
        const uint32_t count = static_cast<uint32_t>(done) + 1;
        // Stored as the four raw bytes of the number, the only length SensorCalibrations accepts.
        return WriteSection(deviceId, kSectionCalibrations, std::string(reinterpret_cast<const char*>(&count), sizeof count));
    });
}

int SensorCalibrations(uint32_t deviceId)
{
    const int model = ReaderModel(deviceId);
    if (model < 0)
        return model;
    std::string kept;
    // A missing or unreadable section, or one of another length, counts as never calibrated, so
    // the next calibration stores 1.
    if (ReadSection(deviceId, kSectionCalibrations, kept) < 0 || kept.size() != sizeof(uint32_t))
        return 0;
    uint32_t count;
    std::memcpy(&count, kept.data(), sizeof count);
    return static_cast<int>(count);
}

} // namespace ostrel::sim

/*
 * Keeps the process-wide table of attached scanners and runs captures, image calls and extractions
 * on its records. InitScanners starts the USB monitor and fills the table through CreateScanner;
 * later bus events reach OnScannerDeviceChange, which adds or removes a record and tells the
 * callback. An operation enters with BeginUse, touches the record's data under the record's own
 * lock and leaves by lowering g_busy, while removal and compaction wait for that count to reach 0.
 * A handle is a slot address, so it has to be fetched again after a compaction.
 */
#include "scanner/ScannerLibrary.h"

#include "app/core/Paths.h"
#include "platform/usb/UsbBus.h"
#include "scanner/BitmapFile.h"
#include "scanner/DigentSensor.h"
#include "scanner/StatusText.h"
#include "scanner/engine/ImagePreparation.h"
#include "scanner/engine/MinutiaeExtraction.h"
#include "scanner/engine/TemplateFitting.h"

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

// --- Process-wide state -------------------------------------------------------

// Guards the table. Operations on a record count themselves as busy; a table
// change (a removal and the compaction after it) waits until none is, and new
// operations wait while a change is under way, so that no record is freed or
// moved while a caller uses it.
std::mutex g_table;
std::condition_variable g_tableCv;
// Slots 0 to g_count - 1 form the table. Inside it a null sensor marks a slot that a removal has
// emptied and no compaction has closed yet.
ScannerRecord g_records[kMaxScanners];
int g_count = 0;
int g_busy = 0;
bool g_changing = false;
int g_typeCounts[kSensorTypeCount] = {};

// InitScanners and UninitScanners one at a time.
std::mutex g_lifecycle;
std::atomic<bool> g_initialised{false};

void* g_digentModule = nullptr;

std::mutex g_callbackMutex;
ScannerCallback g_callback = nullptr;
void* g_callbackValue = nullptr;
ScannerNoticeHandler g_noticeHandler = nullptr;
void* g_noticeValue = nullptr;

std::atomic<uint16_t> g_vendorId{0x04B4};

// The library's settings block, written once per process: the tag and two
// bytes. Its first two bytes are the marker bytes of the scanner presets.
uint8_t g_settingsBlock[6];
std::once_flag g_settingsOnce;

// --- Sensor types ---------------------------------------------------------------

CFingerprintSensor* CreateDigent(int deviceIndex)
{
    return new CDigentSensor(deviceIndex);
}

// The casts in these helpers hold because g_types pairs them with CreateDigent, so the sensor they
// receive is a CDigentSensor.
bool DigentFound(CFingerprintSensor* sensor)
{
    return static_cast<CDigentSensor*>(sensor)->m_hWrapper != 0;
}

int DigentSerial(CFingerprintSensor* sensor, char* serial)
{
    return static_cast<CDigentSensor*>(sensor)->ReadSerialNumber(serial);
}

int DigentDeviceData(CFingerprintSensor* sensor, uint8_t* data)
{
    return static_cast<CDigentSensor*>(sensor)->ReadDeviceData(data);
}

std::string NoModule(CFingerprintSensor*)
{
    return {};
}

std::mutex g_typesMutex;
// Only the first entry is filled here. The other types stay empty, and CreateScanner refuses them,
// until RegisterSensorType supplies their functions. An entry with create needs found as well,
// because CreateScanner calls it without a test.
SensorTypeOps g_types[kSensorTypeCount] = {
    {CreateDigent, DigentFound, DigentSerial, DigentDeviceData, NoModule},
};

// Returns a copy, so the functions run without g_typesMutex and a later registration does not
// disturb a caller. OnScannerDeviceChange calls this while it holds g_table; code that holds
// g_typesMutex must therefore not take g_table.
SensorTypeOps TypeOps(int type)
{
    std::lock_guard<std::mutex> lock(g_typesMutex);
    return g_types[type];
}

int PresetOfType(int type)
{
    // Types without a case of their own, Digent among them, share preset 2.
    return type == kSensorVeltaraWJ ? 3 : type == kSensorVeltaraWQ4 ? 4 : 2;
}

// --- Records --------------------------------------------------------------------

void ClearRecord(ScannerRecord& r)
{
    // Drops the pointers without freeing them. CompactLocked needs exactly that for a slot whose
    // contents have moved to another one; FreeRecord is the function that releases them.
    memset(&r, 0, sizeof(r));
    r.sensorType = -1;
    r.imageEmpty = 1;
    r.templateSizeLimit = kTemplateSizeLimit;
    r.templateFormat = kTemplateFormatOwn;
}

// Frees everything the record owns and leaves it empty. The per-type count
// is the caller's: only a record of the table was counted.
void FreeRecord(ScannerRecord& r)
{
    // Also serves records that are empty or half built, since ClearRecord left null in each
    // pointer not filled yet. The record's mutex is deleted too, so for a table record g_busy must
    // already be 0: an operation still inside could be holding it.
    delete r.sensor;
    FreeMinutiaeSet(r.minutiae, r.singularPoints);
    FreeMinutiaeSet(r.previousMinutiae, r.previousSingularPoints);
    delete r.lock;
    free(r.params);
    free(r.scannerId);
    free(r.serial);
    free(r.deviceData);
    free(r.image);
    ClearRecord(r);
}

// The caller holds g_table. Only addresses are compared and nothing is read through the handle, so
// even a pointer that never belonged to the table can be tested.
bool IsTableRecord(const ScannerRecord* handle)
{
    for (int i = 0; i < g_count; ++i)
        if (handle == &g_records[i])
            return true;
    return false;
}

// The caller holds g_table. Waits until no change is under way; then the
// handle must be a record in use. Counts the caller as busy.
int BeginUse(std::unique_lock<std::mutex>& lock, ScannerRecord* handle)
{
    // The wait has to come before the check, because the change under way may empty this very
    // slot.
    g_tableCv.wait(lock, [] { return !g_changing; });
    if (!handle || !IsTableRecord(handle) || !handle->sensor)
        return kScannerInvalidParameters;
    ++g_busy;
    return kScannerOk;
}

// Takes g_table itself, so a caller that already holds it must lower g_busy by hand, as
// CaptureSingleImage does. All waiters are woken because they wait for different conditions on the
// one variable.
void EndUse()
{
    {
        std::lock_guard<std::mutex> lock(g_table);
        --g_busy;
    }
    g_tableCv.notify_all();
}

// Aborts the record's capture from a thread of its own and returns when the
// capture has ended (CaptureSingleImage clears the capture-running flag as
// it returns). The sensor takes an abort only while its capture runs, and a
// capture that has not reached the sensor yet (a Digent capture waiting for
// the shared lock) would start afresh after it; so the abort is repeated
// until the flag is clear.
std::thread StartAbortCapture(ScannerRecord* record)
{
    CFingerprintSensor* sensor = record->sensor;
    return std::thread([record, sensor] {
        for (;;) {
            // Called without g_table: this can block until the sensor is idle, and the capturing
            // thread needs g_table to clear captureRunning.
            sensor->AbortCapture();
            std::unique_lock<std::mutex> lock(g_table);
            if (g_tableCv.wait_for(lock, std::chrono::milliseconds(10), [record] { return !record->captureRunning; }))
                return;
        }
    });
}

// The caller holds g_table. Aborts the captures of the records in
// `indexes`, then waits until every capture has ended and no operation uses
// a record. Marks a table change as under way (the caller ends it).
void QuiesceTable(std::unique_lock<std::mutex>& lock, const std::vector<int>& indexes)
{
    // Set before anything else, so that BeginUse holds new callers back and no fresh capture
    // begins while the running ones are being aborted.
    g_changing = true;
    // One thread per capture lets all of them be aborted side by side instead of one after the
    // other.
    std::vector<std::thread> aborts;
    for (int index : indexes)
        if (g_records[index].sensor && g_records[index].captureRunning)
            aborts.push_back(StartAbortCapture(&g_records[index]));
    // Waiting gives up g_table, which the abort threads and the ending operations need to make
    // this condition true.
    g_tableCv.wait(lock, [&] {
        if (g_busy != 0)
            return false;
        for (int index : indexes)
            if (g_records[index].captureRunning)
                return false;
        return true;
    });
    // The abort threads take g_table to read captureRunning, so joining them with the lock held
    // could hang. They must be joined before the return, because they still use the sensor that
    // the caller is about to delete.
    lock.unlock();
    for (std::thread& t : aborts)
        t.join();
    lock.lock();
}

// The caller holds g_table. Operations parked in BeginUse go on from here and check their handles
// against the changed table.
void EndTableChange()
{
    g_changing = false;
    g_tableCv.notify_all();
}

// The caller holds g_table. Removal leaves a hole: g_count and the later slots stay as they are
// until CompactLocked runs. An index outside the table or a slot already empty is ignored.
void RemoveLocked(std::unique_lock<std::mutex>& lock, int index)
{
    if (index < 0 || index >= g_count || !g_records[index].sensor)
        return;
    QuiesceTable(lock, {index});
    // Must precede FreeRecord, which resets sensorType to -1 and so to no valid index.
    --g_typeCounts[g_records[index].sensorType];
    FreeRecord(g_records[index]);
    EndTableChange();
}

void CompactLocked(std::unique_lock<std::mutex>& lock)
{
    // Unlike QuiesceTable this aborts nothing, so a capture running on any scanner holds the
    // compaction up until it ends by itself.
    g_changing = true;
    g_tableCv.wait(lock, [] { return g_busy == 0; });
    int kept = 0;
    for (int i = 0; i < g_count; ++i) {
        if (!g_records[i].sensor)
            continue;
        if (kept != i) {
            // The plain copy hands the owned pointers to the new slot, and clearing the old slot
            // keeps them from being freed twice. With slots A, empty, C, the record C moves from 2
            // to 1 and g_count drops from 3 to 2.
            g_records[kept] = g_records[i];
            ClearRecord(g_records[i]);
        }
        ++kept;
    }
    g_count = kept;
    EndTableChange();
}

void Notice(const char* text)
{
    ScannerNoticeHandler handler;
    void* value;
    {
        // Handler and value are copied together under the mutex and used after it is released, so
        // a handler may install another one without locking itself out. CallCallback works the
        // same way.
        std::lock_guard<std::mutex> lock(g_callbackMutex);
        handler = g_noticeHandler;
        value = g_noticeValue;
    }
    if (handler)
        handler(text, value);
    else
        fprintf(stderr, "%s\n", text);
}

void CallCallback(const char* scannerId, int event)
{
    ScannerCallback callback;
    void* value;
    {
        std::lock_guard<std::mutex> lock(g_callbackMutex);
        callback = g_callback;
        value = g_callbackValue;
    }
    if (callback)
        callback(scannerId, event, value);
}

void Sleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Frees every record, the wrapper and the counters (the monitor is stopped).
void ReleaseAll()
{
    std::unique_lock<std::mutex> lock(g_table);
    std::vector<int> all;
    for (int i = 0; i < g_count; ++i)
        all.push_back(i);
    QuiesceTable(lock, all);
    // Walks the whole array rather than g_count slots; those past the end are empty and have
    // nothing to free.
    for (ScannerRecord& r : g_records)
        FreeRecord(r);
    g_count = 0;
    memset(g_typeCounts, 0, sizeof(g_typeCounts));
    EndTableChange();
    lock.unlock();

    // The order matters: the sensors are deleted first, then the entry points are emptied, and
    // only then is the module unloaded, so that no function pointer into it is left behind.
    CDigentSensor::SetEntryPoints({});
    if (g_digentModule)
        dlclose(g_digentModule);
    g_digentModule = nullptr;
}

void LoadDigentWrapper()
{
    const std::string path = GetExecutableFolder() + "/" + kDigentWrapperFile;
    g_digentModule = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // A wrapper that does not load is not an error. g_digentModule stays null and InitScanners
    // leaves out the Digent probe.
    if (!g_digentModule)
        return;
    DigentEntryPoints dfp;
    // dlsym gives null for a symbol the module lacks, and that null is passed on to CDigentSensor
    // with the rest.
    dfp.open = reinterpret_cast<DFP_OpenFn>(dlsym(g_digentModule, "DFP_Open"));
    dfp.close = reinterpret_cast<DFP_CloseFn>(dlsym(g_digentModule, "DFP_Close"));
    dfp.getUserData = reinterpret_cast<DFP_GetUserDataFn>(dlsym(g_digentModule, "DFP_GetUserData"));
    dfp.getSerial = reinterpret_cast<DFP_GetSerialFn>(dlsym(g_digentModule, "DFP_GetSerial"));
    dfp.captureImage = reinterpret_cast<DFP_CaptureImageFn>(dlsym(g_digentModule, "DFP_CaptureImage"));
    CDigentSensor::SetEntryPoints(dfp);
}

int UsbDeviceCount()
{
    // Counts the vendor's devices whatever their product, so for a single sensor type it is the
    // number of indexes to try, not the number of scanners.
    return static_cast<int>(ostrel::usb::GetUsbBus().Enumerate(GetScannerVendorId()).size());
}

void OnBusChange(ostrel::usb::HotplugEvent event, const ostrel::usb::UsbDeviceInfo& info)
{
    ScannerDeviceChange change;
    // Any event other than an arrival is handled as a removal.
    change.arrival = event == ostrel::usb::HotplugEvent::Arrival;
    change.vendorId = info.vendorId;
    change.productId = info.productId;
    change.path = info.path;
    OnScannerDeviceChange(change);
}

} // namespace

// --- Settings -------------------------------------------------------------------

void SetScannerCallback(ScannerCallback callback, void* userValue)
{
    std::lock_guard<std::mutex> lock(g_callbackMutex);
    g_callback = callback;
    g_callbackValue = userValue;
}

void SetScannerNoticeHandler(ScannerNoticeHandler handler, void* userValue)
{
    std::lock_guard<std::mutex> lock(g_callbackMutex);
    g_noticeHandler = handler;
    g_noticeValue = userValue;
}

void SetScannerVendorId(uint16_t vendorId)
{
    g_vendorId = vendorId;
}

uint16_t GetScannerVendorId()
{
    return g_vendorId;
}

void RegisterSensorType(int sensorType, const SensorTypeOps& ops)
{
    if (sensorType < 0 || sensorType >= kSensorTypeCount)
        return;
    std::lock_guard<std::mutex> lock(g_typesMutex);
    g_types[sensorType] = ops;
}

void GetSensorImageSize(int sensorType, int* width, int* height)
{
    static const int kSizes[kSensorTypeCount][2] = {{280, 320}, {280, 320}, {288, 320}, {260, 340}, {288, 320}};
    // An unknown type gets 0 by 0 instead of an error.
    const bool known = sensorType >= 0 && sensorType < kSensorTypeCount;
    *width = known ? kSizes[sensorType][0] : 0;
    *height = known ? kSizes[sensorType][1] : 0;
}

// --- Table ----------------------------------------------------------------------

int GetScannerCount()
{
    std::lock_guard<std::mutex> lock(g_table);
    // A slot emptied by RemoveScanner is still counted until the table is compacted.
    return g_count;
}

ScannerRecord* GetScannerRecord(int index)
{
    std::lock_guard<std::mutex> lock(g_table);
    // The pointer may be to an emptied slot, and holding it does not count as use. The operations
    // check it again through BeginUse.
    return index >= 0 && index < g_count ? &g_records[index] : nullptr;
}

int CreateScanner(int deviceIndex, int sensorType)
{
    if (sensorType < 0 || sensorType >= kSensorTypeCount)
        return kScannerError;
    const SensorTypeOps ops = TypeOps(sensorType);
    if (!ops.create)
        return kScannerError;
    CFingerprintSensor* sensor = ops.create(deviceIndex);
    if (!sensor || !ops.found(sensor)) {
        delete sensor;
        return kScannerError;
    }
    {
        // An early look that spares the allocations and device reads when the table is full. The
        // lock is dropped afterwards, so the count is tested again before the record is appended.
        std::lock_guard<std::mutex> lock(g_table);
        if (g_count >= kMaxScanners) {
            delete sensor;
            return kScannerDeviceNumberExceed;
        }
    }

    // Built outside the table, so no other thread meets a half-made record. From the point where
    // it holds the sensor, FreeRecord alone undoes everything, the sensor included.
    ScannerRecord r;
    ClearRecord(r);
    r.deviceData = static_cast<uint8_t*>(calloc(1, kDeviceDataSize));
    r.serial = static_cast<char*>(calloc(1, kScannerStringSize));
    r.scannerId = static_cast<char*>(calloc(1, kScannerStringSize));
    r.params = static_cast<ExtractionParams*>(calloc(1, sizeof(ExtractionParams)));
    GetSensorImageSize(sensorType, &r.width, &r.height);
    r.image = static_cast<uint8_t*>(calloc(static_cast<size_t>(r.width) * r.height, 1));
    r.lock = new std::mutex;
    r.sensor = sensor;
    r.sensorType = sensorType;
    if (!r.deviceData || !r.serial || !r.scannerId || !r.params || !r.image ||
        !AllocMinutiaeSet(&r.minutiae, &r.singularPoints) ||
        !AllocMinutiaeSet(&r.previousMinutiae, &r.previousSingularPoints)) {
        FreeRecord(r);
        return kScannerError;
    }
    if (ops.readDeviceData)
        ops.readDeviceData(sensor, r.deviceData);
    if (ops.readSerial)
        ops.readSerial(sensor, r.serial);
    // The id is the first 16 characters of a Digent serial number or the first 32 of another. When
    // strncpy copies the full number it adds no terminator; the zero left by calloc behind them
    // ends scannerId.
    const size_t kept = sensorType == kSensorDigent ? 16 : 32;
    r.serial[kept] = 0;
    r.serial[kScannerStringSize - 1] = 0;
    strncpy(r.scannerId, r.serial, kept);
    InitScannerExtractionParams(r.params, PresetOfType(sensorType));
    r.resolution = 500;

    std::lock_guard<std::mutex> lock(g_table);
    if (g_count >= kMaxScanners) {
        FreeRecord(r);
        return kScannerDeviceNumberExceed;
    }
    // The copy passes ownership to the slot, so r must not be freed after this. Records are only
    // appended: holes are not reused, and they count towards kMaxScanners until a compaction.
    g_records[g_count++] = r;
    ++g_typeCounts[sensorType];
    return kScannerOk;
}

void RemoveScanner(int index)
{
    std::unique_lock<std::mutex> lock(g_table);
    RemoveLocked(lock, index);
}

void CompactScannerTable()
{
    std::unique_lock<std::mutex> lock(g_table);
    CompactLocked(lock);
}

// --- Start and stop -------------------------------------------------------------

int InitScanners()
{
    std::lock_guard<std::mutex> life(g_lifecycle);
    if (g_initialised)
        return kScannerAlreadyInitialized;
    std::call_once(g_settingsOnce, [] {
        memcpy(g_settingsBlock, "QXQX", 4);
        g_settingsBlock[4] = 1;
        g_settingsBlock[5] = 254;
    });

    // Without a monitor only hot-plug is lost, so the start goes on. Events that arrive before
    // g_initialised is set are dropped by OnScannerDeviceChange.
    if (!ostrel::usb::GetUsbBus().StartMonitor(OnBusChange))
        Notice("CreateThread is failed");

    {
        std::lock_guard<std::mutex> lock(g_table);
        for (ScannerRecord& r : g_records)
            ClearRecord(r);
        g_count = 0;
        g_busy = 0;
        g_changing = false;
        memset(g_typeCounts, 0, sizeof(g_typeCounts));
    }

    bool exceeded = false;
    // An index that fails is passed over, since the device there may be of another type. Only a
    // full table ends the probing, and it then ends it for the remaining types as well.
    auto probe = [&](int type, int count) {
        for (int i = 0; i < count && !exceeded; ++i)
            exceeded = CreateScanner(i, type) == kScannerDeviceNumberExceed;
    };
    // The table's order follows the order of these calls. The first three types try as many
    // indexes as the vendor has USB devices; the others try a fixed ten.
    probe(kSensorVeltaraWJ, UsbDeviceCount());
    probe(kSensorVeltaraWQ4, UsbDeviceCount());
    probe(kSensorVeltaraWQ2, UsbDeviceCount());
    probe(kSensorVeltara, 10);
    if (!exceeded) {
        LoadDigentWrapper();
        if (g_digentModule)
            probe(kSensorDigent, 10);
    }
    // A full table undoes the whole start, including the scanners already opened. g_initialised is
    // still false here, so InitScanners can be called again.
    if (exceeded) {
        ostrel::usb::GetUsbBus().StopMonitor();
        ReleaseAll();
        return kScannerDeviceNumberExceed;
    }
    g_initialised = true;
    return kScannerOk;
}

int UninitScanners()
{
    std::lock_guard<std::mutex> life(g_lifecycle);
    if (!g_initialised)
        return kScannerNotInitialized;
    // No arrival or removal is handled from here on.
    ostrel::usb::GetUsbBus().StopMonitor();
    ReleaseAll();
    g_initialised = false;
    return kScannerOk;
}

// --- Hot-plug -------------------------------------------------------------------

int OnScannerDeviceChange(const ScannerDeviceChange& change)
{
    // 0 means that the library is not running and nothing was handled. After this check the answer
    // is 1, whether or not the table changes.
    if (!g_initialised)
        return 0;
    Sleep(100);
    const uint16_t vendorId = GetScannerVendorId();
    if (change.vendorId != vendorId)
        return 1;

    if (change.arrival) {
        struct Known {
            uint16_t product;
            int type;
            const char* name;
            int settleMs;
        };
        static const Known kKnown[] = {
            {kProductWQ2, kSensorVeltaraWQ2, "Veltara Fingerprint Scanner", 0},
            {kProductWJ, kSensorVeltaraWJ, "Veltara Pimla Plus", 700},
            {kProductWQ4, kSensorVeltaraWQ4, "Veltara Fingerprint Scanner(Ver.02)", 500},
        };
        const std::vector<ostrel::usb::UsbDeviceInfo> devices = ostrel::usb::GetUsbBus().Enumerate(vendorId);
        char addedId[kScannerStringSize] = {};
        bool added = false;
        // The position i among all the vendor's devices is also the device index given to
        // CreateScanner, so unknown products still take up a number. The walk ends at the first
        // scanner added: one event adds at most one record.
        for (size_t i = 0; i < devices.size() && !added; ++i) {
            const Known* known = nullptr;
            for (const Known& k : kKnown)
                if (k.product == devices[i].productId)
                    known = &k;
            if (!known)
                continue; // another device of the maker: the walk goes on
            bool present = false;
            {
                std::lock_guard<std::mutex> lock(g_table);
                const SensorTypeOps ops = TypeOps(known->type);
                // The sensor is tested first because an emptied slot has none to ask. A type
                // without modulePath can never be found present here.
                for (int r = 0; r < g_count && !present; ++r)
                    present = g_records[r].sensor && g_records[r].sensorType == known->type && ops.modulePath &&
                              ops.modulePath(g_records[r].sensor) == devices[i].path;
            }
            if (present || devices[i].friendlyName != known->name)
                continue;
            // The settle time passes without g_table held, so the other scanners stay usable
            // meanwhile.
            if (known->settleMs)
                Sleep(known->settleMs);
            const int rc = CreateScanner(static_cast<int>(i), known->type);
            if (rc == kScannerOk) {
                std::lock_guard<std::mutex> lock(g_table);
                // CreateScanner appends, so the new record is in the last slot. The array starts
                // zeroed and its last byte is never written, which ends the text.
                strncpy(addedId, g_records[g_count - 1].scannerId, kScannerStringSize - 1);
                added = true;
            } else if (rc == kScannerDeviceNumberExceed) {
                Notice("Device number is exceeded.");
                break;
            }
            // A scanner that does not open is passed over like an unknown device.
        }
        // Called with no lock held, here and after a removal, so the callback may itself use
        // functions that take g_table, such as GetScannerCount.
        if (added)
            CallCallback(addedId, 1);
        return 1;
    }

    char removedId[33] = {};
    bool removed = false;
    {
        std::unique_lock<std::mutex> lock(g_table);
        for (int r = 0; r < g_count; ++r) {
            const ScannerRecord& record = g_records[r];
            // Types below kSensorVeltaraWQ2 are not looked up by path when a device goes.
            if (!record.sensor || record.sensorType < kSensorVeltaraWQ2)
                continue;
            const SensorTypeOps ops = TypeOps(record.sensorType);
            if (!ops.modulePath || ops.modulePath(record.sensor) != change.path)
                continue;
            // Copied first because RemoveLocked frees scannerId. After CompactLocked the reference
            // `record` may stand for a different scanner, so the loop must end without touching
            // it.
            strncpy(removedId, record.scannerId, sizeof(removedId) - 1);
            RemoveLocked(lock, r);
            CompactLocked(lock);
            removed = true;
            break;
        }
    }
    if (removed)
        CallCallback(removedId, 0);
    return 1;
}

// --- Records in use -------------------------------------------------------------

bool IsScannerInUse(ScannerRecord* handle)
{
    std::lock_guard<std::mutex> lock(g_table);
    return handle && IsTableRecord(handle) && handle->sensor;
}

int SetScannerTemplateFormat(ScannerRecord* handle, int format, int isoFlag)
{
    {
        std::unique_lock<std::mutex> lock(g_table);
        const int rc = BeginUse(lock, handle);
        if (rc != kScannerOk)
            return rc;
    }
    {
        // Two guards work together: the busy count keeps the record from being freed or moved, and
        // the record's lock makes both fields change as one for others that take it.
        std::lock_guard<std::mutex> recordLock(*handle->lock);
        handle->templateFormat = format;
        handle->isoFlag = isoFlag;
    }
    EndUse();
    return kScannerOk;
}

// --- Captures and images --------------------------------------------------------

int CaptureSingleImage(ScannerRecord* handle)
{
    CFingerprintSensor* sensor;
    {
        std::unique_lock<std::mutex> lock(g_table);
        const int rc = BeginUse(lock, handle);
        if (rc != kScannerOk)
            return rc;
        if (handle->captureRunning) {
            // Lowered by hand because EndUse would lock g_table a second time.
            --g_busy;
            g_tableCv.notify_all();
            return kScannerCaptureRunning;
        }
        handle->captureRunning = 1;
        sensor = handle->sensor;
    }

    uint8_t* image = nullptr;
    int width = 0;
    int height = 0;
    // Runs with neither lock held, so the record's previous image can still be saved or extracted
    // during a long capture. The busy count keeps the sensor alive, and captureRunning keeps a
    // second call from starting another capture on it.
    const int captured = sensor->CaptureRawImage(&image, &width, &height);
    int result;
    {
        std::lock_guard<std::mutex> recordLock(*handle->lock);
        const size_t size = static_cast<size_t>(handle->width) * handle->height;
        if (captured == 1) {
            // The record's buffer was sized for its sensor type, so an image of another size is
            // not copied: the old picture stays and the call reports kScannerError. A failed
            // capture instead fills the buffer with 255.
            if (width == handle->width && height == handle->height && image) {
                memcpy(handle->image, image, size);
                handle->imageEmpty = 0;
                result = kScannerOk;
            } else {
                result = kScannerError;
            }
        } else {
            memset(handle->image, 255, size);
            result = kScannerCaptureFailed;
        }
    }
    {
        std::lock_guard<std::mutex> lock(g_table);
        // Flag and count change in one locked step, so a waiting table change sees the capture and
        // its use of the record end together.
        handle->captureRunning = 0;
        --g_busy;
    }
    g_tableCv.notify_all();
    return result;
}

int IsScannerFingerOn(ScannerRecord* handle)
{
    CFingerprintSensor* sensor;
    {
        std::unique_lock<std::mutex> lock(g_table);
        const int rc = BeginUse(lock, handle);
        if (rc != kScannerOk)
            return rc;
        sensor = handle->sensor;
    }
    // A rejected handle has already returned its status code above, so callers must tell that
    // value apart from 0 and 1.
    const int on = sensor->IsFingerOn() ? 1 : 0;
    EndUse();
    return on;
}

int SaveCaptureImage(ScannerRecord* handle, const char* path)
{
    {
        std::unique_lock<std::mutex> lock(g_table);
        const int rc = BeginUse(lock, handle);
        if (rc != kScannerOk)
            return rc;
    }
    int result = kScannerError;
    if (path) {
        std::lock_guard<std::mutex> recordLock(*handle->lock);
        // The result stays kScannerError unless everything works: a null path, an empty image, a
        // failed encoding and a file that does not open all end there.
        if (handle->image && !handle->imageEmpty) {
            const std::vector<uint8_t> bitmap = EncodeGreyBitmap(handle->image, handle->width, handle->height);
            if (FILE* f = bitmap.empty() ? nullptr : fopen(path, "wb")) {
                const bool written = fwrite(bitmap.data(), 1, bitmap.size(), f) == bitmap.size();
                // fclose comes first in the test so that the file is closed even after a short
                // write. Its result counts because buffered bytes may reach the disk, and fail,
                // only at this point.
                if (fclose(f) == 0 && written)
                    result = kScannerOk;
            }
        }
    }
    EndUse();
    return result;
}

int ClearCaptureImage(ScannerRecord* handle)
{
    {
        std::unique_lock<std::mutex> lock(g_table);
        const int rc = BeginUse(lock, handle);
        if (rc != kScannerOk)
            return rc;
    }
    {
        std::lock_guard<std::mutex> recordLock(*handle->lock);
        // An image that is already empty is left alone, and the call still answers kScannerOk.
        if (handle->image && !handle->imageEmpty) {
            memset(handle->image, 0, static_cast<size_t>(handle->width) * handle->height);
            handle->imageEmpty = 1;
        }
    }
    EndUse();
    return kScannerOk;
}

// --- Status texts ---------------------------------------------------------------

int GetScannerErrorString(int status, char* text)
{
    static const StatusText kTexts[] = {
        {0, "OK"},
        {-1, "ERROR"},
        {-111, "ERROR: Not supported"},
        {-112, "ERROR: Invalid parameters"},
        {-201, "ERROR: Already initialized"},
        {-202, "ERROR: Not initialized"},
        {-203, "ERROR: Device number exceed"},
        {-204, "ERROR: Load scanner library"},
        {-211, "ERROR: Capture running"},
        {-212, "ERROR: Capture failed"},
        {-221, "ERROR: Fake finger detected"},
        {-231, "ERROR: Remove finger from sensor"},
        {-301, "ERROR: Not good image"},
        {-302, "ERROR: Extraction failed"},
        {-351, "ERROR: Core not detected"},
        {-352, "ERROR: Move finger to left"},
        {-353, "ERROR: Move finger to left-top"},
        {-354, "ERROR: Move finger to top"},
        {-355, "ERROR: Move finger to right-top"},
        {-356, "ERROR: Move finger to right"},
        {-357, "ERROR: Move finger to right-bottom"},
        {-358, "ERROR: Move finger to bottom"},
        {-359, "ERROR: Move finger to left-bottom"},
    };
    return WriteStatusText(kTexts, status, text);
}

// --- Extraction -----------------------------------------------------------------

int ExtractFromScanner(ScannerRecord* handle, uint8_t* tpl, int* length, int* quality)
{
    {
        std::unique_lock<std::mutex> lock(g_table);
        const int rc = BeginUse(lock, handle);
        if (rc != kScannerOk)
            return rc;
    }
    int result;
    // From here on errors are put in result instead of being returned, so that control reaches
    // EndUse. An early return would leave g_busy raised and make each later removal wait for ever.
    if (!tpl) {
        result = kScannerInvalidParameters;
    } else if (handle->sensorType > kSensorVeltaraWQ4) {
        result = kScannerError;
    } else {
        std::lock_guard<std::mutex> recordLock(*handle->lock);
        ExtractionParams* params = handle->params;
        int sourceUnit = params->outputResolution;
        int targetUnit = params->workResolution;
        // This type is enlarged by a further 8 percent. With both resolutions at 500 the units
        // become 50000 and 54000, so a width of 288 gives 311 and a height of 320 gives 345, the
        // fractions being cut off.
        if (handle->sensorType == kSensorVeltara) {
            sourceUnit *= 100;
            targetUnit *= 108;
        }
        // Multiplied before dividing, so that precision is lost only once. sourceUnit must not be
        // 0.
        const int newWidth = handle->width * targetUnit / sourceUnit;
        const int newHeight = handle->height * targetUnit / sourceUnit;
        uint8_t** rows = Alloc2D(newWidth, newHeight);
        if (!rows) {
            result = kScannerError;
        } else {
            RescaleImage(handle->image, handle->width, handle->height, sourceUnit, rows, newWidth, newHeight,
                         targetUnit);
            // The test looks at the rescaled picture, the one extraction would use. A rejected
            // image leaves *quality and the template untouched.
            if (!IsUsableScannerImage(rows, newWidth, newHeight)) {
                Free2D(rows);
                result = kScannerExtractionFailed;
            } else {
                // The minutiae go into the record's own sets, not into a local copy. That is why
                // the record's lock is held until the template is written, and why the rows can be
                // freed before that.
                ExtractMinutiae(params, newWidth, newHeight, rows, handle->minutiae, handle->singularPoints,
                                handle->templateSizeLimit);
                Free2D(rows);
                // Optional, and already set when WriteScannerTemplate reports a failure.
                if (quality)
                    *quality = handle->singularPoints->imageQuality;
                result = WriteScannerTemplate(handle, tpl, length);
            }
        }
    }
    EndUse();
    return result;
}

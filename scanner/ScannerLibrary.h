#pragma once

// The scanner library: a process-wide table of the attached USB fingerprint
// scanners, found at start and followed as they are plugged in and out, with
// captures, template extraction, image saving, status texts and two template
// utilities. Operations return 0 or a negative status code.

#include "scanner/FingerprintSensor.h"
#include "scanner/TemplateDrawing.h"
#include "scanner/engine/MinutiaeSet.h"
#include "scanner/engine/TemplateFitting.h"

#include <cstdint>
#include <mutex>
#include <string>

// Status codes.
constexpr int kScannerOk = 0;
constexpr int kScannerError = -1;
constexpr int kScannerNotSupported = -111;
constexpr int kScannerInvalidParameters = -112;
constexpr int kScannerAlreadyInitialized = -201;
constexpr int kScannerNotInitialized = -202;
constexpr int kScannerDeviceNumberExceed = -203;
constexpr int kScannerLoadLibrary = -204;
constexpr int kScannerCaptureRunning = -211;
constexpr int kScannerCaptureFailed = -212;
constexpr int kScannerFakeFinger = -221;
constexpr int kScannerRemoveFinger = -231;
constexpr int kScannerNotGoodImage = -301;
constexpr int kScannerExtractionFailed = -302;

constexpr int kMaxScanners = 10;
constexpr int kSensorTypeCount = 5;
constexpr int kScannerStringSize = 64;
constexpr int kDeviceDataSize = 32;

// Sensor types.
constexpr int kSensorDigent = 0;
constexpr int kSensorVeltara = 1;
constexpr int kSensorVeltaraWQ2 = 2;
constexpr int kSensorVeltaraWJ = 3;
constexpr int kSensorVeltaraWQ4 = 4;

// USB product ids of the maker's capture modules found by hot-plug, and the
// product names they must report.
constexpr uint16_t kProductWQ2 = 1024;
constexpr uint16_t kProductWJ = 1026;
constexpr uint16_t kProductWQ4 = 1030;

// One attached scanner. A scanner handle is the address of its record; it
// stays valid until the table changes.
struct ScannerRecord {
    std::mutex* lock;                 // serialises the use of the record's buffers
    CFingerprintSensor* sensor;       // null in an empty slot
    int32_t sensorType;               // 0..4; -1 in an empty slot
    char* serial;                     // 64 bytes: the serial as read from the sensor
    char* scannerId;                  // 64 bytes: the serial cut to 16 (type 0) or 32 characters
    uint8_t* deviceData;              // 32 bytes read from the device when the record was made
    uint8_t* image;                   // width x height, rows top to bottom, no padding
    int32_t width;
    int32_t height;
    int32_t resolution;               // 500
    int32_t imageEmpty;               // 1 = no capture in the buffer
    int32_t captureRunning;           // 1 while a capture or its abort runs
    ExtractionParams* params;         // preset for the sensor type
    MinutiaeSet* minutiae;            // the last extraction
    SingularPointBlock* singularPoints;
    int32_t templateSizeLimit;        // 384
    int32_t isoFlag;                  // 1 when templateFormat is 2002 (set by the console)
    int32_t templateFormat;           // 2001, 2002 or 2003
    MinutiaeSet* previousMinutiae;    // copy of the last extraction's minutiae
    SingularPointBlock* previousSingularPoints;
    int32_t originX;
    int32_t originY;
};

int InitScanners();
int UninitScanners();

// Number of records in use and record i (0 <= i < count; null otherwise).
int GetScannerCount();
ScannerRecord* GetScannerRecord(int index);

// Adds the scanner of `sensorType` at `deviceIndex` at the end of the table:
// 0, -1 (no such device, or the sensor did not open) or -203 (table full).
int CreateScanner(int deviceIndex, int sensorType);
// Empties the record at `index` (aborting its capture first); the count is
// left as it is until CompactScannerTable.
void RemoveScanner(int index);
// Moves the records in use to the front, in order, and lowers the count.
void CompactScannerTable();

// Whether `handle` is a record in use (the table may change on the hot-plug
// thread at any time; this asks under the table's lock).
bool IsScannerInUse(ScannerRecord* handle);
// Sets the record's template format (2001, 2002, 2003) and ISO flag: 0, or
// -112 when `handle` is not a record in use.
int SetScannerTemplateFormat(ScannerRecord* handle, int format, int isoFlag);

int CaptureSingleImage(ScannerRecord* handle);
// Whether a finger lies on the scanner now (one image taken and tested):
// 1 or 0, or -112 when `handle` is not a record in use. Safe while the table
// changes on the hot-plug thread, as every operation on a record is.
int IsScannerFingerOn(ScannerRecord* handle);
// Extracts the record's image into `tpl` (at least the template size limit)
// in the record's template format: 0, -1, -112 or -302. `length` may be null
// for the own format; `quality` receives the image quality.
int ExtractFromScanner(ScannerRecord* handle, uint8_t* tpl, int* length, int* quality);
// The image check before extraction: false when fewer than 5 grey levels
// occur more than 10 times, or one level covers more than 80 % of the image.
bool IsUsableScannerImage(uint8_t* const* rows, int width, int height);
// The end of an extraction: -302 when the record's minutiae set holds fewer
// than 10 minutiae; otherwise writes the template in the record's format,
// keeps a copy of the minutiae and the origin, and gives 0.
int WriteScannerTemplate(ScannerRecord* record, uint8_t* tpl, int* length);
int SaveCaptureImage(ScannerRecord* handle, const char* path);
int ClearCaptureImage(ScannerRecord* handle);

// The text of a status code into `text` (the caller gives 1024 bytes): 0, or
// -1 with "Undefined status" for an unknown code.
int GetScannerErrorString(int status, char* text);

// Called on the library's hot-plug thread with the scanner ID, event 1
// (arrival) or 0 (removal) and the user value; the result is ignored.
using ScannerCallback = int (*)(const char* scannerId, int event, void* userValue);
void SetScannerCallback(ScannerCallback callback, void* userValue);

// Messages the library has for the operator ("Device number is exceeded.");
// they come from the library's threads. Without a handler they go to the
// standard error stream.
using ScannerNoticeHandler = void (*)(const char* text, void* userValue);
void SetScannerNoticeHandler(ScannerNoticeHandler handler, void* userValue);

// The scanner maker's USB vendor id (a setting; 0x04B4 unless set).
void SetScannerVendorId(uint16_t vendorId);
uint16_t GetScannerVendorId();

// --- Sensor types -------------------------------------------------------------

// How the library makes and reads a sensor of one type. The Digent sensor
// (type 0) is built in; the drivers of the maker's capture modules add theirs.
struct SensorTypeOps {
    // A sensor for the device index (never null).
    CFingerprintSensor* (*create)(int deviceIndex);
    // Whether the sensor found its device.
    bool (*found)(CFingerprintSensor* sensor);
    // Serial text (64-byte buffer) and device data (32-byte buffer).
    int (*readSerial)(CFingerprintSensor* sensor, char* serial);
    int (*readDeviceData)(CFingerprintSensor* sensor, uint8_t* deviceData);
    // Path of the USB device its capture module drives ("" when none).
    std::string (*modulePath)(CFingerprintSensor* sensor);
};
void RegisterSensorType(int sensorType, const SensorTypeOps& ops);
// Image size of a sensor type (0 x 0 for an unknown type).
void GetSensorImageSize(int sensorType, int* width, int* height);

// --- Hot-plug -----------------------------------------------------------------

// A USB arrival or removal as the bus reports it: 1 when the library handled
// it, else 0. Runs on the bus's thread.
struct ScannerDeviceChange {
    bool arrival;
    uint16_t vendorId;
    uint16_t productId;
    std::string path;
};
int OnScannerDeviceChange(const ScannerDeviceChange& change);

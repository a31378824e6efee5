#pragma once

// Simulated readers. Their registration, configuration and state live in the
// store; what is kept here is the test's hand on them: injected failures and
// delays, and a count of the calls each operation received.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::sim {

// The next `count` calls of `operation` (a library operation's name) fail with
// `code`; deviceId 0 matches every device.
void FailNext(const std::string& operation, int code, int count = 1, uint32_t deviceId = 0);
// Every call of `operation` waits `ms` milliseconds before answering.
void SetDelay(const std::string& operation, int ms);
// Drops every injected failure and delay, zeroes the call counts and clears
// the report-progress switch below.
void Reset();
// The T&A library's report computation calls its progress callback on the
// calling thread; with this switch set, from a thread of its own.
void SetReportProgressFromWorker(bool fromWorker);
bool ReportProgressFromWorker();
// How many times `operation` was called since the last Reset.
int CallCount(const std::string& operation);
// The operations called since the last Reset, in the order of their calls
// (the first 65 536).
std::vector<std::string> CallOrder();

// Called by the libraries at the start of each simulated operation: counts the
// call, applies an injected delay, and returns the injected failure code or 0.
int Intercept(const char* operation, uint32_t deviceId);

// Puts a simulated reader on the network (registered or only findable).
int AddReader(uint32_t deviceId, uint32_t model, const std::string& name, const std::string& ipAddress,
              bool registered);
// Connection and control state of a simulated reader.
int SetConnected(uint32_t deviceId, bool connected);
int SetControl(uint32_t deviceId, int enable);
// 1 or 0, or a negative code when the reader does not exist.
int GetControl(uint32_t deviceId);

// The model code of a reader on the network, or -401 when there is none.
int GetModel(uint32_t deviceId);
// 0 when the reader answers: -401 when it is not on the network, -201 when it
// is not connected.
int CheckReachable(uint32_t deviceId);
// A reader's configuration section, kept as the record's own bytes: written
// whole, read back as written. Reading a section never written gives -306.
int WriteSection(uint32_t deviceId, const std::string& section, const std::string& data);
int ReadSection(uint32_t deviceId, const std::string& section, std::string& data);

// What each model has.
// The readers with a screen that shows the operator's notice text.
bool HasNoticeDisplay(uint32_t model);

// The users a reader holds, by numeric user ID. Putting a user the reader
// holds already changes nothing; 0 or a negative code.
int PutReaderUser(uint32_t deviceId, uint32_t userId);
// Puts a user on a connected, unlocked reader (one it holds already stays as
// it is): 0, or the code of CheckReader.
int SendReaderUser(uint32_t deviceId, uint32_t userId);
// The reader's users in ascending order; empty for an unknown reader.
std::vector<uint32_t> ReaderUsers(uint32_t deviceId);
// Deletes the listed users from a connected reader (IDs it does not hold are
// skipped): the number deleted, or a negative code when the reader does not
// exist or cannot be reached.
int DeleteReaderUsers(uint32_t deviceId, const uint32_t* userIds, int count);
// Deletes every user the reader holds. 0 or a negative code.
int DeleteAllReaderUsers(uint32_t deviceId);

// ---- A reader's users with what it keeps of them ----

struct ReaderUserRecord {
    uint32_t userId = 0;
    std::string header;    // the UserHeaderInfo bytes; empty when only the ID is known
    std::string templates; // the fingers, 768 bytes each
    std::string faces;     // the Tarvo face records, 2284 bytes each
    std::string faceData;  // the Vimra face data
    std::string floorMask; // the 16-byte floor mask of a lift user; empty otherwise
};
// Stores users on a connected, unlocked reader, each replacing the user of its
// ID, all or nothing. A Vimra reader refuses a write after which it would hold
// more faces than its operation mode allows (kFaceLimitOneToN in 1:N mode,
// kFaceLimitOneToOne in 1:1). 0 or a negative code.
int PutReaderUserRecords(uint32_t deviceId, const std::vector<ReaderUserRecord>& users);
// The reader's users with what it keeps, in ascending ID order.
std::vector<ReaderUserRecord> ReaderUserRecords(uint32_t deviceId);
// The Vimra faces the reader holds (the face counts of its users' headers).
int ReaderVimraFaces(uint32_t deviceId);

// The face limits of a Vimra reader and the codes of a write beyond them.
inline constexpr int kFaceLimitOneToN = 1000;
inline constexpr int kFaceLimitOneToOne = 10000;
inline constexpr int kFaceLimitOneToNExceeded = -791;
inline constexpr int kFaceLimitOneToOneExceeded = -792;
// The Vimra's operation-mode record (kSectionOPModeInfo, 100 bytes): the reader
// is in 1:1 mode when the six 32-bit words after the first nine all hold 253,
// in 1:N otherwise.
bool IsVimraOneToOne(uint32_t deviceId);

// A failure injected for exactly this device (FailNext with its ID), taken
// without counting a call: for operations that reach several readers in one
// call. 0 when none is waiting.
int TakeDeviceFault(const char* operation, uint32_t deviceId);

// ---- What a reader holds ----
//
// A reader's configuration is kept by section, as the records' own bytes; the
// sections each model has, their sizes and their defaults are the model's
// rules (ReaderModels.cpp, one place per model).

// Section names.
inline constexpr char kSectionMatchingOption[] = "matching_option"; // MatchingOptionInfo (Kavio, Tarvo, Lunet)
inline constexpr char kSectionEncryption[] = "encryption";          // flag and key check block (Kavio)
// Smart cards (readers whose model text names Mifare or iCLASS).
// The sections of the readers configured one page at a time.
inline constexpr char kSectionOPModeInfo[] = "opmode";         // OPModeInfo, OPModeInfoSize of the model
inline constexpr char kSectionFaceOption[] = "face_option";    // FaceMatchingOption (Vimra)
inline constexpr char kSectionFaceConfig[] = "camera.face";    // FaceConfig
inline constexpr char kSectionCameraEvents[] = "camera.events"; // CameraEventTable
inline constexpr char kSectionInterphone[] = "interphone";     // InterphoneConfig (Lunet, Vimra)
inline constexpr char kSectionVideophone[] = "videophone";     // VideophoneConfig (Vimra)
inline constexpr char kSectionResource[] = "resource";         // ResourceConfig
// What a reader keeps of the files sent with its display settings: one text
// line per slot holding a file, "slot<TAB>file name<TAB>size<TAB>digest"
// (the resource file's line has its language kind as the slot).
inline constexpr char kSectionResourceFile[] = "display.resource_file";
inline constexpr char kSectionDisplayImages[] = "display.images";
inline constexpr char kSectionDisplaySounds[] = "display.sounds";
inline constexpr char kSectionTAEvents[] = "ta_events";        // i32 mode, then 44-byte keys
inline constexpr char kSectionSmartCard[] = "smartcard"; // MifareConfig
inline constexpr char kSectionSiteKeys[] = "site_keys";  // primary and secondary site key, 6 bytes each
// The T&A keys of the second generation: four TAEventConfig records, unused ones with an empty caption.
inline constexpr char kSectionTAEventKeys[] = "ta_event_keys";
// The zones a reader was last sent: ZoneReaderConfig records one after another.
inline constexpr char kSectionZones[] = "zones";
// The interphone option of the Kavio and the Tarvo: one byte, 0 not used or 1 used.
inline constexpr char kSectionInterphoneOption[] = "interphone_option";
// The sections of the first generation's whole-device record.
inline constexpr char kSectionOpMode[] = "devinfo.opmode";
inline constexpr char kSectionNetwork[] = "devinfo.network";
inline constexpr char kSectionNetworkValues[] = "devinfo.network_values";
inline constexpr char kSectionBlock272[] = "devinfo.block272";
inline constexpr char kSectionWiegand[] = "devinfo.wiegand";
inline constexpr char kSectionTA[] = "devinfo.ta";
inline constexpr char kSectionDisplay[] = "devinfo.display";
// The Selka's system record (DeviceSysInfo, 236 bytes).
inline constexpr char kSectionSysInfo[] = "sysinfo";
// The Wiegand interface: the input/output record (first generation and Kavio,
// 276 bytes), the Kavio's Wiegand section (WiegandFormat) and the Lunet
// family's (WiegandConfig).
inline constexpr char kSectionIOConfig[] = "io_config";
inline constexpr char kSectionWiegandFormat[] = "wiegand_format";
inline constexpr char kSectionWiegandConfig[] = "wiegand_config";

// Result codes of the readers.
inline constexpr int kReaderNotFound = -401;    // "Cannot find device"
inline constexpr int kReaderUnreachable = -201; // not connected
inline constexpr int kReaderLocked = -313;      // the reader is locked
inline constexpr int kNoSuchSection = -307;     // the model has no such section

// 0 when the reader exists, is connected and is not locked; otherwise its code.
int CheckReader(uint32_t deviceId);
// The start of a library operation on a reader: counts the call, applies an
// injected delay or failure, checks the reader and, when `models` names any,
// that the reader is of one of them (else kNoSuchSection). 0 or the code to answer.
int BeginReaderCall(const char* operation, uint32_t deviceId, std::initializer_list<uint32_t> models = {});
// The reader's model code, or kReaderNotFound.
int ReaderModel(uint32_t deviceId);
// Whether the model has the section, and its size (0 when it has none).
size_t SectionSize(uint32_t model, const std::string& section);
// Copies the section into `data` (exactly its size): what was last written,
// or the model's defaults. 0 stored, 1 defaults, or a negative code.
int ReadSection(uint32_t deviceId, const std::string& section, void* data, size_t size);
// Stores the section (exactly its size). 0 or a negative code.
int WriteSection(uint32_t deviceId, const std::string& section, const void* data, size_t size);

// Lock state of a reader.
int SetLocked(uint32_t deviceId, bool locked);

// ---- The reader's lock ----
//
// A locked reader answers every operation with kReaderLocked until it is
// unlocked with its lock key (16 bytes; the factory key is 16 zero bytes) or
// with the reply to a challenge it gave.

inline constexpr size_t kLockKeySize = 16;
inline constexpr size_t kChallengeSize = 32;
inline constexpr int kWrongLockKey = -314; // "Wrong password"

// 1 when the reader is locked, 0 when not, or a negative code.
int IsLocked(uint32_t deviceId);
// Locks a connected reader. 0 or a negative code.
int LockReader(uint32_t deviceId);
// Unlocks a connected reader whose lock key is `key`: 0 (also when it was not
// locked), kWrongLockKey, or another negative code.
int UnlockReader(uint32_t deviceId, const uint8_t key[kLockKeySize]);
// Replaces the lock key of a connected, unlocked reader when `oldKey` is its
// key. 0, kWrongLockKey or another negative code.
int ChangeLockKey(uint32_t deviceId, const uint8_t oldKey[kLockKeySize], const uint8_t newKey[kLockKeySize]);
// The reader's lock key, for tests. 0 or a negative code.
int ReadLockKey(uint32_t deviceId, uint8_t key[kLockKeySize]);
// A fresh random challenge of a connected reader (locked or not), kept until
// it is answered. 0 or a negative code.
int IssueChallenge(uint32_t deviceId, uint8_t challenge[kChallengeSize]);
// The reply the maker's service gives for the reader's challenge (outside
// the console; for tests and demonstrations). 0 or a negative code.
int ChallengeReply(uint32_t deviceId, const uint8_t challenge[kChallengeSize], uint8_t reply[kChallengeSize]);
// A reply to the reader's last challenge: when it is right the reader unlocks
// and its lock key returns to the factory key. 0, kWrongLockKey (no challenge
// given or a wrong reply), or another negative code.
int AnswerChallenge(uint32_t deviceId, const uint8_t reply[kChallengeSize]);

// ---- The network the readers sit on ----

inline constexpr char kSectionNetworkInfo[] = "network"; // NetworkInfo (models without the whole-device record)

// A reader as a search meets it: registered or not, with where it sits.
struct NetworkReader {
    uint32_t deviceId;
    uint32_t model;
    uint32_t connType;  // DeviceConnType: 1, 2 LAN; 4 RS485; 8 RS232; 16 USB; 5 Virtual USB
    std::string address; // IP address, or the serial port ("COM3") of a serial reader
    uint32_t port;      // the device's port as its network settings say (LAN)
    uint32_t lineHost;  // the host on whose RS485 line it sits; 0 none
    int slot;           // the slot a module answers with; -1 for a reader
    bool registered;
};
// Every reader on the network that answers (exists and is connected).
std::vector<NetworkReader> NetworkReaders();
// Puts a reader on the RS485 line of a host (a module answers with its slot).
int SetReaderLine(uint32_t deviceId, uint32_t lineHost, int slot = -1);
int SetReaderConnType(uint32_t deviceId, uint32_t connType);

// The reader's network settings (the first record of its network section, 156
// bytes): as last written, or the factory settings around its address. A
// module gives kNoSuchSection. Writing takes a new fixed address at once.
int ReadNetwork(uint32_t deviceId, void* info);
int WriteNetwork(uint32_t deviceId, const void* info);
// The section that holds the model's network settings (null for a module).
const char* NetworkSectionOf(uint32_t model);

// The records beside NetworkInfo in the network section of the readers
// configured one page at a time; a model without a record has no section.
inline constexpr char kSectionNetworkWlan[] = "network.wlan";     // WlanConfig (Kavio, Tarvo, Lunet, Vimra)
inline constexpr char kSectionNetworkSerial[] = "network.serial"; // SerialConfig (the five models)
inline constexpr char kSectionNetworkUsb[] = "network.usb";       // UsbConfig (Kavio, Tarvo, Lunet, Vimra)
inline constexpr char kSectionNetworkSsl[] = "network.ssl";       // SslConfig (Kavio)

// The server's session: the administrator who logged in through it (empty
// before a login), and the address the server sees the console at.
void SetSessionAdmin(const std::string& adminId);
std::string SessionAdmin();
std::string ConsoleAddressSeen();
// Who last changed the server's copy of a reader's network settings.
struct NetworkCopyChange {
    std::string admin;
    std::string address;
};
NetworkCopyChange LastNetworkCopyChange(uint32_t deviceId);

// What a reader tells about itself: its own name, model text and firmware
// where a test gave it some (SetReaderIdentity), else its registration's name
// and model text and its model's firmware.
std::string ReaderMac(uint32_t deviceId);       // "00:1b:2c:xx:xx:xx"
const char* ReaderFirmware(uint32_t model);     // the model's firmware out of the factory
std::string ReaderName(uint32_t deviceId);
std::string ReaderModelText(uint32_t deviceId);
std::string ReaderOwnFirmware(uint32_t deviceId);
// Gives a reader an identity of its own (empty texts: as registered). 0 or kReaderNotFound.
int SetReaderIdentity(uint32_t deviceId, const std::string& name, const std::string& modelText,
                      const std::string& firmware);
std::string ReaderAddress(uint32_t deviceId);

// How far the reader's clock is from this machine's, in seconds. 0 or a
// negative code; the offset reads 0 for an unknown reader.
int SetReaderClockOffset(uint32_t deviceId, int64_t offset);
int64_t ReaderClockOffset(uint32_t deviceId);
// Whether the reader's clock holds a valid time (a reader whose clock was
// never set, or lost its time, answers a negative time until it is set). A
// reader's clock starts valid; setting its time makes it valid again. 0 or a
// negative code; an unknown reader reads false.
int SetReaderClockValid(uint32_t deviceId, bool valid);
bool IsReaderClockValid(uint32_t deviceId);
// Restarts of a reader (resets), for tests.
int ReaderRestarts(uint32_t deviceId);
int RestartReader(uint32_t deviceId);

// Connections the libraries hold open to readers attached to this PC.
void OpenConnection(uint32_t deviceId);
void CloseConnection(uint32_t deviceId);
bool IsConnectionOpen(uint32_t deviceId);
void CloseAllConnections();

// Readers named in a text, "<number>:<model>@<address>" separated by commas
// (an IPv4 address for a LAN reader, "COMn" for a serial one, "usb" or
// "vusb"): the number becomes the low 24 bits of an ID with the devices'
// marker bits. Entries that do not parse are skipped. Answers the readers parsed.
std::vector<NetworkReader> ParseReaderList(std::string_view text);
// Puts the readers that $OSTREL_SIM_READERS names on the network (unregistered)
// when they are not there yet.
void AddReadersFromEnvironment();
// The firmware version a reader reports (1.2 unless set). 0 or kReaderNotFound.
int SetFirmwareVersion(uint32_t deviceId, double version);
int GetFirmwareVersion(uint32_t deviceId, double& version);

// ---- A reader's fingerprint sensor ----
//
// What lies on a reader's sensor is a synthetic finger, named by its seed;
// every scan takes a new impression of it. A reader nobody put a finger on
// sees the finger whose seed is its own device ID.

// Whether readers of the model scan fingers: the models that keep a template format.
bool HasFingerprintSensor(uint32_t model);
// The template format the reader's configuration names (0 the system's own,
// 1 ISO, 2 ANSI 378), or a negative code.
int ReaderTemplateFormat(uint32_t deviceId);
// Puts finger `seed` on the reader's sensor; each placing lies a little
// elsewhere than the last. 0 or a negative code.
int PlaceFinger(uint32_t deviceId, uint32_t seed);
// The reader takes one impression of the finger on its sensor and keeps it as
// its last scan image: width x height grey bytes, rows top to bottom. 0 or a
// negative code.
int ScanFinger(uint32_t deviceId, std::vector<uint8_t>& image, int& width, int& height);
// The reader's last scan image as ScanFinger gave it; -306 when it has scanned none.
int LastScanImage(uint32_t deviceId, std::vector<uint8_t>& image, int& width, int& height);
// The reader calibrates its sensor and counts it. 0, or a negative code
// (-303 for a reader without a fingerprint sensor).
int CalibrateSensor(uint32_t deviceId);
// How many times the reader calibrated its sensor, or a negative code.
int SensorCalibrations(uint32_t deviceId);

// ---- Firmware and factory settings ----
//
// The per-reader step of the runs that reach several readers from the
// library's thread: faults and delays injected under these names apply to
// each reader in turn (deviceId 0: whichever reader comes next).
inline constexpr char kFirmwareStep[] = "UpdateFirmware.reader";
inline constexpr char kFactoryDefaultStep[] = "ExecuteFactoryDefaultToMultipleDevice.reader";

// The firmware a file name carries: its last "V<major>.<minor>[.<patch>]"
// (any case of V) as the text "V2.5.0" and the number 2.5. False when the
// name carries none.
bool FirmwareOfFileName(std::string_view fileName, std::string& text, double& version);
// The reader takes a firmware: from then on it reports `text` and `version`.
// 0 or kReaderNotFound.
int InstallFirmware(uint32_t deviceId, const std::string& text, double version);
// The reader's configuration sections return to its model's defaults (its
// users, lock and firmware stay). 0 or kReaderNotFound.
int ResetReaderToFactory(uint32_t deviceId);

// ---- Saved logs ----

// The section that keeps a reader's saved-log block of a kind (0 to 3), as the
// reader's own bytes; a reader keeps no block of a kind never written.
inline std::string SavedLogSection(int kind)
{
    return "saved_log." + std::to_string(kind);
}

// ---- The events a reader logs itself ----

struct ReaderEvent {
    int32_t time = 0;       // local wall-clock seconds
    uint16_t code = 0;
    uint32_t userId = 0;    // 0: no user
    int32_t imageFlag = 0;  // above 0: the reader keeps a photo of the event
    std::string photo;      // its bytes
    uint16_t taKey = 255;   // the T&A key pressed with it; 255 none
};
// Appends an event to the reader's log. 0 or a negative code.
int AddReaderEvent(uint32_t deviceId, const ReaderEvent& event);
// Empties the reader's log (it gets no first events afterwards). 0 or a negative code.
int ClearReaderEvents(uint32_t deviceId);
// The reader's events with from <= time and (to == 0 or time <= to), oldest
// first. A reader read for the first time has logged a few events of its own
// before: a tamper alarm, an identification and a failed one, and the
// attendance of the users it holds over the last seven days: on each working
// day (Monday to Friday, today left out) an identification with the key
// "Check-In" (key 0) between 08:30 and 09:10 and one with "Check-Out" (key 1)
// between 17:50 and 18:40, the minutes drawn from the reader, the user and the
// day.
std::vector<ReaderEvent> ReaderEvents(uint32_t deviceId, int32_t from, int32_t to);
// The photo the reader keeps of an event (device, time, code and user
// matching); empty when it keeps none.
std::string ReaderEventPhoto(uint32_t deviceId, int32_t time, uint16_t code, uint32_t userId);

} // namespace ostrel::sim

namespace ostrel::sim {

// ---- Events a reader reports ----

// One event as a reader reports it to the server.
struct ReportedEvent {
    uint32_t index = 0;    // its index in the server's event log
    int32_t time = 0;      // local wall-clock seconds of the reader's clock
    uint16_t code = 0;
    uint32_t userId = 0;   // 0 without a user
    uint32_t deviceId = 0;
    int32_t imageFlag = 0; // 1: the server keeps a photo of it
};
// Called for every reported event, on the reporting thread, after the server
// logged it. One listener at a time (the monitoring library's).
using EventListener = void (*)(const ReportedEvent& event, void* context);
void SetEventListener(EventListener listener, void* context);
// A connected, unlocked reader reports an event: the server logs it in its
// event log at the reader's time, and the listener hears of it. The event's
// log index (above 0), or the reader's negative code.
int ReportEvent(uint32_t deviceId, uint16_t code, uint32_t userId, int32_t imageFlag = 0, uint16_t taKey = 255);
// The same at a time of the caller's choosing (local wall-clock seconds).
int ReportEventAt(uint32_t deviceId, uint16_t code, uint32_t userId, int32_t time, int32_t imageFlag = 0,
                  uint16_t taKey = 255);
// Reports one ordinary event (a verification of one of its users, or a door
// event) of a registered, connected reader picked at random: the index, 0
// when no reader can report, or a negative code. A verification carries the
// T&A key "Check-In" (key 0) before noon of the reader's clock and
// "Check-Out" (key 1) from noon on.
int ReportRandomEvent();
// The time between two events of a rate given as text (events a second,
// fractions too, above 0 and at most 1000, as $OSTREL_SIM_EVENTS names it);
// 0 for a text that names no such rate.
std::chrono::nanoseconds ReportingInterval(const char* rate);
// The photos a reader's camera takes, as the reader hands them over: width x
// height, and whether the picture lies sideways (turned a quarter to the
// left; the Vimra's raw picture). Landscape for most models, portrait for
// those with an upright face camera.
struct EventPhotoShape {
    int width;
    int height;
    bool sideways;
};
EventPhotoShape PhotoShapeOfModel(uint32_t model);
// The photo a reader's camera takes of an event at `time` (local wall-clock
// seconds): a JPEG picture of a figure before the reader's own colour, with
// the time and the reader's number (the low 24 bits of its ID) along its foot.
std::string MakeEventPhoto(uint32_t deviceId, uint32_t model, int32_t time);
// When an event's photo reaches the server: with the event (0, as at the
// start), that many milliseconds after it, or never (a negative value).
void SetEventPhotoDelay(int milliseconds);
// A new event's photo: true when it reaches the server now (the caller keeps
// it with the entry); otherwise it comes later (kept here until due) or never.
bool EventPhotoArrivesNow(int64_t logIndex, const std::string& photo);
// Keeps with their entries the photos whose time has come (an entry deleted
// meanwhile takes none). The server's photo reads call it first.
void DeliverDuePhotos();
// Photos on their way are dropped and the delay is 0 again.
void ResetEventPhotos();

// ---- Schedules a reader keeps ----
//
// What the last timezone and holiday transfers wrote to a reader, as the
// records' own bytes: for each timezone its TimezoneBasicInfo followed by its
// nine TimecodeInfo rows; for each holiday set its HolidayBasicInfo, an i32
// count and that many HolidayDataInfo. The per-reader step of each transfer
// takes faults and delays under these names.
inline constexpr char kSectionTimezones[] = "schedule.timezones";
inline constexpr char kSectionHolidays[] = "schedule.holidays";
inline constexpr char kTimezoneTransferStep[] = "UpdateTimecodeInfoToDevice.reader";
inline constexpr char kHolidayTransferStep[] = "UpdateHolidayToDevice.reader";

} // namespace ostrel::sim

#pragma once

// The settings file "VARNEK_vql.ini" beside the executable: sections in
// brackets and key=value lines, every value a text, key names without regard
// to case. Each call opens and closes the file, so another program (or another
// console) may edit it between calls.

#include <cstdint>
#include <map>
#include <string>

// Sections and keys of the settings file.
namespace ini {
inline constexpr char kFileName[] = "VARNEK_vql.ini";
inline constexpr char kServerIP[] = "ServerIP";           // IP, Port
inline constexpr char kEventView[] = "EventView";         // User
inline constexpr char kDefaultACGroup[] = "DefaultACGroup"; // Index
inline constexpr char kOption[] = "Option";               // SyncTime, LockDevice, TransferMode, ACTransferMode, TAFormatDisplayDays
inline constexpr char kEventSpecialUser[] = "EventSpecialUser"; // show, detail
inline constexpr char kFP[] = "FP";                       // EnrollDevice, AdvancedEnroll
inline constexpr char kLocalReader[] = "LocalReader";     // Count, Reader1 ... ReaderN
inline constexpr char kDeviceTime[] = "DeviceTime";       // "<device ID>" = device clock
inline constexpr char kEventProfile[] = "EventProfile";   // ShowMode, Index
inline constexpr char kSecurity[] = "Security";           // PasswordSalt, DefaultKeyA, DefaultKeyB (never written by the console)
inline constexpr int kDefaultServerPort = 1480;
} // namespace ini

// Full path of the settings file: the executable folder and the file name.
std::string GetIniFilePath();

// The value of the key (at most 259 bytes of UTF-8, never a character cut in
// two; blanks and one pair of enclosing quotes removed); empty when the key,
// the section or the file is missing.
std::string ReadIniString(const char* section, const char* key);
// Writes the value; a null key deletes the whole section, a null value deletes
// the key. False when the file cannot be written.
bool WriteIniString(const char* value, const char* section, const char* key);
// The integer of a text as the settings file reads numbers: leading blanks, a
// sign and decimal digits; anything else reads as 0. Values beyond 32 bits
// keep their low 32 bits, so "2147483648" and "-2147483648" are the same.
int IniTextToInt(const std::string& text);

// The [LocalReader] list as one read of the settings file: Count and the
// slots 1..Count that the file holds (slot number -> value). A slot the file
// lacks holds 0, a free slot; an absurd Count costs nothing.
struct LocalReaderSlots {
    int count = 0;
    std::map<int, int> slots;
};
LocalReaderSlots ReadLocalReaderSlots();
// The first slot in 1..Count that holds `value` (a slot the file lacks holds
// 0), or 0 when none does.
int FirstLocalReaderSlot(const LocalReaderSlots& list, int value);

// The [LocalReader] list of the readers attached to this PC. Adding a listed
// reader changes nothing; a free slot ("-1") is reused before the list grows.
// IDs are written as signed decimal ("%d"): 2147483648 is "-2147483648".
void AddLocalReader(uint32_t nDeviceID);
// Frees the first slot that holds the reader ("-1"); Count never shrinks.
void RemoveLocalReader(uint32_t nDeviceID);

// What the start-up reader finds, every missing key written back with its default.
struct IniSettings {
    int nEventViewUser = 1;      // [EventView] User: days of user events shown (1, 3 or 7)
    int nDefaultACGroup = 254;   // [DefaultACGroup] Index: 254 "Full Access", 253 "No Access"
    int nSyncTime = 0;           // [Option] SyncTime
    int nLockDevice = 0;         // [Option] LockDevice
    int nTransferMode = 0;       // [Option] TransferMode
    int nACTransferMode = 0;     // [Option] ACTransferMode
    bool bEventSpecialUserShow = false;   // [EventSpecialUser] show == "1"
    bool bEventSpecialUserDetail = false; // [EventSpecialUser] detail == "1"
    int nTAFormatDisplayDays = 0; // [Option] TAFormatDisplayDays
    int nEnrollDevice = 0;       // [FP] EnrollDevice
    int nAdvancedEnroll = 1;     // [FP] AdvancedEnroll
};
// Reads the keys in the order above; a key whose text is empty gets its
// default written back and used. When the file cannot be written the
// defaults still hold for this run.
IniSettings LoadIniSettings();

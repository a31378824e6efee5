// What a simulated reader does with a firmware it is sent and with a return
// to its factory settings.

#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace ostrel::sim {
namespace {

// The digits at `at` (at most six, none beyond the text); their count.
size_t Digits(std::string_view text, size_t at)
{
    size_t n = 0;
    // At most six digits count, so in "V1.1234567" the minor number is read as 123456 and the 7 is
    // left out. The cast matters because isdigit is undefined for a negative char.
    while (at + n < text.size() && n < 6 && std::isdigit(static_cast<unsigned char>(text[at + n])))
        ++n;
    return n;
}

bool Known(SQLite::Database& db, uint32_t deviceId)
{
    SQLite::Statement known(db, "SELECT 1 FROM sim_reader_state WHERE device_id = ?");
    known.bind(1, static_cast<int64_t>(deviceId));
    return known.executeStep();
}

} // namespace

// Scans the whole name and lets the last match win. In "Kavio_V2.4.1.bin" the V at index 6 gives
// text "V2.4.1" and version 2.4. Without a match the result is false and both outputs keep their
// old values.
bool FirmwareOfFileName(std::string_view fileName, std::string& text, double& version)
{
    bool found = false;
    for (size_t i = 0; i < fileName.size(); ++i) {
        if (fileName[i] != 'V' && fileName[i] != 'v')
            continue;
        const size_t major = Digits(fileName, i + 1);
        if (major == 0 || i + 1 + major >= fileName.size() || fileName[i + 1 + major] != '.')
            continue;
        const size_t minorAt = i + 2 + major;
        const size_t minor = Digits(fileName, minorAt);
        if (minor == 0)
            continue;
        size_t end = minorAt + minor;
        // The third number is optional: in "V2.4.bin" no digit follows the second dot, so the text
        // ends at "V2.4".
        if (end + 1 < fileName.size() && fileName[end] == '.') {
            if (const size_t patch = Digits(fileName, end + 1))
                end += 1 + patch;
        }
        text = "V" + std::string(fileName.substr(i + 1, end - i - 1));
        // Only the first two numbers enter the double, so "V1.10" and "V1.1" both give 1.1 and
        // only the text tells them apart.
        version = std::strtod(std::string(fileName.substr(i + 1, minorAt + minor - i - 1)).c_str(), nullptr);
        found = true;
        // The loop's own increment then continues at `end`, just behind the match.
        i = end - 1;
    }
    return found;
}

int InstallFirmware(uint32_t deviceId, const std::string& text, double version)
{
    return store::WithWriteTx([&](SQLite::Database& db) {
        // Checked first because the insert below would otherwise make an identity row for a reader
        // without state.
        if (!Known(db, deviceId))
            return kReaderNotFound;
        SQLite::Statement state(db, "UPDATE sim_reader_state SET firmware_version = ? WHERE device_id = ?");
        state.bind(1, version);
        state.bind(2, static_cast<int64_t>(deviceId));
        state.exec();
        SQLite::Statement identity(db, "INSERT INTO sim_reader_identity(device_id, firmware) VALUES (?, ?)"
                                       " ON CONFLICT(device_id) DO UPDATE SET firmware = excluded.firmware");
        identity.bind(1, static_cast<int64_t>(deviceId));
        identity.bind(2, text);
        identity.exec();
        return 0;
    });
}

int ResetReaderToFactory(uint32_t deviceId)
{
    return store::WithWriteTx([&](SQLite::Database& db) {
        if (!Known(db, deviceId))
            return kReaderNotFound;
        // No defaults are written here: with its rows gone, ReadSection fills each section from
        // the model's rule again. Lock row, users and firmware are not touched.
        SQLite::Statement remove(db, "DELETE FROM sim_reader_section WHERE device_id = ?");
        remove.bind(1, static_cast<int64_t>(deviceId));
        remove.exec();
        return 0;
    });
}

} // namespace ostrel::sim

// The server connection and the options the server keeps.
//
// The embedded server: an address of this machine, at any port, opens the
// local store and answers as the server. Any other address does not connect.

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "app/records/ops/BastionOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

using namespace ostrel::store;

namespace {

// Compares text and resolves nothing, so this machine's own host name does not count. The address
// must not be null; ConnectToServer tests that first.
bool IsThisMachine(const char* szAddress)
{
    return std::strcmp(szAddress, "127.0.0.1") == 0 || std::strcmp(szAddress, "::1") == 0 ||
           strcasecmp(szAddress, "localhost") == 0;
}

void AppendOption(CObLinkedList& list, int32_t type, const std::string& value)
{
    AdminOptionInfo option{};
    option.nType = type;
    // The zeroed record and a copy of at most size - 1 bytes keep the value terminated; longer
    // text is cut.
    std::strncpy(option.szValue, value.c_str(), sizeof option.szValue - 1);
    AddRecordCopy(list, option);
}

// A server option as a record of `type`, when the server has it.
int SelectVersionOption(CObLinkedList* pOptions, const char* name, int32_t type)
{
    // SelectAdminOption calls this from inside its own WithDb, so WithDb has to allow nesting on
    // one thread.
    return WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT value FROM server_option WHERE name = ?");
        query.bind(1, name);
        int count = 0;
        if (query.executeStep()) {
            AppendOption(*pOptions, type, query.getColumn(0).getString());
            ++count;
        }
        return count;
    });
}

} // namespace

// Returns 1 when the store holds an administrator account, 0 when it holds none, and a negative
// code on failure.
OSTREL_EXPORT int ConnectToServer(const char* szAddress, int nPort)
{
    (void)nPort; // the embedded server answers on every port
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    if (!szAddress || !IsThisMachine(szAddress)) {
        // A new attempt drops the connection that was there.
        Store::Close();
        return kNotConnected;
    }
    const std::string path = DefaultStorePath();
    // Connecting again to the same path keeps the store that is open.
    if (!Store::IsOpen() || Store::Path() != path) {
        if (int result = Store::Open(path); result < 0)
            return result;
    }
    return WithDb([](SQLite::Database& db) {
        return db.execAndGet("SELECT EXISTS (SELECT 1 FROM admin_account)").getInt() ? 1 : 0;
    });
}

OSTREL_EXPORT int DisconnectFromServer()
{
    // The result is not acted on here: the store is closed and 0 returned whatever Intercept
    // gives.
    ostrel::sim::Intercept(__func__, 0);
    Store::Close();
    return 0;
}

OSTREL_EXPORT int GetServerConnectionDetail(char* szText, int nSize)
{
    if (!szText || nSize <= 0)
        return kInvalidParam;
    const std::string detail = Store::Problem();
    size_t n = std::min(detail.size(), static_cast<size_t>(nSize - 1));
    // Steps back while the first byte left out is a UTF-8 continuation byte, so no character is
    // split. For the bytes 61 C3 A9 and nSize 3, n starts at 2, A9 moves it to 1, C3 stops it, and
    // the text is the single letter a.
    while (n > 0 && n < detail.size() && (static_cast<unsigned char>(detail[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(szText, detail.data(), n);
    szText[n] = '\0';
    return static_cast<int>(n);
}

OSTREL_EXPORT int SelectAdminOption(CObLinkedList* pOptions)
{
    if (!pOptions)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT option_type, value FROM admin_option ORDER BY option_type");
        int count = 0;
        while (query.executeStep()) {
            AppendOption(*pOptions, query.getColumn(0).getInt(), query.getColumn(1).getString());
            ++count;
        }
        // The database version follows the stored options as one more record. The total is count +
        // 1, or count alone when the server has no such row.
        int version = SelectVersionOption(pOptions, "ServerDBVersion", ADMIN_OPTION_SERVER_DB_VERSION);
        return version < 0 ? version : count + version;
    });
}

OSTREL_EXPORT int SelectServerAppOption(CObLinkedList* pOptions)
{
    if (!pOptions)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return SelectVersionOption(pOptions, "ServerVersion", SERVER_OPTION_SERVER_VERSION);
}

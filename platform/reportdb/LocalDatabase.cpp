/*
 * Runs SQL text on one SQLite connection and copies the resulting rows into memory. Open has to
 * succeed before Execute or OpenRecordset can run anything; both pass their text through Prepare,
 * which leaves the one-statement check to PrepareOne and then binds the values. A record set holds
 * copies of its rows, so it can be read after its statement is finalized. Open, Execute,
 * OpenRecordset and CloseRecordset each leave their outcome in the shared message buffer, so a
 * caller must read it before the next call replaces it.
 */
#include "platform/reportdb/LocalDatabase.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <type_traits>

#include <sqlite3.h>

namespace {

constexpr uint32_t kInvalidPointer = 0x80004003u; // no connection to run the statement on
// SetSqliteError reports under this one code, so the description is what tells its errors apart.
constexpr uint32_t kUnspecifiedError = 0x80004005u;

constexpr const char* kSuccess = "Success";
constexpr const char* kInvalidConnection = "Invalid Connection";
constexpr const char* kSource = "VARNEK_vql";

// The report table, filled before each printed report.
constexpr const char* kCreateReportTable =
    "CREATE TABLE IF NOT EXISTS tb_report ("
    " sDateTime TEXT, sUserID INTEGER, sName TEXT,"
    " sField1 TEXT, sField2 TEXT, sField3 TEXT, sField4 TEXT, sField5 TEXT, sField6 TEXT, sField7 TEXT,"
    " sField8 TEXT, sField9 TEXT, sField10 TEXT, sField11 TEXT, sField12 TEXT, sField13 TEXT, sField14 TEXT)";

// Text made only of blanks comes back empty, because begin then meets end.
std::string Trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    // The cast matters: isspace is undefined for a negative char, which a byte of a UTF-8 path can
    // be.
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

} // namespace

// Walks the pairs from left to right and returns the first value whose key matches, ignoring case.
// For "Provider=X;Data Source=r.db;" the first round reads key "Provider" and value "X", finds the
// ';' at 10 and goes on from 11, where the key matches and "r.db" is returned.
std::string CLocalDatabase::DataSourceOf(const std::string& connection)
{
    size_t pos = 0;
    while (pos < connection.size()) {
        size_t eq = connection.find('=', pos);
        if (eq == std::string::npos)
            break;
        std::string key = Trim(connection.substr(pos, eq - pos));
        size_t valueStart = eq + 1;
        while (valueStart < connection.size() && connection[valueStart] == ' ')
            ++valueStart;
        std::string value;
        size_t next;
        if (valueStart < connection.size() && connection[valueStart] == '"') {
            // Quoted: up to the lone closing quote; "" stands for one '"'.
            size_t at = valueStart + 1;
            // Each round copies the text up to the next quote. With "a""b" it copies a, sees a
            // doubled quote and adds one, then copies b and stops at the lone quote, which gives
            // a"b. A quote that is not closed makes the whole result empty, which Open reports as
            // a missing Data Source.
            for (;;) {
                const size_t quote = connection.find('"', at);
                if (quote == std::string::npos)
                    return {};
                value.append(connection, at, quote - at);
                if (quote + 1 < connection.size() && connection[quote + 1] == '"') {
                    value += '"';
                    at = quote + 2;
                    continue;
                }
                // The search starts at the closing quote, so a ';' inside the quoted value does
                // not end the pair.
                next = connection.find(';', quote);
                break;
            }
        } else {
            next = connection.find(';', valueStart);
            value = Trim(connection.substr(valueStart, next == std::string::npos ? std::string::npos : next - valueStart));
        }
        if (strcasecmp(key.c_str(), "Data Source") == 0)
            return value;
        if (next == std::string::npos)
            break;
        pos = next + 1;
    }
    return {};
}

namespace {

DbValue ColumnValue(sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return static_cast<int64_t>(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, column);
    case SQLITE_NULL:
        return nullptr;
    // Text and blobs both end up as a byte string. The blob call comes before the size call, as
    // SQLite advises, so that the size belongs to the bytes just fetched. SQLite gives a null
    // pointer for a zero-length blob, hence the empty string.
    default: {
        const void* bytes = sqlite3_column_blob(statement, column);
        int size = sqlite3_column_bytes(statement, column);
        return bytes ? std::string(static_cast<const char*>(bytes), size) : std::string();
    }
    }
}

// Finalizes on every way out of the calling function. Errors are read with sqlite3_errmsg before
// the return, thus before this destructor makes another SQLite call.
struct Finalizer {
    sqlite3_stmt* statement;
    ~Finalizer() { sqlite3_finalize(statement); }
};

} // namespace

DbValue CRecordset::GetValue(size_t index) const
{
    // After the last row, or in a set without rows, m_nRow equals the row count, so this test has
    // to come before the row is indexed.
    if (IsEOF() || index >= m_fields.size())
        return nullptr;
    return m_rows[m_nRow][index];
}

DbValue CRecordset::GetValue(const std::string& field) const
{
    // When a query returns two columns of the same name, the leftmost one wins; the other can be
    // reached only by index.
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (strcasecmp(m_fields[i].c_str(), field.c_str()) == 0)
            return GetValue(i);
    return nullptr;
}

std::string CRecordset::GetString(const std::string& field) const
{
    DbValue value = GetValue(field);
    if (auto* text = std::get_if<std::string>(&value))
        return *text;
    if (auto* number = std::get_if<int64_t>(&value))
        return std::to_string(*number);
    if (auto* real = std::get_if<double>(&value)) {
        char buffer[32];
        // Fifteen significant digits hide binary rounding: 0.1 gives "0.1" and 2.0 gives "2". The
        // longest result, with sign, point and exponent, fits the 32 bytes.
        std::snprintf(buffer, sizeof buffer, "%.15g", *real);
        return buffer;
    }
    return {};
}

int64_t CRecordset::GetInt(const std::string& field) const
{
    DbValue value = GetValue(field);
    if (auto* number = std::get_if<int64_t>(&value))
        return *number;
    if (auto* real = std::get_if<double>(&value))
        return static_cast<int64_t>(*real);
    // Reading stops at the first character that is not a digit, so "12 doors" gives 12 and "doors"
    // gives 0.
    if (auto* text = std::get_if<std::string>(&value))
        return std::strtoll(text->c_str(), nullptr, 10);
    return 0;
}

CLocalDatabase::CLocalDatabase()
{
    // The buffer has no initializer in the class, so this gives GetMessage a terminated text
    // before the first call.
    SetMessage("NULL POINTER");
}

CLocalDatabase::~CLocalDatabase()
{
    Close();
}

std::string CLocalDatabase::ConnectionString(const std::string& path)
{
    // A path that holds ';' or '"' or starts or ends with a blank goes in
    // double quotes, each '"' in it doubled.
    const bool quote = path.find_first_of(";\"") != std::string::npos ||
                       (!path.empty() && (std::isspace(static_cast<unsigned char>(path.front())) ||
                                          std::isspace(static_cast<unsigned char>(path.back()))));
    if (!quote)
        return "Data Source=" + path + ";";
    // DataSourceOf undoes this quoting: the path a;b is written as Data Source="a;b"; and read
    // back as a;b.
    std::string quoted;
    for (char c : path)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return "Data Source=\"" + quoted + "\";";
}

void CLocalDatabase::Close()
{
    if (m_pConnection) {
        sqlite3_close_v2(m_pConnection);
        // Clearing the pointer makes a second Close harmless, such as the destructor's after an
        // explicit one, and lets IsOpen answer false.
        m_pConnection = nullptr;
    }
}

void CLocalDatabase::SetMessage(const char* text)
{
    // Text longer than the 500-byte buffer is cut and still terminated. Going through "%s" keeps a
    // '%' in the text from being taken as a format.
    std::snprintf(m_szMessage, sizeof m_szMessage, "%s", text);
}

void CLocalDatabase::SetError(uint32_t code, const char* meaning, const char* source, const char* description)
{
    std::snprintf(m_szMessage, sizeof m_szMessage, "Error:\nCode = %08lx\nCode meaning = %s\nSource = %s\nDescription = %s",
                  static_cast<unsigned long>(code), meaning, source, description);
}

void CLocalDatabase::SetSqliteError(const char* description)
{
    SetError(kUnspecifiedError, "Unspecified error", kSource, description);
}

bool CLocalDatabase::Open(const std::string& connection)
{
    // The old connection goes first, so a failed Open leaves none rather than the previous one.
    Close();
    std::string path = DataSourceOf(connection);
    if (path.empty()) {
        SetSqliteError("The connection string names no Data Source.");
        return false;
    }
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new, empty database.
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        // A statement that meets another connection's lock retries for up to 5000 ms before it
        // fails as busy.
        sqlite3_busy_timeout(db, 5000);
        // Reading the schema proves the file is a database; then the report table.
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db, kCreateReportTable, nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. Its message must be copied
        // before the close below, and the handle still has to be closed; closing a null one does
        // nothing.
        SetSqliteError(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        return false;
    }
    // The member is set only after each step has succeeded, so IsOpen never reports a half-opened
    // database.
    m_pConnection = db;
    SetMessage(kSuccess);
    return true;
}

sqlite3_stmt* CLocalDatabase::PrepareOne(sqlite3* db, const std::string& sql, std::string& error)
{
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement, &tail) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return nullptr;
    }
    // Empty text or a lone comment compiles without an error but yields no statement.
    if (!statement) {
        error = "The command text holds no statement.";
        return nullptr;
    }
    // Whatever follows the first statement may only be blanks, ';' or comments.
    const char* end = sql.c_str() + sql.size();
    // Compiles the rest piece by piece. For "SELECT 1; -- note" the rest yields no statement and
    // is accepted; for "SELECT 1; SELECT 2" it yields one and the whole text is refused. A rest
    // that does not compile is refused with the same message.
    while (tail && tail < end) {
        sqlite3_stmt* extra = nullptr;
        const char* next = nullptr;
        int rc = sqlite3_prepare_v2(db, tail, static_cast<int>(end - tail), &extra, &next);
        sqlite3_finalize(extra);
        if (rc != SQLITE_OK || extra) {
            sqlite3_finalize(statement);
            error = "The command text holds more than one statement.";
            return nullptr;
        }
        // Without progress the loop would compile the same tail for ever.
        if (next == tail)
            break;
        tail = next;
    }
    return statement;
}

// Needs an open connection, which both callers check first. The caller owns the statement returned
// and must finalize it.
sqlite3_stmt* CLocalDatabase::Prepare(const std::string& sql, const std::vector<DbValue>& params)
{
    std::string error;
    sqlite3_stmt* statement = PrepareOne(m_pConnection, sql, error);
    if (!statement) {
        SetSqliteError(error.c_str());
        return nullptr;
    }
    // SQLite would treat an unbound parameter as NULL without complaint, so a wrong count is
    // refused before anything runs.
    if (sqlite3_bind_parameter_count(statement) != static_cast<int>(params.size())) {
        char text[96];
        std::snprintf(text, sizeof text, "The statement takes %d parameters, %zu given.",
                      sqlite3_bind_parameter_count(statement), params.size());
        sqlite3_finalize(statement);
        SetSqliteError(text);
        return nullptr;
    }
    for (size_t i = 0; i < params.size(); ++i) {
        // SQLite numbers parameters from 1, the vector from 0.
        int index = static_cast<int>(i) + 1;
        int rc = std::visit(
            [&](const auto& value) -> int {
                using T = std::decay_t<decltype(value)>;
                // The branch is picked at compile time for each type DbValue can hold; the last
                // one takes strings. SQLITE_TRANSIENT has SQLite copy the text, so the statement
                // does not depend on the caller's vector.
                if constexpr (std::is_same_v<T, std::nullptr_t>)
                    return sqlite3_bind_null(statement, index);
                else if constexpr (std::is_same_v<T, int64_t>)
                    return sqlite3_bind_int64(statement, index, value);
                else if constexpr (std::is_same_v<T, double>)
                    return sqlite3_bind_double(statement, index, value);
                else
                    return sqlite3_bind_text(statement, index, value.data(), static_cast<int>(value.size()),
                                             SQLITE_TRANSIENT);
            },
            params[i]);
        if (rc != SQLITE_OK) {
            SetSqliteError(sqlite3_errmsg(m_pConnection));
            sqlite3_finalize(statement);
            return nullptr;
        }
    }
    return statement;
}

bool CLocalDatabase::Execute(const std::string& sql, std::initializer_list<DbValue> params)
{
    return Execute(sql, std::vector<DbValue>(params));
}

bool CLocalDatabase::Execute(const std::string& sql, const std::vector<DbValue>& params)
{
    if (!m_pConnection) {
        SetError(kInvalidPointer, "Invalid pointer", "", "");
        return false;
    }
    sqlite3_stmt* statement = Prepare(sql, params);
    if (!statement)
        return false;
    Finalizer finalizer{statement};
    int rc;
    // Stepping goes on past returned rows because a command is complete only at SQLITE_DONE.
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        // Rows a command returns are dropped.
    }
    if (rc != SQLITE_DONE) {
        SetSqliteError(sqlite3_errmsg(m_pConnection));
        return false;
    }
    SetMessage(kSuccess);
    return true;
}

bool CLocalDatabase::OpenRecordset(const std::string& sql, CRecordsetPtr& recordset,
                                   std::initializer_list<DbValue> params)
{
    return OpenRecordset(sql, recordset, std::vector<DbValue>(params));
}

bool CLocalDatabase::OpenRecordset(const std::string& sql, CRecordsetPtr& recordset, const std::vector<DbValue>& params)
{
    if (!m_pConnection) {
        // Emptying the reference keeps the caller from reading an earlier query's rows as this
        // one's answer.
        recordset.reset();
        SetMessage(kInvalidConnection);
        return false;
    }
    sqlite3_stmt* statement = Prepare(sql, params);
    if (!statement)
        return false;
    Finalizer finalizer{statement};
    // Rows gather in a local set and replace the caller's only after the last step succeeded. If
    // preparing or stepping fails, the caller still holds its previous set, so the return value
    // decides whether the rows are new.
    auto rows = std::make_unique<CRecordset>();
    int columns = sqlite3_column_count(statement);
    for (int i = 0; i < columns; ++i) {
        const char* name = sqlite3_column_name(statement, i);
        rows->m_fields.emplace_back(name ? name : "");
    }
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        std::vector<DbValue> row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row.push_back(ColumnValue(statement, i));
        rows->m_rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        SetSqliteError(sqlite3_errmsg(m_pConnection));
        return false;
    }
    recordset = std::move(rows);
    SetMessage(kSuccess);
    return true;
}

bool CLocalDatabase::CloseRecordset(CRecordsetPtr& recordset)
{
    // The connection is checked before the set, so without one the set stays with the caller.
    if (!m_pConnection) {
        SetMessage(kInvalidConnection);
        return false;
    }
    if (!recordset) {
        SetError(kInvalidPointer, "Invalid pointer", "", "");
        return false;
    }
    recordset.reset();
    SetMessage(kSuccess);
    return true;
}

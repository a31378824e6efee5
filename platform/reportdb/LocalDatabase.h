#pragma once

// The local report database "VARNEK_vql.mdb": the table tb_report is refilled
// before each printed report and the report templates read it back.
//
// CLocalDatabase is the thin wrapper around its one connection: open, run one
// statement, open and close a record set, and keep the text of the last
// outcome ("Success", "Invalid Connection" or an error text) for display.
// Values always travel as bound parameters, never inside the statement text,
// and a text holding more than one statement is refused.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;

// A value bound to a statement's "?" parameter or read from a column.
using DbValue = std::variant<std::nullptr_t, int64_t, double, std::string>;

// A snapshot of a query's rows (a static cursor): rows are read when the set
// opens and the set then moves over them.
class CRecordset {
public:
    bool IsEOF() const { return m_nRow >= m_rows.size(); }
    void MoveFirst() { m_nRow = 0; }
    void MoveNext()
    {
        if (!IsEOF())
            ++m_nRow;
    }
    size_t GetRecordCount() const { return m_rows.size(); }
    size_t GetFieldCount() const { return m_fields.size(); }
    const std::string& GetFieldName(size_t index) const { return m_fields.at(index); }

    // The current row's value by column index or name (case-insensitive);
    // null when there is no current row or no such column.
    DbValue GetValue(size_t index) const;
    DbValue GetValue(const std::string& field) const;
    // The value as text ("" for null) or as a number (0 for null or non-numeric text).
    std::string GetString(const std::string& field) const;
    int64_t GetInt(const std::string& field) const;

private:
    friend class CLocalDatabase;
    std::vector<std::string> m_fields;
    std::vector<std::vector<DbValue>> m_rows;
    size_t m_nRow = 0;
};

using CRecordsetPtr = std::unique_ptr<CRecordset>;

class CLocalDatabase {
public:
    CLocalDatabase();
    ~CLocalDatabase();
    CLocalDatabase(const CLocalDatabase&) = delete;
    CLocalDatabase& operator=(const CLocalDatabase&) = delete;

    // Opens the database file that the connection string's "Data Source" names
    // ("Data Source=/path/VARNEK_vql.mdb;"). The file must exist and be a
    // database; the report table is made when it is missing. False: the error
    // text, no connection.
    bool Open(const std::string& connection);
    void Close();
    bool IsOpen() const { return m_pConnection != nullptr; }

    // Runs one statement with its parameters bound in order.
    bool Execute(const std::string& sql, std::initializer_list<DbValue> params = {});
    bool Execute(const std::string& sql, const std::vector<DbValue>& params);

    // Runs one query and hands its rows to `recordset` (whatever it held before
    // is released). Without a connection: "Invalid Connection", the reference
    // emptied, false.
    bool OpenRecordset(const std::string& sql, CRecordsetPtr& recordset, std::initializer_list<DbValue> params = {});
    bool OpenRecordset(const std::string& sql, CRecordsetPtr& recordset, const std::vector<DbValue>& params);
    // Closes the set. Without a connection: "Invalid Connection", false.
    bool CloseRecordset(CRecordsetPtr& recordset);

    // The outcome of the last call.
    const char* GetMessage() const { return m_szMessage; }

    // The connection string for a database file (its path in double quotes,
    // each '"' doubled, when it holds a ';' or '"' or starts or ends with a
    // blank).
    static std::string ConnectionString(const std::string& path);
    // The "Data Source" of a "key=value;key=value" connection string; a value
    // may be written in double quotes ("" for a '"' in it). Empty when none.
    static std::string DataSourceOf(const std::string& connection);
    // Prepares the one statement of `sql` on `db`; null with the reason in
    // `error` when the text holds none, more than one, or an SQL error.
    static struct sqlite3_stmt* PrepareOne(struct sqlite3* db, const std::string& sql, std::string& error);

private:
    // Error text in the wrapper's fixed layout.
    void SetError(uint32_t code, const char* meaning, const char* source, const char* description);
    void SetSqliteError(const char* description);
    void SetMessage(const char* text);
    // Prepares exactly one statement and binds the parameters; null after an error.
    struct sqlite3_stmt* Prepare(const std::string& sql, const std::vector<DbValue>& params);

    sqlite3* m_pConnection = nullptr;
    char m_szMessage[500];
};

// Administrator e-mail entries of the alarm e-mail.
//
// The SMTP password is needed to send mail, so it cannot be kept as a digest:
// it is kept enciphered (MailSecret.h) and never read back to the console.
// The tools library logs in with it when it sends a stored entry's mail.

#include <cstring>
#include <string>
#include <vector>

#include <openssl/crypto.h>

#include "app/records/RecordText.h"
#include "app/records/ops/RosterOps.h"
#include "platform/managers/roster/MailSecret.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace {

using namespace ostrel::mailsecret;

// Entries read and not handed over yet; what is left goes with the object.
struct ReadEntries {
    std::vector<AdminEmailInfo*> items;
    ReadEntries() = default;
    ReadEntries(const ReadEntries&) = delete;
    ReadEntries& operator=(const ReadEntries&) = delete;
    ~ReadEntries()
    {
        for (AdminEmailInfo* entry : items) {
            OPENSSL_cleanse(entry->szSmtpPassword, sizeof entry->szSmtpPassword);
            FreeRecord(entry);
        }
    }
};

template <size_t N>
bool Terminated(const char (&field)[N])
{
    return RecordTextOf(field).size() < N;
}

bool Valid(const AdminEmailInfo& entry)
{
    return Terminated(entry.szSmtpServer) && Terminated(entry.szSmtpPort) && Terminated(entry.szSmtpID) &&
           Terminated(entry.szSmtpPassword) && Terminated(entry.szSender) && Terminated(entry.szRecipient) &&
           entry.nSecurityType >= 0 && entry.nSecurityType <= 2;
}

void Bind(SQLite::Statement& statement, const AdminEmailInfo& entry, const std::vector<unsigned char>& password)
{
    statement.bind(1, std::string(RecordTextOf(entry.szSmtpServer)));
    statement.bind(2, std::string(RecordTextOf(entry.szSmtpPort)));
    statement.bind(3, std::string(RecordTextOf(entry.szSmtpID)));
    if (password.empty())
        statement.bind(4);
    else
        statement.bind(4, password.data(), static_cast<int>(password.size()));
    statement.bind(5, std::string(RecordTextOf(entry.szSender)));
    statement.bind(6, std::string(RecordTextOf(entry.szRecipient)));
    statement.bind(7, entry.nSecurityType);
}

// The enciphered password: 0, or the code of why it could not be enciphered.
int EncipherPassword(const AdminEmailInfo& entry, std::vector<unsigned char>& password)
{
    const std::string_view text = RecordTextOf(entry.szSmtpPassword);
    password.clear();
    if (text.empty())
        return 0;
    bool keyUnusable = false;
    password = Encipher(text, keyUnusable);
    if (password.empty())
        return keyUnusable ? kMailKeyUnusable : ostrel::store::kDbError;
    return 0;
}

// Stores an entry with one statement of `sql` whose first seven parameters
// are the entry's fields, the password enciphered; the entry's checks and the
// failure hook of `operation` come first. `finish` binds what else the
// statement takes, runs it and gives the result.
template <typename Finish>
int WriteEntry(const char* operation, AdminEmailInfo* pEntry, const char* sql, Finish finish)
{
    if (!pEntry || !Valid(*pEntry))
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(operation, 0))
        return injected;
    return ostrel::store::WithWriteTx([&](SQLite::Database& db) {
        std::vector<unsigned char> password;
        if (const int failed = EncipherPassword(*pEntry, password))
            return failed;
        SQLite::Statement statement(db, sql);
        Bind(statement, *pEntry, password);
        return finish(db, statement);
    });
}

} // namespace

OSTREL_EXPORT int SelectAdminEmailInfo(int /*nReserved*/, CObLinkedList* pList)
{
    if (!pList)
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return ostrel::store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT email_id, smtp_server, smtp_port, smtp_id, smtp_password, sender,"
                                    " recipient, security_type FROM admin_email ORDER BY email_id");
        int count = 0;
        bool withPassword = false;
        ReadEntries read;
        while (query.executeStep()) {
            AdminEmailInfo* entry = NewRecord<AdminEmailInfo>();
            if (!entry)
                return ostrel::store::kDbError;
            read.items.push_back(entry);
            entry->nID = query.getColumn(0).getInt();
            CopyRecordText(entry->szSmtpServer, query.getColumn(1).getString());
            CopyRecordText(entry->szSmtpPort, query.getColumn(2).getString());
            CopyRecordText(entry->szSmtpID, query.getColumn(3).getString());
            // The password stays in the store: the entry comes without it.
            withPassword = withPassword || query.getColumn(4).getBytes() > 0;
            CopyRecordText(entry->szSender, query.getColumn(5).getString());
            CopyRecordText(entry->szRecipient, query.getColumn(6).getString());
            entry->nSecurityType = query.getColumn(7).getInt();
            ++count;
        }
        // Stored passwords that the mail key no longer opens are said now,
        // before anyone relies on them.
        if (withPassword && CheckMailKey() != KeyRead::Ok)
            return kMailKeyUnusable;
        while (!read.items.empty()) {
            if (!pList->AddTail(read.items.front()))
                return ostrel::store::kDbError;
            read.items.erase(read.items.begin());
        }
        return count;
    });
}

OSTREL_EXPORT int InsertAdminEmailInfo(AdminEmailInfo* pEntry)
{
    return WriteEntry(__func__, pEntry,
                      "INSERT INTO admin_email(smtp_server, smtp_port, smtp_id, smtp_password,"
                      " sender, recipient, security_type) VALUES (?, ?, ?, ?, ?, ?, ?)",
                      [&](SQLite::Database& db, SQLite::Statement& insert) {
                          insert.exec();
                          pEntry->nID = static_cast<int>(db.getLastInsertRowid());
                          return pEntry->nID;
                      });
}

OSTREL_EXPORT int UpdateAdminEmailInfo(int nID, AdminEmailInfo* pEntry)
{
    return WriteEntry(__func__, pEntry,
                      "UPDATE admin_email SET smtp_server = ?, smtp_port = ?, smtp_id = ?,"
                      " smtp_password = COALESCE(?, smtp_password), sender = ?, recipient = ?,"
                      " security_type = ?"
                      " WHERE email_id = ?",
                      [&](SQLite::Database&, SQLite::Statement& update) {
                          update.bind(8, nID);
                          return update.exec() == 1 ? 0 : ostrel::store::kNotFound;
                      });
}

OSTREL_EXPORT int DeleteAdminEmailInfo(int nID)
{
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return ostrel::store::WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement remove(db, "DELETE FROM admin_email WHERE email_id = ?");
        remove.bind(1, nID);
        return remove.exec() == 1 ? 0 : ostrel::store::kNotFound;
    });
}

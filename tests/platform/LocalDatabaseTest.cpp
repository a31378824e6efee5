/*
 * Exercises the local report database on real files in a temporary folder: opening by connection
 * string, running statements with bound values, reading result sets and checking the message each
 * call leaves. The fixture lays down an empty file and gives each test a database object that is
 * not yet open, so a test that needs a connection calls Open() first. Failures show in the
 * returned bool and in the message text, which describes the latest call only. The caller owns a
 * result set through a pointer that OpenRecordset() fills and CloseRecordset() resets.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/reportdb/LocalDatabase.h"
#include "tests/support/TempDir.h"

using ostrel::test::TempDir;

namespace {

// A report database file as the build lays it down: an empty file.
struct ReportDb : ::testing::Test {
    // Must stay the first member: path is built from it, and since members are destroyed in
    // reverse order, db goes before the folder does.
    TempDir folder;
    std::string path = folder.File("VARNEK_vql.mdb");
    CLocalDatabase db;
    void SetUp() override { std::ofstream(path).close(); }
    std::string Message() const { return db.GetMessage(); }
};

TEST_F(ReportDb, EveryCallBeforeOpenFailsWithoutTouchingAnything)
{
    EXPECT_EQ(Message(), "NULL POINTER");

    // Starts out non-null so that the null check below proves the call reset it. A query that
    // fails on an open connection behaves differently and leaves the caller's set alone.
    CRecordsetPtr rows = std::make_unique<CRecordset>();
    EXPECT_FALSE(db.OpenRecordset("SELECT * FROM tb_report", rows));
    EXPECT_EQ(Message(), "Invalid Connection");
    EXPECT_EQ(rows, nullptr);

    // Without a connection, Execute() reports a full error block with a code, while the two
    // recordset calls give only a short text.
    EXPECT_FALSE(db.Execute("DELETE FROM tb_report"));
    EXPECT_EQ(Message(), "Error:\nCode = 80004003\nCode meaning = Invalid pointer\nSource = \nDescription = ");

    EXPECT_FALSE(db.CloseRecordset(rows));
    EXPECT_EQ(Message(), "Invalid Connection");
}

TEST_F(ReportDb, FailedOpenLeavesNoConnectionAndALaterOpenMaySucceed)
{
    const std::string notADatabase = folder.File("notes.mdb");
    std::ofstream(notADatabase) << "this is no database file, only some text that is long enough to be read as a header";
    // Three separate causes: no such file, a file whose content is not a database, and a
    // connection string that names no data source.
    for (const std::string& connection : {CLocalDatabase::ConnectionString(folder.File("missing.mdb")),
                                          CLocalDatabase::ConnectionString(notADatabase), std::string("Provider=x;")}) {
        EXPECT_FALSE(db.Open(connection)) << connection;
        EXPECT_FALSE(db.IsOpen());
        // rfind with position 0 can match only at the very start, so this is a prefix test; what
        // follows "Source = " is left open.
        EXPECT_EQ(Message().rfind("Error:\nCode = 80004005\nCode meaning = Unspecified error\nSource = ", 0), 0u)
            << Message();
    }
    // The same object is used after three failed attempts, so none of them may leave state behind
    // that blocks a good one.
    ASSERT_TRUE(db.Open(CLocalDatabase::ConnectionString(path))) << Message();
    EXPECT_EQ(Message(), "Success");
}

TEST_F(ReportDb, ReportRowsGoInAsBoundValuesAndComeBackVerbatim)
{
    ASSERT_TRUE(db.Open(CLocalDatabase::ConnectionString(path))) << Message();
    // The file began empty and the test creates no table, yet tb_report can be used as soon as the
    // database is open.
    ASSERT_TRUE(db.Execute("DELETE FROM tb_report"));
    // Pasted into the statement, this text would close the quoted value and drop the table. Bound
    // as a value it is plain data, and must come back character for character.
    const std::string hostile = "O'Brien'); DROP TABLE tb_report; --";
    const char* insert = "INSERT INTO tb_report (sDateTime, sUserID, sName, sField1, sField14) VALUES (?, ?, ?, ?, ?)";
    ASSERT_TRUE(db.Execute(insert, {std::string("2024-03-01"), int64_t{42}, hostile, std::string("08:59"), nullptr}))
        << Message();
    ASSERT_TRUE(db.Execute(insert, {std::string("2024-02-29"), int64_t{7}, std::string("Kim"), nullptr, nullptr}));

    CRecordsetPtr rows;
    // Kim's row went in second but comes first here, because the text "2024-02-29" sorts before
    // "2024-03-01".
    ASSERT_TRUE(db.OpenRecordset("SELECT * FROM tb_report ORDER BY sDateTime, sUserID", rows)) << Message();
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->GetRecordCount(), 2u);
    EXPECT_EQ(rows->GetFieldCount(), 17u);
    EXPECT_EQ(rows->GetFieldName(16), "sField14");
    // The column is sUserID; the different case shows that lookup by name ignores case.
    EXPECT_EQ(rows->GetInt("SUSERID"), 7);
    rows->MoveNext();
    EXPECT_EQ(rows->GetString("sName"), hostile);
    EXPECT_EQ(rows->GetInt("sUserID"), 42);
    EXPECT_EQ(rows->GetString("sField1"), "08:59");
    // A bound null comes back as null, not as an empty text.
    EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(rows->GetValue("sField14")));
    rows->MoveNext();
    EXPECT_TRUE(rows->IsEOF());
    // Past the last row, reading a field gives an empty text and does not fail.
    EXPECT_EQ(rows->GetString("sName"), "");

    ASSERT_TRUE(db.CloseRecordset(rows));
    EXPECT_EQ(rows, nullptr);
    EXPECT_EQ(Message(), "Success");
}

TEST_F(ReportDb, RefusesCommandTextsThatAreNotExactlyOneStatementWithItsValues)
{
    ASSERT_TRUE(db.Open(CLocalDatabase::ConnectionString(path)));
    ASSERT_TRUE(db.Execute("INSERT INTO tb_report (sName) VALUES (?)", {std::string("kept")}));
    struct Case {
        const char* sql;
        std::vector<DbValue> params;
    };
    // In order: two statements, a value too few, a value too many, blank text, and a "delete *"
    // form that SQLite's grammar does not accept.
    const Case cases[] = {
        {"DELETE FROM tb_report; DROP TABLE tb_report", {}},
        {"INSERT INTO tb_report (sName) VALUES (?)", {}},
        {"INSERT INTO tb_report (sName) VALUES ('a')", {std::string("b")}},
        {"   ", {}},
        {"delete * from tb_report", {}},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(db.Execute(c.sql, c.params)) << c.sql;
        EXPECT_EQ(Message().rfind("Error:\n", 0), 0u) << c.sql;
    }
    // A trailing ';' or comment is no second statement; the message tells the last call only.
    CRecordsetPtr rows;
    ASSERT_TRUE(db.OpenRecordset("SELECT sName FROM tb_report; -- all", rows)) << Message();
    EXPECT_EQ(Message(), "Success");
    // The one row is still there, so the DELETE before the ';' in the first case did not run
    // either: the text is refused as a whole, before any part takes effect.
    ASSERT_EQ(rows->GetRecordCount(), 1u);
    EXPECT_EQ(rows->GetString("sName"), "kept");

    // A failed query leaves the caller's set as it was.
    EXPECT_FALSE(db.OpenRecordset("SELECT nothing FROM nowhere", rows));
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->GetString("sName"), "kept");
}

TEST_F(ReportDb, DataSourceMayBeQuotedWhenThePathHoldsASemicolon)
{
    const std::string odd = folder.File("a;b.mdb");
    std::ofstream(odd).close();
    // A bare ';' would end the value at "a", so the quotes keep the path in one piece.
    ASSERT_TRUE(db.Open("Provider=Any;Data Source=\"" + odd + "\";")) << Message();
    EXPECT_TRUE(db.Execute("INSERT INTO tb_report (sUserID) VALUES (?)", {int64_t{1}}));

    // The program's own connection string finds the file in such a folder too.
    std::filesystem::create_directories(folder.Path() / "Ostrel; site 2");
    const std::string inFolder = folder.File("Ostrel; site 2/VARNEK_vql.mdb");
    std::ofstream(inFolder).close();
    // Opened while the first database is still connected, with no closing call between: Open()
    // also serves to switch files.
    ASSERT_TRUE(db.Open(CLocalDatabase::ConnectionString(inFolder))) << Message();
    EXPECT_TRUE(db.Execute("INSERT INTO tb_report (sUserID) VALUES (?)", {int64_t{2}}));

    // Every path comes back from its connection string as it went in.
    for (const std::string path : {"/a/b.mdb", "/a;b", "/a\"b;c", "\"/x", "/x\"", " /x", "/x ", "/q\"\";\"", "", "/a=b"})
        EXPECT_EQ(CLocalDatabase::DataSourceOf(CLocalDatabase::ConnectionString(path)), path)
            << CLocalDatabase::ConnectionString(path);
    // Has both a quote and a ';' in the path, and this time the file is really opened, where the
    // loop above only compares texts.
    std::filesystem::create_directories(folder.Path() / "Site \"A\"; east");
    const std::string quoted = folder.File("Site \"A\"; east/VARNEK_vql.mdb");
    std::ofstream(quoted).close();
    ASSERT_TRUE(db.Open(CLocalDatabase::ConnectionString(quoted))) << Message();
}

} // namespace

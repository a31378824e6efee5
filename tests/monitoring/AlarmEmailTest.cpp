// Alarm e-mail: the administrator e-mail entries kept by "Email Setting", the
// "Select Admin" picker of an alarm e-mail setting, and the preview text.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "app/records/ops/RosterOps.h"
#include "monitoring/AlarmEmail.h"
#include "platform/managers/store/Store.h"
#include "tests/monitoring/AlarmDialogsTesting.h"
#include "tests/support/SmtpSink.h"

using namespace ostrel::test;

namespace {

// Tests the e-mail side of alarms on two levels: the Roster and Fleet record operations called
// directly, and the dialogs driven by filling their controls and calling their handlers. Entry
// builds a record, Store inserts it and StoredEntries reads the table back, so a test can compare
// what a dialog holds with what was written. A message box is queued with ExpectMessageBox before
// the handler that raises it, and its text is checked afterwards through MessageTexts or Modals.
// The setting dialog holds edits in memory until OnOK, so its test reads the store both before and
// after that call.
AdminEmailInfo Entry(const char* smtpID, const char* recipient, const char* password = "s3cret-Pw")
{
    // Value-initialising zeroes the members not assigned below, nID among them, so the record
    // handed to an insert carries no leftover bytes.
    AdminEmailInfo entry{};
    CopyRecordText(entry.szSmtpServer, "mail.example.org");
    CopyRecordText(entry.szSmtpPort, "587");
    CopyRecordText(entry.szSmtpID, smtpID);
    CopyRecordText(entry.szSmtpPassword, password);
    CopyRecordText(entry.szSender, "alarm@example.org");
    CopyRecordText(entry.szRecipient, recipient);
    // 1 lies inside the accepted range 0-2 and differs from both the cleared combo (0) and the
    // choice made for added rows (2), so the tests can tell the three apart.
    entry.nSecurityType = 1;
    return entry;
}

// Records are copied out by value, so the result stays usable after the local list is gone.
std::vector<AdminEmailInfo> StoredEntries()
{
    CObLinkedList list;
    // EXPECT rather than ASSERT: a fatal assertion returns without a value and cannot be used in a
    // function that returns a vector.
    EXPECT_GE(OSTREL_CALL(Roster, SelectAdminEmailInfo, 0, &list), 0);
    std::vector<AdminEmailInfo> out;
    for (const AdminEmailInfo* entry : list.Items<AdminEmailInfo>())
        out.push_back(*entry);
    return out;
}

// Taking the entry by value gives the operation a writable record of its own and lets callers pass
// a temporary.
int Store(AdminEmailInfo entry)
{
    const int id = OSTREL_CALL(Roster, InsertAdminEmailInfo, &entry);
    EXPECT_GT(id, 0);
    return id;
}

using AlarmEmail = AlarmDialogsTest;

TEST_F(AlarmEmail, EntriesKeepTheirPasswordEncipheredInTheStore)
{
    // A long phrase is used as the password so that the raw byte search below cannot match by
    // chance.
    const int id = Store(Entry("ops", "guard@example.org", "correct horse battery"));
    const std::vector<AdminEmailInfo> entries = StoredEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].nID, id);
    EXPECT_STREQ(entries[0].szSmtpPassword, "correct horse battery") << "given back to send mail";
    EXPECT_STREQ(entries[0].szRecipient, "guard@example.org");
    EXPECT_EQ(entries[0].nSecurityType, 1);

    // Neither the database file nor its journal holds the password's text.
    const std::string path = ostrel::store::Store::Path();
    // A recent write may still sit in the journal and not in the database file, so both are
    // searched.
    for (const std::string& file : {path, path + "-wal"}) {
        std::ifstream in(file, std::ios::binary);
        // Building the string from iterators keeps embedded zero bytes, so the search covers the
        // whole file and does not stop at the first of them.
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(bytes.find("correct horse battery"), std::string::npos) << file;
    }
    // A security type outside 0-2 and an unterminated text are refused.
    AdminEmailInfo bad = Entry("x", "y");
    bad.nSecurityType = 3;
    EXPECT_EQ(OSTREL_CALL(Roster, InsertAdminEmailInfo, &bad), -307);
    bad = Entry("x", "y");
    // No terminator is left in the field. The record was rebuilt just before, so its security type
    // is valid again and the text alone can cause the refusal.
    std::fill(std::begin(bad.szSender), std::end(bad.szSender), 'a');
    EXPECT_EQ(OSTREL_CALL(Roster, UpdateAdminEmailInfo, id, &bad), -307);
}

// A stored password read without a usable mail key is said, not read as
// none, and the read makes no key; only a save does.
TEST_F(AlarmEmail, AMissingOrOpenMailKeyIsSaidAndOnlyASaveMakesOne)
{
    // Inserting an entry with a password is what creates the key file read next.
    Store(Entry("ops", "guard@example.org"));
    const std::string key = ostrel::store::Store::Path() + ".mailkey";
    std::ifstream in(key, std::ios::binary);
    // The key's bytes are kept because each case below ruins the file and has to put the same key
    // back; the entry stored above is readable with no other.
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    ASSERT_EQ(bytes.size(), 32u);
    struct Case {
        const char* what;
        void (*spoil)(const std::string& key);
    };
    // The first case leaves nothing at the path, so a save may create a key. The other three leave
    // something there that must be refused and left alone: mode 0644 adds read access for group
    // and others, and 16 bytes is half the expected 32.
    const Case cases[] = {
        {"missing", [](const std::string& k) { std::filesystem::remove(k); }},
        {"readable by others", [](const std::string& k) { std::filesystem::permissions(k, std::filesystem::perms(0644)); }},
        {"a link", [](const std::string& k) {
             std::filesystem::rename(k, k + ".real");
             std::filesystem::create_symlink(k + ".real", k);
         }},
        {"cut short", [](const std::string& k) { std::filesystem::resize_file(k, 16); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil(key);
        // symlink_status looks at the path itself without following a link, so a link counts as
        // present whatever it points to.
        const bool missing = !std::filesystem::exists(std::filesystem::symlink_status(key));
        CObLinkedList list;
        // The error comes back in place of entries with blank passwords, and the list stays empty.
        EXPECT_EQ(OSTREL_CALL(Roster, SelectAdminEmailInfo, 0, &list), kMailKeyUnusable);
        EXPECT_EQ(list.GetCount(), 0);
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(key)), !missing) << "a read makes no key";

        CAlarmEmail dialog;
        // Loading happens inside OnInitDialog, so the box has to be queued before that call.
        ExpectMessageBox(wxID_OK);
        dialog.OnInitDialog();
        ASSERT_EQ(MessageTexts().size(), 1u);
        EXPECT_NE(MessageTexts()[0].find("mail key file"), std::string::npos) << MessageTexts()[0];
        EXPECT_EQ(dialog.m_lcEmail->GetItemCount(), 0);
        ClearModals();

        // A save makes a key where there is none, and never replaces one.
        AdminEmailInfo entry = Entry("night", "night@example.org");
        const int stored = OSTREL_CALL(Roster, InsertAdminEmailInfo, &entry);
        if (missing) {
            EXPECT_GT(stored, 0);
            EXPECT_TRUE(std::filesystem::is_regular_file(key));
            // This entry was enciphered under the new key, which is discarded below. Left in the
            // store, it would be unreadable with the restored key and would make the final count 2
            // instead of 1.
            OSTREL_CALL(Roster, DeleteAdminEmailInfo, stored);
        } else {
            EXPECT_EQ(stored, kMailKeyUnusable);
        }
        // The key as it was, for the next case.
        std::filesystem::remove(key);
        // Removing a link leaves its target behind, so the renamed file needs its own removal. In
        // the other cases there is no such file and remove simply returns false.
        std::filesystem::remove(key + ".real");
        std::ofstream out(key, std::ios::binary);
        out << bytes;
        // Closing flushes the bytes to disk before the next case inspects or spoils the file.
        out.close();
        // A newly created file takes its mode from the process umask, often readable by others,
        // which is itself one of the refused conditions.
        std::filesystem::permissions(key, std::filesystem::perms(0600));
    }
    ASSERT_EQ(StoredEntries().size(), 1u);
    EXPECT_STREQ(StoredEntries()[0].szSmtpPassword, "s3cret-Pw") << "nothing stored under the old key was lost";
}

TEST_F(AlarmEmail, SettingAddsModifiesAndDeletesEntriesOnlyAtSave)
{
    const int kept = Store(Entry("ops", "guard@example.org"));
    const int dropped = Store(Entry("night", "night@example.org"));
    CAlarmEmail dialog;
    dialog.OnInitDialog();
    ASSERT_EQ(dialog.m_lcEmail->GetItemCount(), 2);
    // Column 5 shows the security type as its number, here the 1 set by Entry.
    EXPECT_EQ(dialog.m_lcEmail->GetItemText(0, 5), "1");

    struct Add {
        const char* server;
        const char* password;
        const char* recipient;
        const char* box; // empty: none
        bool added;
    };
    // A missing password or recipient is passed over silently, while an empty or all-zero server
    // address raises a box. Only the last two cases add a row, taking the list from 2 to 4.
    const Add adds[] = {
        {"smtp.example.org", "", "a@example.org", "", false},
        {"smtp.example.org", "pw", "", "", false},
        {"", "pw", "a@example.org", "Wrong IP Address.", false},
        {"0.0.0.0", "pw", "a@example.org", "Wrong IP Address.", false},
        {"smtp.example.org", "pw", "new@example.org", "", true},
        {"smtp.example.org", "pw", "brief@example.org", "", true},
    };
    for (const Add& add : adds) {
        // Earlier messages are dropped so the comparison below sees just those of this attempt.
        ClearModals();
        const int rows = dialog.m_lcEmail->GetItemCount();
        dialog.m_edServer->ChangeValue(add.server);
        dialog.m_edPassword->ChangeValue(add.password);
        dialog.m_edRecipient->ChangeValue(add.recipient);
        dialog.m_edSmtpID->ChangeValue("id");
        dialog.m_cbSecurity->SetSelection(2);
        if (*add.box)
            ExpectMessageBox(wxID_OK);
        dialog.OnAdd();
        EXPECT_EQ(dialog.m_lcEmail->GetItemCount(), rows + (add.added ? 1 : 0)) << add.recipient;
        EXPECT_EQ(MessageTexts(), *add.box ? std::vector<std::string>{add.box} : std::vector<std::string>{});
        if (add.added) {
            EXPECT_EQ(dialog.m_edRecipient->GetValue(), "") << "the fields are cleared";
            EXPECT_EQ(dialog.m_cbSecurity->GetSelection(), 0);
        }
    }
    // Modify the first row; delete the second stored one and one added in this run.
    dialog.m_lcEmail->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // Loads row 0 into the fields, stored password included. OnModify writes the fields back to
    // the row, so changing the sender alone keeps the rest.
    dialog.OnItemChanged(0);
    EXPECT_EQ(dialog.m_edPassword->GetValue(), "s3cret-Pw");
    dialog.m_edSender->ChangeValue("changed@example.org");
    dialog.OnModify();
    // One of these is in the store and the other was added in this dialog, so Save must delete the
    // first and do nothing at all for the second.
    for (const char* recipient : {"night@example.org", "brief@example.org"}) {
        // FindItem matches the first column, which holds the recipient. The row is looked up
        // afresh each time because a deletion shifts the rows after it.
        const long row = dialog.m_lcEmail->FindItem(-1, recipient);
        ASSERT_GE(row, 0) << recipient;
        dialog.m_lcEmail->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        dialog.OnDelete();
        // Index -1 addresses the whole list, so no leftover selection joins the next deletion.
        dialog.m_lcEmail->SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    }
    EXPECT_EQ(dialog.m_lcEmail->GetItemCount(), 2);
    EXPECT_EQ(StoredEntries().size(), 2u) << "nothing stored before Save";

    // Restarts the call counts but leaves the stored entries in place. Without it the two inserts
    // made by Store would be counted too, giving 3 instead of 1.
    ostrel::sim::Reset();
    dialog.OnOK();
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
    EXPECT_EQ(ostrel::sim::CallCount("InsertAdminEmailInfo"), 1) << "the entry deleted in the run is not stored";
    const std::vector<AdminEmailInfo> stored = StoredEntries();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].nID, kept);
    EXPECT_STREQ(stored[0].szSender, "changed@example.org");
    EXPECT_STREQ(stored[1].szRecipient, "new@example.org");
    EXPECT_EQ(stored[1].nSecurityType, 2);
    // The second record is a fresh insert, not the deleted entry written over.
    EXPECT_NE(stored[1].nID, dropped);
    SaveHiddenWindowScreenshot(&dialog, "email-setting.png");
}

TEST_F(AlarmEmail, AFailedTestMailSaysSoAndStoresNothing)
{
    CAlarmEmail dialog;
    dialog.OnInitDialog();
    dialog.m_edServer->ChangeValue("mail.example.org");
    // Text that cannot be a port number makes the send fail without needing a mail server.
    dialog.m_edPort->ChangeValue("not a port");
    dialog.m_edSender->ChangeValue("alarm@example.org");
    dialog.m_edRecipient->ChangeValue("guard@example.org");
    ExpectMessageBox(wxID_OK);
    dialog.OnTest();
    ASSERT_EQ(Modals().size(), 1u);
    EXPECT_EQ(Modals()[0].message, "Failed in sending email");
    // The style is a set of flags, so the icon bit is tested by masking rather than by equality.
    EXPECT_TRUE(Modals()[0].style & wxICON_ERROR);
    EXPECT_TRUE(StoredEntries().empty());
}

// With NO SECURITY and an SMTP ID the test mail asks first; without a yes no
// connection is made, with one the mail goes out and logs in.
TEST_F(AlarmEmail, ATestMailWithoutSecurityAsksBeforeItSendsTheLogin)
{
    for (const int answer : {wxID_NO, wxID_YES}) {
        SmtpSink sink;
        CAlarmEmail dialog;
        dialog.OnInitDialog();
        dialog.m_edServer->ChangeValue("127.0.0.1");
        dialog.m_edPort->ChangeValue(wxString::Format("%d", sink.port));
        dialog.m_edSmtpID->ChangeValue("ops");
        dialog.m_edPassword->ChangeValue("s3cret-Pw");
        dialog.m_edSender->ChangeValue("alarm@example.org");
        dialog.m_edRecipient->ChangeValue("guard@example.org");
        ClearModals();
        ExpectMessageBox(answer);
        // A yes leads to a second box with the result of the sending, so two answers must be
        // queued in that case and one otherwise.
        if (answer == wxID_YES)
            ExpectMessageBox(wxID_OK);
        dialog.OnTest();
        sink.Stop();
        ASSERT_GE(Modals().size(), 1u);
        EXPECT_NE(Modals()[0].message.find("unencrypted"), std::string::npos) << Modals()[0].message;
        EXPECT_TRUE(Modals()[0].style & wxYES_NO);
        if (answer == wxID_NO) {
            EXPECT_EQ(Modals().size(), 1u);
            EXPECT_TRUE(sink.received.empty()) << sink.received;
        } else {
            EXPECT_EQ(MessageTexts().back(), "Succeed in sending email");
            // AUTH is the SMTP command that starts a login, so its presence shows the credentials
            // were offered.
            EXPECT_NE(sink.received.find("AUTH"), std::string::npos);
        }
    }
}

TEST_F(AlarmEmail, PickerTicksAtMostFiveAndSavesTheSettingItWasGiven)
{
    // The ids are kept in insertion order, which is also the picker's line order, so ids[n]
    // belongs to line n.
    std::vector<int> ids;
    for (const char* who : {"a", "b", "c", "d", "e", "f"})
        ids.push_back(Store(Entry(who, (std::string(who) + "@example.org").c_str())));

    // A new setting: nothing ticked, Save inserts it and hands its id back.
    CSelectAdminEmail picker;
    // 0 stands for a setting that does not exist yet, so Save inserts instead of updating.
    picker.m_nSettingID = 0;
    picker.OnInitDialog();
    ASSERT_EQ(picker.m_lbAdmin->GetCount(), 6u);
    EXPECT_EQ(picker.m_lbAdmin->GetString(0), "[a] a@example.org");
    EXPECT_EQ(picker.CountTicked(), 0);
    // Ticking from code does not notify the dialog, so the handler is called by hand after each
    // tick. The sixth call finds six ticks, undoes its own line and leaves the count at 5.
    for (unsigned line = 0; line < 6; ++line) {
        picker.m_lbAdmin->Check(line, true);
        picker.OnCheckChange(static_cast<int>(line));
    }
    EXPECT_FALSE(picker.m_lbAdmin->IsChecked(5)) << "the sixth is unticked again";
    EXPECT_EQ(picker.m_stCurrent->GetLabel(), "Current : 5");
    picker.m_lbAdmin->Check(1, false);
    picker.OnCheckChange(1);
    picker.OnOK();
    ASSERT_EQ(picker.GetReturnCode(), wxID_OK);
    // OnOK has replaced the 0 with the id of the inserted setting, which is how a caller learns
    // it.
    const int setting = picker.m_nSettingID;
    ASSERT_GT(setting, 0);

    CObLinkedList list;
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectAlarmEmailInfo, setting, &list), 1);
    const auto* stored = static_cast<const AlarmEmailInfo*>(list.GetHead()->pItem);
    EXPECT_EQ(std::vector<int>(std::begin(stored->nAdminEmailID), std::end(stored->nAdminEmailID)),
              (std::vector<int>{ids[0], ids[2], ids[3], ids[4], 0}));

    // Opened again with that setting: its entries come ticked; a failed write keeps it open.
    CSelectAdminEmail again;
    again.m_nSettingID = setting;
    again.OnInitDialog();
    EXPECT_EQ(again.CountTicked(), 4);
    EXPECT_FALSE(again.m_lbAdmin->IsChecked(1));
    // Makes the next update report an error, so OnOK must show its message and not end with
    // wxID_OK.
    ostrel::sim::FailNext("UpdateAlarmEmailInfo", -502);
    ExpectMessageBox(wxID_OK);
    again.OnOK();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Fail to save data to server"});
    EXPECT_NE(again.GetReturnCode(), wxID_OK);
    // The id survives the failure, so a retry would still update the same setting.
    EXPECT_EQ(again.m_nSettingID, setting);
    SaveHiddenWindowScreenshot(&again, "select-admin.png");
}

TEST_F(AlarmEmail, PreviewReadsAsTheAlarmMail)
{
    CEmailPreview preview;
    preview.m_tTime = 1700000000; // local wall-clock seconds: 2023-11-14 22:13:20
    preview.m_nUserID = 12;
    preview.m_nDeviceID = 77;
    preview.m_nEventCode = 39;
    const wxString text = preview.BuildText();
    // The comparison stops before the date value, and the irregular mix of line breaks is part of
    // the expected text.
    EXPECT_TRUE(text.StartsWith("[Title]\r\nVARNEK_vql Alarming\r\n\n\n\r\n\n\n[Message]\r\nDate : ")) << text;
    EXPECT_NE(text.Find("User ID : 12\r\n\n"), wxNOT_FOUND);
    EXPECT_NE(text.Find("Device : 77\r\n\n"), wxNOT_FOUND);
    EXPECT_EQ(text.Find("Door : "), wxNOT_FOUND);
    // The event code is shown by name, not as the number 39.
    EXPECT_TRUE(text.EndsWith("Event : Verify Success\r\n\n")) << text;
    // A user ID of 0 means no user, and the whole line is left out instead of showing a zero.
    preview.m_nUserID = 0;
    EXPECT_EQ(preview.BuildText().Find("User ID"), wxNOT_FOUND);
    SaveHiddenWindowScreenshot(&preview, "email-preview.png");
}

} // namespace

// The Fingerprint, Device Time and Check User dialogs, over the real
// libraries, a fresh store and the main frame (its message window shows the
// dialogs' notices).

#include <memory>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include "app/CheckSync.h"
#include "app/FingerprintOption.h"
#include "app/OptionDeviceTime.h"
#include "app/Settings.h"
#include "platform/managers/sim/Sim.h"
#include "shell/StatusPopups.h"
#include "tests/app/EncryptionTesting.h"
#include "tests/support/SeedStore.h"

using namespace ostrel::test;
namespace sim = ostrel::sim;

namespace {

// This text and the next one differ in a single word, "security" against "template", so comparing
// the whole text also shows which of the two warnings a box raised.
const std::string kSecurityWarning = "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!! Caution !!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\r\n\n"
                                     "If you change this option and save, all of template data in device is not usable. "
                                     "Do you want to change security option?";
const std::string kFormatWarning = "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!! Caution !!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\r\n\n"
                                   "If you change this option and save, all of template data in device is not usable. "
                                   "Do you want to change template option?";
// The two spaces after the first "Kavio" belong to the expected text, which is compared character
// by character.
const std::string kEncryptionQuestion =
    "Encryption setting changed.\nFrom now changing user data and encryption setting of WEZ5600M-30M.\n"
    "Don't reset Kavio  during changing encryption setting.\nAll user data will be deleted in connected all Kavio.\n"
    "Do you want to continue?";
const std::string kFormatQuestion =
    "Template setting changed.\nFrom now deleting all user template and template setting of all device.\n"
    "Don't reset devices during changing template setting.\nAll user template will be deleted in connected all "
    "device.\nDo you want to continue?";

// Drives the dialogs without a user. Answers to message boxes and nested dialogs are queued before
// the step that opens them, in the order the handlers will ask; afterwards MessageTexts tells what
// was really shown. The tests read and set the installation's settings through app, where the
// m_Work and plain fields are the values in use and the Saved ones those last stored.
class OptionDialogs : public EncryptionFrameTest {
protected:
    void SetUp() override
    {
        EncryptionFrameTest::SetUp();
        // The frame loads the encryption options and the keys at its start.
        frame = std::make_unique<FrameHolder<>>(nullptr);
        ASSERT_TRUE(frame->loaded);
        // Starting the frame may already have called the libraries; the reset makes the call
        // counts in the tests start from zero.
        sim::Reset();
    }
    // The text of the frame's message window.
    std::string Notice() const { return (*frame)->m_pMessageDlg->m_strMessage.utf8_string(); }

    // A Fingerprint dialog as Option > Fingerprint opens it.
    std::unique_ptr<CFingerprintOption> OpenFingerprint()
    {
        auto dialog = std::make_unique<CFingerprintOption>(frame->frame.get());
        // The dialog is not run modally, so the initialisation that showing it would trigger is
        // done by hand. The return code is then set to 0, which is neither wxID_OK nor
        // wxID_CANCEL, so a test can tell a dialog that is still open from one that has ended.
        dialog->InitDialog();
        dialog->SetReturnCode(0);
        return dialog;
    }
    static void Click(CFingerprintOption& dialog, wxCheckBox* box,
                      void (CFingerprintOption::*handler)(wxCommandEvent&))
    {
        // SetValue sends no event in wxWidgets, so the box is flipped first and the handler called
        // after it. The handler therefore sees the new state, as with a real click, and has to
        // flip the box back itself when the warning is answered with No.
        box->SetValue(!box->GetValue());
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        (dialog.*handler)(event);
    }
    static void Press(CFingerprintOption& dialog, void (CFingerprintOption::*handler)(wxCommandEvent&), int id)
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        (dialog.*handler)(event);
    }
    // Answers the key dialog that Change Encryption Key opens: one key typed.
    static void ExpectNewKey(const std::string& typed, const std::string& confirmed, int answerAfter = wxID_CANCEL)
    {
        ExpectKeyDialog({{typed, confirmed}}, answerAfter);
    }
};

TEST_F(OptionDialogs, FingerprintShowsTheInstallationsSettings)
{
    // Each pair is an encryption flag and a template format. Format 0 ticks neither format box, 1
    // ticks ISO and 2 ticks ANSI. The settings are put in place before the dialog opens, because
    // its boxes are filled from them.
    for (auto [encryption, format] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{0, 2}}) {
        app.m_bTemplateEncryption = encryption;
        app.m_nTemplateFormat = format;
        auto dialog = OpenFingerprint();
        EXPECT_EQ(dialog->m_checkUseEncryption->GetValue(), encryption == 1);
        EXPECT_EQ(dialog->m_btnChangeKey->IsEnabled(), encryption == 1);
        EXPECT_EQ(dialog->m_checkUseIso->GetValue(), format == 1);
        EXPECT_EQ(dialog->m_checkUseAnsi->GetValue(), format == 2);
    }
}

// "No" puts the box back and the next click asks again; after "Yes" that
// box's warning is not shown again in the dialog.
TEST_F(OptionDialogs, WarningAnsweredNoLeavesTheBoxAndTheNextClickAsksAgain)
{
    // Pointers to members let one loop drive three boxes, each with its own handler. The warning
    // is held by reference, which is fine because it refers to a constant at namespace scope.
    struct Case {
        const char* name;
        wxCheckBox* CFingerprintOption::*box;
        void (CFingerprintOption::*handler)(wxCommandEvent&);
        const std::string& warning;
    };
    const Case cases[] = {
        {"encryption", &CFingerprintOption::m_checkUseEncryption, &CFingerprintOption::OnBnClickedUseEncryption,
         kSecurityWarning},
        {"ISO", &CFingerprintOption::m_checkUseIso, &CFingerprintOption::OnBnClickedUseIso, kFormatWarning},
        {"ANSI", &CFingerprintOption::m_checkUseAnsi, &CFingerprintOption::OnBnClickedUseAnsi, kFormatWarning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearModals();
        auto dialog = OpenFingerprint();
        wxCheckBox* box = (*dialog).*c.box;
        ExpectMessageBox(wxID_NO);
        Click(*dialog, box, c.handler);
        EXPECT_FALSE(box->GetValue());
        ExpectMessageBox(wxID_YES);
        Click(*dialog, box, c.handler);
        EXPECT_TRUE(box->GetValue());
        // No answer is queued for this third click. The sequence is ticked and put back by No,
        // ticked and kept by Yes, then cleared without a question, which leaves exactly two
        // warnings for the comparison below.
        Click(*dialog, box, c.handler);
        EXPECT_FALSE(box->GetValue());
        EXPECT_EQ(MessageTexts(), (std::vector<std::string>{c.warning, c.warning}));
    }
}

TEST_F(OptionDialogs, EncryptionBoxEnablesTheKeyButtonAndSharesItsWarning)
{
    auto dialog = OpenFingerprint();
    ExpectMessageBox(wxID_YES);
    Click(*dialog, dialog->m_checkUseEncryption, &CFingerprintOption::OnBnClickedUseEncryption);
    EXPECT_TRUE(dialog->m_btnChangeKey->IsEnabled());
    EXPECT_EQ(dialog->m_bUseEncryption, 1);
    // The warning was answered for the box: the key change does not ask again.
    ExpectNewKey("", "", wxID_CANCEL);
    ExpectMessageBox(wxID_OK); // the empty key is refused
    Press(*dialog, &CFingerprintOption::OnBnClickedChangeKey, CFingerprintOption::IDC_BUTTON_CHANGE_KEY);
    // One warning from the box and one refusal of the empty key. Had the key button asked its own
    // warning again, there would be three.
    EXPECT_EQ(MessageTexts().size(), 2u);
    Click(*dialog, dialog->m_checkUseEncryption, &CFingerprintOption::OnBnClickedUseEncryption);
    EXPECT_FALSE(dialog->m_btnChangeKey->IsEnabled());
}

TEST_F(OptionDialogs, OneTemplateFormatAtMost)
{
    auto dialog = OpenFingerprint();
    // A standing answer replaces the queue here, so the number of warnings is not fixed in
    // advance; it is checked at the end. wxID_NONE takes the standing answer away again.
    AnswerAllMessageBoxes(wxID_YES);
    Click(*dialog, dialog->m_checkUseAnsi, &CFingerprintOption::OnBnClickedUseAnsi);
    Click(*dialog, dialog->m_checkUseIso, &CFingerprintOption::OnBnClickedUseIso);
    EXPECT_TRUE(dialog->m_checkUseIso->GetValue());
    EXPECT_FALSE(dialog->m_checkUseAnsi->GetValue());
    EXPECT_EQ(dialog->m_bUseIso, 1);
    EXPECT_EQ(dialog->m_bUseAnsi, 0);
    Click(*dialog, dialog->m_checkUseAnsi, &CFingerprintOption::OnBnClickedUseAnsi);
    EXPECT_FALSE(dialog->m_checkUseIso->GetValue());
    // Unchecked: the system's own format.
    Click(*dialog, dialog->m_checkUseAnsi, &CFingerprintOption::OnBnClickedUseAnsi);
    // Both fields are 0 or 1, so a sum of 0 means that neither format is chosen.
    EXPECT_EQ(dialog->m_bUseIso + dialog->m_bUseAnsi, 0);
    AnswerAllMessageBoxes(wxID_NONE);
    // One warning per box.
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{kFormatWarning, kFormatWarning}));
}

TEST_F(OptionDialogs, SaveWithoutChangesAsksNothingAndCallsNoLibrary)
{
    auto dialog = OpenFingerprint();
    // Boxes changed and changed back count as no change.
    AnswerAllMessageBoxes(wxID_YES);
    Click(*dialog, dialog->m_checkUseIso, &CFingerprintOption::OnBnClickedUseIso);
    Click(*dialog, dialog->m_checkUseIso, &CFingerprintOption::OnBnClickedUseIso);
    Click(*dialog, dialog->m_checkUseEncryption, &CFingerprintOption::OnBnClickedUseEncryption);
    Click(*dialog, dialog->m_checkUseEncryption, &CFingerprintOption::OnBnClickedUseEncryption);
    AnswerAllMessageBoxes(wxID_NONE);
    // Drops the warnings that the clicks raised, so that an empty list after OnOK speaks for the
    // save alone. The standing answer was removed first, or a question asked during the save could
    // be answered unnoticed.
    ClearModals();
    Press(*dialog, &CFingerprintOption::OnOK, wxID_OK);
    EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
    EXPECT_TRUE(Modals().empty());
    // The counts run from the reset in SetUp, so they also show that opening the dialog and
    // clicking its boxes used none of these operations.
    for (const char* operation : {"UpdateAdminOption", "SelectUserFingerPrintInfo", "UpdateUserFingerPrintInfo",
                                  "SelectAdminOption"})
        EXPECT_EQ(sim::CallCount(operation), 0) << operation;
}

TEST_F(OptionDialogs, NewKeyAloneIsAskedOnSaveAndStored)
{
    const Key before = AsKey(app.m_WorkKeyA);
    // The value in use and the saved value are set alike, and the stored option below agrees with
    // them, so that the new key is the only change the save can find.
    app.m_bTemplateEncryption = app.m_bTemplateEncryptionSaved = 1;
    StoreOption(ADMIN_OPTION_TEMPLATE_ENCRYPTION, "1");
    auto dialog = OpenFingerprint();
    ExpectMessageBox(wxID_YES);
    ExpectNewKey("Site key 2024", "Site key 2024");
    Press(*dialog, &CFingerprintOption::OnBnClickedChangeKey, CFingerprintOption::IDC_BUTTON_CHANGE_KEY);
    // The typed key goes into use at once, while the saved key waits for the save. The gap between
    // the two is what lets the dialog notice a pending key and go back to the old one.
    EXPECT_EQ(AsKey(app.m_WorkKeyA), TextKey("Site key 2024"));
    EXPECT_EQ(AsKey(app.m_SavedKeyA), before) << "not yet saved";

    ExpectMessageBox(wxID_YES);
    Press(*dialog, &CFingerprintOption::OnOK, wxID_OK);
    EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
    EXPECT_EQ(MessageTexts().back(), kEncryptionQuestion);
    std::map<int, std::string> stored = StoredOptions();
    EXPECT_EQ(stored[ADMIN_OPTION_TEMPLATE_ENCRYPTION], "1");
    // The store holds the data key in wrapped form, so it is unwrapped with the key made from
    // kDefaultKeyText before it is compared.
    EXPECT_EQ(Unwrap(stored[ADMIN_OPTION_DATA_KEY], TextKey(kDefaultKeyText)), TextKey("Site key 2024"));
    EXPECT_EQ(AsKey(app.m_SavedKeyA), TextKey("Site key 2024"));
    EXPECT_EQ(Notice(), "Changing encryption setting completed");
}

TEST_F(OptionDialogs, TypedKeyIsDroppedByNoCancelAndClosing)
{
    const Key before = AsKey(app.m_WorkKeyA);
    for (const char* way : {"No", "Cancel", "closing"}) {
        SCOPED_TRACE(way);
        // Set anew for every round, since the change key button is enabled only when the dialog
        // opens with encryption on.
        app.m_bTemplateEncryption = 1;
        auto dialog = OpenFingerprint();
        ExpectMessageBox(wxID_YES);
        ExpectNewKey("never saved", "never saved");
        Press(*dialog, &CFingerprintOption::OnBnClickedChangeKey, CFingerprintOption::IDC_BUTTON_CHANGE_KEY);
        // Proves that the typed key was really in use; without this, the comparison with the old
        // key at the end of the round would also pass if the key had not been taken at all.
        ASSERT_EQ(AsKey(app.m_WorkKeyA), TextKey("never saved"));
        if (way == std::string("No")) {
            ExpectMessageBox(wxID_NO);
            Press(*dialog, &CFingerprintOption::OnOK, wxID_OK);
            // Answering No still ends the dialog with wxID_OK: it gives up the change and not the
            // dialog, unlike a failed write, which keeps the dialog open.
            EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
            EXPECT_EQ(Notice(), "Changing encryption setting is canceled");
        } else if (way == std::string("Cancel")) {
            Press(*dialog, &CFingerprintOption::OnCancel, wxID_CANCEL);
            EXPECT_EQ(dialog->GetReturnCode(), wxID_CANCEL);
        } else {
            // Close sends a close event, which wxDialog turns into Cancel by default, so the
            // window's close box must drop the key just as the button does.
            dialog->Close();
            EXPECT_EQ(dialog->GetReturnCode(), wxID_CANCEL);
        }
        EXPECT_EQ(AsKey(app.m_WorkKeyA), before);
        EXPECT_EQ(Unwrap(StoredOptions()[ADMIN_OPTION_DATA_KEY], TextKey(kDefaultKeyText)), before);
    }
}

TEST_F(OptionDialogs, DifferentKeysAreRefusedWithTheirReason)
{
    app.m_bTemplateEncryption = 1;
    auto dialog = OpenFingerprint();
    // The answers follow the order of the handler: the warning, then the key dialog with two texts
    // that differ in the last digit, then the message that refuses them.
    ExpectMessageBox(wxID_YES);
    ExpectNewKey("Site key 2024", "Site key 2025", wxID_CANCEL);
    ExpectMessageBox(wxID_OK);
    const Key before = AsKey(app.m_WorkKeyA);
    Press(*dialog, &CFingerprintOption::OnBnClickedChangeKey, CFingerprintOption::IDC_BUTTON_CHANGE_KEY);
    EXPECT_EQ(MessageTexts().back(), "The encryption keys do not match.\r\nCheck the encryption key and try again.");
    EXPECT_EQ(AsKey(app.m_WorkKeyA), before);
}

TEST_F(OptionDialogs, EncryptionSwitchedOnEnciphersTheStoredTemplates)
{
    SeedUser(10, "1001", "Ann Berg", 0);
    CObLinkedList templates;
    AddRecordCopy(templates, PlainTemplate(10, 1, 5));
    // The template is stored while encryption is still off, so the save below has a plain one to
    // convert.
    ASSERT_EQ(OSTREL_CALL(Roster, UpdateUserFingerPrintInfo, 0, &templates), 0);

    auto dialog = OpenFingerprint();
    ExpectMessageBox(wxID_YES);
    Click(*dialog, dialog->m_checkUseEncryption, &CFingerprintOption::OnBnClickedUseEncryption);
    ExpectMessageBox(wxID_YES);
    Press(*dialog, &CFingerprintOption::OnOK, wxID_OK);
    EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
    // The setting lives in three places, the value in use, the saved value and the store, and a
    // completed save has to leave them equal.
    EXPECT_EQ(app.m_bTemplateEncryption, 1);
    EXPECT_EQ(app.m_bTemplateEncryptionSaved, 1);
    EXPECT_EQ(StoredOptions()[ADMIN_OPTION_TEMPLATE_ENCRYPTION], "1");
    CObLinkedList stored;
    // Negative results are error codes, so anything from 0 up counts as success.
    ASSERT_GE(OSTREL_CALL(Roster, SelectUserFingerPrintInfo, 0, &stored), 0);
    ASSERT_EQ(stored.GetCount(), 1);
    EXPECT_EQ((*stored.Items<UserFingerPrintInfo>().begin())->bEncrypted, 1);
}

TEST_F(OptionDialogs, FormatChangeIsAskedOnSave)
{
    SeedUser(10, "1001", "Ann Berg", 0);
    // No has to come first: it expects format 0 and no stored option, and the Yes round leaves
    // format 2 in both places.
    for (int answer : {wxID_NO, wxID_YES}) {
        SCOPED_TRACE(answer == wxID_YES ? "Yes" : "No");
        CObLinkedList templates;
        AddRecordCopy(templates, PlainTemplate(10, 1, 5));
        // Written again in each round, so that there is one template for No to keep and for Yes to
        // delete.
        ASSERT_EQ(OSTREL_CALL(Roster, UpdateUserFingerPrintInfo, 0, &templates), 0);
        ClearModals();

        auto dialog = OpenFingerprint();
        ExpectMessageBox(wxID_YES);
        Click(*dialog, dialog->m_checkUseAnsi, &CFingerprintOption::OnBnClickedUseAnsi);
        ExpectMessageBox(answer);
        Press(*dialog, &CFingerprintOption::OnOK, wxID_OK);
        EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
        EXPECT_EQ(MessageTexts(), (std::vector<std::string>{kFormatWarning, kFormatQuestion}));

        CObLinkedList stored;
        ASSERT_GE(OSTREL_CALL(Roster, SelectUserFingerPrintInfo, 0, &stored), 0);
        if (answer == wxID_YES) {
            EXPECT_EQ(StoredOptions()[ADMIN_OPTION_TEMPLATE_FORMAT], "2");
            EXPECT_EQ(app.m_nTemplateFormat, 2);
            EXPECT_EQ(app.m_nTemplateFormatSaved, 2);
            EXPECT_EQ(stored.GetCount(), 0) << "every template deleted";
            EXPECT_EQ(Notice(), "All user template deleted.");
        } else {
            EXPECT_EQ(StoredOptions().count(ADMIN_OPTION_TEMPLATE_FORMAT), 0u);
            EXPECT_EQ(app.m_nTemplateFormat, 0);
            EXPECT_EQ(stored.GetCount(), 1);
            EXPECT_EQ(Notice(), "Changing template setting is canceled");
        }
    }
}

// A refused option write keeps the dialog open and changes nothing, so that
// the next Save asks and writes again.
TEST_F(OptionDialogs, FailedOptionWriteKeepsTheDialogOpenAndChangesNothing)
{
    struct Case {
        const char* name;
        wxCheckBox* CFingerprintOption::*box;
        void (CFingerprintOption::*handler)(wxCommandEvent&);
        int option;
    };
    const Case cases[] = {
        {"format", &CFingerprintOption::m_checkUseIso, &CFingerprintOption::OnBnClickedUseIso,
         ADMIN_OPTION_TEMPLATE_FORMAT},
        {"encryption", &CFingerprintOption::m_checkUseEncryption, &CFingerprintOption::OnBnClickedUseEncryption,
         ADMIN_OPTION_TEMPLATE_ENCRYPTION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The round before ended with a successful save, so the state is reset and the data key
        // loaded again; otherwise the second case would start with the first case's option already
        // stored.
        ResetEncryptionState();
        app.LoadDataKey();
        auto dialog = OpenFingerprint();
        ExpectMessageBox(wxID_YES);
        Click(*dialog, (*dialog).*c.box, c.handler);

        // The scripted failure is used up by the first save. The second save meets no failure,
        // which shows that the dialog still held the change and could write it without another
        // click.
        sim::FailNext("UpdateAdminOption", -502);
        ExpectMessageBox(wxID_YES);
        Press(*dialog, &CFingerprintOption::OnOK, wxID_OK);
        EXPECT_EQ(dialog->GetReturnCode(), 0) << "the dialog stays open";
        EXPECT_EQ(Notice(), "Fail to save parameter to database");
        EXPECT_EQ(app.m_nTemplateFormat, 0);
        EXPECT_EQ(app.m_bTemplateEncryption, 0);
        EXPECT_EQ(StoredOptions().count(c.option), 0u);

        ExpectMessageBox(wxID_YES);
        Press(*dialog, &CFingerprintOption::OnOK, wxID_OK);
        EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
        // Both cases store "1": for the format it stands for ISO, for encryption it means switched
        // on.
        EXPECT_EQ(StoredOptions()[c.option], "1");
    }
}

TEST_F(OptionDialogs, DeviceTimeWritesTheSettingsFileOnlyWhenChanged)
{
    struct Case {
        int before;
        bool click;
        int after;
        std::string written; // the file's value afterwards ("-" was there before)
    };
    // Clicking turns 0 into 1 and 1 into 0 and writes the result. In the two rows without a click
    // the setting stays and the marker "-" has to survive in the file.
    const Case cases[] = {{0, true, 1, "1"}, {1, true, 0, "0"}, {1, false, 1, "-"}, {0, false, 0, "-"}};
    for (const Case& c : cases) {
        // Makes a number out of the case for the failure message: before 1 with a click gives 11,
        // before 1 without one gives 10.
        SCOPED_TRACE(c.before * 10 + c.click);
        app.m_nSyncTime = c.before;
        WriteIniString("-", "Option", "SyncTime");
        COptionDeviceTime dialog(frame->frame.get());
        dialog.InitDialog();
        EXPECT_EQ(dialog.m_checkSyncTime->GetValue(), c.before == 1);
        if (c.click)
            dialog.m_checkSyncTime->SetValue(!dialog.m_checkSyncTime->GetValue());
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        dialog.OnOK(ok);
        EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
        EXPECT_EQ(app.m_nSyncTime, c.after);
        EXPECT_EQ(ReadIniString("Option", "SyncTime"), c.written);
    }
    app.m_nSyncTime = 0;
}

TEST_F(OptionDialogs, CheckUserAnswersByButton)
{
    struct Case {
        const char* name;
        int button; // 0: the window is closed
        int answer;
    };
    // The answers are distinct powers of two, and closing the window has to give the same 256 as
    // Cancel, so that neither can be taken for a Yes or a No.
    const Case cases[] = {
        {"Yes", wxID_YES, 1},
        {"Yes to All", CCheckSync::IDC_BUTTON_YES_TO_ALL, 2},
        {"No", wxID_NO, 16},
        {"No to All", CCheckSync::IDC_BUTTON_NO_TO_ALL, 32},
        {"Cancel", wxID_CANCEL, 256},
        {"closing the window", 0, 256},
    };
    const wxString question = "UserID[1001] exist in PC DB (User Name : Ann Berg).\r\nDo you want to overwrite user data?";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The callback runs inside ShowModal further down and plays the user, so it is queued
        // before the dialog is shown. What it returns becomes the result of ShowModal.
        ExpectModal([&](wxDialog* dialog) -> int {
            auto* check = dynamic_cast<CCheckSync*>(dialog);
            // EXPECT with a return of its own is used because the ASSERT macros return without a
            // value, which a function returning int does not allow.
            EXPECT_NE(check, nullptr);
            if (!check)
                return wxID_CANCEL;
            check->InitDialog();
            EXPECT_EQ(check->m_editQuestion->GetValue(), question);
            EXPECT_FALSE(check->m_editQuestion->IsEditable());
            // The default item is the button that the Enter key presses.
            auto* fallback = dynamic_cast<wxButton*>(check->GetDefaultItem());
            EXPECT_TRUE(fallback && fallback->GetId() == CCheckSync::IDC_BUTTON_YES_TO_ALL);
            // With the code at 0, a button whose handler does not end the dialog would come out as
            // 0 and match none of the answers.
            check->SetReturnCode(0);
            if (c.button == 0) {
                check->Close();
            } else {
                wxCommandEvent press(wxEVT_BUTTON, c.button);
                // The event goes through the dialog's own event handling and not straight to a
                // method, so the binding of each button is tested as well.
                check->ProcessWindowEvent(press);
            }
            return check->GetReturnCode();
        });
        CCheckSync dialog(frame->frame.get());
        // The question is set before ShowModal, since InitDialog in the callback is expected to
        // carry it into the text field.
        dialog.m_strQuestion = question;
        EXPECT_EQ(dialog.ShowModal(), c.answer);
    }
}

// Option > Fingerprint and Option > Device > Device Time: Administrator and
// Operator, or a custom level with All on the whole Device feature.
TEST_F(OptionDialogs, MenuOpensTheDialogsForDeviceAllRights)
{
    PrivilegeInfo onOneReader = FeatureRight(FEATURE_DEVICE, PERMISSION_ALL);
    // An item ID narrows the right to a single reader. The menu entries need the right on the
    // whole Device feature, so this one must leave them disabled.
    onOneReader.item.nItemID = 500;
    struct Case {
        const char* name;
        int level;
        std::vector<PrivilegeInfo> rights;
        bool enabled;
    };
    const Case cases[] = {
        {"administrator", ADMIN_LEVEL_ADMINISTRATOR, {}, true},
        {"operator", ADMIN_LEVEL_OPERATOR, {}, true},
        {"manager", ADMIN_LEVEL_MANAGER, {}, false},
        {"user", ADMIN_LEVEL_USER, {}, false},
        {"custom, All on Device", ADMIN_LEVEL_CUSTOM_FIRST, {FeatureRight(FEATURE_DEVICE, PERMISSION_ALL)}, true},
        {"custom, Modify on Device", ADMIN_LEVEL_CUSTOM_FIRST, {FeatureRight(FEATURE_DEVICE, PERMISSION_MODIFY)},
         false},
        {"custom, All on one reader", ADMIN_LEVEL_CUSTOM_FIRST, {onOneReader}, false},
        {"custom, All on Users", ADMIN_LEVEL_CUSTOM_FIRST, {FeatureRight(FEATURE_USER, PERMISSION_ALL)}, false},
    };
    wxMenuBar* menuBar = (*frame)->GetMenuBar();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObLinkedList rights;
        for (const PrivilegeInfo& right : c.rights)
            AddRecordCopy(rights, right);
        FillAdminPrivilegeList(app.m_pAdminPrivilegeList.get(), c.level, "admin", &rights);
        // Menu entries get their enabled state from update events. Sending these by hand makes
        // each entry follow the rights just filled in; without it IsEnabled could still show the
        // state of the case before.
        for (size_t i = 0; i < menuBar->GetMenuCount(); ++i)
            menuBar->GetMenu(i)->UpdateUI((*frame)->GetEventHandler());
        for (auto [id, dialogClass] : {std::pair{ID_OPTION_FINGERPRINT, "CFingerprintOption"},
                                       std::pair{ID_OPTION_DEVICE_TIME, "COptionDeviceTime"}}) {
            ASSERT_NE(menuBar->FindItem(id), nullptr);
            EXPECT_EQ(menuBar->FindItem(id)->IsEnabled(), c.enabled) << dialogClass;
            if (!c.enabled)
                continue;
            ClearModals();
            ExpectModal([dialogClass](wxDialog* dialog) {
                // The class name is compared as text, through std::string, because comparing two
                // character pointers would compare addresses.
                EXPECT_TRUE(dialogClass == std::string("CFingerprintOption")
                                ? dynamic_cast<CFingerprintOption*>(dialog) != nullptr
                                : dynamic_cast<COptionDeviceTime*>(dialog) != nullptr);
                return wxID_CANCEL;
            });
            wxCommandEvent click(wxEVT_MENU, id);
            EXPECT_TRUE((*frame)->ProcessWindowEvent(click));
            // The class check sits in the queued callback, so it counts only if the dialog opened.
            // An empty queue shows that it did.
            EXPECT_EQ(PendingModals(), 0u);
        }
    }
}

} // namespace

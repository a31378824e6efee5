// The user card page and its card dialogs over the real libraries, a fresh
// store and simulated readers with cards laid on them.

#include <cstring>
#include <memory>
#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/ops/BastionOps.h"
#include "app/records/ops/RosterOps.h"
#include "platform/cardreader/DesktopCardReader.h"
#include "platform/cardreader/SimulatedCard.h"
#include "platform/managers/sim/CardField.h"
#include "devices/SiteKeyDialogs.h"
#include "scanner/engine/MinutiaeSet.h"
#include "shell/MainTreeCtrl.h"
#include "shell/StatusPopups.h"
#include "tests/scanner/EngineFixtures.h"
#include "tests/users/UserViewsTesting.h"
#include "users/CardDialogs.h"
#include "users/RFCardInfo.h"
#include "users/SmartCardInfo.h"
#include "users/UserInfoBasic.h"
#include "users/UserInfoCard.h"

using namespace ostrel::test;
using ostrel::sim::CardTechnology;
using ostrel::sim::PresentedCard;
using ostrel::cards::IsEmptyTemplate;

namespace {

// Gives cards to users through the card page and follows the numbers from the reader to the stored
// history. LoadCards fills the page, ChooseType picks the card type, and Manage opens the matching
// dialog and runs a test's steps in it. OK hands the number to the page, and nothing is stored
// until SaveCards or the basic page's Apply. The readers are shared through the application's
// device list, and a card stays on a simulated reader until another one replaces it.
// DesktopReaderCard adds a reader on the PC, which the dialogs reach through the application's
// card reader pointer.
constexpr uint32_t kMifareReader = 0x01000031; // reads Mifare cards
constexpr uint32_t kIClassReader = 0x01000032; // reads iCLASS cards
constexpr uint32_t kProxReader = 0x01000033;   // reads EM 4100 and HID Prox cards

// The buttons of an Abort/Retry/Ignore box are wx's Yes, No and Cancel.
constexpr int kAbort = wxID_YES;
constexpr int kRetry = wxID_NO;
constexpr int kIgnore = wxID_CANCEL;

// Header and templates keep their defaults, so such a card counts as never written until a dialog
// writes it.
PresentedCard Card(CardTechnology technology, uint32_t value, uint32_t custom = 0)
{
    PresentedCard card;
    card.technology = technology;
    card.cardValue = value;
    card.customValue = custom;
    return card;
}

// Works on a page of its own, outside the user's tabs. One test gives that up and points `page` at
// the real tab, so the helpers go through this member instead of keeping the page.
class UserCardPage : public UserViewsTest {
protected:
    // A child window of the frame, which deletes it; the fixture never does.
    CUserInfoCard* page = nullptr;

    void SetUp() override
    {
        UserViewsTest::SetUp();
        // Comes before Open so that the basic page of the frame can carry the card tab.
        RegisterUserCardTab();
        Open();
        AddReader(kMifareReader, MODEL_ORVEX, "Lobby", "ORVX-MF");
        AddReader(kIClassReader, MODEL_KAVIO, "Garage", "KAV-I");
        AddReader(kProxReader, MODEL_KAVIO, "Dock", "KAV-RH");
        // Created after the readers are listed, with the store open and the frame there to be its
        // parent.
        page = new CUserInfoCard(Frame());
        page->SetSize(Frame()->FromDIP(wxSize(640, 360)));
    }
    void TearDown() override
    {
        Frame()->HideMessageDlgs();
        UserViewsTest::TearDown();
    }

    // Puts the reader in the store and in the list the application works with, under the same ID.
    // The simulated reader is addressed by that ID too.
    void AddReader(uint32_t id, uint32_t model, const char* name, const char* modelText)
    {
        SeedDevice(id, model, name, 0, false, modelText);
        // Zeroed first, so the fields not set here have a defined value.
        DeviceListItem item{};
        item.nDeviceID = id;
        item.nModel = model;
        CopyRecordText(item.szName, name);
        CopyRecordText(item.szModel, modelText);
        AddRecordCopy(devices, item);
        TheApp().m_pDeviceList = &devices;
    }

    // Takes the user index, not the user ID: 10 is Ann with ID 4001. If the query fails, the test
    // is marked as failed and an empty record is returned.
    static UserBasicInfo Stored(int index)
    {
        UserBasicInfo user{};
        EXPECT_GE(OSTREL_CALL(Roster, SelectUserBasicInfo, index, &user), 0);
        return user;
    }
    // Writes a history entry directly, without the page, to give a test its starting point.
    static void Issue(int user, int type, const char* card, const char* custom, int status, uint8_t bypass = 0)
    {
        UserCardInfo info{};
        info.nCardType = type;
        CopyRecordText(info.szCardID, card);
        CopyRecordText(info.szCustomID, custom);
        info.nCardStatus = status;
        // One fixed time for all entries, so the tests do not depend on the clock.
        info.nIssueTime = 1765000000;
        info.bBypass = bypass;
        // Ends only this helper when it fails; the calling test goes on with the failure recorded.
        ASSERT_GE(OSTREL_CALL(Roster, InsertUserCardInfo, user, &info), 0);
    }
    // The user's history as "card/custom/type/status" lines.
    static std::string History(int user)
    {
        CObLinkedList list;
        EXPECT_GE(OSTREL_CALL(Roster, SelectUserCardInfo, user, &list), 0);
        std::string text;
        for (const UserCardInfo* card : list.Items<UserCardInfo>())
            text += std::string(card->szCardID) + "/" + card->szCustomID + "/" + std::to_string(card->nCardType) +
                    "/" + std::to_string(card->nCardStatus) + "\n";
        return text;
    }
    // The history list as "number|card|action" lines. Column 1 takes no part in the comparison.
    std::string Rows() const
    {
        std::string text;
        for (long row = 0; row < page->m_listHistory->GetItemCount(); ++row) {
            for (int column : {0, 2, 3})
                text += page->m_listHistory->GetItemText(row, column).utf8_string() + (column == 3 ? "\n" : "|");
        }
        return text;
    }
    // The frame keeps one message text that the next message replaces, so it has to be read right
    // after the action.
    std::string Status() const { return Frame()->m_pMessageDlg->m_strMessage.utf8_string(); }
    // Finds the row by the type stored as its client data, so the order and the wording of the
    // choices do not matter. Setting the selection sends no event.
    void ChooseType(int type)
    {
        for (unsigned row = 0; row < page->m_comboCardType->GetCount(); ++row)
            if (reinterpret_cast<intptr_t>(page->m_comboCardType->GetClientData(row)) == type)
                page->m_comboCardType->SetSelection(static_cast<int>(row));
        // Reports a type the page does not offer; without this the test would go on with the type
        // chosen before.
        ASSERT_EQ(page->SelectedCardType(), type);
    }
    // An ID that is not in the list leaves the selection as it was.
    static void ChooseDevice(wxChoice* choice, uint32_t id)
    {
        for (unsigned row = 0; row < choice->GetCount(); ++row)
            if (reinterpret_cast<uintptr_t>(choice->GetClientData(row)) == id)
                choice->SetSelection(static_cast<int>(row));
    }
    // Runs "Card Management" with `drive` answering the dialog it opens.
    template <class Dialog, class Drive>
    void Manage(Drive drive)
    {
        // The steps are queued before the button is pressed, because the press returns only when
        // the dialog has been answered.
        ExpectModal([drive](wxDialog* shown) -> int {
            // The type check makes sure the page opened the dialog that belongs to the chosen card
            // type. Any other dialog is cancelled, so the test fails instead of waiting.
            auto* dialog = dynamic_cast<Dialog*>(shown);
            EXPECT_NE(dialog, nullptr) << "another dialog opened";
            if (!dialog)
                return wxID_CANCEL;
            // Shown for pictures (showing sends the init event), driven unseen otherwise.
            if (!ScreenshotFolder().empty()) {
                dialog->Show();
            } else {
                // The dialog is never shown here, so the init event that showing would send has to
                // be sent by hand; the steps rely on the filled fields.
                wxInitDialogEvent init;
                dialog->OnInitDialog(init);
            }
            // What the steps return becomes the result of the modal dialog: wxID_OK makes the page
            // take the card, wxID_CANCEL drops it.
            const int result = drive(*dialog);
            dialog->Hide();
            return result;
        });
        page->OnBnClickedCardManagement();
    }
    template <class Dialog>
    static int PressOK(Dialog& dialog)
    {
        // Cleared first, so a dialog that refuses OK still has wxID_NONE and only an accepted OK
        // gives wxID_OK.
        dialog.SetReturnCode(wxID_NONE);
        wxCommandEvent ok;
        dialog.OnOK(ok);
        return dialog.GetReturnCode();
    }
    // A real template of the console's format stored as the user's finger.
    static void EnrolFinger(int user, int finger, uint32_t seed, int duress = 0, bool encrypted = false)
    {
        CObLinkedList list;
        // The update gets the user's whole list, so the stored fingers are read first and the new
        // one is added to them.
        EXPECT_GE(OSTREL_CALL(Roster, SelectUserFingerPrintInfo, user, &list), 0);
        UserFingerPrintInfo info{};
        info.nFinger = finger;
        info.bDuress = duress;
        // 262 is 256 + 6. The card tests expect 6 in the header's level byte and "Low (1/10,000)"
        // in the dialog.
        info.nSecurityLevel = 262;
        enginetest::OwnedSet set;
        enginetest::FillFinger(set, 40, 16, 20, seed);
        ExtractionParams params{};
        SetExtractionDefaults(&params);
        EncodeTemplate(&params, set.get(), 60, info.bTemplate, sizeof info.bTemplate);
        if (encrypted) {
            // Stored enciphered with the saved data key.
            for (int i = 0; i < 32; ++i)
                TheApp().m_SavedKeyA[i] = static_cast<uint8_t>(0xA5 ^ i);
            // The key has to be set before the template is enciphered with it.
            ASSERT_GE(OSTREL_CALL(Bastion, SetKey, TheApp().m_SavedKeyA), 0);
            ASSERT_GE(OSTREL_CALL(Bastion, SetEncryptTemplate, info.bTemplate), 0);
            // Tells whoever loads the template that it must be deciphered before use.
            info.bEncrypted = 1;
        }
        AddRecordCopy(list, info);
        ASSERT_GE(OSTREL_CALL(Roster, UpdateUserFingerPrintInfo, user, &list), 0);
    }
    // Reads the header from the card itself and not from the dialog, so it shows what was really
    // written. `templates` is filled when given.
    static SmartCardHeader CardHeader(uint32_t reader, std::vector<uint8_t>* templates = nullptr)
    {
        PresentedCard card;
        EXPECT_TRUE(ostrel::sim::PeekCard(reader, &card));
        SmartCardHeader header{};
        EXPECT_EQ(card.header.size(), sizeof header);
        // A card never written has no header bytes. Copying only on an exact size match leaves a
        // zeroed header in that case.
        if (card.header.size() == sizeof header)
            std::memcpy(&header, card.header.data(), sizeof header);
        if (templates)
            *templates = card.templates;
        return header;
    }
};

TEST_F(UserCardPage, TheHistoryListsItsEntriesAndItsLastEntryIsTheCurrentCard)
{
    // Ann: a Mifare secure card, taken away, then a proximity card whose
    // number reads octal in the list but decimal as the current card.
    Issue(10, CARD_MIFARE_SECURE, "5", "4660", CARD_STATUS_ISSUED, 1);
    // Taking a card away adds a second entry with the same numbers and changes nothing in the
    // first.
    Issue(10, CARD_MIFARE_SECURE, "5", "4660", CARD_STATUS_DELETED, 1);
    Issue(10, CARD_EM4100, "010", "5", CARD_STATUS_ISSUED, 0);
    // Bo: the card registered last is "no card"; it is not listed.
    Issue(11, CARD_MIFARE_TEMPLATE, "3000", "0", CARD_STATUS_ISSUED, 1);
    // A number of "0" stands for having no card, so Bo's last entry is the current card but gets
    // no row.
    Issue(11, CARD_EM4100, "0", "0", CARD_STATUS_ISSUED, 0);

    // Ann's "010" is 8 in the list and 10 as the current card. Bo's number comes from his last
    // stored entry, "0", but his bypass flag from the last listed one, card 3000. Template cards
    // are listed as "Issue Card", ID cards as "Register Card".
    struct Case {
        int user;
        std::string rows;
        const char* cardNo;
        bool bypass;
    } cases[] = {
        {10,
         "1|5 - 4 - 35 - 2|Register Card\n"
         "2|5 - 4 - 35 - 2|Delete Card\n"
         "3|5 - 8|Register Card\n",
         "5 - 10", false},
        {11, "1|3000|Issue Card\n", "0", true},
        {12, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        // All rows use the same page, so the empty result for user 12 also shows that Bo's rows
        // and flags were cleared.
        ASSERT_EQ(page->LoadCards(Stored(c.user)), 1);
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(page->m_editCardNo->GetValue(), c.cardNo);
        EXPECT_EQ(page->m_checkBypass->GetValue(), c.bypass);
    }

    // A history that cannot be read keeps the rows shown.
    ASSERT_EQ(page->LoadCards(Stored(10)), 1);
    // The failed load must come after a good one: the three rows checked at the end are Ann's.
    ostrel::sim::FailNext("SelectUserCardInfo", -502);
    ExpectMessageBox(wxID_OK);
    EXPECT_EQ(page->LoadCards(Stored(11)), 0);
    EXPECT_EQ(MessageTexts().back(), "Fail to receive data from server");
    EXPECT_EQ(page->m_listHistory->GetItemCount(), 3);
}

TEST_F(UserCardPage, ACardReadAtAReaderBecomesTheUsersCardWhenTheUserIsSaved)
{
    ASSERT_EQ(page->LoadCards(Stored(10)), 1);
    ChooseType(CARD_MIFARE_SECURE);
    // 4660 is the custom value as the card holds it. For a secure card the dialog splits it into
    // custom ID 2, version 4 and country 35.
    ASSERT_EQ(ostrel::sim::PresentCard(kMifareReader, Card(CardTechnology::Mifare, 5, 4660)), 0);
    Manage<CRFCardInfo>([&](CRFCardInfo& dialog) {
        // Only the readers of Mifare cards, and no "Use User ID" for secure cards.
        EXPECT_EQ(dialog.m_comboDevice->GetCount(), 1u);
        EXPECT_FALSE(dialog.m_btnUseUserID->IsEnabled());
        dialog.OnBnClickedReadCard();
        EXPECT_EQ(Status(), "Read Card ID complete");
        EXPECT_EQ(dialog.m_editCardID->GetValue(), "5");
        EXPECT_EQ(dialog.m_editCustomID->GetValue(), "2");
        EXPECT_EQ(dialog.m_editVersion->GetValue(), "4");
        EXPECT_EQ(dialog.m_editCountry->GetValue(), "35");
        SaveScreenshot(&dialog, "rf-card-dialog.png");
        return PressOK(dialog);
    });
    // The page shows card, version, country and custom ID in that order.
    EXPECT_EQ(page->m_editCardNo->GetValue(), "5 - 4 - 35 - 2");
    // OK only hands the card to the page; the store is still untouched.
    EXPECT_EQ(History(10), "");

    // The first card: one entry, no deletion before it.
    page->m_checkBypass->SetValue(true);
    UserListItem row{};
    // The result 1 means something was stored. The row passed in gets the new card, so a user list
    // can be updated without another query.
    ASSERT_EQ(page->SaveCards(10, row), 1);
    // The line reads card 5, custom 4660, type 1, status 1 for issued. The custom value is stored
    // whole again, not in its parts.
    EXPECT_EQ(History(10), "5/4660/1/1\n");
    EXPECT_EQ(std::string(row.szCardID), "5");
    EXPECT_EQ(std::string(row.szCustomID), "4660");
    EXPECT_EQ(row.nCardType, CARD_MIFARE_SECURE);
    EXPECT_EQ(row.bBypass, 1);

    // The card the user holds already is refused at OK; the dialog stays open.
    Manage<CRFCardInfo>([&](CRFCardInfo& dialog) {
        // Card 5 is still on the Mifare reader, so the dialog reads the number just stored.
        dialog.OnBnClickedReadCard();
        EXPECT_NE(PressOK(dialog), wxID_OK);
        EXPECT_EQ(Status(), "Same Card ID exist");
        return static_cast<int>(wxID_CANCEL);
    });

    // Another card replaces it: the old one is deleted first.
    ChooseType(CARD_EM4100);
    ASSERT_EQ(ostrel::sim::PresentCard(kProxReader, Card(CardTechnology::EM4100, 123456)), 0);
    Manage<CRFCardInfo>([&](CRFCardInfo& dialog) {
        // Selects the proximity reader by its ID instead of relying on which one the dialog has
        // chosen.
        ChooseDevice(dialog.m_comboDevice, kProxReader);
        dialog.OnBnClickedReadCard();
        return PressOK(dialog);
    });
    EXPECT_EQ(page->m_editCardNo->GetValue(), "123456");
    ASSERT_EQ(page->SaveCards(10), 1);
    // The second line repeats the old card with status 2, deleted, and the third registers the new
    // one. The order matters, since the last entry is the current card.
    EXPECT_EQ(History(10), "5/4660/1/1\n5/4660/1/2\n123456/0/4/1\n");
    EXPECT_EQ(page->m_editCardNo->GetValue(), "123456");
}

TEST_F(UserCardPage, AFailedReadKeepsThePreviousResultAndUseUserIdNeedsNoReader)
{
    ASSERT_EQ(page->LoadCards(Stored(11)), 1);
    ChooseType(CARD_HID_PROX);
    Manage<CRFCardInfo>([&](CRFCardInfo& dialog) {
        // Set by hand because the page was not opened through the user's basic page.
        dialog.m_nUserID = 4002;
        // Gives the dialog a result without a reader, so there is something the failed read could
        // overwrite.
        dialog.OnBnClickedUseUserId();
        // No card on the reader's field.
        dialog.OnBnClickedReadCard();
        EXPECT_EQ(Status(), "Fail to read Card ID");
        EXPECT_EQ(dialog.m_nCardID, 4002u);
        EXPECT_EQ(dialog.m_editCardID->GetValue(), "4002");
        return PressOK(dialog);
    });
    EXPECT_EQ(page->m_editCardNo->GetValue(), "4002");

    // OK without a read or a user ID: no card number, refused; the user's
    // card is not turned into card "0".
    ASSERT_EQ(page->LoadCards(Stored(12)), 1);
    ChooseType(CARD_EM4100);
    Manage<CRFCardInfo>([&](CRFCardInfo& dialog) {
        EXPECT_NE(PressOK(dialog), wxID_OK);
        EXPECT_EQ(Status(), "No card number yet: read the card or use the user ID first");
        return static_cast<int>(wxID_CANCEL);
    });
    EXPECT_EQ(page->m_editCardNo->GetValue(), "");
    // With no card chosen there is nothing to save: the result is 0 and no entry is written.
    EXPECT_EQ(page->SaveCards(12), 0);
    EXPECT_EQ(History(12), "");
}

TEST_F(UserCardPage, AMifareCardCarriesTheUserAndTheFirstLayoutCountTemplates)
{
    // Leaves finger 1 empty, so the only template has to move from the second place in the dialog
    // to the first one on the card.
    EnrolFinger(10, 2, 7, 1); // finger 2 only, a duress finger
    ASSERT_EQ(ostrel::sim::PresentCard(kMifareReader, Card(CardTechnology::Mifare, 3000111)), 0);
    ASSERT_EQ(page->LoadCards(Stored(10)), 1);
    ChooseType(CARD_MIFARE_TEMPLATE);
    Manage<CSmartCardInfo>([&](CSmartCardInfo& dialog) {
        // Keeps the dialog from waiting for the card to be taken off the reader.
        dialog.m_nRemoveCardWaitMs = 0;
        // The default layout is stored for the next time.
        EXPECT_EQ(dialog.m_Layout.nCisBlock, 4);
        EXPECT_EQ(dialog.m_Layout.nTemplateSize, 334);
        EXPECT_EQ(dialog.m_editSecurityLevel->GetValue(), "Low (1/10,000)");
        // Index 1 belongs to finger 2, before anything is written.
        EXPECT_TRUE(dialog.m_checkDuress[1]->GetValue());
        dialog.OnBnClickedWriteCard();
        EXPECT_EQ(Status(), "Writing template to smartcard Success");
        EXPECT_EQ(dialog.m_editSerialNo->GetValue(), "3000111");
        return PressOK(dialog);
    });
    MifareLayout stored{};
    // The user had no layout stored; opening the dialog has written the default one.
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectMifareLayout, CARD_LAYOUT_MIFARE, &stored), 0);
    EXPECT_EQ(stored.nStartBlock[1], 36);

    std::vector<uint8_t> templates;
    const SmartCardHeader header = CardHeader(kMifareReader, &templates);
    EXPECT_EQ(header.nUserID, 4001u);
    // The name field holds up to 16 characters and may have no terminator, so the length is
    // limited to the field.
    EXPECT_EQ(std::string(header.szName, strnlen(header.szName, 16)), "Ann Berg");
    // One template although the layout has room for more: an empty finger takes no place on the
    // card.
    EXPECT_EQ(header.byTemplateCount, 1);
    // The duress flag moved with its template, from index 1 in the dialog to 0 on the card.
    EXPECT_EQ(header.byDuress[0], 1);
    EXPECT_EQ(header.bySecurityLevel, 6);
    // One template of the layout's 334 bytes and no padding for the others.
    ASSERT_EQ(templates.size(), 334u);
    EXPECT_EQ(IsValidTemplate(templates.data(), 334), 1);

    EXPECT_EQ(page->m_editCardNo->GetValue(), "3000111");
    ASSERT_EQ(page->SaveCards(10), 1);
    EXPECT_EQ(History(10), "3000111/0/3/1\n");

    // Read back in another run of the dialog: the card's fields and template.
    Manage<CSmartCardInfo>([&](CSmartCardInfo& dialog) {
        dialog.OnBnClickedReadCard();
        EXPECT_EQ(Status(), "Smartcard Read Success");
        EXPECT_EQ(dialog.m_editSerialNo->GetValue(), "3000111");
        EXPECT_EQ(dialog.m_editUserID->GetValue(), "4001");
        EXPECT_EQ(dialog.m_editUserName->GetValue(), "Ann Berg");
        EXPECT_EQ(dialog.m_editSecurityLevel->GetValue(), "Low (1/10,000)");
        // After a read the dialog shows the card's own order, so the flag is now at index 0.
        EXPECT_TRUE(dialog.m_checkDuress[0]->GetValue());
        // The dialog's place for a template takes 384 bytes, whatever size the card's layout uses.
        EXPECT_EQ(IsValidTemplate(dialog.m_Slots.source[0], 384), 1);
        SaveScreenshot(&dialog, "mifare-card-dialog.png");
        // The same card again: no change to store but the bypass flag.
        dialog.m_nRemoveCardWaitMs = 0;
        dialog.OnBnClickedWriteCard();
        return PressOK(dialog);
    });
    // The number is the one the user already has, so rewriting the card adds no entry to the
    // history.
    EXPECT_EQ(page->SaveCards(10), 0);
    EXPECT_EQ(History(10), "3000111/0/3/1\n");
}

TEST_F(UserCardPage, FailuresAskAbortRetryIgnoreAndACardOfAnotherUserIsNotWritten)
{
    EnrolFinger(10, 1, 3);
    // Card 777 belongs to Bo, and it lies on the reader while Ann's page is open.
    Issue(11, CARD_MIFARE_TEMPLATE, "777", "0", CARD_STATUS_ISSUED);
    ASSERT_EQ(ostrel::sim::PresentCard(kMifareReader, Card(CardTechnology::Mifare, 777)), 0);
    ASSERT_EQ(page->LoadCards(Stored(10)), 1);
    ChooseType(CARD_MIFARE_TEMPLATE);
    Manage<CSmartCardInfo>([&](CSmartCardInfo& dialog) {
        dialog.m_nRemoveCardWaitMs = 0;
        dialog.OnBnClickedWriteCard();
        // The owner is checked before the card is touched, as the empty header below shows.
        EXPECT_EQ(Status(), "Same Card ID exist");
        PresentedCard card;
        EXPECT_TRUE(ostrel::sim::PeekCard(kMifareReader, &card));
        EXPECT_TRUE(card.header.empty());
        EXPECT_EQ(dialog.m_editSerialNo->GetValue(), "");

        // Another card: the first write fails, Retry writes it.
        ostrel::sim::PresentCard(kMifareReader, Card(CardTechnology::Mifare, 778));
        // The failure holds for one call, so the attempt after Retry goes through.
        ostrel::sim::FailNext("SetMifareCardToDevice", -308);
        ExpectMessageBox(kRetry);
        dialog.OnBnClickedWriteCard();
        // Searching from position 0 makes this a test for the beginning of the text; what follows
        // the line break is not compared.
        EXPECT_EQ(MessageTexts().back().rfind("Smartcard Write Fail\r\n", 0), 0u) << MessageTexts().back();
        EXPECT_EQ(Status(), "Writing template to smartcard Success");
        EXPECT_EQ(CardHeader(kMifareReader).nUserID, 4001u);

        // A write given up is not handed to the card page.
        ostrel::sim::PresentCard(kMifareReader, Card(CardTechnology::Mifare, 779));
        ostrel::sim::FailNext("SetMifareCardToDevice", -308);
        ExpectMessageBox(kIgnore);
        dialog.OnBnClickedWriteCard();
        // Ignore ends the action without a written card, so the number stays at the last card that
        // was written, not 779.
        EXPECT_EQ(dialog.m_editSerialNo->GetValue(), "778");

        // A card whose header announces more templates than it holds.
        PresentedCard corrupt = Card(CardTechnology::Mifare, 780);
        SmartCardHeader header{};
        header.byTemplateCount = 4;
        // The address one past the struct is the end of its bytes, so the whole header is copied.
        corrupt.header.assign(reinterpret_cast<uint8_t*>(&header), reinterpret_cast<uint8_t*>(&header + 1));
        corrupt.templateSize = 334;
        corrupt.templates.assign(334, 0x11);
        ostrel::sim::PresentCard(kMifareReader, corrupt);
        ExpectMessageBox(kAbort);
        dialog.OnBnClickedReadCard();
        EXPECT_EQ(MessageTexts().back().rfind("Smartcard Read Fail\r\n", 0), 0u) << MessageTexts().back();
        // A refused read leaves the earlier number in place.
        EXPECT_EQ(dialog.m_editSerialNo->GetValue(), "778");

        // Format: Abort keeps the number, Ignore counts as formatted.
        ostrel::sim::FailNext("SetMifareFormatToDevice", -308);
        ExpectMessageBox(kAbort);
        dialog.OnBnClickedFormatCard();
        EXPECT_EQ(dialog.m_editSerialNo->GetValue(), "778");
        ostrel::sim::FailNext("SetMifareFormatToDevice", -308);
        ExpectMessageBox(kIgnore);
        dialog.OnBnClickedFormatCard();
        // Here Ignore differs from Abort: the card is treated as blank and its number is reset.
        EXPECT_EQ(dialog.m_editSerialNo->GetValue(), "0");
        return static_cast<int>(wxID_CANCEL);
    });
    // Cards were written in the dialog, but it was cancelled, so the page takes none of them.
    EXPECT_EQ(page->m_editCardNo->GetValue(), "");
}

TEST_F(UserCardPage, AnIClassCardGivesBothItsNumbersToThePage)
{
    EnrolFinger(10, 1, 5, 0, true); // an enciphered template goes on the card in the clear
    // 3000111 is the card number and 41 the custom value.
    ASSERT_EQ(ostrel::sim::PresentCard(kIClassReader, Card(CardTechnology::IClass, 3000111, 41)), 0);
    ASSERT_EQ(page->LoadCards(Stored(10)), 1);
    ChooseType(CARD_ICLASS_TEMPLATE);
    Manage<CiClassCardInfo>([&](CiClassCardInfo& dialog) {
        EXPECT_EQ(dialog.m_Layout.nCisBlock, 6);
        EXPECT_EQ(dialog.m_Layout.nTemplateSize, 382);
        EXPECT_EQ(dialog.m_comboDevice->GetCount(), 1u);
        dialog.m_nRemoveCardWaitMs = 0;
        dialog.OnBnClickedWriteCard();
        // The dialog joins the numbers without blanks, while the page shows "41 - 3000111".
        EXPECT_EQ(dialog.m_editSerialNo->GetValue(), "41-3000111");
        dialog.OnBnClickedReadCard();
        EXPECT_EQ(dialog.m_strCardID, "3000111");
        EXPECT_EQ(dialog.m_strCustomID, "41");
        SaveScreenshot(&dialog, "iclass-card-dialog.png");
        return PressOK(dialog);
    });
    std::vector<uint8_t> templates;
    EXPECT_EQ(CardHeader(kIClassReader, &templates).byTemplateCount, 1);
    ASSERT_EQ(templates.size(), 382u);
    // The stored template was enciphered. It passes as a valid one here, so it was deciphered on
    // its way to the card.
    EXPECT_EQ(IsValidTemplate(templates.data(), 382), 1);
    EXPECT_EQ(page->m_editCardNo->GetValue(), "41 - 3000111");
    ASSERT_EQ(page->SaveCards(10), 1);
    // The two numbers are stored in separate fields, card first, the reverse of how they are
    // shown.
    EXPECT_EQ(History(10), "3000111/41/7/1\n");
}

TEST_F(UserCardPage, TheUserBasicPageCarriesTheCardTabAndApplyStoresTheCardChosen)
{
    Issue(10, CARD_EM4100, "123", "0", CARD_STATUS_ISSUED, 1);
    page->Destroy(); // the fixture's own page; the basic page has its tab
    page = nullptr;
    // The check that the tab is on screen needs a frame that is really shown.
    Frame()->Show();
    const wxTreeItemId ann = FindItemByText(*Frame()->m_pUserTree, "Ann Berg");
    ASSERT_TRUE(ann.IsOk());
    Frame()->m_pUserTree->SelectItem(ann);
    PumpPending();
    auto* basic = dynamic_cast<CUserInfoBasic*>(Frame()->GetView(ostrel::shell::kPageUserBasic));
    ASSERT_NE(basic, nullptr);
    auto* tab = dynamic_cast<CUserInfoCard*>(basic->m_pTabPages[CUserInfoBasic::kTabCard]);
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(tab->IsShownOnScreen());
    EXPECT_EQ(tab->m_editCardNo->GetValue(), "123");
    EXPECT_TRUE(tab->m_checkBypass->GetValue());
    SaveScreenshot(Frame(), "user-card-tab.png");

    // The user's ID as the card number, stored by Apply.
    page = tab;
    ChooseType(CARD_EM4100);
    Manage<CRFCardInfo>([&](CRFCardInfo& dialog) {
        // Set by the page from the selected user, so this run needs no assignment by the test.
        EXPECT_EQ(dialog.m_nUserID, 4001u);
        dialog.OnBnClickedUseUserId();
        return PressOK(dialog);
    });
    EXPECT_EQ(tab->m_editCardNo->GetValue(), "4001");
    basic->OnBnClickedApply();
    PumpPending();
    // Apply gives the same sequence as SaveCards: the old card deleted, then the new one
    // registered.
    EXPECT_EQ(History(10), "123/0/4/1\n123/0/4/2\n4001/0/4/1\n");
    // Fetched again instead of reusing `tab`, since Apply may have replaced the page.
    auto* tabAfter = dynamic_cast<CUserInfoCard*>(basic->m_pTabPages[CUserInfoBasic::kTabCard]);
    ASSERT_NE(tabAfter, nullptr);
    EXPECT_EQ(tabAfter->m_editCardNo->GetValue(), "4001");
}

// The desktop card reader on the PC, with a factory-fresh card on it.
class DesktopReaderCard : public UserCardPage {
protected:
    // Not owned. It is valid from SetUp until TearDown takes the device away, and lets a test lift
    // the card or put it back.
    ostrel::cardreader::SimulatedCardReader* device = nullptr;
    // Shared with the device, so the card keeps its keys and data while it is off the reader.
    std::shared_ptr<ostrel::cardreader::SimulatedMifareCard> card;
    CDesktopCardReader reader;

    void SetUp() override
    {
        UserCardPage::SetUp();
        auto sim = std::make_unique<ostrel::cardreader::SimulatedCardReader>();
        // Taken before the ownership moves on; afterwards `sim` is empty.
        device = sim.get();
        // The serial number 0x5EC0FFEE is 1589706734 in decimal, the card ID the dialog shows for
        // this card.
        card = ostrel::cardreader::SimulatedMifareCard::FactoryFresh(ostrel::cardreader::kBlocks1K, 0x5EC0FFEEu);
        device->PlaceCard(card);
        ostrel::cardreader::SetCardReaderDevice(std::move(sim));
        MifareConfig config{};
        config.layout = ostrel::cards::kMifareDefaultLayout;
        // The reader is opened after its device is in place, as it has no other device to open.
        ASSERT_EQ(reader.Open(reinterpret_cast<const unsigned char*>(&config)), 0);
        TheApp().m_pCardReader = &reader;
        TheApp().m_bCardReaderReady = 1;
    }
    void TearDown() override
    {
        // The application lets go of the reader first, because the reader is a member of this
        // fixture and ends with it. The device follows, and the frame goes last.
        TheApp().m_pCardReader = nullptr;
        TheApp().m_bCardReaderReady = 0;
        ostrel::cardreader::SetCardReaderDevice(nullptr);
        UserCardPage::TearDown();
    }
    // Answers the site-key prompt with the current key and, when given, a new one.
    static void ExpectSiteKey(const char* current, const char* newKey = nullptr, int answer = wxID_OK)
    {
        // The pointers are captured, not the texts, so the strings must live until the prompt
        // appears.
        ExpectModal([=](wxDialog* shown) -> int {
            auto* prompt = dynamic_cast<CChangeSiteKey*>(shown);
            EXPECT_NE(prompt, nullptr) << "another dialog than the site-key prompt";
            if (!prompt)
                return wxID_CANCEL;
            prompt->m_strCurrentKey = current;
            // Without a new key the prompt is answered as a plain entry of the current key, with
            // the new key fields empty.
            prompt->m_bChangeKey = newKey ? 1 : 0;
            prompt->m_strNewKey = newKey ? newKey : "";
            prompt->m_strRetypeKey = prompt->m_strNewKey;
            return answer;
        });
    }
};

TEST_F(DesktopReaderCard, TheSiteKeyIsAskedOnceAndAgainAfterAFailure)
{
    EnrolFinger(10, 1, 9);
    ASSERT_EQ(page->LoadCards(Stored(10)), 1);
    ChooseType(CARD_MIFARE_TEMPLATE);
    // The keys are typed as decimal numbers. 281474976710655 is 2 to the power of 48 less 1, six
    // bytes of FF.
    constexpr char kFactory[] = "281474976710655"; // 0xFFFFFFFFFFFF
    Manage<CSmartCardInfo>([&](CSmartCardInfo& dialog) {
        // The desktop reader comes first, and is chosen.
        EXPECT_EQ(dialog.m_comboDevice->GetString(0), "Smart Card Reader");
        EXPECT_EQ(dialog.m_comboDevice->GetSelection(), 0);

        // Under the factory key the card is not written.
        ExpectSiteKey(kFactory);
        dialog.OnBnClickedWriteCard();
        EXPECT_EQ(Status(), FactoryKeyWriteRefusedText().utf8_string());
        // The refused key is not kept, so the next write asks again.
        EXPECT_EQ(dialog.m_bSiteKeyKnown, 0);

        // A refused prompt writes nothing.
        ExpectSiteKey(kFactory, nullptr, wxID_CANCEL);
        // The prompt carries a key here, but it is answered with Cancel, so the key must not be
        // used.
        dialog.OnBnClickedWriteCard();

        // A new site key: the card takes it as it is written.
        ExpectSiteKey(kFactory, "123456789012");
        dialog.OnBnClickedWriteCard();
        EXPECT_EQ(Status(), "Writing template to smartcard Success");
        // From here on the dialog holds the key and opens no prompt.
        EXPECT_EQ(dialog.m_bSiteKeyKnown, 1);
        const wxString serial = dialog.m_editSerialNo->GetValue();
        EXPECT_NE(serial, "");
        EXPECT_NE(serial, "0");

        // Read back without a prompt.
        dialog.m_strSerialNo.clear();
        // No prompt is queued, so one would make the test fail.
        dialog.OnBnClickedReadCard();
        EXPECT_EQ(Status(), "Smartcard Read Success");
        EXPECT_EQ(dialog.m_editSerialNo->GetValue(), serial);
        EXPECT_EQ(dialog.m_editUserID->GetValue(), "4001");
        EXPECT_EQ(dialog.m_editUserName->GetValue(), "Ann Berg");
        EXPECT_EQ(IsValidTemplate(dialog.m_Slots.source[0], 384), 1);

        // No card (the reader cannot open a sector): the failure forgets the
        // key; the next action asks again.
        device->RemoveCard();
        dialog.OnBnClickedReadCard();
        EXPECT_EQ(Status(), "Card Error");
        EXPECT_EQ(dialog.m_bSiteKeyKnown, 0);
        // Unlike a refused read at a network reader, this failure also clears the number and the
        // templates of the last good read.
        EXPECT_EQ(dialog.m_editSerialNo->GetValue(), "0");
        EXPECT_TRUE(IsEmptyTemplate(dialog.m_Slots.source[0]));
        device->PlaceCard(card);
        // The second template's sectors were never written: they still open
        // with the factory key, the secondary key of a key change.
        ExpectSiteKey(kFactory, "123456789012");
        // The format needs both keys: the first template's sectors have the new key since the
        // write, the others still the factory key.
        dialog.OnBnClickedFormatCard();
        EXPECT_EQ(Status(), "Smartcard Format Success");
        EXPECT_EQ(dialog.m_editSerialNo->GetValue(), "0");
        return PressOK(dialog);
    });
}

// Every way to give a card number, by card type: what the dialog shows in
// its fields (which take no typing), the "Card No." of the page, what is
// stored and what the history lists.
TEST_F(DesktopReaderCard, CardNumbersAreShownKeptAndStoredByTheirType)
{
    device->customId = 0x123456; // the desktop card's custom ID
    constexpr uint32_t kUserID = 4003;
    // A marker, not a reader. It must differ from the IDs of the readers used in the table.
    constexpr uint32_t kUseUserID = 1; // no reader: "Use User ID"
    struct Case {
        const char* name;
        int type;
        uint32_t reader; // kDesktopReaderID, a reader with `card` on it, or kUseUserID
        PresentedCard card;
        const char* fields; // Card ID|Custom ID|Version|Country
        const char* cardNo;
        const char* stored; // card/custom/type
    };
    // The desktop row can be followed in hex: 0x5EC0FFEE is the card ID 1589706734. The custom ID
    // 0x123456 shows as 1193046 in its field, but is stored as 0x12345600, 305419776, which is 256
    // times as much. The page shows the stored value.
    const Case cases[] = {
        {"Mifare Secure at a reader", CARD_MIFARE_SECURE, kMifareReader, Card(CardTechnology::Mifare, 5, 4660),
         "5|2|4|35", "5 - 4 - 35 - 2", "5/4660/1"},
        {"Mifare CSN at the desktop reader", CARD_MIFARE_CSN, ostrel::users::kDesktopReaderID, {},
         "1589706734|1193046||", "305419776 - 1589706734", "1589706734/305419776/2"},
        {"EM 4100 at a reader", CARD_EM4100, kProxReader, Card(CardTechnology::EM4100, 123456), "123456|0||",
         "123456", "123456/0/4"},
        {"HID Prox with a facility code", CARD_HID_PROX, kProxReader, Card(CardTechnology::HIDProx, 1000, 77),
         "1000|77||", "77 - 1000", "1000/77/5"},
        {"iCLASS CSN", CARD_ICLASS_CSN, kIClassReader, Card(CardTechnology::IClass, 3000, 12), "3000|12||",
         "12 - 3000", "3000/12/6"},
        {"the user's ID as the card number", CARD_HID_PROX, kUseUserID, {}, "4003|0||", "4003", "4003/0/5"},
    };
    ASSERT_EQ(page->LoadCards(Stored(12)), 1);
    EXPECT_FALSE(page->m_editCardNo->IsEditable());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChooseType(c.type);
        // Only the network readers get a card here; the desktop reader has its card from SetUp,
        // and the user's ID needs none.
        if (c.reader != ostrel::users::kDesktopReaderID && c.reader != kUseUserID) {
            ASSERT_EQ(ostrel::sim::PresentCard(c.reader, c.card), 0);
        }
        Manage<CRFCardInfo>([&](CRFCardInfo& dialog) {
            dialog.m_nUserID = kUserID;
            if (c.reader == kUseUserID) {
                dialog.OnBnClickedUseUserId();
            } else {
                ChooseDevice(dialog.m_comboDevice, c.reader);
                dialog.OnBnClickedReadCard();
                EXPECT_EQ(Status(), "Read Card ID complete");
            }
            wxString fields;
            for (wxTextCtrl* field : {dialog.m_editCardID, dialog.m_editCustomID, dialog.m_editVersion,
                                      dialog.m_editCountry}) {
                // A bar goes before each field except the first. The field is compared too, so an
                // empty Card ID would still be followed by a bar.
                fields += (fields.empty() && field == dialog.m_editCardID ? "" : "|") + field->GetValue();
                EXPECT_FALSE(field->IsEditable());
            }
            EXPECT_EQ(fields, c.fields);
            return PressOK(dialog);
        });
        EXPECT_EQ(page->m_editCardNo->GetValue(), c.cardNo);
        // The rows store onto the same user, so each one replaces the card of the row before.
        ASSERT_EQ(page->SaveCards(12), 1);
        // The last entry registers the card (a delete entry for the one before).
        const std::string history = History(12);
        // The text ends with a line break, so the search starts one character before it. A history
        // of a single line has no earlier break and is taken from position 0.
        const size_t lastLine = history.rfind('\n', history.size() - 2);
        EXPECT_EQ(history.substr(lastLine == std::string::npos ? 0 : lastLine + 1), std::string(c.stored) + "/1\n");
        const long last = page->m_listHistory->GetItemCount() - 1;
        // The list and the "Card No." field must give the same text for the same card.
        EXPECT_EQ(page->m_listHistory->GetItemText(last, 2), c.cardNo);
        EXPECT_EQ(page->m_editCardNo->GetValue(), c.cardNo);
    }
}

// With no reader for the card type, "Read Card" is disabled and says why;
// OK without a card number is refused whatever the type.
TEST_F(UserCardPage, NoReaderForTheTypeDisablesReadCardAndNoNumberIsRefused)
{
    ASSERT_EQ(page->LoadCards(Stored(12)), 1);
    // An empty list in place of the fixture's readers. It is local, so the application's pointer
    // has to be set back before the test ends.
    CObLinkedList none;
    TheApp().m_pDeviceList = &none;
    for (int type : {CARD_MIFARE_SECURE, CARD_EM4100}) {
        SCOPED_TRACE(type);
        ChooseType(type);
        Manage<CRFCardInfo>([&](CRFCardInfo& dialog) {
            EXPECT_EQ(dialog.m_comboDevice->GetCount(), 0u);
            EXPECT_FALSE(dialog.m_btnReadCard->IsEnabled());
            EXPECT_EQ(dialog.m_btnReadCard->GetToolTipText(), "No registered reader reads cards of this type.");
            EXPECT_NE(PressOK(dialog), wxID_OK);
            // "Use User ID" is not available for secure cards, so their message does not offer it.
            EXPECT_EQ(Status(), type == CARD_MIFARE_SECURE
                                    ? "No card number yet: read the card first"
                                    : "No card number yet: read the card or use the user ID first");
            return static_cast<int>(wxID_CANCEL);
        });
    }
    TheApp().m_pDeviceList = &devices;
    // Both dialogs were cancelled, so there is no card to store.
    EXPECT_EQ(page->SaveCards(12), 0);
    EXPECT_EQ(History(12), "");
}

// No prompt is queued in this test: the serial number is read without opening a sector, so a
// request for the site key would fail it.
TEST_F(DesktopReaderCard, AMifareCsnIsReadAtTheDesktopReaderWithoutASiteKey)
{
    ASSERT_EQ(page->LoadCards(Stored(11)), 1);
    ChooseType(CARD_MIFARE_CSN);
    uint32_t value = 0;
    uint32_t custom = 0;
    Manage<CRFCardInfo>([&](CRFCardInfo& dialog) {
        EXPECT_EQ(dialog.m_comboDevice->GetString(0), "Smart Card Reader");
        dialog.OnBnClickedReadCard();
        EXPECT_EQ(Status(), "Read Card ID complete");
        // Kept outside the dialog to compare with the second read and with the store after the
        // dialog is gone.
        value = dialog.m_nCardID;
        custom = dialog.m_nCustomID;
        EXPECT_NE(value, 0u);
        EXPECT_EQ(dialog.m_editCardID->GetValue(), wxString::Format("%u", value));
        // No card: the previous result stays.
        device->RemoveCard();
        dialog.OnBnClickedReadCard();
        EXPECT_EQ(Status(), "Fail to read Card ID");
        EXPECT_EQ(dialog.m_nCardID, value);
        // OK is accepted after the failed read, because the result of the first one still counts.
        return PressOK(dialog);
    });
    ASSERT_EQ(page->SaveCards(11), 1);
    // The lookup takes both numbers, so it finds Bo only if each was stored as the dialog read it.
    EXPECT_EQ(OSTREL_CALL(Roster, SelectUserIndexFromCardID, value, custom), 11);
}

} // namespace

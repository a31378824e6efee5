// The user basic page's Details tab and the "Custom Fields Management"
// dialog, over the real libraries and a fresh store: the ID, validity and
// authentication mode; custom fields of every kind shown and stored; the
// definitions edited, stored or dropped.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/DatePicker.h"
#include "app/core/TimeConv.h"
#include "app/records/RecordText.h"
#include "platform/managers/sim/Sim.h"
#include "shell/MainFrame.h"
#include "tests/users/UserTabPagesTesting.h"
#include "users/UserCustomField.h"
#include "users/UserCustomFieldText.h"

using namespace ostrel::test;

namespace {

// Value-initialised, so members not set here are zero. A textKind of 2 makes a digits-only text
// field; for a list, data holds the options separated by semicolons, as in "Early;Late;Night".
UserCustomFieldInfo Field(const char* name, int type, int slot, const char* data = "", int textKind = 1)
{
    UserCustomFieldInfo field{};
    CopyRecordText(field.szName, name);
    field.nType = type;
    field.nTextKind = textKind;
    field.nSlot = slot;
    CopyRecordText(field.szData, data);
    return field;
}

// The order of the vector is the definition order, which the page and the dialog follow; nSlot is
// independent of it. A failed ASSERT only leaves this helper, so the calling test goes on.
void StoreFields(const std::vector<UserCustomFieldInfo>& fields)
{
    CObLinkedList list;
    for (const UserCustomFieldInfo& field : fields)
        AddRecordCopy(list, field);
    ASSERT_EQ(OSTREL_CALL(Roster, UpdateUserCustomFieldInfo, &list), 0);
}

// Returns copies, since the list that holds the records ends with this function. The check is an
// EXPECT because ASSERT cannot be used in a function that returns a value.
std::vector<UserCustomFieldInfo> StoredFields()
{
    CObLinkedList list;
    EXPECT_GE(OSTREL_CALL(Roster, SelectUserCustomFieldInfo, &list), 0);
    std::vector<UserCustomFieldInfo> fields;
    for (const UserCustomFieldInfo* field : list.Items<UserCustomFieldInfo>())
        fields.push_back(*field);
    return fields;
}

std::vector<std::string> StoredNames()
{
    std::vector<std::string> names;
    for (const UserCustomFieldInfo& field : StoredFields())
        names.emplace_back(FieldView(field.szName));
    return names;
}

// Writes the whole record from a zeroed one, so slots that are not named become empty: storing {7,
// "2016-3"} alone also blanks slots 0, 2, 3, 5 and 9. The index is the roster's number for the
// user, not the ID on show: 11 is Bo Lind, whose ID is 4002.
void StoreValues(int index, const std::vector<std::pair<int, const char*>>& slots)
{
    UserSubInfo values{};
    for (const auto& [slot, text] : slots)
        CopyRecordText(values.szField[slot], text);
    ASSERT_EQ(OSTREL_CALL(Roster, UpdateUserSubInfo, index, &values), 0);
}

std::string StoredValue(int index, int slot)
{
    UserSubInfo values{};
    EXPECT_EQ(OSTREL_CALL(Roster, SelectUserSubInfo, index, &values), 0);
    return std::string(FieldView(values.szField[slot]));
}

// ISO form gives year-month-day in any locale and drops the time of day, so two values compare
// equal when they fall on the same day.
std::string Ymd(const wxDateTime& date)
{
    return date.FormatISODate().utf8_string();
}

// Definitions and values are stored in SetUp, while each test calls Open() itself. A test can
// therefore still change the stored user before the page reads it.
class UserDetailTab : public UserTabPagesTest {
protected:
    void SetUp() override
    {
        UserTabPagesTest::SetUp();
        // One field of every kind; the slots are not in definition order.
        StoreFields({Field("Badge", CUSTOM_FIELD_TEXT, 0), Field("Locker", CUSTOM_FIELD_TEXT, 5, "", 2),
                     Field("Shift", CUSTOM_FIELD_LIST, 2, "Early;Late;Night"), Field("Parking", CUSTOM_FIELD_CHECK, 3),
                     Field("Hired", CUSTOM_FIELD_DATE, 7)});
        // The values are picked for their edges: "9" lies outside the three options of Shift,
        // "2016-3-7" has no leading zeros, and slot 9 belongs to no definition, so a save has to
        // carry it over untouched.
        StoreValues(11, {{0, "B-17"}, {5, "42"}, {2, "9"}, {3, "1"}, {7, "2016-3-7"}, {9, "kept"}});
    }
    // The input of the k-th definition.
    template <class T>
    T* Input(size_t k) const
    {
        // k counts definitions, not slots: Input(1) is Locker, whose value lies in slot 5. at()
        // throws past the end, and the cast yields null when the control is of another kind.
        return dynamic_cast<T*>(Details()->m_customControls.at(k).input);
    }
};

} // namespace

TEST_F(UserDetailTab, ShowsTheUsersIDValidityModeAndEveryKindOfCustomField)
{
    UserBasicInfo bo{};
    // The record is read before it is changed, so that members not set here go back as they were;
    // the ID field is still expected to show 4002.
    ASSERT_EQ(OSTREL_CALL(Roster, SelectUserBasicInfo, 11, &bo), 0);
    bo.nStartTime = 1462060800;  // 2016-05-01 00:00:00 on the wall clock
    // Date and hour share one number. 1893456000 is 21915 whole days after 1970-01-01, and 17 *
    // 3600 adds the hour, so the date field must show 2030-01-01 and the hour field 17.
    bo.nExpiryTime = 1893456000 + 17 * 3600; // 2030-01-01 17:00
    bo.nAuthMode = AUTH_FINGER_OR_PASSWORD;
    ASSERT_EQ(OSTREL_CALL(Roster, UpdateUserBasicInfo, 11, &bo), 0);
    Open();
    Select("Bo Lind");
    CUserInfoDetail* details = Details();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->m_editUserID->GetValue(), "4002");
    EXPECT_EQ(Ymd(details->m_dateStart->GetValue()), "2016-05-01");
    EXPECT_EQ(Ymd(details->m_dateExpiry->GetValue()), "2030-01-01");
    EXPECT_EQ(details->m_editExpiryHour->GetValue(), "17");
    EXPECT_EQ(details->m_comboAuthMode->GetStringSelection(), "Finger or Password");

    // Fatal on a wrong count, because the lookups below index into these controls.
    ASSERT_EQ(details->m_customControls.size(), 5u);
    std::vector<std::string> labels;
    for (const auto& control : details->m_customControls)
        labels.push_back(control.label->GetLabel().utf8_string());
    // Labels come in definition order although the slots run 0, 5, 2, 3, 7. Text kind 2 adds the
    // "(Only Digits)" ending.
    EXPECT_EQ(labels, (std::vector<std::string>{"Badge", "Locker (Only Digits)", "Shift", "Parking", "Hired"}));
    EXPECT_EQ(Input<wxTextCtrl>(0)->GetValue(), "B-17");
    EXPECT_EQ(Input<wxTextCtrl>(1)->GetValue(), "42");
    // "9" is no option of three: the first one.
    EXPECT_EQ(Input<wxChoice>(2)->GetStringSelection(), "Early");
    EXPECT_TRUE(Input<wxCheckBox>(3)->GetValue());
    EXPECT_EQ(Input<wxCheckBox>(3)->GetLabel(), "Parking");
    EXPECT_EQ(Ymd(Input<CDatePicker>(4)->GetValue()), "2016-03-07");
    SaveScreenshot(Frame(), "user-details.png");

    // A date value that is not a whole date shows today.
    const std::string today = Ymd(wxDateTime::Today());
    // The four texts lack a day, are empty, name a day February does not have, and hold a letter
    // for the month. Missing zeros alone are no fault: "2016-3-7" was read above.
    for (const char* text : {"2016-3", "", "2016-2-30", "2016-x-1"}) {
        StoreValues(11, {{7, text}});
        // ReloadDetails returns 1 when the values were read and 0 when the read failed. The input
        // is looked up anew after each reload instead of being kept across it.
        ASSERT_EQ(ReloadDetails(11), 1) << text;
        EXPECT_EQ(Ymd(Input<CDatePicker>(4)->GetValue()), today) << text;
    }
}

TEST_F(UserDetailTab, IDFieldClampsToTheLargestIDAndRefusesZero)
{
    Open();
    Select("Bo Lind");
    CUserInfoDetail* details = Details();
    struct Case {
        const char* typed;
        const char* shown;
        uint32_t id;
        std::vector<std::string> texts;
    };
    // The cases run in order on one field, so each starts from the result of the one before.
    // 4294967295 is the largest 32-bit unsigned value, and 4294967296, one more, is clamped to it.
    // The three refused texts fall back to 5000 because that was the last ID accepted.
    const Case cases[] = {
        {"4294967296", "4294967295", 4294967295u, {}},
        {"99999999999", "4294967295", 4294967295u, {}},
        {"4294967295", "4294967295", 4294967295u, {}},
        {"5000", "5000", 5000, {}},
        {"0", "5000", 5000, {"Invalid ID"}},
        {"000", "5000", 5000, {"Invalid ID"}},
        {"", "5000", 5000, {"Invalid ID"}},
    };
    for (const Case& c : cases) {
        ClearModals();
        // The expected box is announced before the text is set, since the refusal comes up while
        // SetValue is still running.
        for (size_t i = 0; i < c.texts.size(); ++i)
            ExpectMessageBox();
        // SetValue sends a text event, which lets the field's handler correct the input;
        // ChangeValue sends none.
        details->m_editUserID->SetValue(c.typed);
        EXPECT_EQ(details->m_editUserID->GetValue(), c.shown) << c.typed;
        EXPECT_EQ(details->GetDetailValues().nUserID, c.id) << c.typed;
        EXPECT_EQ(MessageTexts(), c.texts) << c.typed;
    }

    // The hour: 24 and above become 23; an empty hour fails the exchange.
    details->m_editExpiryHour->SetValue("24");
    EXPECT_EQ(details->m_editExpiryHour->GetValue(), "23");
    EXPECT_EQ(details->GetDetailValues().nExpiryHour, 23);
    // Without a text event the empty field stays as it is until ValidateExpiryHour reads it.
    details->m_editExpiryHour->ChangeValue("");
    int hour = -1;
    ExpectMessageBox();
    EXPECT_FALSE(ValidateExpiryHour(details->m_editExpiryHour, hour));
    // Only the newest text is compared, because the "Invalid ID" of the last case above is still
    // in the list.
    EXPECT_EQ(MessageTexts().back(), "Please enter an integer between 0 and 23");
    details->m_editExpiryHour->ChangeValue("7");
    EXPECT_TRUE(ValidateExpiryHour(details->m_editExpiryHour, hour));
    EXPECT_EQ(hour, 7);

    // A start date before 1970 snaps back to today.
    details->m_dateStart->SetValue(wxDateTime(31, wxDateTime::Dec, 1969));
    details->OnDtnDatetimechange();
    EXPECT_EQ(Ymd(details->GetDetailValues().startDate), Ymd(wxDateTime::Today()));
    EXPECT_EQ(Ymd(details->m_dateStart->GetValue()), Ymd(wxDateTime::Today()));
}

TEST_F(UserDetailTab, ValidityDatesTypedIntoTheFieldsAreStoredAsTyped)
{
    // Stands before Open() and lasts to the end of the test, so the fields are built, typed into
    // and read under the same date order.
    ScopedCDates dates; // month/day/year
    Open();
    Select("Bo Lind");
    CUserInfoDetail* details = Details();
    // 2028 is a leap year, so 02/29 is a real day and 02/30 is not; "12/31/2" stops in the middle
    // of the year. All cases work on the same user, each building on what the earlier ones stored.
    const struct {
        bool start; // else the expiry date
        const char* typed;
        const char* stored; // date of the stored time; null: refused, nothing changes
    } cases[] = {
        {false, "12/31/2027", "2027-12-31"},
        {false, "1/1/2030", "2030-01-01"},
        {false, "02/29/2028", "2028-02-29"},
        {false, "02/30/2028", nullptr},
        {true, "3/1/2026", "2026-03-01"},
        {true, "12/31/2", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ClearModals();
        // Read anew for each case: a refused date must leave the value the previous cases stored.
        // After 02/29/2028 is accepted, the refused 02/30/2028 has to leave 2028-02-29.
        UserBasicInfo before{};
        ASSERT_EQ(OSTREL_CALL(Roster, SelectUserBasicInfo, 11, &before), 0);
        // A pointer to member picks the start or expiry time once, so the same comparison can read
        // it from both the record before and the record after.
        const int32_t UserBasicInfo::*time = c.start ? &UserBasicInfo::nStartTime : &UserBasicInfo::nExpiryTime;
        wxTextCtrl* field = (c.start ? details->m_dateStart : details->m_dateExpiry)->GetTextCtrl();

        // Holds the field's text after each key. For "1/1/2030" the third entry must be "1/1"; a
        // field that reformatted or completed the date during typing would fail here.
        const std::vector<std::string> shown = TypeInto(field, c.typed);
        for (size_t i = 0; i < shown.size(); ++i)
            EXPECT_EQ(shown[i], std::string(c.typed).substr(0, i + 1)) << "the field kept what was typed";
        if (!c.stored)
            ExpectMessageBox();
        // Leaving the field comes before Apply, as it would for a user, and pending events are run
        // before the store is read.
        LeaveField(field);
        Page()->OnBnClickedApply();
        PumpPending();

        UserBasicInfo after{};
        ASSERT_EQ(OSTREL_CALL(Roster, SelectUserBasicInfo, 11, &after), 0);
        // The formatted time looks like "2024-05-10 18:00:00", so its first ten characters are the
        // date; the hour is not compared here.
        EXPECT_EQ(FormatDateTime(after.*time).substr(0, 10),
                  c.stored ? std::string(c.stored) : FormatDateTime(before.*time).substr(0, 10));
        EXPECT_EQ(MessageTexts().size(), c.stored ? 0u : 1u);
    }
}

TEST_F(UserDetailTab, ApplyStoresTheIDValidityModeAndCustomValuesAndKeepsOtherSlots)
{
    Open();
    Select("Bo Lind");
    CUserInfoDetail* details = Details();
    details->m_editUserID->SetValue("5000");
    details->m_dateStart->SetValue(wxDateTime(9, wxDateTime::May, 2024));
    details->m_dateExpiry->SetValue(wxDateTime(10, wxDateTime::May, 2024));
    // Called directly once both dates are set, so the page takes them over before Apply.
    details->OnDtnDatetimechange();
    details->m_editExpiryHour->SetValue("18");
    details->m_comboAuthMode->SetStringSelection("Card Only");
    details->OnCbnSelchangeAuthMode();
    Input<wxTextCtrl>(0)->ChangeValue("B-18");
    // The stored value of a list field is the position of the option, not its text: choosing
    // "Night" must store "2".
    Input<wxChoice>(2)->SetSelection(2);
    Input<wxCheckBox>(3)->SetValue(false);
    Input<CDatePicker>(4)->SetValue(wxDateTime(31, wxDateTime::Dec, 2020));
    Page()->OnBnClickedApply();
    PumpPending();
    EXPECT_TRUE(MessageTexts().empty());

    UserBasicInfo stored{};
    ASSERT_EQ(OSTREL_CALL(Roster, SelectUserBasicInfo, 11, &stored), 0);
    EXPECT_STREQ(stored.szUserID, "5000");
    EXPECT_EQ(stored.nAuthMode, AUTH_CARD_ONLY);
    EXPECT_EQ(FormatDateTime(stored.nStartTime), "2024-05-09 00:00:00");
    // The expiry joins two controls: the picked day and the hour 18 become 18:00:00 on that day.
    EXPECT_EQ(FormatDateTime(stored.nExpiryTime), "2024-05-10 18:00:00");
    // Slots are read in definition order, then slot 9. Locker was not edited and must still be
    // "42"; slot 9 has no control, so "kept" survives only if the save leaves undefined slots
    // alone.
    const std::vector<std::string> values = {StoredValue(11, 0), StoredValue(11, 5), StoredValue(11, 2),
                                             StoredValue(11, 3), StoredValue(11, 7), StoredValue(11, 9)};
    EXPECT_EQ(values, (std::vector<std::string>{"B-18", "42", "2", "0", "2020-12-31", "kept"}));
}

TEST_F(UserDetailTab, ATextValueOverThirtyTwoBytesStoresNothing)
{
    Open();
    Select("Bo Lind");
    // 32 characters, 33 bytes: the field takes it, the slot would not.
    const wxString text = wxString::FromUTF8(std::string(31, 'x') + "\xc3\xa9");
    Input<wxTextCtrl>(0)->ChangeValue(text);
    ASSERT_EQ(Input<wxTextCtrl>(0)->GetValue(), text);
    // A valid change next to the invalid one: slot 2 must stay "9", which shows that one refused
    // value stops the whole save.
    Input<wxChoice>(2)->SetSelection(1);
    ExpectMessageBox();
    Details()->SaveDetails(11);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Please enter no more than 32byte."});
    EXPECT_EQ(StoredValue(11, 0), "B-17");
    EXPECT_EQ(StoredValue(11, 2), "9");

    // A save for another user than the one on show does nothing.
    Input<wxTextCtrl>(0)->ChangeValue("B-20");
    Details()->SaveDetails(10);
    EXPECT_EQ(StoredValue(10, 0), "");
    EXPECT_EQ(StoredValue(11, 0), "B-17");
}

TEST_F(UserDetailTab, ReadAndStoreFailuresAreReported)
{
    Open();
    Select("Bo Lind");
    // The first failure hits the read in ReloadDetails, the second the write in SaveDetails. Both
    // are reported with the same text.
    ostrel::sim::FailNext("SelectUserSubInfo", -502);
    ExpectMessageBox();
    EXPECT_EQ(ReloadDetails(11), 0);
    ostrel::sim::FailNext("UpdateUserSubInfo", -502);
    ExpectMessageBox();
    Details()->SaveDetails(11);
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Fail to save data to server", "Fail to save data to server"}));
}

// ---- Custom Fields Management ----

namespace {

// Drives the dialog through its handlers without running it modally. The dialog is a child of the
// main frame and is released with Destroy(), before the base class takes down the rest.
class CustomFieldDialog : public UserTabPagesTest {
protected:
    CUserCustomField* dialog = nullptr;

    void TearDown() override
    {
        if (dialog)
            dialog->Destroy();
        dialog = nullptr;
        UserTabPagesTest::TearDown();
    }
    // Initialises by hand, since no modal run does it here. A dialog still open is destroyed first
    // along with its unsaved edits, which a test can use to stand for a cancel.
    CUserCustomField* OpenDialog()
    {
        if (dialog)
            dialog->Destroy();
        dialog = new CUserCustomField(Frame());
        dialog->OnInitDialog();
        return dialog;
    }
    // Rows count from zero; 0 to 3 are the fixed ones, so the first custom field is row 4. The old
    // selection is cleared first because setting a row's state leaves the other rows selected.
    void SelectRows(std::initializer_list<long> rows)
    {
        for (long row = 0; row < dialog->m_listFields->GetItemCount(); ++row)
            dialog->m_listFields->SetItemState(row, 0, wxLIST_STATE_SELECTED);
        for (long row : rows)
            dialog->m_listFields->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    std::vector<std::string> Column(int column) const
    {
        std::vector<std::string> texts;
        for (long row = 0; row < dialog->m_listFields->GetItemCount(); ++row)
            texts.push_back(dialog->m_listFields->GetItemText(row, column).utf8_string());
        return texts;
    }
    // The type is the position in the choice, one below the CUSTOM_FIELD_ value, hence
    // CUSTOM_FIELD_DATE - 1 for a date. ChangeValue sends no text events, so the length checks
    // made during input do not run.
    void Add(const char* name, int type = 0, const char* data = "")
    {
        dialog->m_editName->ChangeValue(name);
        dialog->m_editData->ChangeValue(data);
        dialog->m_comboType->SetSelection(type);
        dialog->OnBnClickedAdd();
    }
};

} // namespace

TEST_F(CustomFieldDialog, ListsTheFixedRowsThenTheFieldsAndAddsInTheFreeSlot)
{
    // Slots 0, 1 and 3 are taken, which leaves 2 as the smallest free one although the list has no
    // gap.
    StoreFields({Field("Badge", CUSTOM_FIELD_TEXT, 0), Field("Shift", CUSTOM_FIELD_LIST, 1, "Early;Late"),
                 Field("Parking", CUSTOM_FIELD_CHECK, 3)});
    Open();
    OpenDialog();
    EXPECT_EQ(Column(0), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(Column(1), (std::vector<std::string>{"ID", "Start Date", "Expire Date", "Authentication Mode", "Badge",
                                                   "Shift", "Parking"}));
    EXPECT_EQ(Column(2), (std::vector<std::string>{"Edit", "Date", "Date", "Combobox", "Edit", "Combobox",
                                                   "Checkbox"}));
    EXPECT_EQ(Column(3)[5], "Early;Late");
    // The order on offer is the next row number: four fixed rows and three fields make the new one
    // 8.
    EXPECT_EQ(dialog->m_comboOrder->GetStringSelection(), "8");
    EXPECT_EQ(dialog->m_listFields->GetItemTextColour(0), *wxWHITE);
    dialog->Show();
    SaveScreenshot(dialog, "custom-fields.png");
    dialog->Hide();

    // An empty name is refused; a new field takes the smallest free slot.
    ExpectMessageBox();
    Add("");
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Please enter name, first."});
    // Hired goes into slot 2. The inputs are then reset and the next order becomes 9.
    Add("Hired", CUSTOM_FIELD_DATE - 1);
    EXPECT_EQ(dialog->m_editName->GetValue(), "");
    EXPECT_EQ(dialog->m_comboType->GetStringSelection(), "Edit");
    EXPECT_EQ(dialog->m_comboOrder->GetStringSelection(), "9");
    // Deleting the field of slot 3 and adding one gives the new field slot 3.
    SelectRows({6});
    dialog->OnBnClickedDelete();
    Add("Locker");
    EXPECT_EQ(Column(1).back(), "Locker");
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dialog->OnOK(ok);
    EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
    const std::vector<UserCustomFieldInfo> stored = StoredFields();
    ASSERT_EQ(stored.size(), 4u);
    // Definition order follows the rows, so Locker comes last even though it took over the freed
    // slot 3.
    EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Badge", "Shift", "Hired", "Locker"}));
    EXPECT_EQ(stored[2].nSlot, 2);
    EXPECT_EQ(stored[2].nType, CUSTOM_FIELD_DATE);
    EXPECT_EQ(stored[3].nSlot, 3);
}

TEST_F(CustomFieldDialog, SixteenFieldsAreTheMostAndCancelStoresNothing)
{
    std::vector<UserCustomFieldInfo> fields;
    // Stored from slot 15 down to 0, so definition order and slot order differ and the first name
    // read back must be "Field 15".
    for (int slot = 15; slot >= 0; --slot)
        fields.push_back(Field(("Field " + std::to_string(slot)).c_str(), CUSTOM_FIELD_TEXT, slot));
    StoreFields(fields);
    Open();
    OpenDialog();
    ExpectMessageBox();
    Add("Seventeenth");
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Cannot add new Item."});
    EXPECT_EQ(dialog->m_listFields->GetItemCount(), 20);

    // Edits without Save: the server keeps its definitions.
    SelectRows({4, 5});
    dialog->OnBnClickedDelete();
    Add("Replacement");
    // Four fixed rows and sixteen fields are 20; two deleted and one added leave 19. The add
    // succeeds because the deletion freed slots.
    EXPECT_EQ(dialog->m_listFields->GetItemCount(), 19);
    OpenDialog();
    EXPECT_EQ(StoredFields().size(), 16u);
    EXPECT_EQ(StoredNames().front(), "Field 15");
}

TEST_F(CustomFieldDialog, FixedRowsCannotBeChangedAndStopADeletion)
{
    StoreFields({Field("Badge", CUSTOM_FIELD_TEXT, 0, "", 2), Field("Shift", CUSTOM_FIELD_LIST, 1, "Early;Late"),
                 Field("Note", CUSTOM_FIELD_TEXT, 2)});
    Open();
    OpenDialog();
    // A fixed row: a click changes nothing, Modify and Delete leave it.
    SelectRows({0});
    dialog->m_editName->ChangeValue("Renamed");
    dialog->OnBnClickedModify();
    dialog->OnBnClickedDelete();
    EXPECT_EQ(Column(1)[0], "ID");
    EXPECT_EQ(dialog->m_listFields->GetItemCount(), 7);
    // A fixed row in the selection stops the deletion before any field goes.
    SelectRows({2, 4, 5});
    dialog->OnBnClickedDelete();
    EXPECT_EQ(dialog->m_listFields->GetItemCount(), 7);

    // Choosing a digits-only field, then a plain one, clears "Only Digit";
    // "Only Digit" shows only for "Edit".
    SelectRows({4});
    EXPECT_EQ(dialog->m_editName->GetValue(), "Badge");
    EXPECT_TRUE(dialog->m_checkOnlyDigit->GetValue());
    EXPECT_TRUE(dialog->m_checkOnlyDigit->IsShown());
    EXPECT_EQ(dialog->m_comboOrder->GetStringSelection(), "5");
    SelectRows({6});
    EXPECT_EQ(dialog->m_editName->GetValue(), "Note");
    EXPECT_FALSE(dialog->m_checkOnlyDigit->GetValue());
    SelectRows({5});
    EXPECT_EQ(dialog->m_editData->GetValue(), "Early;Late");
    EXPECT_FALSE(dialog->m_checkOnlyDigit->IsShown());

    // Modify keeps the slot; several custom rows go at once.
    dialog->m_editName->SetValue("Shift Plan");
    dialog->OnBnClickedModify();
    EXPECT_EQ(Column(1)[5], "Shift Plan");
    // The rows are not adjacent. Once row 4 is gone, old row 6 is row 5, so deleting from the top
    // with unchanged numbers would miss Note.
    SelectRows({4, 6});
    dialog->OnBnClickedDelete();
    EXPECT_EQ(Column(1), (std::vector<std::string>{"ID", "Start Date", "Expire Date", "Authentication Mode",
                                                   "Shift Plan"}));
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dialog->OnOK(ok);
    ASSERT_EQ(StoredFields().size(), 1u);
    // The remaining field is now the first but keeps slot 1. Users' values are found by slot, so
    // renumbering would cut them off from their field.
    EXPECT_EQ(StoredFields()[0].nSlot, 1);
}

TEST_F(CustomFieldDialog, TooLongTextsAreRefusedAndARefusedSaveKeepsTheDialogOpen)
{
    Open();
    OpenDialog();
    dialog->m_editName->SetValue("Badge");
    ExpectMessageBox();
    // 33 bytes is one over the limit for a name, and the field returns to the last text it
    // accepted.
    dialog->m_editName->SetValue(std::string(33, 'n'));
    EXPECT_EQ(dialog->m_editName->GetValue(), "Badge");
    // Exactly 256 bytes pass without a box; only the 257 that follow are refused, leaving the 256
    // in place.
    dialog->m_editData->SetValue(std::string(256, 'd'));
    ExpectMessageBox();
    dialog->m_editData->SetValue(std::string(257, 'd'));
    EXPECT_EQ(dialog->m_editData->GetValue().length(), 256u);
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Please enter no more than 32byte.",
                                                        "Please enter no more than 256byte."}));
    // Puts a field in the list, so the failed save has something to store and the empty store at
    // the end means something.
    dialog->OnBnClickedAdd();
    ClearModals();

    // Sets a known return code first, so the later check shows that the refused save did not set
    // wxID_OK.
    dialog->SetReturnCode(0);
    ostrel::sim::FailNext("UpdateUserCustomFieldInfo", -502);
    ExpectMessageBox();
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dialog->OnOK(ok);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Fail to save data to server"});
    EXPECT_NE(dialog->GetReturnCode(), wxID_OK);
    EXPECT_TRUE(StoredFields().empty());
}

TEST_F(CustomFieldDialog, TheMenuCommandOpensItAndItsSaveRebuildsTheNextUsersFields)
{
    StoreFields({Field("Badge", CUSTOM_FIELD_TEXT, 0)});
    Open();
    Select("Bo Lind");
    ASSERT_EQ(Details()->m_customControls.size(), 1u);

    // Administrators may; managers may not.
    wxUpdateUIEvent update(ID_OPTION_USER_CUSTOM_FIELD);
    Frame()->ProcessWindowEvent(update);
    EXPECT_TRUE(update.GetEnabled());
    LogInAs(ADMIN_LEVEL_MANAGER);
    wxUpdateUIEvent managers(ID_OPTION_USER_CUSTOM_FIELD);
    Frame()->ProcessWindowEvent(managers);
    EXPECT_FALSE(managers.GetEnabled());
    LogInAs(ADMIN_LEVEL_ADMINISTRATOR);

    // Registered before the menu command, which opens the dialog and waits for its result. The
    // function plays the user, and what it returns is the result the command sees.
    ExpectModal([](wxDialog* shown) -> int {
        auto* fields = dynamic_cast<CUserCustomField*>(shown);
        EXPECT_NE(fields, nullptr);
        // ASSERT cannot be used in a function that returns a value, so a dialog of the wrong kind
        // is reported and then answered with a cancel.
        if (!fields)
            return wxID_CANCEL;
        fields->OnInitDialog();
        fields->m_editName->ChangeValue("Locker");
        fields->OnBnClickedAdd();
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        fields->OnOK(ok);
        return fields->GetReturnCode();
    });
    wxCommandEvent command(wxEVT_MENU, ID_OPTION_USER_CUSTOM_FIELD);
    EXPECT_TRUE(Frame()->ProcessWindowEvent(command));
    EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Badge", "Locker"}));
    // The user on show keeps its controls; the next one gets both fields.
    EXPECT_FALSE(Details()->m_bControlsBuilt);
    Select("Ann Berg");
    EXPECT_TRUE(Details()->m_bControlsBuilt);
    ASSERT_EQ(Details()->m_customControls.size(), 2u);
    EXPECT_EQ(Details()->m_customControls[1].label->GetLabel(), "Locker");
}

// The user list's cell rules: card numbers, custom values, user ID numbers
// and the name cut.

#include <string>

#include <gtest/gtest.h>

#include "app/records/RecordText.h"
#include "users/CardNumber.h"
#include "users/UserListText.h"

namespace {

// For type 1 the custom value is split from its low end: 4 bits of version, 7 of country, 20 of
// customer. With 757, the low 4 bits give 5, 757 >> 4 gives 47, and nothing is left for the
// customer.
TEST(CardNumber, ShowsTheCardValueAndThePartsOfTheCustomValue)
{
    struct Case {
        uint32_t custom, card;
        int type;
        bool spaced;
        const char* text;
    };
    // Type 1 puts the card first and the split value after it; types 2, 4 and 5 put the unsplit
    // custom value first, as in 12-345. A custom value of 0 leaves the card number alone, but a
    // card of 0 still shows beside a custom value, as in 9-0.
    const Case cases[] = {
        {757, 1000, 1, false, "1000-5-47-0"},        // version 5, country 47, customer 0
        {757, 1000, 1, true, "1000 - 5 - 47 - 0"},
        {0xFFFFFFFF, 7, 1, false, "7-15-127-1048575"}, // bit 31 is no part
        {0, 1000, 1, false, "1000"},
        {0, 0, 1, false, "0"},
        {0, 0, 4, true, "0"},
        {12, 345, 4, false, "12-345"},
        {12, 345, 5, true, "12 - 345"},
        {0, 4294967295u, 2, false, "4294967295"},
        {9, 0, 2, false, "9-0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatCardNumber(c.custom, c.card, c.type, c.spaced), c.text) << c.text;
}

TEST(UserListCells, CardCellFollowsTheCardAndCustomTexts)
{
    struct Case {
        const char* card;
        const char* custom;
        uint16_t type;
        const char* cell;
        const char* cardAfter; // the row's card ID text once the record is made
    };
    // Two zero texts mean no card: the cell is blank, although FormatCardNumber would give "0",
    // and the stored card text is emptied. With a custom value of 12 the card's "0" has to stay.
    const Case cases[] = {
        {"1000", "757", 1, "1000-5-47-0", "1000"},
        {"123", "0", 4, "123", "123"},
        {"0", "0", 4, "", ""},
        {"", "", 0, "", ""},
        {"555", "", 2, "555", "555"},
        {"", "757", 1, "", ""},  // a custom value without a card shows the (empty) card text
        {"0", "12", 4, "12-0", "0"},
    };
    for (const Case& c : cases) {
        UserListItem row{};
        CopyRecordText(row.szCardID, c.card);
        CopyRecordText(row.szCustomID, c.custom);
        row.nCardType = c.type;
        // Read before ClearEmptyCard runs, so the blank cell for 0/0 comes from UserListCardText
        // itself and not from a text emptied earlier.
        EXPECT_EQ(UserListCardText(row), c.cell) << c.card << "/" << c.custom;
        ClearEmptyCard(row);
        EXPECT_STREQ(row.szCardID, c.cardAfter) << c.card << "/" << c.custom;
    }
}

TEST(UserListCells, CustomValuesShowByTheirFieldType)
{
    auto field = [](int type, const char* options = "") {
        UserCustomFieldInfo f{};
        f.nType = type;
        CopyRecordText(f.szData, options);
        return f;
    };
    struct Case {
        UserCustomFieldInfo field;
        const char* slot;
        const char* text;
    };
    // A list slot holds a zero-based index into the options: 1 gives Green, 7 is past the end and
    // gives nothing, and -2 falls back to the first option. An unknown field type, here 9, shows
    // nothing.
    const Case cases[] = {
        {field(CUSTOM_FIELD_TEXT), "Blue door", "Blue door"},
        {field(CUSTOM_FIELD_DATE), "2024-3-7", "2024-3-7"},
        {field(CUSTOM_FIELD_LIST, "Red;Green;Blue"), "1", "Green"},
        {field(CUSTOM_FIELD_LIST, "Red;Green;Blue"), "7", ""},
        {field(CUSTOM_FIELD_LIST, "Red;Green;Blue"), "-2", "Red"},
        {field(CUSTOM_FIELD_LIST, "Red;Green;Blue"), "", ""}, // not set
        {field(CUSTOM_FIELD_LIST, ""), "0", ""},
        {field(CUSTOM_FIELD_CHECK), "1", "Y"},
        {field(CUSTOM_FIELD_CHECK), "0", "N"},
        {field(CUSTOM_FIELD_CHECK), "", "N"},
        {field(9), "1", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CustomValueText(c.field, c.slot), c.text) << c.field.nType << " " << c.slot;
}

TEST(UserListCells, UserIDNumbersAreReadAsFloatingPointAndCutTo32Bits)
{
    EXPECT_EQ(UserIDNumber("4294967295"), 4294967295u);
    EXPECT_EQ(UserIDNumber("42"), 42u);
    // 4294967297 is 2^32 + 1, so the low 32 bits leave 1. C++ does not define a direct cast of an
    // out-of-range floating value to uint32_t, so neither this wrap nor the 0 for "-5" may rest on
    // one.
    EXPECT_EQ(UserIDNumber("4294967297"), 1u);
    EXPECT_EQ(UserIDNumber("0"), 0u);
    EXPECT_EQ(UserIDNumber("abc"), 0u);
    EXPECT_EQ(UserIDNumber("-5"), 0u);
}

TEST(UserListCells, NamesAreCutTo31Characters)
{
    UserListItem row{};
    CopyRecordText(row.basic.szName, std::string(40, 'x'));
    CutRowName(row);
    EXPECT_EQ(std::string(row.basic.szName), std::string(31, 'x'));
    // Characters, not bytes: 20 letters and 20 two-byte letters keep 20 and 11.
    std::string mixed = std::string(20, 'a');
    std::string kept = mixed;
    for (int i = 0; i < 20; ++i) {
        mixed += "\xC3\xA4";
        if (i < 11)
            kept += "\xC3\xA4";
    }
    CopyRecordText(row.basic.szName, mixed);
    CutRowName(row);
    // The kept name is 31 characters but 42 bytes; a cut at byte 31 would split the sixth two-byte
    // letter.
    EXPECT_EQ(std::string(row.basic.szName), kept);
    CopyRecordText(row.basic.szName, "Short name");
    CutRowName(row);
    EXPECT_STREQ(row.basic.szName, "Short name");
}

} // namespace

/*
 * Checks the names given to event codes, which system events carry no user, and what is read out
 * of a reader's model text. Event codes are tested over their whole range of 0 to 255, with a few
 * names spelled out. The model tests cover the card technology and the display name, both of which
 * depend on letters in the model text.
 */
#include <string>

#include <gtest/gtest.h>

#include "app/core/EventNames.h"
#include "app/core/ModelStrings.h"
#include "app/records/DeviceListItem.h"

namespace {

TEST(EventNames, CodesGiveTheirNames)
{
    // ZIO inputs count four to a unit from 176: 181 is 176 + 5, so unit 1, input 1. Unknown codes
    // show their number in two hex digits, so 20 becomes 14.
    const std::pair<int, std::string> cases[] = {
        {22, "Enroll Bad Finger"},
        {48, "Verify Success(Card and Finger and PIN)"},
        {160, "Detect Internal Input #0"},
        {176, "Detect ZIO #0 Input #0"},
        {181, "Detect ZIO #1 Input #1"},
        {191, "Detect ZIO #3 Input #3"},
        {214, "Server Socket Disconnected"},
        {249, "Admin Menu Entered"},
        {255, ""},
        {0, "Unknown (00)"},
        {20, "Unknown (14)"},
        {177 + 15, "Lock Device"},
        {250, "Unknown (fa)"},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(GetEventName(code), name) << code;
}

TEST(EventNames, EveryCodeOfTheTableHasItsText)
{
    for (int code = 0; code < 256; ++code) {
        std::string name = GetEventName(code);
        if (code == 255)
            continue;
        EXPECT_FALSE(name.empty()) << code; // a string id without a text would show nothing
        // rfind from position 0 tests only whether the name starts with this text.
        EXPECT_EQ(IsUnknownEventCode(code), name.rfind("Unknown (", 0) == 0) << code;
    }
    EXPECT_FALSE(IsUnknownEventCode(255));
    EXPECT_TRUE(IsUnknownEventCode(20));
    EXPECT_FALSE(IsUnknownEventCode(39));
}

TEST(EventNames, SystemEventsThatCarryNoUser)
{
    for (int code = 195; code <= 214; ++code) {
        // The codes 205 to 212 are the ones with a user. The function takes the offset from 195,
        // and offsets outside 0 to 19 give false.
        bool noUser = code <= 204 || code >= 213;
        EXPECT_EQ(EventHasNoUser(code - 195), noUser) << code;
    }
    EXPECT_FALSE(EventHasNoUser(-1));
    EXPECT_FALSE(EventHasNoUser(20));
}

TEST(ModelStrings, CardTechnologyTests)
{
    struct Case {
        const char* model;
        bool mifare, prox, proxLetter, hid, iclass, slim;
    };
    // The tests are independent: WKE100 is a prox model without the prox letter, and HID-X is both
    // HID and iClass. YWTM becomes Mifare only behind a hyphen.
    const Case cases[] = {
        {"YWTM", false, false, false, false, false, true},
        {"X-YWTM", true, false, false, false, false, true},
        {"KVO-M", true, false, false, false, false, false},
        {"MN2000", true, false, false, false, false, false}, // no hyphen: the whole string
        {"SLK-R", false, true, true, false, false, false},
        {"WKE100", false, true, false, false, false, false},
        {"WELKOE", false, true, false, false, false, false},
        {"ORVX", false, true, true, false, false, false},
        {"AB-ORVX", false, true, true, false, false, false},
        {"HID-X", false, false, false, true, true, false},
        {"iclass", false, false, false, false, true, false},
        {"", false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsMifareModel(c.model), c.mifare) << c.model;
        EXPECT_EQ(IsProxCardModel(c.model), c.prox) << c.model;
        EXPECT_EQ(HasProxLetter(c.model), c.proxLetter) << c.model;
        EXPECT_EQ(IsHIDProxModel(c.model), c.hid) << c.model;
        EXPECT_EQ(IsIClassModel(c.model), c.iclass) << c.model;
        EXPECT_EQ(IsSlimCardReaderModel(c.model), c.slim) << c.model;
    }
}

TEST(ModelStrings, DisplayNamesOfOrvexAndSelka)
{
    struct Case {
        const char* model;
        uint32_t code;
        const char* name;
    };
    // An Orvex with an unlisted letter, such as X, gets the PR name, and a Kavio keeps its model
    // text unchanged.
    const Case cases[] = {
        {"ORVX-MH", MODEL_ORVEX, "NKR-ZQORVMF-WQ"}, // Mifare wins over HID
        {"ORVX-H", MODEL_ORVEX, "NKR-ZQORVHP-WQ"},
        {"ORVX-R", MODEL_ORVEX, "NKR-ZQORVPR-WQ"},
        {"ORVX-I", MODEL_ORVEX, "NKR-ZQORVIC-WQ"},
        {"ORVX-X", MODEL_ORVEX, "NKR-ZQORVPR-WQ"},
        {"SLK-R", MODEL_SELKA, "NKR-ZQSR-WQ"},
        {"SLK-M", MODEL_SELKA, "NKR-ZQSN-WQ"},
        {"KVO-100", MODEL_KAVIO, "KVO-100"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatModelName(c.model, c.code), c.name) << c.model;

    // The array is full and has no terminator, so ModelText must stop at the array's size.
    char unterminated[4] = {'K', 'V', 'O', '1'};
    EXPECT_EQ(ModelText(unterminated), "KVO1");
}

} // namespace

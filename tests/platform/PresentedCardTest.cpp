// Cards presented at simulated readers, read and written through the device
// library, and the card holder lookup of the user library.

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/ManagerHub.h"
#include "app/records/DeviceListItem.h"
#include "app/records/RecordText.h"
#include "app/records/UserRecords.h"
#include "app/records/ops/FleetOps.h"
#include "app/records/ops/RosterOps.h"
#include "platform/managers/sim/CardField.h"
#include "tests/support/ManagerLibraries.h"
#include "tests/support/SeedStore.h"

using namespace ostrel::test;
using ostrel::sim::CardTechnology;
using ostrel::sim::PresentedCard;

namespace {

// These ids only have to differ from one another, because SetUp seeds every one of them for each
// test. kRFReader is the one seeded under a parent, kProxReader, while kOtherParent is there to be
// the wrong parent.
constexpr uint32_t kMifareReader = 0x01000021;
constexpr uint32_t kIClassReader = 0x01000022;
constexpr uint32_t kProxReader = 0x01000023;
constexpr uint32_t kRFReader = 0x01000024;
constexpr uint32_t kOtherParent = 0x01000025;

// The caller's side of a device. Its id, model and parent are not read from the store, so they
// have to agree with the row that SetUp seeds under the same id; fields not given here stay zero.
DeviceListItem Item(uint32_t id, uint32_t model = MODEL_ORVEX, uint32_t parent = 0)
{
    DeviceListItem item{};
    item.nDeviceID = id;
    item.nModel = model;
    item.nParentID = parent;
    return item;
}

PresentedCard Card(CardTechnology technology, uint32_t value, uint32_t custom = 0)
{
    PresentedCard card;
    card.technology = technology;
    card.cardValue = value;
    card.customValue = custom;
    return card;
}

// Byte 1 of byDuress is set whatever the count is, so a header read back from a card can show that
// the array travelled with the rest.
SmartCardHeader Header(uint32_t userID, const char* name, uint8_t count)
{
    SmartCardHeader header{};
    header.nUserID = userID;
    header.byTemplateCount = count;
    header.byDuress[1] = 1;
    // Copies no terminator and cuts at the field's size. The zeroed header supplies the terminator
    // for a shorter name; one that filled szName would be left without.
    std::memcpy(header.szName, name, std::min(std::strlen(name), sizeof header.szName));
    header.nStartTime = 1700000000;
    header.nExpiryTime = 1800000000;
    return header;
}

struct PresentedCards : ManagerLibraries {
    // mifare and iclass carry the same model number. What tells the two readers apart is the model
    // text seeded in SetUp, "ORVX-MF" against "ORVX-I", so changing those strings changes which
    // cards they read.
    DeviceListItem mifare = Item(kMifareReader), iclass = Item(kIClassReader), prox = Item(kProxReader, MODEL_KAVIO),
                   rf = Item(kRFReader, MODEL_RF_READER, kProxReader), other = Item(kOtherParent, MODEL_KAVIO);

    void SetUp() override
    {
        ManagerLibraries::SetUp();
        SeedDevice(kMifareReader, MODEL_ORVEX, "Lobby", 0, false, "ORVX-MF");
        SeedDevice(kIClassReader, MODEL_ORVEX, "Garage", 0, false, "ORVX-I");
        SeedDevice(kProxReader, MODEL_KAVIO, "Dock", 0, false, "KAV-RH");
        SeedDevice(kRFReader, MODEL_RF_READER, "Gate RF", kProxReader, false, "RF-R");
        SeedDevice(kOtherParent, MODEL_KAVIO, "Yard", 0, false, "KAV-R");
    }

    // Returns count blocks of size bytes in one run, the layout the write calls take. The bytes
    // follow i * 7 + 3 modulo 256, so blocks differ: with size 382 the first begins with 3 and the
    // second with 117, and a swapped or shifted template fails the comparison.
    std::vector<uint8_t> Templates(int count, int size)
    {
        std::vector<uint8_t> bytes(static_cast<size_t>(count * size));
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + 3);
        return bytes;
    }
};

TEST_F(PresentedCards, AReaderReadsTheCardsItsModelNamesAndNothingElse)
{
    // expected is the result of the read call. The numbers are compared only where it is 0.
    struct Case {
        DeviceListItem* reader;
        CardTechnology technology;
        int expected;
    } cases[] = {
        {&mifare, CardTechnology::Mifare, 0},
        {&mifare, CardTechnology::IClass, kNoCardPresented},
        {&iclass, CardTechnology::IClass, 0},
        {&iclass, CardTechnology::EM4100, kNoCardPresented},
        {&prox, CardTechnology::EM4100, 0},
        {&prox, CardTechnology::HIDProx, 0},
        {&prox, CardTechnology::Mifare, kNoCardPresented},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.technology));
        ASSERT_EQ(ostrel::sim::PresentCard(c.reader->nDeviceID, Card(c.technology, 4242, 77)), 0);
        // Starting at 1 rather than at the card's 4242 and 77 means that a call returning 0
        // without filling them in fails below.
        uint32_t value = 1, custom = 1;
        EXPECT_EQ(OSTREL_CALL(Fleet, ReadCardIDFromDevice, c.reader, &value, &custom), c.expected);
        if (c.expected == 0) {
            EXPECT_EQ(value, 4242u);
            EXPECT_EQ(custom, 77u);
        }
        // Empties the field again, which the last check of this test relies on when it reads the
        // Mifare reader with no card there. The null pointer means the card is not wanted back.
        ostrel::sim::TakeCard(c.reader->nDeviceID, nullptr);
    }
    // No card on the field at all.
    uint32_t value = 0, custom = 0;
    EXPECT_EQ(OSTREL_CALL(Fleet, ReadCardIDFromDevice, &mifare, &value, &custom), kNoCardPresented);
}

TEST_F(PresentedCards, AnRFReaderAnswersOnlyThroughTheDeviceItHangsOn)
{
    // The card is put at the RF reader's own id, not at the parent's, although the read below
    // names both.
    ASSERT_EQ(ostrel::sim::PresentCard(kRFReader, Card(CardTechnology::EM4100, 9001)), 0);
    uint32_t value = 0, custom = 0;
    EXPECT_EQ(OSTREL_CALL(Fleet, ReadRFCardIDFromDevice, &rf, &prox, &value, &custom), 0);
    EXPECT_EQ(value, 9001u);
    // other is the same model as prox, so the refusal comes from the pairing: rf names kProxReader
    // as its parent.
    EXPECT_EQ(OSTREL_CALL(Fleet, ReadRFCardIDFromDevice, &rf, &other, &value, &custom), ostrel::store::kInvalidParam);

    // The parent being unreachable is the parent's failure.
    ostrel::sim::SetConnected(kProxReader, false);
    // Only the sign is checked here, so the exact code for an unreachable parent is not fixed by
    // this test.
    EXPECT_LT(OSTREL_CALL(Fleet, ReadRFCardIDFromDevice, &rf, &prox, &value, &custom), 0);
}

TEST_F(PresentedCards, ATemplateCardWrittenIsReadBackWithTheCardsOwnNumbers)
{
    // A card as it comes: nothing on it yet.
    ASSERT_EQ(ostrel::sim::PresentCard(kIClassReader, Card(CardTechnology::IClass, 3000111, 41)), 0);
    SmartCardHeader header{};
    uint8_t buffer[kCardTemplateBufferBytes];
    // The length goes in as the buffer's capacity and comes out as the bytes of templates read, so
    // it has to be set again before a read that needs the whole buffer.
    int length = sizeof buffer;
    // A blank card is present and of the right kind, so the answer is kNotFound and not
    // kNoCardPresented. The same read call serves iCLASS and Mifare cards.
    EXPECT_EQ(OSTREL_CALL(Fleet, GetMifareCardFromDevice, &iclass, &header, buffer, &length), ostrel::store::kNotFound);

    SmartCardHeader written = Header(4001, "Ann Berg", 2);
    written.nSerial = 5; // not the writer's to set
    const std::vector<uint8_t> templates = Templates(2, 382);
    ASSERT_EQ(OSTREL_CALL(Fleet, SetiClassCardToDevice, &iclass, &written, templates.data(), static_cast<int>(templates.size()), 382), 0);

    length = sizeof buffer;
    ASSERT_EQ(OSTREL_CALL(Fleet, GetMifareCardFromDevice, &iclass, &header, buffer, &length), 0);
    // The serial is the presented cardValue, not the 5 put in the written header, and the second
    // number is the card's customValue.
    EXPECT_EQ(header.nSerial, 3000111u);
    EXPECT_EQ(header.nSecondNumber, 41u);
    EXPECT_EQ(header.nUserID, 4001u);
    EXPECT_EQ(header.byTemplateCount, 2);
    EXPECT_EQ(header.byDuress[1], 1);
    EXPECT_EQ(std::string(header.szName), "Ann Berg");
    EXPECT_EQ(header.nExpiryTime, 1800000000u);
    ASSERT_EQ(length, 2 * 382);
    EXPECT_EQ(std::memcmp(buffer, templates.data(), templates.size()), 0);

    // The card keeps what it holds from one reader to the next.
    PresentedCard card;
    // Takes the card back by value together with what was written to it, so it can be presented
    // elsewhere.
    ASSERT_TRUE(ostrel::sim::TakeCard(kIClassReader, &card));
    ASSERT_EQ(ostrel::sim::PresentCard(kMifareReader, card), 0);
    // The Mifare reader refuses the card by its technology, although it holds valid templates.
    EXPECT_EQ(OSTREL_CALL(Fleet, GetMifareCardFromDevice, &mifare, &header, buffer, &length), kNoCardPresented);
    ASSERT_EQ(ostrel::sim::PresentCard(kIClassReader, card), 0);

    // A buffer too small for the templates is refused, not overrun.
    uint8_t small[100];
    length = sizeof small;
    // The card holds 2 x 382 = 764 bytes of templates, and only 100 are offered.
    EXPECT_EQ(OSTREL_CALL(Fleet, GetMifareCardFromDevice, &iclass, &header, small, &length), ostrel::store::kInvalidParam);

    // Formatting removes the header and templates but not the card's number: the template read
    // goes back to kNotFound, while the plain card read still gives 3000111.
    ASSERT_EQ(OSTREL_CALL(Fleet, SetiClassFormatToDevice, &iclass), 0);
    length = sizeof buffer;
    EXPECT_EQ(OSTREL_CALL(Fleet, GetMifareCardFromDevice, &iclass, &header, buffer, &length), ostrel::store::kNotFound);
    uint32_t value = 0, custom = 0;
    EXPECT_EQ(OSTREL_CALL(Fleet, ReadCardIDFromDevice, &iclass, &value, &custom), 0);
    EXPECT_EQ(value, 3000111u);
}

TEST_F(PresentedCards, AWriteBeyondTheReadersLayoutOrWithLengthsThatDisagreeLeavesTheCardAsItWas)
{
    ASSERT_EQ(ostrel::sim::PresentCard(kMifareReader, Card(CardTechnology::Mifare, 777)), 0);
    const SmartCardHeader first = Header(1, "First", 1);
    const std::vector<uint8_t> one = Templates(1, 334);
    // This write is the state that every refused write below has to leave alone; it is read back
    // after the last of them.
    ASSERT_EQ(OSTREL_CALL(Fleet, SetMifareCardToDevice, &mifare, &first, one.data(), 334, 334), 0);

    const std::vector<uint8_t> three = Templates(3, 334);
    // The first two cases agree with themselves (3 x 334 and 2 x 382) and fail on the layout. The
    // last two use a size the layout takes but a wrong length: 2 x 334 is 668, not 334, and 1 x
    // 334 is not 668.
    struct Case {
        const char* what;
        uint8_t count;
        int length;
        int size;
    } cases[] = {
        {"more templates than the layout takes", 3, 3 * 334, 334},
        {"another template size", 2, 2 * 382, 382},
        {"a length that is not count x size", 2, 334, 334},
        {"a length past the count", 1, 2 * 334, 334},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SmartCardHeader header = Header(2, "Second", c.count);
        // Filled with one repeated byte, unlike the pattern in one, so a partly applied write
        // would show in the final comparison.
        std::vector<uint8_t> bytes(static_cast<size_t>(c.length), 0x5A);
        EXPECT_EQ(OSTREL_CALL(Fleet, SetMifareCardToDevice, &mifare, &header, bytes.data(), c.length, c.size),
                  ostrel::store::kInvalidParam);
    }
    // An iCLASS write does not touch a Mifare card.
    const SmartCardHeader iclassHeader = Header(3, "Third", 0);
    // No templates with length 0 is a consistent request, accepted further down for a Mifare
    // write, so what refuses it here is the kind of card.
    EXPECT_EQ(OSTREL_CALL(Fleet, SetiClassCardToDevice, &mifare, &iclassHeader, nullptr, 0, 334), kNoCardPresented);

    SmartCardHeader header{};
    uint8_t buffer[kCardTemplateBufferBytes];
    int length = sizeof buffer;
    ASSERT_EQ(OSTREL_CALL(Fleet, GetMifareCardFromDevice, &mifare, &header, buffer, &length), 0);
    // User 1 is still on the card; the refused writes carried users 2 and 3.
    EXPECT_EQ(header.nUserID, 1u);
    EXPECT_EQ(length, 334);
    EXPECT_EQ(std::memcmp(buffer, one.data(), one.size()), 0);

    // A card with no templates at all.
    const SmartCardHeader none = Header(4, "Fourth", 0);
    // Count 0 allows a null template pointer. The write replaces the earlier card, so the read
    // gives length 0 and not the old 334.
    ASSERT_EQ(OSTREL_CALL(Fleet, SetMifareCardToDevice, &mifare, &none, nullptr, 0, 334), 0);
    length = sizeof buffer;
    ASSERT_EQ(OSTREL_CALL(Fleet, GetMifareCardFromDevice, &mifare, &header, buffer, &length), 0);
    EXPECT_EQ(header.byTemplateCount, 0);
    EXPECT_EQ(length, 0);
}

TEST_F(PresentedCards, TheHolderOfACardIsTheUserWhoseLastHistoryEntryIssuedIt)
{
    SeedUser(10, "4001", "Ann Berg", 0);
    SeedUser(11, "4002", "Bo Lind", 0);
    // Each call adds an entry to the user's card history, and taking a card away is a further
    // entry with the deleted status. Both card numbers are stored as text, while the lookup takes
    // them as integers.
    auto issue = [](int user, const char* card, const char* custom, int status) {
        UserCardInfo info{};
        info.nCardType = CARD_EM4100;
        CopyRecordText(info.szCardID, card);
        CopyRecordText(info.szCustomID, custom);
        info.nCardStatus = status;
        return OSTREL_CALL(Roster, InsertUserCardInfo, user, &info);
    };
    ASSERT_GE(issue(10, "555", "0", CARD_STATUS_ISSUED), 0);
    ASSERT_GE(issue(11, "900", "12", CARD_STATUS_ISSUED), 0);
    // The answer is the user's index, 10, and not the user ID "4001".
    EXPECT_EQ(OSTREL_CALL(Roster, SelectUserIndexFromCardID, 555, 0), 10);
    EXPECT_EQ(OSTREL_CALL(Roster, SelectUserIndexFromCardID, 900, 12), 11);
    // The custom number has to match as well: 900 was issued with 12, so 900 with 0 belongs to
    // nobody, which is reported as 0.
    EXPECT_EQ(OSTREL_CALL(Roster, SelectUserIndexFromCardID, 900, 0), 0);
    EXPECT_EQ(OSTREL_CALL(Roster, SelectUserIndexFromCardID, 0, 0), 0);

    // Ann's card taken away, then a new one: the old number is free again.
    ASSERT_GE(issue(10, "555", "0", CARD_STATUS_DELETED), 0);
    ASSERT_GE(issue(10, "556", "0", CARD_STATUS_ISSUED), 0);
    // The entry that issued 555 is no longer Ann's last one, so it does not make her the holder.
    EXPECT_EQ(OSTREL_CALL(Roster, SelectUserIndexFromCardID, 555, 0), 0);
    EXPECT_EQ(OSTREL_CALL(Roster, SelectUserIndexFromCardID, 556, 0), 10);

    // A failure comes back as a negative code, distinct from the 0 for no holder, so callers have
    // to tell the two apart.
    ostrel::sim::FailNext("SelectUserIndexFromCardID", -502);
    EXPECT_EQ(OSTREL_CALL(Roster, SelectUserIndexFromCardID, 556, 0), -502);
}

} // namespace

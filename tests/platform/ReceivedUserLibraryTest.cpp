// The operations behind receiving users from readers: one user read back from
// a reader with everything it keeps, the server's header of a user, the face
// data stored for a user, the reader's counts, and the template log read back.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "app/records/ops/RosterOps.h"
#include "app/records/ops/VigilOps.h"
#include "tests/support/ManagerLibraries.h"
#include "tests/support/SeedStore.h"
#include "tests/support/SeedTransferData.h"

using namespace ostrel::test;
namespace sim = ostrel::sim;

namespace {

// Checks the library calls used when a user is taken over from a reader, in both directions of the
// data. On the reader side, records are planted with the simulator and fetched into
// caller-supplied buffers whose counters carry the room in and the number found out. On the server
// side, face data is stored through three separate lists and then seen together in the user's
// header. Bad input is expected to give -307 and an unknown user -306.
constexpr uint32_t kTarvo = 0x0A000204;

class ReceivedUserLibrary : public ManagerLibraries {
protected:
    DeviceListItem tarvo{};
    // The base fixture has to be set up first, since the seeding needs its store. Server user 5 is
    // unrelated to the reader's user 5005 except through the ID text "5005".
    void SetUp() override
    {
        ManagerLibraries::SetUp();
        SeedDevice(kTarvo, MODEL_TARVO, "Lobby");
        tarvo.nDeviceID = kTarvo;
        tarvo.nModel = MODEL_TARVO;
        SeedUser(5, "5005", "Eva", 0);
    }
};

TEST_F(ReceivedUserLibrary, OneReaderUserComesBackWholeAndABufferTooSmallIsRefused)
{
    UserHeaderInfo header{};
    CopyRecordText(header.szUserID, "5005");
    header.nFingerCount = 1;
    header.nFaceCount = 1;
    // One finger has two templates, so the reader counts 2 templates although nFingerCount is 1.
    // User 5006 has no records at all and adds to the user count alone.
    const std::string fingers = TemplateBytes(1) + TemplateBytes(2);
    const std::string face(sizeof(UserFaceInfo), 'f');
    ASSERT_EQ(sim::PutReaderUserRecords(kTarvo, {{5005, std::string(reinterpret_cast<char*>(&header), sizeof header),
                                                  fingers, face, {}},
                                                 {5006, {}, {}, {}, {}}}),
              0);

    int users = 0, templates = 0, faces = 0;
    ASSERT_EQ(OSTREL_CALL(Fleet, GetUserDBInfoFromDevice, &tarvo, &users, &templates, &faces), 0);
    EXPECT_EQ(users, 2);
    EXPECT_EQ(templates, 2);
    EXPECT_EQ(faces, 1);

    struct Case {
        int fingerRoom, faceRoom, result;
    };
    // Room for one finger and one face succeeds; no room for either one of them gives -307, even
    // though the other buffer would do.
    for (const Case& c : {Case{1, 1, 0}, Case{0, 1, -307}, Case{1, 0, -307}}) {
        SCOPED_TRACE(c.fingerRoom * 10 + c.faceRoom);
        UserHeaderInfo read{};
        std::vector<uint8_t> fingerBuffer(768), faceBuffer(sizeof(UserFaceInfo)), data(16);
        // These counters work both ways: they go in as the available room and come back as what
        // was delivered. The data counter goes in as 16 and returns 0 because the user was planted
        // without such data.
        int one = 1, fingerCount = c.fingerRoom, faceCount = c.faceRoom, bytes = 16;
        EXPECT_EQ(OSTREL_CALL(Roster, GetUserInfoFromDevice, &tarvo, 5005u, &read, &one, fingerBuffer.data(),
                              &fingerCount, faceBuffer.data(), &faceCount, data.data(), &bytes),
                  c.result);
        if (c.result != 0)
            continue;
        EXPECT_STREQ(read.szUserID, "5005");
        EXPECT_EQ(fingerCount, 1);
        EXPECT_EQ(std::string(fingerBuffer.begin(), fingerBuffer.end()), fingers);
        EXPECT_EQ(faceCount, 1);
        EXPECT_EQ(bytes, 0);
    }
    UserHeaderInfo read{};
    int one = 1;
    // With an unknown user the buffers may be null: the answer is -306, not the -307 of missing
    // room.
    EXPECT_EQ(OSTREL_CALL(Roster, GetUserInfoFromDevice, &tarvo, 9999u, &read, &one, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr),
              -306);
}

TEST_F(ReceivedUserLibrary, StoredFacesComeBackInTheUsersHeaderAndBadListsChangeNothing)
{
    CObLinkedList faces, templates, stillCuts;
    auto* face = NewRecord<UserFaceItem>();
    face->nFace = 1;
    std::memset(face->face.bData, 'f', sizeof face->face.bData);
    face->nFaceValue = 42;
    // The list receives the new record itself, whereas AddRecordCopy below stores a copy and
    // leaves the local one free for reuse.
    faces.AddTail(face);
    UserFaceTemplateInfo plain{};
    plain.nType = 1;
    plain.nIndex = 1;
    plain.nTemplateLen = 10;
    plain.nTemplatecs = 99;
    std::memset(plain.bTemplate, 't', 10);
    AddRecordCopy(templates, plain);
    UserFaceStillCutInfo image{};
    image.nFace = 1;
    image.nImageLen = 30;
    AddRecordCopy(stillCuts, image);
    ASSERT_EQ(OSTREL_CALL(Roster, UpdateUserFaceInfo, 5, &faces), 0);
    ASSERT_EQ(OSTREL_CALL(Roster, UpdateUserFaceTemplateInfo, 5, &templates), 0);
    ASSERT_EQ(OSTREL_CALL(Roster, UpdateUserFaceStillCutInfo, 5, &stillCuts), 0);

    UserHeaderInfo header{};
    ASSERT_EQ(OSTREL_CALL(Roster, SelectUserHeaderInfo, 5, &header, 0, 0, 0), 0);
    EXPECT_STREQ(header.szName, "Eva");
    EXPECT_EQ(header.nFaceCount, 1);
    // Face numbers start at 1 and the header's arrays at 0, so the data of face 1 is found at
    // index 0.
    EXPECT_EQ(header.nFaceValue[0], 42);
    EXPECT_EQ(header.nVimraFaceCount, 1);
    EXPECT_EQ(header.nFaceTemplateLen[0], 10);
    EXPECT_EQ(header.nFaceTemplateValue[0], 99);
    EXPECT_EQ(header.nStillCutLen[0], 30);

    // The same template twice, a face 6 or an unknown user: refused, nothing changes.
    AddRecordCopy(templates, plain);
    EXPECT_EQ(OSTREL_CALL(Roster, UpdateUserFaceTemplateInfo, 5, &templates), -307);
    image.nFace = 6;
    CObLinkedList badImage;
    AddRecordCopy(badImage, image);
    EXPECT_EQ(OSTREL_CALL(Roster, UpdateUserFaceStillCutInfo, 5, &badImage), -307);
    CObLinkedList empty;
    // The user is checked even when there is nothing to store: an empty list for user 77 still
    // gives -306.
    EXPECT_EQ(OSTREL_CALL(Roster, UpdateUserFaceInfo, 77, &empty), -306);
    ASSERT_EQ(OSTREL_CALL(Roster, SelectUserHeaderInfo, 5, &header, 0, 0, 0), 0);
    EXPECT_EQ(header.nFaceTemplateCount[0], 1);
    EXPECT_EQ(header.nStillCutLen[0], 30);
    EXPECT_EQ(OSTREL_CALL(Roster, SelectUserHeaderInfo, 77, &header, 0, 0, 0), -306);
}

TEST_F(ReceivedUserLibrary, TheTemplateLogIsReadFromATimeOnOldestFirstUpToTheLimit)
{
    for (int i = 0; i < 5; ++i) {
        TplLogEntry entry{};
        entry.nTime = 100 + i;
        entry.nOrigin = 100;
        const std::string text = "entry " + std::to_string(i);
        // Copies the characters without a terminator; nTextLen is what marks the end, and the
        // texts are rebuilt from it below.
        std::memcpy(entry.szText, text.data(), text.size());
        entry.nTextLen = static_cast<uint32_t>(text.size());
        ASSERT_EQ(OSTREL_CALL(Vigil, UpdateTPLLogList, &entry), 0);
    }
    CObLinkedList list;
    // The entries have times 100 to 104. Starting at 101 drops "entry 0", the limit of 3 drops
    // "entry 4", and the return value is the number of entries delivered.
    ASSERT_EQ(OSTREL_CALL(Vigil, SelectTPLLogList, 101, 3, &list), 3);
    std::vector<std::string> texts;
    for (const TplLogEntry* entry : list.Items<TplLogEntry>())
        texts.emplace_back(entry->szText, entry->nTextLen);
    EXPECT_EQ(texts, (std::vector<std::string>{"entry 1", "entry 2", "entry 3"}));
    EXPECT_EQ(OSTREL_CALL(Vigil, SelectTPLLogList, 101, -1, &list), -307);
}

} // namespace

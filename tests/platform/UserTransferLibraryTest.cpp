// The user library's bulk reads of users and its transfers to the simulated
// readers, and the device library's reads and deletes of a reader's users.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/UserCompare.h"
#include "app/records/ops/FleetOps.h"
#include "app/records/ops/RosterOps.h"
#include "tests/support/ManagerLibraries.h"
#include "tests/support/SeedStore.h"
#include "tests/support/SeedTransferData.h"

using namespace ostrel::test;
namespace sim = ostrel::sim;

namespace {

constexpr uint32_t kKavio = 0x0A000101;
constexpr uint32_t kTarvo = 0x0A000104;
constexpr uint32_t kVimra = 0x0A00010A;

// Prepares three readers of different models and a list to address them with. Tests seed users in
// the store, read them in bulk with Load, send those same buffers to readers, and check the
// outcome with ReadBack or directly in the simulation.
class UserTransferLibrary : public ManagerLibraries {
protected:
    // Tests put the addresses of the fixture's own records below in this list. The list must
    // therefore not free its entries, unlike lists filled through AddRecordCopy, which hold
    // copies.
    CObLinkedList devices{false};
    DeviceListItem kavio{}, tarvo{}, vimra{};

    void SetUp() override
    {
        ManagerLibraries::SetUp();
        SeedDevice(kKavio, MODEL_KAVIO, "Gate");
        SeedDevice(kTarvo, MODEL_TARVO, "Lobby");
        SeedDevice(kVimra, MODEL_VIMRA, "Reception");
        kavio = Item(kKavio, MODEL_KAVIO);
        tarvo = Item(kTarvo, MODEL_TARVO);
        vimra = Item(kVimra, MODEL_VIMRA);
    }
    static DeviceListItem Item(uint32_t id, uint32_t model)
    {
        DeviceListItem item{};
        item.nDeviceID = id;
        item.nModel = model;
        return item;
    }

    // The buffers a bulk read fills, with the counts it reports. Headers have one entry per user
    // asked for, but the other arrays are packed, so a user's data is found by adding up the
    // counts of the users before it.
    struct Loaded {
        std::vector<UserHeaderInfo> headers;
        std::vector<uint8_t> fingers, faces, faceData;
        int templates = 0, faceRecords = 0, faceBytes = 0;
    };
    // Sizes each buffer for the most a user can take, as the call is given no buffer lengths.
    // Three users get 3 * 7680 = 23040 bytes for fingers, which is 60 templates of 384 bytes.
    Loaded Load(std::vector<int> indexes)
    {
        Loaded out;
        const size_t n = indexes.size();
        out.headers.resize(n);
        out.fingers.resize(n * 7680);
        out.faces.resize(n * 5 * 2284);
        out.faceData.resize(n * 290960);
        int unused = 0;
        EXPECT_EQ(OSTREL_CALL(Roster, SelectUsersDataInfo, indexes.data(), static_cast<int>(n), out.headers.data(),
                              out.fingers.data(), &out.templates, out.faces.data(), &out.faceRecords,
                              out.faceData.data(), &unused, &out.faceBytes),
                  0);
        return out;
    }
    // Asks the reader for its number of users first and sizes the headers from that. The null
    // arguments leave out everything but the headers.
    std::vector<UserHeaderInfo> ReadBack(DeviceListItem& device)
    {
        int count = 0, unused1 = 0, unused2 = 0;
        EXPECT_EQ(OSTREL_CALL(Fleet, GetUserDBInfoFromDevice, &device, &count, &unused1, &unused2), 0);
        // One entry more than counted, so data() points at real storage even when the reader holds
        // nobody.
        std::vector<UserHeaderInfo> headers(static_cast<size_t>(count) + 1);
        // Goes in as the number of headers wanted and is used afterwards as the number delivered,
        // to which the vector is cut.
        int read = count;
        EXPECT_EQ(OSTREL_CALL(Roster, GetUserInfoFromDevice, &device, 0u, headers.data(), &read, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr), 0);
        headers.resize(static_cast<size_t>(read));
        return headers;
    }
};

TEST_F(UserTransferLibrary, ReadsUsersWithTheirFingersAndFacesPackedInTheOrderAsked)
{
    SeedDepartment(1, 0, "Sales");
    SeedUser(10, "4001", "Ann Berg", 1);
    SeedUser(11, "4002", "Bo Lind", 0);
    SeedUser(12, "4003", "Cy Holm", 0);
    SeedTwoFingers(10);
    SeedTarvoFace(11, 1, 'x', 77);
    SeedTarvoFace(11, 2, 'y', 78);
    SeedVimraFaces(12, 2, 3, 100, 50);

    // Asked in an order that is neither rising nor the order of seeding: header 0 is Cy, 1 is Ann
    // and 2 is Bo.
    const Loaded loaded = Load({12, 10, 11});
    ASSERT_EQ(loaded.headers.size(), 3u);
    EXPECT_STREQ(loaded.headers[0].szUserID, "4003");
    EXPECT_STREQ(loaded.headers[1].szName, "Ann Berg");
    EXPECT_STREQ(loaded.headers[1].szDepartment, "Sales");
    EXPECT_EQ(loaded.headers[1].nFingerCount, 2);
    EXPECT_EQ(loaded.templates, 4) << "counted in 384-byte templates";
    // The fingers of the one user with fingers, each finger its two templates.
    EXPECT_EQ(std::memcmp(loaded.fingers.data(), TemplateBytes(40).data(), 384), 0);
    EXPECT_EQ(std::memcmp(loaded.fingers.data() + 384, TemplateBytes(41).data(), 384), 0);
    EXPECT_EQ(std::memcmp(loaded.fingers.data() + 768, TemplateBytes(42).data(), 384), 0);
    EXPECT_EQ(loaded.headers[1].nFingerChecksum[0], TemplateChecksum(reinterpret_cast<const uint8_t*>(TemplateBytes(40).data())));

    EXPECT_EQ(loaded.headers[2].nFaceCount, 2);
    EXPECT_EQ(loaded.headers[2].nFaceValue[1], 78);
    EXPECT_EQ(loaded.faceRecords, 2);
    EXPECT_EQ(loaded.faces[0], 'x');
    // The second face follows directly after the 2284 bytes of the first. Both are Bo's, again at
    // the start of the array although Bo was asked for last.
    EXPECT_EQ(loaded.faces[2284], 'y');

    const UserHeaderInfo& vimraUser = loaded.headers[0];
    EXPECT_EQ(vimraUser.nVimraFaceCount, 2);
    EXPECT_EQ(vimraUser.nStillCutLen[1], 50);
    // The lengths lie in one flat array with 25 places for each face, so face 2 starts at 25 and
    // its third template is at 27.
    EXPECT_EQ(vimraUser.nFaceTemplateLen[25 + 2], 100) << "face 2, template 3";
    EXPECT_EQ(VimraFaceDataLength(vimraUser), 2 * 50 + 6 * 100);
    EXPECT_EQ(loaded.faceBytes, VimraFaceDataLength(vimraUser));
    // Still-cut images first, then the templates face by face.
    EXPECT_EQ(loaded.faceData[0], 'A' + 1);
    EXPECT_EQ(loaded.faceData[50], 'A' + 2);
    // The two still-cut images take 2 * 50 = 100 bytes, so the first template of the first face
    // starts at byte 100.
    EXPECT_EQ(loaded.faceData[100], 'a' + 1 + 1);

    // The face data alone, with the face part of the headers rewritten.
    UserHeaderInfo copy{};
    std::vector<uint8_t> data(290960);
    int unused = 0, bytes = 0;
    const int index = 12;
    ASSERT_EQ(OSTREL_CALL(Roster, SelectUsersFaceDataInfo, &index, 1, &copy, data.data(), &unused, &bytes), 0);
    EXPECT_EQ(bytes, loaded.faceBytes);
    EXPECT_EQ(copy.nVimraFaceCount, 2);
    EXPECT_EQ(std::memcmp(data.data(), loaded.faceData.data(), static_cast<size_t>(bytes)), 0);

    FaceSizeInfo templates{}, stillCuts{};
    // Ann and Bo add nothing to either total, although Bo has faces of the other kind. Cy gives 6
    // * 100 = 600 for templates and 2 * 50 = 100 for still cuts, together the 700 bytes of the
    // bulk read.
    const int indexes[] = {10, 11, 12};
    ASSERT_EQ(OSTREL_CALL(Roster, SelectFaceTemplateSizeInfo, indexes, 3, &templates), 0);
    ASSERT_EQ(OSTREL_CALL(Roster, SelectFaceStillCutSizeInfo, indexes, 3, &stillCuts), 0);
    EXPECT_EQ(templates.nTotalBytes, 600);
    EXPECT_EQ(stillCuts.nTotalBytes, 100);

    // One unknown index fails the whole read, even though user 10 exists.
    const int unknown[] = {10, 99};
    UserHeaderInfo two[2];
    std::vector<uint8_t> f(2 * 7680), r(2 * 5 * 2284);
    int t = 0, c = 0;
    EXPECT_EQ(OSTREL_CALL(Roster, SelectUsersFingerDataInfo, unknown, 2, two, f.data(), &t, r.data(), &c), -306);
}

TEST_F(UserTransferLibrary, DamagedFaceDataIsNotSentButMarkedWithWhereItWasFound)
{
    SeedUser(20, "5001", "Di Ek", 0);
    // One sound face with two templates of 16 bytes. The damaged one is added as a second face, so
    // the test also shows what happens to good data next to bad.
    SeedVimraFaces(20, 1, 2, 16);
    int rc = ostrel::store::WithDb([](SQLite::Database& db) {
        // A template of face 2 longer than a reader can take.
        SQLite::Statement put(db, "INSERT INTO user_face_template(user_index, face_no, template_no, template)"
                                  " VALUES (20, 2, 4, zeroblob(2001))");
        return put.exec() == 1 ? 0 : -1;
    });
    ASSERT_EQ(rc, 0);
    const Loaded loaded = Load({20});
    const UserHeaderInfo& header = loaded.headers[0];
    EXPECT_EQ(header.nVimraFaceCount, 0);
    // Four 16-bit characters without a closing zero, hence a comparison by size and not as a
    // string.
    const uint16_t marker[4] = {'F', 'F', 'T', 'D'};
    EXPECT_EQ(std::memcmp(header.wProblemMarker, marker, sizeof marker), 0);
    // Position and template are counted from 0 here, while the table counts from 1: face 2 becomes
    // 1 and template 4 becomes 3.
    EXPECT_EQ(header.nProblemSubID, 1) << "the second face";
    EXPECT_EQ(header.nProblemIndex, 3) << "its fourth template";
    // The sound first face is left out as well. A user with damaged face data goes without any,
    // and the count of 0 above agrees with that.
    EXPECT_EQ(loaded.faceBytes, 0);
}

TEST_F(UserTransferLibrary, WhatATransferWritesAReaderGivesBackAndADeleteTakesAway)
{
    SeedUser(10, "4001", "Ann Berg", 0);
    SeedUser(11, "4002", "Bo Lind", 0);
    SeedTwoFingers(10);
    SeedTarvoFace(11, 1, 'x', 77);
    Loaded loaded = Load({10, 11});
    devices.AddTail(&kavio);
    devices.AddTail(&tarvo);
    // One result per reader, in the order of the device list, so the array must be at least as
    // long as that list.
    TransferResult results[2] = {};
    // The finger argument counts fingers, not templates: Load reports 4 templates for Ann, which
    // are the 2 fingers passed here.
    ASSERT_EQ(OSTREL_CALL(Roster, SetUserListToDeviceEx, &devices, loaded.headers.data(), 2, loaded.fingers.data(), 2,
                          loaded.faces.data(), 1, results),
              0);
    EXPECT_EQ(results[0].nDeviceID, kKavio);
    EXPECT_EQ(results[0].nResult, 0);
    EXPECT_EQ(results[1].nResult, 0);
    EXPECT_EQ(sim::CallCount("SetUserListToDeviceEx"), 1) << "one call for both readers";

    const std::vector<UserHeaderInfo> held = ReadBack(tarvo);
    ASSERT_EQ(held.size(), 2u);
    EXPECT_STREQ(held[0].szUserID, "4001");
    EXPECT_EQ(held[0].nFingerCount, 2);
    EXPECT_EQ(held[1].nFaceCount, 1);
    // Both sides are in the same order, Ann then Bo, so entries are compared by position. The four
    // comparisons are the ones that tell whether a server copy and a reader copy differ.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(CompareUserBasicWithDevice(MODEL_TARVO, &loaded.headers[i], &held[i]), kCopiesSame);
        EXPECT_EQ(CompareUserCardWithDevice(&loaded.headers[i], &held[i]), kCopiesSame);
        EXPECT_EQ(CompareUserAccessWithDevice(&loaded.headers[i], &held[i], MODEL_TARVO), kCopiesSame);
        EXPECT_EQ(CompareUserExtraWithDevice(&loaded.headers[i], &held[i]), kCopiesSame);
    }
    // The headers only carry counts and checksums, so the template and face bytes are checked in
    // the simulated reader itself.
    const std::vector<sim::ReaderUserRecord> kept = sim::ReaderUserRecords(kTarvo);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].templates.substr(0, 384), TemplateBytes(40));
    EXPECT_EQ(kept[1].faces, std::string(2284, 'x'));

    // 9999 is not on the reader. The delete still succeeds and removes 4001, so a missing user is
    // no error.
    const uint32_t remove[] = {4001, 9999};
    EXPECT_EQ(OSTREL_CALL(Fleet, DeleteMultipleUsersToDevice, &tarvo, 2, remove), 0);
    EXPECT_EQ(sim::ReaderUsers(kTarvo), std::vector<uint32_t>{4002});
    // An empty delete with no array is accepted. The other reader was not addressed by either
    // delete and keeps both users.
    EXPECT_EQ(OSTREL_CALL(Fleet, DeleteMultipleUsersToDevice, &tarvo, 0, nullptr), 0);
    EXPECT_EQ(sim::ReaderUsers(kKavio).size(), 2u);
}

TEST_F(UserTransferLibrary, AFailedCallFailsEveryReaderAndAFailingReaderOnlyItself)
{
    SeedUser(10, "4001", "Ann Berg", 0);
    SeedTwoFingers(10);
    Loaded loaded = Load({10});
    devices.AddTail(&kavio);
    devices.AddTail(&tarvo);
    TransferResult results[2] = {};

    // Fingers that do not add up to the count given: nothing is written.
    EXPECT_EQ(OSTREL_CALL(Roster, SetUserListToDevice, &devices, loaded.headers.data(), 1, loaded.fingers.data(), 3,
                          results),
              -307);
    EXPECT_EQ(results[0].nResult, -307);
    EXPECT_EQ(results[1].nResult, -307);
    EXPECT_TRUE(sim::ReaderUsers(kKavio).empty());

    // Limits the failure to one call and one reader. The later transfer to the same reader
    // succeeds, which shows that it is used up.
    sim::FailNext("SetUserListToDevice", -201, 1, kTarvo);
    // Now the call returns 0 although one reader failed. A result of 0 means the transfer was
    // carried out, and each reader's own outcome is in its result entry.
    ASSERT_EQ(OSTREL_CALL(Roster, SetUserListToDevice, &devices, loaded.headers.data(), 1, loaded.fingers.data(), 2,
                          results),
              0);
    EXPECT_EQ(results[0].nResult, 0);
    EXPECT_EQ(results[1].nDeviceID, kTarvo);
    EXPECT_EQ(results[1].nResult, -201);
    EXPECT_EQ(sim::ReaderUsers(kKavio), std::vector<uint32_t>{4001});
    EXPECT_TRUE(sim::ReaderUsers(kTarvo).empty());

    // A locked reader refuses with a code of its own, different from the -201 above, while the
    // other reader in the same call accepts the user.
    sim::SetLocked(kKavio, true);
    ASSERT_EQ(OSTREL_CALL(Roster, SetUserListToDevice, &devices, loaded.headers.data(), 1, loaded.fingers.data(), 2,
                          results),
              0);
    EXPECT_EQ(results[0].nResult, -313);
    EXPECT_EQ(results[1].nResult, 0);
}

TEST_F(UserTransferLibrary, AVimraRefusesMoreFacesThanItsModeAllows)
{
    // Users of five faces each, carried by their headers alone.
    const auto headers = [](int count, int firstId) {
        std::vector<UserHeaderInfo> list(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            std::snprintf(list[static_cast<size_t>(i)].szUserID, 32, "%d", firstId + i);
            list[static_cast<size_t>(i)].nVimraFaceCount = 5;
        }
        return list;
    };
    devices.AddTail(&vimra);
    TransferResult result{};
    // 200 users with 5 faces make exactly 1000, the most the reader takes in this mode.
    std::vector<UserHeaderInfo> first = headers(200, 1);
    ASSERT_EQ(OSTREL_CALL(Roster, SetUserListToDeviceVM, &devices, first.data(), 200, nullptr, 0, nullptr, 0, &result), 0);
    EXPECT_EQ(result.nResult, 0) << "1000 faces in 1:N";
    EXPECT_EQ(sim::ReaderVimraFaces(kVimra), 1000);
    std::vector<UserHeaderInfo> one = headers(1, 1000);
    // Cut from five to one, so the total would be 1001, a single face too many.
    one[0].nVimraFaceCount = 1;
    ASSERT_EQ(OSTREL_CALL(Roster, SetUserListToDeviceVM, &devices, one.data(), 1, nullptr, 0, nullptr, 0, &result), 0);
    EXPECT_EQ(result.nResult, -791);
    EXPECT_EQ(sim::ReaderUsers(kVimra).size(), 200u) << "the refused write left nothing";

    // 1:1 mode: the six words after the first nine hold 253.
    uint32_t mode[25] = {};
    // Sets words 9 to 14, so read[14] below checks the last of the six. The other words stay 0, as
    // the whole record of 25 words is written.
    for (int i = 9; i < 15; ++i)
        mode[i] = 253;
    ASSERT_EQ(sim::WriteSection(kVimra, sim::kSectionOPModeInfo, mode, sizeof mode), 0);
    uint32_t read[25] = {};
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectOPModeInfoFromVMR, &vimra, read, nullptr), 0);
    EXPECT_EQ(read[14], 253u);
    // 1800 * 5 = 9000 faces on top of the 1000 already there reach exactly 10 000. The next single
    // face is refused with -792, where the other mode gave -791.
    std::vector<UserHeaderInfo> more = headers(1800, 1000);
    ASSERT_EQ(OSTREL_CALL(Roster, SetUserListToDeviceVM, &devices, more.data(), 1800, nullptr, 0, nullptr, 0, &result), 0);
    EXPECT_EQ(result.nResult, 0) << "10 000 faces in 1:1";
    std::vector<UserHeaderInfo> extra = headers(1, 5000);
    extra[0].nVimraFaceCount = 1;
    ASSERT_EQ(OSTREL_CALL(Roster, SetUserListToDeviceVM, &devices, extra.data(), 1, nullptr, 0, nullptr, 0, &result), 0);
    EXPECT_EQ(result.nResult, -792);
    EXPECT_EQ(OSTREL_CALL(Fleet, SelectOPModeInfoFromVMR, &kavio, read, nullptr), -307) << "a Kavio has no such record";
}

} // namespace

// Users in bulk: their transfer data read from the server, sent to readers and
// read back from them.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/records/RecordText.h"
#include "app/records/ops/RosterOps.h"
#include "platform/managers/roster/UserStore.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

using namespace ostrel::store;

namespace {

// Moves users in bulk between the database, flat caller buffers and the readers kept by the
// simulator. UserReader turns a user's rows into a header plus packed runs of bytes; SendUsers
// cuts such buffers back into one record per user and puts them on each reader, and
// GetUserInfoFromDevice hands those records out again. The buffers carry no separators: counts and
// lengths in the headers tell where one user's data ends, so headers and data must be in the same
// user order.
constexpr size_t kFingerBytes = 768;
// Half of kFingerBytes, as a finger holds two templates side by side, at offsets 0 and 384.
constexpr size_t kTemplateBytes = 384;
constexpr size_t kFaceRecordBytes = sizeof(UserFaceInfo);
constexpr int kMaxFingers = 10;
constexpr int kMaxTarvoFaces = 5;
constexpr int kMaxVimraFaces = 5;
constexpr int kTemplatesPerFace = 25;
constexpr int kMaxFaceTemplateBytes = 2000;
constexpr int kMaxStillCutBytes = 8192;
// The face part runs from here to the end of the header, problem marker included, so a field added
// after nVimraFaceCount is cleared along with it.
constexpr size_t kFacePartOffset = offsetof(UserHeaderInfo, nVimraFaceCount);

// Adds the bytes as unsigned values and keeps the low 16 bits, so a sum of 65540 becomes 4.
// `start` carries a sum on over several blocks, with the same result as one sum over all of them
// joined.
uint16_t ByteSum(const std::string& bytes, uint32_t start = 0)
{
    uint32_t sum = start;
    for (unsigned char b : bytes)
        sum += b;
    return static_cast<uint16_t>(sum);
}

// Copies the bytes, because the column's own pointer is no longer valid once the statement steps
// on or is reset. NULL gives an empty string.
std::string Blob(const SQLite::Column& column)
{
    if (column.isNull())
        return {};
    return std::string(static_cast<const char*>(column.getBlob()), static_cast<size_t>(column.getBytes()));
}

// The statements one bulk read runs per user, prepared once per call.
struct UserReader {
    // The statements go on using `db`, so a reader must not outlive it. The left join keeps a user
    // whose department row is missing, with a NULL name, and the card query returns only the row
    // with the highest card_seq.
    explicit UserReader(SQLite::Database& db)
        : basic(db, "SELECT u.user_id, u.name, d.name, u.department_id, u.start_time, u.expiry_time, u.level,"
                    " u.auth_mode, u.password_digest, u.bypass, u.carried1, u.carried2"
                    " FROM user_info u LEFT JOIN department d ON d.department_id = u.department_id"
                    " WHERE u.user_index = ?"),
          card(db, "SELECT card_type, card_id, custom_id FROM user_card WHERE user_index = ?"
                   " ORDER BY card_seq DESC LIMIT 1"),
          groups(db, "SELECT group_id FROM user_access WHERE user_index = ? AND kind = ? ORDER BY position LIMIT 4"),
          fingers(db, "SELECT finger, template_no, template, duress, security_level, device_finger"
                      " FROM user_fingerprint WHERE user_index = ? ORDER BY position"),
          tarvo(db, "SELECT record, face_value FROM user_face WHERE user_index = ? ORDER BY face_no"),
          stillCuts(db, "SELECT face_no, image FROM user_face_stillcut WHERE user_index = ? ORDER BY face_no"),
          templates(db, "SELECT face_no, template_no, template, value FROM user_face_template WHERE user_index = ?"
                        " ORDER BY face_no, template_no")
    {
    }

    // The header's basic, card, access and fingerprint parts and the fingers
    // (appended to `fingerBytes`). False for an unknown user.
    bool ReadUser(int index, UserHeaderInfo& header, std::string& fingerBytes)
    {
        // Every statement is reset before use: the previous user's run may have stopped before its
        // last row, and SQLite takes no new bindings until then.
        basic.reset();
        basic.bind(1, index);
        if (!basic.executeStep())
            return false;
        header.nUserIdn = static_cast<uint32_t>(index);
        CopyRecordText(header.szUserID, basic.getColumn(0).getString());
        CopyRecordText(header.szName, basic.getColumn(1).getString());
        // Department 0 or a missing department row leaves the name empty.
        if (basic.getColumn(3).getInt64() > 0 && !basic.getColumn(2).isNull())
            CopyRecordText(header.szDepartment, basic.getColumn(2).getString());
        header.nStartTime = basic.getColumn(4).getInt();
        header.nExpiryTime = basic.getColumn(5).getInt();
        header.nLevel = basic.getColumn(6).getInt();
        header.nAuthMode = basic.getColumn(7).getInt();
        const std::string digest = Blob(basic.getColumn(8));
        // A digest of any other length, NULL included, is not copied, and the field stays zero as
        // ReadUsersData set it.
        if (digest.size() == sizeof header.bPasswordDigest)
            std::memcpy(header.bPasswordDigest, digest.data(), digest.size());
        header.bBypass = static_cast<uint8_t>(basic.getColumn(9).getInt());
        header.nReserved[0] = basic.getColumn(10).getInt();
        header.nReserved[1] = basic.getColumn(11).getInt();

        card.reset();
        card.bind(1, index);
        // Without a card the type stays 0 and both IDs empty; SendUsers later turns the empty card
        // ID into "0".
        if (card.executeStep()) {
            header.nCardType = static_cast<uint16_t>(card.getColumn(0).getInt());
            CopyRecordText(header.szCardID, card.getColumn(1).getString());
            CopyRecordText(header.szCustomID, card.getColumn(2).getString());
        }

        groups.reset();
        groups.bind(1, index);
        groups.bind(2, kUserAccessKindGroup);
        // Slots without a group stay zero.
        for (int slot = 0; slot < 4 && groups.executeStep(); ++slot)
            header.bAccessGroup[slot] = static_cast<uint8_t>(groups.getColumn(0).getInt());

        // Fingers in the order of their first template; two templates each.
        fingers.reset();
        fingers.bind(1, index);
        std::vector<int> order;
        // The buffer already holds the fingers of the users before this one, so this user's
        // offsets count from its present end.
        const size_t base = fingerBytes.size();
        while (fingers.executeStep()) {
            const int finger = fingers.getColumn(0).getInt();
            auto at = std::find(order.begin(), order.end(), finger);
            if (at == order.end()) {
                // An eleventh finger is left out, but the loop goes on, because later rows may
                // still belong to one of the first ten.
                if (static_cast<int>(order.size()) == kMaxFingers)
                    continue;
                order.push_back(finger);
                // Room for both templates is added at once and zeroed, so a finger with a single
                // template still takes 768 bytes and the fingers after it keep their places.
                fingerBytes.append(kFingerBytes, '\0');
                at = order.end() - 1;
            }
            const int slot = static_cast<int>(at - order.begin());
            // Template 0 goes to the first half, any other number to the second.
            const int templateNo = fingers.getColumn(1).getInt() == 0 ? 0 : 1;
            const std::string bytes = Blob(fingers.getColumn(2));
            // With base 1536, slot 1 and the second template, the target is 1536 + 768 + 384 =
            // 2688. The data pointer is taken anew for each row, as the append above may have
            // moved the buffer.
            std::memcpy(fingerBytes.data() + base + slot * kFingerBytes + templateNo * kTemplateBytes, bytes.data(),
                        std::min(bytes.size(), kTemplateBytes));
            // The checksum covers the first template alone, over no more bytes than were copied.
            if (templateNo == 0)
                header.nFingerChecksum[slot] = ByteSum(bytes.substr(0, kTemplateBytes));
            // One bit per slot and not per finger number: the third finger in order sets the value
            // 4. The flag on either of its templates is enough.
            if (fingers.getColumn(3).getInt() != 0)
                header.nDuressFingers |= 1u << slot;
            // The header has room for one level per user, so the last row kept decides.
            header.nSecurityLevel = fingers.getColumn(4).getInt();
            header.nFingerValue[slot] = fingers.getColumn(5).getInt();
        }
        header.nFingerCount = static_cast<int32_t>(order.size());
        return true;
    }

    // The Tarvo face records (appended) and the header's count and values.
    void ReadTarvoFaces(int index, UserHeaderInfo& header, std::string& records)
    {
        tarvo.reset();
        tarvo.bind(1, index);
        // nFaceCount is both the limit and the next index, so it must be zero on entry. Once five
        // faces are in, no further row is read.
        while (header.nFaceCount < kMaxTarvoFaces && tarvo.executeStep()) {
            std::string record = Blob(tarvo.getColumn(0));
            // Records are split by a fixed width later on, so a shorter one is filled with zeros
            // and a longer one cut.
            record.resize(kFaceRecordBytes, '\0');
            records += record;
            header.nFaceValue[header.nFaceCount++] = tarvo.getColumn(1).getInt();
        }
    }

    // The face part of the header (from the Vimra face count on) and the
    // user's Vimra face data (appended to `data` when not null).
    void ReadVimraFaces(int index, UserHeaderInfo& header, std::string* data)
    {
        // Cleared here because SelectUsersFaceDataInfo passes in the caller's headers as they are;
        // the fields before the face part are left alone.
        std::memset(reinterpret_cast<uint8_t*>(&header) + kFacePartOffset, 0, sizeof header - kFacePartOffset);
        std::map<int, std::string> images;
        std::map<int, std::map<int, std::pair<std::string, int>>> faceTemplates;
        stillCuts.reset();
        stillCuts.bind(1, index);
        while (stillCuts.executeStep())
            images[stillCuts.getColumn(0).getInt()] = Blob(stillCuts.getColumn(1));
        templates.reset();
        templates.bind(1, index);
        while (templates.executeStep())
            faceTemplates[templates.getColumn(0).getInt()][templates.getColumn(1).getInt()] = {
                Blob(templates.getColumn(2)), templates.getColumn(3).getInt()};

        std::vector<int> faces;
        for (const auto& [face, image] : images)
            faces.push_back(face);
        // A face counts when it has an image, templates or both, and the test keeps one with both
        // from being listed twice. Images for 1 and 3 with templates for 2 and 3 give 1, 3, 2,
        // sorted to 1, 2, 3.
        for (const auto& [face, list] : faceTemplates)
            if (!images.count(face))
                faces.push_back(face);
        std::sort(faces.begin(), faces.end());
        // Beyond five faces the highest numbers are dropped.
        if (faces.size() > kMaxVimraFaces)
            faces.resize(kMaxVimraFaces);

        // Damaged data (a length the reader cannot take) is not sent: the
        // header carries the problem marker with where it was found.
        for (size_t slot = 0; slot < faces.size(); ++slot) {
            const int face = faces[slot];
            // Stays -1 while the face is in order. An oversized image gives 0 and is tested first;
            // otherwise the first bad template counts, so template 4 gives 3.
            int damagedAt = -1;
            if (auto image = images.find(face); image != images.end() && image->second.size() > kMaxStillCutBytes)
                damagedAt = 0;
            // For a face with only an image, the lookup adds an empty list and the loop does not
            // run.
            for (const auto& [number, entry] : faceTemplates[face])
                if (damagedAt < 0 && (entry.first.empty() || entry.first.size() > kMaxFaceTemplateBytes))
                    damagedAt = number - 1;
            // This pass covers all faces before any bytes are appended, so nothing of a damaged
            // user reaches `data`, and the header reports no Vimra faces.
            if (damagedAt >= 0) {
                std::memset(reinterpret_cast<uint8_t*>(&header) + kFacePartOffset, 0,
                            sizeof header - kFacePartOffset);
                const uint16_t marker[4] = {'F', 'F', 'T', 'D'};
                // Written after the clearing, since the marker fields lie in the cleared part
                // themselves.
                std::memcpy(header.wProblemMarker, marker, sizeof marker);
                // The place in the sorted list, not the face number: with faces 2 and 5, damage in
                // face 5 gives 1.
                header.nProblemSubID = static_cast<uint16_t>(slot);
                header.nProblemIndex = static_cast<uint16_t>(damagedAt);
                return;
            }
        }

        header.nVimraFaceCount = static_cast<int32_t>(faces.size());
        // Templates are gathered apart so that all images come first: two faces give image 1,
        // image 2, then the templates of face 1 and those of face 2.
        std::string templateData;
        for (size_t slot = 0; slot < faces.size(); ++slot) {
            const int face = faces[slot];
            uint16_t value = 0;
            if (auto image = images.find(face); image != images.end()) {
                header.nStillCutLen[slot] = static_cast<int32_t>(image->second.size());
                value = ByteSum(image->second, value);
                // Only the bytes depend on `data`; lengths, counts and sums go into the header
                // either way.
                if (data)
                    *data += image->second;
            }
            for (const auto& [number, entry] : faceTemplates[face]) {
                // The header's template arrays are flat with 25 entries per face: template 3 of
                // the face in slot 1 is at 1 * 25 + 2 = 27. Missing numbers leave zero entries.
                const size_t at = slot * kTemplatesPerFace + static_cast<size_t>(number - 1);
                header.nFaceTemplateLen[at] = static_cast<int32_t>(entry.first.size());
                header.nFaceTemplateValue[at] = entry.second;
                ++header.nFaceTemplateCount[slot];
                // The sum carries on from the image's, so one value per face covers its image and
                // all its templates.
                value = ByteSum(entry.first, value);
                templateData += entry.first;
            }
            header.nVimraFaceValue[slot] = value;
        }
        if (data)
            *data += templateData;
    }

    SQLite::Statement basic, card, groups, fingers, tarvo, stillCuts, templates;
};

// One bulk read of the users' data; a null buffer is not filled.
int ReadUsersData(const int* pUserIdns, int nCount, UserHeaderInfo* pHeaders, uint8_t* pFingers, int* pTemplateCount,
                  uint8_t* pFaceRecords, int* pFaceRecordCount, uint8_t* pFaceData, int* pFaceDataBytes)
{
    // No users is a valid request: the pointers may then be null, and the counts come out as 0.
    if (nCount < 0 || (nCount > 0 && (!pUserIdns || !pHeaders)))
        return kInvalidParam;
    return WithDb([&](SQLite::Database& db) {
        UserReader reader(db);
        std::string fingers, faces, faceData;
        for (int i = 0; i < nCount; ++i) {
            UserHeaderInfo& header = pHeaders[i];
            // Needed for each user, as ReadUser skips fields that have no data and ReadTarvoFaces
            // counts up from the value it finds.
            header = UserHeaderInfo{};
            // One unknown user ends the whole read. Headers filled up to then stay filled, but no
            // data buffer or count is written.
            if (!reader.ReadUser(pUserIdns[i], header, fingers))
                return kNotFound;
            reader.ReadTarvoFaces(pUserIdns[i], header, faces);
            reader.ReadVimraFaces(pUserIdns[i], header, pFaceData ? &faceData : nullptr);
        }
        // No capacity is passed in, so the caller must have sized the buffers for all users
        // together: fingers take up to 10 * 768 = 7680 bytes per user, Tarvo faces up to five
        // records. For the Vimra data, SelectFaceTemplateSizeInfo and SelectFaceStillCutSizeInfo
        // add up the stored sizes.
        if (pFingers)
            std::memcpy(pFingers, fingers.data(), fingers.size());
        // Counts templates and not fingers: three fingers are 2304 bytes and give 6.
        if (pTemplateCount)
            *pTemplateCount = static_cast<int>(fingers.size() / kTemplateBytes);
        if (pFaceRecords)
            std::memcpy(pFaceRecords, faces.data(), faces.size());
        if (pFaceRecordCount)
            *pFaceRecordCount = static_cast<int>(faces.size() / kFaceRecordBytes);
        if (pFaceData)
            std::memcpy(pFaceData, faceData.data(), faceData.size());
        if (pFaceDataBytes)
            *pFaceDataBytes = static_cast<int>(faceData.size());
        return 0;
    });
}

// Adds up stored sizes over the given users. `sql` must take the user index as its one parameter
// and return the bytes and the number of items; `operation` is the exported function's name, since
// __func__ in here would name this helper to the simulator.
int SelectFaceSize(const char* operation, const int* pUserIdns, int nCount, FaceSizeInfo* pInfo, const char* sql)
{
    if (!pInfo || nCount < 0 || (nCount > 0 && !pUserIdns))
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(operation, 0))
        return injected;
    *pInfo = FaceSizeInfo{};
    return WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, sql);
        for (int i = 0; i < nCount; ++i) {
            query.reset();
            query.bind(1, pUserIdns[i]);
            if (query.executeStep()) {
                pInfo->nTotalBytes += query.getColumn(0).getInt();
                pInfo->nItems += query.getColumn(1).getInt();
            }
            // Counts the indexes asked for, known or not. An unknown user adds nothing to the
            // other totals, because the aggregate query still returns one row, with zeros.
            ++pInfo->nUsers;
        }
        return 0;
    });
}

// Tells SendUsers which data comes with the headers, and so which buffers it cuts up and checks
// for leftovers.
enum class Carries { Fingers, FingersAndFaces, FaceData };

// Sends the users to every reader of the list: what each reader keeps is
// built once, then written reader by reader.
int SendUsers(const char* operation, Carries carries, CObLinkedList* pDevices, UserHeaderInfo* pHeaders, int nCount,
              const uint8_t* pFingers, int nFingerCount, const uint8_t* pFaces, int nFaceCount,
              const uint8_t* pFaceData, int nFaceDataBytes, TransferResult* pResults,
              const uint8_t* pFloorMasks = nullptr)
{
    if (!pDevices || !pResults)
        return kInvalidParam;
    // Gives every reader the same code, so the caller finds an answer for each one even when
    // nothing was sent. pResults must have room for one entry per listed device.
    const auto fail = [&](int code) {
        int i = 0;
        for (const DeviceListItem* device : pDevices->Items<DeviceListItem>())
            pResults[i++] = TransferResult{device->nDeviceID, 0, code};
        return code;
    };
    if (int injected = ostrel::sim::Intercept(operation, 0))
        return fail(injected);
    if (nCount < 0 || (nCount > 0 && !pHeaders) || nFingerCount < 0 || nFaceCount < 0 || nFaceDataBytes < 0 ||
        (nFingerCount > 0 && !pFingers) || (nFaceCount > 0 && !pFaces) || (nFaceDataBytes > 0 && !pFaceData))
        return fail(kInvalidParam);

    std::vector<ostrel::sim::ReaderUserRecord> users(static_cast<size_t>(nCount));
    // Positions in the shared buffers: the first two count whole fingers and whole face records,
    // the third counts bytes.
    int64_t fingersUsed = 0, facesUsed = 0, faceBytesUsed = 0;
    for (int i = 0; i < nCount; ++i) {
        // A working copy, as the fields changed below must stay as they are in the caller's
        // header.
        UserHeaderInfo header = pHeaders[i];
        // The field may fill its whole width without a terminator, so its length is bounded before
        // the conversion. Text that is no number gives 0, which is refused next.
        const uint64_t id = std::strtoull(std::string(header.szUserID, strnlen(header.szUserID, sizeof header.szUserID)).c_str(),
                                          nullptr, 10);
        if (id == 0 || id > 0xFFFFFFFFull || header.nFingerCount < 0 || header.nFingerCount > kMaxFingers ||
            header.nFaceCount < 0 || header.nFaceCount > kMaxTarvoFaces)
            return fail(kInvalidParam);
        auto& user = users[static_cast<size_t>(i)];
        user.userId = static_cast<uint32_t>(id);
        if (carries != Carries::FaceData) {
            const int64_t bytes = int64_t{header.nFingerCount} * kFingerBytes;
            // Tested before the bytes are taken, so the headers cannot claim more than was passed:
            // with five fingers, two users of three each fail at the second, as 6 is more than 5.
            if ((fingersUsed + header.nFingerCount) > nFingerCount)
                return fail(kInvalidParam);
            user.templates.assign(reinterpret_cast<const char*>(pFingers) + fingersUsed * kFingerBytes,
                                  static_cast<size_t>(bytes));
            fingersUsed += header.nFingerCount;
        }
        // When no face records are passed, the headers' face counts are not held against the
        // buffer and the users go without those records.
        if (carries == Carries::FingersAndFaces && nFaceCount > 0) {
            if (facesUsed + header.nFaceCount > nFaceCount)
                return fail(kInvalidParam);
            user.faces.assign(reinterpret_cast<const char*>(pFaces) + facesUsed * kFaceRecordBytes,
                              static_cast<size_t>(header.nFaceCount) * kFaceRecordBytes);
            facesUsed += header.nFaceCount;
        }
        if (carries == Carries::FaceData) {
            const int64_t length = VimraFaceDataLength(header);
            if (faceBytesUsed + length > nFaceDataBytes)
                return fail(kInvalidParam);
            user.faceData.assign(reinterpret_cast<const char*>(pFaceData) + faceBytesUsed, static_cast<size_t>(length));
            faceBytesUsed += length;
        } else {
            // Only a Vimra keeps faces of that kind.
            std::memset(reinterpret_cast<uint8_t*>(&header) + kFacePartOffset, 0,
                        offsetof(UserHeaderInfo, wProblemMarker) - kFacePartOffset);
        }
        // A reader without a card for the user answers card "0", custom "0".
        if (header.szCardID[0] == '\0') {
            CopyRecordText(header.szCardID, "0");
            CopyRecordText(header.szCustomID, "0");
        }
        // The reader knows no server index, and no problem marker.
        header.nUserIdn = 0;
        std::memset(header.wProblemMarker, 0, sizeof header.wProblemMarker);
        header.nProblemSubID = header.nProblemIndex = 0;
        // Taken as raw bytes once all the changes above are made. GetUserInfoFromDevice copies
        // them back only when the size still equals that of UserHeaderInfo.
        user.header.assign(reinterpret_cast<const char*>(&header), sizeof header);
        if (pFloorMasks)
            user.floorMask.assign(reinterpret_cast<const char*>(pFloorMasks) + i * kLiftFloorMaskBytes,
                                  kLiftFloorMaskBytes);
    }
    // Data left over means that headers and buffers do not belong together, and nothing is sent:
    // five fingers passed but four claimed is refused. With FaceData both finger numbers are 0, so
    // the first test does not get in the way.
    if (fingersUsed != nFingerCount || (nFaceCount > 0 && carries == Carries::FingersAndFaces && facesUsed != nFaceCount) ||
        (carries == Carries::FaceData && faceBytesUsed != nFaceDataBytes))
        return fail(kInvalidParam);

    int i = 0;
    for (const DeviceListItem* device : pDevices->Items<DeviceListItem>()) {
        // Asked for each reader, so one that fails does not keep the users from the rest. Its code
        // goes to its own result, and the call as a whole still returns 0.
        int code = ostrel::sim::TakeDeviceFault(operation, device->nDeviceID);
        if (code == 0)
            code = ostrel::sim::PutReaderUserRecords(device->nDeviceID, users);
        pResults[i++] = TransferResult{device->nDeviceID, 0, code < 0 ? code : 0};
    }
    return 0;
}

} // namespace

OSTREL_EXPORT int SelectFaceTemplateSizeInfo(const int* pUserIdns, int nCount, FaceSizeInfo* pInfo)
{
    // The sum over no rows is NULL in SQL; coalesce makes it 0 for a user without templates.
    return SelectFaceSize(__func__, pUserIdns, nCount, pInfo,
                          "SELECT coalesce(sum(length(template)), 0), count(*) FROM user_face_template"
                          " WHERE user_index = ?");
}

OSTREL_EXPORT int SelectFaceStillCutSizeInfo(const int* pUserIdns, int nCount, FaceSizeInfo* pInfo)
{
    return SelectFaceSize(__func__, pUserIdns, nCount, pInfo,
                          "SELECT coalesce(sum(length(image)), 0), count(*) FROM user_face_stillcut"
                          " WHERE user_index = ?");
}

OSTREL_EXPORT int SelectUsersDataInfo(const int* pUserIdns, int nCount, UserHeaderInfo* pHeaders, uint8_t* pFingers,
                                      int* pTemplateCount, uint8_t* pFaceRecords, int* pFaceRecordCount,
                                      uint8_t* pFaceData, int* pUnused, int* pFaceDataBytes)
{
    // ReadUsersData would skip a null buffer, but this call promises all three kinds of data and
    // insists on them.
    if (!pFingers || !pFaceRecords || !pFaceData)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    if (pUnused)
        *pUnused = 0;
    return ReadUsersData(pUserIdns, nCount, pHeaders, pFingers, pTemplateCount, pFaceRecords, pFaceRecordCount,
                         pFaceData, pFaceDataBytes);
}

OSTREL_EXPORT int SelectUsersFingerDataInfo(const int* pUserIdns, int nCount, UserHeaderInfo* pHeaders,
                                            uint8_t* pFingers, int* pTemplateCount, uint8_t* pFaceRecords,
                                            int* pFaceRecordCount)
{
    if (!pFingers || !pFaceRecords)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    // The two nulls leave out the Vimra bytes and their count; the headers still get the Vimra
    // lengths and sums.
    return ReadUsersData(pUserIdns, nCount, pHeaders, pFingers, pTemplateCount, pFaceRecords, pFaceRecordCount,
                         nullptr, nullptr);
}

OSTREL_EXPORT int SelectUsersFaceDataInfo(const int* pUserIdns, int nCount, UserHeaderInfo* pHeaders,
                                          uint8_t* pFaceData, int* pUnused, int* pFaceDataBytes)
{
    if (!pFaceData || nCount < 0 || (nCount > 0 && (!pUserIdns || !pHeaders)))
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    if (pUnused)
        *pUnused = 0;
    return WithDb([&](SQLite::Database& db) {
        UserReader reader(db);
        std::string data;
        for (int i = 0; i < nCount; ++i) {
            // ReadVimraFaces cannot tell an unknown user from one without faces, so the user is
            // looked up first.
            if (!ostrel::roster::UserExists(db, pUserIdns[i]))
                return kNotFound;
            // Rewrites only the face part of the caller's header and keeps the other fields as
            // they came.
            reader.ReadVimraFaces(pUserIdns[i], pHeaders[i], &data);
        }
        // Copied after the last user, so an unknown one leaves the data buffer as it was, though
        // earlier headers have changed.
        std::memcpy(pFaceData, data.data(), data.size());
        if (pFaceDataBytes)
            *pFaceDataBytes = static_cast<int>(data.size());
        return 0;
    });
}

OSTREL_EXPORT int GetUserInfoFromDevice(DeviceListItem* pDevice, uint32_t nUserID, UserHeaderInfo* pHeaders,
                                        int* pCount, uint8_t* pTemplates, int* pFingerCount, uint8_t* pFaceRecords,
                                        int* pFaceRecordCount, uint8_t* pFaceData, int* pFaceDataBytes)
{
    if (!pDevice || !pCount || *pCount < 0 || (*pCount > 0 && !pHeaders))
        return kInvalidParam;
    if (nUserID != 0 && *pCount < 1)
        return kInvalidParam;
    if (int result = ostrel::sim::BeginReaderCall(__func__, pDevice->nDeviceID))
        return result;
    const std::vector<ostrel::sim::ReaderUserRecord> users = ostrel::sim::ReaderUserRecords(pDevice->nDeviceID);
    const auto fillHeader = [](UserHeaderInfo& header, const ostrel::sim::ReaderUserRecord& user) {
        header = UserHeaderInfo{};
        // A record whose header has another size gives a zeroed header with just the user ID.
        if (user.header.size() == sizeof header)
            std::memcpy(&header, user.header.data(), sizeof header);
        // The reader's own ID is the one it answers with.
        CopyRecordText(header.szUserID, std::to_string(user.userId));
    };
    // ID 0 asks for a list of headers only: no more than *pCount are filled, and *pCount becomes
    // the number filled. Room for 10 with three users on the reader gives 3, and the data buffers
    // and their counts are not touched.
    if (nUserID == 0) {
        int filled = 0;
        for (size_t i = 0; i < users.size() && filled < *pCount; ++i, ++filled)
            fillHeader(pHeaders[filled], users[i]);
        *pCount = filled;
        return 0;
    }

    // One user with everything the reader keeps of it. Each buffer's count
    // says on the way in how much it holds; data that would not fit is refused
    // rather than cut.
    auto user = std::find_if(users.begin(), users.end(),
                             [nUserID](const ostrel::sim::ReaderUserRecord& u) { return u.userId == nUserID; });
    if (user == users.end())
        return kNotFound;
    // `unit` turns the count into bytes: a finger count of 2 admits 1536. Data the reader does not
    // hold fits anywhere, even with a null buffer.
    const auto fits = [](const std::string& bytes, const uint8_t* buffer, const int* count, size_t unit) {
        if (bytes.empty())
            return true;
        return buffer && count && *count >= 0 && bytes.size() <= static_cast<size_t>(*count) * unit;
    };
    // All three are tested before the first write, so a refusal leaves every buffer and count as
    // the caller gave it.
    if (!fits(user->templates, pTemplates, pFingerCount, kFingerBytes) ||
        !fits(user->faces, pFaceRecords, pFaceRecordCount, kFaceRecordBytes) ||
        !fits(user->faceData, pFaceData, pFaceDataBytes, 1))
        return kInvalidParam;
    fillHeader(pHeaders[0], *user);
    *pCount = 1;
    if (!user->templates.empty())
        std::memcpy(pTemplates, user->templates.data(), user->templates.size());
    // Whole fingers here, where SelectUsersDataInfo reports single templates. A user without any
    // gives 0.
    if (pFingerCount)
        *pFingerCount = static_cast<int>(user->templates.size() / kFingerBytes);
    if (!user->faces.empty())
        std::memcpy(pFaceRecords, user->faces.data(), user->faces.size());
    if (pFaceRecordCount)
        *pFaceRecordCount = static_cast<int>(user->faces.size() / kFaceRecordBytes);
    if (!user->faceData.empty())
        std::memcpy(pFaceData, user->faceData.data(), user->faceData.size());
    if (pFaceDataBytes)
        *pFaceDataBytes = static_cast<int>(user->faceData.size());
    return 0;
}

OSTREL_EXPORT int SetUserListToDevice(CObLinkedList* pDevices, UserHeaderInfo* pHeaders, int nCount,
                                      const uint8_t* pFingers, int nFingerCount, TransferResult* pResults)
{
    return SendUsers(__func__, Carries::Fingers, pDevices, pHeaders, nCount, pFingers, nFingerCount, nullptr, 0,
                     nullptr, 0, pResults);
}

OSTREL_EXPORT int SetUserListToDeviceEx(CObLinkedList* pDevices, UserHeaderInfo* pHeaders, int nCount,
                                        const uint8_t* pFingers, int nFingerCount, const uint8_t* pFaceRecords,
                                        int nFaceRecordCount, TransferResult* pResults)
{
    return SendUsers(__func__, Carries::FingersAndFaces, pDevices, pHeaders, nCount, pFingers, nFingerCount,
                     pFaceRecords, nFaceRecordCount, nullptr, 0, pResults);
}

OSTREL_EXPORT int SetUserListToDeviceVM(CObLinkedList* pDevices, UserHeaderInfo* pHeaders, int nCount,
                                        const uint8_t* pFingers, int nFingerCount, const uint8_t* pFaceData,
                                        int nFaceDataBytes, TransferResult* pResults)
{
    // Finger data is refused rather than dropped. This happens before SendUsers runs, so pResults
    // is not filled in.
    if (pFingers || nFingerCount)
        return kInvalidParam;
    return SendUsers(__func__, Carries::FaceData, pDevices, pHeaders, nCount, nullptr, 0, nullptr, 0, pFaceData,
                     nFaceDataBytes, pResults);
}

OSTREL_EXPORT int SetUserListToDevice_Lift(CObLinkedList* pDevices, UserHeaderInfo* pHeaders, int nCount,
                                           const uint8_t* pFingers, int nFingerCount, const uint8_t* pFloorMasks,
                                           TransferResult* pResults)
{
    // Checked here because SendUsers takes a null mask pointer to mean that no masks are sent. The
    // buffer holds kLiftFloorMaskBytes per user, in the order of the headers.
    if (nCount > 0 && !pFloorMasks)
        return kInvalidParam;
    return SendUsers(__func__, Carries::Fingers, pDevices, pHeaders, nCount, pFingers, nFingerCount, nullptr, 0,
                     nullptr, 0, pResults, pFloorMasks);
}

OSTREL_EXPORT int SetUserListToDeviceEx_Lift(CObLinkedList* pDevices, UserHeaderInfo* pHeaders, int nCount,
                                             const uint8_t* pFingers, int nFingerCount, const uint8_t* pFaceRecords,
                                             int nFaceRecordCount, const uint8_t* pFloorMasks,
                                             TransferResult* pResults)
{
    // As in SetUserListToDevice_Lift, users without their masks are refused before SendUsers, and
    // pResults stays unwritten.
    if (nCount > 0 && !pFloorMasks)
        return kInvalidParam;
    return SendUsers(__func__, Carries::FingersAndFaces, pDevices, pHeaders, nCount, pFingers, nFingerCount,
                     pFaceRecords, nFaceRecordCount, nullptr, 0, pResults, pFloorMasks);
}

// Reads one user's header without any of the data behind it. The three unnamed numbers have no
// effect.
OSTREL_EXPORT int SelectUserHeaderInfo(int nUserIdn, UserHeaderInfo* pHeader, int, int, int)
{
    if (!pHeader)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    // The index serves as an array of one. Counts, lengths and checksums are still worked out from
    // the stored data, as only the copying depends on the buffers.
    return ReadUsersData(&nUserIdn, 1, pHeader, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

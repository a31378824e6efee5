// Storing a user received from a reader into the server's database: the
// basic data, access groups and card from the reader's header, then the
// fingerprints and faces read from the reader again.

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

#include "app/AccessLog.h"
#include "app/FaceTemplateCheck.h"
#include "app/PalisarApp.h"
#include "app/core/Digest.h"
#include "app/core/ManagerHub.h"
#include "app/core/ResultCodes.h"
#include "app/core/TimeConv.h"
#include "app/core/UserCompare.h"
#include "app/records/RecordText.h"
#include "app/records/ops/BastionOps.h"
#include "app/records/ops/RosterOps.h"
#include "platform/ui/MessageBox.h"
#include "shell/FrameViews.h"
#include "shell/MainFrame.h"
#include "users/DeviceUserText.h"
#include "users/TaskReceiveUserData.h"
#include "users/UserListView.h"

using ostrel::ui::MessageBoxId;

namespace {

constexpr int IDS_FAIL_TO_SAVE = 10773;
constexpr int kDeviceReadAttempts = 3;
constexpr int kNotReady = -404;
constexpr int kUnknownUser = -306;
constexpr size_t kTemplateBytes = 384;
constexpr size_t kFingerBytes = 768;
constexpr size_t kVimraAreaPerTemplate = 25 * 2000;

template <size_t N>
std::string_view Text(const char (&field)[N])
{
    // A record field may fill its array with no terminating zero, so the length is bounded by the
    // array size.
    return std::string_view(field, strnlen(field, N));
}

int32_t NowLocal()
{
    return UtcToLocalTime(static_cast<int32_t>(std::time(nullptr)));
}

// Decides whether a template is enciphered before it is stored; it counts only while the
// application's template encryption is on.
bool FingerTemplatesEnciphered(int model)
{
    return model == MODEL_ORVEX || model == MODEL_SELKA || model == MODEL_TARVO || model == MODEL_LUNET ||
           model == MODEL_RUNDO;
}

// For a model not listed here the fingerprint step is skipped whole, so this store does not touch
// fingerprints the server already holds for the user.
bool StoresFingerprints(int model)
{
    return model == MODEL_KAVIO || FingerTemplatesEnciphered(model);
}

CUserListView* UserListView()
{
    CMainFrame* frame = GetMainFrame();
    return frame ? dynamic_cast<CUserListView*>(frame->GetView(ostrel::shell::kPageUserList)) : nullptr;
}

// A card or custom ID text a reader gives for "no card".
bool IsNoCard(std::string_view text)
{
    return !text.empty() && text.front() == '0';
}

int Fail(wxWindow* parent)
{
    MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_EXCLAMATION, parent);
    return 0;
}

} // namespace

// Compares with the department's key, not its displayed name, and gives the index of the first
// match, or 0 when none matches. At most 64 characters are read, so a 64-byte field without a
// terminating zero can be passed.
int CTaskReceiveUserData::FindDepartmentByName(const char* szDepartment) const
{
    const std::string_view wanted(szDepartment, strnlen(szDepartment, 64));
    for (const DepartmentInfo* department : m_listDepartments.Items<DepartmentInfo>())
        if (Text(department->szKey) == wanted)
            return department->nDepartmentIdn;
    return 0;
}

// Stores in a fixed order: basic data, access groups, card, then what a second read of the reader
// gives. The basic data comes first because a new user has no index until the insert returns one,
// and the later writes go by that index. A failed write shows a message and returns 0; the steps
// before it stay stored. Returns 1 once the steps that apply to the reader's model are through.
int CTaskReceiveUserData::DeviceUserDataToDB(UserHeaderInfo& header, int bNew)
{
    CPalisarApp& app = TheApp();
    m_nReceiveTime = NowLocal();

    // The user's index is looked up by its ID text: the index a reader carries
    // in its copy may be another database's.
    if (!bNew) {
        int index = 0;
        const std::string id(Text(header.szUserID));
        // No user found, an error from the lookup or an index of 0 all turn the update into an
        // insert.
        if (OSTREL_CALL(Roster, SelectUserIndex, id.c_str(), &index) >= 0 && index > 0)
            header.nUserIdn = static_cast<uint32_t>(index);
        else
            bNew = 1;
    }

    // Basic data.
    UserBasicInfo basic{};
    basic.nUserIdn = bNew ? 0 : header.nUserIdn;
    CopyRecordText(basic.szName, Text(header.szName).empty() ? Text(header.szUserID) : Text(header.szName));
    // The first department whose key equals the header's text gives both the index and the
    // displayed name. With no text or no match the index stays 0 and the name empty, also when an
    // existing user is updated.
    if (!Text(header.szDepartment).empty())
        for (const DepartmentInfo* department : m_listDepartments.Items<DepartmentInfo>())
            if (Text(department->szKey) == Text(header.szDepartment)) {
                basic.nDepartmentIdn = department->nDepartmentIdn;
                CopyRecordText(basic.szDepartment, Text(department->szName));
                break;
            }
    CopyRecordText(basic.szUserID, Text(header.szUserID));
    CopyRecordText(basic.szPassword, Text(header.szPassword));
    basic.nStartTime = header.nStartTime;
    basic.nExpiryTime = header.nExpiryTime == 0 ? DefaultDeviceEndOfValidity() : header.nExpiryTime;
    basic.nLevel = header.nLevel;
    basic.nAuthMode = header.nAuthMode;
    // Readers that keep the password text give no digest: the server keeps
    // only the digest, made here from the text.
    UserPasswordDigest(header, basic.bPasswordDigest);

    AccessLogInfo audit{};
    if (bNew) {
        const int index = OSTREL_CALL(Roster, InsertUserBasicInfo, &basic);
        if (index < 0) {
            WipeMemory(basic.szPassword, sizeof basic.szPassword);
            return Fail(this);
        }
        // From here the header carries the server's index; the group, card, fingerprint and face
        // writes below go by it.
        header.nUserIdn = static_cast<uint32_t>(index);
        basic.nUserIdn = header.nUserIdn;
        // The password text is wiped whether or not the insert succeeded, and before the record is
        // copied: the list row and the audit entry are both filled from the wiped record.
        WipeMemory(basic.szPassword, sizeof basic.szPassword);
        if (CUserListView* list = UserListView()) {
            UserListItem item{};
            std::memcpy(&item.basic, &basic, sizeof item.basic);
            list->AddUser(item);
        }
        std::memcpy(audit.abUserInfo, &basic, sizeof audit.abUserInfo);
        WriteAccessLog(audit, "user", "insert");
    } else {
        const int result = OSTREL_CALL(Roster, UpdateUserBasicInfo, static_cast<int>(header.nUserIdn), &basic);
        WipeMemory(basic.szPassword, sizeof basic.szPassword);
        if (result < 0)
            return Fail(this);
        std::memcpy(audit.abUserInfo, &basic, sizeof audit.abUserInfo);
        WriteAccessLog(audit, "user", "modify");
    }
    const int userIndex = static_cast<int>(header.nUserIdn);

    // Access groups: the header's four bytes, lowest first; 0 and 255 are none.
    CObLinkedList groups(true);
    // Bytes 3, 0, 255, 7 give two records, for groups 3 and 7. With no group left the empty list
    // is still passed on.
    for (uint8_t group : header.bAccessGroup) {
        if (group == 0 || group == 255)
            continue;
        UserACInfo right{};
        right.nKind = kUserAccessKindGroup;
        right.nGroupIdn = group;
        AddRecordCopy(groups, right);
    }
    if (OSTREL_CALL(Roster, UpdateUserACInfo, userIndex, &groups) < 0)
        return Fail(this);

    // Card.
    const UserListItem* row = nullptr;
    // The list's row stands for the card known so far; it decides below whether the reader's card
    // has to be written.
    if (CUserListView* list = UserListView())
        for (const UserListItem* item : list->m_listRows.Items<UserListItem>())
            if (item->basic.nUserIdn == header.nUserIdn) {
                row = item;
                break;
            }
    const bool deviceHasNoCard = IsNoCard(Text(header.szCardID)) && IsNoCard(Text(header.szCustomID));
    // 0 leaves the card as it is, 1 stores the reader's card, 2 records that the reader has none
    // although the row shows one; 1 and 2 also become the card status. For a row with card 1234,
    // reader card 1235 gives 1, reader texts of 0 for both IDs give 2, and equal texts give 0.
    // With no row to compare, a card on the reader gives 1.
    int writeMode = 0;
    if (!row)
        writeMode = deviceHasNoCard ? 0 : 1;
    else if (deviceHasNoCard)
        writeMode = !Text(row->szCardID).empty() || !Text(row->szCustomID).empty() ? 2 : 0;
    else
        writeMode = Text(row->szCardID) != Text(header.szCardID) || Text(row->szCustomID) != Text(header.szCustomID)
                        ? 1
                        : 0;
    int result = 0;
    if (writeMode != 0) {
        UserCardInfo card{};
        card.nCardType = header.nCardType;
        CopyRecordText(card.szCardID, Text(header.szCardID));
        CopyRecordText(card.szCustomID, Text(header.szCustomID));
        card.nIssueTime = NowLocal();
        card.bBypass = header.bBypass;
        card.nCardStatus = writeMode;
        result = OSTREL_CALL(Roster, InsertUserCardInfo, userIndex, &card);
    } else {
        // The bypass flag can change while the card stays the same, so it is written alone.
        result = OSTREL_CALL(Roster, UpdateUserBypassCardInfo, userIndex, header.bBypass);
    }
    if (result < 0)
        return Fail(this);

    // The user's complete data, read from the reader again.
    DeviceListItem* device = app.FindDevice(m_nCurrentDevice);
    if (!device) {
        MessageBoxId(GetErrorMessageID(kUnknownUser), wxOK | wxICON_STOP, this);
        return 0;
    }
    // Counts from the header size the buffers, so they are held to 10 fingers and 5 faces; a
    // negative count becomes 0.
    const int listFingers = std::clamp(header.nFingerCount, 0, 10);
    const int listFaces = std::clamp(header.nFaceCount, 0, 5);
    int64_t vimraTemplates = 0;
    for (int face = 0; face < std::clamp(header.nVimraFaceCount, 0, 5); ++face)
        vimraTemplates += std::clamp(header.nFaceTemplateCount[face], 0, 25);
    // Takes the larger of two sizes. Two templates ask for 2 * 50000 = 100000 bytes; a longer
    // length worked out from the header wins.
    const size_t faceDataBytes = std::max<size_t>(static_cast<size_t>(vimraTemplates) * kVimraAreaPerTemplate,
                                                  static_cast<size_t>(VimraFaceDataLength(header)));
    std::vector<uint8_t> templates(static_cast<size_t>(listFingers) * kFingerBytes);
    std::vector<uint8_t> faceRecords(static_cast<size_t>(listFaces) * sizeof(UserFaceInfo));
    std::vector<uint8_t> faceData(faceDataBytes);
    UserHeaderInfo fresh{};
    int fingerCount = 0, faceCount = 0, faceBytes = 0;
    const uint32_t userID = DeviceUserNumber(Text(header.szUserID));
    result = kNotReady;
    // Reads at most three times, going on only after a positive result or not ready; success and
    // the other errors end the loop at once. The counts are set again in each round, since the
    // call gets them by address and may have changed them.
    for (int attempt = 0; attempt < kDeviceReadAttempts && (result > 0 || result == kNotReady); ++attempt) {
        int one = 1;
        fingerCount = listFingers;
        faceCount = listFaces;
        faceBytes = static_cast<int>(faceData.size());
        // An ID text that is no valid user number never reaches the reader: the unknown user code
        // ends the loop in its first round.
        result = userID == 0 ? kUnknownUser
                             : OSTREL_CALL(Roster, GetUserInfoFromDevice, device, userID, &fresh, &one,
                                           templates.data(), &fingerCount, faceRecords.data(), &faceCount,
                                           faceData.data(), &faceBytes);
    }
    if (result != 0) {
        EnableDeviceControl(device, 1);
        MessageBoxId(GetErrorMessageID(result == kNotReady || result > 0 ? kNotReady : result), wxOK | wxICON_STOP,
                     this);
        return 0;
    }
    const int model = static_cast<int>(device->nModel);
    const bool encrypt = app.m_bTemplateEncryption != 0;

    // Fingerprints: two templates a finger, an empty template (first byte 0) skipped.
    if (StoresFingerprints(model)) {
        CObLinkedList fingers(true);
        // The smaller of the fresh header's count and the count the call gave back, so no finger
        // beyond either is stored.
        const int count = std::min(std::clamp(fresh.nFingerCount, 0, 10), fingerCount);
        for (int j = 0; j < 2 * count; ++j) {
            const uint8_t* source = templates.data() + static_cast<size_t>(j) * kTemplateBytes;
            if (source[0] == 0)
                continue;
            // Templates 0 and 1 belong to finger 0, 2 and 3 to finger 1; the stored number starts
            // at 1. A skipped template does not shift the numbers of the others.
            const int finger = j / 2;
            UserFingerPrintInfo item{};
            item.nFinger = finger + 1;
            std::memcpy(item.bTemplate, source, kTemplateBytes);
            // The reader gives one checksum a finger, used for its first template; the second
            // template's is computed. It is taken from the source buffer, which the enciphering
            // below does not touch.
            item.nChecksum = j % 2 == 0 ? fresh.nFingerChecksum[finger] : TemplateChecksum(source);
            if (encrypt && FingerTemplatesEnciphered(model)) {
                OSTREL_CALL(Bastion, SetKey, app.m_WorkKeyA);
                OSTREL_CALL(Bastion, SetEncryptTemplate, item.bTemplate);
            }
            // Bit 0 stands for finger 0: a mask of 4 marks index 2, stored as finger 3.
            item.bDuress = (fresh.nDuressFingers >> finger) & 1u ? 1 : 0;
            item.bEncrypted = app.m_bTemplateEncryption;
            item.nSecurityLevel = fresh.nSecurityLevel;
            item.nDeviceFinger = fresh.nFingerValue[finger];
            item.nTemplateNo = j % 2;
            AddRecordCopy(fingers, item);
        }
        if (OSTREL_CALL(Roster, UpdateUserFingerPrintInfo, userIndex, &fingers) < 0)
            return Fail(this);
    }

    // Tarvo face records.
    if (model == MODEL_TARVO) {
        CObLinkedList faces(true);
        const int count = std::min(std::clamp(fresh.nFaceCount, 0, 5), faceCount);
        for (int face = 0; face < count; ++face) {
            const uint8_t* source = faceRecords.data() + static_cast<size_t>(face) * sizeof(UserFaceInfo);
            if (source[0] == 0)
                continue;
            auto* item = NewRecord<UserFaceItem>();
            if (!item)
                return Fail(this);
            item->nFace = face + 1;
            std::memcpy(item->face.bData, source, sizeof item->face.bData);
            if (encrypt) {
                OSTREL_CALL(Bastion, SetKey, app.m_WorkKeyA);
                OSTREL_CALL(Bastion, SetEncryptTemplate, item->face.bData);
            }
            item->nFaceValue = fresh.nFaceValue[face];
            item->nFaceValue2 = fresh.nFaceBlockValue;
            if (!faces.AddTail(item)) {
                FreeRecord(item);
                return Fail(this);
            }
        }
        if (OSTREL_CALL(Roster, UpdateUserFaceInfo, userIndex, &faces) < 0)
            return Fail(this);
    }

    // Vimra faces: the still-cut images first, then the templates, face by face.
    if (model == MODEL_VIMRA) {
        CObLinkedList stillCuts(true), faceTemplates(true);
        const int vimraFaces = std::clamp(fresh.nVimraFaceCount, 0, 5);
        // The byte count the call reported, held to the buffer's size and to 0 when negative; both
        // copies below stay under this bound.
        const size_t available = std::min(static_cast<size_t>(std::max(faceBytes, 0)), faceData.size());
        size_t at = 0;
        for (int face = 0; face < vimraFaces && at < available; ++face) {
            const int length = fresh.nStillCutLen[face];
            if (length <= 0)
                continue;
            auto* item = NewRecord<UserFaceStillCutInfo>();
            if (!item)
                return Fail(this);
            const size_t take = std::min({static_cast<size_t>(length), sizeof item->bImage, available - at});
            item->nUserIdn = fresh.nUserIdn;
            item->nFace = face + 1;
            std::memcpy(item->bImage, faceData.data() + at, take);
            item->nImageLen = static_cast<int32_t>(take);
            // Moves on by the full length, even when the copy was cut, so the next piece is read
            // from its own start. The template loop goes on from the same position.
            at += static_cast<size_t>(length);
            if (!stillCuts.AddTail(item)) {
                FreeRecord(item);
                return Fail(this);
            }
        }
        for (int face = 0; face < vimraFaces; ++face)
            for (int t = 0; t < 25 && at < available; ++t) {
                // The lengths lie in one array, 25 to a face: face 1, slot 3 is entry 28, stored
                // as type 2, index 4.
                const int length = fresh.nFaceTemplateLen[face * 25 + t];
                if (length <= 0)
                    continue;
                UserFaceTemplateInfo item{};
                const size_t take = std::min({static_cast<size_t>(length), sizeof item.bTemplate, available - at});
                item.nUserIdn = fresh.nUserIdn;
                item.nType = face + 1;
                item.nIndex = t + 1;
                std::memcpy(item.bTemplate, faceData.data() + at, take);
                item.nTemplateLen = static_cast<int32_t>(take);
                item.nTemplatecs = static_cast<uint32_t>(fresh.nFaceTemplateValue[face * 25 + t]);
                if (encrypt) {
                    OSTREL_CALL(Bastion, SetKey, app.m_WorkKeyA);
                    OSTREL_CALL(Bastion, SetEncryptFaceTemplate, item.bTemplate);
                    item.encrypt = 1;
                }
                item.updated = t + 1 >= 21 ? 1 : 0;
                item.updateIndex = fresh.nVimraFaceValue[face];
                at += static_cast<size_t>(length);
                AddRecordCopy(faceTemplates, item);
            }
        if (vimraFaces > 0)
            CheckFaceTemplates(&faceTemplates, header.nUserIdn);
        if (OSTREL_CALL(Roster, UpdateUserFaceTemplateInfo, userIndex, &faceTemplates) < 0)
            return Fail(this);
        result = OSTREL_CALL(Roster, UpdateUserFaceStillCutInfo, userIndex, &stillCuts);
        // Here a not-found result also counts as success, unlike in the template write above.
        if (result < 0 && result != kOperationNotFound)
            return Fail(this);
    }
    return 1;
}

// A user's face data as the console stores it after receiving the user from a
// reader: the Tarvo face records, the Vimra face templates and still-cut images.

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/records/ops/RosterOps.h"
#include "platform/managers/roster/UserStore.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

using namespace ostrel::store;
using ostrel::roster::UserExists;

namespace {

bool InRange(int32_t value, int32_t low, int32_t high)
{
    return value >= low && value <= high;
}

// Replaces every row of `table` of the user with the list's, all or nothing.
template <class T, class Bind>
int ReplaceFaces(int nUserIdn, const CObLinkedList& list, const char* deleteSql, const char* insertSql, Bind&& bind)
{
    return WithWriteTx([&](SQLite::Database& db) {
        if (!UserExists(db, nUserIdn))
            return kNotFound;
        SQLite::Statement clear(db, deleteSql);
        clear.bind(1, nUserIdn);
        clear.exec();
        SQLite::Statement insert(db, insertSql);
        for (const T* record : list.Items<T>()) {
            insert.reset();
            insert.bind(1, nUserIdn);
            bind(insert, *record);
            insert.exec();
        }
        return 0;
    });
}

// A list whose records name a face (or template) outside the table's bounds,
// or the same one twice, is refused before anything is written.
template <class T, class Key>
bool ValidFaces(const CObLinkedList& list, Key&& key)
{
    std::vector<int> seen;
    for (const T* record : list.Items<T>()) {
        const int k = key(*record);
        if (k < 0 || std::find(seen.begin(), seen.end(), k) != seen.end())
            return false;
        seen.push_back(k);
    }
    return true;
}

} // namespace

OSTREL_EXPORT int UpdateUserFaceInfo(int nUserIdn, CObLinkedList* pList)
{
    if (!pList || !ValidFaces<UserFaceItem>(*pList, [](const UserFaceItem& f) {
            return InRange(f.nFace, 1, 5) ? f.nFace : -1;
        }))
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return ReplaceFaces<UserFaceItem>(
        nUserIdn, *pList, "DELETE FROM user_face WHERE user_index = ?",
        "INSERT INTO user_face(user_index, face_no, record, face_value) VALUES (?, ?, ?, ?)",
        [](SQLite::Statement& insert, const UserFaceItem& face) {
            insert.bind(2, face.nFace);
            insert.bind(3, face.face.bData, static_cast<int>(sizeof face.face.bData));
            insert.bind(4, face.nFaceValue);
        });
}

OSTREL_EXPORT int UpdateUserFaceTemplateInfo(int nUserIdn, CObLinkedList* pList)
{
    if (!pList || !ValidFaces<UserFaceTemplateInfo>(*pList, [](const UserFaceTemplateInfo& t) {
            if (!InRange(t.nType, 1, 5) || !InRange(t.nIndex, 1, 25) || !InRange(t.nTemplateLen, 1, 2000))
                return -1;
            return t.nType * 100 + t.nIndex;
        }))
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return ReplaceFaces<UserFaceTemplateInfo>(
        nUserIdn, *pList, "DELETE FROM user_face_template WHERE user_index = ?",
        "INSERT INTO user_face_template(user_index, face_no, template_no, template, value, encrypted)"
        " VALUES (?, ?, ?, ?, ?, ?)",
        [](SQLite::Statement& insert, const UserFaceTemplateInfo& t) {
            insert.bind(2, t.nType);
            insert.bind(3, t.nIndex);
            // An enciphered template is the cipher's whole block: cut to its
            // plain length it could not be deciphered again.
            insert.bind(4, t.bTemplate, t.encrypt ? static_cast<int>(sizeof t.bTemplate) : t.nTemplateLen);
            insert.bind(5, static_cast<int64_t>(t.nTemplatecs));
            insert.bind(6, t.encrypt ? 1 : 0);
        });
}

OSTREL_EXPORT int UpdateUserFaceStillCutInfo(int nUserIdn, CObLinkedList* pList)
{
    if (!pList || !ValidFaces<UserFaceStillCutInfo>(*pList, [](const UserFaceStillCutInfo& s) {
            if (!InRange(s.nFace, 1, 5) || !InRange(s.nImageLen, 1, static_cast<int>(sizeof s.bImage)))
                return -1;
            return s.nFace;
        }))
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return ReplaceFaces<UserFaceStillCutInfo>(
        nUserIdn, *pList, "DELETE FROM user_face_stillcut WHERE user_index = ?",
        "INSERT INTO user_face_stillcut(user_index, face_no, image) VALUES (?, ?, ?)",
        [](SQLite::Statement& insert, const UserFaceStillCutInfo& s) {
            insert.bind(2, s.nFace);
            insert.bind(3, s.bImage, s.nImageLen);
        });
}

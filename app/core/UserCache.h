#pragma once

// The user cache of the user list view: the UserCacheEntry of every user in
// the database, in the order the user library listed them, with two indexes
// kept beside the list and changed with it, so that a user is found by index
// or by numeric user ID in constant time (the event lists name the user of
// every event through it).

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/records/ObLinkedList.h"
#include "app/records/UserCacheEntry.h"

// The number a user ID text stands for, read as the decimal text-to-number
// rule reads it (leading digits); none for a text without digits, a negative
// one or one beyond 32 bits.
std::optional<uint32_t> UserIDNumberOf(const char (&szUserID)[32]);

class CUserCache {
public:
    CUserCache() = default;
    CUserCache(const CUserCache&) = delete;
    CUserCache& operator=(const CUserCache&) = delete;

    // The entries in list order; change them only through this class (a
    // user's name and department may be written through FindByIndex).
    const CObLinkedList& List() const { return m_list; }
    int GetCount() const { return m_list.GetCount(); }

    void RemoveAll();
    // Appends a copy; false when it could not be made.
    bool Add(const UserCacheEntry& entry);
    // The entry of that user index takes `entry`'s bytes: 1 when they
    // differed, 0 when they were the same or no entry has that index.
    int Update(uint32_t nUserIdn, const UserCacheEntry& entry);
    // Removes the entry of that user index; false when there is none.
    bool Remove(uint32_t nUserIdn);

    // The first entry (in list order) of that user index; null for none.
    UserCacheEntry* FindByIndex(uint32_t nUserIdn) const;
    // The first entry (in list order) whose user ID text stands for the
    // number; null for none.
    const UserCacheEntry* FindByID(uint32_t nUserID) const;

private:
    struct Slot {
        ObNode* node;
        uint64_t order; // position in the list: later entries have larger ones
    };
    void IndexID(const Slot& slot);
    void UnindexID(const UserCacheEntry& entry, ObNode* node);
    static UserCacheEntry* EntryOf(const Slot& slot) { return static_cast<UserCacheEntry*>(slot.node->pItem); }

    CObLinkedList m_list;
    uint64_t m_nNextOrder = 0;
    // By index: every entry of that index, in list order.
    std::unordered_map<uint32_t, std::vector<Slot>> m_byIndex;
    // By numeric ID: every entry whose ID text stands for it, in list order.
    std::unordered_map<uint32_t, std::vector<Slot>> m_byID;
};

/*
 * Keeps a linked list of entry copies and two hash maps of slots pointing at its nodes in step.
 * Add numbers each slot from a rising counter, and the slots under a key stay sorted by that
 * number, so the front slot is the first in the list. Update and Remove act on that front slot,
 * and take it out of the ID map while the old ID text can still be read.
 */
#include "app/core/UserCache.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

template <class Slot>
void InsertInOrder(std::vector<Slot>& slots, const Slot& slot)
{
    // With orders 2 and 7 present, a slot of order 5 goes between them.
    const auto at = std::lower_bound(slots.begin(), slots.end(), slot,
                                     [](const Slot& a, const Slot& b) { return a.order < b.order; });
    slots.insert(at, slot);
}

template <class Map>
void EraseNode(Map& map, uint32_t key, ObNode* node)
{
    const auto found = map.find(key);
    if (found == map.end())
        return;
    auto& slots = found->second;
    slots.erase(std::remove_if(slots.begin(), slots.end(), [node](const auto& slot) { return slot.node == node; }),
                slots.end());
    // Lookups call front() unchecked, so a key must not stay with an empty vector.
    if (slots.empty())
        map.erase(found);
}

} // namespace

std::optional<uint32_t> UserIDNumberOf(const char (&szUserID)[32])
{
    // The field may fill all 32 bytes without a terminator, which strtoull needs.
    const std::string digits(szUserID, strnlen(szUserID, sizeof szUserID));
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(digits.c_str(), &end, 10);
    // strtoull accepts a minus sign and wraps: "-18446744073709551615" would come out as 1, so the
    // sign is looked for in the text.
    const size_t first = digits.find_first_not_of(" \t\n\v\f\r");
    if (end == digits.c_str() || errno == ERANGE || (first != std::string::npos && digits[first] == '-') ||
        value > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

void CUserCache::RemoveAll()
{
    m_byIndex.clear();
    m_byID.clear();
    m_list.RemoveAll();
}

bool CUserCache::Add(const UserCacheEntry& entry)
{
    auto* copy = NewRecord<UserCacheEntry>();
    if (!copy)
        return false;
    std::memcpy(copy, &entry, sizeof entry);
    if (!m_list.AddTail(copy)) {
        FreeRecord(copy);
        return false;
    }
    const Slot slot{m_list.GetTail(), m_nNextOrder++};
    // The new order is the largest so far, so appending keeps the vector sorted.
    m_byIndex[copy->nUserIdn].push_back(slot);
    IndexID(slot);
    return true;
}

void CUserCache::IndexID(const Slot& slot)
{
    if (const std::optional<uint32_t> id = UserIDNumberOf(EntryOf(slot)->szUserID))
        InsertInOrder(m_byID[*id], slot);
}

void CUserCache::UnindexID(const UserCacheEntry& entry, ObNode* node)
{
    if (const std::optional<uint32_t> id = UserIDNumberOf(entry.szUserID))
        EraseNode(m_byID, *id, node);
}

int CUserCache::Update(uint32_t nUserIdn, const UserCacheEntry& entry)
{
    const auto found = m_byIndex.find(nUserIdn);
    if (found == m_byIndex.end())
        return 0;
    // Taken by value, because EraseNode below can erase the map element that found points to.
    const Slot slot = found->second.front();
    UserCacheEntry* cached = EntryOf(slot);
    if (std::memcmp(cached, &entry, sizeof entry) == 0)
        return 0;
    UnindexID(*cached, slot.node);
    if (entry.nUserIdn != cached->nUserIdn) {
        EraseNode(m_byIndex, cached->nUserIdn, slot.node);
        // The node keeps its place in the list, so its old order decides where it goes among
        // entries of the new index.
        InsertInOrder(m_byIndex[entry.nUserIdn], slot);
    }
    std::memcpy(cached, &entry, sizeof entry);
    IndexID(slot);
    return 1;
}

bool CUserCache::Remove(uint32_t nUserIdn)
{
    const auto found = m_byIndex.find(nUserIdn);
    if (found == m_byIndex.end())
        return false;
    ObNode* node = found->second.front().node;
    // The key comes from the entry's ID text, so this runs before the node is removed.
    UnindexID(*static_cast<UserCacheEntry*>(node->pItem), node);
    EraseNode(m_byIndex, nUserIdn, node);
    m_list.RemoveNode(node);
    return true;
}

UserCacheEntry* CUserCache::FindByIndex(uint32_t nUserIdn) const
{
    const auto found = m_byIndex.find(nUserIdn);
    return found == m_byIndex.end() ? nullptr : EntryOf(found->second.front());
}

const UserCacheEntry* CUserCache::FindByID(uint32_t nUserID) const
{
    const auto found = m_byID.find(nUserID);
    return found == m_byID.end() ? nullptr : EntryOf(found->second.front());
}

#pragma once

// The one container that crosses between the console and the manager
// libraries: the caller owns the list, the library appends records to it, the
// caller reads them and frees them.
//
// Items are plain records allocated with NewRecord<T>() (calloc) on both sides
// of the library boundary and released with free(); the list never knows their
// type. Nodes belong to the list.

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

struct ObNode {
    ObNode* pPrev; // null at the head
    ObNode* pNext; // null at the tail
    void* pItem;   // may be null
};

class CObLinkedList {
public:
    explicit CObLinkedList(bool bOwnsItems = true);
    virtual ~CObLinkedList();

    CObLinkedList(const CObLinkedList&) = delete;
    CObLinkedList& operator=(const CObLinkedList&) = delete;

    // Appends the item after the tail; false when no node can be allocated
    // (the list is then unchanged and the item still belongs to the caller).
    bool AddTail(void* pItem);
    // Frees every non-null item and every node, whatever the owns-items flag.
    void RemoveAll();
    // Unlinks and frees the node; frees its item when the list owns its items.
    void RemoveNode(ObNode* pNode);
    // Unlinks and frees every node; frees the items only when the list owns them.
    void RemoveNodes();
    // A list that refers to another list's items without owning them frees
    // none of them when it is emptied or destroyed.
    void SetOwnsItems(bool bOwnsItems) { m_bOwnsItems = bOwnsItems ? 1 : 0; }

    int GetCount() const { return m_nCount; }
    ObNode* GetHead() const { return m_pHead; }
    ObNode* GetTail() const { return m_pTail; }
    bool OwnsItems() const { return m_bOwnsItems != 0; }

    // Walks the items in order, skipping null ones: for (T* p : list.Items<T>()).
    template <class T>
    struct ItemRange {
        ObNode* head;
        struct iterator {
            ObNode* node;
            void skip() { while (node && !node->pItem) node = node->pNext; }
            T* operator*() const { return static_cast<T*>(node->pItem); }
            iterator& operator++() { node = node->pNext; skip(); return *this; }
            bool operator!=(const iterator& o) const { return node != o.node; }
        };
        iterator begin() const { iterator it{head}; it.skip(); return it; }
        iterator end() const { return iterator{nullptr}; }
    };
    template <class T>
    ItemRange<T> Items() const { return ItemRange<T>{m_pHead}; }

private:
    int m_nCount = 0;
    ObNode* m_pHead = nullptr;
    ObNode* m_pTail = nullptr;
    unsigned char m_bOwnsItems = 1;
};

// Records that cross the boundary are plain bytes: allocated zeroed with
// calloc, released with free(), on both sides.
template <class T>
T* NewRecord()
{
    static_assert(std::is_trivially_copyable_v<T>, "list records are plain data");
    return static_cast<T*>(std::calloc(1, sizeof(T)));
}

template <class T>
T* CopyRecord(const T& source)
{
    T* copy = NewRecord<T>();
    if (copy)
        std::memcpy(static_cast<void*>(copy), &source, sizeof(T));
    return copy;
}

// Appends a copy of the record; false (nothing appended) when memory runs out.
template <class T>
bool AddRecordCopy(CObLinkedList& list, const T& source)
{
    T* copy = CopyRecord(source);
    if (!copy)
        return false;
    if (!list.AddTail(copy)) {
        std::free(copy);
        return false;
    }
    return true;
}

inline void FreeRecord(void* pItem)
{
    std::free(pItem);
}

/*
 * Keeps a chain of nodes whose head, tail and count change together. Appending allocates a node;
 * removal frees nodes, and their items as ownership or the chosen method dictates. Nothing here
 * locks, so threads sharing a list must serialise their calls.
 */
#include "app/records/ObLinkedList.h"

CObLinkedList::CObLinkedList(bool bOwnsItems)
    : m_bOwnsItems(bOwnsItems ? 1 : 0)
{
}

CObLinkedList::~CObLinkedList()
{
    RemoveNodes();
}

bool CObLinkedList::AddTail(void* pItem)
{
    auto* node = new (std::nothrow) ObNode{m_pTail, nullptr, pItem};
    if (!node)
        return false;
    if (m_pTail)
        m_pTail->pNext = node;
    else
        m_pHead = node;
    m_pTail = node;
    ++m_nCount;
    return true;
}

void CObLinkedList::RemoveAll()
{
    ObNode* node = m_pHead;
    while (node) {
        ObNode* next = node->pNext;
        if (node->pItem)
            FreeRecord(node->pItem);
        delete node;
        node = next;
    }
    m_pHead = m_pTail = nullptr;
    m_nCount = 0;
}

// The node must belong to this list; membership is not checked.
void CObLinkedList::RemoveNode(ObNode* pNode)
{
    if (!pNode)
        return;
    // Removing the only node takes both else branches, leaving head and tail null.
    if (pNode->pPrev)
        pNode->pPrev->pNext = pNode->pNext;
    else
        m_pHead = pNode->pNext;
    if (pNode->pNext)
        pNode->pNext->pPrev = pNode->pPrev;
    else
        m_pTail = pNode->pPrev;
    if (m_bOwnsItems && pNode->pItem)
        FreeRecord(pNode->pItem);
    delete pNode;
    --m_nCount;
}

void CObLinkedList::RemoveNodes()
{
    ObNode* node = m_pHead;
    while (node) {
        // Saved first, because the node's links are gone after the delete.
        ObNode* next = node->pNext;
        if (m_bOwnsItems && node->pItem)
            FreeRecord(node->pItem);
        delete node;
        node = next;
    }
    m_pHead = m_pTail = nullptr;
    m_nCount = 0;
}

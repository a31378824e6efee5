/*
 * Checks the linked list that carries records as plain pointers: removal has to keep the links,
 * the ends and the count in step, and Items walks the nodes as pointers to a chosen type. A list
 * owns its items unless it is constructed with false, so records copied in by AddRecordCopy go
 * away with an owning list.
 */
#include <gtest/gtest.h>

#include "app/records/ObLinkedList.h"

namespace {

struct Item {
    int value;
};

TEST(ObLinkedList, RemovingTheOnlyNodeLeavesAnEmptyList)
{
    CObLinkedList list;
    ASSERT_TRUE(AddRecordCopy(list, Item{7}));
    list.RemoveNode(list.GetHead());
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetHead(), nullptr);
    EXPECT_EQ(list.GetTail(), nullptr);
    list.RemoveNode(nullptr); // nothing happens
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(ObLinkedList, RemovingInnerAndEndNodesRelinksNeighbours)
{
    CObLinkedList list;
    for (int i = 0; i < 4; ++i)
        AddRecordCopy(list, Item{i});
    list.RemoveNode(list.GetHead()->pNext); // 1
    list.RemoveNode(list.GetTail());        // 3
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetHead()->pPrev, nullptr);
    EXPECT_EQ(list.GetTail()->pNext, nullptr);
    EXPECT_EQ(list.GetHead()->pNext, list.GetTail());
    EXPECT_EQ(list.GetTail()->pPrev, list.GetHead());
    std::vector<int> values;
    for (Item* item : list.Items<Item>())
        values.push_back(item->value);
    EXPECT_EQ(values, (std::vector<int>{0, 2}));
}

TEST(ObLinkedList, NonOwningListNeverFreesItsItems)
{
    // The items belong to the owning list; the gathering list only points at
    // them. AddressSanitizer reports any double free or use after free here.
    CObLinkedList owner;
    for (int i = 0; i < 3; ++i)
        AddRecordCopy(owner, Item{i});
    {
        // The inner scope ends the gathering list before the owner is walked again. Had RemoveNode
        // or the destructor freed an item, the sum 0 + 1 + 2 below would read freed memory.
        CObLinkedList picked(false);
        for (Item* item : owner.Items<Item>())
            picked.AddTail(item);
        picked.RemoveNode(picked.GetHead());
        EXPECT_EQ(picked.GetCount(), 2);
    }
    int sum = 0;
    for (Item* item : owner.Items<Item>())
        sum += item->value;
    EXPECT_EQ(sum, 3);
}

TEST(ObLinkedList, WalkSkipsNullItemsAndRemoveAllEmptiesAnyList)
{
    CObLinkedList list;
    list.RemoveAll(); // empty stays empty and valid
    EXPECT_EQ(list.GetCount(), 0);
    list.AddTail(nullptr);
    AddRecordCopy(list, Item{5});
    int seen = 0;
    // The loop body dereferences without a test, so it relies on Items passing over the null node;
    // only the 5 is added.
    for (Item* item : list.Items<Item>())
        seen += item->value;
    EXPECT_EQ(seen, 5);
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetHead(), nullptr);
    EXPECT_EQ(list.GetTail(), nullptr);
}

} // namespace

// The rows of the user list in their shown order, as a balanced tree that
// knows the size of every subtree: a row is found by its index, an index by
// its row, and a row goes in or out, each in O(log n). A flat array did the
// same by moving every later row, which a flood of new senders made slow.
#pragma once

#include "comm/peers/TUserListRow.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class TUserRowTree {
public:
    // A treap node: ordered by the rows' order, heap-ordered by a random
    // priority, which keeps the tree balanced in expectation whatever the
    // order of inserts.
    struct TNode {
        TUserListRow Row;
        std::uint64_t Order = 0; // ties among equal captions: older rows first
        std::uint32_t Priority = 0;
        std::size_t Count = 1;
        TNode* Left = nullptr;
        TNode* Right = nullptr;
        TNode* Parent = nullptr;
    };
    // Orders two rows; must be a strict weak order that no row changes while
    // it is in the tree.
    using TLess = std::function<bool(const TNode&, const TNode&)>;

    explicit TUserRowTree(TLess less);
    ~TUserRowTree();
    TUserRowTree(const TUserRowTree&) = delete;
    TUserRowTree& operator=(const TUserRowTree&) = delete;

    std::size_t Size() const;
    // Inserts after every node that does not order after it; returns the
    // node (owned by the tree) and sets index to its position.
    TNode* Insert(std::unique_ptr<TNode> node, int& index);
    // Takes the node out and hands it back.
    std::unique_ptr<TNode> Remove(TNode* node);
    void Clear();

    TNode* At(std::size_t index) const;
    std::size_t IndexOf(const TNode* node) const;
    // In order, first to last.
    void ForEach(const std::function<void(const TNode&)>& visit) const;

private:
    TNode* Root = nullptr;
    TLess Less;
};

#include "comm/peers/TUserRowTree.h"

#include <random>
#include <vector>

namespace {

using TNode = TUserRowTree::TNode;

std::size_t SizeOf(const TNode* n) {
    return n ? n->Count : 0;
}

void Pull(TNode* n) {
    n->Count = 1 + SizeOf(n->Left) + SizeOf(n->Right);
    if (n->Left)
        n->Left->Parent = n;
    if (n->Right)
        n->Right->Parent = n;
}

// Splits t into the first k nodes and the rest.
void Split(TNode* t, std::size_t k, TNode*& left, TNode*& right) {
    if (!t) {
        left = right = nullptr;
        return;
    }
    if (SizeOf(t->Left) < k) {
        Split(t->Right, k - SizeOf(t->Left) - 1, t->Right, right);
        left = t;
    } else {
        Split(t->Left, k, left, t->Left);
        right = t;
    }
    Pull(t);
}

TNode* Merge(TNode* a, TNode* b) {
    if (!a || !b)
        return a ? a : b;
    if (a->Priority > b->Priority) {
        a->Right = Merge(a->Right, b);
        Pull(a);
        return a;
    }
    b->Left = Merge(a, b->Left);
    Pull(b);
    return b;
}

std::uint32_t NextPriority() {
    static std::minstd_rand random(12345);
    return static_cast<std::uint32_t>(random());
}

void Free(TNode* n) {
    // Iterative, so that no tree shape can exhaust the stack.
    std::vector<TNode*> pending;
    if (n)
        pending.push_back(n);
    while (!pending.empty()) {
        TNode* t = pending.back();
        pending.pop_back();
        if (t->Left)
            pending.push_back(t->Left);
        if (t->Right)
            pending.push_back(t->Right);
        delete t;
    }
}

} // namespace

TUserRowTree::TUserRowTree(TLess less) : Less(std::move(less)) {}

TUserRowTree::~TUserRowTree() {
    Clear();
}

std::size_t TUserRowTree::Size() const {
    return SizeOf(Root);
}

void TUserRowTree::Clear() {
    Free(Root);
    Root = nullptr;
}

TNode* TUserRowTree::Insert(std::unique_ptr<TNode> owned, int& index) {
    TNode* node = owned.release();
    node->Priority = NextPriority();
    node->Count = 1;
    node->Left = node->Right = node->Parent = nullptr;
    // Position: the number of nodes that do not order after the new one.
    std::size_t at = 0;
    for (TNode* t = Root; t;) {
        if (Less(*node, *t)) {
            t = t->Left;
        } else {
            at += SizeOf(t->Left) + 1;
            t = t->Right;
        }
    }
    TNode *left, *right;
    Split(Root, at, left, right);
    Root = Merge(Merge(left, node), right);
    Root->Parent = nullptr;
    index = static_cast<int>(at);
    return node;
}

std::unique_ptr<TNode> TUserRowTree::Remove(TNode* node) {
    std::size_t at = IndexOf(node);
    TNode *left, *middle, *right;
    Split(Root, at, left, right);
    Split(right, 1, middle, right);
    Root = Merge(left, right);
    if (Root)
        Root->Parent = nullptr;
    middle->Parent = nullptr;
    return std::unique_ptr<TNode>(middle);
}

TNode* TUserRowTree::At(std::size_t index) const {
    TNode* t = Root;
    while (t) {
        std::size_t left = SizeOf(t->Left);
        if (index < left) {
            t = t->Left;
        } else if (index == left) {
            return t;
        } else {
            index -= left + 1;
            t = t->Right;
        }
    }
    return nullptr;
}

std::size_t TUserRowTree::IndexOf(const TNode* node) const {
    std::size_t at = SizeOf(node->Left);
    for (const TNode* t = node; t->Parent; t = t->Parent)
        if (t->Parent->Right == t)
            at += SizeOf(t->Parent->Left) + 1;
    return at;
}

void TUserRowTree::ForEach(const std::function<void(const TNode&)>& visit) const {
    std::vector<const TNode*> path;
    const TNode* t = Root;
    while (t || !path.empty()) {
        while (t) {
            path.push_back(t);
            t = t->Left;
        }
        t = path.back();
        path.pop_back();
        visit(*t);
        t = t->Right;
    }
}

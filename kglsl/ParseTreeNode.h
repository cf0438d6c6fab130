// The generic parse-tree node under the dialect's syntax tree and the
// preprocessor's parse trees, and the iterative walk over such trees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace kglsl
{

class ParseTreeNode
{
public:
    explicit ParseTreeNode(int32_t symbol) : symbol(symbol) {}
    // Pure, with a body: destroys every non-null child, first to last.
    virtual ~ParseTreeNode() = 0;

    ParseTreeNode(const ParseTreeNode&) = delete;
    ParseTreeNode& operator=(const ParseTreeNode&) = delete;

    // Deleting a node deletes the nodes it owns one after another instead of
    // nested inside each other, so that a deep tree cannot exhaust the stack.
    static void operator delete(ParseTreeNode* node, std::destroying_delete_t);
    // The allocation that delete undoes: the global one. Declared so that the
    // compiler pairs it with the destroying delete instead of taking the
    // global delete for a mismatch.
    static void* operator new(std::size_t size);

    // The node's kind as its class defines it (the kind id for
    // syntax-tree nodes).
    virtual int32_t getType() const = 0;

    // Appends the child, which the node then owns; a null child is ignored.
    void addChild(std::unique_ptr<ParseTreeNode> child);

    int32_t symbol; // the grammar symbol the node stands for
    std::vector<std::unique_ptr<ParseTreeNode>> children;
};

// Visitor over generic parse trees (the preprocessor's visitors derive from it).
class ParseTreeVisitor
{
public:
    virtual ~ParseTreeVisitor() = default;
    // Acts on one node according to its kind.
    virtual void visit(ParseTreeNode* node) = 0;

    // Calls `visit` once per non-null node in pre-order (a node before its
    // children, children first to last), with an explicit stack instead of
    // recursion. Children are read after the node's visit, so children that the
    // visit adds are walked too. A null root does nothing.
    void traverse(ParseTreeNode* root);
};

} // namespace kglsl

// Node visitors of the syntax tree.
//
// GLSLNodeVisitor has one visit operation per concrete node class; a node's
// `accept` calls the operation of its own class. DefaultVisitor implements
// every operation as a walk over the node's child nodes (tokens are never
// visited), so a pass overrides only what it cares about and still reaches the
// whole tree; an override that wants the default walk of its node calls the
// DefaultVisitor operation of the same name.
//
// Rewriter is the base of the passes that build a new tree beside the one they
// read: each of its visit operations makes an independent copy of the visited
// node from rewritten copies of its children, so a pass overrides only the
// node classes it changes. Nodes have no copy operations; this is the one way
// to copy a tree.
#pragma once

#include <kglsl/GLSLNodes.h>
#include <kglsl/NodeKinds.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace kglsl
{

class GLSLNodeVisitor
{
public:
    virtual ~GLSLNodeVisitor() = default;

#define KGLSL_DECLARE_VISIT(Name) virtual void visit##Name(GLSL##Name* node) = 0;
    KGLSL_FOR_EACH_NODE_KIND(KGLSL_DECLARE_VISIT)
#undef KGLSL_DECLARE_VISIT
};

class DefaultVisitor : public GLSLNodeVisitor
{
public:
    // Calls the child's accept with this visitor; a null child does nothing.
    void visitChild(GLSLNode* child);

    KGLSL_FOR_EACH_NODE_KIND(KGLSL_VISIT_OVERRIDE)

    // Helpers for owned fields and lists (a list is walked first entry to last,
    // null entries skipped; indices, so a visit may append to the list).
    template <class T>
    void visitChild(const std::unique_ptr<T>& child)
    {
        visitChild(static_cast<GLSLNode*>(child.get()));
    }
    template <class T>
    void visitEach(const std::vector<std::unique_ptr<T>>& list)
    {
        for (size_t i = 0; i < list.size(); ++i)
            visitChild(static_cast<GLSLNode*>(list[i].get()));
    }
};

class Rewriter : public GLSLNodeVisitor
{
public:
    Rewriter() = default;
    ~Rewriter() override = default;

    Rewriter(const Rewriter&) = delete;
    Rewriter& operator=(const Rewriter&) = delete;

    // The rewritten copy of the node (null for null). A pass may remove a node
    // by leaving `result` empty in its visit, so the answer may be null even
    // for a node.
    std::unique_ptr<GLSLNode> rewrite(GLSLNode* node);

    // rewrite() for an owned field: the copy as the field's class. A
    // replacement of another class cannot stand in that field and is dropped.
    template <class T>
    std::unique_ptr<T> rewriteChild(const std::unique_ptr<T>& child)
    {
        return castTo<T>(rewrite(child.get()));
    }

    // A list of the same length: entry i is the rewrite of entry i, first to
    // last; a null entry, and an entry whose rewrite is null, stay as empty
    // entries.
    template <class T>
    std::vector<std::unique_ptr<T>> rewriteList(const std::vector<std::unique_ptr<T>>& list)
    {
        std::vector<std::unique_ptr<T>> copy;
        copy.reserve(list.size());
        for (size_t i = 0; i < list.size(); ++i)
            copy.push_back(castTo<T>(rewrite(list[i].get())));
        return copy;
    }

    KGLSL_FOR_EACH_NODE_KIND(KGLSL_VISIT_OVERRIDE)

protected:
    template <class T>
    static std::unique_ptr<T> castTo(std::unique_ptr<GLSLNode> node)
    {
        if (auto* typed = dynamic_cast<T*>(node.get()))
        {
            node.release();
            return std::unique_ptr<T>(typed);
        }
        return nullptr;
    }

    // The node the last visit built, held until rewrite() hands it to its
    // caller; empty between rewrites. A visit that leaves it empty removes
    // the node from the copy.
    std::unique_ptr<GLSLNode> result;
};

} // namespace kglsl

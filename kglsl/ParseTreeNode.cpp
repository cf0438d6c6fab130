#include <kglsl/ParseTreeNode.h>

namespace kglsl
{

ParseTreeNode::~ParseTreeNode()
{
    for (auto& child : children)
        child.reset();
    children.clear();
}

void ParseTreeNode::operator delete(ParseTreeNode* node, std::destroying_delete_t)
{
    // While one deletion runs on this thread, every node that a destructor
    // deletes is queued here instead and destroyed by the loop below, so the
    // nesting of destructor calls stays one deep whatever the tree's depth.
    thread_local std::vector<ParseTreeNode*>* pending = nullptr;
    if (pending)
    {
        pending->push_back(node);
        return;
    }
    std::vector<ParseTreeNode*> queue{node};
    pending = &queue;
    while (!queue.empty())
    {
        ParseTreeNode* next = queue.back();
        queue.pop_back();
        void* storage = dynamic_cast<void*>(next);
        next->~ParseTreeNode();
        ::operator delete(storage);
    }
    pending = nullptr;
}

// Not inlined: where a unit sees both the global allocation and the
// destroying delete, GCC's optimiser reports them as a mismatched pair.
[[gnu::noinline]] void* ParseTreeNode::operator new(std::size_t size)
{
    return ::operator new(size);
}

void ParseTreeNode::addChild(std::unique_ptr<ParseTreeNode> child)
{
    if (child)
        children.push_back(std::move(child));
}

void ParseTreeVisitor::traverse(ParseTreeNode* root)
{
    std::vector<ParseTreeNode*> stack;
    stack.push_back(root);
    while (!stack.empty())
    {
        ParseTreeNode* node = stack.back();
        stack.pop_back();
        if (!node)
            continue;
        visit(node);
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            stack.push_back(it->get());
    }
}

} // namespace kglsl

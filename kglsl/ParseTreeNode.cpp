#include <kglsl/ParseTreeNode.h>

namespace kglsl {

ParseTreeNode::~ParseTreeNode() {
    for (auto& child : children) child.reset();
    children.clear();
}

void ParseTreeNode::addChild(std::unique_ptr<ParseTreeNode> child) {
    if (child) children.push_back(std::move(child));
}

void ParseTreeVisitor::traverse(ParseTreeNode* root) {
    std::vector<ParseTreeNode*> stack;
    stack.push_back(root);
    while (!stack.empty()) {
        ParseTreeNode* node = stack.back();
        stack.pop_back();
        if (!node) continue;
        visit(node);
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) stack.push_back(it->get());
    }
}

}  // namespace kglsl

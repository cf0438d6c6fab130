// The syntax-tree dump of the parser log: the tree's GLSL text, with every
// node starting a new line, indented by its depth, that opens with the name
// of the node's kind ("binary-expression ").
#pragma once

#include <kglsl/GLSLPrettyPrinter.h>

#include <ostream>
#include <string>

namespace kglsl
{

class TreePrettyPrinterVisitor : public GLSLPrettyPrinterVisitor
{
public:
    explicit TreePrettyPrinterVisitor(std::ostream& stream) : GLSLPrettyPrinterVisitor(stream) {}

    // A line break, the label at the current level and a blank; one level
    // deeper for the node's own text when `deeper`.
    void beginNode(const std::string& label, bool deeper);
    // Back one level; a line left empty by the node's text is indented to
    // the new level, so the parent's text goes on there.
    void endNode();

    KGLSL_FOR_EACH_NODE_KIND(KGLSL_VISIT_OVERRIDE)
};

// The dump of the tree (null gives the empty text).
std::string dumpSyntaxTree(GLSLNode* root);

} // namespace kglsl

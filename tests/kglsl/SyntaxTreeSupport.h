// Helpers shared by the syntax-tree and visitor tests: node factories and a
// tree that holds every concrete node kind with every field set.
#pragma once

#include <kglsl/GLSLNodeVisitor.h>
#include <kglsl/GLSLNodes.h>
#include <kglsl/NodeKinds.h>

#include <memory>
#include <string>
#include <vector>

namespace kglsl::test
{

inline StringGenericToken nameToken(const std::string& text, int32_t id = 142)
{
    return StringGenericToken(id, text);
}

inline std::unique_ptr<GLSLPrimaryExpression> primary(const std::string& text)
{
    return std::make_unique<GLSLPrimaryExpression>(nameToken(text));
}

inline std::unique_ptr<GLSLTypeSpecifier> typeSpec(const std::string& text)
{
    return std::make_unique<GLSLTypeSpecifier>(nameToken(text, 143));
}

inline std::unique_ptr<GLSLVariable> variable(const std::string& text)
{
    return std::make_unique<GLSLVariable>(nameToken(text));
}

// A label for a node in walk records: the operation name, and for nodes with a
// name or text token that text.
std::string nodeLabel(const char* operation, GLSLNode* node);

// A translation unit that holds every one of the 38 concrete node kinds.
std::unique_ptr<GLSLTranslation> makeEveryKindTree();

// The pre-order labels of the default walk over makeEveryKindTree().
std::vector<std::string> everyKindWalk();

// A line per node in the default walk, indented by depth: its kind, symbol,
// every token it holds (id and text, not the position) and its flags. Two
// trees with the same dump have the same shape and contents. With
// `structKeywordIgnored` the keyword of struct specifiers ("struct" or
// "interface") is left out.
std::string dumpTree(GLSLNode* root, bool structKeywordIgnored = false);

} // namespace kglsl::test

// A rewriter that replaces identifiers by expressions: every primary
// expression naming a key of `replacements` becomes a copy of its
// replacement, wherever it stands and whatever scope declared it. Field
// selections are tokens of their postfix expression and stay as they are.
#pragma once

#include <kglsl/GLSLNodeVisitor.h>

#include <map>
#include <memory>
#include <set>
#include <string>

namespace kglsl
{

class InlineRewriter : public Rewriter
{
public:
    // Identifiers inside a replacement are replaced too, except the keys
    // whose replacement is being copied at that point: a replacement that
    // names its own key (i -> i + 1), or keys that name each other, end
    // instead of growing without end.
    void visitPrimaryExpression(GLSLPrimaryExpression* node) override;

    // Owned; the copies handed out do not depend on them.
    std::map<std::string, std::unique_ptr<GLSLExpression>> replacements;

private:
    std::set<std::string> expanding;
};

} // namespace kglsl

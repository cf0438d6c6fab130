// A rewriter that knows, at every node it copies, which variables are
// visible there and how they were declared.
#pragma once

#include <kglsl/GLSLNodeVisitor.h>
#include <kglsl/TypeInfo.h>

#include <vector>

namespace kglsl
{

class ScopeAwareRewriter : public Rewriter
{
public:
    // One empty outermost scope, which a derived pass may fill before its
    // first visit (with the globals it knows of).
    ScopeAwareRewriter() : scopes(1) {}

    // A new scope starts as a copy of the innermost one, so a lookup needs
    // only the innermost scope.
    void pushScope();
    // The outermost scope stays.
    void popScope();
    Scope& innermostScope() { return scopes.back(); }

    // Every compound statement opens a scope, whatever its new-scope flag says.
    void visitCompoundStatement(GLSLCompoundStatement* node) override;
    // The loop variable is visible in the condition, the step and the body.
    void visitForStatement(GLSLForStatement* node) override;
    // Declares the copied declaration's variables in the innermost scope.
    void visitDeclarationStatement(GLSLDeclarationStatement* node) override;
    // The parameters are visible in the body only; the prototype is copied
    // outside the function's scope.
    void visitFunctionDefinition(GLSLFunctionDefinition* node) override;

    std::vector<Scope> scopes; // the innermost last; never empty
};

} // namespace kglsl

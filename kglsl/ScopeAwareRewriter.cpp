#include <kglsl/ScopeAwareRewriter.h>

namespace kglsl
{

void ScopeAwareRewriter::pushScope()
{
    scopes.push_back(scopes.back());
}

void ScopeAwareRewriter::popScope()
{
    if (scopes.size() > 1)
        scopes.pop_back();
}

void ScopeAwareRewriter::visitCompoundStatement(GLSLCompoundStatement* node)
{
    pushScope();
    Rewriter::visitCompoundStatement(node);
    popScope();
}

void ScopeAwareRewriter::visitForStatement(GLSLForStatement* node)
{
    pushScope();
    Rewriter::visitForStatement(node);
    popScope();
}

void ScopeAwareRewriter::visitDeclarationStatement(GLSLDeclarationStatement* node)
{
    Rewriter::visitDeclarationStatement(node);
    auto* copy = dynamic_cast<GLSLDeclarationStatement*>(result.get());
    auto* list = copy ? dynamic_cast<GLSLDeclarationList*>(copy->declaration.get()) : nullptr;
    if (!list)
        return;
    for (const auto& variable : list->variables)
    {
        if (!variable || !variable->name)
            continue;
        // A name declared again in the same scope keeps its entry, refilled;
        // what a derived pass recorded about it (flattening) stays.
        TypeInfo& entry = innermostScope()[variable->name->value];
        entry.declaration = node;
        entry.setFrom(list->type.get(), variable.get());
    }
}

void ScopeAwareRewriter::visitFunctionDefinition(GLSLFunctionDefinition* node)
{
    auto prototype = rewriteChild(node->prototype);
    pushScope();
    if (prototype)
        for (const auto& parameter : prototype->parameters)
        {
            if (!parameter || !parameter->variable || !parameter->variable->name)
                continue;
            TypeInfo& entry = innermostScope()[parameter->variable->name->value];
            entry.declaration = prototype.get();
            entry.setFrom(parameter->type.get(), parameter->variable.get());
        }
    auto body = rewriteChild(node->body);
    popScope();
    auto copy = std::make_unique<GLSLFunctionDefinition>(std::move(prototype), std::move(body));
    copy->symbol = node->symbol;
    result = std::move(copy);
}

} // namespace kglsl

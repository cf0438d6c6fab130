#include <kglsl/InlineRewriter.h>

namespace kglsl
{

void InlineRewriter::visitPrimaryExpression(GLSLPrimaryExpression* node)
{
    const auto* identifier = dynamic_cast<const TextToken*>(node->token.get());
    if (!identifier || identifier->id != glsl::terminal::Identifier)
    {
        Rewriter::visitPrimaryExpression(node);
        return;
    }
    const auto found = replacements.find(identifier->value);
    if (found == replacements.end() || !found->second || expanding.count(found->first))
    {
        Rewriter::visitPrimaryExpression(node);
        return;
    }
    expanding.insert(found->first);
    auto copy = rewrite(found->second.get());
    expanding.erase(found->first);
    result = std::move(copy);
}

} // namespace kglsl

// Deleting a syntax tree must not recurse once per level: a tree far deeper
// than the stack allows is deleted here (the sanitizers' leak check sees any
// node left behind).
#include <kglsl/GLSLNodes.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{

using namespace kglsl;

TEST(TreeDeletion, DeepChainsAreDeletedWithoutDeepRecursion)
{
    constexpr int depth = 200000;
    std::unique_ptr<GLSLExpression> expression = std::make_unique<GLSLPrimaryExpression>(StringGenericToken(142, "x"));
    for (int i = 0; i < depth; ++i)
    {
        if (i % 2)
            expression = std::make_unique<GLSLUnaryExpression>(Token(36, 0, 0), std::move(expression));
        else
            expression = std::make_unique<GLSLBinaryExpression>(
                Token(38, 0, 0), std::move(expression), std::make_unique<GLSLPrimaryExpression>(Token(145, 0, 0)));
    }
    auto statement = std::make_unique<GLSLExpressionStatement>(std::move(expression));
    auto list = std::make_unique<GLSLStatementList>(std::move(statement));
    std::unique_ptr<ParseTreeNode> root = std::make_unique<GLSLCompoundStatement>(std::move(list), true);
    // The generic children list is owned as well.
    root->addChild(std::make_unique<GLSLCompoundStatement>(nullptr, false));
    root.reset();
    SUCCEED();
}

} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace

// Constant folding of generated functions: arithmetic and comparisons of
// literals, the identities x * 1, x / 1, x + 0, x - 0, and the branches of
// `if` statements and conditional expressions whose condition is a literal
// boolean.
#pragma once

#include <kglsl/GLSLNodeVisitor.h>

#include <cstdint>
#include <memory>

namespace kglsl
{

// The value of an expression seen as a constant.
class ConstantValue
{
public:
    enum Kind : int32_t
    {
        Bool = 0,
        Int = 1,
        Float = 2,
        None = 3,
    };

    // true/false, an integer literal (in its radix) or a float literal; any
    // other expression (unsigned literals and null included) is None.
    static ConstantValue evaluate(const GLSLExpression* expression);
    // A new primary expression holding the value; null for None.
    std::unique_ptr<GLSLExpression> toExpression() const;

    bool isNumber() const { return kind == Int || kind == Float; }
    float asFloat() const { return kind == Int ? static_cast<float>(intValue) : floatValue; }
    bool isZero() const { return (kind == Int && intValue == 0) || (kind == Float && floatValue == 0.0f); }
    bool isOne() const { return (kind == Int && intValue == 1) || (kind == Float && floatValue == 1.0f); }

    int32_t kind = None;
    bool boolValue = false;
    int32_t intValue = 0;
    float floatValue = 0.0f;
};

// Folding never changes what the unfolded GLSL would compute: an int meeting
// a float in a comparison or an arithmetic operator is converted to float, as
// GLSL does (1 == 1.0 folds to true), and a bool against a number stays as
// written.
class ConstantFoldingRewriter : public Rewriter
{
public:
    void visitSelectionStatement(GLSLSelectionStatement* node) override;
    void visitConditionalExpression(GLSLConditionalExpression* node) override;
    void visitBinaryExpression(GLSLBinaryExpression* node) override;
    void visitUnaryExpression(GLSLUnaryExpression* node) override;
    void visitPrimaryExpression(GLSLPrimaryExpression* node) override;
    // A body removed by folding (if (false) x = 1; as a loop's body) leaves
    // the empty statement ";" so that the loop keeps a body.
    void visitWhileStatement(GLSLWhileStatement* node) override;
    void visitForStatement(GLSLForStatement* node) override;
    void visitDoWhileStatement(GLSLDoWhileStatement* node) override;
};

} // namespace kglsl

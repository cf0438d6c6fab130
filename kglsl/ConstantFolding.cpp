#include <kglsl/ConstantFolding.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace kglsl
{

namespace t = glsl::terminal;

namespace
{

// Wrapping 32-bit arithmetic: folding must not trap on overflow.
int32_t wrap(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

bool readInteger(const ConstantToken& token, int32_t& value)
{
    std::string text = token.value;
    // Folded negative values are written with their sign.
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        text = text.substr(1);
    int base = 10;
    if (token.radix == ConstantToken::Hexadecimal)
    {
        base = 16;
        if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
            text = text.substr(2);
    }
    else if (token.radix == ConstantToken::Octal)
        base = 8;
    if (text.empty())
        return false;
    uint64_t parsed = 0;
    const auto end = std::from_chars(text.data(), text.data() + text.size(), parsed, base);
    if (end.ec == std::errc::result_out_of_range)
        parsed = std::numeric_limits<uint64_t>::max();
    else if (end.ec != std::errc() || end.ptr != text.data() + text.size())
        return false;
    const uint32_t magnitude = static_cast<uint32_t>(parsed);
    value = static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
    return true;
}

bool readFloat(const std::string& literal, float& value)
{
    std::string text = literal;
    if (!text.empty() && (text.back() == 'f' || text.back() == 'F'))
        text.pop_back();
    if (text.empty())
        return false;
    const auto end = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end.ec == std::errc::result_out_of_range)
    {
        // Beyond the float range: what GLSL makes of it is infinity or zero.
        double wide = 0.0;
        const auto wideEnd = std::from_chars(text.data(), text.data() + text.size(), wide);
        if (wideEnd.ptr != text.data() + text.size())
            return false;
        value = static_cast<float>(wide);
        return true;
    }
    return end.ec == std::errc() && end.ptr == text.data() + text.size();
}

std::unique_ptr<GLSLStatement> emptyStatement()
{
    return std::make_unique<GLSLExpressionStatement>(nullptr);
}

// The comparison of two constants, or None when GLSL would not compare them
// as numbers of one type.
ConstantValue compare(int32_t op, const ConstantValue& l, const ConstantValue& r)
{
    ConstantValue answer;
    answer.kind = ConstantValue::Bool;
    if (op == t::EqOp || op == t::NeOp)
    {
        bool equal = false;
        if (l.kind == ConstantValue::Bool && r.kind == ConstantValue::Bool)
            equal = l.boolValue == r.boolValue;
        else if (l.kind == ConstantValue::Int && r.kind == ConstantValue::Int)
            equal = l.intValue == r.intValue;
        else if (l.isNumber() && r.isNumber())
            equal = l.asFloat() == r.asFloat();
        else
            return ConstantValue();
        answer.boolValue = op == t::EqOp ? equal : !equal;
        return answer;
    }
    if (!l.isNumber() || !r.isNumber())
        return ConstantValue();
    const float a = l.asFloat();
    const float b = r.asFloat();
    switch (op)
    {
        case t::LeftAngle: answer.boolValue = a < b; break;
        case t::LeOp: answer.boolValue = a <= b; break;
        case t::RightAngle: answer.boolValue = a > b; break;
        case t::GeOp: answer.boolValue = a >= b; break;
        default: return ConstantValue();
    }
    return answer;
}

ConstantValue arithmetic(int32_t op, const ConstantValue& l, const ConstantValue& r)
{
    if (!l.isNumber() || !r.isNumber())
        return ConstantValue();
    if (op == t::Slash && r.isZero())
        return ConstantValue();
    ConstantValue answer;
    if (l.kind == ConstantValue::Float || r.kind == ConstantValue::Float)
    {
        answer.kind = ConstantValue::Float;
        const float a = l.asFloat();
        const float b = r.asFloat();
        switch (op)
        {
            case t::Plus: answer.floatValue = a + b; break;
            case t::Dash: answer.floatValue = a - b; break;
            case t::Star: answer.floatValue = a * b; break;
            case t::Slash: answer.floatValue = a / b; break;
            default: return ConstantValue();
        }
        // An overflow stays as written: GLSL has no literal for infinity.
        if (!std::isfinite(answer.floatValue))
            return ConstantValue();
        return answer;
    }
    answer.kind = ConstantValue::Int;
    const int64_t a = l.intValue;
    const int64_t b = r.intValue;
    switch (op)
    {
        case t::Plus: answer.intValue = wrap(a + b); break;
        case t::Dash: answer.intValue = wrap(a - b); break;
        case t::Star: answer.intValue = wrap(a * b); break;
        case t::Slash: answer.intValue = wrap(a / b); break; // 64 bits: INT_MIN / -1 does not trap
        default: return ConstantValue();
    }
    return answer;
}

} // namespace

ConstantValue ConstantValue::evaluate(const GLSLExpression* expression)
{
    ConstantValue value;
    const auto* primary = dynamic_cast<const GLSLPrimaryExpression*>(expression);
    if (!primary || primary->expression || !primary->token)
        return value;
    const Token& token = *primary->token;
    if (token.id == t::True || token.id == t::False)
    {
        value.kind = Bool;
        value.boolValue = token.id == t::True;
        return value;
    }
    const auto* literal = dynamic_cast<const ConstantToken*>(&token);
    if (!literal)
        return value;
    if (literal->constantKind == ConstantToken::Integer && readInteger(*literal, value.intValue))
        value.kind = Int;
    else if (literal->constantKind == ConstantToken::Floating && readFloat(literal->value, value.floatValue))
        value.kind = Float;
    return value;
}

std::unique_ptr<GLSLExpression> ConstantValue::toExpression() const
{
    switch (kind)
    {
        case Bool: return std::make_unique<GLSLPrimaryExpression>(Token(boolValue ? t::True : t::False, 0, 0));
        case Int:
            return std::make_unique<GLSLPrimaryExpression>(ConstantToken(
                t::IntConstant, std::to_string(intValue), ConstantToken::Integer, ConstantToken::Decimal));
        case Float: return std::make_unique<GLSLPrimaryExpression>(ConstantToken(t::FloatConstant, floatValue));
        default: return nullptr;
    }
}

void ConstantFoldingRewriter::visitPrimaryExpression(GLSLPrimaryExpression* node)
{
    auto inner = rewriteChild(node->expression);
    if (inner && dynamic_cast<GLSLPrimaryExpression*>(inner.get()))
    {
        result = std::move(inner);
        return;
    }
    const Token standIn(node->symbol, 0, 0);
    auto copy = std::make_unique<GLSLPrimaryExpression>(node->token ? *node->token : standIn, std::move(inner));
    copy->symbol = node->symbol;
    if (!node->token)
        copy->token.reset();
    result = std::move(copy);
}

void ConstantFoldingRewriter::visitUnaryExpression(GLSLUnaryExpression* node)
{
    auto operand = rewriteChild(node->operand);
    const ConstantValue value = ConstantValue::evaluate(operand.get());
    if (node->token && node->token->id == t::Dash && value.isNumber())
    {
        ConstantValue negated = value;
        if (value.kind == ConstantValue::Int)
            negated.intValue = wrap(-static_cast<int64_t>(value.intValue));
        else
            negated.floatValue = -value.floatValue;
        result = negated.toExpression();
        return;
    }
    const Token standIn(node->symbol, 0, 0);
    auto copy = std::make_unique<GLSLUnaryExpression>(node->token ? *node->token : standIn, std::move(operand));
    copy->symbol = node->symbol;
    result = std::move(copy);
}

void ConstantFoldingRewriter::visitBinaryExpression(GLSLBinaryExpression* node)
{
    auto left = rewriteChild(node->left);
    auto right = rewriteChild(node->right);
    const ConstantValue l = ConstantValue::evaluate(left.get());
    const ConstantValue r = ConstantValue::evaluate(right.get());
    const int32_t op = node->token ? node->token->id : NoTokenSymbol;

    if (l.kind == ConstantValue::None || r.kind == ConstantValue::None)
    {
        if (op == t::Star && l.isOne())
            result = std::move(right);
        else if (op == t::Star && r.isOne())
            result = std::move(left);
        else if (op == t::Slash && r.isOne())
            result = std::move(left);
        else if (op == t::Plus && l.isZero())
            result = std::move(right);
        else if (op == t::Plus && r.isZero())
            result = std::move(left);
        else if (op == t::Dash && r.isZero())
            result = std::move(left);
        if (result)
            return;
    }
    else
    {
        ConstantValue folded;
        if (op == t::EqOp || op == t::NeOp || op == t::LeftAngle || op == t::LeOp || op == t::RightAngle
            || op == t::GeOp)
            folded = compare(op, l, r);
        else if (op == t::Plus || op == t::Dash || op == t::Star || op == t::Slash)
            folded = arithmetic(op, l, r);
        if (folded.kind != ConstantValue::None)
        {
            result = folded.toExpression();
            return;
        }
    }
    const Token standIn(node->symbol, 0, 0);
    auto copy =
        std::make_unique<GLSLBinaryExpression>(node->token ? *node->token : standIn, std::move(left), std::move(right));
    copy->symbol = node->symbol;
    result = std::move(copy);
}

void ConstantFoldingRewriter::visitConditionalExpression(GLSLConditionalExpression* node)
{
    auto condition = rewriteChild(node->condition);
    auto whenTrue = rewriteChild(node->trueExpression);
    auto whenFalse = rewriteChild(node->falseExpression);
    const ConstantValue value = ConstantValue::evaluate(condition.get());
    if (value.kind == ConstantValue::Bool)
    {
        result = value.boolValue ? std::move(whenTrue) : std::move(whenFalse);
        return;
    }
    auto copy =
        std::make_unique<GLSLConditionalExpression>(std::move(condition), std::move(whenTrue), std::move(whenFalse));
    copy->symbol = node->symbol;
    result = std::move(copy);
}

void ConstantFoldingRewriter::visitSelectionStatement(GLSLSelectionStatement* node)
{
    auto condition = rewriteChild(node->condition);
    auto thenStatement = rewriteChild(node->thenStatement);
    auto elseStatement = rewriteChild(node->elseStatement);
    const ConstantValue value = ConstantValue::evaluate(condition.get());
    if (value.kind == ConstantValue::Bool)
    {
        // The chosen branch may itself have been folded away: the statement
        // then disappears, and the statement that owns it supplies ";".
        result = value.boolValue ? std::move(thenStatement) : std::move(elseStatement);
        return;
    }
    if (!thenStatement && node->thenStatement)
        thenStatement = emptyStatement();
    // An else branch folded away leaves no else.
    auto copy = std::make_unique<GLSLSelectionStatement>(std::move(condition), std::move(thenStatement),
                                                         std::move(elseStatement));
    copy->symbol = node->symbol;
    copy->newScope = node->newScope;
    result = std::move(copy);
}

void ConstantFoldingRewriter::visitWhileStatement(GLSLWhileStatement* node)
{
    Rewriter::visitWhileStatement(node);
    if (auto* copy = dynamic_cast<GLSLWhileStatement*>(result.get()); copy && node->body && !copy->body)
        copy->body = emptyStatement();
}

void ConstantFoldingRewriter::visitForStatement(GLSLForStatement* node)
{
    Rewriter::visitForStatement(node);
    if (auto* copy = dynamic_cast<GLSLForStatement*>(result.get()); copy && node->body && !copy->body)
        copy->body = emptyStatement();
}

void ConstantFoldingRewriter::visitDoWhileStatement(GLSLDoWhileStatement* node)
{
    Rewriter::visitDoWhileStatement(node);
    if (auto* copy = dynamic_cast<GLSLDoWhileStatement*>(result.get()); copy && node->body && !copy->body)
        copy->body = emptyStatement();
}

} // namespace kglsl

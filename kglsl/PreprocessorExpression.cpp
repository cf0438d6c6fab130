#include <kglsl/PreprocessorExpression.h>

#include <kglsl/PreprocessorGrammarSymbols.h>

#include <limits>

namespace kglsl::preprocessing
{

namespace
{

namespace pt = preprocessor::terminal;

// Recursive descent by precedence, lowest first. Arithmetic wraps around
// instead of overflowing.
class Evaluator
{
public:
    Evaluator(const TokenSequence& tokens, int32_t maxDepth) : tokens(tokens), maxDepth(maxDepth) {}

    bool run(int64_t& value, std::string& message)
    {
        if (!conditional(value, true))
        {
            message = error;
            return false;
        }
        if (at < tokens.size())
        {
            message = "unexpected '" + tokens[at].text + "'";
            return false;
        }
        return true;
    }

private:
    bool fail(const std::string& text)
    {
        if (error.empty())
            error = text;
        return false;
    }

    bool accept(int32_t id)
    {
        if (at < tokens.size() && tokens[at].id == id)
        {
            ++at;
            return true;
        }
        return false;
    }

    // Depth of the recursion through parentheses, unary operators and "?:".
    struct Nesting
    {
        explicit Nesting(Evaluator& e) : e(e) { ++e.depth; }
        ~Nesting() { --e.depth; }
        Evaluator& e;
    };

    bool conditional(int64_t& value, bool evaluated)
    {
        Nesting nesting(*this);
        if (depth > maxDepth)
            return fail("expression nested more than " + std::to_string(maxDepth) + " levels deep");
        if (!binary(0, value, evaluated))
            return false;
        if (!accept(pt::Question))
            return true;
        int64_t whenTrue = 0, whenFalse = 0;
        if (!conditional(whenTrue, evaluated && value != 0))
            return false;
        if (!accept(pt::Colon))
            return fail(at < tokens.size() ? "unexpected '" + tokens[at].text + "', ':' expected" : "':' expected");
        if (!conditional(whenFalse, evaluated && value == 0))
            return false;
        value = value != 0 ? whenTrue : whenFalse;
        return true;
    }

    // The binary operators by level, loosest first.
    static int levelOf(int32_t id)
    {
        switch (id)
        {
            case pt::OrOp: return 0;
            case pt::AndOp: return 1;
            case pt::VerticalBar: return 2;
            case pt::Caret: return 3;
            case pt::Ampersand: return 4;
            case pt::EqOp:
            case pt::NeOp: return 5;
            case pt::LeftAngle:
            case pt::RightAngle:
            case pt::LeOp:
            case pt::GeOp: return 6;
            case pt::LeftOp:
            case pt::RightOp: return 7;
            case pt::Plus:
            case pt::Dash: return 8;
            case pt::Star:
            case pt::Slash:
            case pt::Percent: return 9;
            default: return -1;
        }
    }

    bool binary(int level, int64_t& value, bool evaluated)
    {
        if (level > 9)
            return unary(value, evaluated);
        if (!binary(level + 1, value, evaluated))
            return false;
        while (at < tokens.size() && levelOf(tokens[at].id) == level)
        {
            const int32_t op = tokens[at++].id;
            // The right of "0 &&" and "1 ||" is not evaluated.
            const bool evaluateRight = evaluated && !(op == pt::AndOp && value == 0) && !(op == pt::OrOp && value != 0);
            int64_t right = 0;
            if (!binary(level + 1, right, evaluateRight))
                return false;
            if (!apply(op, value, right, evaluateRight))
                return false;
        }
        return true;
    }

    bool apply(int32_t op, int64_t& left, int64_t right, bool evaluated)
    {
        const auto a = static_cast<uint64_t>(left);
        const auto b = static_cast<uint64_t>(right);
        switch (op)
        {
            case pt::OrOp: left = (left != 0 || right != 0) ? 1 : 0; return true;
            case pt::AndOp: left = (left != 0 && right != 0) ? 1 : 0; return true;
            case pt::VerticalBar: left = static_cast<int64_t>(a | b); return true;
            case pt::Caret: left = static_cast<int64_t>(a ^ b); return true;
            case pt::Ampersand: left = static_cast<int64_t>(a & b); return true;
            case pt::EqOp: left = left == right; return true;
            case pt::NeOp: left = left != right; return true;
            case pt::LeftAngle: left = left < right; return true;
            case pt::RightAngle: left = left > right; return true;
            case pt::LeOp: left = left <= right; return true;
            case pt::GeOp: left = left >= right; return true;
            case pt::Plus: left = static_cast<int64_t>(a + b); return true;
            case pt::Dash: left = static_cast<int64_t>(a - b); return true;
            case pt::Star: left = static_cast<int64_t>(a * b); return true;
            case pt::LeftOp:
            case pt::RightOp:
                if (right < 0 || right > 63)
                {
                    if (!evaluated)
                        return true;
                    return fail("shift by " + std::to_string(right) + " is out of range");
                }
                left = op == pt::LeftOp ? static_cast<int64_t>(a << right) : left >> right;
                return true;
            case pt::Slash:
            case pt::Percent:
                if (right == 0)
                {
                    if (!evaluated)
                        return true;
                    return fail("division by zero");
                }
                if (left == std::numeric_limits<int64_t>::min() && right == -1)
                    left = op == pt::Slash ? left : 0;
                else
                    left = op == pt::Slash ? left / right : left % right;
                return true;
            default: return fail("unexpected operator");
        }
    }

    bool unary(int64_t& value, bool evaluated)
    {
        Nesting nesting(*this);
        if (depth > maxDepth)
            return fail("expression nested more than " + std::to_string(maxDepth) + " levels deep");
        if (at >= tokens.size())
            return fail("unexpected end of the expression");
        const PpToken& token = tokens[at];
        switch (token.id)
        {
            case pt::Plus:
            case pt::Dash:
            case pt::Tilde:
            case pt::Bang: {
                ++at;
                if (!unary(value, evaluated))
                    return false;
                const auto bits = static_cast<uint64_t>(value);
                if (token.id == pt::Dash)
                    value = static_cast<int64_t>(0 - bits);
                else if (token.id == pt::Tilde)
                    value = static_cast<int64_t>(~bits);
                else if (token.id == pt::Bang)
                    value = value == 0 ? 1 : 0;
                return true;
            }
            case pt::LeftParen:
                ++at;
                if (!conditional(value, evaluated))
                    return false;
                if (!accept(pt::RightParen))
                    return fail("')' expected");
                return true;
            case pt::Number: ++at; return integer(token.text, value);
            case pt::Identifier:
            case pt::MacroFunction:
                // An identifier that no macro replaced is 0; "true" is 1, as in C++.
                ++at;
                value = token.text == "true" ? 1 : 0;
                return true;
            default: return fail("unexpected '" + token.text + "'");
        }
    }

    bool integer(const std::string& text, int64_t& value)
    {
        size_t end = text.size();
        if (end > 0 && (text[end - 1] == 'u' || text[end - 1] == 'U'))
            --end;
        int base = 10;
        size_t start = 0;
        if (end > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        {
            base = 16;
            start = 2;
        }
        else if (end > 1 && text[0] == '0')
        {
            base = 8;
            start = 1;
        }
        uint64_t result = 0;
        for (size_t i = start; i < end; ++i)
        {
            const char c = text[i];
            int digit = 16;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            if (digit >= base)
                return fail("'" + text + "' is no integer");
            if (result > (std::numeric_limits<uint64_t>::max() - static_cast<uint64_t>(digit)) / base)
                return fail("'" + text + "' is too large");
            result = result * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        }
        if (start == end && base != 8)
            return fail("'" + text + "' is no integer");
        value = static_cast<int64_t>(result);
        return true;
    }

    const TokenSequence& tokens;
    const int32_t maxDepth;
    size_t at = 0;
    int32_t depth = 0;
    std::string error;
};

} // namespace

bool evaluateExpression(const TokenSequence& tokens, int64_t& value, std::string& error, int32_t maxDepth)
{
    Evaluator evaluator(tokens, maxDepth);
    return evaluator.run(value, error);
}

} // namespace kglsl::preprocessing

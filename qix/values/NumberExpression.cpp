#include <qix/values/Number.h>

#include <string>

namespace qix
{
namespace
{
// Deeper nesting than any typed number needs; it bounds the recursion.
constexpr int maximumNesting = 200;

bool isOperator(juce::juce_wchar c)
{
    return c == '+' || c == '-' || c == '*' || c == '/';
}

bool isNumberCharacter(juce::juce_wchar c)
{
    return (c >= '0' && c <= '9') || c == '.';
}

juce::String applyOperator(const juce::String& left, juce::juce_wchar op, const juce::String& right)
{
    const double a = left.getDoubleValue();
    const double b = right.getDoubleValue();
    double result = 0.0;
    switch (op)
    {
        case '*': result = a * b; break;
        case '/': result = a / b; break;
        case '+': result = a + b; break;
        default: result = a - b; break;
    }
    return formatStreamNumber(result);
}

// Replaces "a op b" by its result for the given operators, left to right, in one pass.
void reduce(juce::StringArray& tokens, juce::juce_wchar first, juce::juce_wchar second)
{
    juce::StringArray reduced;
    reduced.add(tokens[0]);
    for (int i = 1; i + 1 < tokens.size(); i += 2)
    {
        const juce::juce_wchar op = tokens[i][0];
        if (op == first || op == second)
            reduced.set(reduced.size() - 1, applyOperator(reduced[reduced.size() - 1], op, tokens[i + 1]));
        else
        {
            reduced.add(tokens[i]);
            reduced.add(tokens[i + 1]);
        }
    }
    tokens.swapWith(reduced);
}

using Characters = std::u32string;

juce::String toText(const Characters& characters, size_t start, size_t end)
{
    juce::String text;
    text.preallocateBytes(end - start);
    for (size_t i = start; i < end; ++i)
        text += juce::String::charToString(static_cast<juce::juce_wchar>(characters[i]));
    return text;
}

// Works on code points: indexing a juce::String walks its UTF-8 bytes from the start.
bool evaluate(const Characters& text, juce::String& result, juce::String& errorText, int depth)
{
    if (depth > maximumNesting)
    {
        errorText = "expression too deeply nested";
        return false;
    }
    Characters compact;
    compact.reserve(text.size());
    for (const char32_t c : text)
        if (c != ' ' && c != '\t')
            compact.push_back(c);
    const int length = static_cast<int>(compact.size());
    juce::StringArray tokens;
    juce::String operand;
    juce::String suffix;
    bool afterGroup = false;

    for (int i = 0; i < length; ++i)
    {
        const auto c = static_cast<juce::juce_wchar>(compact[static_cast<size_t>(i)]);
        if (isOperator(c))
        {
            if (c == '-' && operand.isEmpty() && i + 1 < length
                && isNumberCharacter(static_cast<juce::juce_wchar>(compact[static_cast<size_t>(i) + 1])))
            {
                operand += juce::String::charToString(c);
                continue;
            }
            if (operand.isEmpty())
            {
                errorText = "unexcepted operator '" + juce::String::charToString(c) + "'";
                return false;
            }
            tokens.add(operand);
            tokens.add(juce::String::charToString(c));
            operand.clear();
            afterGroup = false;
            continue;
        }
        if (isNumberCharacter(c))
        {
            if (c == '.' && operand.containsChar('.'))
            {
                result = toText(text, 0, text.size());
                return true;
            }
            if (afterGroup)
            {
                errorText = "unexcepted token '" + juce::String::charToString(c) + "'";
                return false;
            }
            operand += juce::String::charToString(c);
            continue;
        }
        if (c == '(' && operand.isEmpty())
        {
            int level = 0;
            int close = -1;
            for (int k = i; k < length && close < 0; ++k)
            {
                const char32_t d = compact[static_cast<size_t>(k)];
                if (d == '(')
                    ++level;
                else if (d == ')' && --level == 0)
                    close = k;
            }
            if (close < 0)
            {
                errorText = "missing closing parenthesis";
                return false;
            }
            juce::String inner;
            const Characters group(compact.begin() + i + 1, compact.begin() + close);
            if (!evaluate(group, inner, errorText, depth + 1))
                return false;
            operand = inner;
            afterGroup = true;
            i = close;
            continue;
        }
        if (i != 0 && operand.isEmpty())
        {
            errorText = "unexcepted token '" + juce::String::charToString(c) + "'";
            return false;
        }
        suffix = toText(compact, static_cast<size_t>(i), compact.size());
        break;
    }
    tokens.add(operand);
    reduce(tokens, '*', '/');
    reduce(tokens, '+', '-');
    result = tokens[0] + suffix;
    return true;
}
} // namespace

juce::String Number::evaluateExpression(const juce::String& text, juce::String& errorText)
{
    Characters characters;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        characters.push_back(static_cast<char32_t>(*p));
    juce::String result;
    if (!evaluate(characters, result, errorText, 0))
        return {};
    return result;
}
} // namespace qix

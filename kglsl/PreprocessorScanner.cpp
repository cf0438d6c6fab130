#include <kglsl/PreprocessorScanner.h>

#include <kglsl/PreprocessorTerminals.h>

#include <map>
#include <string>

namespace kglsl::preprocessing
{

namespace
{

// The spellings of the operators and punctuation marks with their ids.
const std::map<std::string, int32_t, std::less<>>& punctuators()
{
    static const std::map<std::string, int32_t, std::less<>> table = [] {
        std::map<std::string, int32_t, std::less<>> result;
        for (int32_t id = preprocessor::terminal::LeftOp; id <= preprocessor::terminal::Question; ++id)
            result.emplace(preprocessorTerminals().getTerminalName(id), id);
        return result;
    }();
    return table;
}

} // namespace

size_t identifierLength(std::string_view text, size_t pos)
{
    if (pos >= text.size() || !isIdentifierStart(text[pos]))
        return 0;
    size_t end = pos + 1;
    while (end < text.size() && isIdentifierPart(text[end]))
        ++end;
    return end - pos;
}

size_t numberLength(std::string_view text, size_t pos)
{
    if (pos >= text.size())
        return 0;
    const bool startsNumber =
        isDigit(text[pos]) || (text[pos] == '.' && pos + 1 < text.size() && isDigit(text[pos + 1]));
    if (!startsNumber)
        return 0;
    size_t end = pos + 1;
    while (end < text.size())
    {
        const char c = text[end];
        const char previous = text[end - 1];
        const bool sign =
            (c == '+' || c == '-') && (previous == 'e' || previous == 'E' || previous == 'p' || previous == 'P');
        if (!isIdentifierPart(c) && c != '.' && !sign)
            break;
        ++end;
    }
    return end - pos;
}

int32_t punctuatorAt(std::string_view text, size_t pos, size_t& length)
{
    const auto& table = punctuators();
    for (size_t candidate = 3; candidate > 0; --candidate)
    {
        if (pos + candidate > text.size())
            continue;
        if (auto found = table.find(text.substr(pos, candidate)); found != table.end())
        {
            length = candidate;
            return found->second;
        }
    }
    length = 0;
    return 0;
}

size_t commentLength(std::string_view text, size_t pos)
{
    if (pos + 1 >= text.size() || text[pos] != '/')
        return 0;
    if (text[pos + 1] == '/')
    {
        const size_t end = text.find('\n', pos);
        return (end == std::string_view::npos ? text.size() : end) - pos;
    }
    if (text[pos + 1] == '*')
    {
        const size_t close = text.find("*/", pos + 2);
        return (close == std::string_view::npos ? text.size() : close + 2) - pos;
    }
    return 0;
}

} // namespace kglsl::preprocessing

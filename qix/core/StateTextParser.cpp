#include <qix/core/StateTextParser.h>

#include <qix/core/ClassExpression.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qix
{
namespace
{
constexpr std::string_view ordinaryDelimiters(" ,{}():=\t\r\n}][");
constexpr std::string_view uidDelimiters(" ,{\r\n}");
// How far the reading goes between two notes to the pages of the text: a
// small share of the text, so that the pages of a shorter one can go soon
// after the reading is past them, and no more than this.
constexpr size_t longestPassedStep = size_t(1) << 18;
constexpr size_t shortestPassedStep = size_t(1) << 14;

size_t passedStepFor(size_t textBytes) noexcept
{
    return std::clamp(textBytes / 64, shortestPassedStep, longestPassedStep);
}

// Byte classes for the scanning loops, one table lookup per byte.
enum : uint8_t
{
    ordinaryDelimiter = 1,
    uidDelimiter = 2,
    whitespace = 4,
    // The first bytes of void, the booleans, integers and reals.
    scalarStart = 8,
    // The first bytes of variable names.
    nameStart = 16,
    // The bytes that follow it.
    nameRest = 32
};

struct ByteClasses
{
    uint8_t of[256] = {};
    constexpr ByteClasses()
    {
        for (char c : ordinaryDelimiters)
            of[static_cast<uint8_t>(c)] |= ordinaryDelimiter;
        for (char c : uidDelimiters)
            of[static_cast<uint8_t>(c)] |= uidDelimiter;
        for (char c : std::string_view(" \t\r\n"))
            of[static_cast<uint8_t>(c)] |= whitespace;
        for (char c : std::string_view("vTF0123456789-+.e"))
            of[static_cast<uint8_t>(c)] |= scalarStart;
        for (int c = 0; c < 256; ++c)
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
                of[c] |= nameStart | nameRest;
        of[static_cast<uint8_t>('_')] |= nameStart;
    }
};
constexpr ByteClasses byteClasses;

bool isIn(char c, uint8_t byteClass) noexcept
{
    return (byteClasses.of[static_cast<uint8_t>(c)] & byteClass) != 0;
}

bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

bool isLetter(char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isLowerHex(char c) noexcept
{
    return isDigit(c) || (c >= 'a' && c <= 'f');
}

bool allOf(std::string_view text, bool (*predicate)(char) noexcept)
{
    return std::all_of(text.begin(), text.end(), predicate);
}

juce::String fromBytes(std::string_view bytes)
{
    return juce::String::fromUTF8(bytes.data(), static_cast<int>(bytes.size()));
}

// Decimal digits with an optional leading "-", saturating at the 64-bit
// limits; no digits at all read as 0.
bool readIntegerToken(std::string_view token, int64_t& value)
{
    const bool negative = !token.empty() && token.front() == '-';
    if (negative)
        token.remove_prefix(1);
    if (!allOf(token, isDigit))
        return false;

    uint64_t magnitude = 0;
    const uint64_t limit =
        negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1 : uint64_t(std::numeric_limits<int64_t>::max());
    for (char c : token)
    {
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        if (magnitude > (limit - digit) / 10)
        {
            magnitude = limit;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (negative)
        value = magnitude == limit ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
    else
        value = static_cast<int64_t>(magnitude);
    return true;
}

// The common real, digits with one point and perhaps an exponent, whose
// digits fit in 53 bits and whose power of ten is exact in a double: then one
// multiplication or division gives the correctly rounded value, as strtod
// does. False when the token needs the general reading.
bool readSimpleReal(std::string_view token, double& value) noexcept
{
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    size_t i = 0;
    const size_t n = token.size();
    bool negative = false;
    if (i < n && (token[i] == '-' || token[i] == '+'))
        negative = token[i++] == '-';
    uint64_t mantissa = 0;
    int digits = 0, fraction = 0;
    bool anyDigit = false, point = false;
    for (; i < n; ++i)
    {
        const char c = token[i];
        if (c >= '0' && c <= '9')
        {
            anyDigit = true;
            if (point)
                ++fraction;
            if (mantissa == 0 && c == '0')
                continue;
            if (++digits > 15)
                return false;
            mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
        }
        else if (c == '.' && !point)
            point = true;
        else
            break;
    }
    if (!anyDigit)
        return false;
    int exponent = 0;
    if (i < n && token[i] == 'e')
    {
        ++i;
        bool negativeExponent = false;
        if (i < n && (token[i] == '-' || token[i] == '+'))
            negativeExponent = token[i++] == '-';
        if (i == n)
            return false;
        for (; i < n; ++i)
        {
            if (token[i] < '0' || token[i] > '9' || exponent > 1000)
                return false;
            exponent = exponent * 10 + (token[i] - '0');
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != n)
        return false;
    const int power = exponent - fraction;
    double result = static_cast<double>(mantissa);
    if (mantissa == 0)
        result = 0.0;
    else if (power >= 0 && power <= 22)
        result *= powers[power];
    else if (power < 0 && power >= -22)
        result /= powers[-power];
    else
        return false;
    value = negative ? -result : result;
    return true;
}

// Reads the longest prefix that forms a number, as strtod does in the classic
// locale: a text with no number reads as 0, one beyond the double range as an
// infinity or a zero.
double readRealPrefix(std::string_view token)
{
    bool negative = false;
    if (!token.empty() && (token.front() == '+' || token.front() == '-'))
    {
        negative = token.front() == '-';
        token.remove_prefix(1);
    }
    if (token.empty() || token.front() == '+' || token.front() == '-')
        return 0.0;

    double value = 0.0;
    const auto result = std::from_chars(token.data(), token.data() + token.size(), value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument)
        return 0.0;
    if (result.ec == std::errc::result_out_of_range)
    {
        // Decide between overflow and underflow from the decimal exponent of
        // the first significant digit.
        const std::string_view number(token.data(), static_cast<size_t>(result.ptr - token.data()));
        const size_t point = std::min(number.find('.'), number.find('e'));
        const size_t exponentAt = number.find('e');
        const std::string_view mantissa = number.substr(0, exponentAt);
        const size_t firstSignificant = mantissa.find_first_of("123456789");
        int64_t magnitude = 0;
        if (firstSignificant != std::string_view::npos)
        {
            const int64_t pointAt = static_cast<int64_t>(point == std::string_view::npos ? mantissa.size() : point);
            magnitude = pointAt - static_cast<int64_t>(firstSignificant);
            if (static_cast<int64_t>(firstSignificant) > pointAt)
                magnitude += 1;
        }
        int64_t exponent = 0;
        if (exponentAt != std::string_view::npos)
        {
            std::string_view digits = number.substr(exponentAt + 1);
            bool negativeExponent = false;
            if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
            {
                negativeExponent = digits.front() == '-';
                digits.remove_prefix(1);
            }
            for (char c : digits)
                exponent = std::min<int64_t>(exponent * 10 + (c - '0'), 1000000);
            if (negativeExponent)
                exponent = -exponent;
        }
        value = magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}

bool isRealToken(std::string_view token)
{
    int points = 0, exponents = 0, minus = 0, plus = 0;
    for (char c : token)
    {
        if (isDigit(c))
            continue;
        switch (c)
        {
            case '.': ++points; break;
            case 'e': ++exponents; break;
            case '-': ++minus; break;
            case '+': ++plus; break;
            default: return false;
        }
    }
    return points == 1 && exponents <= 1 && minus <= 2 && plus <= 2;
}

// A stretch that the reading may come back to while it is inside what
// begins there.
class ReturnGuard
{
public:
    ReturnGuard(std::vector<StateTextPages::Stretch>& s, size_t from, size_t to) : stretches(s)
    {
        stretches.push_back({from, to});
    }
    ~ReturnGuard() { stretches.pop_back(); }
    ReturnGuard(const ReturnGuard&) = delete;
    ReturnGuard& operator=(const ReturnGuard&) = delete;

private:
    std::vector<StateTextPages::Stretch>& stretches;
};

class NestingGuard
{
public:
    explicit NestingGuard(int& n) : nesting(++n) {}
    ~NestingGuard() { --nesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    int& nesting;
};
} // namespace

//==============================================================================
StateTextParser::StateTextParser(std::string utf8Text, const juce::String& name, ExecutionContext& c,
                                 juce::InputStream* binary)
    : ownedText(std::move(utf8Text)), streamName(name), context(c), binaryInput(binary)
{
    text = ownedText;
    if (auto zero = text.find('\0'); zero != std::string_view::npos)
        text = text.substr(0, zero);
}

StateTextParser::StateTextParser(const juce::String& t, const juce::String& name, ExecutionContext& c,
                                 juce::InputStream* binary)
    : heldText(t), streamName(name), context(c), binaryInput(binary)
{
    // A juce::String is UTF-8 inside and holds no zero byte.
    text = std::string_view(heldText.toRawUTF8());
}

StateTextParser::StateTextParser(std::string_view utf8Text, StateTextPages& p, const juce::String& name,
                                 ExecutionContext& c, juce::InputStream* binary)
    : text(utf8Text),
      streamName(name),
      context(c),
      binaryInput(binary),
      pages(&p),
      passedStep(passedStepFor(utf8Text.size())),
      nextPassed(passedStep)
{
    // Made before the tree, not while it grows: a small block freed with the
    // parser from among the tree's would keep the heap above it once the tree
    // is released.
    returns.reserve(128);
}

void StateTextParser::notePassed()
{
    pages->passed(position, returns.data(), returns.size());
    nextPassed = position + passedStep;
}

size_t StateTextParser::blankRunEnd(size_t from) const noexcept
{
    const char* const data = text.data();
    const size_t size = text.size();
    // A single blank (around "=", after a comma on one line) is the most
    // common run.
    if (from >= size || !isIn(data[from], whitespace))
        return from;
#if defined(__SSE2__)
    // Whitespace comes in runs of a line feed and an indentation of any
    // length: sixteen bytes are looked at together, and the run's end is
    // found without a branch for each of its bytes.
    while (from + 16 <= size)
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
        const __m128i blanks = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))));
        const auto others = ~static_cast<uint32_t>(_mm_movemask_epi8(blanks)) & 0xffffu;
        if (others != 0)
            return from + static_cast<size_t>(std::countr_zero(others));
        from += 16;
    }
#endif
    while (from < size && isIn(data[from], whitespace))
        ++from;
    return from;
}

namespace
{
uint32_t hashBytes(std::string_view bytes) noexcept
{
    uint32_t h = 2166136261u;
    for (char c : bytes)
        h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
}
} // namespace

const juce::String& StateTextParser::variableName(std::string_view bytes)
{
    const size_t size = bytes.size();
    if (size > longestWordName || std::endian::native != std::endian::little)
        return longVariableName(bytes);
    static constexpr size_t cacheSize = 256;
    if (nameCache.empty())
        nameCache.resize(cacheSize);

    // The name as words, zero past its end: read whole from the text where
    // the text goes on far enough, byte by byte near its end.
    uint64_t words[nameWords] = {};
    if (static_cast<size_t>(text.data() + text.size() - bytes.data()) >= sizeof(words))
    {
        std::memcpy(words, bytes.data(), sizeof(words));
        for (size_t i = 0; i < nameWords; ++i)
        {
            const size_t kept = size > 8 * i ? std::min<size_t>(size - 8 * i, 8) : 0;
            words[i] &= kept == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * kept)) - 1;
        }
    }
    else
        for (size_t i = 0; i < size; ++i)
            words[i / 8] |= uint64_t(static_cast<uint8_t>(bytes[i])) << (8 * (i % 8));

    const uint64_t mixed = (words[0] * 0x9e3779b97f4a7c15ull) ^ (words[1] * 0xc2b2ae3d27d4eb4full)
                           ^ (words[2] * 0x165667b19e3779f9ull) ^ size;
    // The entry keeps its own copy of the bytes: the place in the text where
    // a name was first met is long out of the processor's cache.
    auto& entry = nameCache[(mixed >> 32) & (cacheSize - 1)];
    if (entry.size != size || entry.words[0] != words[0] || entry.words[1] != words[1] || entry.words[2] != words[2])
    {
        std::memcpy(entry.words, words, sizeof(words));
        entry.size = size;
        entry.name = fromBytes(bytes);
    }
    return entry.name;
}

const juce::String& StateTextParser::longVariableName(std::string_view bytes)
{
    static constexpr size_t cacheSize = 64;
    if (longNameCache.empty())
        longNameCache.resize(cacheSize);
    auto& entry = longNameCache[hashBytes(bytes) & (cacheSize - 1)];
    if (std::string_view(entry.bytes) != bytes || entry.name.isEmpty())
    {
        entry.bytes.assign(bytes);
        entry.name = fromBytes(bytes);
    }
    return entry.name;
}

std::string_view StateTextParser::variableNameAndEquals()
{
    // A name is a token of letters and digits after its first byte, which
    // may also be "_": a token that goes on with another byte is no name.
    const char* const data = text.data();
    const size_t size = text.size();
    size_t end = position + 1;
#if defined(__SSE2__)
    // Names are of any length up to a few dozen bytes: their end is found
    // sixteen bytes at a time, without a branch for each byte. Bytes from
    // 0x80 on compare as negative and so as no letter or digit.
    const auto within = [](__m128i bytes, char low, char high) {
        return _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(static_cast<char>(low - 1))),
                             _mm_cmplt_epi8(bytes, _mm_set1_epi8(static_cast<char>(high + 1))));
    };
    for (; end + 16 <= size; end += 16)
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + end));
        const __m128i alphanumeric =
            _mm_or_si128(_mm_or_si128(within(bytes, 'a', 'z'), within(bytes, 'A', 'Z')), within(bytes, '0', '9'));
        const auto others = ~static_cast<uint32_t>(_mm_movemask_epi8(alphanumeric)) & 0xffffu;
        if (others != 0)
        {
            end += static_cast<size_t>(std::countr_zero(others));
            break;
        }
    }
    if (end + 16 > size)
#endif
        while (end < size && isIn(data[end], nameRest))
            ++end;
    if (end < size && !isIn(data[end], ordinaryDelimiter))
        return {};
    const size_t equals = whitespaceEnd(end);
    if (equals >= size || data[equals] != '=')
        return {};
    const std::string_view name(data + position, end - position);
    position = equals + 1;
    skipWhitespace();
    return name;
}

const ClassExpression* StateTextParser::internName(std::string_view bytes)
{
    static constexpr size_t cacheSize = 64;
    if (expressionCache.empty())
        expressionCache.resize(cacheSize);
    auto& entry = expressionCache[hashBytes(bytes) & (cacheSize - 1)];
    if (entry.expression == nullptr || std::string_view(entry.bytes) != bytes)
    {
        entry.bytes.assign(bytes);
        entry.expression = ClassRegistry::getInstance().internName(fromBytes(bytes));
    }
    return entry.expression;
}

bool StateTextParser::isAtEnd()
{
    skipWhitespace();
    return position >= text.size();
}

bool StateTextParser::literal(char punctuation)
{
    const size_t start = position;
    skipWhitespace();
    if (position >= text.size() || text[position] != punctuation)
    {
        position = start;
        return false;
    }
    ++position;
    skipWhitespace();
    return true;
}

bool StateTextParser::literal(std::string_view punctuation)
{
    const size_t start = position;
    skipWhitespace();
    const size_t size = punctuation.size();
    if (text.size() - position < size || text[position] != punctuation[0]
        || (size > 1 && text.compare(position + 1, size - 1, punctuation.substr(1)) != 0))
    {
        position = start;
        return false;
    }
    position += size;
    skipWhitespace();
    return true;
}

bool StateTextParser::ordinaryToken(std::string_view& result)
{
    const size_t start = position;
    skipWhitespace();
    const size_t first = position;
    const size_t size = text.size();
    if (first < size && isIn(text[first], ordinaryDelimiter))
    {
        position = start;
        return false;
    }
    size_t end = first;
    while (end < size && !isIn(text[end], ordinaryDelimiter))
        ++end;
    result = text.substr(first, end - first);
    position = end;
    skipWhitespace();
    return true;
}

// Uid and version tokens are tried before every value, and they run on across
// "(", ":" and "=": they are checked byte by byte and given up at the first
// byte that cannot belong to them, so that a long run of such bytes is not
// scanned again at every level of nesting.
bool StateTextParser::endsUidToken(size_t index) const noexcept
{
    return index >= text.size() || isIn(text[index], uidDelimiter);
}

bool StateTextParser::uidToken(uint64_t& uid)
{
    const size_t start = position;
    skipWhitespace();
    if (text.compare(position, 3, "nil") == 0 && endsUidToken(position + 3))
    {
        position += 3;
        skipWhitespace();
        uid = 0;
        return true;
    }
    if (position < text.size() && text[position] == '@')
    {
        uint64_t value = 0;
        size_t end = position + 1;
        for (; end < text.size() && isLowerHex(text[end]); ++end)
            value = (value << 4) | static_cast<uint64_t>(isDigit(text[end]) ? text[end] - '0' : text[end] - 'a' + 10);
        if (end > position + 1 && endsUidToken(end))
        {
            position = end;
            skipWhitespace();
            uid = value;
            return true;
        }
    }
    position = start;
    return false;
}

bool StateTextParser::versionToken(int32_t& version)
{
    const size_t start = position;
    skipWhitespace();
    if (position < text.size() && text[position] == '#')
    {
        int64_t value = 0;
        size_t end = position + 1;
        for (; end < text.size() && isDigit(text[end]); ++end)
            value = std::min<int64_t>(value * 10 + (text[end] - '0'), std::numeric_limits<int32_t>::max());
        if (endsUidToken(end))
        {
            position = end;
            skipWhitespace();
            version = static_cast<int32_t>(value);
            return true;
        }
    }
    position = start;
    return false;
}

bool StateTextParser::identifier(std::string_view& result)
{
    const size_t start = position;
    std::string_view t;
    if (ordinaryToken(t) && !t.empty() && isLetter(t.front()) && t != "nil" && t != "void" && t != "True"
        && t != "False")
    {
        result = t;
        return true;
    }
    position = start;
    return false;
}

//==============================================================================
StatePtr StateTextParser::parseState(bool topLevel)
{
    NestingGuard guard(nesting);
    if (limitReached)
        return nullptr;
    // Only where a State begins: the stretches the reading may come back to
    // are all known there.
    if (position >= nextPassed)
        notePassed();
    if (nesting > maximumNesting)
    {
        report("Nesting deeper than " + juce::String(maximumNesting) + " levels.");
        limitReached = true;
        return nullptr;
    }

    StatePtr state = new State();

    // Most States have no prefix: each is tried only when its first byte is
    // there.
    if (const char first = nextByte(); first == '\'' || first == '@' || first == 'n' || first == '#')
    {
        const size_t beforeTag = position;
        if (first == '\'' && literal('\''))
        {
            if (auto* expression = parseClassExpression())
                state->setClassExpression(expression);
            else
                position = beforeTag;
        }

        uint64_t uid = 0;
        if (const char c = nextByte(); (c == '@' || c == 'n') && uidToken(uid))
            state->setUid(uid);

        int32_t version = 0;
        if (nextByte() == '#' && versionToken(version))
            state->version = version;
        // A limit passed inside the class expression refuses the whole text;
        // the position is back before it, long passed.
        if (limitReached)
            return nullptr;
    }

    if (!parseValue(*state) || limitReached)
    {
        report("Expected a value.");
        return nullptr;
    }

    if (topLevel && !isAtEnd())
    {
        report("Unexpected expression at the end of state: ", true);
        return nullptr;
    }
    return state;
}

bool StateTextParser::parseValue(State& state)
{
    const size_t origin = position;
    skipWhitespace();
    const size_t start = position;
    const bool atEnd = position >= text.size();
    const char first = atEnd ? '\0' : text[position];
    std::string_view t;

    if ((isDigit(first) || first == '-') && readCommonNumber(state))
        return true;

    // The alternatives are tried in their order, each only when the byte
    // under the position can begin it. Void, booleans, integers and reals
    // are tokens that begin with one of their bytes (or the empty token at
    // the end of the text).
    if ((atEnd || isIn(first, scalarStart)) && ordinaryToken(t))
    {
        // Most scalars of a document are numbers: a run of digits that ends
        // the token is an integer, one that a point follows is a real when
        // the rest fits, without trying the words first.
        if (!t.empty() && (isDigit(t.front()) || t.front() == '-'))
        {
            size_t digitsEnd = t.front() == '-' ? 1 : 0;
            while (digitsEnd < t.size() && isDigit(t[digitsEnd]))
                ++digitsEnd;
            if (int64_t integer = 0; digitsEnd == t.size() && readIntegerToken(t, integer))
            {
                setWordValue(state, State::Kind::Integer, static_cast<uint64_t>(integer));
                return true;
            }
            if (digitsEnd < t.size() && t[digitsEnd] == '.' && isRealToken(t))
            {
                double real = 0.0;
                if (!readSimpleReal(t, real))
                    real = readRealPrefix(t);
                setWordValue(state, State::Kind::Real, std::bit_cast<uint64_t>(real));
                return true;
            }
        }
        if (t == "void")
        {
            state.setVoid();
            return true;
        }
        if (t == "True" || t == "False")
        {
            setWordValue(state, State::Kind::Boolean, t == "True" ? 1 : 0);
            return true;
        }
        int64_t integer = 0;
        if (readIntegerToken(t, integer))
        {
            setWordValue(state, State::Kind::Integer, static_cast<uint64_t>(integer));
            return true;
        }
        if (t == "+oo" || t == "-oo")
        {
            setWordValue(state, State::Kind::Real, std::bit_cast<uint64_t>(t == "+oo" ? DBL_MAX : -DBL_MAX));
            return true;
        }
        if (isRealToken(t))
        {
            double real = 0.0;
            if (!readSimpleReal(t, real))
                real = readRealPrefix(t);
            setWordValue(state, State::Kind::Real, std::bit_cast<uint64_t>(real));
            return true;
        }
        position = start;
    }

    switch (first)
    {
        case '"':
            if (parseString(state))
                return true;
            break;
        case '-':
            if (literal("->"))
            {
                uint64_t target = 0;
                if (uidToken(target))
                {
                    state.setWeakPointer(target);
                    return true;
                }
            }
            break;
        case '=':
            if (literal("=>"))
            {
                const ReturnGuard back(returns, origin, origin);
                if (auto pointed = parseState(false))
                {
                    state.setOwnedPointer(pointed);
                    return true;
                }
            }
            break;
        case '[':
            if (parseBuffer(state))
                return true;
            break;
        case '{':
            if (literal('{'))
            {
                const ReturnGuard back(returns, origin, origin);
                if (parseVariables(state) && literal('}'))
                    return true;
                state.setVoid();
            }
            break;
        case '0':
            if (ordinaryToken(t) && t.size() > 1 && t.substr(0, 2) == "0x" && allOf(t.substr(2), isLowerHex))
            {
                // An address means nothing outside the process that wrote it.
                state.setVoid();
                return true;
            }
            break;
        default:
            if (isLetter(first))
            {
                if (auto* expression = parseClassExpression())
                {
                    state.setClassExpressionValue(expression);
                    return true;
                }
            }
            break;
    }
    position = origin;
    return false;
}

// Most scalars of a document are numbers in their common forms: an integer
// of at most 18 digits, or a real of digits with one point and perhaps an
// exponent. They are read here in one pass over their bytes; any other token
// is left where it is, for the reading of tokens in general.
bool StateTextParser::readCommonNumber(State& state)
{
    const char* const begin = text.data() + position;
    const char* const end = text.data() + text.size();
    const char* p = begin;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    // Up to 19 digits fit the mantissa; a longer one is read in general.
    uint64_t mantissa = 0;
    int digits = 0;
    const char* const integerStart = p;
    for (; p != end && isDigit(*p); ++p, ++digits)
        mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    const auto integerDigits = p - integerStart;
    const auto endsToken = [end](const char* at) { return at == end || isIn(*at, ordinaryDelimiter); };
    if (endsToken(p))
    {
        if (integerDigits == 0 || integerDigits > 18)
            return false;
        setWordValue(state, State::Kind::Integer, negative ? uint64_t(0) - mantissa : mantissa);
        position = static_cast<size_t>(p - text.data());
        skipWhitespace();
        return true;
    }
    if (*p != '.')
        return false;
    ++p;
    int fraction = 0;
    for (; p != end && isDigit(*p); ++p, ++fraction, ++digits)
        if (digits < 19)
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    if (digits == 0)
        return false;
    int exponent = 0;
    if (p != end && *p == 'e')
    {
        ++p;
        const bool negativeExponent = p != end && *p == '-';
        if (p != end && (*p == '-' || *p == '+'))
            ++p;
        const char* const exponentStart = p;
        for (; p != end && isDigit(*p) && exponent <= 1000; ++p)
            exponent = exponent * 10 + (*p - '0');
        if (p == exponentStart)
            return false;
        if (negativeExponent)
            exponent = -exponent;
    }
    if (!endsToken(p))
        return false;

    // A mantissa that a double holds exactly, times or divided by a power of
    // ten that it holds exactly: one rounding, strtod's. Others are read in
    // full.
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const int power = exponent - fraction;
    double value = 0.0;
    if (mantissa == 0 && digits <= 19)
        value = 0.0;
    else if (digits <= 19 && mantissa <= (uint64_t(1) << 53) && power >= -22 && power <= 22)
        value =
            power >= 0 ? static_cast<double>(mantissa) * powers[power] : static_cast<double>(mantissa) / powers[-power];
    else
        value = readRealPrefix(std::string_view(integerStart, static_cast<size_t>(p - integerStart)));
    setWordValue(state, State::Kind::Real, std::bit_cast<uint64_t>(negative ? -value : value));
    position = static_cast<size_t>(p - text.data());
    skipWhitespace();
    return true;
}

bool StateTextParser::parseString(State& state)
{
    skipWhitespace();
    if (position >= text.size() || text[position] != '"')
        return false;

    // Most texts hold no backslash: their end is the next quote, and both are
    // looked for a word of bytes at a time. A text with a backslash is read
    // byte by byte from it on, an escaped quote being no end.
    size_t end = text.find('"', position + 1);
    if (end == std::string_view::npos)
        end = text.size();
    const size_t backslash = text.substr(0, end).find('\\', position + 1);
    const bool escaped = backslash != std::string_view::npos;
    if (escaped)
    {
        for (end = backslash; end < text.size() && text[end] != '"'; ++end)
            if (text[end] == '\\')
                ++end;
    }
    if (end >= text.size())
        return false;

    const std::string_view content = text.substr(position + 1, end - position - 1);
    if (!escaped)
        setString(state, content);
    else
    {
        // A backslash before a backslash or a quote stands for that
        // character; one before "x" and two lowercase hexadecimal digits of
        // 80 to ff for the code point that carries that byte of a file name
        // (U+DC80 to U+DCFF, which UTF-8 cannot hold); any other backslash
        // stands for itself. The runs between escapes are copied whole.
        unescaped.clear();
        size_t run = 0;
        for (size_t i = 0; i + 1 < content.size(); ++i)
        {
            if (content[i] != '\\')
                continue;
            if (content[i + 1] == '\\' || content[i + 1] == '"')
            {
                unescaped.append(content.data() + run, i - run);
                run = ++i;
            }
            else if (content[i + 1] == 'x' && i + 3 < content.size() && content[i + 2] >= '8'
                     && isLowerHex(content[i + 2]) && isLowerHex(content[i + 3]))
            {
                unescaped.append(content.data() + run, i - run);
                const auto digit = [](char c) { return static_cast<uint32_t>(isDigit(c) ? c - '0' : c - 'a' + 10); };
                const uint32_t codePoint = 0xdc00 + (digit(content[i + 2]) << 4) + digit(content[i + 3]);
                // As juce::String holds it.
                unescaped += static_cast<char>(0xe0 | (codePoint >> 12));
                unescaped += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3f));
                unescaped += static_cast<char>(0x80 | (codePoint & 0x3f));
                i += 3;
                run = i + 1;
            }
        }
        unescaped.append(content.data() + run, content.size() - run);
        setString(state, unescaped);
    }
    position = end + 1;
    return true;
}

void StateTextParser::setString(State& state, std::string_view bytes)
{
    // Short texts repeat throughout a document (kinds, modes, names of
    // things): each is built once and shared, as juce::String texts are.
    static constexpr size_t cacheSize = 64;
    static constexpr size_t longestShared = 32;
    const auto shared = [this, bytes]() -> const juce::String& {
        if (stringCache.empty())
            stringCache.resize(cacheSize);
        auto& entry = stringCache[hashBytes(bytes) & (cacheSize - 1)];
        if (entry.text.isEmpty() || std::string_view(entry.bytes) != bytes)
        {
            entry.bytes.assign(bytes);
            entry.text = fromBytes(bytes);
        }
        return entry.text;
    };
    juce::String value = !bytes.empty() && bytes.size() <= longestShared ? juce::String(shared()) : fromBytes(bytes);
    // The text is handed to the fresh State as it is, without counting it
    // once more.
    state.releaseValue();
    new (&state.value.text) juce::String(std::move(value));
    state.storeKind(State::Kind::String);
}

void StateTextParser::setWordValue(State& state, State::Kind kind, uint64_t word) noexcept
{
    if (state.getKind() != State::Kind::Void)
        state.releaseValue();
    state.value.word = word;
    state.storeKind(kind);
}

bool StateTextParser::parseInteger(int64_t& value)
{
    const size_t start = position;
    std::string_view t;
    if (ordinaryToken(t) && readIntegerToken(t, value))
        return true;
    position = start;
    return false;
}

bool StateTextParser::parseBuffer(State& state)
{
    int64_t offset = 0, size = 0;
    if (!literal('[') || !parseInteger(offset) || offset < 0 || !parseInteger(size) || size < 0 || !literal(']'))
        return false;

    // Records come from files that may have been cut short or tampered with:
    // a range outside the side file reads as missing bytes, an empty buffer,
    // and the parser says so to whoever reads the document.
    state.setBuffer(0, nullptr, false);
    if (size > 0)
        sideDataEnd = std::max(sideDataEnd, offset > std::numeric_limits<int64_t>::max() - size
                                                ? std::numeric_limits<int64_t>::max()
                                                : offset + size);
    const auto missing = [this, size] {
        sideDataMissing = sideDataMissing || size > 0;
        return true;
    };
    if (binaryInput == nullptr)
        return missing();
    const int64_t total = binaryInput->getTotalLength();
    if (total < 0 || offset > total || size > total - offset || !binaryInput->setPosition(offset))
        return missing();

    StateBuffer bytes;
    bytes.set(static_cast<uint64_t>(size), nullptr, true);
    if (size > 0 && bytes.data == nullptr)
        return missing();

    auto* destination = static_cast<char*>(bytes.data);
    int64_t done = 0;
    while (done < size)
    {
        const int wanted = static_cast<int>(std::min<int64_t>(size - done, 1 << 30));
        const int read = binaryInput->read(destination + done, wanted);
        if (read <= 0)
            return missing();
        done += read;
    }
    // Hand the bytes over rather than copying them a second time.
    auto& target = state.getBuffer();
    target.size = bytes.size;
    target.data = bytes.releaseData();
    target.owned = true;
    return true;
}

bool StateTextParser::parseVariables(State& state)
{
    const size_t first = pendingVariables.size();
    const auto finish = [this, first, &state](bool complete) {
        if (complete && pendingVariables.size() > first)
            state.adoptVariables(pendingVariables.data() + first,
                                 static_cast<uint32_t>(pendingVariables.size() - first));
        pendingVariables.erase(pendingVariables.begin() + static_cast<std::ptrdiff_t>(first), pendingVariables.end());
        return complete;
    };
    for (;;)
    {
        skipWhitespace();
        if (position < text.size() && text[position] == '}')
            return finish(true);

        std::string_view nameBytes;
        if (position < text.size() && isIn(text[position], nameStart))
            nameBytes = variableNameAndEquals();
        // A copy of the cached name: one count, no exchange.
        juce::String name = nameBytes.empty() ? juce::String() : juce::String(variableName(nameBytes));

        auto value = parseState(false);
        if (value == nullptr)
            return finish(false);
        pendingVariables.emplace_back(State::Variable{std::move(name), std::move(value)});

        skipWhitespace();
        if (position >= text.size() || text[position] != ',')
            return finish(true);
        ++position;
    }
}

const ClassExpression* StateTextParser::parseClassExpression()
{
    if (limitReached)
        return nullptr;
    const size_t start = position;
    std::string_view id;
    if (!identifier(id))
    {
        position = start;
        return nullptr;
    }

    auto& registry = ClassRegistry::getInstance();
    const ClassExpression* expression = nullptr;

    const size_t afterName = position;
    if (literal('('))
    {
        // The name is read again after the parameters.
        const ReturnGuard back(returns, static_cast<size_t>(id.data() - text.data()), afterName);
        StatePtr parameters = new State();
        if (parseVariables(*parameters) && literal(')'))
        {
            if (parameters->getNumVariables() == 1)
                parameters = parameters->getVariable(0);
            expression = registry.internTemplateInstance(fromBytes(id), parameters, false);
        }
    }
    if (limitReached)
        return nullptr;
    if (expression == nullptr)
    {
        position = afterName;
        expression = internName(id);
    }

    for (int qualifiers = 0;; ++qualifiers)
    {
        const size_t beforeQualifier = position;
        if (!literal(':') || !identifier(id))
        {
            position = beforeQualifier;
            break;
        }
        if (qualifiers == maximumQualifiers)
        {
            report("Class expression with more than " + juce::String(maximumQualifiers) + " qualifiers.");
            limitReached = true;
            return nullptr;
        }
        expression = registry.internQualifiedName(expression, fromBytes(id));
    }
    return expression;
}

//==============================================================================
namespace
{
// An excerpt quotes at most this many bytes on either side of the position:
// the line of an error may be a whole document written on one line, or a
// string of a hundred megabytes that never ends.
constexpr size_t excerptReach = 40;

bool isUtf8Continuation(char c) noexcept
{
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}
} // namespace

juce::String StateTextParser::excerpt() const
{
    const size_t at = std::min(position, text.size());
    const std::string_view all(text);
    const size_t previousFeed = all.substr(0, at).rfind('\n');
    auto line = std::count(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(at), '\n');
    size_t lineStart = previousFeed == std::string_view::npos ? 0 : previousFeed + 1;
    // Bytes that have left memory read as zeros: their line feeds are
    // counted by the pages.
    if (pages != nullptr)
    {
        const auto dropped = pages->droppedLinesBefore(at);
        line += static_cast<std::ptrdiff_t>(dropped.feeds);
        lineStart = std::max(lineStart, dropped.lineStart);
    }

    // Cut at whole characters, and say where the line goes on.
    size_t before = lineStart;
    if (at - lineStart > excerptReach)
    {
        before = at - excerptReach;
        while (before < at && isUtf8Continuation(all[before]))
            ++before;
    }
    const std::string_view rest = all.substr(at, excerptReach + 1);
    size_t after = std::min(rest.find('\n'), rest.size());
    const bool cutAfter = after > excerptReach;
    if (cutAfter)
    {
        after = excerptReach;
        while (after > 0 && isUtf8Continuation(rest[after]))
            --after;
    }

    return "Stream: " + streamName + "\nLine: " + juce::String(static_cast<int64_t>(line))
           + "\nColumn: " + juce::String(static_cast<uint64_t>(at - lineStart)) + "\nEntire line in question: "
           + (before > lineStart ? "..." : "") + fromBytes(all.substr(before, at - before)) + "[*Here*] "
           + fromBytes(rest.substr(0, after)) + (cutAfter ? "..." : "") + "\n";
}

void StateTextParser::report(const juce::String& message, bool repeatExcerpt)
{
    if (reported)
        return;
    reported = true;
    const auto where = excerpt();
    context.error(where + " => " + message + (repeatExcerpt ? where : juce::String()));
}

//==============================================================================
StatePtr State::parse(ExecutionContext& context, const juce::String& text, const juce::String& streamName)
{
    StateTextParser parser(text, streamName, context);
    auto state = parser.parseState(true);
    if (state == nullptr)
    {
        // Declaration texts are quoted whole; a text of any length is not.
        static constexpr int longestQuoted = 200;
        context.error(
            "Could not parse value "
            + (text.length() <= longestQuoted ? text : text.substring(0, static_cast<int>(2 * excerptReach)) + "...")
                  .quoted());
    }
    return state;
}

const ClassExpression* readClassExpression(const juce::String& text)
{
    ExecutionContext silent;
    StateTextParser parser(text, "Class Expression", silent);
    auto* expression = parser.parseClassExpression();
    return expression != nullptr && parser.isAtEnd() ? expression : nullptr;
}
} // namespace qix

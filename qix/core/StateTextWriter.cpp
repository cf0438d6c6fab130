#include <qix/core/StateTextWriter.h>

#include <qix/core/ClassExpression.h>
#include <qix/core/ExecutionContext.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qix
{
namespace
{
// Spellings into a caller's buffer: the writer puts hundreds of thousands of
// numbers into one text and makes no string for any of them.
size_t hexTo(char* out, uint64_t value) noexcept
{
    char digits[16];
    size_t n = 0;
    do
    {
        digits[n++] = "0123456789abcdef"[value & 0xf];
        value >>= 4;
    } while (value != 0);
    for (size_t i = 0; i < n; ++i)
        out[i] = digits[n - 1 - i];
    return n;
}

// At least 24 bytes of room.
size_t integerTo(char* out, int64_t value) noexcept
{
    if (value == std::numeric_limits<int32_t>::max() || value == std::numeric_limits<int32_t>::min())
    {
        std::memcpy(out, value > 0 ? "+oo" : "-oo", 3);
        return 3;
    }
    return static_cast<size_t>(std::to_chars(out, out + 24, value).ptr - out);
}

// printf's %.12g in the classic locale, through the exact conversion.
size_t realToPrecise(char* out, double value) noexcept
{
    const auto result = std::to_chars(out, out + 39, value, std::chars_format::general, 12);
    return static_cast<size_t>(result.ptr - out);
}

// %.12g laid out from its significant digits (without trailing zeros) and
// the decimal exponent of the first.
size_t layOutGeneral(char* out, bool negative, const char* digits, int count, int exponent, bool& hasPoint) noexcept
{
    char* o = out;
    if (negative)
        *o++ = '-';
    if (exponent < -4 || exponent >= 12)
    {
        hasPoint = count > 1;
        *o++ = digits[0];
        if (count > 1)
        {
            *o++ = '.';
            std::memcpy(o, digits + 1, static_cast<size_t>(count - 1));
            o += count - 1;
        }
        *o++ = 'e';
        *o++ = exponent < 0 ? '-' : '+';
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10)
            *o++ = '0';
        o = std::to_chars(o, o + 4, magnitude).ptr;
    }
    else if (exponent >= 0)
    {
        const int whole = exponent + 1;
        hasPoint = count > whole;
        for (int i = 0; i < whole; ++i)
            *o++ = i < count ? digits[i] : '0';
        if (count > whole)
        {
            *o++ = '.';
            std::memcpy(o, digits + whole, static_cast<size_t>(count - whole));
            o += count - whole;
        }
    }
    else
    {
        hasPoint = true;
        *o++ = '0';
        *o++ = '.';
        for (int i = 0; i < -exponent - 1; ++i)
            *o++ = '0';
        std::memcpy(o, digits, static_cast<size_t>(count));
        o += count;
    }
    return static_cast<size_t>(o - out);
}

// The twelve-digit rounding of a normal, non-zero magnitude from one scaling
// by a power of ten that a double holds exactly: the scaled value lies in
// [1e11, 1e12) and is off by less than 2^-53 of itself (under 1.2e-4), so
// its rounding to a whole number is that of the exact value unless its
// fraction lies near one half. False then, and for magnitudes whose power of
// ten is not exact (below 1e-11 or from 1e34 on): the caller converts those
// exactly. Reals of documents (coordinates, colours, times) take this path.
bool roundToTwelveDigits(double magnitude, uint64_t& mantissa, int& exponent) noexcept
{
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const auto binaryExponent = static_cast<int>((std::bit_cast<uint64_t>(magnitude) >> 52) & 0x7ff) - 1023;
    // The decimal exponent of the first digit is this or one more.
    int decimalExponent = static_cast<int>(std::floor(binaryExponent * 0.30102999566398120));
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const int power = 11 - decimalExponent;
        if (power > 22 || power < -22)
            return false;
        const double scaled = power >= 0 ? magnitude * powers[power] : magnitude / powers[-power];
        if (scaled >= 1e12)
        {
            ++decimalExponent;
            continue;
        }
        if (scaled < 1e11)
            return false;
        // Below 2^63: the conversion cuts the fraction off, and taking the
        // whole part back off is exact.
        const auto whole = static_cast<uint64_t>(scaled);
        const double fraction = scaled - static_cast<double>(whole);
        if (std::fabs(fraction - 0.5) < 1e-3)
            return false;
        mantissa = whole + (fraction > 0.5 ? 1 : 0);
        if (mantissa == 1000000000000ull)
        {
            mantissa = 100000000000ull;
            ++decimalExponent;
        }
        exponent = decimalExponent;
        return true;
    }
    return false;
}

// %.12g from the shortest digits that read back as the value: for a normal
// double those are the twelve-digit rounding of the value itself when there
// are at most twelve of them, or when there are fourteen or more (then no
// decimal of thirteen digits lies between the value and them, so both round
// alike). Thirteen digits, the one case where they might not, and subnormal
// values take the exact conversion.
size_t realToGeneral(char* out, double value, bool& hasPoint) noexcept
{
    hasPoint = true;
    // Below the normal range a double holds fewer digits than twelve, and
    // its shortest digits say less than its twelve-digit rounding.
    if (value != 0.0 && std::fabs(value) < DBL_MIN)
    {
        const size_t n = realToPrecise(out, value);
        hasPoint = std::memchr(out, '.', n) != nullptr;
        return n;
    }
    char digits[24];
    int count = 0;
    int exponent = 0;
    if (uint64_t mantissa = 0; value != 0.0 && roundToTwelveDigits(std::fabs(value), mantissa, exponent))
    {
        // Two digits at a time, in two independent halves of six.
        static constexpr char pairs[] =
            "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
            "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
            "8081828384858687888990919293949596979899";
        auto high = static_cast<uint32_t>(mantissa / 1000000);
        auto low = static_cast<uint32_t>(mantissa % 1000000);
        for (int i = 4; i >= 0; i -= 2)
        {
            std::memcpy(digits + i, pairs + 2 * (high % 100), 2);
            std::memcpy(digits + 6 + i, pairs + 2 * (low % 100), 2);
            high /= 100;
            low /= 100;
        }
        count = 12;
        while (count > 1 && digits[count - 1] == '0')
            --count;
        return layOutGeneral(out, value < 0, digits, count, exponent, hasPoint);
    }

    char shortest[40];
    const auto converted = std::to_chars(shortest, shortest + sizeof(shortest), value, std::chars_format::scientific);
    const char* p = shortest;
    const char* end = converted.ptr;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.')
            digits[count++] = *p;
    std::from_chars(p + 1 + (p[1] == '+'), end, exponent);

    if (count == 13)
    {
        const size_t n = realToPrecise(out, value);
        hasPoint = std::memchr(out, '.', n) != nullptr;
        return n;
    }
    if (count > 12)
    {
        // Fourteen digits or more end in a non-zero digit: a 5 in the
        // thirteenth place is more than half.
        const bool up = digits[12] >= '5';
        count = 12;
        if (up)
        {
            int i = 11;
            while (i >= 0 && digits[i] == '9')
                digits[i--] = '0';
            if (i >= 0)
                ++digits[i];
            else
            {
                digits[0] = '1';
                ++exponent;
            }
        }
    }
    while (count > 1 && digits[count - 1] == '0')
        --count;
    return layOutGeneral(out, negative, digits, count, exponent, hasPoint);
}

// At least 40 bytes of room.
size_t realTo(char* out, double value) noexcept
{
    const char* fixed = nullptr;
    if (value == DBL_MAX)
        fixed = "+oo";
    else if (value == -DBL_MAX)
        fixed = "-oo";
    else if (!std::isfinite(value))
        fixed = "0.0";
    if (fixed != nullptr)
    {
        std::memcpy(out, fixed, 3);
        return 3;
    }
    // The same text whatever the process locale is.
    bool hasPoint = true;
    auto n = realToGeneral(out, value, hasPoint);
    if (!hasPoint)
        out[n++] = '.';
    return n;
}

size_t uidTo(char* out, uint64_t uid) noexcept
{
    if (uid == 0)
    {
        std::memcpy(out, "nil", 3);
        return 3;
    }
    out[0] = '@';
    return 1 + hexTo(out + 1, uid);
}

// Characters (code points) in UTF-8 bytes.
int64_t characters(const char* bytes, size_t size) noexcept
{
    int64_t count = 0;
    for (size_t i = 0; i < size; ++i)
        count += (static_cast<unsigned char>(bytes[i]) & 0xc0) != 0x80;
    return count;
}

int64_t characters(std::string_view bytes) noexcept
{
    return characters(bytes.data(), bytes.size());
}

int64_t decimalDigits(uint64_t value) noexcept
{
    int64_t digits = 1;
    while (value >= 10)
    {
        value /= 10;
        ++digits;
    }
    return digits;
}

// A juce::String holds the code points U+DC80 to U+DCFF for the bytes of a
// file name that are not UTF-8, one each. As UTF-8 they would be surrogates,
// which make the whole text read as another encoding: each is written as a
// backslash, "x" and its byte in two lowercase hexadecimal digits. Every
// other backslash of a text is doubled, so no text written otherwise holds
// that form, and a reader that does not know it reads those four characters.
//
// Whether the text may hold those code points or others that are no
// characters: in the UTF-8 a juce::String holds, only surrogates and code
// points beyond U+10FFFF begin with these bytes.
bool mayHoldNonCharacters(const char* bytes, size_t size) noexcept
{
    size_t found = 0;
    for (size_t i = 0; i < size; ++i)
    {
        const auto c = static_cast<unsigned char>(bytes[i]);
        found += static_cast<size_t>(c == 0xed || c >= 0xf4);
    }
    return found != 0;
}

// Appends the text between its quotes, carried bytes escaped, and counts the
// characters written. A code point that is no character and carries no byte
// (another surrogate, one beyond U+10FFFF, or bytes that are not UTF-8 at
// all) is written as U+FFFD: false then, for a writer that must not lose it.
bool appendStringContent(std::string& out, const char* bytes, size_t size, int64_t& written)
{
    bool whole = true;
    for (size_t i = 0; i < size;)
    {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80)
        {
            if (lead == '\\' || lead == '"')
            {
                out += '\\';
                ++written;
            }
            out += static_cast<char>(lead);
            ++written;
            ++i;
            continue;
        }
        size_t extra = 0;
        uint32_t codePoint = 0, least = 0;
        if (lead >= 0xc0 && lead < 0xe0)
            extra = 1, codePoint = lead & 0x1fu, least = 0x80;
        else if (lead >= 0xe0 && lead < 0xf0)
            extra = 2, codePoint = lead & 0x0fu, least = 0x800;
        else if (lead >= 0xf0 && lead < 0xf8)
            extra = 3, codePoint = lead & 0x07u, least = 0x10000;
        bool formed = extra > 0 && size - i > extra;
        for (size_t k = 1; formed && k <= extra; ++k)
        {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            formed = (next & 0xc0) == 0x80;
            codePoint = (codePoint << 6) | (next & 0x3fu);
        }
        formed = formed && codePoint >= least;
        if (formed && codePoint <= 0x10ffff && (codePoint < 0xd800 || codePoint > 0xdfff))
            out.append(bytes + i, extra + 1), written += 1;
        else if (formed && codePoint >= 0xdc80 && codePoint <= 0xdcff)
        {
            const char escape[] = {'\\', 'x', "0123456789abcdef"[(codePoint >> 4) & 0xf],
                                   "0123456789abcdef"[codePoint & 0xf]};
            out.append(escape, sizeof(escape));
            written += 4;
        }
        else
        {
            out += "\xef\xbf\xbd";
            written += 1;
            whole = false;
        }
        i += formed ? extra + 1 : 1;
    }
    return whole;
}

void appendEscaped(std::string& out, const juce::String& text)
{
    const char* bytes = text.toRawUTF8();
    const size_t size = std::strlen(text.toRawUTF8());
    out.reserve(out.size() + size + 2);
    out += '"';
    if (mayHoldNonCharacters(bytes, size))
    {
        int64_t written = 0;
        appendStringContent(out, bytes, size, written);
        out += '"';
        return;
    }
    size_t start = 0;
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] == '\\' || bytes[i] == '"')
        {
            out.append(bytes + start, i - start);
            out += '\\';
            start = i;
        }
    out.append(bytes + start, size - start);
    out += '"';
}

juce::String fromUtf8(const std::string& text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

juce::String fromUtf8(const char* text, size_t size)
{
    return juce::String::fromUTF8(text, static_cast<int>(size));
}

std::string expressionString(const ClassExpression* expression)
{
    if (expression == nullptr)
        return "<noclass>";
    const auto text = expression->toString();
    return std::string(text.toRawUTF8(), std::strlen(text.toRawUTF8()));
}

// How many levels below the State it labels the reader goes to read an
// expression's text: each template's parameters and each list in them a
// level deeper, the target of an owned pointer one more. Quoted text does
// not count. An empty list counts a level it does not use: too many is safe.
int expressionTextNesting(std::string_view text) noexcept
{
    int level = 0;
    int deepest = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        switch (text[i])
        {
            case '(':
            case '{': deepest = std::max(deepest, ++level); break;
            case ')':
            case '}': --level; break;
            case '=':
                if (i + 1 < text.size() && text[i + 1] == '>')
                    deepest = std::max(deepest, level + 1);
                break;
            case '"':
                for (++i; i < text.size() && text[i] != '"'; ++i)
                    if (text[i] == '\\')
                        ++i;
                break;
            default: break;
        }
    }
    return deepest;
}

// The one-line form of toString, appended: scalar kinds as the writer spells
// them, lists `depth` levels deep.
void appendOneLine(std::string& out, const State& state, int depth)
{
    char buffer[48];
    switch (state.getKind())
    {
        case State::Kind::Void: out += "void"; return;
        case State::Kind::Boolean: out += state.getBoolean() ? "True" : "False"; return;
        case State::Kind::Integer: out.append(buffer, integerTo(buffer, state.getInteger())); return;
        case State::Kind::Real: out.append(buffer, realTo(buffer, state.getReal())); return;
        case State::Kind::String: appendEscaped(out, state.getString()); return;
        case State::Kind::WeakPointer:
            out += "-> ";
            out.append(buffer, uidTo(buffer, state.getWeakPointerUid()));
            return;
        case State::Kind::OwnedPointer: {
            const auto& pointed = state.getPointedState();
            out += "=> ";
            out.append(buffer, uidTo(buffer, pointed != nullptr ? pointed->getUid() : 0));
            return;
        }
        case State::Kind::Variables:
            if (depth == 0)
            {
                out += "{...}";
                return;
            }
            out += '{';
            for (int i = 0; i < state.getNumVariables(); ++i)
            {
                if (i > 0)
                    out += ", ";
                const auto& entry = state.getVariableEntry(i);
                if (entry.name.isNotEmpty())
                {
                    out.append(entry.name.toRawUTF8(), std::strlen(entry.name.toRawUTF8()));
                    out += " = ";
                }
                if (entry.state == nullptr)
                    out += "void";
                else
                    appendOneLine(out, *entry.state, depth - 1);
            }
            out += '}';
            return;
        case State::Kind::ClassExpression: out += expressionString(state.getClassExpressionValue()); return;
        case State::Kind::NativePointer:
            out += "0x";
            out.append(buffer, hexTo(buffer, reinterpret_cast<uintptr_t>(state.getNativePointer())));
            return;
        case State::Kind::Buffer: return;
    }
}
} // namespace

juce::String toLowerHex(uint64_t value)
{
    char digits[16];
    return fromUtf8(digits, hexTo(digits, value));
}

juce::String formatStateUid(uint64_t uid)
{
    char text[24];
    return fromUtf8(text, uidTo(text, uid));
}

juce::String formatStateInteger(int64_t value)
{
    char text[24];
    return fromUtf8(text, integerTo(text, value));
}

juce::String formatStateReal(double value)
{
    char text[40];
    return fromUtf8(text, realTo(text, value));
}

juce::String formatStateString(const juce::String& text)
{
    std::string quoted;
    appendEscaped(quoted, text);
    return fromUtf8(quoted);
}

//==============================================================================
juce::String State::toString(int depth) const
{
    // A tree built in code may be deeper than any stack: the rest is shown as "{...}".
    if (depth < 0 || depth > StateTextWriter::maximumNesting)
        depth = StateTextWriter::maximumNesting;
    switch (getKind())
    {
        case Kind::Void: return "void";
        case Kind::Boolean: return getBoolean() ? "True" : "False";
        case Kind::Variables:
            if (depth == 0)
                return "{...}";
            break;
        case Kind::Buffer: return {};
        default: break;
    }
    std::string result;
    appendOneLine(result, *this, depth);
    return fromUtf8(result);
}

juce::String State::toText() const
{
    juce::MemoryOutputStream text;
    StateTextWriter writer(text, nullptr);
    writer.write(*this);
    // A cut tree is refused as a file would be: its text would read back as
    // another value.
    if (writer.wasTooDeep())
    {
        getCurrentExecutionContext().error("Could not write text: values are nested deeper than "
                                           + juce::String(StateTextWriter::maximumNesting) + " levels");
        return {};
    }
    text << "\n";
    return text.toUTF8();
}

//==============================================================================
StateTextWriter::StateTextWriter(juce::OutputStream& text, juce::OutputStream* binary)
    : textStream(text), binaryStream(binary)
{
}

namespace
{
constexpr size_t flushSize = size_t(1) << 16;

bool isAscii(const char* bytes, size_t size) noexcept
{
    for (size_t i = 0; i < size; ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return false;
    return true;
}

int64_t charactersOf(const char* bytes, size_t size) noexcept
{
    return isAscii(bytes, size) ? static_cast<int64_t>(size) : characters(bytes, size);
}

// Whether a text is written as it is, one column a byte: ASCII without a
// backslash or a quote. Most texts are, long ones (descriptions, sources)
// among them: they are looked through sixteen bytes at a time.
bool isPlainText(const char* bytes, size_t size) noexcept
{
    size_t i = 0;
#if defined(__SSE2__)
    __m128i found = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16)
    {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        // Bytes from 0x80 on have their top bit set, as do the matches.
        found = _mm_or_si128(found, _mm_or_si128(chunk, _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\\')),
                                                                     _mm_cmpeq_epi8(chunk, _mm_set1_epi8('"')))));
    }
    if (_mm_movemask_epi8(found) != 0)
        return false;
#endif
    bool special = false;
    for (; i < size; ++i)
    {
        const auto c = static_cast<unsigned char>(bytes[i]);
        special |= c >= 0x80 || c == '\\' || c == '"';
    }
    return !special;
}
} // namespace

void StateTextWriter::grow(size_t bytes)
{
    const size_t capacity = std::max({pendingCapacity * 2, pendingSize + bytes, flushSize * 2});
    auto grown = std::make_unique<char[]>(capacity);
    if (pendingSize > 0)
        std::memcpy(grown.get(), pending.get(), pendingSize);
    pending = std::move(grown);
    pendingCapacity = capacity;
}

void StateTextWriter::flushText()
{
    if (pendingSize == 0)
        return;
    if (!textStream.write(pending.get(), pendingSize))
        textOk = false;
    pendingSize = 0;
}

void StateTextWriter::flushIfFull()
{
    if (!trial.active && pendingSize >= flushSize)
        flushText();
}

void StateTextWriter::breakLine()
{
    const auto indent = static_cast<size_t>(indentation());
    // The blanks go in whole pieces of sixteen, past the indentation into
    // room that the next piece overwrites: no call for a few bytes.
    static constexpr char blanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    char* out = room(indent + 1 + sizeof(blanks));
    *out = '\n';
    for (size_t i = 0; i < indent; i += sizeof(blanks))
        std::memcpy(out + 1 + i, blanks, sizeof(blanks));
    pendingSize += indent + 1;
    column = indentation();
    pendingBreak = false;
}

void StateTextWriter::putString(const juce::String& text)
{
    beginPiece();
    const char* bytes = text.toRawUTF8();
    const size_t size = std::strlen(bytes);
    if (isPlainText(bytes, size))
    {
        char* const out = room(size + 2);
        out[0] = '"';
        std::memcpy(out + 1, bytes, size);
        out[size + 1] = '"';
        pendingSize += size + 2;
        column += static_cast<int64_t>(size + 2);
        return;
    }
    // Others are counted in one pass that the compiler runs over many bytes
    // at once: their escapes and their characters.
    size_t escapes = 0;
    size_t continuations = 0;
    size_t nonCharacterLeads = 0;
    for (size_t i = 0; i < size; ++i)
    {
        const auto c = static_cast<unsigned char>(bytes[i]);
        escapes += static_cast<size_t>(c == '\\' || c == '"');
        continuations += static_cast<size_t>((c & 0xc0) == 0x80);
        nonCharacterLeads += static_cast<size_t>(c == 0xed || c >= 0xf4);
    }
    if (nonCharacterLeads != 0)
    {
        // Carried bytes, or what no UTF-8 text holds: spelled one by one.
        std::string content;
        int64_t written = 2;
        content += '"';
        if (!appendStringContent(content, bytes, size, written))
            nonCharacters = true;
        content += '"';
        std::memcpy(room(content.size()), content.data(), content.size());
        pendingSize += content.size();
        column += written;
        return;
    }
    char* const start = room(size + escapes + 2);
    char* out = start;
    *out++ = '"';
    if (escapes == 0)
    {
        std::memcpy(out, bytes, size);
        out += size;
    }
    else
        for (size_t i = 0; i < size; ++i)
        {
            const char c = bytes[i];
            if (c == '\\' || c == '"')
                *out++ = '\\';
            *out++ = c;
        }
    *out++ = '"';
    pendingSize += static_cast<size_t>(out - start);
    column += static_cast<int64_t>(size + escapes + 2 - continuations);
}

const StateTextWriter::ExpressionText& StateTextWriter::expressionText(const ClassExpression* expression)
{
    if (expression == lastExpression && lastExpressionText != nullptr)
        return *lastExpressionText;
    auto found = expressionTexts.find(expression);
    if (found == expressionTexts.end())
    {
        auto text = expressionString(expression);
        const auto length = characters(std::string_view(text));
        const int textNesting = expressionTextNesting(text);
        found = expressionTexts.emplace(expression, ExpressionText{std::move(text), length, textNesting}).first;
    }
    lastExpression = expression;
    lastExpressionText = &found->second;
    return found->second;
}

void StateTextWriter::write(const State& state)
{
    for (auto& entry : spelledNames)
        entry.text = nullptr;
    writeState(state);
    flushText();
}

int64_t StateTextWriter::putName(const juce::String& name)
{
    const char* const text = name.toRawUTF8();
    auto& entry = spelledNames[(reinterpret_cast<uintptr_t>(text) >> 4) & (spelledNameCount - 1)];
    if (entry.text != text)
    {
        const size_t size = std::strlen(text);
        entry.text = text;
        entry.size = static_cast<uint32_t>(std::min(size, sizeof(entry.spelling)));
        entry.characters = charactersOf(text, size) + 3;
        if (size + 3 <= sizeof(entry.spelling))
        {
            std::memcpy(entry.spelling, text, size);
            std::memcpy(entry.spelling + size, " = ", 3);
        }
        else
            entry.text = nullptr;
    }
    beginPiece();
    if (entry.text == text)
    {
        // The whole entry in one copy of a known size; what lies past the
        // name is overwritten by the next piece.
        std::memcpy(room(sizeof(entry.spelling)), entry.spelling, sizeof(entry.spelling));
        pendingSize += entry.size + 3;
        column += entry.characters;
        return entry.characters;
    }
    // Longer names are spelled each time.
    const size_t size = std::strlen(text);
    const int64_t characters = charactersOf(text, size) + 3;
    char* const out = room(size + 3);
    std::memcpy(out, text, size);
    std::memcpy(out + size, " = ", 3);
    pendingSize += size + 3;
    column += characters;
    return characters;
}

bool StateTextWriter::expressionFits(const ClassExpression* expression)
{
    if (nesting + expressionText(expression).nesting <= maximumNesting)
        return true;
    tooDeep = true;
    return false;
}

void StateTextWriter::writeLabels(const State& state)
{
    if (auto* expression = state.getClassExpression(); expression != nullptr && expressionFits(expression))
    {
        const auto& text = expressionText(expression);
        beginPiece();
        char* out = room(text.text.size() + 2);
        out[0] = '\'';
        std::memcpy(out + 1, text.text.data(), text.text.size());
        out[text.text.size() + 1] = ' ';
        pendingSize += text.text.size() + 2;
        column += text.length + 2;
    }
    if (const uint64_t uid = state.getUid(); uid != 0)
    {
        beginPiece();
        char* out = room(24);
        const size_t n = uidTo(out, uid);
        out[n] = ' ';
        commitAscii(n + 1);
    }
    if (state.version != 0)
    {
        beginPiece();
        char* out = room(24);
        out[0] = '#';
        const size_t n = 1 + integerTo(out + 1, state.version);
        out[n] = ' ';
        commitAscii(n + 1);
    }
}

// The labels counted as the line-fitting rule counts them; false once the
// line is full.
bool StateTextWriter::measureLabels(const State& state)
{
    if (auto* expression = state.getClassExpression(); expression != nullptr && expressionFits(expression))
        trial.measured += expressionText(expression).length + 2;
    if (const uint64_t uid = state.getUid(); uid != 0)
    {
        char buffer[24];
        trial.measured += static_cast<int64_t>(uidTo(buffer, uid)) + 1;
    }
    if (state.version != 0)
    {
        char buffer[24];
        trial.measured += static_cast<int64_t>(integerTo(buffer, state.version)) + 2;
    }
    return trial.measured < trial.room;
}

size_t StateTextWriter::spellReal(char* out, double value)
{
    if (spelledReals == nullptr)
        spelledReals = std::make_unique<SpelledReal[]>(spelledRealCount);
    const auto bits = std::bit_cast<uint64_t>(value);
    auto& entry = spelledReals[((bits * 0x9e3779b97f4a7c15ull) >> 57) & (spelledRealCount - 1)];
    if (entry.length == 0 || entry.bits != bits)
    {
        entry.length = static_cast<uint32_t>(realTo(entry.text, value));
        entry.bits = bits;
    }
    std::memcpy(out, entry.text, sizeof(entry.text));
    return entry.length;
}

void StateTextWriter::writeScalar(const State& state)
{
    beginPiece();
    switch (state.getKind())
    {
        case State::Kind::NativePointer: {
            char* out = room(24);
            out[0] = '0';
            out[1] = 'x';
            commitAscii(2 + hexTo(out + 2, reinterpret_cast<uintptr_t>(state.getNativePointer())));
            return;
        }
        case State::Kind::String: putString(state.getString()); return;
        case State::Kind::Void: putAscii("void"); return;
        case State::Kind::Boolean: putAscii(state.getBoolean() ? "True" : "False"); return;
        case State::Kind::Integer: commitAscii(integerTo(room(24), state.getInteger())); return;
        case State::Kind::Real: commitAscii(spellReal(room(48), state.getReal())); return;
        case State::Kind::WeakPointer: {
            char* out = room(24);
            std::memcpy(out, "-> ", 3);
            commitAscii(3 + uidTo(out + 3, state.getWeakPointerUid()));
            return;
        }
        case State::Kind::ClassExpression: {
            if (!expressionFits(state.getClassExpressionValue()))
            {
                putAscii("void");
                return;
            }
            const auto& text = expressionText(state.getClassExpressionValue());
            put(text.text.data(), text.text.size(), text.length);
            return;
        }
        case State::Kind::Buffer:
        case State::Kind::OwnedPointer:
        case State::Kind::Variables: return;
    }
}

namespace
{
class WriterNestingGuard
{
public:
    explicit WriterNestingGuard(int& n) noexcept : nesting(++n) {}
    ~WriterNestingGuard() { --nesting; }
    WriterNestingGuard(const WriterNestingGuard&) = delete;
    WriterNestingGuard& operator=(const WriterNestingGuard&) = delete;

private:
    int& nesting;
};

// Whether a State's text holds another State: a list of any variables, or an
// owned pointer (whose missing target is written as void).
bool holdsStates(const State& state) noexcept
{
    return state.getKind() == State::Kind::OwnedPointer
           || (state.getKind() == State::Kind::Variables && state.getNumVariables() > 0);
}

// The States under a State, one after another.
template <typename Visit>
void forEachChild(const State& state, Visit&& visit)
{
    if (state.getKind() == State::Kind::OwnedPointer)
    {
        if (auto* pointed = state.getPointedState().get())
            visit(*pointed);
        return;
    }
    for (int i = 0; i < state.getNumVariables(); ++i)
        if (auto* child = state.getVariable(i).get())
            visit(*child);
}
} // namespace

bool StateTextWriter::isTooDeep(const State& root)
{
    // Depth first with a stack of its own: the tree may be deeper than the
    // thread's stack allows to recurse.
    struct Visit
    {
        const State* state;
        int depth;
    };
    std::vector<Visit> pending{{&root, 1}};
    std::unordered_map<const ClassExpression*, int> expressionNestings;
    const auto reachesTooDeep = [&expressionNestings](const ClassExpression* expression, int depth) {
        if (expression == nullptr)
            return false;
        auto found = expressionNestings.find(expression);
        if (found == expressionNestings.end())
            found = expressionNestings.emplace(expression, expressionTextNesting(expressionString(expression))).first;
        return depth + found->second > maximumNesting;
    };
    while (!pending.empty())
    {
        const Visit visit = pending.back();
        pending.pop_back();
        if (holdsStates(*visit.state) && visit.depth >= maximumNesting)
            return true;
        if (reachesTooDeep(visit.state->getClassExpression(), visit.depth)
            || reachesTooDeep(visit.state->getClassExpressionValue(), visit.depth))
            return true;
        forEachChild(*visit.state, [&](const State& child) { pending.push_back({&child, visit.depth + 1}); });
    }
    return false;
}

void StateTextWriter::writeState(const State& state)
{
    const WriterNestingGuard guard(nesting);
    if (nesting >= maximumNesting && holdsStates(state))
    {
        tooDeep = true;
        putAscii("void");
        return;
    }
    const auto kind = state.getKind();
    const bool nested = (kind == State::Kind::Variables && state.getNumVariables() > 0)
                        || (kind == State::Kind::OwnedPointer && state.getPointedState() != nullptr);
    if (nested)
    {
        const int64_t start = column != 0 ? column : indentation();
        if (start < lineWidth && fitsOnOneLine(state, lineWidth - start))
            return;
    }

    writeLabels(state);
    switch (kind)
    {
        case State::Kind::OwnedPointer:
            putAscii("=> ");
            if (auto& pointed = state.getPointedState(); pointed != nullptr)
                writeState(*pointed);
            else
                putAscii("void");
            break;
        case State::Kind::Variables:
            if (state.getNumVariables() > 0)
                writeVariables(state);
            else
                putAscii("void");
            break;
        case State::Kind::Buffer:
            writeBufferRecord(state.getBuffer());
            writeBufferBytes(state.getBuffer());
            break;
        default: writeScalar(state); break;
    }
    flushIfFull();
}

bool StateTextWriter::fitsOnOneLine(const State& state, int64_t lineRoom)
{
    trial.active = true;
    trial.measured = 0;
    trial.room = lineRoom;
    trial.start = pendingSize;
    trial.column = column;
    trial.pendingBreak = pendingBreak;
    trial.binaryPosition = binaryPosition;
    trial.buffers.clear();

    const bool fits = writeOneLine(state) && trial.measured < trial.room;
    trial.active = false;
    if (!fits)
    {
        pendingSize = trial.start;
        column = trial.column;
        pendingBreak = trial.pendingBreak;
        binaryPosition = trial.binaryPosition;
        return false;
    }
    for (const auto* buffer : trial.buffers)
        writeBufferBytes(*buffer);
    flushIfFull();
    return true;
}

// The one-line form, counted as it goes; false as soon as it cannot fit.
bool StateTextWriter::writeOneLine(const State& state)
{
    // `nesting` is the depth of this State; one whose text would hold States
    // deeper than the limit is settled by writeState.
    if ((nesting >= maximumNesting && holdsStates(state)) || !measureLabels(state))
        return false;
    writeLabels(state);

    auto& measured = trial.measured;
    switch (state.getKind())
    {
        case State::Kind::OwnedPointer:
            measured += 3;
            putAscii("=> ");
            if (auto& pointed = state.getPointedState(); pointed != nullptr)
            {
                const WriterNestingGuard guard(nesting);
                return writeOneLine(*pointed);
            }
            measured += 4;
            putAscii("void");
            return true;
        case State::Kind::Variables: {
            const int count = state.getNumVariables();
            if (count == 0)
            {
                // Counted as "{}", written as "void".
                measured += 2;
                putAscii("void");
                return true;
            }
            measured += 1;
            putAscii("{");
            for (int i = 0; i < count; ++i)
            {
                if (measured >= trial.room)
                    return false;
                auto& entry = state.getVariableEntry(i);
                if (entry.name.isNotEmpty())
                    measured += putName(entry.name);
                if (entry.state != nullptr)
                {
                    const WriterNestingGuard guard(nesting);
                    if (!writeOneLine(*entry.state))
                        return false;
                }
                else
                {
                    measured += 4;
                    putAscii("void");
                }
                if (i + 1 < count)
                {
                    measured += 2;
                    putAscii(", ");
                }
            }
            measured += 1;
            putAscii("}");
            return true;
        }
        case State::Kind::NativePointer:
            // Counted as ten characters whatever the address.
            measured += 10;
            writeScalar(state);
            return true;
        case State::Kind::Buffer: {
            // Counted from the side-file offset where the line began.
            const auto& buffer = state.getBuffer();
            measured += decimalDigits(trial.binaryPosition) + decimalDigits(buffer.size) + 3;
            writeBufferRecord(buffer);
            trial.buffers.push_back(&buffer);
            return true;
        }
        case State::Kind::String: {
            // A long text (an embedded shader source, say) is tried by every
            // list above it: settle those that cannot fit without copying it.
            const auto& text = state.getString();
            const size_t bytes = std::strlen(text.toRawUTF8());
            if (static_cast<int64_t>(bytes / 4) + 2 >= trial.room - measured)
                return false;
            beginPiece();
            const int64_t before = column;
            putString(text);
            measured += column - before;
            return true;
        }
        default: {
            // Scalars are counted as written.
            beginPiece();
            const int64_t before = column;
            writeScalar(state);
            measured += column - before;
            return true;
        }
    }
}

void StateTextWriter::writeVariables(const State& state)
{
    pendingBreak = true;
    putAscii("{");
    pendingBreak = true;
    ++depth;

    const int count = state.getNumVariables();
    for (int i = 0; i < count; ++i)
    {
        auto& entry = state.getVariableEntry(i);
        if (entry.name.isNotEmpty())
            putName(entry.name);
        if (entry.state != nullptr)
            writeState(*entry.state);
        else
            putAscii("void");
        if (i + 1 < count)
            putAscii(", ");
        pendingBreak = true;
    }

    --depth;
    // The closing brace goes on its own line without being measured or
    // indented as a piece.
    breakLine();
    *room(1) = '}';
    pendingSize += 1;
    column += 1;
}

void StateTextWriter::writeBufferRecord(const StateBuffer& buffer)
{
    // "[", two numbers of at most 20 digits, " " and "]".
    char record[48];
    char* end = record;
    *end++ = '[';
    end = std::to_chars(end, end + 20, binaryPosition).ptr;
    *end++ = ' ';
    end = std::to_chars(end, end + 20, buffer.size).ptr;
    *end++ = ']';
    putAscii(std::string_view(record, static_cast<size_t>(end - record)));
    binaryPosition += buffer.size;
}

void StateTextWriter::writeBufferBytes(const StateBuffer& buffer)
{
    // Written in pieces with 64-bit counts: a buffer of 2 GiB or more must not
    // be cut short while its record claims the full size.
    static constexpr uint64_t chunk = uint64_t(1) << 30;
    static const char zeros[4096] = {};
    uint64_t done = 0;
    while (done < buffer.size)
    {
        const uint64_t remaining = buffer.size - done;
        size_t count;
        const void* source;
        if (buffer.data != nullptr)
        {
            count = static_cast<size_t>(std::min(remaining, chunk));
            source = static_cast<const char*>(buffer.data) + done;
        }
        else
        {
            // A buffer that claims bytes but has none still keeps the later
            // offsets right.
            count = static_cast<size_t>(std::min<uint64_t>(remaining, sizeof(zeros)));
            source = zeros;
        }
        if (binaryStream != nullptr && !binaryStream->write(source, count))
        {
            binaryOk = false;
            break;
        }
        done += count;
    }
}
} // namespace qix

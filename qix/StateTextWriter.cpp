#include <qix/StateTextWriter.h>

#include <qix/ClassExpression.h>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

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
    char shortest[40];
    const auto converted = std::to_chars(shortest, shortest + sizeof(shortest), value, std::chars_format::scientific);
    const char* p = shortest;
    const char* end = converted.ptr;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[24];
    int count = 0;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.')
            digits[count++] = *p;
    int exponent = 0;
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
        *o++ = '0';
        *o++ = '.';
        for (int i = 0; i < -exponent - 1; ++i)
            *o++ = '0';
        std::memcpy(o, digits, static_cast<size_t>(count));
        o += count;
    }
    return static_cast<size_t>(o - out);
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

int64_t characters(const juce::String& text) noexcept
{
    return characters(text.toRawUTF8(), std::strlen(text.toRawUTF8()));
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

void appendEscaped(std::string& out, const juce::String& text)
{
    const char* bytes = text.toRawUTF8();
    const size_t size = std::strlen(text.toRawUTF8());
    out.reserve(out.size() + size + 2);
    out += '"';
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
            out.append(buffer, uidTo(buffer, pointed != nullptr ? pointed->uid : 0));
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
    switch (kind)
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
    text << "\n";
    return text.toUTF8();
}

//==============================================================================
StateTextWriter::StateTextWriter(juce::OutputStream& text, juce::OutputStream* binary)
    : textStream(text), binaryStream(binary)
{
}

void StateTextWriter::flushText()
{
    if (pending.empty())
        return;
    if (!textStream.write(pending.data(), pending.size()))
        textOk = false;
    pending.clear();
}

void StateTextWriter::breakLine()
{
    pending += '\n';
    pending.append(static_cast<size_t>(2 * depth), ' ');
    column = 2 * depth;
    pendingBreak = false;
}

void StateTextWriter::emit(std::string_view piece)
{
    if (pendingBreak)
        breakLine();
    pending.append(piece);
    column += characters(piece);
    if (pending.size() >= 1 << 16)
        flushText();
}

void StateTextWriter::emitString(const juce::String& text)
{
    if (pendingBreak)
        breakLine();
    const size_t before = pending.size();
    appendEscaped(pending, text);
    column += characters(std::string_view(pending).substr(before));
    if (pending.size() >= 1 << 16)
        flushText();
}

const StateTextWriter::ExpressionText& StateTextWriter::expressionText(const ClassExpression* expression)
{
    auto found = expressionTexts.find(expression);
    if (found == expressionTexts.end())
    {
        auto text = expressionString(expression);
        const auto length = characters(std::string_view(text));
        found = expressionTexts.emplace(expression, ExpressionText{std::move(text), length}).first;
    }
    return found->second;
}

void StateTextWriter::write(const State& state)
{
    writeState(state, false);
    flushText();
}

void StateTextWriter::writeState(const State& state, bool insideCompact)
{
    bool compact = insideCompact;
    if (!compact)
    {
        const int64_t start = column != 0 ? column : 2 * depth;
        const int64_t room = lineWidth - start;
        compact = start < lineWidth && measure(&state, room) < room;
    }

    char buffer[48];
    if (auto* expression = state.getClassExpression())
    {
        emit("'");
        emit(expressionText(expression).text);
        emit(" ");
    }
    if (state.uid != 0)
    {
        const size_t n = uidTo(buffer, state.uid);
        buffer[n] = ' ';
        emit(std::string_view(buffer, n + 1));
    }
    if (state.version != 0)
    {
        buffer[0] = '#';
        const size_t n = 1 + integerTo(buffer + 1, state.version);
        buffer[n] = ' ';
        emit(std::string_view(buffer, n + 1));
    }

    switch (state.getKind())
    {
        case State::Kind::OwnedPointer:
            emit("=> ");
            if (auto& pointed = state.getPointedState(); pointed != nullptr)
                writeState(*pointed, compact);
            else
                emit("void");
            break;
        case State::Kind::Variables:
            if (state.getNumVariables() > 0)
                writeVariables(state, compact);
            else
                emit("void");
            break;
        case State::Kind::NativePointer:
            buffer[0] = '0';
            buffer[1] = 'x';
            emit(
                std::string_view(buffer, 2 + hexTo(buffer + 2, reinterpret_cast<uintptr_t>(state.getNativePointer()))));
            break;
        case State::Kind::Buffer: writeBuffer(state.getBuffer()); break;
        case State::Kind::String: emitString(state.getString()); break;
        case State::Kind::Void: emit("void"); break;
        case State::Kind::Boolean: emit(state.getBoolean() ? "True" : "False"); break;
        case State::Kind::Integer: emit(std::string_view(buffer, integerTo(buffer, state.getInteger()))); break;
        case State::Kind::Real: emit(std::string_view(buffer, realTo(buffer, state.getReal()))); break;
        case State::Kind::WeakPointer:
            std::memcpy(buffer, "-> ", 3);
            emit(std::string_view(buffer, 3 + uidTo(buffer + 3, state.getWeakPointerUid())));
            break;
        case State::Kind::ClassExpression: emit(expressionText(state.getClassExpressionValue()).text); break;
    }
}

void StateTextWriter::writeVariables(const State& state, bool compact)
{
    if (!compact)
        pendingBreak = true;
    emit("{");
    if (!compact)
        pendingBreak = true;
    ++depth;

    const int count = state.getNumVariables();
    for (int i = 0; i < count; ++i)
    {
        auto& entry = state.getVariableEntry(i);
        if (entry.name.isNotEmpty())
        {
            emit(std::string_view(entry.name.toRawUTF8(), std::strlen(entry.name.toRawUTF8())));
            emit(" = ");
        }
        if (entry.state != nullptr)
            writeState(*entry.state, compact);
        else
            emit("void");
        if (i + 1 < count)
            emit(", ");
        if (!compact)
            pendingBreak = true;
    }

    --depth;
    if (!compact)
        pendingBreak = true;
    // The closing brace goes on its own line without being measured or
    // indented as a piece.
    if (pendingBreak)
        breakLine();
    pending += '}';
    column += 1;
}

void StateTextWriter::writeBuffer(const StateBuffer& buffer)
{
    // "[", two numbers of at most 20 digits, " " and "]".
    char record[48];
    char* end = record;
    *end++ = '[';
    end = std::to_chars(end, end + 20, binaryPosition).ptr;
    *end++ = ' ';
    end = std::to_chars(end, end + 20, buffer.size).ptr;
    *end++ = ']';
    emit(std::string_view(record, static_cast<size_t>(end - record)));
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
    binaryPosition += buffer.size;
}

int64_t StateTextWriter::measure(const State* state, int64_t limit)
{
    int64_t sum = 0;
    addMeasure(state, sum, limit);
    return sum;
}

void StateTextWriter::addMeasure(const State* state, int64_t& sum, int64_t limit)
{
    if (sum >= limit)
        return;
    if (state == nullptr)
    {
        sum += 4;
        return;
    }

    char buffer[48];
    if (auto* expression = state->getClassExpression())
        sum += expressionText(expression).length + 2;
    if (state->uid != 0)
        sum += static_cast<int64_t>(uidTo(buffer, state->uid)) + 1;
    if (state->version != 0)
        sum += static_cast<int64_t>(integerTo(buffer, state->version)) + 2;
    if (sum >= limit)
        return;

    switch (state->getKind())
    {
        case State::Kind::OwnedPointer:
            sum += 3;
            addMeasure(state->getPointedState().get(), sum, limit);
            return;
        case State::Kind::Variables: {
            const int count = state->getNumVariables();
            if (count == 0)
            {
                sum += 2; // "{}"
                return;
            }
            sum += 1;
            for (int i = 0; i < count; ++i)
            {
                if (sum >= limit)
                    return;
                auto& entry = state->getVariableEntry(i);
                if (entry.name.isNotEmpty())
                    sum += characters(entry.name) + 3;
                addMeasure(entry.state.get(), sum, limit);
                if (i + 1 < count)
                    sum += 2;
            }
            sum += 1;
            return;
        }
        case State::Kind::NativePointer: sum += 10; return;
        case State::Kind::Buffer:
            sum += decimalDigits(binaryPosition) + decimalDigits(state->getBuffer().size) + 3;
            return;
        case State::Kind::String: {
            // A long text (an embedded shader source, say) is measured by every
            // list above it: settle those that cannot fit without escaping them.
            const auto& text = state->getString();
            const size_t bytes = std::strlen(text.toRawUTF8());
            const auto leastLength = static_cast<int64_t>(bytes / 4) + 2;
            if (leastLength >= limit - sum)
            {
                sum += leastLength;
                return;
            }
            const char* raw = text.toRawUTF8();
            int64_t length = 2;
            for (size_t i = 0; i < bytes; ++i)
            {
                const auto c = static_cast<unsigned char>(raw[i]);
                length += ((c & 0xc0) != 0x80) + (c == '\\' || c == '"');
            }
            sum += length;
            return;
        }
        case State::Kind::Void: sum += 4; return;
        case State::Kind::Boolean: sum += state->getBoolean() ? 4 : 5; return;
        case State::Kind::Integer: sum += static_cast<int64_t>(integerTo(buffer, state->getInteger())); return;
        case State::Kind::Real: sum += static_cast<int64_t>(realTo(buffer, state->getReal())); return;
        case State::Kind::WeakPointer:
            sum += 3 + static_cast<int64_t>(uidTo(buffer, state->getWeakPointerUid()));
            return;
        case State::Kind::ClassExpression: sum += expressionText(state->getClassExpressionValue()).length; return;
    }
}
} // namespace qix

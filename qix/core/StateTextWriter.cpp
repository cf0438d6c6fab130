#include <qix/core/StateTextWriter.h>

#include <qix/core/ClassExpression.h>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace qix
{
juce::String toLowerHex(uint64_t value)
{
    char digits[17];
    int n = 16;
    digits[n] = 0;
    do
    {
        digits[--n] = "0123456789abcdef"[value & 0xf];
        value >>= 4;
    } while (value != 0);
    return juce::String(digits + n);
}

juce::String formatStateUid(uint64_t uid)
{
    return uid == 0 ? juce::String("nil") : "@" + toLowerHex(uid);
}

juce::String formatStateInteger(int64_t value)
{
    if (value == std::numeric_limits<int32_t>::max())
        return "+oo";
    if (value == std::numeric_limits<int32_t>::min())
        return "-oo";
    return juce::String(value);
}

juce::String formatStateReal(double value)
{
    if (value == DBL_MAX)
        return "+oo";
    if (value == -DBL_MAX)
        return "-oo";
    if (!std::isfinite(value))
        return "0.0";

    // to_chars follows printf's %.12g in the classic locale, whatever the
    // process locale is.
    char text[64];
    const auto result = std::to_chars(text, text + sizeof(text), value, std::chars_format::general, 12);
    juce::String formatted(text, static_cast<size_t>(result.ptr - text));
    if (!formatted.containsChar('.'))
        formatted << '.';
    return formatted;
}

namespace
{
// Texts are put together in one growing buffer: juce::String appends and
// replaces copy the whole text each time, which makes long texts quadratic.
void appendUtf8(std::string& out, const juce::String& text)
{
    out.append(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::String fromUtf8(const std::string& text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}
} // namespace

juce::String formatStateString(const juce::String& text)
{
    const char* bytes = text.toRawUTF8();
    const size_t size = text.getNumBytesAsUTF8();
    std::string quoted;
    quoted.reserve(size + 2);
    quoted += '"';
    for (size_t i = 0; i < size; ++i)
    {
        if (bytes[i] == '\\' || bytes[i] == '"')
            quoted += '\\';
        quoted += bytes[i];
    }
    quoted += '"';
    return fromUtf8(quoted);
}

namespace
{
juce::String expressionText(const ClassExpression* expression)
{
    return expression != nullptr ? expression->toString() : juce::String("<noclass>");
}

void appendVariables(std::string& out, const State& state, int depth)
{
    out += '{';
    for (int i = 0; i < state.getNumVariables(); ++i)
    {
        if (i > 0)
            out += ", ";
        const auto& entry = state.getVariableEntry(i);
        if (entry.name.isNotEmpty())
        {
            appendUtf8(out, entry.name);
            out += " = ";
        }
        if (entry.state == nullptr)
            out += "void";
        else if (entry.state->getKind() == State::Kind::Variables && depth - 1 != 0)
            appendVariables(out, *entry.state, depth - 1);
        else
            appendUtf8(out, entry.state->toString(depth - 1));
    }
    out += '}';
}

int64_t decimalDigits(uint64_t value)
{
    int64_t digits = 1;
    while (value >= 10)
    {
        value /= 10;
        ++digits;
    }
    return digits;
}
} // namespace

//==============================================================================
juce::String State::toString(int depth) const
{
    switch (kind)
    {
        case Kind::Void: return "void";
        case Kind::Boolean: return getBoolean() ? "True" : "False";
        case Kind::Integer: return formatStateInteger(getInteger());
        case Kind::Real: return formatStateReal(getReal());
        case Kind::String: return formatStateString(text);
        case Kind::WeakPointer: return "-> " + formatStateUid(word);
        case Kind::OwnedPointer: return "=> " + formatStateUid(pointed != nullptr ? pointed->uid : 0);
        case Kind::Variables: {
            if (depth == 0)
                return "{...}";
            std::string result;
            appendVariables(result, *this, depth);
            return fromUtf8(result);
        }
        case Kind::ClassExpression: return expressionText(classValue);
        case Kind::NativePointer: return "0x" + toLowerHex(word);
        case Kind::Buffer: return {};
    }
    return {};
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

void StateTextWriter::writeRaw(const juce::String& piece)
{
    if (!textStream.write(piece.toRawUTF8(), piece.getNumBytesAsUTF8()))
        textOk = false;
}

void StateTextWriter::breakLine()
{
    writeRaw("\n" + juce::String::repeatedString(" ", static_cast<int>(2 * depth)));
    column = 2 * depth;
    pendingBreak = false;
}

void StateTextWriter::emit(const juce::String& piece)
{
    if (pendingBreak)
        breakLine();
    writeRaw(piece);
    column += piece.length();
}

void StateTextWriter::write(const State& state)
{
    bool compact = false;
    if (!compactStack.empty() && compactStack.back())
        compact = true;
    else
    {
        const int64_t start = column != 0 ? column : 2 * depth;
        const int64_t room = lineWidth - start;
        compact = start < lineWidth && measure(&state, room) < room;
    }
    compactStack.push_back(compact);

    if (auto* expression = state.getClassExpression())
        emit("'" + expression->toString() + " ");
    if (state.uid != 0)
        emit(formatStateUid(state.uid) + " ");
    if (state.version != 0)
        emit("#" + juce::String(state.version) + " ");

    switch (state.getKind())
    {
        case State::Kind::OwnedPointer:
            emit("=> ");
            if (auto& pointed = state.getPointedState(); pointed != nullptr)
                write(*pointed);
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
            emit("0x" + toLowerHex(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(state.getNativePointer()))));
            break;
        case State::Kind::Buffer: writeBuffer(state.getBuffer()); break;
        default: emit(state.toString(1)); break;
    }

    compactStack.pop_back();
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
            emit(entry.name + " = ");
        if (entry.state != nullptr)
            write(*entry.state);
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
    writeRaw("}");
    column += 1;
}

void StateTextWriter::writeBuffer(const StateBuffer& buffer)
{
    emit("[" + juce::String(binaryPosition) + " " + juce::String(buffer.size) + "]");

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

int64_t StateTextWriter::measure(const State* state, int64_t limit) const
{
    int64_t sum = 0;
    addMeasure(state, sum, limit);
    return sum;
}

void StateTextWriter::addMeasure(const State* state, int64_t& sum, int64_t limit) const
{
    if (sum >= limit)
        return;
    if (state == nullptr)
    {
        sum += 4;
        return;
    }

    if (auto* expression = state->getClassExpression())
        sum += expression->toString().length() + 2;
    if (state->uid != 0)
        sum += formatStateUid(state->uid).length() + 1;
    if (state->version != 0)
        sum += juce::String(state->version).length() + 2;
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
                break;
            sum += 1;
            for (int i = 0; i < count; ++i)
            {
                if (sum >= limit)
                    return;
                auto& entry = state->getVariableEntry(i);
                if (entry.name.isNotEmpty())
                    sum += entry.name.length() + 3;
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
            const auto leastLength = static_cast<int64_t>(state->getString().getNumBytesAsUTF8() / 4) + 2;
            if (leastLength >= limit - sum)
            {
                sum += leastLength;
                return;
            }
            break;
        }
        default: break;
    }
    sum += state->toString(1).length();
}
} // namespace qix

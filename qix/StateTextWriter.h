#pragma once

#include <qix/State.h>

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qix
{
class ClassExpression;

// Writes State trees in the state text format: the text goes to one stream and
// the bytes of buffer values to a binary side stream, which the text refers to
// by offset and size. Lines are kept within 140 columns where a subtree fits.
//
// One writer serves one stored text (or one toText call).
class StateTextWriter
{
public:
    // Without a binary stream the buffer bytes are dropped, but their offsets
    // are still counted as if they had been written.
    StateTextWriter(juce::OutputStream& text, juce::OutputStream* binary);

    void write(const State& state);

    // False once a stream refused bytes: the output is incomplete.
    bool succeeded() const noexcept { return textOk && binaryOk; }
    bool textSucceeded() const noexcept { return textOk; }
    bool binarySucceeded() const noexcept { return binaryOk; }
    uint64_t getBinaryPosition() const noexcept { return binaryPosition; }

    static constexpr int lineWidth = 140;

private:
    juce::OutputStream& textStream;
    juce::OutputStream* binaryStream;
    uint64_t binaryPosition = 0;
    int64_t depth = 0;
    int64_t column = 0;
    bool pendingBreak = false;
    bool textOk = true;
    bool binaryOk = true;
    // Text waiting for the stream: it is handed over in large pieces, and all
    // of it before write returns.
    std::string pending;
    // Class-expression texts by expression, with their length in characters:
    // a document names few classes many times.
    struct ExpressionText
    {
        std::string text;
        int64_t length;
    };
    std::unordered_map<const ClassExpression*, ExpressionText> expressionTexts;

    void writeState(const State& state, bool insideCompact);
    void emit(std::string_view piece);
    void emitString(const juce::String& text);
    void breakLine();
    void flushText();
    void writeVariables(const State& state, bool compact);
    void writeBuffer(const StateBuffer& buffer);
    const ExpressionText& expressionText(const ClassExpression* expression);
    int64_t measure(const State* state, int64_t limit);
    void addMeasure(const State* state, int64_t& sum, int64_t limit);
};

// Number, uid and string spellings of the text format.
juce::String formatStateInteger(int64_t value);
juce::String formatStateReal(double value);
juce::String formatStateString(const juce::String& text);
// "@" and lowercase hexadecimal digits, or "nil" for 0.
juce::String formatStateUid(uint64_t uid);
// Lowercase hexadecimal without leading zeros.
juce::String toLowerHex(uint64_t value);
} // namespace qix

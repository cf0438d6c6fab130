#pragma once

#include <qix/core/State.h>
#include <qix/core/StateTextParser.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qix
{
class ClassExpression;

// Writes State trees in the state text format: the text goes to one stream and
// the bytes of buffer values to a binary side stream, which the text refers to
// by offset and size. Lines are kept within 140 columns where a subtree fits.
// A string's backslashes and quotes are escaped with a backslash, and the
// code points that carry bytes of file names that are not UTF-8 (U+DC80 to
// U+DCFF) are written as "\x" and the byte: the text stays UTF-8.
//
// One writer serves one stored text (or one toText call).
class StateTextWriter
{
public:
    // Without a binary stream the buffer bytes are dropped, but their offsets
    // are still counted as if they had been written.
    StateTextWriter(juce::OutputStream& text, juce::OutputStream* binary);

    void write(const State& state);

    // The reader takes back trees at most this deep (the root is at depth
    // 1, and each list or owned pointer adds a level). A list or owned
    // pointer at this depth, whose contents would lie deeper, is written as
    // void and the writer says so (wasTooDeep): its output stays one the
    // reader takes, and its own stack stays shallow. A class expression's
    // template parameters are read a level deeper than the State they
    // label: a tag that would reach past the limit is left out, and such a
    // class-expression value written as void, both said the same way.
    static constexpr int maximumNesting = StateTextParser::maximumNesting;
    // Whether the tree holds what the writer would cut at maximumNesting;
    // found without recursion, for callers that refuse before writing.
    static bool isTooDeep(const State& root);

    // False once a stream refused bytes or a State was too deep: the output
    // is incomplete.
    bool succeeded() const noexcept { return textOk && binaryOk && !tooDeep && !nonCharacters; }
    bool wasTooDeep() const noexcept { return tooDeep; }
    // A text held a code point that is no character and stands for no byte
    // of a file name (a surrogate outside U+DC80 to U+DCFF, or one beyond
    // U+10FFFF): no UTF-8 text holds it, and it was written as U+FFFD.
    bool heldNonCharacters() const noexcept { return nonCharacters; }
    bool textSucceeded() const noexcept { return textOk; }
    bool binarySucceeded() const noexcept { return binaryOk; }
    uint64_t getBinaryPosition() const noexcept { return binaryPosition; }

    static constexpr int lineWidth = 140;
    // Lines are indented two blanks a level down to the level whose
    // indentation fills the line, and no further: below it nothing fits on a
    // line anyway, and a deep tree's text grows with its depth, not with its
    // square. Readers skip blanks, so the text reads the same everywhere.
    static constexpr int64_t deepestIndentedLevel = lineWidth / 2;

private:
    juce::OutputStream& textStream;
    juce::OutputStream* binaryStream;
    uint64_t binaryPosition = 0;
    int64_t depth = 0;
    // The depth of the State being written, the root at 1.
    int nesting = 0;
    bool tooDeep = false;
    bool nonCharacters = false;
    int64_t column = 0;
    bool pendingBreak = false;
    bool textOk = true;
    bool binaryOk = true;

    // Text waiting for the stream: it is handed over in large pieces, and all
    // of it before write returns.
    std::unique_ptr<char[]> pending;
    size_t pendingSize = 0;
    size_t pendingCapacity = 0;

    // A list goes on one line when its one-line form fits in the room left on
    // the line. That form is written straight away and taken back when it
    // turns out too long: most lists fit, and each is then spelled once. While
    // a one-line form is on trial nothing leaves the writer; its buffers wait.
    struct Trial
    {
        bool active = false;
        // The length the line-fitting rule counts, which for a few kinds is
        // not the written length.
        int64_t measured = 0;
        int64_t room = 0;
        size_t start = 0;
        int64_t column = 0;
        bool pendingBreak = false;
        uint64_t binaryPosition = 0;
        std::vector<const StateBuffer*> buffers;
    } trial;

    // Class-expression texts by expression, with their length in characters:
    // a document names few classes many times.
    struct ExpressionText
    {
        std::string text;
        int64_t length;
        // The levels its parameters reach below the State it stands in.
        int nesting;
    };
    std::unordered_map<const ClassExpression*, ExpressionText> expressionTexts;
    const ClassExpression* lastExpression = nullptr;
    const ExpressionText* lastExpressionText = nullptr;

    // The spellings of the reals written last, by their bits: a list too
    // long for its line has spelled its first reals when it was tried on
    // one line, and spells them again on lines of their own.
    struct SpelledReal
    {
        uint64_t bits = 0;
        uint32_t length = 0;
        char text[40];
    };
    static constexpr size_t spelledRealCount = 128;
    std::unique_ptr<SpelledReal[]> spelledReals;
    size_t spellReal(char* out, double value);

    // Variable names with their " = ", by the address of their text: the
    // names of a document are a few texts shared by its lists, and the tree
    // does not change while it is written. Kept for one write.
    struct SpelledName
    {
        const char* text = nullptr;
        uint32_t size = 0;
        int64_t characters = 0;
        char spelling[40];
    };
    static constexpr size_t spelledNameCount = 64;
    // In the writer itself: an allocation in the middle of a write would
    // stand in the way of the output's growth in place.
    SpelledName spelledNames[spelledNameCount];
    // Puts a name that is not empty and " = ", and gives the characters put.
    int64_t putName(const juce::String& name);

    void writeState(const State& state);
    bool writeOneLine(const State& state);
    bool fitsOnOneLine(const State& state, int64_t room);
    void writeLabels(const State& state);
    bool measureLabels(const State& state);
    // Whether an expression's parameters stay within the limit at this
    // depth; one that does not makes the output incomplete.
    bool expressionFits(const ClassExpression* expression);
    void writeScalar(const State& state);
    void writeVariables(const State& state);
    void writeBufferRecord(const StateBuffer& buffer);
    void writeBufferBytes(const StateBuffer& buffer);

    // Room for `bytes` more at the end of the pending text.
    char* room(size_t bytes)
    {
        if (pendingSize + bytes > pendingCapacity)
            grow(bytes);
        return pending.get() + pendingSize;
    }
    void grow(size_t bytes);
    void beginPiece()
    {
        if (pendingBreak)
            breakLine();
    }
    void put(const char* piece, size_t size, int64_t characters)
    {
        beginPiece();
        std::memcpy(room(size), piece, size);
        pendingSize += size;
        column += characters;
    }
    void putAscii(std::string_view piece) { put(piece.data(), piece.size(), static_cast<int64_t>(piece.size())); }
    // Text the caller spelled in place at room(): ASCII only.
    void commitAscii(size_t size)
    {
        pendingSize += size;
        column += static_cast<int64_t>(size);
    }
    void putString(const juce::String& text);
    void breakLine();
    int64_t indentation() const noexcept { return 2 * std::min(depth, deepestIndentedLevel); }
    void flushIfFull();
    void flushText();
    const ExpressionText& expressionText(const ClassExpression* expression);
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

#pragma once

#include <qix/core/State.h>

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace qix
{
class ClassExpression;
class ExecutionContext;

// A text that the parser reads where its owner keeps it, and whose bytes
// behind the reading may leave memory: read again, such bytes are zeros.
// Every so often the parser tells the owner how far it has read and which
// earlier stretches it may still come back to (the starts of the lists,
// pointers and class templates it is inside of); the owner keeps those and the
// last bytes read, and counts the line feeds of what it lets go, for the line
// and column of an error.
class StateTextPages
{
public:
    struct Stretch
    {
        size_t from = 0;
        size_t to = 0;
    };
    struct DroppedLines
    {
        // Line feeds among the bytes that left memory, and the offset after
        // the last of them (0 when there is none).
        size_t feeds = 0;
        size_t lineStart = 0;
    };

    // Bytes within this many of `offset` or of a stretch are read again: an
    // error's excerpt quotes up to 40 bytes on either side of its place.
    static constexpr size_t reach = 256;

    virtual ~StateTextPages() = default;
    // Every byte before `offset` has been read; of them, only those within
    // reach of `offset` or of one of `stretches` will be read again.
    virtual void passed(size_t offset, const Stretch* stretches, size_t count) = 0;
    // The line feeds before `offset` in bytes that have left memory.
    virtual DroppedLines droppedLinesBefore(size_t offset) const noexcept = 0;

protected:
    StateTextPages() = default;
    StateTextPages(const StateTextPages&) = default;
    StateTextPages& operator=(const StateTextPages&) = default;
};

// Reads the state text format back into State trees: a recursive-descent
// parser with backtracking over the UTF-8 bytes of the text. It accepts what
// the writer produces and the looser hand-written texts of class declarations
// (no blanks around "=", a comma before "}").
//
// At most one error is reported per parser, with an excerpt that points at
// the place of the error.
class StateTextParser
{
public:
    // The text is read up to its first zero byte. Buffer records are filled
    // from the binary stream when there is one and it holds their bytes.
    StateTextParser(std::string utf8Text, const juce::String& streamName, ExecutionContext& context,
                    juce::InputStream* binaryInput = nullptr);
    StateTextParser(const juce::String& text, const juce::String& streamName, ExecutionContext& context,
                    juce::InputStream* binaryInput = nullptr);
    // A UTF-8 text without zero bytes that `pages` holds until the parser is
    // gone, letting go of what the parser has passed.
    StateTextParser(std::string_view utf8Text, StateTextPages& pages, const juce::String& streamName,
                    ExecutionContext& context, juce::InputStream* binaryInput = nullptr);
    // The parser reads a view of its own text.
    StateTextParser(const StateTextParser&) = delete;
    StateTextParser& operator=(const StateTextParser&) = delete;

    // One State with its prefixes; at top level the text must end after it.
    StatePtr parseState(bool topLevel);

    // The class-expression rule on its own: template instances, names and
    // qualified names.
    const ClassExpression* parseClassExpression();

    // True when only whitespace is left.
    bool isAtEnd();

    // True when a buffer record read so far has bytes that the binary stream
    // does not hold (there is none, or it ends before them): that buffer was
    // read empty.
    bool isSideDataMissing() const noexcept { return sideDataMissing; }
    // Where the bytes of the buffer records read so far end in the binary
    // stream: a side file written with the text is exactly this long.
    int64_t getSideDataEnd() const noexcept { return sideDataEnd; }

    // Hostile text must not run the recursion off the stack; real documents
    // stay far below this.
    static constexpr int maximumNesting = 512;
    // Qualified names ("value:diff") are a qualifier or two deep in real
    // documents; a longer chain is refused before anything interns it.
    static constexpr int maximumQualifiers = 512;

private:
    // The text read is `text`: a view of the owned bytes or of the held
    // string, whichever the parser was given, so that no text is copied.
    std::string ownedText;
    juce::String heldText;
    std::string_view text;
    juce::String streamName;
    ExecutionContext& context;
    juce::InputStream* binaryInput = nullptr;
    size_t position = 0;
    // Told how far the reading has come once it passes `nextPassed`, every
    // `passedStep` bytes.
    StateTextPages* pages = nullptr;
    size_t passedStep = 0;
    size_t nextPassed = std::numeric_limits<size_t>::max();
    // The stretches that a failure inside the lists, pointers and class
    // templates being read goes back to, innermost last.
    std::vector<StateTextPages::Stretch> returns;
    int nesting = 0;
    bool reported = false;
    // Once a limit is passed the whole text is refused, whatever another
    // reading of it might give.
    bool limitReached = false;
    bool sideDataMissing = false;
    int64_t sideDataEnd = 0;

    // Variables of the lists being read, innermost last: each list is handed
    // to its State whole, at its final size.
    std::vector<State::Variable> pendingVariables;
    // Variable names repeat throughout a document: one string per name. A
    // short name is kept as words of bytes, zero past its end, and compared
    // with the text a word at a time; a longer one as a string.
    static constexpr size_t nameWords = 3;
    static constexpr size_t longestWordName = 8 * nameWords;
    struct CachedName
    {
        uint64_t words[nameWords] = {};
        size_t size = 0;
        juce::String name;
    };
    std::vector<CachedName> nameCache;
    struct CachedLongName
    {
        std::string bytes;
        juce::String name;
    };
    std::vector<CachedLongName> longNameCache;
    // Class names repeat as much: one interned expression per name.
    struct CachedExpression
    {
        std::string bytes;
        const ClassExpression* expression = nullptr;
    };
    std::vector<CachedExpression> expressionCache;
    // And so do short string values.
    struct CachedText
    {
        std::string bytes;
        juce::String text;
    };
    std::vector<CachedText> stringCache;
    std::string unescaped;

    const juce::String& variableName(std::string_view bytes);
    const juce::String& longVariableName(std::string_view bytes);
    // A name and its "=" at the position, which is at the first byte of a
    // name; the position goes past them and the blanks after. Empty where
    // no name is written there (the position stays).
    std::string_view variableNameAndEquals();
    const ClassExpression* internName(std::string_view bytes);

    void skipWhitespace() noexcept { position = whitespaceEnd(position); }
    static bool isBlank(char c) noexcept { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }
    // The first byte from `from` on that is no whitespace, or the end. Most
    // places have none, and each caller learns that on its own.
    size_t whitespaceEnd(size_t from) const noexcept
    {
        return from < text.size() && isBlank(text[from]) ? blankRunEnd(from + 1) : from;
    }
    // The same after a blank.
    size_t blankRunEnd(size_t from) const noexcept;
    // The byte after whitespace, without moving; 0 at the end of the text.
    char nextByte() const noexcept
    {
        const size_t at = whitespaceEnd(position);
        return at < text.size() ? text[at] : '\0';
    }
    bool literal(std::string_view punctuation);
    bool literal(char punctuation);
    bool ordinaryToken(std::string_view& result);
    bool endsUidToken(size_t index) const noexcept;
    bool uidToken(uint64_t& uid);
    bool versionToken(int32_t& version);
    bool identifier(std::string_view& result);

    bool parseValue(State& state);
    bool parseVariables(State& state);
    bool parseString(State& state);
    void setString(State& state, std::string_view bytes);
    bool parseBuffer(State& state);
    bool parseInteger(int64_t& value);
    // A value of one of the kinds held in a word, set on a State straight:
    // the parser's States are fresh.
    static void setWordValue(State& state, State::Kind kind, uint64_t word) noexcept;
    bool readCommonNumber(State& state);

    void notePassed();

    juce::String excerpt() const;
    void report(const juce::String& message, bool repeatExcerpt = false);
};

// The bytes of a stored text as the UTF-8 the parser reads: a UTF-8 byte-order
// mark is skipped, UTF-16 with a byte-order mark is converted, and bytes that
// are not UTF-8 are read as Windows-1252. The text ends at its first zero byte.
std::string decodeStateText(const void* data, size_t size);
// The same, decoding UTF-8 in place.
std::string decodeStateText(std::string bytes);

// Reads the whole text as a class expression; none when nothing could be read
// or text is left over. Messages are dropped.
const ClassExpression* readClassExpression(const juce::String& text);
} // namespace qix

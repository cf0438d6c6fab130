// The preprocessor's lexer: runs of text lines become one TEXT token each,
// directive lines their directive token, the tokens of the rest of the
// logical line and NEWLINE; the input ends with END-OF-INPUT.
#pragma once

#include <kglsl/Lexer.h>

#include <cstdint>
#include <deque>
#include <istream>
#include <memory>
#include <string>

namespace kglsl
{

class PreprocessorLexer : public Lexer
{
public:
    // Reads the caller's stream, which must outlive the lexer; the keyword
    // tokens are the preprocessor's directives. Tokens are numbered from
    // `firstLine` on (0 when the text begins with a line of the caller's own).
    PreprocessorLexer(std::istream& stream, const TokenMap& keywordTokens, int32_t firstLine = 1);
    // The same over a file that the lexer opens and owns.
    PreprocessorLexer(const std::string& fileName, const TokenMap& keywordTokens);
    ~PreprocessorLexer() override;

    // The next token (a new object owned by the caller), or null after
    // END-OF-INPUT.
    std::unique_ptr<Token> nextToken() override;

    // The number of bytes of input read so far (all of it once the first
    // token has been taken).
    size_t inputSize() const { return buffer.size(); }

private:
    void load();
    bool directiveStartsHere() const;
    void readText();
    void readDirective();
    // Skips blanks, comments and line continuations inside a directive.
    void skipDirectiveSpace();
    void newLine();
    int32_t columnAt(size_t position) const { return static_cast<int32_t>(position - lineStart) + 1; }
    void push(std::unique_ptr<Token> token, int32_t tokenLine, int32_t tokenColumn);

    std::string buffer;
    size_t pos = 0;
    size_t lineStart = 0;
    int32_t currentLine = 1;
    bool loaded = false;
    bool finished = false;
    bool inBlockComment = false; // a text line ended inside "/* ... */"
    std::deque<std::unique_ptr<Token>> pending;
};

} // namespace kglsl

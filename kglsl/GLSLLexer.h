// The shader dialect lexer.
#pragma once

#include <kglsl/Lexer.h>

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

namespace kglsl
{

class GLSLLexer : public Lexer
{
public:
    // What the next scan step must read first.
    enum CommentMode : int32_t
    {
        NoComment = 0,
        BlockAnnotation = 1,
        LineAnnotation = 2,
        BlockComment = 3,
        LineComment = 4
    };

    // Opens and owns the named file (binary). `typeNames` is not owned and must
    // outlive the lexer; it may be shared with other lexers run one after another.
    GLSLLexer(const std::string& fileName, const TokenMap& keywordTokens, TokenMap* typeNames);
    // Reads the caller's stream, which must outlive the lexer.
    GLSLLexer(std::istream& stream, const TokenMap& keywordTokens, TokenMap* typeNames);
    ~GLSLLexer() override = default;

    // Inserts the seven built-in struct type names into typeNames as TYPE-NAME
    // (143) prototypes; existing entries stay unchanged.
    void registerBuiltinTypeNames();

    // The next token (a new object owned by the caller), or null at the end of
    // the input and on every call after it.
    std::unique_ptr<Token> nextToken() override;

    // One scan step: a token, or null when the step read a comment or an
    // annotation or saw a comment opener. Throws std::runtime_error at the end
    // of the input (from readChar).
    std::unique_ptr<Token> scanToken();
    // The number literal that begins at currentChar, with id 144, 145 or 146.
    std::unique_ptr<Token> readNumberToken();
    // The annotation hook: receives an annotation's text and whether it leads
    // its declaration; annotations produce no tokens, so it returns null. It is
    // virtual only as a seam (tests observe the leading flag through it); the
    // system overrides it nowhere.
    virtual std::unique_ptr<Token> makeAnnotationToken(const std::string& text, bool leading);

    TokenMap* typeNames;
    int32_t commentMode = NoComment;
    int32_t previousTerminal = -1; // terminal id of the last token returned

private:
    std::unique_ptr<Token> scanWord();
    std::unique_ptr<Token> finish(std::unique_ptr<Token> token, int32_t tokenLine, int32_t tokenColumn);
};

} // namespace kglsl

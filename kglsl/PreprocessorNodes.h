// The preprocessor's parse tree: a group of statements (runs of text lines,
// directives, conditional sections), and the token lists of directives.
//
// The tree lists each directive with the number of source lines it takes, so
// that the preprocessor's output keeps the line numbers of its input.
#pragma once

#include <kglsl/ParseTreeNode.h>
#include <kglsl/TerminalsMap.h>
#include <kglsl/Token.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kglsl
{

enum PreprocessorNodeKind : int32_t
{
    KindTokenList = 100,
    KindGroup,
    KindTextSection,
    KindDefineDirective,
    KindUndefDirective,
    KindIncludeDirective,
    KindErrorDirective,
    KindUnknownDirective,
    KindNullDirective,
    KindConditionalBranch,
    KindConditionalSection,
};

// A list of tokens: a macro's replacement, a condition, a parameter list.
class TokenList : public ParseTreeNode
{
public:
    TokenList();
    int32_t getType() const override { return KindTokenList; }

    // The tokens joined by single blanks: a text token as its text, any other
    // token as its terminal's name in `terminals`; "" for an empty list.
    std::string toString(const TerminalsMap& terminals) const;

    std::vector<std::unique_ptr<Token>> tokens;
};

// Base of the items of a group. `line` and `column` locate the statement's
// first token; `lineCount` is the number of source lines it spans.
class Statement : public ParseTreeNode
{
public:
    int32_t line = 0;
    int32_t column = 0;
    int32_t lineCount = 1;

protected:
    explicit Statement(int32_t symbol) : ParseTreeNode(symbol) {}
};

// A run of text lines, as written (line breaks included).
class TextSection : public Statement
{
public:
    explicit TextSection(std::string text);
    int32_t getType() const override { return KindTextSection; }
    std::string text;
};

class DefineDirective : public Statement
{
public:
    DefineDirective();
    ~DefineDirective() override;
    int32_t getType() const override { return KindDefineDirective; }

    std::string name;
    bool functionLike = false;
    std::vector<std::string> parameters;
    std::unique_ptr<TokenList> replacement; // null for a macro without tokens
};

class UndefDirective : public Statement
{
public:
    UndefDirective();
    int32_t getType() const override { return KindUndefDirective; }
    std::string name;
};

// #include "name": the name between the quotes.
class IncludeDirective : public Statement
{
public:
    explicit IncludeDirective(std::string fileName);
    int32_t getType() const override { return KindIncludeDirective; }
    std::string fileName;
};

class ErrorDirective : public Statement
{
public:
    ErrorDirective();
    ~ErrorDirective() override;
    int32_t getType() const override { return KindErrorDirective; }
    std::unique_ptr<TokenList> message; // null without text
};

// A directive word that names no directive, such as "#pragma".
class UnknownDirective : public Statement
{
public:
    explicit UnknownDirective(std::string directive);
    int32_t getType() const override { return KindUnknownDirective; }
    std::string directive;
};

// "#" alone on its line.
class NullDirective : public Statement
{
public:
    NullDirective();
    int32_t getType() const override { return KindNullDirective; }
};

class Group : public ParseTreeNode
{
public:
    Group();
    ~Group() override;
    int32_t getType() const override { return KindGroup; }

    void append(std::unique_ptr<Statement> statement);

    std::vector<std::unique_ptr<Statement>> statements;
    int32_t depth = 0; // the deepest nesting of conditional sections in the group
};

// One directive of a conditional section and the group it controls.
class ConditionalBranch : public Statement
{
public:
    enum Kind : int32_t
    {
        If,
        Ifdef,
        Ifndef,
        Elif,
        Else,
        Endif
    };

    explicit ConditionalBranch(Kind kind);
    ~ConditionalBranch() override;
    int32_t getType() const override { return KindConditionalBranch; }

    Kind kind;
    std::unique_ptr<TokenList> condition; // #if and #elif
    std::string macroName;                // #ifdef and #ifndef
    std::unique_ptr<Group> group;         // null for an empty group; never for #endif
};

// #if ... (#elif ...)* (#else ...)? #endif. The #endif line is the last branch.
class ConditionalSection : public Statement
{
public:
    ConditionalSection();
    ~ConditionalSection() override;
    int32_t getType() const override { return KindConditionalSection; }

    std::vector<std::unique_ptr<ConditionalBranch>> branches;
    int32_t depth = 1; // 1 + the deepest nesting inside its groups
};

} // namespace kglsl

// The preprocessor of the shader dialect.
//
// `translate` parses its input with the PreprocessorParser and walks the tree:
// text outside directives is written unchanged, comments included, with its
// macros expanded (a replacement is written as its tokens joined by single
// blanks); conditional sections are evaluated; each directive line becomes an
// empty line, and so does every line of a section left out, so that the
// output keeps the line numbers of the input. An include directive reached is
// handed to `visitIncludeDirective`.
//
// The log begins with the parser's log. A clean run leaves exactly
// "  accepted.\n" there. Every problem, whether the parser or the walk finds
// it, ends the run: the log then holds "Error in line L near position C:\n"
// and the message, and the output is empty.
//
// Directives: #define (object-like and function-like), #undef, #if, #ifdef,
// #ifndef, #elif, #else, #endif, #include "name", #error and "#" alone.
// A macro is not expanded again inside its own expansion. In #if, `defined X`
// and `defined(X)` are 1 or 0, macros are expanded, every identifier left is
// 0, and the expression is evaluated with 64-bit integers. Macro expansion is
// bounded in depth and in the number of tokens it makes in one run.
#pragma once

#include <kglsl/ParseTreeNode.h>
#include <kglsl/PreprocessorNodes.h>
#include <kglsl/PreprocessorScanner.h>
#include <kglsl/PreprocessorSymbolTable.h>

#include <cstddef>
#include <cstdint>
#include <istream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace kglsl
{

class PreprocessorVisitor : public ParseTreeVisitor
{
public:
    // Macro expansion makes at most this many tokens in one run, plus
    // expansionTokensPerInputByte for each byte of input: enough for any
    // real source, and far too few for macros that double at every level.
    static constexpr size_t maxExpansionTokens = 500000;
    static constexpr size_t expansionTokensPerInputByte = 16;
    static constexpr int32_t maxExpansionDepth = 200;
    static constexpr int32_t maxIncludeDepth = 32;
    static constexpr int32_t maxExpressionDepth = 256;

    // Macros are expanded with, and the run's definitions go into, `symbols`,
    // which must outlive the visitor.
    explicit PreprocessorVisitor(PreprocessorSymbolTable& symbols);
    ~PreprocessorVisitor() override;

    PreprocessorVisitor(const PreprocessorVisitor&) = delete;
    PreprocessorVisitor& operator=(const PreprocessorVisitor&) = delete;

    // Preprocesses the input; `fileName` names it for the includes of the
    // base class (the folder they are looked up in), and may be empty. The
    // output, empty after a failure.
    const std::string& translate(std::istream& input, const std::string& fileName);

    // The number of the input's first line in messages: 1 unless the caller
    // put a line of its own before the text it preprocesses.
    void setFirstLine(int32_t line) { firstLine = line; }

    const std::string& getOutput() const { return output; }
    std::string getLog() const { return log.str(); }

    // Acts on one node of the preprocessor's tree that the walk reached: a
    // group, a text section or a directive.
    void visit(ParseTreeNode* node) override;

    // Called for each include directive reached; the result is not used. The
    // base reads, preprocesses and writes the named file in place of the
    // directive, followed by the directive's empty line. It looks the name
    // up beside the file being preprocessed, and refuses absolute names and
    // names that leave that folder.
    virtual bool visitIncludeDirective(IncludeDirective* directive);

protected:
    void write(const std::string& text) { output += text; }
    // Ends the run as failed with the message (the first failure counts).
    void fail(const std::string& message, int32_t line, int32_t column);
    bool hasFailed() const { return failed; }

    PreprocessorSymbolTable& symbols;

private:
    using PpToken = preprocessing::PpToken;
    using TokenSequence = preprocessing::TokenSequence;
    // Where an expansion started, for its messages: the position of the
    // macro name in the text, or of the #if directive.
    struct Location
    {
        int32_t line;
        int32_t column;
        std::string macro; // the macro expanded there; empty for #if
    };

    void process(ParseTreeNode* root);
    void processGroup(const Group& group);
    void skipGroup(const Group* group);
    void processConditional(const ConditionalSection& section);
    void define(const DefineDirective& directive);
    void newLines(int32_t count);

    // Macro expansion.
    void expandText(const TextSection& section);
    bool expandTokens(const TokenSequence& in, std::vector<std::string>& active, int32_t depth, TokenSequence& out,
                      const Location& where);
    bool expandMacro(const std::string& name, const PreprocessorSymbol& symbol,
                     const std::vector<TokenSequence>& arguments, std::vector<std::string>& active, int32_t depth,
                     TokenSequence& out, const Location& where);
    bool emit(PpToken token, TokenSequence& out, const Location& where);
    bool checkArgumentCount(const std::string& name, const PreprocessorSymbol& symbol,
                            const std::vector<TokenSequence>& arguments, const Location& where);
    void writeReplacement(const TokenSequence& tokens, char next);
    static TokenSequence tokensOf(const TokenList* list);
    static TokenSequence tokenize(std::string_view text);

    // #if and #elif.
    bool evaluate(const ConditionalBranch& branch, bool& value);

    std::string output;
    std::ostringstream log;
    bool failed = false;
    size_t expansionTokens = 0;
    size_t expansionLimit = maxExpansionTokens;
    int32_t firstLine = 1;
    std::string currentFile;
    std::vector<std::string> openFiles; // the files that the base includes are reading
};

} // namespace kglsl

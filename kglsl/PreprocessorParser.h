// The preprocessor's parser: the LR driver on the generated preprocessor
// tables, with the tree builder that turns each reduction into the nodes of
// the preprocessor's parse tree (PreprocessorNodes.h). An accepted input
// gives a Group.
#pragma once

#include <kglsl/Parser.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace kglsl
{

class PreprocessorParser : public Parser
{
public:
    // Conditional sections nested deeper than this fail the parse, so that
    // the passes over the tree cannot exhaust the stack.
    static constexpr int32_t maxConditionalDepth = 64;

    // Parses the caller's stream, which must outlive the parser; its lines
    // are numbered from `firstLine` on.
    explicit PreprocessorParser(std::istream& stream, int32_t firstLine = 1);
    // The same over a file that the lexer opens. Both let the lexer's
    // exception for an unusable stream or file through.
    explicit PreprocessorParser(const std::string& fileName);
    // Parses the given tokens, without a lexer.
    explicit PreprocessorParser(std::vector<std::unique_ptr<Token>> tokens);
    ~PreprocessorParser() override;

    std::unique_ptr<ParserAction> getAction(int32_t state, int32_t lookahead) const override;
    void expandParseTree(int32_t productionId, const ParserSymbolList& popped) override;
    std::unique_ptr<Production> getProduction(int32_t productionId) const override;
    int32_t getGoto(int32_t state, int32_t nonterminal) const override;
    std::string getSymbolName(int32_t symbol) const override;
    std::unique_ptr<Token> nextToken() override;

    // The bytes its lexer read; 0 without a lexer.
    size_t inputSize() const;

private:
    std::deque<std::unique_ptr<Token>> tokens; // without a lexer
    bool tooDeep = false;                      // once set, every lookup answers Error
};

} // namespace kglsl

// The shader dialect's parser: the LR driver run on the generated dialect
// tables, with the tree builder that turns each reduction into syntax-tree
// nodes on the node stack.
#pragma once

#include <kglsl/Parser.h>
#include <kglsl/Token.h>

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace kglsl
{

class GLSLParser : public Parser
{
public:
    // The deepest syntax tree the parser builds. Every pass over the tree
    // walks it recursively, so a deeper tree (thousands of nested
    // parentheses, or a sum of thousands of terms) would exhaust the stack of
    // the thread that compiles it; such input fails to parse instead, with
    // the message below.
    static constexpr int32_t maxTreeDepth = 1000;

    // Parses the caller's stream, which must outlive the parser. `typeNames`
    // is the shared type-name map: not owned, it must outlive the parser, and
    // the lexer adds every struct and interface name it reads to it.
    GLSLParser(std::istream& stream, TokenMap* typeNames);
    // The same over a file that the lexer opens and owns. Both constructors
    // let the lexer's exception for an unusable stream or file through.
    GLSLParser(const std::string& fileName, TokenMap* typeNames);
    ~GLSLParser() override = default;

    std::unique_ptr<ParserAction> getAction(int32_t state, int32_t lookahead) const override;
    void expandParseTree(int32_t productionId, const ParserSymbolList& popped) override;
    std::unique_ptr<Production> getProduction(int32_t productionId) const override;
    int32_t getGoto(int32_t state, int32_t nonterminal) const override;
    std::string getSymbolName(int32_t symbol) const override;
    bool symbolMatches(int32_t productionSymbol, int32_t stackSymbol) const override;

private:
    // The tree builder pops and pushes through these, so that the height of
    // every node on the node stack is known without walking it.
    template <class T>
    std::unique_ptr<T> take();
    void give(std::unique_ptr<ParseTreeNode> node);
    void syncHeights();

    void build(int32_t productionId, const ParserSymbolList& popped);

    struct Taken
    {
        const ParseTreeNode* node;
        int32_t height;
    };
    std::vector<int32_t> nodeHeights; // parallel to the node stack
    std::vector<Taken> taken;         // the operands of the current reduction
    bool tooDeep = false;             // once set, every lookup answers Error
};

} // namespace kglsl

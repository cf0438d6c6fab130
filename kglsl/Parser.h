// The table-driven LR parsing engine shared by every generated parser of the
// system, with the node stack the tree builders use.
//
// A subclass supplies the grammar through seven virtual operations: the action
// table, the tree-building step, the production table, the goto table, symbol
// names, a symbol-equivalence test and the token source. The driver never
// throws for bad input: syntax errors and table inconsistencies go to the log,
// and `parse` then returns null.
#pragma once

#include <kglsl/Lexer.h>
#include <kglsl/ParseTreeNode.h>
#include <kglsl/ParserAction.h>
#include <kglsl/Token.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace kglsl
{

// One entry of the driver's symbol stack.
struct ParserSymbol
{
    ParserSymbol(int32_t id, std::unique_ptr<Token> token) : id(id), token(std::move(token)) {}

    int32_t id;                   // the token's terminal id, or the reduced left-hand symbol
    std::unique_ptr<Token> token; // the shifted token; null for a reduced nonterminal
};

// The entries a reduction popped, in pop order: the entry of the last body
// symbol first. Owned by the driver, which frees them after expandParseTree.
using ParserSymbolList = std::vector<std::unique_ptr<ParserSymbol>>;

class Parser
{
public:
    // `ownsLexer` true makes the destructor delete the lexer; the lexer may be null.
    Parser(Lexer* lexer, bool ownsLexer);
    virtual ~Parser();

    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // --- The contract a subclass fills --------------------------------------
    // A new action for (state, lookahead terminal id or -1); never null for a
    // consistent table (an empty entry is an error action).
    virtual std::unique_ptr<ParserAction> getAction(int32_t state, int32_t lookahead) const = 0;
    // Brings the node stack up to date for a reduction. It may read the popped
    // entries and their tokens but must not keep them (clone tokens it stores).
    virtual void expandParseTree(int32_t productionId, const ParserSymbolList& popped) = 0;
    // A new production record, or null for an id that names no production.
    virtual std::unique_ptr<Production> getProduction(int32_t productionId) const = 0;
    // The successor state; any negative value means none.
    virtual int32_t getGoto(int32_t state, int32_t nonterminal) const = 0;
    // The symbol's printable name (messages and trace only).
    virtual std::string getSymbolName(int32_t symbol) const = 0;
    // Asked when a reduction finds a stack symbol that differs from the body
    // symbol; true lets the reduction go on. The base answers false.
    virtual bool symbolMatches(int32_t productionSymbol, int32_t stackSymbol) const;
    // The next token, owned by the caller, or null at the end of input. The base
    // returns the lexer's next token, null when there is no lexer.
    virtual std::unique_ptr<Token> nextToken();

    // --- Running a parse ----------------------------------------------------
    // Parses the whole token stream; the root of the tree (owned by the caller)
    // or null when the parse failed. Empties the log when it starts.
    std::unique_ptr<ParseTreeNode> parse();

    // The text of the log.
    std::string getLog() const { return log.str(); }

    // When on, parse writes a trace of every step to the log. Off at the start.
    void setDebug(bool on) { debug = on; }
    bool isDebugging() const { return debug; }

    // --- Node stack ----------------------------------------------------------
    // A null node is ignored; otherwise the node becomes the new top, owned by the stack.
    void pushNode(std::unique_ptr<ParseTreeNode> node);
    // Removes and returns the top node without a class test; null on an empty stack.
    std::unique_ptr<ParseTreeNode> popNode();
    // Removes the top node and returns it when it is a T or derives from T;
    // otherwise destroys it and returns null. An empty stack gives null and
    // changes nothing. Never writes a message.
    template <class T>
    std::unique_ptr<T> popNode()
    {
        if (nodes.empty())
            return nullptr;
        std::unique_ptr<ParseTreeNode> top = std::move(nodes.back());
        nodes.pop_back();
        if (T* typed = dynamic_cast<T*>(top.get()))
        {
            top.release();
            return std::unique_ptr<T>(typed);
        }
        return nullptr; // `top` is destroyed here with everything it owns
    }

    // The number of nodes on the node stack, and its top node (null when the
    // stack is empty), which stays on the stack.
    size_t nodeCount() const { return nodes.size(); }
    const ParseTreeNode* topNode() const { return nodes.empty() ? nullptr : nodes.back().get(); }
    // The number of entries on the symbol stack.
    size_t symbolCount() const { return symbols.size(); }

protected:
    // The token source given at construction; null when there is none.
    Lexer* getLexer() const { return lexer; }
    // The log that parse writes; tree builders add their own messages to it.
    std::ostringstream& logStream() { return log; }

private:
    // One reduction; false when it met a fatal error (written to the log).
    bool reduce(int32_t productionId);
    // Writes the syntax error message for `token` (may be null) into the action and the log.
    void reportError(ParserActionError& action, const Token* token);
    // The trace of the three stacks, top first.
    void dumpStacks();
    // Deletes every node and every symbol entry, top first; `states` is untouched.
    void clearStacks();

    bool debug = false;
    Lexer* lexer;
    bool ownsLexer;
    std::vector<int32_t> states;                        // LR state stack, top at the back
    std::vector<std::unique_ptr<ParserSymbol>> symbols; // symbol stack, top at the back
    std::vector<std::unique_ptr<ParseTreeNode>> nodes;  // node stack, top at the back
    std::ostringstream log;
};

} // namespace kglsl

#pragma once

#include <bitset>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace tablegen
{

// Lookahead sets are bit sets indexed by symbol id + 1, so that end of input
// (id -1) has bit 0.
constexpr int kEndOfInput = -1;
// The terminal enum's name for the end of the input.
constexpr const char* kEndOfInputLabel = "EndOfInput";
constexpr int kMaxSymbolId = 250;
using SymbolSet = std::bitset<kMaxSymbolId + 2>;
inline int bitOf(int symbol)
{
    return symbol + 1;
}
inline int symbolOfBit(int bit)
{
    return bit - 1;
}

struct Production
{
    int id = 0;
    std::string label; // the production's name in the generated code
    int lhs = 0;
    std::vector<int> body;
};

struct Grammar
{
    std::vector<std::string> names;      // by symbol id; empty for unnamed ids
    std::vector<std::string> labels;     // by symbol id; empty for ids without a line
    std::vector<bool> isNonterminal;     // by symbol id
    std::vector<Production> productions; // by production id
    int expectedShiftReduce = 0;

    int symbolCount() const { return static_cast<int>(names.size()); }
    // The key on which successor states are ordered.
    std::string sortKey(int symbol) const;
};

// Throws std::runtime_error with a line number on malformed input.
Grammar readGrammar(std::istream& in);

// An LR(0) item, encoded as a dense index: itemBase[production] + dot.
struct Items
{
    std::vector<int> base;       // by production
    std::vector<int> production; // by item
    std::vector<int> dot;        // by item
};

struct State
{
    std::vector<int> kernel;                     // sorted items
    std::vector<int> closure;                    // kernel first, then the added items
    std::vector<std::pair<int, int>> successors; // (symbol, state) in numbering order
    std::vector<SymbolSet> lookaheads;           // per kernel item
};

struct Automaton
{
    Items items;
    std::vector<State> states;
};

Automaton buildAutomaton(const Grammar& grammar);

struct Tables
{
    // Encoded actions per state and terminal column: 0 error, v > 0 shift to
    // state v - 1, v < 0 reduce production -v, kAccept accept.
    static constexpr int kAccept = 0x7FFF;

    std::vector<int> columnSymbols;        // terminal column -> symbol id (column 0 is end of input)
    std::vector<int> gotoSymbols;          // goto column -> nonterminal id
    std::vector<std::vector<int>> actions; // [state][column]
    std::vector<std::vector<int>> gotos;   // [state][goto column], -1 for none

    int shiftCount = 0;
    int reduceCount = 0;
    int acceptCount = 0;
    int gotoCount = 0;

    std::vector<std::string> conflicts; // resolved conflicts, reported
    std::vector<std::string> errors;    // anything that must fail the build
};

Tables buildTables(const Grammar& grammar, const Automaton& automaton);

// Both headers go into the C++ namespace given (for example "kglsl::glsl"),
// so that the tables of several grammars can live in one program.
//
// The symbols header: the enums of terminal, nonterminal and production ids,
// named by the grammar's labels.
void writeSymbolsHeader(std::ostream& out, const Grammar& grammar, const std::string& nameSpace,
                        const std::string& source);
// The tables header: action and goto tables, productions and symbol names.
void writeTablesHeader(std::ostream& out, const Grammar& grammar, const Automaton& automaton, const Tables& tables,
                       const std::string& nameSpace, const std::string& source);

// True for a C++ identifier, and for names such as "kglsl::glsl" when
// `qualified` is set.
bool isIdentifier(const std::string& text, bool qualified = false);

} // namespace tablegen

// The dialect's LALR(1) parse tables, generated at build time by
// tools/kglsl-tablegen from kglsl/GLSLGrammar.txt: action and goto tables,
// productions and symbol names all come from that one automaton.
#pragma once

#include <kglsl/GLSLGrammarSymbols.h>
#include <kglsl/GeneratedParserTables.h>

#include <cstdint>
#include <vector>

namespace kglsl
{

struct GLSLParserTables
{
    // The sizes the dialect's grammar gives; the build fails when the
    // generated tables differ.
    static constexpr int32_t stateCount = 415;
    static constexpr int32_t productionCount = 236;

    // The entry for a state and a lookahead terminal (-1 at end of input). The
    // built-in type keywords 79..141 are looked up as NATIVE-TYPE. Every pair
    // without an entry, every state outside the table and every id that is no
    // live terminal gives Error.
    static ParserTableEntry action(int32_t state, int32_t lookahead);

    // The successor of a state on a nonterminal, -1 when there is none.
    static int32_t gotoState(int32_t state, int32_t nonterminal);

    // The printed name of a symbol: "[...]" for nonterminals, the source text of
    // operators and keywords; empty for the built-in type keywords, for 152 and
    // for every id outside 0..226.
    static const char* symbolName(int32_t symbol);

    // The left-hand side and body of a production; false for an unknown id.
    static bool production(int32_t id, int32_t& lhs, std::vector<int32_t>& body);
    // The same without a copy: the body's first symbol, or null for an unknown id.
    static const int32_t* production(int32_t id, int32_t& lhs, int32_t& length);

    // The number of body symbols of a production; -1 for an unknown id.
    static int32_t bodyLength(int32_t id);

    // A built-in type keyword on the stack stands for NATIVE-TYPE in a body.
    static bool symbolMatches(int32_t productionSymbol, int32_t stackSymbol)
    {
        namespace t = glsl::terminal;
        return productionSymbol == t::NativeType && stackSymbol >= t::FirstBuiltinType
               && stackSymbol <= t::LastBuiltinType;
    }
};

} // namespace kglsl

// Lookups in the parse tables that tools/kglsl-tablegen generates for a
// grammar: one instantiation per grammar, over the generated `Tables` type.
#pragma once

#include <cstdint>

namespace kglsl
{

// One action-table entry. The kinds are those of the parser actions.
struct ParserTableEntry
{
    enum Kind : int32_t
    {
        Shift = 0,
        Reduce = 1,
        Error = 2,
        Accept = 3
    };

    int32_t kind = Error;
    int32_t value = 0; // target state of a shift, production id of a reduction, else 0

    bool operator==(const ParserTableEntry&) const = default;
};

template <class Tables>
struct GeneratedParserTables
{
    // The entry for a state and a lookahead terminal (-1 at the end of the
    // input); Error for every pair without entry, every state outside the
    // table and every id that is no live terminal.
    static ParserTableEntry action(int32_t state, int32_t lookahead)
    {
        if (static_cast<uint32_t>(state) >= static_cast<uint32_t>(Tables::stateCount))
            return {};
        if (lookahead < -1 || lookahead >= Tables::symbolCount)
            return {};
        const int column = Tables::actionColumnOfSymbol[lookahead + 1];
        if (column < 0)
            return {};
        const int entry = Tables::actions[state][column];
        if (entry == 0)
            return {};
        if (entry == Tables::acceptEntry)
            return {ParserTableEntry::Accept, 0};
        if (entry > 0)
            return {ParserTableEntry::Shift, entry - 1};
        return {ParserTableEntry::Reduce, -entry};
    }

    // The successor of a state on a nonterminal, -1 when there is none.
    static int32_t gotoState(int32_t state, int32_t nonterminal)
    {
        if (static_cast<uint32_t>(state) >= static_cast<uint32_t>(Tables::stateCount))
            return -1;
        if (nonterminal < 0 || nonterminal >= Tables::symbolCount)
            return -1;
        const int column = Tables::gotoColumnOfSymbol[nonterminal];
        return column < 0 ? -1 : Tables::gotos[state][column];
    }

    // The printed name of a symbol; empty for every id without one.
    static const char* symbolName(int32_t symbol)
    {
        if (symbol < 0 || symbol >= Tables::symbolCount)
            return "";
        return Tables::symbolNames[symbol];
    }

    // The left-hand side and the body of a production: its first symbol, or
    // null for an unknown id.
    static const int32_t* production(int32_t id, int32_t& lhs, int32_t& length)
    {
        if (id < 0 || id >= Tables::productionCount)
            return nullptr;
        lhs = Tables::productionLhs[id];
        length = Tables::productionBodyStart[id + 1] - Tables::productionBodyStart[id];
        return Tables::productionBodies + Tables::productionBodyStart[id];
    }

    // The number of body symbols of a production; -1 for an unknown id.
    static int32_t bodyLength(int32_t id)
    {
        if (id < 0 || id >= Tables::productionCount)
            return -1;
        return Tables::productionBodyStart[id + 1] - Tables::productionBodyStart[id];
    }
};

} // namespace kglsl

#include <kglsl/GLSLParserTables.h>

#include <kglsl/GLSLParserTableData.h>

namespace kglsl
{

namespace data = glsl::tables;
namespace t = glsl::terminal;

static_assert(data::kStateCount == GLSLParserTables::stateCount, "the grammar's automaton changed size");
static_assert(data::kProductionCount == GLSLParserTables::productionCount, "the grammar's production count changed");
static_assert(glsl::production::count == GLSLParserTables::productionCount);

ParserTableEntry GLSLParserTables::action(int32_t state, int32_t lookahead)
{
    if (lookahead >= t::FirstBuiltinType && lookahead <= t::LastBuiltinType)
        lookahead = t::NativeType;
    if (static_cast<uint32_t>(state) >= static_cast<uint32_t>(data::kStateCount))
        return {};
    if (lookahead < t::EndOfInput || lookahead >= data::kSymbolCount)
        return {};
    const int column = data::kActionColumnOfSymbol[lookahead + 1];
    if (column < 0)
        return {};

    const int entry = data::kActions[state][column];
    if (entry == 0)
        return {};
    if (entry == data::kAcceptEntry)
        return {ParserTableEntry::Accept, 0};
    if (entry > 0)
        return {ParserTableEntry::Shift, entry - 1};
    return {ParserTableEntry::Reduce, -entry};
}

int32_t GLSLParserTables::gotoState(int32_t state, int32_t nonterminal)
{
    if (static_cast<uint32_t>(state) >= static_cast<uint32_t>(data::kStateCount))
        return -1;
    if (nonterminal < 0 || nonterminal >= data::kSymbolCount)
        return -1;
    const int column = data::kGotoColumnOfSymbol[nonterminal];
    return column < 0 ? -1 : data::kGotos[state][column];
}

const char* GLSLParserTables::symbolName(int32_t symbol)
{
    if (symbol < 0 || symbol >= data::kSymbolCount)
        return "";
    return data::kSymbolNames[symbol];
}

bool GLSLParserTables::production(int32_t id, int32_t& lhs, std::vector<int32_t>& body)
{
    int32_t length = 0;
    const int32_t* first = production(id, lhs, length);
    if (!first)
        return false;
    body.assign(first, first + length);
    return true;
}

const int32_t* GLSLParserTables::production(int32_t id, int32_t& lhs, int32_t& length)
{
    if (id < 0 || id >= data::kProductionCount)
        return nullptr;
    lhs = data::kProductionLhs[id];
    length = data::kProductionBodyStart[id + 1] - data::kProductionBodyStart[id];
    return data::kProductionBodies + data::kProductionBodyStart[id];
}

int32_t GLSLParserTables::bodyLength(int32_t id)
{
    if (id < 0 || id >= data::kProductionCount)
        return -1;
    return data::kProductionBodyStart[id + 1] - data::kProductionBodyStart[id];
}

} // namespace kglsl

#include <kglsl/GLSLParserTables.h>

#include <kglsl/GLSLParserTableData.h>

namespace kglsl
{

namespace data = glsl::tables;
namespace t = glsl::terminal;
using Lookup = GeneratedParserTables<data::Tables>;

static_assert(data::kStateCount == GLSLParserTables::stateCount, "the grammar's automaton changed size");
static_assert(data::kProductionCount == GLSLParserTables::productionCount, "the grammar's production count changed");
static_assert(glsl::production::count == GLSLParserTables::productionCount);

ParserTableEntry GLSLParserTables::action(int32_t state, int32_t lookahead)
{
    if (lookahead >= t::FirstBuiltinType && lookahead <= t::LastBuiltinType)
        lookahead = t::NativeType;
    return Lookup::action(state, lookahead);
}

int32_t GLSLParserTables::gotoState(int32_t state, int32_t nonterminal)
{
    return Lookup::gotoState(state, nonterminal);
}

const char* GLSLParserTables::symbolName(int32_t symbol)
{
    return Lookup::symbolName(symbol);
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
    return Lookup::production(id, lhs, length);
}

int32_t GLSLParserTables::bodyLength(int32_t id)
{
    return Lookup::bodyLength(id);
}

} // namespace kglsl

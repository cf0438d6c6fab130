#include <kglsl/GLSLParser.h>

#include <kglsl/GLSLLexer.h>
#include <kglsl/GLSLParserTables.h>
#include <kglsl/TerminalsMap.h>

namespace kglsl
{

namespace
{

// The lexer takes its own copy of the keyword map. It is copied from the
// process-wide vocabulary: building a vocabulary of its own for every parser
// would cost more than parsing a typical unit.
template <class Source>
Lexer* makeLexer(Source& source, TokenMap* typeNames)
{
    return new GLSLLexer(source, glslTerminals().keywordTokens, typeNames);
}

} // namespace

GLSLParser::GLSLParser(std::istream& stream, TokenMap* typeNames) : Parser(makeLexer(stream, typeNames), true)
{
}

GLSLParser::GLSLParser(const std::string& fileName, TokenMap* typeNames) : Parser(makeLexer(fileName, typeNames), true)
{
}

std::unique_ptr<ParserAction> GLSLParser::getAction(int32_t state, int32_t lookahead) const
{
    // A tree that grew too deep ends the parse at the next step.
    if (tooDeep)
        return std::make_unique<ParserActionError>();

    const ParserTableEntry entry = GLSLParserTables::action(state, lookahead);
    switch (entry.kind)
    {
        case ParserTableEntry::Shift: return std::make_unique<ParserActionTransition>(entry.value);
        case ParserTableEntry::Reduce: return std::make_unique<ParserActionReduce>(entry.value);
        case ParserTableEntry::Accept: return std::make_unique<ParserActionAccept>();
        default: return std::make_unique<ParserActionError>();
    }
}

std::unique_ptr<Production> GLSLParser::getProduction(int32_t productionId) const
{
    int32_t lhs = 0, length = 0;
    const int32_t* body = GLSLParserTables::production(productionId, lhs, length);
    return body ? std::make_unique<Production>(lhs, body, length) : nullptr;
}

int32_t GLSLParser::getGoto(int32_t state, int32_t nonterminal) const
{
    return GLSLParserTables::gotoState(state, nonterminal);
}

std::string GLSLParser::getSymbolName(int32_t symbol) const
{
    return GLSLParserTables::symbolName(symbol);
}

bool GLSLParser::symbolMatches(int32_t productionSymbol, int32_t stackSymbol) const
{
    return GLSLParserTables::symbolMatches(productionSymbol, stackSymbol);
}

} // namespace kglsl

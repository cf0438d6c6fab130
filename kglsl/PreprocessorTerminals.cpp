#include <kglsl/PreprocessorTerminals.h>

#include <kglsl/GeneratedParserTables.h>
#include <kglsl/PreprocessorParserTableData.h>

namespace kglsl
{

namespace pt = preprocessor::terminal;

PreprocessorTerminals::PreprocessorTerminals()
{
    // The names are the grammar's own, so messages and token lists spell the
    // terminals as the grammar does.
    using Lookup = GeneratedParserTables<preprocessor::tables::Tables>;
    for (int32_t id = pt::LeftOp; id <= pt::EndOfFile; ++id)
    {
        const bool directive = id >= pt::Define && id <= pt::NullDirective;
        addTerminal(Lookup::symbolName(id), id, directive);
    }
}

const PreprocessorTerminals& preprocessorTerminals()
{
    static const PreprocessorTerminals terminals;
    return terminals;
}

} // namespace kglsl

// The preprocessor's terminal vocabulary.
#pragma once

#include <kglsl/PreprocessorGrammarSymbols.h>
#include <kglsl/TerminalsMap.h>

namespace kglsl
{

// The operators and punctuation marks under their spellings and the token
// classes under their grammar names, without the keyword flag; the directives
// ("#define", ..., "#" alone) with it, so that `keywordTokens` maps each
// directive's text to its prototype token.
class PreprocessorTerminals : public TerminalsMap
{
public:
    PreprocessorTerminals();
    ~PreprocessorTerminals() override = default;
};

// A process-wide PreprocessorTerminals for lookups, built on first use.
const PreprocessorTerminals& preprocessorTerminals();

} // namespace kglsl

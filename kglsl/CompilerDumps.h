// The texts of the compiler's debug dumps.
#pragma once

#include <kglsl/Lexer.h>
#include <kglsl/TerminalsMap.h>

#include <string>

namespace kglsl
{

// Reads the lexer to its end: each token as its terminal's name, then, for a
// text token whose text differs from that name, "[" text "]", then " ";
// finally "\n". So `abc` gives "IDENTIFIER[abc] \n".
std::string tokenStreamText(Lexer& lexer, const TerminalsMap& terminals);

} // namespace kglsl

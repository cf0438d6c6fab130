// The integer expressions of #if and #elif, after `defined` and macro
// expansion: evaluated with 64-bit signed integers, as in C.
#pragma once

#include <kglsl/PreprocessorScanner.h>

#include <cstdint>
#include <string>

namespace kglsl::preprocessing
{

// Evaluates the tokens; false with a message in `error` when they are no
// valid expression or cannot be evaluated (division by zero, a shift out of
// range, a literal that is no integer). Identifiers count as 0, except "true",
// which counts as 1. Operands that
// are not evaluated (the right of "0 &&", the arm of "?:" not taken) report
// nothing.
bool evaluateExpression(const TokenSequence& tokens, int64_t& value, std::string& error, int32_t maxDepth);

} // namespace kglsl::preprocessing

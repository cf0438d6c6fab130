// libFuzzer harness for the shader dialect lexer (kglsl::GLSLLexer): any byte string must lex to an end without a
// crash, a hang or a sanitizer finding, and every token must be well formed.
#include <kglsl/GLSLLexer.h>
#include <kglsl/TerminalsMap.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace
{

bool isProducedId(int32_t id)
{
    return (id >= 1 && id <= 147) || id == 151 || id == 152 || id == 153;
}

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Lexes the text to its end and checks every token. Returns the token count.
size_t lexAll(const std::string& text, kglsl::TokenMap& typeNames)
{
    std::istringstream stream(text);
    kglsl::GLSLLexer lexer(stream, kglsl::glslTerminals().keywordTokens, &typeNames);
    size_t count = 0;
    int32_t lastLine = 1;
    while (auto token = lexer.nextToken())
    {
        ++count;
        // Every token consumes at least one byte, so the stream ends.
        check(count <= text.size());
        check(isProducedId(token->id));
        check(token->line >= lastLine && token->line >= 1);
        check(token->column >= 1 && static_cast<size_t>(token->column) <= text.size() + 1);
        lastLine = token->line;
        check(lexer.previousTerminal == token->id);
        if (const auto* word = dynamic_cast<const kglsl::TextToken*>(token.get()))
        {
            check(!word->value.empty());
            if (token->id == 152)
                check(word->value.size() == 1);
        }
        else
        {
            check(token->id <= 45); // punctuators are the plain tokens
        }
        if (const auto* number = dynamic_cast<const kglsl::ConstantToken*>(token.get()))
        {
            check(token->id >= 144 && token->id <= 146);
            check(number->constantKind >= 0 && number->constantKind <= 2);
            check(number->radix >= 0 && number->radix <= 2);
        }
        auto clone = token->clone();
        check(clone->id == token->id && clone->line == token->line && clone->column == token->column);
        (void)token->toString();
    }
    // After the end every further call returns null.
    check(lexer.nextToken() == nullptr);
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    kglsl::TokenMap typeNames;
    const size_t first = lexAll(text, typeNames);
    // Type names registered by the first run are seen by the second one (shared
    // map); the token count does not change, only ids 142 -> 143 may.
    const size_t second = lexAll(text, typeNames);
    check(first == second);
    return 0;
}

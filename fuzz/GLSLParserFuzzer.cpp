// The shader dialect's lexer and parser on arbitrary bytes: no crash, hang or
// leak, and a tree exactly when the log is the clean one.
#include <kglsl/GLSLParser.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    kglsl::TokenMap typeNames; // fresh per input, so inputs do not influence each other
    kglsl::GLSLParser parser(stream, &typeNames);
    const std::unique_ptr<kglsl::ParseTreeNode> tree = parser.parse();
    const std::string log = parser.getLog();
    if ((tree != nullptr) != (log == "  accepted.\n"))
        __builtin_trap();
    return 0;
}

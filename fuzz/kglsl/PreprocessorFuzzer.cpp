// Arbitrary bytes as the sources of a small shader library: the bytes up to
// each zero byte are one unit, "Common.kglsl" first, then "A.kglsl",
// "B.kglsl" and "C.kglsl", so that includes of these names reach other fuzzed
// units. The common unit is loaded, every unit compiled (preprocessed,
// parsed, registered) and every tree printed. No crash, hang or leak, and
// every preprocessor run keeps its contract.
//
//   cp -r fuzz/corpus/kglsl_PreprocessorFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_kglsl_PreprocessorFuzzer -dict=fuzz/kglsl_PreprocessorFuzzer.dict /some/work/corpus
#include <kglsl/GLSLPrettyPrinter.h>
#include <kglsl/ShaderLibrary.h>

#include <qix/core/ExecutionContext.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const names[] = {"Common.kglsl", "A.kglsl", "B.kglsl", "C.kglsl"};
    const std::string input(reinterpret_cast<const char*>(data), size);

    qix::ExecutionContext silent;
    kglsl::ShaderLibrary library(silent);
    size_t start = 0;
    for (const char* name : names)
    {
        const size_t zero = input.find('\0', start);
        const size_t end = zero == std::string::npos ? input.size() : zero;
        library.addSource(name, input.substr(start, end - start));
        if (zero == std::string::npos)
            break;
        start = zero + 1;
    }

    library.loadCommonUnit(names[0]);
    for (const char* name : names)
    {
        if (!library.units.count(name))
            continue;
        if (kglsl::ShaderUnit* unit = library.getCompiledUnit(name))
        {
            std::ostringstream printed;
            kglsl::printGlsl(unit->tree.get(), printed);
        }

        // The preprocessor's contract: a clean log is exactly the accepted
        // line; any other log comes with an empty output.
        kglsl::ShaderUnit scratch(name, library.units.at(name)->source);
        kglsl::KGLSLPreprocessorVisitor preprocessor(*scratch.symbols, library, scratch);
        std::istringstream source(scratch.source);
        const std::string output = preprocessor.translate(source, "");
        const std::string log = preprocessor.getLog();
        if (log != "  accepted.\n" && (log.rfind("  accepted.", 0) == 0 || !output.empty()))
            __builtin_trap();
    }
    if (!library.unitsBeingCompiled().empty())
        __builtin_trap();
    return 0;
}

// Arbitrary bytes as one compiled unit, then every pass of the rewriting
// family over its tree: the base copy must print exactly as the tree does,
// the scope-aware copy too, the inline rewriter (with replacements that name
// their own keys and each other) must end, the tree dump and the dumps of a
// unit with every switch on must not crash, and the type of every expression
// statement is computed against the unit's structs.
//
//   cp -r fuzz/corpus/glsl_parser /some/work/corpus
//   build/fuzz/fuzz/fuzz_kglsl_RewriterFuzzer -dict=fuzz/glsl_parser.dict /some/work/corpus
#include <kglsl/ComputeTypeVisitor.h>
#include <kglsl/GLSLPrettyPrinter.h>
#include <kglsl/InlineRewriter.h>
#include <kglsl/ScopeAwareRewriter.h>
#include <kglsl/ShaderLibrary.h>
#include <kglsl/TreePrettyPrinter.h>

#include <qix/ExecutionContext.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace
{

using namespace kglsl;

std::string glslText(GLSLNode* node)
{
    std::ostringstream text;
    printGlsl(node, text);
    return text.str();
}

// Types every expression statement with the variables in scope there.
class TypingRewriter : public ScopeAwareRewriter
{
public:
    explicit TypingRewriter(ShaderLibrary& library) : library(library) {}

    void visitExpressionStatement(GLSLExpressionStatement* node) override
    {
        computeType(library, innermostScope(), node->expression.get());
        ScopeAwareRewriter::visitExpressionStatement(node);
    }

    ShaderLibrary& library;
};

std::unique_ptr<GLSLExpression> identifier(const char* name)
{
    return std::make_unique<GLSLPrimaryExpression>(StringGenericToken(glsl::terminal::Identifier, name));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string source(reinterpret_cast<const char*>(data), size);
    qix::ExecutionContext silent;
    ShaderLibrary library(silent);
    ShaderUnit unit("Fuzzed.kglsl", source);
    // Every dump but the files, which need a program.
    unit.dumpInput = unit.dumpPreprocessorTokens = unit.dumpPreprocessorLog = unit.dumpTokens = true;
    unit.dumpParserLog = unit.dumpPrettyPrint = unit.dumpRewriterCheck = true;
    if (!unit.compile(library, false) || !unit.tree)
        return 0;
    GLSLTranslation* tree = unit.tree.get();
    const std::string text = glslText(tree);

    Rewriter base;
    if (glslText(base.rewrite(tree).get()) != text)
        std::abort();

    TypingRewriter typing(library);
    if (glslText(typing.rewrite(tree).get()) != text || typing.scopes.size() != 1)
        std::abort();

    InlineRewriter inliner;
    inliner.replacements["i"] =
        std::make_unique<GLSLBinaryExpression>(Token(glsl::terminal::Plus, 0, 0), identifier("i"), identifier("j"));
    inliner.replacements["j"] = identifier("i");
    inliner.replacements["x"] = identifier("y");
    inliner.rewrite(tree);

    dumpSyntaxTree(tree);
    return 0;
}

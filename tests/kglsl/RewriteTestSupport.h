// Parsing helpers shared by the rewriter, type and dump tests.
#pragma once

#include <kglsl/GLSLNodes.h>
#include <kglsl/GLSLParser.h>
#include <kglsl/GLSLPrettyPrinter.h>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace kglsl::test
{

inline std::unique_ptr<GLSLTranslation> parseSource(const std::string& source, TokenMap* typeNames = nullptr)
{
    TokenMap ownTypeNames;
    std::istringstream stream(source);
    GLSLParser parser(stream, typeNames ? typeNames : &ownTypeNames);
    std::unique_ptr<ParseTreeNode> root = parser.parse();
    EXPECT_EQ(parser.getLog(), "  accepted.\n") << source;
    auto* unit = dynamic_cast<GLSLTranslation*>(root.get());
    if (!unit)
        return nullptr;
    root.release();
    return std::unique_ptr<GLSLTranslation>(unit);
}

inline std::string printed(GLSLNode* node)
{
    std::ostringstream text;
    printGlsl(node, text);
    return text.str();
}

// The expression of the one statement of "void f() { text; }", taken out of
// its tree.
inline std::unique_ptr<GLSLExpression> parseExpression(const std::string& text, TokenMap* typeNames = nullptr)
{
    auto unit = parseSource("void f() { " + text + "; }", typeNames);
    if (!unit || unit->declarations.empty())
        return nullptr;
    auto* function = dynamic_cast<GLSLFunctionDefinition*>(unit->declarations.front().get());
    if (!function || !function->body || !function->body->statements)
        return nullptr;
    auto* statement = dynamic_cast<GLSLExpressionStatement*>(function->body->statements->statements.front().get());
    return statement ? std::move(statement->expression) : nullptr;
}

} // namespace kglsl::test

// The type of an expression, as far as member-function extraction needs it:
// identifiers, literals, parentheses, member selections, swizzles and
// indexing. Not a type checker: any other expression takes the type of the
// last primary or postfix expression inside it (a + b has the type of b).
#pragma once

#include <kglsl/GLSLNodeVisitor.h>
#include <kglsl/TypeInfo.h>

#include <optional>
#include <string>

namespace kglsl
{

class ShaderLibrary;

class ComputeTypeVisitor : public DefaultVisitor
{
public:
    // Structs are looked up in the library, which also receives the messages;
    // identifiers in the scope. Both must outlive the visitor.
    ComputeTypeVisitor(ShaderLibrary& library, const Scope& scope) : library(library), scope(scope) {}

    void visitPostfixExpression(GLSLPostfixExpression* node) override;
    void visitPrimaryExpression(GLSLPrimaryExpression* node) override;

    ShaderLibrary& library;
    const Scope& scope;
    std::optional<TypeInfo> result; // the type of the expression visited last; none: no type

private:
    void fieldSelection(const TypeInfo& operandType, GLSLPostfixExpression* node);
    void subscript(const TypeInfo& operandType, GLSLPostfixExpression* node);
};

// The expression's type, or none. Failures are reported to the library: an
// unknown identifier or a text token that names no variable gives the
// "<unknown>" type, a failed selection or index none.
std::optional<TypeInfo> computeType(ShaderLibrary& library, const Scope& scope, GLSLNode* expression);

// The shared record of a built-in type: "bool", "float", "int", "uint",
// "vec2", "vec3", "vec4" or "<unknown>" (no declaration, no flags).
const TypeInfo& builtinType(const std::string& name);

// The node as GLSL text, for quoting expressions in messages.
std::string toGlslText(GLSLNode* node);

} // namespace kglsl

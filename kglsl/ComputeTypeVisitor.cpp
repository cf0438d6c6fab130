#include <kglsl/ComputeTypeVisitor.h>

#include <kglsl/GLSLPrettyPrinter.h>
#include <kglsl/ShaderLibrary.h>

#include <map>
#include <sstream>

namespace kglsl
{

namespace t = glsl::terminal;

namespace
{

bool isSwizzle(const std::string& field)
{
    // Four letters are not taken for a swizzle (no "vec4" result here).
    if (field.empty() || field.size() > 3)
        return false;
    for (const char c : field)
        if (std::string("xyzwrgba").find(c) == std::string::npos)
            return false;
    return true;
}

const char* swizzleType(size_t letters)
{
    static const char* const types[] = {"float", "vec2", "vec3"};
    return types[letters - 1];
}

} // namespace

const TypeInfo& builtinType(const std::string& name)
{
    static const std::map<std::string, TypeInfo> records = [] {
        std::map<std::string, TypeInfo> made;
        for (const char* typeName : {"bool", "float", "int", "uint", "vec2", "vec3", "vec4", "<unknown>"})
        {
            TypeInfo record;
            record.typeName = typeName;
            made.emplace(typeName, record);
        }
        return made;
    }();
    const auto found = records.find(name);
    return found != records.end() ? found->second : records.at("<unknown>");
}

std::string toGlslText(GLSLNode* node)
{
    std::ostringstream text;
    printGlsl(node, text);
    return text.str();
}

std::optional<TypeInfo> computeType(ShaderLibrary& library, const Scope& scope, GLSLNode* expression)
{
    ComputeTypeVisitor visitor(library, scope);
    visitor.visitChild(expression);
    return visitor.result;
}

void ComputeTypeVisitor::visitPrimaryExpression(GLSLPrimaryExpression* node)
{
    const Token* token = node->token.get();
    if (const auto* literal = dynamic_cast<const ConstantToken*>(token))
    {
        switch (literal->constantKind)
        {
            case ConstantToken::Integer: result = builtinType("int"); return;
            case ConstantToken::Unsigned: result = builtinType("uint"); return;
            case ConstantToken::Floating: result = builtinType("float"); return;
            default: break;
        }
    }
    else if (const auto* text = dynamic_cast<const TextToken*>(token))
    {
        // The built-in variables come first, even when a variable of the
        // same name is in scope.
        const std::string& name = text->value;
        if (name == "gl_InstanceID" || name == "gl_VertexID" || name == "gl_PrimitiveIDIn")
        {
            result = builtinType("int");
            return;
        }
        if (name == "gl_FragDepth")
        {
            result = builtinType("float");
            return;
        }
        if (name == "gl_FrontFacing")
        {
            result = builtinType("bool");
            return;
        }
        if (text->id == t::Identifier)
        {
            const auto found = scope.find(name);
            if (found != scope.end())
            {
                result = found->second;
                return;
            }
            library.error("Unknown identifier " + name);
        }
        else
        {
            library.error("Unknown token type " + name);
        }
        result = builtinType("<unknown>");
        return;
    }
    else if (node->expression)
    {
        visitChild(node->expression);
        return;
    }
    library.error("Could not compute type of expression " + toGlslText(node));
}

void ComputeTypeVisitor::visitPostfixExpression(GLSLPostfixExpression* node)
{
    visitChild(node->operand);
    const std::optional<TypeInfo> operandType = std::move(result);
    result.reset();
    if (!operandType)
        return;
    if (node->field)
        fieldSelection(*operandType, node);
    else if (node->index)
        subscript(*operandType, node);
    else
        result = operandType; // ++ and --
}

void ComputeTypeVisitor::fieldSelection(const TypeInfo& operandType, GLSLPostfixExpression* node)
{
    const std::string& field = node->field->value;
    if (isSwizzle(field))
    {
        result = builtinType(swizzleType(field.size()));
        return;
    }
    ShaderStruct* found = library.findStruct(operandType.typeName);
    const size_t underscore = operandType.typeName.find('_');
    // An instance's name is its struct's name, an underscore and a number.
    if (!found && underscore != std::string::npos)
        found = library.findStruct(operandType.typeName.substr(0, underscore));
    if (!found)
    {
        library.warning("Cannot compute type of expression " + toGlslText(node)
                        + " => fields types not implemented yet");
        return;
    }
    const int32_t member = found->members.findVariable(field);
    if (member < 0)
    {
        library.error("Struct " + found->name + " has no member called '" + field + "'");
        return;
    }
    const auto& [memberType, memberVariable] = found->members.variables[static_cast<size_t>(member)];
    TypeInfo memberInfo;
    memberInfo.declaration = found->specifier;
    memberInfo.setFrom(memberType, memberVariable);
    result = memberInfo;
}

void ComputeTypeVisitor::subscript(const TypeInfo& operandType, GLSLPostfixExpression* node)
{
    // Only a literal index can name an element.
    auto* index = dynamic_cast<GLSLPrimaryExpression*>(node->index.get());
    const bool literalIndex = index && !index->expression && index->token && index->token->id == t::IntConstant
                              && dynamic_cast<const ConstantToken*>(index->token.get());
    if (!literalIndex)
    {
        library.error("Could not compute type of expression " + toGlslText(node));
        return;
    }
    if (operandType.isFlattenedArray && operandType.isArray)
    {
        const std::string element = toGlslText(node->operand.get()) + "_" + toGlslText(index);
        const auto found = scope.find(element);
        if (found == scope.end())
        {
            library.error("Could not find variable " + element);
            return;
        }
        result = found->second;
        return;
    }
    const std::string& typeName = operandType.typeName;
    if (typeName == "mat3" || typeName == "mat3x3")
    {
        result = builtinType("vec3");
        return;
    }
    if (typeName == "mat4" || typeName == "mat4x4")
    {
        result = builtinType("vec4");
        return;
    }
    if (operandType.isArray)
    {
        TypeInfo element;
        element.typeName = typeName;
        result = element;
        return;
    }
    library.error("Could not compute type of expression " + toGlslText(node));
}

} // namespace kglsl

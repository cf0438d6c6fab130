#include <kglsl/ComputeTypeVisitor.h>
#include <kglsl/ExtractMemberFunctionRewriter.h>
#include <kglsl/ProgramGenerator.h>
#include <kglsl/ShaderLibrary.h>

namespace kglsl
{

namespace t = glsl::terminal;

namespace
{

const char* uniformInstanceName(int32_t stage)
{
    switch (stage)
    {
        case VertexStage: return "vertexShader";
        case GeometryStage: return "geometryShader";
        default: return "fragmentShader";
    }
}

std::string typeName(const GLSLTypeSpecifier* type)
{
    return type ? typeNameOf(type->name.get()) : std::string();
}

std::unique_ptr<GLSLStatement> assignment(const std::string& target, const std::string& value)
{
    return std::make_unique<GLSLExpressionStatement>(std::make_unique<GLSLAssignmentExpression>(
        Token(t::Equal, 0, 0), makeIdentifierExpression(target), makeIdentifierExpression(value)));
}

std::string memberName(const GLSLVariable* variable)
{
    return variable && variable->name ? variable->name->value : std::string();
}

} // namespace

GLSLFunctionDefinition* ShaderStruct::findMain()
{
    const int32_t i = findFunction("kglslMain");
    if (i < 0)
    {
        error("Could not find main function in " + name);
        return nullptr;
    }
    GLSLFunctionDefinition* definition = functions[static_cast<size_t>(i)];
    if (!definition->prototype)
    {
        error("Missing prototype in " + name + "::kglslMain()");
        return nullptr;
    }
    if (definition->prototype->parameters.size() != 1)
    {
        error("Invalid number of parameters in " + name + "::kglslMain()");
        return nullptr;
    }
    return definition;
}

bool ShaderStruct::getMainTypes(std::string& inputType, std::string& outputType)
{
    GLSLFunctionDefinition* definition = findMain();
    if (!definition)
        return false;
    const GLSLParameter* parameter = definition->prototype->parameters.front().get();
    inputType = parameter ? toGlslText(parameter->type.get()) : std::string();
    outputType = toGlslText(definition->prototype->returnType.get());
    return true;
}

int32_t ShaderStruct::findPositionVariable()
{
    const int32_t i = members.findVariable("position");
    if (i < 0)
    {
        error("Struct " + name + " has no member variable called 'position'");
        return -1;
    }
    const std::string type = typeName(members.variables[static_cast<size_t>(i)].first);
    if (type != "vec3" && type != "vec4")
    {
        error("Variable " + name + "::position should be of type 'vec3' or 'vec4'");
        return -1;
    }
    return i;
}

std::string positionExpression(const std::string& typeName, const std::string& expression)
{
    if (typeName == "vec3")
        return "vec4(" + expression + ".position.xyz, 1.0)";
    return expression + ".position";
}

ShaderStruct* declareStageVariables(StructInstance& instance, ShaderLibrary& library, const std::string& structName,
                                    int32_t stage, bool input, const std::string& prefix, bool array)
{
    ShaderStruct* shaderStruct = library.findStruct(structName);
    if (!shaderStruct)
    {
        library.error("Could not find struct " + structName);
        return nullptr;
    }
    const bool flatSeed = (stage == VertexStage && !input && prefix != "vargs_") || (stage == GeometryStage && !input)
                          || (stage == FragmentStage && input);
    for (const auto& [type, variable] : shaderStruct->members.variables)
    {
        if (!type || !variable)
            continue;
        Rewriter plain;
        std::unique_ptr<GLSLNode> variableNode = plain.rewrite(variable);
        std::unique_ptr<GLSLNode> typeNode = plain.rewrite(type);
        auto* variableCopy = dynamic_cast<GLSLVariable*>(variableNode.get());
        auto* typeCopy = dynamic_cast<GLSLTypeSpecifier*>(typeNode.get());
        if (!variableCopy || !typeCopy)
            continue;
        const std::string name = memberName(variable);
        if (!prefix.empty())
            variableCopy->name = std::make_unique<StringGenericToken>(t::Identifier, prefix + name);
        std::unique_ptr<GLSLInterpolationQualifier> interpolation;
        if (name == "seed" && flatSeed)
            interpolation = std::make_unique<GLSLInterpolationQualifier>(Token(t::Flat, 0, 0));
        typeCopy->qualifier = std::make_unique<GLSLTypeQualifier>(
            std::make_unique<GLSLStorageQualifier>(Token(input ? t::In : t::Out, 0, 0), false),
            std::move(interpolation), nullptr, false);
        typeCopy->isArray = array;
        variableNode.release();
        typeNode.release();
        instance.variables.push_back(std::make_unique<GLSLDeclarationList>(
            std::unique_ptr<GLSLTypeSpecifier>(typeCopy), std::unique_ptr<GLSLVariable>(variableCopy)));
    }
    return shaderStruct;
}

void generateStageMain(StructInstance& instance, ShaderLibrary& library, GLSLFunctionDefinition* entry, int32_t stage,
                       bool vargs)
{
    const std::string uniformName = uniformInstanceName(stage);
    auto uniformType = std::make_unique<GLSLTypeSpecifier>(instance.getName());
    uniformType->qualifier = std::make_unique<GLSLTypeQualifier>(
        std::make_unique<GLSLStorageQualifier>(Token(t::Uniform, 0, 0), false), nullptr, nullptr, false);
    instance.variables.push_back(
        std::make_unique<GLSLDeclarationList>(std::move(uniformType), std::make_unique<GLSLVariable>(uniformName, 0)));

    const GLSLParameter* parameter = entry->prototype->parameters.front().get();
    const GLSLTypeSpecifier* inputType = parameter ? parameter->type.get() : nullptr;
    if (!inputType || !dynamic_cast<const StringGenericToken*>(inputType->name.get()))
    {
        library.error("Could not find struct " + toGlslText(const_cast<GLSLParameter*>(parameter)));
        return;
    }
    const std::string in = typeName(inputType);
    const std::string inputPrefix = stage == VertexStage ? "" : stage == GeometryStage ? "vargs_" : "var_";
    const std::string outputPrefix = stage == VertexStage     ? (vargs ? "vargs_" : "var_")
                                     : stage == GeometryStage ? "var_"
                                                              : "";
    ShaderStruct* inputStruct =
        declareStageVariables(instance, library, in, stage, true, inputPrefix, stage == GeometryStage);
    if (!inputStruct)
        return;
    const std::string out = toGlslText(entry->prototype->returnType.get());
    ShaderStruct* outputStruct = declareStageVariables(instance, library, out, stage, false, outputPrefix, false);
    if (!outputStruct)
        return;
    int32_t position = -1;
    if (stage == VertexStage || stage == GeometryStage)
    {
        position = outputStruct->findPositionVariable();
        if (position < 0)
            return;
    }

    auto call =
        std::make_unique<GLSLFunctionCall>(StringGenericToken(t::Identifier, instance.getName() + "_kglslMain"));
    call->arguments.push_back(makeIdentifierExpression(uniformName));
    if (stage != GeometryStage)
    {
        auto constructor = std::make_unique<GLSLFunctionCall>(StringGenericToken(t::Identifier, in));
        for (const auto& member : inputStruct->members.variables)
            constructor->arguments.push_back(makeIdentifierExpression(inputPrefix + memberName(member.second)));
        call->arguments.push_back(std::move(constructor));
    }

    auto body = std::make_unique<GLSLStatementList>();
    if (stage == GeometryStage)
    {
        body->statements.push_back(std::make_unique<GLSLExpressionStatement>(std::move(call)));
    }
    else
    {
        auto result = std::make_unique<GLSLVariable>("res", 0);
        result->initializer = std::move(call);
        body->statements.push_back(std::make_unique<GLSLDeclarationStatement>(
            std::make_unique<GLSLDeclarationList>(std::make_unique<GLSLTypeSpecifier>(out), std::move(result))));
        for (const auto& member : outputStruct->members.variables)
        {
            const std::string name = memberName(member.second);
            body->statements.push_back(assignment(outputPrefix + name, "res." + name));
        }
        if (stage == VertexStage)
        {
            const std::string positionType =
                typeName(outputStruct->members.variables[static_cast<size_t>(position)].first);
            body->statements.push_back(std::make_unique<GLSLRawCodeStatement>(
                "gl_Position = " + positionExpression(positionType, "res") + ";\n"));
        }
    }
    instance.functions.push_back(std::make_unique<GLSLFunctionDefinition>(
        std::make_unique<GLSLFunctionPrototype>(StringGenericToken(t::Identifier, "main"),
                                                std::make_unique<GLSLTypeSpecifier>(Token(t::Void, 0, 0))),
        std::make_unique<GLSLCompoundStatement>(std::move(body), false)));
}

void generateEmitVertex(StructInstance& instance, ShaderLibrary& library, GLSLFunctionDefinition* entry)
{
    const std::string out = toGlslText(entry->prototype->returnType.get());
    ShaderStruct* outputStruct = library.findStruct(out);
    if (!outputStruct)
    {
        library.error("Could not find struct " + out);
        return;
    }
    const int32_t position = outputStruct->findPositionVariable();
    if (position < 0)
        return;
    auto body = std::make_unique<GLSLStatementList>();
    for (const auto& member : outputStruct->members.variables)
    {
        const std::string name = memberName(member.second);
        body->statements.push_back(assignment("var_" + name, "res." + name));
    }
    const std::string positionType = typeName(outputStruct->members.variables[static_cast<size_t>(position)].first);
    body->statements.push_back(std::make_unique<GLSLRawCodeStatement>(
        "gl_Position = " + positionExpression(positionType, "res") + "; EmitVertex();"));
    auto prototype = std::make_unique<GLSLFunctionPrototype>(StringGenericToken(t::Identifier, "emitVertex"),
                                                             std::make_unique<GLSLTypeSpecifier>(Token(t::Void, 0, 0)));
    prototype->parameters.push_back(std::make_unique<GLSLParameter>(std::make_unique<GLSLTypeSpecifier>(out), nullptr,
                                                                    true, std::make_unique<GLSLVariable>("res", 0)));
    instance.functions.push_back(std::make_unique<GLSLFunctionDefinition>(
        std::move(prototype), std::make_unique<GLSLCompoundStatement>(std::move(body), false)));
}

} // namespace kglsl

#include <kglsl/VariableList.h>

#include <kglsl/ComputeTypeVisitor.h>
#include <kglsl/ShaderLibrary.h>

namespace kglsl
{

namespace
{

std::string nameOf(const GLSLVariable* variable)
{
    return variable && variable->name ? variable->name->value : std::string();
}

namespace t = glsl::terminal;

// The built-in type keywords: "bool" (79) to "mat4x4" (106), then the
// sampler types "sampler1D" (107) to "usampler2DMSArray" (141).
constexpr int32_t LastBasicType = 106;
constexpr int32_t FirstSamplerType = 107;

} // namespace

bool VariableList::registerVariables(GLSLDeclarationList& list)
{
    if (!list.type)
    {
        if (library)
            library->error("Invalid variable type specifier");
        return false;
    }
    bool all = true;
    for (const auto& variable : list.variables)
    {
        if (!variable)
        {
            if (library)
                library->error("Invalid variable declaration");
            all = false;
            continue;
        }
        all = registerVariable(list.type.get(), variable.get()) && all;
    }
    return all;
}

bool VariableList::registerVariable(GLSLTypeSpecifier* type, GLSLVariable* variable)
{
    if (!variable || !variable->name)
    {
        if (library)
            library->error("Missing identifier in variable declaration");
        return false;
    }
    const std::string name = nameOf(variable);
    if (findVariable(name) >= 0)
    {
        if (library)
            library->error("Variable '" + name + "' already exists");
        return false;
    }
    variables.emplace_back(type, variable);
    return true;
}

int32_t VariableList::findVariable(const std::string& name) const
{
    for (size_t i = 0; i < variables.size(); ++i)
        if (variables[i].second && nameOf(variables[i].second) == name)
            return static_cast<int32_t>(i);
    return -1;
}

std::string VariableList::getVariableName(int32_t i) const
{
    if (i < 0 || i >= getNumVariables())
        return std::string();
    return nameOf(variables[static_cast<size_t>(i)].second);
}

const std::pair<GLSLTypeSpecifier*, GLSLVariable*>* VariableList::pairAt(int32_t i) const
{
    if (i < 0 || i >= getNumVariables())
        return nullptr;
    return &variables[static_cast<size_t>(i)];
}

void VariableList::error(const std::string& text) const
{
    if (library)
        library->error(text);
}

std::string VariableList::getVariableTypeName(int32_t i) const
{
    const auto* pair = pairAt(i);
    if (!pair || !pair->first)
        return std::string();
    return typeNameOf(pair->first->name.get());
}

int32_t VariableList::getVariableTypeKind(int32_t i) const
{
    const auto* pair = pairAt(i);
    if (!pair || !pair->first || !pair->first->name)
    {
        error("Missing type specifier");
        return Invalid;
    }
    const Token& token = *pair->first->name;
    const std::string text = typeNameOf(&token);
    if (token.id == t::TypeName)
    {
        const ShaderStruct* found = library ? library->findStruct(text) : nullptr;
        if (!found)
        {
            error("Could not find struct " + text);
            return Invalid;
        }
        const bool isArray = pair->second && pair->second->isArray;
        return found->isInterface() || isArray ? StructArrayOrInterface : Struct;
    }
    if (token.id >= t::FirstBuiltinType && token.id <= LastBasicType)
        return Basic;
    if (token.id >= FirstSamplerType && token.id <= t::LastBuiltinType)
        return Sampler;
    error("Unknown type token " + text);
    return Invalid;
}

std::string VariableList::getVariableInitializer(int32_t i) const
{
    const auto* pair = pairAt(i);
    if (!pair || !pair->second)
    {
        error("Missing variable");
        return std::string();
    }
    if (!pair->second->initializer)
        return std::string();
    return toGlslText(pair->second->initializer.get());
}

bool VariableList::isUniform(int32_t i) const
{
    const auto* pair = pairAt(i);
    const GLSLTypeSpecifier* type = pair ? pair->first : nullptr;
    const GLSLStorageQualifier* storage = type && type->qualifier ? type->qualifier->storage.get() : nullptr;
    return storage && storage->token && storage->token->id == t::Uniform;
}

qix::ExecutionContext* VariableList::getLogger() const
{
    return library ? library->logger : nullptr;
}

} // namespace kglsl

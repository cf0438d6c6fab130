#include <kglsl/VariableList.h>

#include <kglsl/ShaderLibrary.h>

namespace kglsl
{

namespace
{

std::string nameOf(const GLSLVariable* variable)
{
    return variable && variable->name ? variable->name->value : std::string();
}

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

} // namespace kglsl

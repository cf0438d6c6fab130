#include <kglsl/ShaderStruct.h>

#include <kglsl/GLSLPrettyPrinter.h>
#include <kglsl/ShaderLibrary.h>

#include <qix/core/ExecutionContext.h>

namespace kglsl
{

namespace
{

// Closes the registration's scope on every way out.
class ScopeGuard
{
public:
    ScopeGuard(ShaderLibrary& library, const std::string& name) : library(library)
    {
        library.enterScope("Initializing kglsl struct " + name);
    }
    ~ScopeGuard() { library.leaveScope(); }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

private:
    ShaderLibrary& library;
};

} // namespace

ShaderStruct::ShaderStruct() = default;

ShaderStruct::~ShaderStruct()
{
    if (isMerged)
        delete specifier;
}

void ShaderStruct::error(const std::string& text) const
{
    if (members.library)
        members.library->error(text);
}

bool ShaderStruct::initialize(ShaderLibrary& library, ShaderUnit* declaringUnit, const std::string& structName,
                              GLSLStructSpecifier* structSpecifier, bool merged)
{
    members.library = &library;
    globals.library = &library;
    const ScopeGuard scope(library, structName);

    name = structName;
    unit = declaringUnit;
    if (isMerged && specifier != structSpecifier)
        delete specifier;
    specifier = structSpecifier;
    isMerged = merged;

    if (specifier && specifier->baseName)
    {
        const std::string baseName = specifier->baseName->value;
        base = library.findStruct(baseName);
        if (!base)
        {
            error("Unknown base struct " + baseName);
            return false;
        }
        if (base != this)
        {
            members.variables.insert(members.variables.end(), base->members.variables.begin(),
                                     base->members.variables.end());
            functions.insert(functions.end(), base->functions.begin(), base->functions.end());
        }
    }

    if (!registerMembers(specifier ? specifier->members.get() : nullptr))
        return true; // the member that failed has reported it; the struct stays registered

    if (!isInterface())
        for (const GLSLFunctionDefinition* function : functions)
            if (function && !function->body)
            {
                error("Function '" + name + "::" + functionName(function) + "' needs to be implemented");
                return false;
            }
    return true;
}

bool ShaderStruct::registerMembers(GLSLStructDeclarationList* list)
{
    if (!list)
    {
        if (members.library)
            members.library->warning("No declarations in struct " + name);
        return true;
    }
    for (const auto& declaration : list->declarations)
    {
        if (auto* function = dynamic_cast<GLSLFunctionDefinition*>(declaration.get()))
        {
            if (!registerFunction(function))
                return false;
        }
        else if (auto* variables = dynamic_cast<GLSLDeclarationList*>(declaration.get()))
        {
            if (!members.registerVariables(*variables))
                return false;
        }
    }
    return true;
}

bool ShaderStruct::registerFunction(GLSLFunctionDefinition* definition)
{
    if (!definition || !definition->prototype)
    {
        error("Missing function prototype in " + name);
        return false;
    }
    if (!definition->prototype->name)
    {
        error("Missing name in function prototype in " + name);
        return false;
    }
    const std::string f = functionName(definition);
    if (!definition->body && !isInterface())
    {
        error("Cannot declare abstract function '" + f + "' in struct " + name
              + ". Abstract functions are only allowed in interfaces");
        return false;
    }

    const int32_t i = base ? base->findFunction(f) : -1;
    if (i < 0 || static_cast<size_t>(i) >= functions.size())
    {
        // Also when the struct has functions of that name already: overloads stay side by side.
        functions.push_back(definition);
        return true;
    }

    const GLSLFunctionDefinition* overridden = base->functions[static_cast<size_t>(i)];
    if (!definition->body && overridden && overridden->body)
    {
        error("Abstract function '" + name + "::" + f + "' is masking '" + base->name + "::" + f + "'");
        return false;
    }
    const std::string own = printPrototype(definition->prototype.get(), true);
    const std::string inherited = overridden ? printPrototype(overridden->prototype.get(), true) : std::string();
    if (own != inherited)
    {
        error("Function '" + f + "' do not match base struct prototype");
        return false;
    }
    functions[static_cast<size_t>(i)] = definition;
    return true;
}

int32_t ShaderStruct::findFunction(const std::string& functionToFind) const
{
    for (size_t i = 0; i < functions.size(); ++i)
        if (functionName(functions[i]) == functionToFind)
            return static_cast<int32_t>(i);
    return -1;
}

bool ShaderStruct::isInterface() const
{
    return specifier && specifier->name && specifier->name->id == glsl::terminal::Interface;
}

} // namespace kglsl

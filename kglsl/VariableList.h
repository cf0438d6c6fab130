// The declared variables of a unit or a struct, each with its type specifier.
#pragma once

#include <kglsl/GLSLNodes.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kglsl
{

class ShaderLibrary;

class VariableList
{
public:
    // Registers every variable of the list with the list's type specifier;
    // true when each one was registered.
    bool registerVariables(GLSLDeclarationList& list);
    // Appends the pair; false, with an error, for a variable without name or
    // one whose name the list already holds.
    bool registerVariable(GLSLTypeSpecifier* type, GLSLVariable* variable);
    // The index of the first variable of exactly that name, or -1.
    int32_t findVariable(const std::string& name) const;

    int32_t getNumVariables() const { return static_cast<int32_t>(variables.size()); }
    // The text of the i-th variable's name ("" when it has none).
    std::string getVariableName(int32_t i) const;

    ShaderLibrary* library = nullptr;                                    // receives the list's messages; not owned
    std::vector<std::pair<GLSLTypeSpecifier*, GLSLVariable*>> variables; // nodes not owned
};

} // namespace kglsl

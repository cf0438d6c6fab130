// The declared variables of a unit or a struct, each with its type specifier.
#pragma once

#include <kglsl/GLSLNodes.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qix
{
class ExecutionContext;
}

namespace kglsl
{

class ShaderLibrary;

// What a variable's type is, for readers that accept only some kinds.
enum VariableTypeKind : int32_t
{
    Basic = 0,                  // a built-in type without samplers, "bool" to "mat4x4"
    Sampler = 1,                // "sampler1D" to "usampler2DMSArray"
    StructArrayOrInterface = 2, // an interface, or an array of a registered struct
    Struct = 3,                 // one value of a registered struct
    Invalid = 4,                // anything else; reported
};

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
    // The name of the i-th type (typeNameOf); "" without type specifier.
    std::string getVariableTypeName(int32_t i) const;
    // A VariableTypeKind; Invalid after an error to the library's logger.
    int32_t getVariableTypeKind(int32_t i) const;
    // The GLSL text of the i-th variable's initializer; "" without one.
    std::string getVariableInitializer(int32_t i) const;
    // The i-th type has a type qualifier whose storage is "uniform".
    bool isUniform(int32_t i) const;
    // The execution context of the list's library; null without library.
    qix::ExecutionContext* getLogger() const;

    ShaderLibrary* library = nullptr;                                    // receives the list's messages; not owned
    std::vector<std::pair<GLSLTypeSpecifier*, GLSLVariable*>> variables; // nodes not owned

private:
    const std::pair<GLSLTypeSpecifier*, GLSLVariable*>* pairAt(int32_t i) const;
    void error(const std::string& text) const;
};

} // namespace kglsl

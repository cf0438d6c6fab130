// A struct or interface of the shader dialect as registered in a shader
// library: its members and member functions, with those of its base first.
#pragma once

#include <kglsl/GLSLNodes.h>
#include <kglsl/StructInstance.h>
#include <kglsl/VariableList.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kglsl
{

class ShaderLibrary;
class ShaderUnit;
class ProgramSignature;

class ShaderStruct
{
public:
    ShaderStruct();
    ~ShaderStruct();

    ShaderStruct(const ShaderStruct&) = delete;
    ShaderStruct& operator=(const ShaderStruct&) = delete;

    // Fills the record from the specifier: the base's members and functions
    // first, then the struct's own. Every message of the registration goes to
    // the library's logger inside the scope "Initializing kglsl struct " +
    // name. A merged copy takes ownership of its specifier.
    bool initialize(ShaderLibrary& library, ShaderUnit* unit, const std::string& name, GLSLStructSpecifier* specifier,
                    bool merged);
    // The member variables and functions of the list; a missing list is a
    // struct without declarations (a warning).
    bool registerMembers(GLSLStructDeclarationList* list);
    // A new function is appended; an override takes the slot of the base's
    // function of that name.
    bool registerFunction(GLSLFunctionDefinition* definition);
    // The index of the first function of exactly that name, or -1.
    int32_t findFunction(const std::string& name) const;
    // Declared with the keyword "interface".
    bool isInterface() const;

    // The definition of the entry function "kglslMain", or null (reported).
    GLSLFunctionDefinition* findMain();
    // The GLSL text of the entry function's input type and return type.
    bool getMainTypes(std::string& inputType, std::string& outputType);
    // The index of the member "position" of type vec3 or vec4, or -1 (reported).
    int32_t findPositionVariable();
    // The instance for the key, from the cache or made now; null on failure.
    StructInstance* generateInstance(const InstanceKey& key, bool root, int32_t stage,
                                     const ProgramSignature& signature);
    // Every interface-typed member is bound by a struct argument of the key.
    bool checkInterfaceArguments(const InstanceKey& key);

    VariableList members;
    ShaderUnit* unit = nullptr;               // the unit that declared the struct; not owned
    GLSLStructSpecifier* specifier = nullptr; // in the unit's tree; owned only by a merged copy
    bool isMerged = false;
    ShaderStruct* base = nullptr;
    std::string name;
    VariableList globals; // brought in by merged custom code
    // The nodes of `globals` in a merged copy, which owns them.
    std::vector<std::unique_ptr<GLSLNode>> ownedGlobals;
    // In a merged copy, the plain structs the custom code declared, in its
    // order; the instance made from the copy takes them over.
    std::vector<std::unique_ptr<GLSLStructSpecifier>> customStructs;
    std::vector<GLSLFunctionDefinition*> functions; // not owned
    // The struct as generated for each set of arguments, kept for the
    // library's life; program generation fills it.
    std::map<InstanceKey, std::unique_ptr<StructInstance>> instances;

private:
    void error(const std::string& text) const;
};

} // namespace kglsl

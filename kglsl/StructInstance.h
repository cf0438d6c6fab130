// A registered struct as generated for one set of arguments, and the key
// under which its struct caches it for the library's life.
#pragma once

#include <kglsl/GLSLNodes.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace kglsl
{

class ShaderStruct;
class StructInstance;

// The stage of a generated program.
enum ShaderStage : int32_t
{
    VertexStage = 0,
    GeometryStage = 1,
    FragmentStage = 2,
};

// What makes two instances of one struct differ.
class InstanceKey
{
public:
    using StructArgument = std::pair<std::string, std::vector<StructInstance*>>;
    using Constant = std::pair<std::string, std::string>;

    // The value text of the first constant of that name; "" when none.
    std::string findConstant(const std::string& name) const;
    // The instances of the first struct argument of that name; null when none.
    const std::vector<StructInstance*>* findStructArguments(const std::string& name) const;

    // Instances compare by identity.
    bool operator==(const InstanceKey& other) const = default;
    // The cache order: source code, then vargs, then the struct arguments,
    // and the constants only when the struct arguments are equal.
    bool operator<(const InstanceKey& other) const;

    bool vargs = false;
    // The instances bound to struct-typed members: one for a structure
    // argument or a defaulted member, several for an array; not owned.
    std::vector<StructArgument> structArguments;
    // Boolean, integer and real arguments with their value text.
    std::vector<Constant> constants;
    std::string sourceCode;
    // A root instance carries the stage's entry code and in/out variables,
    // so the stage and the root flag keep programs of different stages and
    // roles apart.
    int32_t stage = 0;
    bool root = false;
};

class StructInstance
{
public:
    // `declaration` is the registered struct (not owned); the specifier is
    // the rewritten struct under the instance's own name.
    StructInstance(ShaderStruct* declaration, std::unique_ptr<GLSLStructSpecifier> specifier);
    ~StructInstance();

    StructInstance(const StructInstance&) = delete;
    StructInstance& operator=(const StructInstance&) = delete;

    // The specifier's struct name; "" without one.
    std::string getName() const;
    // The struct's GLSL text, then ";" and a line feed; nothing without specifier.
    void printStruct(std::ostream& stream) const;
    // Each function's GLSL text followed by a line feed.
    void printFunctions(std::ostream& stream) const;
    // Each declaration's GLSL text followed by a line feed.
    void printVariables(std::ostream& stream) const;

    ShaderStruct* declaration;
    std::unique_ptr<GLSLStructSpecifier> specifier;
    // The member functions made free, then a root instance's entry code.
    std::vector<std::unique_ptr<GLSLFunctionDefinition>> functions;
    // The global declarations the instance needs: those of member-function
    // extraction first, then a root's uniform instance, inputs and outputs.
    std::vector<std::unique_ptr<GLSLDeclarationList>> variables;
    // The structs that custom code merged into the instance declared, plain
    // and in their source order; printed before the instance's struct.
    std::vector<std::unique_ptr<GLSLStructSpecifier>> customStructs;
};

} // namespace kglsl

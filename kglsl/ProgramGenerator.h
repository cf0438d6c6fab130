// Generation of the GLSL 3.30 text of one program stage from a program
// signature: instances of the signature's structs (cached in their structs),
// their member functions made free, the root's stage entry code, the structs
// the code names, and the functions ordered so that each follows its callees.
#pragma once

#include <kglsl/GLSLNodeVisitor.h>
#include <kglsl/ProgramSignature.h>
#include <kglsl/ShaderStruct.h>

#include <cstdint>
#include <ios>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace kglsl
{

class ShaderLibrary;

class ProgramGenerator
{
public:
    ProgramGenerator(ShaderLibrary& library, int32_t stage, std::ostream& out)
        : library(library), stage(stage), out(out)
    {
    }

    bool generate(const ProgramSignature& signature);
    StructInstance* instantiate(const StructSignature& structSignature, bool root, const ProgramSignature& signature);
    // The registered structs the generated code names by type (the globals
    // struct first), ordered so that each follows the structs its members use.
    void collectDependentStructs(ShaderStruct* globals, std::vector<ShaderStruct*>& structs);

    ShaderLibrary& library;
    int32_t stage;
    std::ostream& out;
    std::vector<StructInstance*> instances; // in completion order; the structs' caches own them

    // After generate, with a uniform block: the members of `globals` the
    // code selects, whether it uses the block any other way, and where the
    // block's struct declaration lies in `out` (-1 when the stream cannot
    // tell, or nothing was declared).
    std::set<std::string> globalsMembersRead;
    bool globalsReadWhole = false;
    std::streamoff globalsDeclarationBegin = -1;
    std::streamoff globalsDeclarationEnd = -1;

private:
    // Names the program cannot declare as they are: a dependent struct with
    // a member GLSL cannot select, or a custom struct declared again with
    // another body (reported; false).
    bool checkStructNames(const std::vector<ShaderStruct*>& dependent, const ProgramSignature& signature);

    // The structs whose default instance is being made: a struct that holds
    // itself, directly or through its members, would recurse without end.
    std::vector<const ShaderStruct*> defaulting;
};

// Finds the registered structs named by TYPE-NAME type specifiers.
class EnumerateDependentStructsVisitor : public DefaultVisitor
{
public:
    EnumerateDependentStructsVisitor(ShaderLibrary& library, std::set<std::string> seen,
                                     std::vector<ShaderStruct*>& structs)
        : library(library), seen(std::move(seen)), structs(structs)
    {
    }

    void visitTypeSpecifier(GLSLTypeSpecifier* node) override;
    // A struct declared within the code itself (a function's return type, a
    // local declaration) is printed with that code: its name needs no lookup.
    void visitStructSpecifier(GLSLStructSpecifier* node) override;

    ShaderLibrary& library;
    std::set<std::string> seen;
    std::vector<ShaderStruct*>& structs;
};

// Orders functions from "main" so that each follows the functions it calls;
// functions main does not reach are left out.
class ReorderFunctionsVisitor : public DefaultVisitor
{
public:
    explicit ReorderFunctionsVisitor(ShaderLibrary& library) : library(library) {}

    bool reorder(const std::vector<GLSLFunctionDefinition*>& functions, std::vector<GLSLFunctionDefinition*>& ordered);
    bool visitFunction(const std::string& name);
    void visitFunctionCall(GLSLFunctionCall* node) override;

    ShaderLibrary& library;
    std::map<std::string, std::vector<GLSLFunctionDefinition*>> functionsByName;
    std::vector<GLSLFunctionDefinition*>* out = nullptr;
    std::set<std::string> inProgress;
};

// Stage entry code of a root instance.
ShaderStruct* declareStageVariables(StructInstance& instance, ShaderLibrary& library, const std::string& structName,
                                    int32_t stage, bool input, const std::string& prefix, bool array);
void generateStageMain(StructInstance& instance, ShaderLibrary& library, GLSLFunctionDefinition* entry, int32_t stage,
                       bool vargs);
void generateEmitVertex(StructInstance& instance, ShaderLibrary& library, GLSLFunctionDefinition* entry);
std::string positionExpression(const std::string& typeName, const std::string& expression);

// A registered struct as GLSL wants it: its member variables, the inherited
// ones first, without base clause, qualifiers, initialisers or functions; a
// struct without members gets the float "_dummy_". With `only`, the members
// of those names alone.
std::unique_ptr<GLSLStructSpecifier> plainStructSpecifier(const ShaderStruct& shaderStruct,
                                                          const std::set<std::string>* only = nullptr);

// The member of the struct whose name GLSL 3.30 cannot select as a field
// ("length", a method of every value there), or "" when there is none.
std::string unselectableMemberName(const ShaderStruct& shaderStruct);

// A copy of the struct with the user source merged in (its uniforms as
// members, its functions as member functions, its other globals in the
// copy's `globals`, its structs as plain `customStructs`), or null when the
// source does not compile or register, or declares what GLSL cannot carry:
// an interface, a struct with member functions, a member named "length".
std::unique_ptr<ShaderStruct> mergeCustomSourceCode(ShaderStruct& shaderStruct, const std::string& unitName,
                                                    const std::string& sourceCode);

} // namespace kglsl

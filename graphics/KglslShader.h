// The OpenGL layer's side of the shader dialect: registering the classes'
// dialect sources with a context's shader library, finding the struct of a
// shader class, walking chains of shader objects into program signatures,
// and generating the GLSL of one program stage.
//
// A shader object is an object whose class carries a dialect source in its
// class attribute "shaderSourceCode"; its struct is the dialect struct named
// after its class, and its declared members fill the struct's fields of the
// same name.
#pragma once

#include <graphics/GLEntryPoints.h>

#include <kglsl/ProgramSignature.h>
#include <kglsl/ShaderLibrary.h>

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qix
{
class Class;
class ExecutionContext;
class Library;
class Object;
class VariableSignature;
} // namespace qix

namespace graphics
{
// The name under which a class's source is registered: class name + ".kglsl".
std::string getShaderSourceName(const qix::Class& shaderClass);
// Whether the class carries a dialect source, of its own or inherited.
bool isShaderClass(const qix::Class* shaderClass);

// Registers, for every class of the library, then of its sub-libraries
// (depth first): each text attribute "shaderInclude<Name>" (not ending in
// "Origin") as "<Name>.kglsl", then the class's own "shaderSourceCode" as
// "<class name>.kglsl". A source inherited unchanged from the base class is
// not registered again. Name conflicts are reported by the library and do
// not stop the walk.
void registerShaderSources(kglsl::ShaderLibrary& shaderLibrary, const qix::Library& library);

// The struct of a shader class: the struct named after the class in the
// unit of its source (the class's own, or the nearest base's it inherits).
// None, reported as "Cannot create chain: could not parse file " + source
// name or "Could not find kglsl struct " + class name.
kglsl::ShaderStruct* getShaderClassStruct(kglsl::ShaderLibrary& library, const qix::Class& shaderClass);

// The field that takes the number of elements of a buffer member as a fixed
// value of the program: the declaration's attribute "lengthField" names an
// int field of the struct. Empty when the attribute names none, or no field
// of the struct.
std::string getInlinedLengthField(const qix::VariableSignature& declaration, const kglsl::ShaderStruct& shaderStruct);

// The vertex attributes a vertex stage reads: the member names of the struct
// its entry function takes. Empty when the struct or its entry is missing.
std::vector<std::string> collectVertexInputs(kglsl::ShaderLibrary& library, const qix::Class& vertexStageClass);

// One generated stage of a dialect program.
class KglslShader
{
public:
    // 0 vertex, 1 geometry, 2 fragment.
    explicit KglslShader(int32_t shaderStage) : stage(shaderStage) {}

    // Names the shader after the signature and generates its GLSL text;
    // false, with "Error in shader code generation" reported, when the
    // library cannot.
    bool generate(kglsl::ShaderLibrary& library, const kglsl::ProgramSignature& signature);

    GLenum getShaderType() const;
    int32_t getStage() const noexcept { return stage; }
    const juce::String& getName() const noexcept { return name; }
    const juce::String& getSource() const noexcept { return source; }

private:
    int32_t stage;
    juce::String name;
    juce::String source;
};

// The walk over a chain of shader objects: the object, then, for each of its
// members that names a field of its struct, the value, the shader object it
// points to or the list of shader objects it holds, each of those visited in
// turn. A member "precision" fills the field "precision_" (a reserved word of
// the shading language). Members with no field of their name are skipped.
class ShaderChainVisitor
{
public:
    explicit ShaderChainVisitor(kglsl::ShaderLibrary& shaderLibrary) : library(shaderLibrary) {}
    virtual ~ShaderChainVisitor() = default;

    // False when an object of the chain has no struct (reported).
    bool visit(qix::Object& shaderObject);

    // The field a member fills in the struct, or "" when none.
    static std::string fieldNameOf(const kglsl::ShaderStruct& shaderStruct, const juce::String& memberName);
    // The shader object a member points to, or null.
    static qix::Object* pointedShaderObject(qix::Object* member);

protected:
    virtual bool enterObject(qix::Object& object, kglsl::ShaderStruct& shaderStruct) = 0;
    virtual void leaveObject() = 0;
    // A member that is neither a pointer nor a list of shader objects.
    virtual void visitValue(const std::string& field, qix::Object& value, const qix::Object& owner,
                            int memberIndex) = 0;
    virtual bool enterPointer(const std::string& field) = 0;
    virtual void leavePointer() = 0;
    // A list member; its entries are visited after, each as one object or,
    // for an entry that is no shader object, through visitEmptyEntry.
    virtual void enterList(const std::string& field) = 0;
    virtual void visitEmptyEntry() = 0;
    virtual void leaveList() = 0;

    kglsl::ShaderLibrary& library;

private:
    // The objects being walked, outermost first: a pointer back to one of
    // them is a cycle (saved documents can make one).
    std::vector<const qix::Object*> path;
};

// Builds the signature tree of a chain: one struct signature per shader
// object, one structure argument per pointed shader object, one structure
// array per list. Booleans, integers and enumerations are the chain's
// choices: with `inlineChoices` they become arguments (the program is made
// for their values); otherwise, like every other value, they stay uniforms.
// So does the length of a buffer member that names a "lengthField": with
// `inlineChoices` that field is an argument, else a uniform no member sets
// (0). A member whose declaration says "dynamic" is never inlined.
class CreateSignatureShaderChainVisitor : public ShaderChainVisitor
{
public:
    CreateSignatureShaderChainVisitor(kglsl::ShaderLibrary& shaderLibrary, bool inlineChoices)
        : ShaderChainVisitor(shaderLibrary), inlineChoices(inlineChoices)
    {
    }

    std::unique_ptr<kglsl::StructSignature> takeRoot() { return std::move(root); }

protected:
    bool enterObject(qix::Object& object, kglsl::ShaderStruct& shaderStruct) override;
    void leaveObject() override;
    void visitValue(const std::string& field, qix::Object& value, const qix::Object& owner, int memberIndex) override;
    bool enterPointer(const std::string& field) override;
    void leavePointer() override;
    void enterList(const std::string& field) override;
    void visitEmptyEntry() override;
    void leaveList() override;

private:
    struct Frame
    {
        std::unique_ptr<kglsl::StructSignature> signature;
        std::string field;
        bool list = false;
        std::vector<std::unique_ptr<kglsl::StructSignature>> entries;
    };

    void finish(std::unique_ptr<kglsl::StructSignature> signature);

    bool inlineChoices;
    std::unique_ptr<kglsl::StructSignature> root;
    std::vector<Frame> frames;
};
} // namespace graphics

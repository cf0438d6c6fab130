// What the OpenGL layer asks the shader library to generate: for the shader
// object of an element and every shader object it holds, the struct to
// instantiate, the custom source to merge into it and its fixed parameters.
// The text form names the program in messages.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kglsl
{

class ShaderStruct;
class StructSignature;

// One named fixed value of a struct signature.
class SignatureArgument
{
public:
    enum Kind : int32_t
    {
        Boolean = 0,
        Integer = 1,
        Real = 2,
        Structure = 3,
        StructureArray = 4,
    };

    SignatureArgument(std::string name, bool value);
    SignatureArgument(std::string name, int32_t value);
    SignatureArgument(std::string name, double value);
    SignatureArgument(std::string name, std::unique_ptr<StructSignature> value);
    SignatureArgument(std::string name, std::vector<std::unique_ptr<StructSignature>> value);
    ~SignatureArgument();

    SignatureArgument(const SignatureArgument&) = delete;
    SignatureArgument& operator=(const SignatureArgument&) = delete;

    // "true"/"false", the decimal integer, the real's realText, the nested
    // signature's text, or "[" entries "]" with "null" for an empty entry;
    // "<wrong type>" for a kind outside the list.
    std::string valueToString() const;

    int32_t kind;
    std::string name; // the struct member the argument binds
    bool booleanValue = false;
    int32_t integerValue = 0;
    double realValue = 0.0;
    std::unique_ptr<StructSignature> structureValue;
    std::vector<std::unique_ptr<StructSignature>> structureArrayValue; // entries may be null
};

class StructSignature
{
public:
    // `shaderStruct` is not owned.
    explicit StructSignature(ShaderStruct* shaderStruct);
    ~StructSignature();

    StructSignature(const StructSignature&) = delete;
    StructSignature& operator=(const StructSignature&) = delete;

    // Arguments are appended in call order and not checked against the
    // struct's members; two may share a name.
    void addBoolean(const std::string& name, bool value);
    void addInteger(const std::string& name, int32_t value);
    void addReal(const std::string& name, double value);
    void addStructure(const std::string& name, std::unique_ptr<StructSignature> value);
    void addStructureArray(const std::string& name, std::vector<std::unique_ptr<StructSignature>> values);

    // The index of the first argument of exactly that name, or -1.
    int32_t findArgument(const std::string& name) const;
    int32_t getNumArguments() const { return static_cast<int32_t>(arguments.size()); }
    // Empties the source code and deletes every argument.
    void clear();

    // "Blur<radius = 2, strength = 0.250000000, invert = false> [120 bytes source code]",
    // with ", hash " and the hash in the brackets when the code has one.
    std::string toString() const;

    ShaderStruct* shaderStruct; // the struct to instantiate; not owned
    std::string sourceCode;     // custom code to merge into it; empty when none
    uint64_t sourceHash = 0;    // hash of the custom code: texts of one length differ by it
    std::vector<std::unique_ptr<SignatureArgument>> arguments;
};

class ProgramSignature
{
public:
    // Takes the root; `globals` is not owned.
    ProgramSignature(std::unique_ptr<StructSignature> root, bool vargs, ShaderStruct* globals, bool constantFolding);
    ~ProgramSignature();

    ProgramSignature(const ProgramSignature&) = delete;
    ProgramSignature& operator=(const ProgramSignature&) = delete;

    // The root's text, then " (=>vargs)" when vertex outputs feed a geometry stage.
    std::string toString() const;

    std::unique_ptr<StructSignature> root; // the struct whose kglslMain is the stage's entry
    bool vargs;                            // vertex outputs pass on as per-vertex arrays
    ShaderStruct* globals;                 // the uniform block's struct, never instantiated; not owned
    bool constantFolding;                  // generated functions go through constant folding
    // Boolean members of the uniform block that keep one value for every draw
    // of the program: the functions read each as that literal (globals.name
    // becomes true or false, then folded), so that what only the other
    // branch reads is no uniform of the program.
    std::vector<std::pair<std::string, bool>> fixedGlobals;
};

} // namespace kglsl

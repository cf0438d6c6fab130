#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qix
{
class DynamicVariableVector;
class Object;
class VariableSignature;
} // namespace qix

namespace graphics
{
// The second base of the shader objects whose source the user supplies at
// run time. The chain builder reaches the source, its hash, the variables
// that feed the source's uniforms and the textures the source samples
// through it.
class CustomShaderInterface
{
public:
    virtual ~CustomShaderInterface() = default;

    // The variables that feed the source's uniforms, or none.
    virtual qix::DynamicVariableVector* getDynamicVariables() const = 0;
    // The textures the source samples, each declared by name and class.
    virtual int getNumTextureInputs() const = 0;
    virtual const qix::VariableSignature* getTextureInputDeclaration(int index) const = 0;
    // The shader object of input i, or none: such an input binds nothing.
    virtual qix::Object* getTextureInput(int index) const = 0;
    virtual qix::Object* getTextureInputSampler(int index) const = 0;
    // The type names the source may use besides its own, registered before
    // it is compiled.
    virtual void collectShaderUnits(std::vector<std::string>& /*typeNames*/) const {}

    // The user's text, compiled with the object's embedded block, and its
    // hash, which tells two texts apart in the program cache.
    virtual juce::String getCustomSourceCode() const = 0;
    virtual uint64_t getCustomSourceHash() const = 0;
};

// What fills a field of a custom shader's source that its object does not
// declare: the texture input of that name (none when the input has no
// texture), else the value of the first dynamic variable whose "glslName" is
// the name, else of the first named as the name made friendly; the chain walk
// and the uniform binding look alike. `found` keeps where the variable was
// found last, -1 for none, and is tried first.
qix::Object* findCustomShaderField(const CustomShaderInterface& custom, const juce::String& name, int& found);

// The shader object that stands for what was found: the shader object a
// ConvertibleToShader names (a layer generator gives its output texture),
// else the object itself.
qix::Object* shaderObjectOf(qix::Object* found);
} // namespace graphics

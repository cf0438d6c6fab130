#pragma once

#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/Graphics/CustomShaderVariables.h>

#include <graphics/CustomShaderInterface.h>
#include <graphics/ShaderSourceCode.h>

#include <qix/state/DynamicVariable.h>

#include <cstdint>
#include <type_traits>

namespace kavel
{
// A shader object whose source is partly the user's: `sourceCode` holds the
// functions the embedded block calls, and the uniforms it declares are fed
// by the dynamic variables the owning element points it at.
template <class T>
class CustomShader : public T, public graphics::CustomShaderInterface
{
public:
    graphics::ShaderSourceCode sourceCode;
    // The hash of the source text, computed on the rendering side.
    uint64_t sourceHash = 0;
    // The variables that feed the uniforms; set by the owning element, which
    // holds them for at least as long as this object.
    qix::DynamicVariableVector* dynamicVariables = nullptr;

    static uint64_t hashSource(const juce::String& text) { return static_cast<uint64_t>(text.hashCode64()); }

    // Keeps the hash of a source given on the rendering side, and declares the
    // variables of one given on the data side again.
    void variableChanged(qix::Object* child, qix::Object* origin) override
    {
        if (child == &sourceCode)
            sourceChanged();
        T::variableChanged(child, origin);
    }

    void sourceChanged()
    {
        if (isRenderingServiceThread())
            sourceHash = hashSource(sourceCode.getValue());
        else if (isDataServiceThread() && dynamicVariables != nullptr)
            dynamicVariables->updateVariables();
    }

    // --- custom shader ------------------------------------------------------------
    qix::DynamicVariableVector* getDynamicVariables() const override { return dynamicVariables; }
    int getNumTextureInputs() const override { return 0; }
    const qix::VariableSignature* getTextureInputDeclaration(int) const override { return nullptr; }
    qix::Object* getTextureInput(int) const override { return nullptr; }
    qix::Object* getTextureInputSampler(int) const override { return nullptr; }
    juce::String getCustomSourceCode() const override { return sourceCode.getValue(); }
    // A source that reached this object without passing the rendering side's
    // change (made or loaded with it) is hashed here, so that no text is drawn
    // under the hash of another.
    uint64_t getCustomSourceHash() const override
    {
        return sourceHash != 0 ? sourceHash : hashSource(sourceCode.getValue());
    }
};

// An element owning the dynamic variables of a custom shader: its intensity,
// transport and change count take them into account.
template <class B>
class ElementWithCustomShaderDynamicVariables : public B, public ElementWithCustomShaderDynamicVariablesInterface
{
    static_assert(std::is_base_of_v<Element, B>, "the variables belong to an element");

public:
    CustomShaderDynamicVariableVector dynamicVariables;

    void declareShaderVariables(qix::DynamicVariableDeclarator& declarator) override
    {
        dynamicVariables.updateFromShaderVariables(declarator);
    }

    qix::Percentage* getIntensityVariable() const override
    {
        if (qix::Percentage* intensity = dynamicVariables.findIntensityVariable())
            return intensity;
        return B::getIntensityVariable();
    }

    qix::Object* findTransport() const override
    {
        if (qix::Object* transport = dynamicVariables.findTransportVariable())
            return transport;
        return B::findTransport();
    }

    uint64_t getChangeCount() const override { return dynamicVariables.getVariablesVersion() + B::getChangeCount(); }
};

// An element embedding one custom shader of class S, whose source it shows as
// its own member "texture": the source object is the texture's, owned by the
// element, and the texture's uniforms are fed by the element's variables.
template <class B, class S>
class ShaderElement : public ElementWithCustomShaderDynamicVariables<B>
{
public:
    S texture;

    ShaderElement()
    {
        texture.setOwner(this);
        texture.sourceCode.setOwner(this);
        texture.dynamicVariables = &this->dynamicVariables;
    }

    // The member "texture" is the embedded texture's source, which no member
    // pointer of the element's class can name.
    qix::Object* getVariable(int index) const override
    {
        if (qix::Object* variable = B::getVariable(index))
            return variable;
        return index >= 0 && index == this->findVariableIndex("texture")
                   ? const_cast<graphics::ShaderSourceCode*>(&texture.sourceCode)
                   : nullptr;
    }

    // A change of the source is the texture's first.
    void variableChanged(qix::Object* child, qix::Object* origin) override
    {
        if (child == &texture.sourceCode)
            texture.variableChanged(child, origin);
        B::variableChanged(child, origin);
    }
};

} // namespace kavel

#pragma once

#include <KavelSDK/Graphics/ShaderHost.h>

#include <qix/core/BaseExpressionClass.h>
#include <qix/core/Class.h>
#include <qix/core/ClassDeclaration.h>
#include <qix/core/Library.h>

#include <utility>

namespace kavel
{
using qix::BaseExpressionClass;
using qix::declareOnBase;

// The class object of a shader host whose members are, after the base's and
// its own, copies of its shader class's (the class named by its attribute
// "shader") from the index `firstCopied` on: index 1 skips the `resolution`
// a leaf texture's host sets itself, index 0 takes them all. The copied
// members are those of the host's shader object (ShaderHost::getShader),
// owned by the host: they are edited, animated and saved as the host's, and
// the shader reads them as its uniforms.
template <class T>
class HostedShaderMembersClass : public BaseExpressionClass<T>, public HostedShaderMembers
{
public:
    HostedShaderMembersClass(juce::String baseExpressionText, int firstCopiedIndex)
        : BaseExpressionClass<T>(std::move(baseExpressionText)), firstCopied(firstCopiedIndex)
    {
    }

    void declareVariables(qix::ExecutionContext& context) override
    {
        BaseExpressionClass<T>::declareVariables(context);
        copiedStart = this->getNumVariables();
        // The shader class may be declared after this one in its module.
        if (qix::Class* shader = this->resolveClassExpression("shader"))
            shader->initialize();
        this->copyVariableDeclarations("shader", firstCopied, -1);
    }

    qix::Object* getVariable(qix::Object* instance, int index) const override
    {
        const auto& own = T::getClassDeclaration().members;
        const int ownStart = copiedStart - static_cast<int>(own.size());
        if (index < ownStart)
            return qix::Class::getVariable(instance, index);
        if (instance == nullptr || index >= this->getNumVariables())
            return nullptr;
        if (index < copiedStart)
            return own[static_cast<size_t>(index - ownStart)].member.get(*static_cast<T*>(instance));
        auto* host = static_cast<T*>(instance);
        // An object being destroyed makes no shader object any more.
        qix::Object* shader = instance->hasFlag(qix::Object::Destroying)
                                  ? static_cast<qix::Object*>(host->getShaderIfMade())
                                  : static_cast<qix::Object*>(host->getShader());
        return shader != nullptr ? shader->getVariable(firstCopied + index - copiedStart) : nullptr;
    }

    // The copied members live in the shader object, made on first use.
    bool isVariableAtFixedPlace(int index) const override
    {
        const auto& own = T::getClassDeclaration().members;
        const int ownStart = copiedStart - static_cast<int>(own.size());
        if (index < ownStart)
        {
            const qix::Class* base = this->getBaseClassIfKnown();
            return index >= 0 && base != nullptr && base->isVariableAtFixedPlace(index);
        }
        return index < copiedStart && own[static_cast<size_t>(index - ownStart)].member.isSet();
    }

    void adoptHostedMembers(qix::Object& host, qix::Object& shader) const override
    {
        for (int i = copiedStart; i < this->getNumVariables(); ++i)
            if (qix::Object* member = shader.getVariable(firstCopied + i - copiedStart))
                member->setOwner(&host);
    }

    int getFirstCopiedIndex() const noexcept { return firstCopied; }

private:
    const int firstCopied;
    int copiedStart = 0;
};

// Declares the shader host T in the library on the base named by the
// expression, with its shader class's members from `firstCopied` on.
template <class T>
void declareWithHostedShaderMembers(qix::Library& library, const juce::String& baseExpression, int firstCopied)
{
    library.declareClass(T::getClassExpression(), new HostedShaderMembersClass<T>(baseExpression, firstCopied));
}
} // namespace kavel

#pragma once

#include <KavelSDK/Element/Element.h>

#include <qix/core/Class.h>

#include <type_traits>

namespace kavel
{
// A class object some of whose members are the hosted shader object's own
// (its declarations copy the shader class's): the host owns those members,
// so that their changes reach it as its other members' do.
class HostedShaderMembers
{
public:
    virtual ~HostedShaderMembers() = default;
    // Makes the host the owner of the shader object's members it answers.
    virtual void adoptHostedMembers(qix::Object& host, qix::Object& shader) const = 0;
};

// An element that hosts one shader object: an object of the class its own
// class names in the attribute "shader", made on first use with that
// class's defaults, owned by the element and let go with it.
template <class Base, class Hosted>
class ShaderHost : public Base
{
    static_assert(std::is_base_of_v<Element, Base>, "a shader host is an element");

public:
    using Base::Base;

    ~ShaderHost() override { shader = nullptr; }

    // None for an abstract class, and for a class whose "shader" names no
    // class of Hosted's kind (reported once on the element's status):
    // callers treat none as no shader.
    Hosted* getShader()
    {
        if (shader.get() != nullptr)
            return shader.get();
        const qix::Class* own = this->getClass();
        if (own == nullptr || own->isAbstract())
            return nullptr;
        qix::Class* shaderClass = own->getClassAttribute("shader");
        const qix::Class* required = Hosted::getStaticClass();
        if (shaderClass == nullptr || required == nullptr || !shaderClass->inheritsFrom(required))
            return reportNoShader(shaderClass);
        // The object comes through its class, from the class prototype.
        const qix::Ref<qix::Object> made(shaderClass->createObject());
        auto* hosted = dynamic_cast<Hosted*>(made.get());
        if (hosted == nullptr)
            return reportNoShader(shaderClass);
        hosted->setOwner(this);
        shader = hosted;
        for (const qix::Class* c = own; c != nullptr; c = c->getBaseClassIfKnown())
            if (const auto* hosting = dynamic_cast<const HostedShaderMembers*>(c))
            {
                hosting->adoptHostedMembers(*this, *hosted);
                break;
            }
        return hosted;
    }

    // The shader object made so far, none before the first getShader.
    Hosted* getShaderIfMade() const noexcept { return shader.get(); }

private:
    qix::Ref<Hosted> shader;
    bool noShaderReported = false;

    Hosted* reportNoShader(const qix::Class* shaderClass)
    {
        if (noShaderReported)
            return nullptr;
        noShaderReported = true;
        const juce::String expected = Hosted::getClassExpression();
        this->status.setError(shaderClass == nullptr
                                  ? "No shader class of kind " + expected
                                  : "Shader class " + shaderClass->getName() + " is not of kind " + expected);
        return nullptr;
    }
};
} // namespace kavel

#pragma once

#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Layer/Mask.h>

#include <Plugins/Layer/Mask/MaskTexture.kglsl.h>

#include <qix/core/Class.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>
#include <qix/values/Number.h>

#include <initializer_list>
#include <utility>

namespace kavel
{
// The base of the textures of the masks: each computes one coverage value
// per canvas point, which this base turns into grey (inverted when asked).
// A bare mask texture computes nothing of its own.
class MaskTexture : public Texture
{
public:
    qix::Boolean inverse;

    QIX_CLASS(MaskTexture, Texture,
              .attributes = {{"shaderSourceCode", shadersource::LayerMask_MaskTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Mask/MaskTexture.kglsl\""}},
              .members = {{QIX_MEMBER(inverse)}})
};

// The class object of a mask that keeps some of its members in its mask
// texture: a declared member without a field of the mask is the texture's
// member of the same name, one value for both. Given a texture class, that
// class's declarations from `firstCopied` on follow the mask's own, and are
// the texture's members likewise. T answers its texture with
// getMemberTexture, none once its destruction has begun.
template <class T>
class TextureMembersMaskClass : public qix::DeclaredClass<T>
{
public:
    TextureMembersMaskClass() = default;
    TextureMembersMaskClass(juce::String copiedTextureClass, int firstCopiedIndex)
        : textureClass(std::move(copiedTextureClass)), firstCopied(firstCopiedIndex)
    {
    }

    void declareVariables(qix::ExecutionContext& context) override
    {
        qix::DeclaredClass<T>::declareVariables(context);
        ownEnd = this->getNumVariables();
        if (textureClass.isEmpty())
            return;
        if (qix::Class* copied = this->resolveClassExpression(textureClass))
            copied->initialize();
        this->copyVariableDeclarations(textureClass, firstCopied, -1);
    }

    qix::Object* getVariable(qix::Object* instance, int index) const override
    {
        const auto& own = T::getClassDeclaration().members;
        const int ownStart = ownEnd - static_cast<int>(own.size());
        if (index < ownStart)
            return qix::Class::getVariable(instance, index);
        if (instance == nullptr || index >= this->getNumVariables())
            return nullptr;
        if (index < ownEnd && own[static_cast<size_t>(index - ownStart)].member.isSet())
            return own[static_cast<size_t>(index - ownStart)].member.get(*static_cast<T*>(instance));
        const qix::VariableSignature* declaration = this->getVariableDeclaration(index);
        qix::Object* texture = static_cast<T*>(instance)->getMemberTexture();
        return declaration != nullptr && texture != nullptr ? texture->getVariableByName(declaration->name) : nullptr;
    }

    bool isVariableAtFixedPlace(int index) const override
    {
        const auto& own = T::getClassDeclaration().members;
        const int ownStart = ownEnd - static_cast<int>(own.size());
        if (index < ownStart)
        {
            const qix::Class* base = this->getBaseClassIfKnown();
            return index >= 0 && base != nullptr && base->isVariableAtFixedPlace(index);
        }
        return index < ownEnd && own[static_cast<size_t>(index - ownStart)].member.isSet();
    }

private:
    const juce::String textureClass;
    const int firstCopied = 0;
    int ownEnd = 0;
};

// Gives a member the value of its declared default, as the class's prototype
// does, so that an object made directly equals one its class makes. A
// default naming a class that is not loaded leaves the member as it is.
inline void loadDeclaredDefault(qix::Object& member, const juce::String& literal)
{
    qix::ExecutionContext silent;
    if (const qix::StatePtr state = qix::State::parse(silent, literal, "default"))
        member.loadFromState(silent, *state, nullptr, 1);
}

// Each member of T's own declaration that declares a default, given it.
template <class T>
void loadDeclaredDefaults(T& object)
{
    for (const auto& declared : T::getClassDeclaration().members)
        if (declared.member.isSet())
            for (const qix::AttributeDeclaration& attribute : declared.attributes)
                if (attribute.name == "default")
                    if (qix::Object* member = declared.member.get(object))
                        loadDeclaredDefault(*member, attribute.literal);
}

// Sets the texture's flag from the mask's, telling a change.
inline void passInverseOn(const Mask& mask, MaskTexture& texture)
{
    texture.inverse.setValue(mask.inverse.getValue(), true);
}

// The members a mask keeps in its texture are the mask's: their changes
// reach the mask, which redraws by them, and they measure against its
// canvas. The texture itself stays unowned, so that refreshing its uniforms
// is no change of the mask.
inline void adoptMembers(Mask& mask, std::initializer_list<qix::Object*> members)
{
    for (qix::Object* member : members)
        member->setOwner(&mask);
}
} // namespace kavel

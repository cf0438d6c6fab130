#pragma once

#include <qix/core/Class.h>
#include <qix/core/ClassDeclaration.h>

#include <utility>

namespace kavel
{
// The class object of an object that shows the members of an object it
// embeds as its own: after the base's and its own declarations come the
// embedded class's from `firstCopied` on, and those indexes answer the
// embedded object's member objects. T answers the object with
// getEmbeddedObject. So the embedded members are saved, edited and animated
// as the host's while they live in the embedded object.
template <class T>
class EmbeddedMembersClass : public qix::DeclaredClass<T>
{
public:
    EmbeddedMembersClass(juce::String copiedClassExpression, int firstCopiedIndex)
        : copiedClass(std::move(copiedClassExpression)), firstCopied(firstCopiedIndex)
    {
    }

    void declareVariables(qix::ExecutionContext& context) override
    {
        qix::DeclaredClass<T>::declareVariables(context);
        copiedStart = this->getNumVariables();
        // The embedded class may be declared after this one in its module.
        if (qix::Class* copied = this->resolveClassExpression(copiedClass))
            copied->initialize();
        this->copyVariableDeclarations(copiedClass, firstCopied, -1);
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
        return static_cast<T*>(instance)->getEmbeddedObject().getVariable(firstCopied + index - copiedStart);
    }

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

    int getCopiedStart() const noexcept { return copiedStart; }

private:
    const juce::String copiedClass;
    const int firstCopied;
    int copiedStart = 0;
};
} // namespace kavel

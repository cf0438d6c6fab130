#pragma once

#include <KavelSDK/Node/NodeGenerator.h>

#include <qix/core/ClassDeclaration.h>
#include <qix/core/ClassRegistry.h>

namespace kavel
{
// The class object every parametric mesh generator of the module shares. The
// generator T declares its own scale members; its class then shows the
// parameters of its geometry class (the class bound to "geometry" in the
// generator's base expression, "ParametricNodeGenerator(G)") after them, as
// if they were its own: every member of G but the mesh storage its buffer
// array base declares (the buffers are the geometry's output, not something
// to edit or save with the generator). Those members live in the
// generator's geometry object, made on the first access to one of them.
//
// T gives its base expression (getBaseExpression) and its "us-en"
// description (getUsEnglishDescription).
template <class T>
class ParametricMeshGeneratorClass : public qix::DeclaredClass<T>
{
public:
    qix::Class* getBaseClass() override { return this->resolveClassExpression(T::getBaseExpression()); }

    juce::String getDescription(const juce::String& language) const override
    {
        return language == "us-en" ? juce::String(T::getUsEnglishDescription()) : juce::String();
    }

    void declareVariables(qix::ExecutionContext& context) override
    {
        qix::DeclaredClass<T>::declareVariables(context);
        copiedStart = this->getNumVariables();
        // The geometry class may have been declared after this one.
        if (qix::Class* geometryClass = this->resolveClassExpression("geometry"))
            geometryClass->initialize();
        if (qix::Class* storage = qix::findClass("ParametricGeometry"))
        {
            storage->initialize();
            skipped = storage->getNumVariables();
        }
        this->copyVariableDeclarations("geometry", skipped, -1);
    }

    qix::Object* getVariable(qix::Object* instance, int index) const override
    {
        const int ownStart = copiedStart - getNumOwnMembers();
        if (index < ownStart)
            return qix::Class::getVariable(instance, index);
        if (instance == nullptr || index >= this->getNumVariables())
            return nullptr;
        auto* generator = static_cast<T*>(instance);
        if (index < copiedStart)
            return T::getClassDeclaration().members[static_cast<size_t>(index - ownStart)].member.get(*generator);
        // A generator being destroyed makes no geometry any more.
        Geometry* geometry = generator->getGeometryObject(!instance->hasFlag(qix::Object::Destroying));
        return geometry != nullptr ? geometry->getVariable(index - copiedStart + skipped) : nullptr;
    }

    // The copied members live in the geometry object, made on first use.
    bool isVariableAtFixedPlace(int index) const override
    {
        const int ownStart = copiedStart - getNumOwnMembers();
        if (index < ownStart)
        {
            const qix::Class* base = this->getBaseClassIfKnown();
            return index >= 0 && base != nullptr && base->isVariableAtFixedPlace(index);
        }
        return index < copiedStart
               && T::getClassDeclaration().members[static_cast<size_t>(index - ownStart)].member.isSet();
    }

private:
    int copiedStart = 0;
    // The geometry's members left out: those of its mesh storage.
    int skipped = 0;

    static int getNumOwnMembers() { return static_cast<int>(T::getClassDeclaration().members.size()); }
};

// A parametric mesh generator of the module: its geometry's parameters,
// edited through the generator, notify the generator as its own members do.
class ParametricMeshNodeGenerator : public ParametricNodeGenerator
{
protected:
    void adoptGeometryMembers(Geometry& geometry) override
    {
        const qix::Class* storage = qix::findClass("ParametricGeometry");
        for (int i = storage != nullptr ? storage->getNumVariables() : 0; i < geometry.getNumVariables(); ++i)
            if (qix::Object* member = geometry.getVariable(i))
                member->setOwner(this);
    }
};
} // namespace kavel

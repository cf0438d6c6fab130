#pragma once

// The check every module's tests run over the classes the module declares.

#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/Library.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/State.h>

#include <gtest/gtest.h>

#include <memory>

namespace declarationtest
{
inline juce::String exportedText(const qix::Object& object)
{
    return qix::exportObjectToState(object, 0)->toText();
}

// Every member of the object belongs to it, and its C++ class is its
// declared class or a base of it; a member named in `pinnedVoid`
// ("Class::member") is declared Void until its class lands, and holds what
// its C++ type is.
inline void expectMembersBelongTo(const qix::Class& c, qix::Object& object, const char* how,
                                  const juce::StringArray& pinnedVoid = {})
{
    for (int i = 0; i < c.getNumVariables(); ++i)
    {
        const qix::VariableSignature* declaration = c.getVariableDeclaration(i);
        qix::Object* member = c.getVariable(&object, i);
        if (member == nullptr)
            continue;
        EXPECT_EQ(member->getOwner(), &object)
            << c.getName() << "::" << declaration->name << " made by " << how << " belongs to another object";
        if (pinnedVoid.contains(c.getName() + "::" + declaration->name))
        {
            EXPECT_EQ(declaration->declaredClass, qix::findClass("Void")) << c.getName() << "::" << declaration->name;
            continue;
        }
        if (const qix::Class* own = member->computeClass(); own != nullptr && declaration->declaredClass != nullptr)
        {
            EXPECT_TRUE(declaration->declaredClass->inheritsFrom(own))
                << c.getName() << "::" << declaration->name << " is declared " << declaration->declaredClass->getName()
                << " but holds a " << own->getName();
        }
    }
}

// For every class the library declares that instances can be made of,
// `new T` (the class's factory) and findClass("T")->createObject() give
// objects equal by equals() and with the same exported state, so that the
// declared default literals and the C++ initial values agree; and every
// member of both belongs to its object. Classes listed in neverEqual answer
// equals() false for two distinct new instances by design: only their state
// and members are compared. Members named in pinnedVoid are as
// expectMembersBelongTo says. Classes listed in madeWithClass make part of
// their content only as their class is set (a dynamic variable's value): a
// plain new instance is not compared with the class's.
inline void expectEveryClassMatchesItsDeclaration(const qix::Library& library, const juce::StringArray& neverEqual = {},
                                                  const juce::StringArray& pinnedVoid = {},
                                                  const juce::StringArray& madeWithClass = {})
{
    for (qix::Class* c : library.getClasses())
    {
        if (c->isAbstract() || madeWithClass.contains(c->getName()))
            continue;
        std::unique_ptr<qix::Object> made(c->createInstance());
        if (made == nullptr)
            continue;
        const qix::Ref<qix::Object> created(c->createObject());
        ASSERT_NE(created.get(), nullptr) << c->getName();
        EXPECT_EQ(made->getClass(), c) << c->getName();
        if (!neverEqual.contains(c->getName()))
        {
            EXPECT_TRUE(made->equals(*created))
                << c->getName() << ": new gives " << made->toString() << ", the class gives " << created->toString();
            EXPECT_TRUE(created->equals(*made)) << c->getName();
        }
        EXPECT_EQ(exportedText(*made), exportedText(*created)) << c->getName();
        expectMembersBelongTo(*c, *made, "new", pinnedVoid);
        expectMembersBelongTo(*c, *created, "the class", pinnedVoid);
    }
    for (int i = 0; i < library.getNumSubLibraries(); ++i)
        expectEveryClassMatchesItsDeclaration(*library.getSubLibrary(i), neverEqual, pinnedVoid, madeWithClass);
}
} // namespace declarationtest

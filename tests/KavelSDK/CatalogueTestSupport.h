#pragma once

// The rows of a module's class catalogue, and the member lists of its
// classes, checked against what the registry declares.

#include <qix/core/Class.h>
#include <qix/core/ClassDeclaration.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/State.h>

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <type_traits>

namespace sdktest
{
struct CatalogueRow
{
    const char* name;
    // None for a class whose base names a class not declared yet: its
    // base is not checked.
    const char* base;
    bool abstract = false;
};

// The library declares exactly these classes, in this order, each on its
// base; a concrete one makes an instance of its own class, an abstract one none.
inline void expectCatalogueRows(const qix::Library& library, std::span<const CatalogueRow> rows)
{
    const auto& classes = library.getClasses();
    ASSERT_EQ(classes.size(), rows.size()) << library.getName();
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const CatalogueRow& row = rows[i];
        qix::Class* c = qix::findClass(row.name);
        ASSERT_NE(c, nullptr) << row.name;
        EXPECT_EQ(classes[i], c) << row.name;
        if (row.base != nullptr)
        {
            ASSERT_NE(c->getBaseClass(), nullptr) << row.name;
            EXPECT_EQ(c->getBaseClass()->getName(), row.base) << row.name;
        }
        EXPECT_EQ(c->isAbstract(), row.abstract) << row.name;
        const qix::Ref<qix::Object> made(c->createObject());
        if (row.abstract)
            EXPECT_EQ(made.get(), nullptr) << row.name;
        else
        {
            ASSERT_NE(made.get(), nullptr) << row.name;
            EXPECT_EQ(made->getClass(), c) << row.name;
        }
    }
}

struct MemberRow
{
    const char* name;
    const char* type;
    bool readOnly = false;
};

// The class declares these variables, in this order, from its variable number
// first to its last: each with its name, declared type and read-only flag.
inline void expectMemberRows(const qix::Class* c, std::span<const MemberRow> rows, int first = 0)
{
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->getNumVariables(), first + static_cast<int>(rows.size())) << c->getName();
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const MemberRow& row = rows[i];
        const auto* d = c->getVariableDeclaration(first + static_cast<int>(i));
        EXPECT_EQ(d->name, row.name);
        ASSERT_NE(d->declaredClass, nullptr) << row.name;
        EXPECT_EQ(d->declaredClass->getName(), row.type) << row.name;
        EXPECT_EQ(d->readOnly, row.readOnly) << row.name;
    }
}
// One attribute of a member's declaration: its literal, or none where the
// declaration has no such attribute.
struct MemberAttributeRow
{
    const char* className;
    const char* member;
    const char* attribute;
    const char* literal;
};

inline void expectMemberAttributes(std::span<const MemberAttributeRow> rows)
{
    for (const MemberAttributeRow& row : rows)
    {
        SCOPED_TRACE(juce::String(row.className) + "::" + row.member + "::" + row.attribute);
        const qix::Class* classObject = qix::findClass(row.className);
        ASSERT_NE(classObject, nullptr);
        const qix::VariableSignature* declaration = classObject->findVariableDeclaration(row.member);
        ASSERT_NE(declaration, nullptr);
        const qix::State* state = declaration->attributes.getState(row.attribute);
        if (row.literal == nullptr)
        {
            EXPECT_EQ(state, nullptr);
            continue;
        }
        ASSERT_NE(state, nullptr);
        qix::ExecutionContext context;
        const qix::StatePtr expected = qix::State::parse(context, row.literal, "expected");
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(state->toText(), expected->toText());
    }
}

// One class attribute: its literal, or none where the class has no such
// attribute.
struct ClassAttributeRow
{
    const char* className;
    const char* attribute;
    const char* literal;
};

inline void expectClassAttributes(std::span<const ClassAttributeRow> rows)
{
    for (const ClassAttributeRow& row : rows)
    {
        SCOPED_TRACE(juce::String(row.className) + "::" + row.attribute);
        const qix::Class* classObject = qix::findClass(row.className);
        ASSERT_NE(classObject, nullptr);
        const qix::StatePtr state = classObject->getAttribute(row.attribute);
        if (row.literal == nullptr)
        {
            EXPECT_EQ(state, nullptr);
            continue;
        }
        ASSERT_NE(state, nullptr);
        qix::ExecutionContext context;
        const qix::StatePtr expected = qix::State::parse(context, row.literal, "expected");
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(state->toText(), expected->toText());
    }
}

// Declares the class's variables again on a scratch class object that bears
// the registered name, and answers what that reports.
template <class T>
juce::String reportsOfDeclaringAgain(bool attributesToo)
{
    qix::Class* const registered = T::staticClassSlot();
    juce::String report;
    {
        qix::DeclaredClass<T> scratch;
        scratch.setExpression(registered->getExpression());
        qix::ToStringExecutionContext context(&report);
        if (attributesToo)
            scratch.declareClassAttributes(context);
        scratch.declareVariables(context);
    }
    T::staticClassSlot() = registered;
    return report;
}

// Writes down each class as the registry deinitialises it.
class DeinitialisationRecorder : public qix::AutoDeclaredSingletons
{
public:
    explicit DeinitialisationRecorder(juce::StringArray& target) : AutoDeclaredSingletons("Object"), names(target) {}
    void classInitialized(qix::Class*) override {}
    void classDeinitialized(qix::Class* c) override { names.add(c->getName()); }
    juce::StringArray& names;
};

// The names of the classes in the order the registry deinitialises them while
// `teardown` runs.
inline juce::StringArray recordDeinitialisation(const std::function<void()>& teardown)
{
    juce::StringArray names;
    auto& registry = qix::ClassRegistry::getInstance();
    // The registry deletes the recorder when it is removed.
    auto* recorder = new DeinitialisationRecorder(names);
    registry.addAutoDeclaredSingletons(recorder);
    teardown();
    registry.removeAutoDeclaredSingletons(recorder);
    return names;
}

// Among the recorded names, the rows' classes went from the last row to the
// first. A row is a class name or a record with one.
template <class Rows>
void expectDeinitialisedInReverse(const juce::StringArray& names, const Rows& rows)
{
    juce::StringArray reversed, seen;
    for (const auto& row : rows)
    {
        if constexpr (std::is_convertible_v<decltype(row), const char*>)
            reversed.insert(0, row);
        else
            reversed.insert(0, row.name);
    }
    for (const juce::String& name : names)
        if (reversed.contains(name))
            seen.add(name);
    EXPECT_EQ(seen.joinIntoString(" "), reversed.joinIntoString(" "));
}
// The keys of a class's presets attribute in order, "=" marking each
// separator (an entry without a class).
inline juce::StringArray presetKeys(const char* className)
{
    juce::StringArray keys;
    const qix::StatePtr presets = qix::findClass(className)->getAttribute("presets");
    if (presets == nullptr || presets->getKind() != qix::State::Kind::Variables)
        return keys;
    for (int i = 0; i < presets->getNumVariables(); ++i)
    {
        const auto& entry = presets->getVariableEntry(i);
        const bool separator = entry.state == nullptr || entry.state->getClassExpression() == nullptr;
        keys.add(entry.name + (separator ? "=" : ""));
    }
    return keys;
}
} // namespace sdktest

#pragma once

#include <qix/core/Class.h>

#include <vector>

namespace kavel
{
// A member that a typed function class declares after those of its base: its
// class expression, where a parameter name stands for the argument class, its
// name, whether it is read-only and its declaration attributes.
struct TypedFunctionMember
{
    juce::String type;
    juce::String name;
    bool readOnly = false;
    qix::AttributeDeclarations attributes{};
};

// The typed class of a function family with members and class attributes of
// its own: its own attributes, then its template arguments; the members of
// its base, then its own, which the family's instances hold. Without a
// factory the class is abstract. Its own attributes are those of the
// family's plain class, the very same states (so that the shader sources
// know it as that class's), or parsed from their texts without that class.
class TypedFunctionClass : public qix::TemplateGeneratedClass
{
public:
    using Factory = qix::Object* (*)();
    // The own member of that number in an instance, or none.
    using MemberAccess = qix::Object* (*)(qix::Object& instance, int member);
    using PlainClass = qix::Class* (*)();

    TypedFunctionClass(juce::String base, Factory factory, PlainClass plain,
                       const qix::AttributeDeclarations& attributes, const std::vector<TypedFunctionMember>& members,
                       MemberAccess access);

    qix::Class* getBaseClass() override { return resolveClassExpression(baseExpression); }
    bool isAbstract() const override { return factory == nullptr; }
    qix::Object* createInstance() const override { return factory != nullptr ? factory() : nullptr; }
    void declareClassAttributes(qix::ExecutionContext& context) override;
    void declareVariables(qix::ExecutionContext& context) override;
    qix::Object* getVariable(qix::Object* instance, int index) const override;

private:
    const juce::String baseExpression;
    const Factory factory;
    const PlainClass plainClass;
    const qix::AttributeDeclarations& ownAttributes;
    const std::vector<TypedFunctionMember>& ownMembers;
    const MemberAccess access;
};
} // namespace kavel

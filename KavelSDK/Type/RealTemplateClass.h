#pragma once

// The classes "Name(X)" of the linked sizes and intervals: X, the template
// parameter `real`, is the class of their numeric members, which the
// instances hold in value holders filled when they receive their class.

#include <qix/Class.h>
#include <qix/ClassRegistry.h>
#include <qix/ExecutionContext.h>

#include <vector>

namespace kavel
{
struct GeneratedMember
{
    const char* name;
    const char* type;
    const char* defaultLiteral; // none when null
};

struct GeneratedClassAttribute
{
    const char* name;
    const char* literal;
    const char* streamName;
};

// A literal of a generated class's member declaration, under the stream
// name "Declaration of ::member::attribute": generated classes have no name
// of their own there.
qix::StatePtr parseGeneratedMemberLiteral(qix::ExecutionContext& context, const juce::String& literal,
                                          const juce::String& memberName, const juce::String& attributeName);

// T gives the plain class (its declared name), `generatedMembers ()`,
// `generatedClassAttributes ()` (name, literal and stream name each) and
// `getGeneratedVariable (index)` for the members in that order.
template <class T>
class RealTemplateClassGenerator : public qix::TemplateClassGenerator
{
public:
    class GeneratedClass : public qix::TemplateGeneratedClass
    {
    public:
        qix::Class* getBaseClass() override { return resolveClassExpression(T::getClassExpression()); }
        qix::Object* createInstance() const override { return new T(); }

        void declareClassAttributes(qix::ExecutionContext& context) override
        {
            TemplateGeneratedClass::declareClassAttributes(context);
            for (const auto& a : T::generatedClassAttributes())
                if (auto state = qix::State::parse(context, a.literal, a.streamName))
                    setAttribute(context, a.name, state);
        }

        void declareVariables(qix::ExecutionContext& context) override
        {
            for (const GeneratedMember& m : T::generatedMembers())
            {
                qix::StateMap attributes;
                if (m.defaultLiteral != nullptr)
                    if (auto state = parseGeneratedMemberLiteral(context, m.defaultLiteral, m.name, "default"))
                        attributes.set("default", state);
                declareVariable(context, m.type, m.name, false, attributes);
            }
        }

        qix::Object* getVariable(qix::Object* instance, int index) const override
        {
            const qix::Class* base = getBaseClassIfKnown();
            const int inherited = base != nullptr ? base->getNumVariables() : 0;
            if (index < inherited)
                return qix::Class::getVariable(instance, index);
            auto* value = dynamic_cast<T*>(instance);
            return value != nullptr ? value->getGeneratedVariable(index - inherited) : nullptr;
        }
    };

    qix::TemplateGeneratedClass* createClass() override { return new GeneratedClass(); }
    void declareParameters(qix::ExecutionContext& /*context*/) override { declareParameter("real", "Object"); }
};

} // namespace kavel

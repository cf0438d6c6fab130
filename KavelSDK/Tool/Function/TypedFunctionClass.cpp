#include <KavelSDK/Tool/Function/TypedFunctionClass.h>

#include <utility>

namespace kavel
{
TypedFunctionClass::TypedFunctionClass(juce::String base, Factory makeInstance, PlainClass plain,
                                       const qix::AttributeDeclarations& attributes,
                                       const std::vector<TypedFunctionMember>& members, MemberAccess memberAccess)
    : baseExpression(std::move(base)),
      factory(makeInstance),
      plainClass(plain),
      ownAttributes(attributes),
      ownMembers(members),
      access(memberAccess)
{
}

void TypedFunctionClass::declareClassAttributes(qix::ExecutionContext& context)
{
    const qix::Class* plain = plainClass != nullptr ? plainClass() : nullptr;
    for (const auto& a : ownAttributes)
    {
        qix::StatePtr shared = plain != nullptr ? plain->getAttribute(a.name) : nullptr;
        setAttribute(context, a.name, shared != nullptr ? shared : parseDeclarationLiteral(context, a.literal, a.name));
    }
    TemplateGeneratedClass::declareClassAttributes(context);
}

void TypedFunctionClass::declareVariables(qix::ExecutionContext& context)
{
    for (const auto& m : ownMembers)
    {
        qix::StateMap attributeMap;
        for (const auto& a : m.attributes)
            if (auto s = parseDeclarationLiteral(context, a.literal, a.name, m.name))
                attributeMap.set(a.name, s);
        declareVariable(context, m.type, m.name, m.readOnly, attributeMap);
    }
}

qix::Object* TypedFunctionClass::getVariable(qix::Object* instance, int index) const
{
    const int ownStart = getNumVariables() - static_cast<int>(ownMembers.size());
    if (index < ownStart)
        return Class::getVariable(instance, index);
    if (instance == nullptr || index >= getNumVariables())
        return nullptr;
    return access(*instance, index - ownStart);
}
} // namespace kavel

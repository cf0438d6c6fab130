#include <KavelSDK/Layer/DeclaredDefault.h>

#include <qix/core/Class.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>

namespace kavel
{
void loadDeclaredDefault(const qix::Class* classObject, const juce::String& memberName, qix::Object& member)
{
    if (classObject == nullptr)
        return;
    const qix::VariableSignature* declaration = classObject->findVariableDeclaration(memberName);
    if (declaration == nullptr)
        return;
    if (const qix::State* literal = declaration->attributes.getState("default"))
    {
        // What the literal names is resolved now; a class still missing
        // leaves the member as it was, as it leaves the prototype's.
        qix::ExecutionContext silent;
        member.loadFromState(silent, *literal);
    }
}
} // namespace kavel

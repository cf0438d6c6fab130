#include <qix/ClassExpression.h>

#include <qix/Class.h>
#include <qix/ClassRegistry.h>

namespace qix
{
const ClassExpression* ClassExpression::substitute(const Class* classObject) const
{
    auto& registry = ClassRegistry::getInstance();
    switch (kind)
    {
        case Name: {
            if (classObject == nullptr)
                return this;
            const State* attribute = classObject->getAttributes().getState(name);
            if ((attribute != nullptr && attribute->getKind() == State::Kind::ClassExpression)
                || name == "interpolationKey" || name == "diff")
            {
                const Class* c = classObject->getClassAttribute(name);
                return c != nullptr && c->getExpression() != nullptr ? c->getExpression() : this;
            }
            return this;
        }
        case QualifiedName:
            return registry.internQualifiedName(outer != nullptr ? outer->substitute(classObject) : nullptr, name);
        case TemplateInstance: {
            if (parameters == nullptr || classObject == nullptr)
                return this;
            StatePtr substituted;
            if (parameters->getKind() == State::Kind::ClassExpression)
            {
                const ClassExpression* inner = parameters->getClassExpressionValue();
                const ClassExpression* replaced = inner != nullptr ? inner->substitute(classObject) : nullptr;
                if (replaced != nullptr && replaced->getKind() == Name
                    && classObject->getAttributes().contains(replaced->getName()))
                    substituted = new State(*classObject->getAttributes().getState(replaced->getName()));
                else
                    substituted = new State(replaced);
            }
            else if (parameters->getKind() == State::Kind::Variables)
            {
                substituted = new State();
                for (int i = 0; i < parameters->getNumVariables(); ++i)
                {
                    const auto& entry = parameters->getVariableEntry(i);
                    if (entry.state != nullptr && entry.state->getKind() == State::Kind::ClassExpression
                        && entry.state->getClassExpressionValue() != nullptr)
                        substituted->addVariable(
                            entry.name, new State(entry.state->getClassExpressionValue()->substitute(classObject)));
                    else
                        substituted->addVariable(entry.name, entry.state);
                }
            }
            else
                return this;
            return registry.internTemplateInstance(name, substituted, false);
        }
        case None:
        default: return this;
    }
}

bool ClassExpression::equals(const ClassExpression* other) const
{
    if (other == this)
        return true;
    if (other == nullptr)
        return kind == None;
    if (kind != other->kind || name != other->name)
        return false;
    if ((outer == nullptr) != (other->outer == nullptr))
        return false;
    if (outer != nullptr && !outer->equals(other->outer))
        return false;
    if ((parameters == nullptr) != (other->parameters == nullptr))
        return false;
    return parameters == nullptr || parameters->equals(*other->parameters);
}
} // namespace qix

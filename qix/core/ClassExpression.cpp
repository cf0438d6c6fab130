#include <qix/core/ClassExpression.h>

#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>

#include <vector>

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
        case QualifiedName: {
            // Walked as a chain: a text can make it long.
            std::vector<const ClassExpression*> qualifiers;
            const ClassExpression* base = this;
            while (base != nullptr && base->kind == QualifiedName)
            {
                qualifiers.push_back(base);
                base = base->outer;
            }
            const ClassExpression* result = base != nullptr ? base->substitute(classObject) : nullptr;
            for (auto it = qualifiers.rbegin(); it != qualifiers.rend(); ++it)
                result = registry.internQualifiedName(result, (*it)->name);
            return result;
        }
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
    // Outer expressions are compared in a loop: qualified names can be long chains.
    for (const ClassExpression* self = this;; self = self->outer, other = other->outer)
    {
        if (other == self)
            return true;
        if (other == nullptr)
            return self->kind == None;
        if (self->kind != other->kind || self->name != other->name)
            return false;
        if ((self->outer == nullptr) != (other->outer == nullptr))
            return false;
        if ((self->parameters == nullptr) != (other->parameters == nullptr))
            return false;
        if (self->parameters != nullptr && !self->parameters->equals(*other->parameters))
            return false;
        if (self->outer == nullptr)
            return true;
    }
}
} // namespace qix

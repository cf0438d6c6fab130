#pragma once

#include <qix/core/State.h>

#include <juce_core/juce_core.h>

namespace qix
{
class Class;

// The name of a class: a plain name ("Transaction"), a template instance
// ("OwnedVector(Transaction)") or a qualified name that picks a class-valued
// attribute of another class ("value:diff"). Expressions are interned by the
// class registry and never change afterwards, so two expressions name the same
// class exactly when they are the same object.
class ClassExpression
{
public:
    enum Kind : int32_t
    {
        None = 0,
        Name = 1,
        TemplateInstance = 2,
        QualifiedName = 3
    };

    ClassExpression(Kind k, const juce::String& n, const ClassExpression* o, StatePtr params)
        : kind(k), name(n), outer(o), parameters(std::move(params))
    {
    }

    ClassExpression(const ClassExpression&) = delete;
    ClassExpression& operator=(const ClassExpression&) = delete;

    Kind getKind() const noexcept { return kind; }
    const juce::String& getName() const noexcept { return name; }
    const ClassExpression* getOuter() const noexcept { return outer; }
    const StatePtr& getParameters() const noexcept { return parameters; }

    juce::String toString() const;
    juce::String toIdentifierText() const;

    // The expression as seen from inside a class: parameter names that the class
    // knows as class-valued attributes become the classes they name.
    const ClassExpression* substitute(const Class* classObject) const;

    // Structural equality (kind, name, outer expressions and parameter States).
    bool equals(const ClassExpression* other) const;

private:
    const Kind kind = None;
    const juce::String name;
    const ClassExpression* const outer = nullptr;
    const StatePtr parameters;
};
} // namespace qix

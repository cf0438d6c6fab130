#pragma once

#include <qix/core/View.h>

namespace qix
{
class Object;

// Receives the objects on which an answer about another object depends (for
// example whether a variable may be edited now).
class VariableDependenciesDeclarator
{
public:
    virtual ~VariableDependenciesDeclarator() = default;
    virtual void declare(Object* object) = 0;
};

// Asks only for the answer: whatever is declared is ignored.
class IgnoreVariableDependenciesDeclarator : public VariableDependenciesDeclarator
{
public:
    void declare(Object*) override {}
};

// Observes every object declared to it, without an immediate notification,
// so that a change of any of them reaches its objectChanged.
class ViewVariableDependenciesDeclarator : public View, public VariableDependenciesDeclarator
{
public:
    void declare(Object* object) override { observe(object, false); }
};
} // namespace qix

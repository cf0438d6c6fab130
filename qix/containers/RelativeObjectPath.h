#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace qix
{
class Class;
class Object;

// Names an object relative to an ancestor by variable names and classes, so
// that the same place can be found under another ancestor of the same shape.
class RelativeObjectPath
{
public:
    struct Step
    {
        juce::String name;
        const Class* classObject = nullptr;
    };

    bool appendStep(const Object* object, const Object* owner);
    bool build(const Object* ancestor, const Object* object);
    Object* resolve(Object* root) const;

    const std::vector<Step>& getSteps() const noexcept { return steps; }
    void clear() { steps.clear(); }

private:
    std::vector<Step> steps;
};
} // namespace qix

#pragma once

#include <qix/core/Library.h>

#include <vector>

namespace kavel
{
// The layer plug-in's registry of the layer modifiers: the framework's
// classes and class generators, with the family modules ("Color",
// "Distort", "Stylize", "Blur", "Utility") created between them, each after
// the framework classes its classes derive from.
class LayerModifierLibrary : public qix::Library
{
public:
    LayerModifierLibrary();
    // Undoes the constructor's steps exactly last first: classes,
    // generators and modules in one list (removing every module before any
    // class would take them out of order).
    ~LayerModifierLibrary() override;

    juce::String getName() const override { return "Modifier"; }

private:
    // One step of the constructor: a class, a class generator (by name) or a
    // module.
    struct Step
    {
        qix::Class* classObject = nullptr;
        qix::ClassGenerator* generator = nullptr;
        qix::Library* module = nullptr;
    };
    std::vector<Step> steps;

    template <class T>
    void declareStep();
    template <class T>
    void declareStepOnBase(const juce::String& baseExpression);
    void addModuleStep(qix::Library* module);
};

qix::Library* createLayerModifierLibrary();
} // namespace kavel

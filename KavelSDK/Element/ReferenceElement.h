#pragma once

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Element/ElementReferencer.h>

namespace kavel
{
// An element of the class Base that stands for an element of the class T,
// found by its `referencer`, to which it forwards its life cycle. A class
// built on it declares the member `referencer` as "Referencer(T)" and has a
// reference class of T ("Reference" + T's name) as its own name.
//
// R is the referencer's C++ class: Referencer<T> but for tests.
template <class T, class Base, class R = Referencer<T>>
class ReferenceElement : public Base
{
public:
    R referencer;

    // Told when the referencer's target changes.
    virtual void onReferenceChanged() {}
    void variableChanged(qix::Object* variable, qix::Object* origin) override
    {
        if (variable == &referencer && origin == &referencer.address.target)
            onReferenceChanged();
        Base::variableChanged(variable, origin);
    }

    // The referencer first; the element's own preload runs only when the
    // referencer's succeeded.
    bool onPreload() override { return referencer.preload() && Base::onPreload(); }
    void onUnload() override
    {
        referencer.unload();
        Base::onUnload();
    }
    bool onActivate() override
    {
        referencer.activate();
        return Base::onActivate();
    }
    void onDeactivate() override
    {
        referencer.deactivate();
        Base::onDeactivate();
    }
    void update(const FrameInformation& frame) override
    {
        referencer.update(frame);
        Base::update(frame);
    }
    bool checkValidity(qix::SuccessStatus& result) override
    {
        return referencer.checkValidity(result) && Base::checkValidity(result);
    }
    qix::Percentage* getIntensityVariable() const override
    {
        if (qix::Percentage* own = Base::getIntensityVariable())
            return own;
        return referencer.getIntensityVariable();
    }
    qix::Object* findTransport() const override
    {
        if (qix::Object* own = Base::findTransport())
            return own;
        return referencer.findTransport();
    }
    uint64_t getChangeCount() const override { return referencer.getChangeCount() + Base::getChangeCount(); }
    // The referencer's text, which names the target. A reference met again
    // while it is being named (references that lead round to it) is named as
    // its base names it instead.
    juce::String getDefaultFriendlyName() const override
    {
        const NamingMark marking(*this);
        if (marking.isReentered())
            return Base::getDefaultFriendlyName();
        return referencer.toString();
    }
    void declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const override
    {
        Base::declareFriendlyNameDependencies(declarator);
        auto& address = const_cast<ElementAddress&>(referencer.address);
        declarator.declare(&address.location);
        declarator.declare(&address.elementPointer);
        declarator.declare(&address.file);
        declarator.declare(&address.target);
        declarator.declare(const_cast<qix::Boolean*>(&referencer.shared));
        if (qix::Object* target = address.getTarget())
            declarator.declare(target);
    }
};
} // namespace kavel

#pragma once

#include <qix/state/Accessor.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/VariableDependencies.h>
#include <qix/core/View.h>

namespace qix
{
class Attachable;

// Observes what the editability of an attachable's target depends on, and
// tells the attachable when one of those objects itself changes.
class TargetEditabilityInvalidator : public ViewVariableDependenciesDeclarator
{
public:
    explicit TargetEditabilityInvalidator(Attachable* owner) : attachable(owner) {}

    void objectChanged(Object* observed, Object* origin) override;

private:
    Attachable* attachable;
};

// An observer bound to one object, its target: it follows the target's
// changes and whether the target may be edited at present. Always part of an
// object (for example a widget), never an object by itself.
class Attachable : public View
{
public:
    Attachable();
    explicit Attachable(Object* initialTarget);
    ~Attachable() override;

    // --- operations of attachables --------------------------------------------
    virtual bool isAttached() const { return target.get() != nullptr; }
    // Told by the target's notifyAttachables of an edit made through another attachable.
    void notify(Object* /*source*/) override {}
    virtual void refresh();
    virtual void targetChanged() {}
    virtual void editabilityChanged(bool /*editable*/) {}

    void objectChanged(Object* observed, Object* origin) override;
    bool isAttachable() const override { return true; }

    // --- target -----------------------------------------------------------------
    Object* getTarget() const { return target.get(); }
    void setTarget(Object* object, bool update);
    void detach(bool update);
    void updateObservedTarget();
    Object* getObservedTarget() const { return observedTarget.get(); }
    bool isTargetEditable() const;
    Class* getTargetClass() const;

    // --- names of edits ------------------------------------------------------------
    juce::String getTargetLabel(bool withOwner) const;
    juce::String getChangeTransactionName() const;
    juce::String getSetTransactionName(const juce::String& valueText) const;
    juce::String getSetTransactionName(const Object& value) const;

    Accessor* getAccessor();
    // The object this attachable is part of; none when it stands alone.
    Object* getAttachableObject() const;

    ObjectWeakPointer target;
    WeakPointer<Accessor> accessor;
    ObjectWeakPointer observedTarget;

private:
    TargetEditabilityInvalidator editabilityInvalidator;
    friend class TargetEditabilityInvalidator;
};

// The variable "accessor" found from the object up its owners, else the
// accessor of the service running on the calling thread; none without either.
Accessor* findAccessor(Object* object);
// The target of the weak pointer "target" found from the object up its owners.
Object* findTarget(Object* object);
} // namespace qix

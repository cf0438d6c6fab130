#pragma once

#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/Object.h>
#include <qix/core/VariableAddress.h>
#include <qix/core/View.h>

namespace qix
{
// The member through which an object refers to another that it does not own.
// The pointer observes its target, so it learns when the target is detached or
// deleted, and keeps the target's address, through which it finds the target
// again once it is back in its space. In object state it is that address.
class ObjectWeakPointer : public Object, public View
{
public:
    ObjectWeakPointer() = default;
    explicit ObjectWeakPointer(Object* initialTarget);
    ObjectWeakPointer(Class* pointerClass, Object* initialTarget);
    ObjectWeakPointer(const ObjectWeakPointer& source);
    ObjectWeakPointer& operator=(const ObjectWeakPointer&) = delete;
    ~ObjectWeakPointer() override;

    // The target, found again through the address when it is not held.
    Object* get() const;
    bool isSet() const { return get() != nullptr; }
    void set(Object* object, bool notify);
    void setAddress(const VariableAddress& newAddress, bool notify);
    const VariableAddress& getAddress() const;
    bool isEmpty() const noexcept { return target == nullptr && address.isEmpty(); }
    bool hasEmptyAddress() const { return getAddress().isEmpty(); }
    Class* getTargetClass() const;

    // What the pointer holds right now, without resolving anything.
    Object* getHeldTarget() const noexcept { return target; }
    const VariableAddress& getStoredAddress() const noexcept { return address; }

    void copyTo(Object& destination) const override;
    bool equals(const Object& other) const override;
    juce::String toString() const override;
    void save(ObjectExporter& exporter) const override;
    bool load(ObjectImporter& importer) override;
    void detachVariables() override;
    juce::String getChildLabel(const Object* child) const override;

    // View
    void objectChanged(Object*, Object*) override {}
    void objectDetached(Object* observed) override;
    void objectDeleted(Object* observed) override;
    Object* getRedirectedObject() override { return nullptr; }
    bool isWeakPointer() const override { return true; }
    void targetDeleted() override;

protected:
    // Leaves the target's observers; what a most derived class's destructor
    // does first, while the whole pointer can still be called from the
    // target's thread.
    void stopObserving() const;

private:
    mutable Object* target = nullptr;
    mutable VariableAddress address;

    void startObserving(Object* object) const;
    void notifyTargets(Object* oldTarget, Object* newTarget);

    QIX_CLASS(ObjectWeakPointer, Object, .attributes = {{"target", "Object"}},
              .templates = {{.name = "WeakPointer", .parameters = {{"target", "Object"}}}})
};

// A weak pointer to objects of class T.
template <class T>
class WeakPointer : public ObjectWeakPointer
{
public:
    // The class expression of this instance of the template ("WeakPointer(...)").
    using QixThisClass = WeakPointer;
    static juce::String getClassExpression() { return "WeakPointer(" + detail::classExpressionOf<T>() + ")"; }

    WeakPointer() = default;
    explicit WeakPointer(T* initialTarget) : ObjectWeakPointer(initialTarget) {}
    // The target may live on another thread, whose notifications may call
    // this pointer until it has left the target's observers.
    ~WeakPointer() override { stopObserving(); }

    T* get() const { return static_cast<T*>(ObjectWeakPointer::get()); }
    void set(T* object, bool notify) { ObjectWeakPointer::set(object, notify); }
    T* operator->() const { return get(); }

    juce::String getClassName() const override
    {
        const Class* c = getClass();
        return c != nullptr ? c->getName() : juce::String("<InvalidClass>");
    }
    Class* computeClass() const override { return findTemplateClass("WeakPointer", T::getStaticClass()); }
};
} // namespace qix

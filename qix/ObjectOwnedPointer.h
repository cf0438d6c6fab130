#pragma once

#include <qix/Class.h>
#include <qix/ClassRegistry.h>
#include <qix/Object.h>

namespace qix
{
// True when the object's owner link names the holder and nothing else keeps a
// reference to it: only such an object is detached or destroyed together with
// its holder.
bool isSolelyOwnedBy(const Object* object, const Object* holder);

// Empties a holder's slot and releases what it held, forgetting the owner
// link when the holder was the owner.
void dropHeldObject(Object*& slot, const Object* holder);

// Assigns one member object to another of the same kind: the destination
// takes the source's class when it has none, then the source copies itself in.
Object& assignObject(Object& destination, const Object& source);

// The member through which an object owns exactly one other object that may
// be absent or replaced. The pointee is reference counted and owned by the
// pointer; replacing or dropping it releases it.
class ObjectOwnedPointer : public Object
{
public:
    ObjectOwnedPointer() = default;
    explicit ObjectOwnedPointer(Object* initialPointee);
    ObjectOwnedPointer(Class* pointerClass, Object* initialPointee);
    ~ObjectOwnedPointer() override;

    bool isSet() const noexcept { return pointee != nullptr; }
    Object* get() const noexcept { return pointee; }
    void set(Object* object, bool notify);
    // Hands the pointee to the caller without destroying it.
    Object* take();

    Class* getTargetClass() const;
    void setTargetClass(Class* pointedClass);

    bool isDisplayedInElementTree(const VariableSignature* declaration = nullptr) const;
    bool hasTypeSelector(const VariableSignature* declaration = nullptr) const;

    void setClass(Class* classObject) override;
    void copyTo(Object& target) const override;
    bool equals(const Object& other) const override;
    bool equalsIgnoring(const Object& other, const std::function<bool(const Object&)>& predicate) const override;
    juce::String toString() const override;
    void save(ObjectExporter& exporter) const override;
    bool load(ObjectImporter& importer) override;
    void attachVariables() override;
    void detachVariables() override;
    void markDestroying() override;
    int getChildIndex(const Object* child) const override;
    juce::String getChildLabel(const Object* child) const override;

private:
    Object* pointee = nullptr;
    mutable Class* targetClass = nullptr;

    bool readDisplayAttribute(const char* name, bool defaultValue, const VariableSignature* declaration) const;

    QIX_CLASS(ObjectOwnedPointer, Object, .attributes = {{"animatable", "False"}, {"target", "Object"}},
              .templates = {{.name = "OwnedPointer", .parameters = {{"target", "Object"}}}})
};

// An owned pointer to objects of class T.
template <class T>
class OwnedPointer : public ObjectOwnedPointer
{
public:
    // The class expression of this instance of the template ("OwnedPointer(...)").
    using QixThisClass = OwnedPointer;
    static juce::String getClassExpression() { return "OwnedPointer(" + detail::classExpressionOf<T>() + ")"; }

    OwnedPointer() = default;
    explicit OwnedPointer(T* initialPointee) : ObjectOwnedPointer(initialPointee) {}

    T* get() const noexcept { return static_cast<T*>(ObjectOwnedPointer::get()); }
    void set(T* object, bool notify) { ObjectOwnedPointer::set(object, notify); }
    T* take() { return static_cast<T*>(ObjectOwnedPointer::take()); }
    T* operator->() const noexcept { return get(); }

    juce::String getClassName() const override
    {
        const Class* c = getClass();
        return c != nullptr ? c->getName() : juce::String("<InvalidClass>");
    }
    Class* computeClass() const override { return findTemplateClass("OwnedPointer", T::getStaticClass()); }
};
} // namespace qix

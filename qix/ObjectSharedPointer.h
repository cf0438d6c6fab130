#pragma once

#include <qix/Class.h>
#include <qix/ClassRegistry.h>
#include <qix/Object.h>

namespace qix
{
// A pointer that shares its pointee with other holders. The first holder to
// take an unowned pointee becomes its owner; later holders only reference it.
class ObjectSharedPointer : public Object
{
public:
    ObjectSharedPointer() = default;
    explicit ObjectSharedPointer(Object* initialPointee);
    ObjectSharedPointer(Class* pointerClass, Object* initialPointee);
    ~ObjectSharedPointer() override;

    bool isSet() const noexcept { return pointee != nullptr; }
    Object* get() const noexcept { return pointee; }
    void set(Object* object, bool notify);
    Class* getTargetClass() const;

    void copyTo(Object& target) const override;
    bool equals(const Object& other) const override;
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

    QIX_CLASS(ObjectSharedPointer, Object, .attributes = {{"animatable", "False"}, {"target", "Object"}},
              .templates = {{.name = "SharedPointer", .parameters = {{"target", "Object"}}}})
};

// A shared pointer to objects of class T.
template <class T>
class SharedPointer : public ObjectSharedPointer
{
public:
    // The class expression of this instance of the template ("SharedPointer(...)").
    using QixThisClass = SharedPointer;
    static juce::String getClassExpression() { return "SharedPointer(" + detail::classExpressionOf<T>() + ")"; }

    SharedPointer() = default;
    explicit SharedPointer(T* initialPointee) : ObjectSharedPointer(initialPointee) {}

    T* get() const noexcept { return static_cast<T*>(ObjectSharedPointer::get()); }
    void set(T* object, bool notify) { ObjectSharedPointer::set(object, notify); }
    T* operator->() const noexcept { return get(); }

    juce::String getClassName() const override
    {
        const Class* c = getClass();
        return c != nullptr ? c->getName() : juce::String("<InvalidClass>");
    }
    Class* computeClass() const override { return findTemplateClass("SharedPointer", T::getStaticClass()); }
};
} // namespace qix

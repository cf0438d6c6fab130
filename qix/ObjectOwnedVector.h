#pragma once

#include <qix/Container.h>

#include <functional>
#include <vector>

namespace qix
{
// The ordered list through which an object owns a variable number of
// children. Each element is reference counted and owned by the vector.
class ObjectOwnedVector : public Container
{
public:
    ObjectOwnedVector() = default;
    ~ObjectOwnedVector() override;

    unsigned getNumElements() const override { return static_cast<unsigned>(elements.size()); }
    int size() const noexcept { return static_cast<int>(elements.size()); }
    bool isEmpty() const noexcept { return elements.empty(); }
    Object* getElement(int index) const;
    const std::vector<Object*>& getElements() const noexcept { return elements; }

    void append(Object* object, bool notify);
    void insert(int index, Object* object, bool notify, bool uniqueName);
    void remove(Object* object, bool notify);
    void removeAt(int index, bool notify);
    void move(int from, int to, bool notify);
    void resize(int count, bool notify);
    void reserve(int count) { elements.reserve(static_cast<size_t>(count > 0 ? count : 0)); }
    void clear(bool notify) override;
    void setElements(const std::vector<Object*>& list, bool notify);
    void setElements(const ObjectOwnedVector& other, bool notify) { setElements(other.elements, notify); }

    int indexOf(const Object* object) const;
    bool contains(const Object* object) const { return indexOf(object) >= 0; }
    int findIf(const std::function<bool(Object*)>& predicate) const;
    Object* findByLabelOrName(const juce::String& text) const;
    Class* getElementClass() const;
    virtual juce::String getElementLabel(int index) const;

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
    std::vector<Object*> elements;
    mutable Class* elementClass = nullptr;

    QIX_CLASS(ObjectOwnedVector, Container, .attributes = {{"target", "Object"}},
              .templates = {{.name = "OwnedVector", .parameters = {{"target", "Object"}}}})
};

// An owned vector of objects of class T.
template <class T>
class OwnedVector : public ObjectOwnedVector
{
public:
    // The class expression of this instance of the template ("OwnedVector(...)").
    using QixThisClass = OwnedVector;
    static juce::String getClassExpression() { return "OwnedVector(" + detail::classExpressionOf<T>() + ")"; }

    T* getElement(int index) const { return static_cast<T*>(ObjectOwnedVector::getElement(index)); }
    T* operator[](int index) const { return getElement(index); }
    void append(T* object, bool notify) { ObjectOwnedVector::append(object, notify); }
    void insert(int index, T* object, bool notify, bool uniqueName)
    {
        ObjectOwnedVector::insert(index, object, notify, uniqueName);
    }

    juce::String getClassName() const override
    {
        const Class* c = getClass();
        return c != nullptr ? c->getName() : juce::String("<InvalidClass>");
    }
    Class* computeClass() const override
    {
        if (Class* named = findClassFromTypeInfo(nullptr))
            return named;
        return findTemplateClass("OwnedVector", T::getStaticClass());
    }
};
} // namespace qix

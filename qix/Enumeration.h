#pragma once

#include <qix/Class.h>
#include <qix/ClassRegistry.h>

#include <utility>
#include <vector>

namespace qix
{
class EnumerationClass;

// An enumerated value: one integer whose class object lists the elements.
class Enumeration : public Object
{
public:
    Enumeration(EnumerationClass* classObject, int64_t initialValue);

    static Class*& staticClassSlot();
    static Class* getStaticClass() { return staticClassSlot(); }
    Class* computeClass() const override;

    virtual EnumerationClass* getEnumerationClass() const;

    int64_t getValue() const noexcept { return value; }
    void setValue(int64_t newValue);

    void copyTo(Object& target) const override;
    bool canAssignTo(const Object& target) const override;
    void assignTo(Object& target) const override;
    bool equals(const Object& other) const override;
    juce::String toString() const override;
    void save(ObjectExporter& exporter) const override;
    bool load(ObjectImporter& importer) override;

    // True when the value is a set of bits ("bitFlags" of the holding member
    // declaration, else of the class).
    bool hasBitFlags() const;
    // The element's "us-en" text when it has one, else its friendly name;
    // the decimal value when no element has it.
    juce::String getDisplayText() const;

private:
    int64_t value = 0;
};

// The class object of an enumeration: a class that also lists elements.
class EnumerationClass : public Class
{
public:
    struct ElementEntry
    {
        juce::String name;
        int32_t value = 0;
        std::vector<std::pair<juce::String, juce::String>> attributes;
    };

    explicit EnumerationClass(std::vector<ElementEntry> elementList = {});

    Class* getBaseClass() override;
    Object* createInstance() const override;

    // Whether the class has a list of elements; the plain class has none.
    bool hasElementList() const noexcept { return listed; }

    ElementEntry& addElement(const juce::String& name, int32_t value);
    void setElementAttribute(int index, const juce::String& key, const juce::String& text);
    int getNumElements() const noexcept { return static_cast<int>(elements.size()); }
    int findElementIndex(const juce::String& text) const;
    int findElementIndexByValue(int32_t value) const;
    juce::String getElementName(int index) const;
    int32_t getElementValue(int index) const;
    juce::String getElementAttribute(int index, const juce::String& key) const;
    juce::String getElementFriendlyName(int index) const;
    juce::String getElementDisplayText(int index) const;

protected:
    std::vector<ElementEntry> elements;
    bool listed = true;
};

// The class object of an enumeration type of the code base: T is its value
// class, whose default constructor takes this class object.
template <class T>
class DeclaredEnumerationClass : public EnumerationClass
{
public:
    struct Element
    {
        juce::String name;
        int32_t value;
        juce::String displayText; // the "us-en" text; none when empty
    };

    DeclaredEnumerationClass(std::vector<Element> list,
                             std::vector<std::pair<juce::String, juce::String>> attributes = {})
        : EnumerationClass(std::vector<ElementEntry>()), classAttributes(std::move(attributes))
    {
        for (const auto& e : list)
        {
            addElement(e.name, e.value);
            if (e.displayText.isNotEmpty())
                setElementAttribute(getNumElements() - 1, "us-en", e.displayText);
        }
        T::staticClassSlot() = this;
    }

    ~DeclaredEnumerationClass() override
    {
        if (T::staticClassSlot() == this)
            T::staticClassSlot() = nullptr;
    }

    Object* createInstance() const override { return new T(); }

    void declareClassAttributes(ExecutionContext& context) override
    {
        for (const auto& [name, literal] : classAttributes)
            setAttribute(context, name, parseDeclarationLiteral(context, literal, name));
    }

private:
    const std::vector<std::pair<juce::String, juce::String>> classAttributes;
};

// Gives an enumeration value class its static class accessor and a default
// constructor that knows its class from the start.
#define QIX_ENUMERATION(ClassName)                                                                                     \
public:                                                                                                                \
    static ::qix::Class*& staticClassSlot()                                                                            \
    {                                                                                                                  \
        static ::qix::Class* slot = nullptr;                                                                           \
        return slot;                                                                                                   \
    }                                                                                                                  \
    static ::qix::Class* getStaticClass()                                                                              \
    {                                                                                                                  \
        return staticClassSlot();                                                                                      \
    }                                                                                                                  \
    ::qix::Class* computeClass() const override                                                                        \
    {                                                                                                                  \
        return staticClassSlot();                                                                                      \
    }                                                                                                                  \
    explicit ClassName(int64_t initialValue = 0)                                                                       \
        : ::qix::Enumeration(static_cast<::qix::EnumerationClass*>(staticClassSlot()), initialValue)                   \
    {                                                                                                                  \
    }                                                                                                                  \
                                                                                                                       \
private:

// The plain class "Enumeration", whose elements are the numbers themselves.
class PlainEnumerationClass : public EnumerationClass
{
public:
    PlainEnumerationClass();
    ~PlainEnumerationClass() override;
    Class* getBaseClass() override;
};

// A class made by the "Enumeration" class generator.
class EnumerationGeneratedClass : public EnumerationClass
{
public:
    using EnumerationClass::EnumerationClass;
};

// Makes an enumeration class from a variables State: each entry's value,
// written on one line, names one element.
class EnumerationClassGenerator : public ClassGenerator
{
public:
    Class* generateClass(const StatePtr& parameters, juce::String& errorText) override;
};
} // namespace qix

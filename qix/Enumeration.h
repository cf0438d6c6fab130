#pragma once

#include <qix/Class.h>
#include <qix/ClassRegistry.h>

#include <utility>
#include <vector>

namespace qix
{
class EnumerationClass;
struct EnumerationDeclaration;

// An enumerated value: one integer whose class object lists the elements.
class Enumeration : public Object
{
public:
    Enumeration(EnumerationClass* classObject, int64_t initialValue);

    static Class*& staticClassSlot();
    static Class* getStaticClass() { return staticClassSlot(); }
    Class* computeClass() const override;

    // The class "Enumeration" with its generator of enumerations over element names.
    using QixThisClass = Enumeration;
    static const EnumerationDeclaration& getClassDeclaration();
    static juce::String getClassExpression() { return "Enumeration"; }
    static Class* createClassObject();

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

// One element of a declared enumeration: its name, its value and its "us-en"
// display text (none when empty).
struct ElementDeclaration
{
    juce::String name{};
    int32_t value = 0;
    juce::String displayText{};
};

// Everything a module needs to register an enumeration type.
struct EnumerationDeclaration
{
    juce::String name{};
    AttributeDeclarations attributes{};
    std::vector<ElementDeclaration> elements{};
    std::vector<TemplateDeclaration> templates{};
};

// The class object of an enumeration type of the code base: T is its value
// class, whose default constructor takes this class object.
template <class T>
class DeclaredEnumerationClass : public EnumerationClass
{
public:
    DeclaredEnumerationClass() : EnumerationClass(std::vector<ElementEntry>()), declaration(T::getClassDeclaration())
    {
        for (const auto& e : declaration.elements)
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
        for (const auto& a : declaration.attributes)
            setAttribute(context, a.name, parseDeclarationLiteral(context, a.literal, a.name));
    }

private:
    const EnumerationDeclaration& declaration;
};

// Declares the enumeration type Name, with the optional fields of an
// EnumerationDeclaration, and gives it a default constructor that knows its
// class from the start. Last in the class body, below the element constants:
//
//     class Orientation : public Enumeration
//     {
//     public:
//         enum : int32_t { vertical = 0, horizontal = 1 };
//
//         QIX_ENUMERATION(Orientation, .elements = {{"vertical", vertical}, {"horizontal", horizontal}})
//     };
#define QIX_ENUMERATION(Name, ...)                                                                                     \
public:                                                                                                                \
    using QixThisClass = Name;                                                                                         \
    static const ::qix::EnumerationDeclaration& getClassDeclaration()                                                  \
    {                                                                                                                  \
        static_assert(std::is_base_of_v<::qix::Enumeration, Name>, "QIX_ENUMERATION declares enumerations");           \
        static const ::qix::EnumerationDeclaration declaration =                                                       \
            ::qix::detail::named(::qix::EnumerationDeclaration{__VA_ARGS__}, #Name);                                   \
        return declaration;                                                                                            \
    }                                                                                                                  \
    static juce::String getClassExpression()                                                                           \
    {                                                                                                                  \
        return getClassDeclaration().name;                                                                             \
    }                                                                                                                  \
    static ::qix::Class* createClassObject()                                                                           \
    {                                                                                                                  \
        return new ::qix::DeclaredEnumerationClass<Name>();                                                            \
    }                                                                                                                  \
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
    explicit Name(int64_t initialValue = 0)                                                                            \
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

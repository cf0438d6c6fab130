#pragma once

// How a class of the object library is declared: once, beside the class.
//
//     // A signed shift along the three colour axes.
//     class ColorShift : public Object
//     {
//     public:
//         SignedPercentage cyanRed, magentaGreen, yellowBlue;
//
//         int getNumNumericComponents() const override { return 3; }
//
//         QIX_CLASS(ColorShift, Object,
//                   .members = {{QIX_MEMBER(cyanRed)}, {QIX_MEMBER(magentaGreen)}, {QIX_MEMBER(yellowBlue)}})
//     };
//
// and one line in the module's library, in the module's order:
//
//     declare<ColorShift>();
//
// The fields of the declaration, all optional, in this order:
//     .name        the registered name when it is not the C++ name ("String" for StringObject)
//     .abstract    whether instances may be made (default: whether the C++ class is abstract)
//     .version     the class version (default 0)
//     .attributes  class attributes in their order: {{"learnable", "True"}, {"friendlyName", "\"RGB Color\""}}
//     .members     member variables in their order, each
//                      {QIX_MEMBER(red), .type = "PositiveReal", .readOnly = true,
//                       .attributes = {{"default", "2.2"}, {"maximum", "5.0"}}}
//                  where QIX_MEMBER(red) stands for .name = "red", .member = &ThisClass::red and
//                  .type (the class expression) defaults to the member's own C++ class
//     .templates   the template generators declared with the class, right after it:
//                      {{.name = "WeakPointer", .parameters = {{"target", "Object"}}}}
//                  (instances of the class itself), or {.name = "X", .create = &makeGenerator<XGenerator>}
//
// Attribute values and defaults are literals in the state text format, parsed
// when the class initialises (errors name "Declaration of X::m::default"). The
// "default" literal is the member's one default: give the C++ member the same
// initial value (PositiveReal red{2.2}). Each module's tests run
// declarationtest::expectEveryClassMatchesItsDeclaration (tests/qix/
// DeclarationTestSupport.h) over the module, which fails when `new X` and
// findClass("X")->createObject() make different objects.
//
// Rules the compiler or that check enforce:
// - QIX_CLASS is the last thing in the class body, as JUCE's leak detector is:
//   it sets the owner of every listed member in every constructor, so the
//   members it lists are declared above it. No constructor sets owners by hand.
// - The base given is the C++ base class, or the nearest declared ancestor
//   when plain C++ classes sit in between (checked with GCC; other compilers
//   check only that it is a base). A template base such as OwnedVector<X>
//   registers its class expression ("OwnedVector(X)") as the base.
// - A member pointer names a member of the class itself (&ThisClass::m), and
//   a member's declared class is its C++ class or a class derived from it.
//
// Enumerations are declared the same way with QIX_ENUMERATION (see
// Enumeration.h); template generators are declared with the class whose
// instances they make, and added right after it.

#include <qix/core/ClassRegistry.h>

#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__GNUC__) && !defined(__clang__)
#include <tr2/type_traits>
#define QIX_CHECK_DIRECT_BASES 1
#else
#define QIX_CHECK_DIRECT_BASES 0
#endif

namespace qix
{
// One attribute of a class or member declaration: its name and its literal
// in the state text format.
struct AttributeDeclaration
{
    juce::String name{};
    juce::String literal{};
};

using AttributeDeclarations = std::vector<AttributeDeclaration>;

namespace detail
{
// A class with a declaration of its own (not one it inherits).
template <class T>
concept OwnDeclaration = requires
{
    typename T::QixThisClass;
}
&&std::is_same_v<typename T::QixThisClass, T>;

// The class expression of a C++ class, empty when it has no declaration of its own.
template <class M>
juce::String classExpressionOf()
{
    if constexpr (OwnDeclaration<M>)
        return M::getClassExpression();
    else
        return {};
}

#if QIX_CHECK_DIRECT_BASES
template <class... Bases>
struct FirstObjectBase
{
    using type = void;
};

template <class B, class... Rest>
struct FirstObjectBase<B, Rest...>
{
    using type = std::conditional_t<std::is_base_of_v<Object, B>, B, typename FirstObjectBase<Rest...>::type>;
};

template <class List>
struct FirstObjectBaseOf;

template <class... Bases>
struct FirstObjectBaseOf<std::tr2::__reflection_typelist<Bases...>> : FirstObjectBase<Bases...>
{
};

// T when it is declared, else its nearest declared ancestor.
template <class T, bool = OwnDeclaration<T>>
struct NearestDeclared
{
    using type = T;
};

template <class T>
struct NearestDeclared<T, false>
{
    using type =
        typename NearestDeclared<typename FirstObjectBaseOf<typename std::tr2::direct_bases<T>::type>::type>::type;
};

template <class T>
using DeclaredParentOf =
    typename NearestDeclared<typename FirstObjectBaseOf<typename std::tr2::direct_bases<T>::type>::type>::type;
#endif

template <class T, class Base>
constexpr bool checkBase()
{
    static_assert(std::is_base_of_v<Base, T> && !std::is_same_v<Base, T>,
                  "QIX_CLASS(Name, Base): Base must be a base class of Name");
    static_assert(OwnDeclaration<Base>, "QIX_CLASS(Name, Base): Base must be a declared class");
#if QIX_CHECK_DIRECT_BASES
    static_assert(std::is_same_v<DeclaredParentOf<T>, Base>,
                  "QIX_CLASS(Name, Base): Base must be the nearest declared base class of Name");
#endif
    return true;
}
} // namespace detail

// Points at one member object of a T: what `.member = &T::m` makes.
template <class T>
class MemberPointer
{
public:
    MemberPointer() = default;

    template <class M>
    MemberPointer(M T::*pointer) // NOLINT: converting on purpose, for `.member = &T::m`
        : access(&accessMember<M>), ownClassExpression(&detail::classExpressionOf<M>)
    {
        static_assert(std::is_base_of_v<Object, M>, "a declared member is an object");
        static_assert(sizeof pointer <= sizeof storage);
        std::memcpy(storage, &pointer, sizeof pointer);
    }

    Object* get(T& instance) const { return access != nullptr ? access(instance, storage) : nullptr; }
    bool isSet() const noexcept { return access != nullptr; }
    // The class expression of the member's C++ class, empty when it has no declaration of its own.
    juce::String getOwnClassExpression() const { return ownClassExpression != nullptr ? ownClassExpression() : ""; }

private:
    using Any = int T::*;
    alignas(Any) unsigned char storage[sizeof(Any)]{};
    Object* (*access)(T&, const unsigned char*) = nullptr;
    juce::String (*ownClassExpression)() = nullptr;

    template <class M>
    static Object* accessMember(T& instance, const unsigned char* stored)
    {
        M T::*pointer = nullptr;
        std::memcpy(&pointer, stored, sizeof pointer);
        return &(instance.*pointer);
    }
};

// One member variable: its name, the member object, its class expression
// (by default the member's own class), whether it is read-only, and its
// attributes in order.
template <class T>
struct MemberDeclaration
{
    juce::String name{};
    MemberPointer<T> member{};
    juce::String type{};
    bool readOnly = false;
    AttributeDeclarations attributes{};

    juce::String getClassExpression() const { return type.isNotEmpty() ? type : member.getOwnClassExpression(); }
};

// A parameter of a template: its name and the class its values must inherit from.
struct TemplateParameterDeclaration
{
    juce::String name{};
    juce::String requiredBaseClass{};
};

// A generator whose parameters are classes with a required base class each:
// each parameter set gives a class over the base class whose instances are
// made by Instance.
template <class Instance>
class SimpleTemplateClassGenerator : public TemplateClassGenerator
{
public:
    class GeneratedClass : public TemplateGeneratedClass
    {
    public:
        explicit GeneratedClass(juce::String base) : baseClassText(std::move(base)) {}
        Class* getBaseClass() override { return resolveClassExpression(baseClassText); }
        Object* createInstance() const override { return new Instance(); }

    private:
        const juce::String baseClassText;
    };

    SimpleTemplateClassGenerator(juce::String base, std::vector<TemplateParameterDeclaration> params)
        : baseClassText(std::move(base)), parameterList(std::move(params))
    {
    }

    TemplateGeneratedClass* createClass() override { return new GeneratedClass(baseClassText); }
    void declareParameters(ExecutionContext&) override
    {
        for (const auto& p : parameterList)
            declareParameter(p.name, p.requiredBaseClass);
    }

private:
    const juce::String baseClassText;
    const std::vector<TemplateParameterDeclaration> parameterList;
};

template <class Generator>
ClassGenerator* makeGenerator()
{
    return new Generator();
}

// A template generator declared with a class: instances of the class over its
// parameters, or a generator of its own.
struct TemplateDeclaration
{
    juce::String name{};
    std::vector<TemplateParameterDeclaration> parameters{};
    ClassGenerator* (*create)() = nullptr;
};

namespace detail
{
template <class T>
ClassGenerator* createGenerator(const TemplateDeclaration& declaration, const juce::String& className)
{
    if (declaration.create != nullptr)
        return declaration.create();
    if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>)
        return nullptr;
    else
        return new SimpleTemplateClassGenerator<T>(className, declaration.parameters);
}
} // namespace detail

// Everything a module needs to register a class; see the top of this file.
template <class T>
struct ClassDeclaration
{
    juce::String name{};
    bool abstract = std::is_abstract_v<T>;
    int version = 0;
    AttributeDeclarations attributes{};
    std::vector<MemberDeclaration<T>> members{};
    std::vector<TemplateDeclaration> templates{};
};

namespace detail
{
template <class Declaration>
Declaration named(Declaration declaration, const char* cppName)
{
    if (declaration.name.isEmpty())
        declaration.name = cppName;
    return declaration;
}

// Sets the owner of each declared member of a T as the T is built. It is the
// last member of T, so the members it sets are already built.
template <class T>
struct MemberOwners
{
    explicit MemberOwners(T* self)
    {
        for (const auto& m : T::getClassDeclaration().members)
            if (Object* member = m.member.get(*self))
                member->setOwner(self);
    }
};
} // namespace detail

// The class object of a declared class.
template <class T>
class DeclaredClass : public Class
{
public:
    DeclaredClass() : declaration(T::getClassDeclaration()) { T::staticClassSlot() = this; }

    ~DeclaredClass() override
    {
        if (T::staticClassSlot() == this)
            T::staticClassSlot() = nullptr;
    }

    int getVersion() const override { return declaration.version; }
    bool isAbstract() const override { return declaration.abstract; }
    Class* getBaseClass() override { return resolveClassExpression(T::QixBaseClass::getClassExpression()); }

    Object* createInstance() const override
    {
        if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>)
            return nullptr;
        else
            return declaration.abstract ? nullptr : new T();
    }

    void declareClassAttributes(ExecutionContext& context) override
    {
        for (const auto& a : declaration.attributes)
            setAttribute(context, a.name, parseDeclarationLiteral(context, a.literal, a.name));
    }

    void declareVariables(ExecutionContext& context) override
    {
        for (const auto& m : declaration.members)
        {
            StateMap attributeMap;
            for (const auto& a : m.attributes)
                if (auto s = parseDeclarationLiteral(context, a.literal, a.name, m.name))
                    attributeMap.set(a.name, s);
            declareVariable(context, m.getClassExpression(), m.name, m.readOnly, attributeMap);
        }
    }

    Object* getVariable(Object* instance, int index) const override
    {
        const int ownStart = getNumVariables() - static_cast<int>(declaration.members.size());
        if (index < ownStart)
            return Class::getVariable(instance, index);
        const auto k = static_cast<size_t>(index - ownStart);
        if (k >= declaration.members.size() || instance == nullptr)
            return nullptr;
        return declaration.members[k].member.get(*static_cast<T*>(instance));
    }

    // The class's own members are fields of T; an inherited one is where
    // the base class says, as getVariable asks the base class for it.
    bool isVariableAtFixedPlace(int index) const override
    {
        const int ownStart = getNumVariables() - static_cast<int>(declaration.members.size());
        if (index < ownStart)
        {
            const Class* base = getBaseClassIfKnown();
            return index >= 0 && base != nullptr && base->isVariableAtFixedPlace(index);
        }
        return index < getNumVariables() && declaration.members[static_cast<size_t>(index - ownStart)].member.isSet();
    }

private:
    const ClassDeclaration<T>& declaration;
};
} // namespace qix

// The accessors every declared class and enumeration shares: its expression
// and the slot its library fills with the class object.
#define QIX_DETAIL_CLASS_SLOT_ACCESSORS()                                                                              \
    static juce::String getClassExpression()                                                                           \
    {                                                                                                                  \
        return getClassDeclaration().name;                                                                             \
    }                                                                                                                  \
    static ::qix::Class*& staticClassSlot()                                                                            \
    {                                                                                                                  \
        static ::qix::Class* slot = nullptr;                                                                           \
        return slot;                                                                                                   \
    }                                                                                                                  \
    static ::qix::Class* getStaticClass()                                                                              \
    {                                                                                                                  \
        return staticClassSlot();                                                                                      \
    }

// Declares the class Name with the base class Base and the optional fields of
// a ClassDeclaration (see the top of this file). Last in the class body.
#define QIX_CLASS(Name, Base, ...)                                                                                     \
public:                                                                                                                \
    using QixThisClass = Name;                                                                                         \
    using QixBaseClass = Base;                                                                                         \
    static const ::qix::ClassDeclaration<Name>& getClassDeclaration()                                                  \
    {                                                                                                                  \
        static_assert(::qix::detail::checkBase<Name, Base>());                                                         \
        static const ::qix::ClassDeclaration<Name> declaration =                                                       \
            ::qix::detail::named(::qix::ClassDeclaration<Name>{__VA_ARGS__}, #Name);                                   \
        return declaration;                                                                                            \
    }                                                                                                                  \
    static ::qix::Class* createClassObject()                                                                           \
    {                                                                                                                  \
        return new ::qix::DeclaredClass<Name>();                                                                       \
    }                                                                                                                  \
    QIX_DETAIL_CLASS_SLOT_ACCESSORS()                                                                                  \
    ::qix::Class* computeClass() const override                                                                        \
    {                                                                                                                  \
        return findClassFromTypeInfo(staticClassSlot());                                                               \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    [[no_unique_address]] ::qix::detail::MemberOwners<Name> qixMemberOwners{this};

// One member of the table: `.name = "m", .member = &ThisClass::m`.
#define QIX_MEMBER(memberName) .name = #memberName, .member = &QixThisClass::memberName

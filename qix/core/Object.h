#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qix
{
class Class;
class ExecutionContext;
class ObjectExporter;
class ObjectImporter;
class ObjectSpace;
class State;
class VariableDependenciesDeclarator;
class VariableSignature;
class View;

using StatePtr = juce::ReferenceCountedObjectPtr<State>;

// Base class of every object of the system: identity inside an object space,
// a lazily computed class object, an owner link that makes objects into trees,
// an intrusive reference count for shared (not embedded) objects, a change
// counter, observing views and a word of flags.
class Object
{
public:
    // Marks an object whose life its owner manages (embedded variables, prototypes).
    static constexpr int64_t notReferenceCounted = 0xA0A0A0A0LL;

    enum Flag : uint32_t
    {
        Attached = 1u << 0,
        Destroying = 1u << 1,
        InsideChanged = 1u << 2,
        PropagateChildrenChanges = 1u << 3,
        BeingAssigned = 1u << 4,
        Prototype = 1u << 5,
        // Waits on the calling thread's list of tree parts (attachAsPart below).
        PartWaiting = 1u << 6
    };

    Object() = default;
    explicit Object(Class* classObject) : objectClass(classObject) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    // --- identity and class -------------------------------------------------
    virtual juce::String getClassName() const;
    virtual Class* computeClass() const;
    virtual void setClass(Class* classObject);
    // The class, found once and kept: every later call is a plain read.
    Class* getClass() const
    {
        Class* const known = objectClass.load(std::memory_order_acquire);
        return known != nullptr ? known : findAndKeepClass();
    }
    Class* getClassIfKnown() const noexcept { return objectClass.load(std::memory_order_acquire); }
    juce::String getClassFriendlyName() const;
    int getNumVariables() const;

    // The class kept by a class's static accessor, else the registry's class
    // for the plain name of the run-time type.
    Class* findClassFromTypeInfo(Class* keptClass) const;
    static juce::String classNameFromTypeInfo(const juce::String& typeName);
    juce::String getRuntimeTypeName() const;

    uint64_t getUid() const noexcept { return uid; }
    void setUid(uint64_t value) noexcept { uid = value; }
    int64_t getReferenceCount() const noexcept { return referenceCounter; }
    uint64_t getNumChanges() const noexcept { return numChanges; }
    void setNumChanges(uint64_t value) noexcept { numChanges = value; }
    bool isAttached() const noexcept { return hasFlag(Attached); }
    ObjectSpace* getSpace() const noexcept { return space; }

    uint32_t getFlags() const noexcept { return flags; }
    bool hasFlag(uint32_t flag) const noexcept { return (flags & flag) != 0; }
    void setFlag(uint32_t flag, bool on = true) noexcept { flags = on ? (flags | flag) : (flags & ~flag); }

    // --- reference counting -------------------------------------------------
    void addReference();
    void release(bool deleteAtZero = true);
    void enableReferenceCounting() noexcept;
    void disableReferenceCounting() noexcept { referenceCounter = notReferenceCounted; }
    bool isNotReferenceCounted() const noexcept { return referenceCounter == notReferenceCounted; }

    // --- owner tree ---------------------------------------------------------
    Object* getOwner() const noexcept { return owner; }
    void setOwner(Object* newOwner) noexcept { owner = newOwner; }
    void setOwnerRecursively(Object* newOwner);
    bool isInside(const Object* other, bool strict) const;
    Object* findParentOfClass(const Class* classObject, int depth = -1) const;
    Object* findAncestorVariable(const juce::String& name, const Class* classObject) const;
    const VariableSignature* getDeclaration() const;
    std::vector<int> getVariablePath() const;
    bool isBefore(const Object* other) const;

    // --- observers ----------------------------------------------------------
    // The observing view may live on another thread than the object: adding,
    // removing and the notification walks hold the list's own short lock, and
    // removing a view that a walk on another thread is calling waits until
    // that call has returned, so the view is never called after its removal.
    void addObserver(View* view);
    void removeObserver(View* view);
    bool hasObservers() const noexcept { return getNumObservers() > 0; }
    int getNumObservers() const noexcept;
    View* getObserver(int index) const;
    Object* getRedirectedObject();
    void notifyAttachables(Object* source);

    // --- change notification ------------------------------------------------
    void changed();
    virtual void onChanged() {}
    virtual void variableChanged(Object* /*variable*/, Object* /*origin*/) {}

    // --- life inside a space ------------------------------------------------
    void attach(ObjectSpace* targetSpace, Class* classObject, Object* newOwner);
    void detach();
    void destroyAndDetach();
    virtual void destroy();
    void adoptBy(Object* container);
    virtual void markDestroying();
    virtual void attachVariables();
    virtual void detachVariables();
    // What holders call for the objects their pointers and containers hold
    // (pointees and elements), in place of attach, detach and markDestroying.
    // Near the top of a tree they run at once. Below a fixed number of nested
    // steps they wait on the calling thread's list and run, in tree order, as
    // soon as the step running at that limit is done, so that trees of any
    // depth are walked, and let go (release), on a bounded stack. Either way
    // they are done when the outermost attach, detach or destruction returns.
    void attachAsPart(ObjectSpace* targetSpace, Class* classObject, Object* newOwner);
    void detachAsPart();
    void markDestroyingAsPart();

    // --- variables ------------------------------------------------------------
    const VariableSignature* getVariableDeclaration(int index) const;
    virtual Object* getVariable(int index) const;
    virtual Object* getVariableByName(const juce::String& name) const;
    Object* getVariableAt(int index) const { return getVariable(index); }
    Object* getVariableNamed(const juce::String& name) const { return getVariableByName(name); }
    int findVariableIndex(const juce::String& name) const;
    int getVariableIndex(const Object* variable) const;
    virtual const VariableSignature* getDeclarationOfVariable(const Object* variable) const;
    Object* findVariableOfClass(const Class* classObject) const;
    Object* findVariableOfClassNamed(const juce::String& name, const Class* classObject) const;
    bool allVariablesSatisfy(const std::function<bool(Object*)>& predicate) const;
    bool visitVariables(const std::function<bool(Object*)>& visitor) const;
    // Position of a child in this object's variable path: the variable index
    // here; containers and pointers answer for their elements and pointees.
    virtual int getChildIndex(const Object* child) const;
    // What a child held by this object is called when it has no name of its own.
    virtual juce::String getChildLabel(const Object* /*child*/) const { return {}; }
    virtual bool isDynamicVariable() const { return false; }
    virtual Object* getDynamicDefaultValue() const { return nullptr; }
    virtual int getNumNumericComponents() const { return 0; }
    virtual Object* getNumericComponent(int /*index*/) const { return nullptr; }

    // --- editability ----------------------------------------------------------
    bool isReadOnly() const;
    // Whether the object may be edited now; the declarator receives what the
    // answer depends on.
    bool declareDependencies(VariableDependenciesDeclarator& declarator) const;
    virtual bool declareVariableDependencies(const Object* variable, VariableDependenciesDeclarator& declarator) const;
    bool isEditable() const;
    // Tells the attachables observing this object whether it is editable now.
    void updateAttachedEditability();
    bool isVisible() const;
    virtual bool isVariableVisible(const Object* variable) const;
    virtual bool isTransactionUnit() const { return false; }

    // --- copy, compare, text --------------------------------------------------
    virtual void copyTo(Object& target) const;
    virtual bool canAssignTo(const Object& target) const;
    bool canAssignToClass(const Class* classObject) const;
    virtual void assignTo(Object& target) const;
    virtual bool canConvertFrom(const Object& /*source*/) const { return false; }
    virtual void convertFrom(const Object& /*source*/) {}
    virtual bool equals(const Object& other) const;
    virtual bool equalsIgnoring(const Object& other, const std::function<bool(const Object&)>& predicate) const;
    bool isEqual(const Object& other) const;
    static bool areEqual(const Object* a, const Object* b);
    virtual juce::String toString() const;
    virtual juce::String getFriendlyName() const;
    Object* clone() const;
    Object* getDefaultValue() const;

    // --- persistence ------------------------------------------------------------
    virtual void save(ObjectExporter& exporter) const;
    virtual void saveVariable(ObjectExporter& exporter, int index) const;
    virtual bool load(ObjectImporter& importer);
    virtual bool loadVariable(ObjectImporter& importer, const juce::String& name);
    bool loadFromState(ExecutionContext& context, const State& state, ObjectSpace* targetSpace = nullptr,
                       int options = 0);
    // Loads through an importer the caller keeps (its space, pending states and
    // change-number rule), marking this object and its embedding owners meanwhile.
    bool loadFromStateWith(ObjectImporter& importer, const StatePtr& state);
    bool loadFromFile(ExecutionContext& context, const juce::File& file, ObjectSpace* targetSpace = nullptr);
    bool saveToFile(ExecutionContext& context, const juce::File& file) const;
    StatePtr exportToState(bool skipDefaults) const;
    uint64_t computeHash() const;
    static Object* createObjectFromState(ExecutionContext& context, const State& state, ObjectSpace* targetSpace,
                                         int options, Object* newOwner);

    // --- type-tested casts ------------------------------------------------------
    template <class T>
    static T* castTo(Object* object)
    {
        return isInstanceOf<T>(object) ? static_cast<T*>(object) : nullptr;
    }
    template <class T>
    static const T* castTo(const Object* object)
    {
        return isInstanceOf<T>(object) ? static_cast<const T*>(object) : nullptr;
    }
    template <class T>
    static bool isInstanceOf(const Object* object);

    static Class*& staticClassSlot();
    static Class* getStaticClass() { return staticClassSlot(); }

    // The root of every class declaration (see ClassDeclaration.h).
    using QixThisClass = Object;
    static juce::String getClassExpression() { return "Object"; }

protected:
    void propagateClassTo(Object& target) const;

private:
    struct ObserverList;
    struct TreeWalk;

    Class* findAndKeepClass() const;

    uint64_t uid = 0;
    // Found on first use by whichever thread asks first: two threads may find
    // it at once (both find the same class), so it is kept atomically.
    mutable std::atomic<Class*> objectClass{nullptr};
    Object* owner = nullptr;
    ObjectSpace* space = nullptr;
    int64_t referenceCounter = notReferenceCounted;
    uint64_t numChanges = 0;
    // Made by the first addObserver, possibly on another thread; freed by the
    // destructor only.
    std::atomic<ObserverList*> observers{nullptr};
    uint32_t flags = 0;

    // Set while this object's own notification walk runs; the destructor clears
    // it so that the walk stops instead of touching freed memory.
    bool* destroyedDuringNotification = nullptr;

    template <class Notify>
    bool notifyObservers(Notify&& notify, bool setNotifying);

    // The work of attach and detach for this object alone; its members and
    // parts go through the tree walk.
    void attachHere(ObjectSpace* targetSpace, Class* classObject, Object* newOwner);
    void detachHere();

    friend class Class;
};

// Reference-counting smart pointer for objects made by createObject.
template <class T>
class Ref
{
public:
    Ref() = default;
    Ref(T* o) : object(o)
    {
        if (object)
            object->addReference();
    }
    Ref(const Ref& other) : Ref(other.object) {}
    Ref(Ref&& other) noexcept : object(other.object) { other.object = nullptr; }
    // A copy and a move assignment rather than one by value: Clang 14 drops
    // the destructor of a by-value argument made from braces in a template
    // (`ref = {}` there kept its object for ever).
    Ref& operator=(const Ref& other)
    {
        Ref copy(other);
        std::swap(object, copy.object);
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept
    {
        Ref moved(std::move(other));
        std::swap(object, moved.object);
        return *this;
    }
    ~Ref()
    {
        if (object)
            object->release(true);
    }
    T* get() const noexcept { return object; }
    T* operator->() const noexcept { return object; }
    T& operator*() const noexcept { return *object; }
    explicit operator bool() const noexcept { return object != nullptr; }
    T* detachWithoutRelease() noexcept
    {
        T* o = object;
        object = nullptr;
        return o;
    }

private:
    T* object = nullptr;
};
} // namespace qix

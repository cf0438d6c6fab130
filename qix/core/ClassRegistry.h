#pragma once

#include <qix/core/ClassExpression.h>
#include <qix/core/State.h>

#include <atomic>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace qix
{
class Class;
class Object;
class ExecutionContext;
class TemplateGeneratedClass;

// Makes the classes of one template on first use.
class ClassGenerator
{
public:
    virtual ~ClassGenerator() = default;
    virtual Class* generateClass(const StatePtr& parameters, juce::String& errorText) = 0;

    juce::String name;
    bool parametersDeclared = false;
};

// A generator whose parameters are classes with a required base class each.
class TemplateClassGenerator : public ClassGenerator
{
public:
    struct Parameter
    {
        juce::String name;
        Class* requiredBaseClass = nullptr;
    };

    Class* generateClass(const StatePtr& parameters, juce::String& errorText) override;

    virtual TemplateGeneratedClass* createClass() = 0;
    virtual void declareParameters(ExecutionContext& context) = 0;

    void declareParameter(const juce::String& parameterName, const juce::String& requiredBaseClassText);
    int getNumParameters();
    const Parameter& getParameter(int index);
    Class* getParameterClass(int index);
    int findParameter(const juce::String& parameterName);

private:
    std::vector<Parameter> parameters;
    void ensureParametersDeclared();
    bool acceptParameter(int index, const State& parameter, TemplateGeneratedClass& target, juce::String& errorText);
};

// One instance per concrete class derived from a base class, made as the
// classes finish their initialisation.
class AutoDeclaredSingletons
{
public:
    explicit AutoDeclaredSingletons(const juce::String& baseClassName);
    virtual ~AutoDeclaredSingletons();

    virtual void classInitialized(Class* classObject);
    virtual void classDeinitialized(Class* classObject);

    int getNumInstances() const noexcept { return static_cast<int>(instances.size()); }
    Object* getInstance(int index) const { return instances[static_cast<size_t>(index)]; }
    Object* findInstanceOfClassNamed(const juce::String& className) const;
    Object* findInstanceOfClass(const Class* classObject) const;
    Class* getBaseClass() const noexcept { return baseClass; }
    // Moves on each time any set gains or loses an instance (a set made or
    // deleted included) and never goes back: a choice among a set's
    // instances worked out earlier is stale once it has.
    static uint64_t getChangeCount() noexcept { return changeCount.load(std::memory_order_acquire); }

private:
    const juce::String baseClassName;
    Class* baseClass = nullptr;
    std::vector<Object*> instances;
    static inline std::atomic<uint64_t> changeCount{0};

    static void instancesChanged() noexcept { changeCount.fetch_add(1, std::memory_order_acq_rel); }
};

// Process-wide registry: interns class expressions, maps them to class
// objects, holds the template generators and feeds the singleton sets.
class ClassRegistry
{
public:
    static ClassRegistry& getInstance();
    static ClassRegistry* getInstanceIfExists();
    static void deleteInstance();

    const ClassExpression* internName(const juce::String& text);
    const ClassExpression* internQualifiedName(const ClassExpression* outer, const juce::String& name);
    const ClassExpression* internTemplateInstance(const juce::String& name, StatePtr parameters, bool copy = false);

    const ClassExpression* parseClassExpression(const juce::String& text, juce::String& errorText);
    Class* findClass(const juce::String& text);
    Class* findClassWithError(const juce::String& text, juce::String& errorText);
    Class* getClass(const ClassExpression* expression);
    Class* getClassWithError(const ClassExpression* expression, juce::String& errorText);
    bool isKnownClassExpression(const juce::String& text);

    void addClass(Class* classObject);
    void removeClass(Class* classObject);
    // Moves on each time a class or a generator is declared or undeclared,
    // and never goes back, not even in a registry made after another: answers
    // worked out from the registry's contents are stale once it has.
    uint64_t getDeclarationCount() const noexcept { return declarationCount.load(std::memory_order_acquire); }
    void addClassGenerator(ClassGenerator* generator);
    void removeClassGenerator(ClassGenerator* generator);
    void releaseGeneratedPrototypes(ClassGenerator* generator);
    void deinitializeGeneratedClasses(ClassGenerator* generator);

    void classInitialized(Class* classObject);
    void classDeinitialized(Class* classObject);
    void addAutoDeclaredSingletons(AutoDeclaredSingletons* set);
    void removeAutoDeclaredSingletons(AutoDeclaredSingletons* set);

    ~ClassRegistry();

private:
    ClassRegistry() = default;
    std::vector<Class*> getGeneratedClasses(ClassGenerator* generator);

    struct StateHash
    {
        size_t operator()(const StatePtr& s) const { return static_cast<size_t>(s->hash()); }
    };
    struct StateEqual
    {
        bool operator()(const StatePtr& a, const StatePtr& b) const { return a->equals(*b); }
    };
    struct TemplateEntry
    {
        ClassGenerator* generator = nullptr;
        std::vector<Class*> generatedClasses; // owned
        std::unordered_map<StatePtr, std::unique_ptr<ClassExpression>, StateHash, StateEqual> instances;
        ~TemplateEntry();
    };

    juce::CriticalSection classLock;
    std::map<const ClassExpression*, Class*> classes;
    static inline std::atomic<uint64_t> declarationCount{0};

    void declarationsChanged() noexcept { declarationCount.fetch_add(1, std::memory_order_acq_rel); }
    juce::CriticalSection namesLock;
    std::map<juce::String, std::unique_ptr<ClassExpression>> names;
    juce::CriticalSection qualifiedNamesLock;
    std::map<std::pair<const ClassExpression*, juce::String>, std::unique_ptr<ClassExpression>> qualifiedNames;
    juce::CriticalSection templatesLock;
    std::map<juce::String, std::unique_ptr<TemplateEntry>> templates;
    std::vector<AutoDeclaredSingletons*> singletonSets;
};

// Module-level lookups.
Class* findClass(const juce::String& text);
bool isKnownClassExpression(const juce::String& text);
Class* findTemplateClass(const juce::String& templateName, const Class* parameterClass);
Class* getOwnedPointerClass(const Class* pointeeClass);
Class* getOwnedVectorClass(const Class* elementClass);
} // namespace qix

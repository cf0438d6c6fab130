#include <qix/core/ClassRegistry.h>

#include <qix/core/Class.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/StateTextParser.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace qix
{
namespace
{
std::atomic<ClassRegistry*> theRegistry{nullptr};
std::recursive_mutex& registryCreationLock()
{
    static std::recursive_mutex m;
    return m;
}
} // namespace

// --- the registry itself -------------------------------------------------------

ClassRegistry& ClassRegistry::getInstance()
{
    if (ClassRegistry* r = theRegistry.load())
        return *r;
    const std::lock_guard<std::recursive_mutex> guard(registryCreationLock());
    if (theRegistry.load() == nullptr)
        theRegistry.store(new ClassRegistry());
    return *theRegistry.load();
}

ClassRegistry* ClassRegistry::getInstanceIfExists()
{
    return theRegistry.load();
}

void ClassRegistry::deleteInstance()
{
    const std::lock_guard<std::recursive_mutex> guard(registryCreationLock());
    delete theRegistry.load();
}

ClassRegistry::TemplateEntry::~TemplateEntry()
{
    for (auto it = generatedClasses.rbegin(); it != generatedClasses.rend(); ++it)
        delete *it;
    generatedClasses.clear();
    instances.clear();
}

ClassRegistry::~ClassRegistry()
{
    templates.clear();
    classes.clear();
    qualifiedNames.clear();
    names.clear();
    for (auto* set : singletonSets)
        delete set;
    singletonSets.clear();
    ClassRegistry* expected = this;
    theRegistry.compare_exchange_strong(expected, nullptr);
}

// --- interning --------------------------------------------------------------------

const ClassExpression* ClassRegistry::internName(const juce::String& text)
{
    const juce::ScopedLock sl(namesLock);
    auto& slot = names[text];
    if (slot == nullptr)
        slot = std::make_unique<ClassExpression>(ClassExpression::Name, text, nullptr, nullptr);
    return slot.get();
}

const ClassExpression* ClassRegistry::internQualifiedName(const ClassExpression* outer, const juce::String& name)
{
    const juce::ScopedLock sl(qualifiedNamesLock);
    auto& slot = qualifiedNames[{outer, name}];
    if (slot == nullptr)
        slot = std::make_unique<ClassExpression>(ClassExpression::QualifiedName, name, outer, nullptr);
    return slot.get();
}

const ClassExpression* ClassRegistry::internTemplateInstance(const juce::String& name, StatePtr parameters, bool copy)
{
    if (parameters == nullptr)
        return nullptr;
    const juce::ScopedLock sl(templatesLock);
    auto& entry = templates[name];
    if (entry == nullptr)
        entry = std::make_unique<TemplateEntry>();
    if (const auto it = entry->instances.find(parameters); it != entry->instances.end())
        return it->second.get();
    // With copy, the key is the registry's own, so that the caller may go on changing its State.
    StatePtr key = copy ? StatePtr(new State(*parameters)) : parameters;
    auto expression = std::make_unique<ClassExpression>(ClassExpression::TemplateInstance, name, nullptr, key);
    const ClassExpression* result = expression.get();
    entry->instances.emplace(key, std::move(expression));
    return result;
}

// --- lookups ------------------------------------------------------------------------

const ClassExpression* ClassRegistry::parseClassExpression(const juce::String& text, juce::String& errorText)
{
    if (text.isEmpty())
    {
        errorText = "Empty class expression";
        return nullptr;
    }
    const ClassExpression* expression = readClassExpression(text);
    if (expression == nullptr && errorText.isEmpty())
        errorText = "Could not parse class expression: " + text;
    return expression;
}

Class* ClassRegistry::findClass(const juce::String& text)
{
    juce::String ignored;
    return findClassWithError(text, ignored);
}

Class* ClassRegistry::findClassWithError(const juce::String& text, juce::String& errorText)
{
    const ClassExpression* expression = parseClassExpression(text, errorText);
    return expression != nullptr ? getClassWithError(expression, errorText) : nullptr;
}

Class* ClassRegistry::getClass(const ClassExpression* expression)
{
    juce::String ignored;
    return getClassWithError(expression, ignored);
}

bool ClassRegistry::isKnownClassExpression(const juce::String& text)
{
    return findClass(text) != nullptr;
}

Class* ClassRegistry::getClassWithError(const ClassExpression* expression, juce::String& errorText)
{
    if (expression == nullptr)
        return nullptr;
    const juce::ScopedLock sl(classLock);

    if (expression->getKind() == ClassExpression::QualifiedName)
    {
        // The chain of qualifiers is walked in a loop: a text can make it long.
        std::vector<const ClassExpression*> qualifiers;
        const ClassExpression* base = expression;
        while (base != nullptr && base->getKind() == ClassExpression::QualifiedName)
        {
            qualifiers.push_back(base);
            base = base->getOuter();
        }
        Class* current = getClassWithError(base, errorText);
        for (auto it = qualifiers.rbegin(); it != qualifiers.rend() && current != nullptr; ++it)
        {
            const ClassExpression* qualified = *it;
            if (Class* c = current->getClassAttribute(qualified->getName()))
                current = c;
            else if (qualified->getName() != "interpolationKey")
            {
                errorText = "Could not find parameter " + qualified->getName() + " in class "
                            + qualified->getOuter()->toString();
                current = nullptr;
            }
        }
        return current;
    }

    if (const auto it = classes.find(expression); it != classes.end())
        return it->second;

    if (expression->getKind() == ClassExpression::Name)
    {
        errorText = "Could not find class \"" + expression->getName() + "\"";
        return nullptr;
    }
    if (expression->getKind() != ClassExpression::TemplateInstance)
        return nullptr;

    const juce::ScopedLock tl(templatesLock);
    const auto entryIt = templates.find(expression->getName());
    if (entryIt == templates.end() || entryIt->second->generator == nullptr)
    {
        errorText = "Could not find class generator \"" + expression->getName() + "\"";
        return nullptr;
    }
    TemplateEntry& entry = *entryIt->second;
    Class* generated = entry.generator->generateClass(expression->getParameters(), errorText);
    if (generated == nullptr)
        return nullptr;
    generated->setExpression(expression);
    entry.generatedClasses.push_back(generated);
    classes[expression] = generated;
    generated->initialize();
    return generated;
}

// --- tables ---------------------------------------------------------------------------

void ClassRegistry::addClass(Class* classObject)
{
    juce::String replacedLibrary;
    {
        const juce::ScopedLock sl(classLock);
        Class*& slot = classes[classObject->getExpression()];
        // A module may declare a name again on purpose; another module's
        // class of the same name is replaced too, but not without a word.
        if (slot != nullptr && slot != classObject && slot->getLibrary() != nullptr
            && classObject->getLibrary() != nullptr && slot->getLibrary() != classObject->getLibrary())
            replacedLibrary = slot->getLibrary()->getName();
        slot = classObject;
        declarationsChanged();
    }
    if (replacedLibrary.isNotEmpty())
        getCurrentExecutionContext().warning("Class " + classObject->getExpression()->toString() + " of library "
                                             + classObject->getLibrary()->getName()
                                             + " replaces the class of that name of library " + replacedLibrary);
}

namespace
{
bool stateNames(const State* state, const ClassExpression* target);

// Whether the expression is the target or names it among its parameters.
bool expressionNames(const ClassExpression* expression, const ClassExpression* target)
{
    for (const ClassExpression* e = expression; e != nullptr; e = e->getOuter())
    {
        if (e == target)
            return true;
        if (e->getKind() == ClassExpression::TemplateInstance && stateNames(e->getParameters().get(), target))
            return true;
        if (e->getKind() != ClassExpression::QualifiedName)
            break;
    }
    return false;
}

bool stateNames(const State* state, const ClassExpression* target)
{
    if (state == nullptr)
        return false;
    if (state->getKind() == State::Kind::ClassExpression)
        return expressionNames(state->getClassExpressionValue(), target);
    if (state->getKind() == State::Kind::Variables)
        for (int i = 0; i < state->getNumVariables(); ++i)
            if (stateNames(&state->getVariableState(i), target))
                return true;
    return false;
}

// The registration of a class generated over the expression: one still
// registered under its own template-instance expression, whose parameters
// name the expression; the end of the map otherwise.
std::map<const ClassExpression*, Class*>::iterator findDependent(std::map<const ClassExpression*, Class*>& classes,
                                                                 Class* generated, const ClassExpression* expression)
{
    const ClassExpression* own = generated->getExpression();
    const auto found = classes.find(own);
    if (found != classes.end() && found->second == generated && own != nullptr
        && own->getKind() == ClassExpression::TemplateInstance && stateNames(own->getParameters().get(), expression))
        return found;
    return classes.end();
}
} // namespace

void ClassRegistry::removeClass(Class* classObject)
{
    // The template classes generated over the class hold it among their
    // parameters: they go with it, and are generated anew over a class
    // declared again under its name. They are kept, deinitialised, until
    // the registry goes, as a class may still name its base among them.
    std::vector<Class*> dependents;
    {
        const juce::ScopedLock sl(classLock);
        const ClassExpression* expression = classObject->getExpression();
        const auto it = classes.find(expression);
        if (it != classes.end() && it->second == classObject)
        {
            classes.erase(it);
            const juce::ScopedLock tl(templatesLock);
            for (const auto& [name, entry] : templates)
                for (Class* generated : entry->generatedClasses)
                    if (const auto found = findDependent(classes, generated, expression); found != classes.end())
                    {
                        classes.erase(found);
                        dependents.push_back(generated);
                    }
        }
    }
    declarationsChanged();
    // Newest first and outside the locks, as deinitializeGeneratedClasses does.
    for (auto it = dependents.rbegin(); it != dependents.rend(); ++it)
        (*it)->deinitialize();
}

void ClassRegistry::addClassGenerator(ClassGenerator* generator)
{
    {
        const juce::ScopedLock tl(templatesLock);
        auto& entry = templates[generator->name];
        if (entry == nullptr)
            entry = std::make_unique<TemplateEntry>();
        entry->generator = generator;
    }
    declarationsChanged();
}

void ClassRegistry::removeClassGenerator(ClassGenerator* generator)
{
    // The entry leaves the map under the locks; its classes are deleted after
    // them, as before.
    std::unique_ptr<TemplateEntry> removed;
    {
        const juce::ScopedLock sl(classLock);
        const juce::ScopedLock tl(templatesLock);
        const auto it = templates.find(generator->name);
        if (it == templates.end())
            return;
        for (auto* c : it->second->generatedClasses)
        {
            const ClassExpression* expression = c->getExpression();
            classes.erase(expression);
            // The classes generated by other templates over this one go with
            // it: the entry interned the expressions their parameters name.
            for (const auto& [name, entry] : templates)
                if (entry != it->second)
                    for (Class* generated : entry->generatedClasses)
                        if (const auto found = findDependent(classes, generated, expression); found != classes.end())
                            classes.erase(found);
        }
        removed = std::move(it->second);
        templates.erase(it);
    }
    removed.reset();
    declarationsChanged();
}

std::vector<Class*> ClassRegistry::getGeneratedClasses(ClassGenerator* generator)
{
    const juce::ScopedLock sl(templatesLock);
    const auto it = templates.find(generator->name);
    if (it == templates.end())
        return {};
    return it->second->generatedClasses;
}

void ClassRegistry::releaseGeneratedPrototypes(ClassGenerator* generator)
{
    // The prototypes go outside the registry's lock: a prototype being made
    // holds its class's lock and may ask the registry for a template class.
    for (auto* c : getGeneratedClasses(generator))
        c->deletePrototype();
}

void ClassRegistry::deinitializeGeneratedClasses(ClassGenerator* generator)
{
    // Newest first, outside the lock for the same reason as the prototypes;
    // the singleton sets let go of their instances of these classes here,
    // while the classes they derive from are still whole.
    const std::vector<Class*> generated = getGeneratedClasses(generator);
    for (auto it = generated.rbegin(); it != generated.rend(); ++it)
        (*it)->deinitialize();
}

void ClassRegistry::classInitialized(Class* classObject)
{
    for (size_t i = 0; i < singletonSets.size(); ++i)
        singletonSets[i]->classInitialized(classObject);
}

void ClassRegistry::classDeinitialized(Class* classObject)
{
    for (size_t i = 0; i < singletonSets.size(); ++i)
        singletonSets[i]->classDeinitialized(classObject);
}

void ClassRegistry::addAutoDeclaredSingletons(AutoDeclaredSingletons* set)
{
    singletonSets.push_back(set);
}

void ClassRegistry::removeAutoDeclaredSingletons(AutoDeclaredSingletons* set)
{
    const auto it = std::find(singletonSets.begin(), singletonSets.end(), set);
    if (it == singletonSets.end())
        return;
    singletonSets.erase(it);
    delete set;
}

// --- template generation -------------------------------------------------------------

void TemplateClassGenerator::ensureParametersDeclared()
{
    if (parametersDeclared)
        return;
    parametersDeclared = true;
    ExecutionContext silent;
    declareParameters(silent);
}

void TemplateClassGenerator::declareParameter(const juce::String& parameterName, const juce::String& baseClassText)
{
    if (Class* base = ClassRegistry::getInstance().findClass(baseClassText))
        parameters.push_back({parameterName, base});
}

int TemplateClassGenerator::getNumParameters()
{
    ensureParametersDeclared();
    return static_cast<int>(parameters.size());
}

const TemplateClassGenerator::Parameter& TemplateClassGenerator::getParameter(int index)
{
    ensureParametersDeclared();
    return parameters[static_cast<size_t>(index)];
}

Class* TemplateClassGenerator::getParameterClass(int index)
{
    return getParameter(index).requiredBaseClass;
}

int TemplateClassGenerator::findParameter(const juce::String& parameterName)
{
    ensureParametersDeclared();
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == parameterName)
            return static_cast<int>(i);
    return -1;
}

bool TemplateClassGenerator::acceptParameter(int index, const State& parameter, TemplateGeneratedClass& target,
                                             juce::String& errorText)
{
    if (!parameter.checkKind(State::Kind::ClassExpression, errorText))
        return false;
    Class* parameterClass =
        ClassRegistry::getInstance().getClassWithError(parameter.getClassExpressionValue(), errorText);
    if (parameterClass == nullptr)
        return false;
    const Parameter& declared = parameters[static_cast<size_t>(index)];
    if (declared.requiredBaseClass != Object::getStaticClass()
        && !parameterClass->inheritsFrom(declared.requiredBaseClass))
    {
        errorText = "Cannot generate class " + name + ": parameter " + parameterClass->getName()
                    + " does not inherit from " + declared.requiredBaseClass->getName();
        return false;
    }
    StatePtr value = new State();
    value->setClassValue(parameterClass);
    target.setTemplateParameter(declared.name, value);
    return true;
}

Class* TemplateClassGenerator::generateClass(const StatePtr& parameterState, juce::String& errorText)
{
    ensureParametersDeclared();
    std::unique_ptr<TemplateGeneratedClass> generated(createClass());
    if (generated == nullptr || parameterState == nullptr)
        return nullptr;

    if (parameters.size() == 1)
    {
        if (!acceptParameter(0, *parameterState, *generated, errorText))
            return nullptr;
        return generated.release();
    }
    if (!parameterState->checkKind(State::Kind::Variables, errorText))
        return nullptr;
    for (int i = 0; i < parameterState->getNumVariables(); ++i)
    {
        const auto& entry = parameterState->getVariableEntry(i);
        const int index = findParameter(entry.name);
        if (index < 0)
        {
            errorText = "Could not find parameter " + entry.name;
            return nullptr;
        }
        if (!acceptParameter(index, *entry.state, *generated, errorText))
            return nullptr;
    }
    return generated.release();
}

// --- auto-declared singletons ------------------------------------------------------------

AutoDeclaredSingletons::AutoDeclaredSingletons(const juce::String& name) : baseClassName(name)
{
    instancesChanged();
}

AutoDeclaredSingletons::~AutoDeclaredSingletons()
{
    // Normally emptied by classDeinitialized; whatever is left goes now.
    for (auto* o : instances)
        o->release(true);
    instancesChanged();
}

void AutoDeclaredSingletons::classInitialized(Class* classObject)
{
    if (baseClass == nullptr)
    {
        if (classObject->getName() == baseClassName)
            baseClass = classObject;
        if (baseClass == nullptr)
            return;
    }
    if (classObject->inheritsFrom(baseClass) && !classObject->isAbstract())
        if (Object* instance = classObject->createObject(nullptr))
        {
            instance->addReference();
            instances.push_back(instance);
            instancesChanged();
        }
}

void AutoDeclaredSingletons::classDeinitialized(Class* classObject)
{
    for (auto it = instances.begin(); it != instances.end();)
    {
        if ((*it)->getClass() == classObject)
        {
            (*it)->release(true);
            it = instances.erase(it);
            instancesChanged();
        }
        else
            ++it;
    }
    if (classObject == baseClass)
        baseClass = nullptr;
}

Object* AutoDeclaredSingletons::findInstanceOfClassNamed(const juce::String& className) const
{
    for (auto* o : instances)
        if (o->getClassName() == className)
            return o;
    return nullptr;
}

Object* AutoDeclaredSingletons::findInstanceOfClass(const Class* classObject) const
{
    for (auto* o : instances)
        if (o->getClass() != nullptr && o->getClass()->inheritsFrom(classObject))
            return o;
    return nullptr;
}

// --- module-level lookups ------------------------------------------------------------------

Class* findClass(const juce::String& text)
{
    return ClassRegistry::getInstance().findClass(text);
}

bool isKnownClassExpression(const juce::String& text)
{
    return ClassRegistry::getInstance().isKnownClassExpression(text);
}

Class* findTemplateClass(const juce::String& templateName, const Class* parameterClass)
{
    if (parameterClass == nullptr)
        return nullptr;
    auto& registry = ClassRegistry::getInstance();
    StatePtr parameter = new State(parameterClass->getExpression());
    return registry.getClass(registry.internTemplateInstance(templateName, parameter, false));
}

Class* getOwnedPointerClass(const Class* pointeeClass)
{
    return findTemplateClass("OwnedPointer", pointeeClass);
}

Class* getOwnedVectorClass(const Class* elementClass)
{
    return findTemplateClass("OwnedVector", elementClass);
}
} // namespace qix

#include <qix/core/Library.h>

#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/MTNotification.h>

#include <algorithm>
#include <mutex>

namespace qix
{
namespace
{
std::mutex topLevelLock;
TopLevelLibrary* topLevel = nullptr;
} // namespace

Library::~Library()
{
    removeEverything();
}

void Library::removeEverything()
{
    while (!subLibraries.empty())
        removeSubLibrary(subLibraries.back());
    while (!declarationOrder.empty())
    {
        const Declared last = declarationOrder.back();
        declarationOrder.pop_back();
        if (last.classObject != nullptr)
            undeclareClass(last.classObject);
        else
            undeclareClassGenerator(last.generator->name);
    }
}

juce::String Library::getCopyright() const
{
    return "Copyright (c) the Kavel developers";
}

void Library::addSubLibrary(Library* library)
{
    if (library != nullptr)
        subLibraries.push_back(library);
}

void Library::declareClass(const juce::String& name, Class* classObject)
{
    auto& registry = ClassRegistry::getInstance();
    classObject->setLibrary(this);
    classObject->setExpression(registry.internName(name));
    registry.addClass(classObject);
    classes.push_back(classObject);
    declarationOrder.push_back({classObject, nullptr});
}

void Library::declareClassGenerator(const juce::String& name, ClassGenerator* generator)
{
    generator->name = name;
    ClassRegistry::getInstance().addClassGenerator(generator);
    classGenerators.push_back(generator);
    declarationOrder.push_back({nullptr, generator});
}

void Library::undeclareClass(Class* classObject)
{
    const auto it = std::find(classes.begin(), classes.end(), classObject);
    if (it == classes.end())
        return;
    classes.erase(it);
    std::erase_if(declarationOrder, [classObject](const Declared& d) { return d.classObject == classObject; });
    if (ClassRegistry* registry = ClassRegistry::getInstanceIfExists())
        registry->removeClass(classObject);
    delete classObject;
}

void Library::undeclareClassGenerator(const juce::String& name)
{
    const auto it = std::find_if(classGenerators.begin(), classGenerators.end(),
                                 [&name](const ClassGenerator* g) { return g->name == name; });
    if (it == classGenerators.end())
        return;
    ClassGenerator* generator = *it;
    classGenerators.erase(it);
    std::erase_if(declarationOrder, [generator](const Declared& d) { return d.generator == generator; });
    if (ClassRegistry* registry = ClassRegistry::getInstanceIfExists())
        registry->removeClassGenerator(generator);
    delete generator;
}

void Library::initialize()
{
    for (size_t i = 0; i < classes.size(); ++i)
        classes[i]->initialize();
    for (size_t i = 0; i < subLibraries.size(); ++i)
        subLibraries[i]->initialize();
    initialized = true;
}

void Library::deinitialize()
{
    if (!initialized)
        return;
    for (auto it = subLibraries.rbegin(); it != subLibraries.rend(); ++it)
        (*it)->deinitialize();
    // In reverse declaration order, as the module comes down: the classes a
    // generator made go just before the class they are generated from.
    ClassRegistry* registry = ClassRegistry::getInstanceIfExists();
    for (auto it = declarationOrder.rbegin(); it != declarationOrder.rend(); ++it)
    {
        if (it->classObject != nullptr)
            it->classObject->deinitialize();
        else if (registry != nullptr)
            registry->deinitializeGeneratedClasses(it->generator);
    }
    initialized = false;
}

void Library::removeSubLibrary(const juce::String& name)
{
    removeSubLibrary(findSubLibrary(name));
}

void Library::removeSubLibrary(Library* library)
{
    const auto it = std::find(subLibraries.begin(), subLibraries.end(), library);
    if (library == nullptr || it == subLibraries.end())
        return;
    library->deinitialize();
    subLibraries.erase(it);
    delete library;
}

Library* Library::findSubLibrary(const juce::String& name) const
{
    for (auto* l : subLibraries)
        if (l->getName() == name)
            return l;
    return nullptr;
}

Library* Library::findLibraryByPath(const juce::String& path) const
{
    const int slash = path.indexOfChar('/');
    if (slash < 0)
        return findSubLibrary(path);
    Library* first = findSubLibrary(path.substring(0, slash));
    return first != nullptr ? first->findLibraryByPath(path.substring(slash + 1)) : nullptr;
}

juce::StringArray Library::getClassGeneratorNames() const
{
    juce::StringArray names;
    for (const auto* g : classGenerators)
        names.add(g->name);
    return names;
}

void Library::collectClasses(const Class* baseClass, bool concreteOnly, std::vector<Class*>& out) const
{
    for (auto* c : classes)
        if (c->inheritsFrom(baseClass) && !(concreteOnly && c->isAbstract()))
            out.push_back(c);
    for (auto* l : subLibraries)
        l->collectClasses(baseClass, concreteOnly, out);
}

void Library::releasePrototypes()
{
    for (auto* l : subLibraries)
        l->releasePrototypes();
    for (auto* c : classes)
        c->deletePrototype();
    if (ClassRegistry* registry = ClassRegistry::getInstanceIfExists())
        for (auto* g : classGenerators)
            registry->releaseGeneratedPrototypes(g);
}

void TopLevelLibrary::addSubLibrary(Library* library)
{
    Library::addSubLibrary(library);
    if (library != nullptr)
        library->initialize();
}

TopLevelLibrary& TopLevelLibrary::getInstance()
{
    const std::lock_guard<std::mutex> guard(topLevelLock);
    if (topLevel == nullptr)
        topLevel = new TopLevelLibrary();
    return *topLevel;
}

TopLevelLibrary* TopLevelLibrary::getInstanceIfExists()
{
    const std::lock_guard<std::mutex> guard(topLevelLock);
    return topLevel;
}

void shutdownCoreLibraries()
{
    if (Class* classClass = Class::getStaticClass())
        classClass->forgetOwnClass();
    MTNotificationCenter::deleteInstance();
    TopLevelLibrary* library = nullptr;
    {
        const std::lock_guard<std::mutex> guard(topLevelLock);
        library = topLevel;
        topLevel = nullptr;
    }
    if (library != nullptr)
    {
        library->releasePrototypes();
        library->deinitialize();
        delete library;
    }
    ClassRegistry::deleteInstance();
}
} // namespace qix

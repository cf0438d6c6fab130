#pragma once

#include <qix/core/Class.h>

#include <vector>

namespace qix
{
class ClassGenerator;

// The registry of one module: creates the module's class objects and class
// generators and declares them in the process-wide class registry. A module's
// constructor is the ordered list of its classes, one `declare<T>()` each
// (see ClassDeclaration.h); they are removed in exactly the reverse order.
class Library : public Object
{
public:
    Library() = default;
    ~Library() override;

    virtual juce::String getName() const = 0;
    virtual juce::String getLocalizedName(const juce::String& /*language*/) const { return {}; }
    virtual juce::String getCopyright() const;
    virtual void addSubLibrary(Library* library);

    juce::String toString() const override { return getName(); }
    juce::String getFriendlyName() const override { return getName(); }

    // Declares the class T (and the templates declared with it) under its declared name.
    template <class T>
    void declare()
    {
        declare<T>(T::createClassObject());
    }

    // The same, with a class object of a class of its own (derived from the
    // one QIX_CLASS makes: its base named otherwise, say).
    template <class T>
    void declare(Class* classObject)
    {
        const juce::String name = T::getClassExpression();
        declareClass(name, classObject);
        for (const auto& t : T::getClassDeclaration().templates)
            if (ClassGenerator* generator = detail::createGenerator<T>(t, name))
                declareClassGenerator(t.name, generator);
    }

    void declareClass(const juce::String& name, Class* classObject);
    void declareClassGenerator(const juce::String& name, ClassGenerator* generator);
    void undeclareClass(Class* classObject);
    void undeclareClassGenerator(const juce::String& name);

    void initialize();
    void deinitialize();
    bool isInitialized() const noexcept { return initialized; }

    void removeSubLibrary(const juce::String& name);
    void removeSubLibrary(Library* library);
    Library* findSubLibrary(const juce::String& name) const;
    Library* findLibraryByPath(const juce::String& path) const;
    int getNumSubLibraries() const noexcept { return static_cast<int>(subLibraries.size()); }
    Library* getSubLibrary(int index) const { return subLibraries[static_cast<size_t>(index)]; }

    const std::vector<Class*>& getClasses() const noexcept { return classes; }
    juce::StringArray getClassGeneratorNames() const;
    void collectClasses(const Class* baseClass, bool concreteOnly, std::vector<Class*>& out) const;
    void releasePrototypes();

protected:
    // Tears the module down; the destructors of derived libraries call it
    // while their own class objects still exist.
    void removeEverything();

private:
    std::vector<Library*> subLibraries;
    std::vector<Class*> classes;
    std::vector<ClassGenerator*> classGenerators;
    // Classes and generators in the order they were declared.
    struct Declared
    {
        Class* classObject = nullptr;
        ClassGenerator* generator = nullptr;
    };
    std::vector<Declared> declarationOrder;
    bool initialized = false;

    QIX_CLASS(Library, Object)
};

// The root of the library tree; at most one per process.
class TopLevelLibrary : public Library
{
public:
    juce::String getName() const override { return "<top-level>"; }
    void addSubLibrary(Library* library) override;

    static TopLevelLibrary& getInstance();
    static TopLevelLibrary* getInstanceIfExists();
};

// Start-up and shutdown of the object library. The start-up belongs to the
// runtime layer (qix/runtime/CoreLibrary.cpp), which installs its hooks and
// adds the library's own modules.
void initializeCoreLibraries();
void shutdownCoreLibraries();
} // namespace qix

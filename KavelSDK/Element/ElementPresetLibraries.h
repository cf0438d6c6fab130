#pragma once

#include <KavelSDK/Element/ElementPresets.h>
#include <KavelSDK/File/CompositeFile.h>

#include <qix/containers/NativeFile.h>
#include <qix/containers/ObjectMap.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectSelection.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/containers/StringVector.h>

#include <vector>

namespace kavel
{
class ElementPresetLibrary;

// A folder "<name>.presets" of the data tree: one file of the tree whose
// library is built and consulted once it is included.
class ElementPresetLibraryFile : public CompositeFile
{
public:
    ElementPresetLibraryFile();
    explicit ElementPresetLibraryFile(const juce::File& file);

    qix::Boolean includeInPresetLibraries;

    // Whether the file is the built-in library, "Bedrock/Presets/Default.presets".
    bool isDefaultLibrary() const;
    ElementPresetLibrary* getLibrary() const;
    void setLibrary(ElementPresetLibrary* library);

    juce::StringArray listChildNames() override { return {}; }
    File* createChild(const juce::String& /*name*/) override { return nullptr; }
    void declareCacheVariables(FileVariableDeclarator& declarator) override;
    void getInformation(qix::AttributedString& information) const override;
    void attachVariables() override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;

private:
    // Runtime only: the library built from the file.
    qix::WeakPointer<ElementPresetLibrary> library;

    QIX_CLASS(ElementPresetLibraryFile, CompositeFile, .members = {{QIX_MEMBER(includeInPresetLibraries)}})
};

// One folder of ".preset" files, one file per element class; a class's file
// is read the first time its presets are asked for.
class ElementPresetLibrary : public qix::Object
{
public:
    ElementPresetLibrary();
    explicit ElementPresetLibrary(const juce::File& folder);
    explicit ElementPresetLibrary(ElementPresetLibraryFile& libraryFile);

    qix::StringVector names;
    qix::NativeDirectory directory;
    qix::WeakPointer<ElementPresetLibraryFile> file;
    qix::Map<qix::ClassObject, ElementPresets> presets;

    // Runtime only: the folder's name without its extension.
    const juce::String& getName() const noexcept { return name; }
    juce::String toString() const override { return name; }
    juce::String getFriendlyName() const override;
    bool isEditable() const;

    void listPresetFiles();
    void refreshNames();
    bool hasPresetsFor(const qix::Class* elementClass);
    ElementPresets* getPresets(qix::ExecutionContext& context, qix::Class* elementClass);
    ElementPresets* getOrCreatePresets(qix::Class* elementClass);
    ElementPresets* loadPresetsForClass(qix::ExecutionContext& context, const qix::Class* elementClass);
    ElementPresets* loadPresetsFile(qix::ExecutionContext& context, const juce::String& fileName);
    void loadAll(qix::ExecutionContext& context);
    void savePresets(ElementPresets& classPresets, bool refresh);
    void saveAll();
    void removePresets(qix::Class* elementClass);
    void addPresets(ElementPresets* added);
    void collectPresets(qix::ExecutionContext& context, qix::Class* elementClass, std::vector<qix::Preset*>& out);
    void collectPresetNames(qix::ExecutionContext& context, qix::Class* elementClass, juce::StringArray& out);

    void variableChanged(qix::Object* variable, qix::Object* origin) override;

private:
    juce::String name;

    ElementPresets* findLoaded(const qix::Class* elementClass) const;
    void enter(ElementPresets* classPresets, bool notify);

    QIX_CLASS(ElementPresetLibrary, Object,
              .members = {{QIX_MEMBER(names)}, {QIX_MEMBER(directory)}, {QIX_MEMBER(file)}, {QIX_MEMBER(presets)}})
};

// Every preset library: the user's own and one per included library file,
// the built-in one first. It is a variable of the "userinterface" service and
// is used on that service's thread only.
class ElementPresetLibraries : public qix::Object
{
public:
    ElementPresetLibrary userLibrary;
    qix::OwnedVector<ElementPresetLibrary> libraries;
    qix::Selection<ElementPresetLibraryFile> libraryFiles;

    void refreshLibraries();
    // The user library for "user", else the first library of the name.
    ElementPresetLibrary* findLibrary(const juce::String& libraryName);
    void loadAll();
    void saveAll();
    // Searches `libraries` only, in order.
    void findPresetsContaining(const juce::String& text, std::vector<qix::Preset*>& out);
    void findPresetsContainingForClass(const juce::String& text, const qix::Class* elementClass,
                                       std::vector<qix::Preset*>& out);

    void variableChanged(qix::Object* variable, qix::Object* origin) override;

private:
    QIX_CLASS(ElementPresetLibraries, Object,
              .members = {{QIX_MEMBER(userLibrary)}, {QIX_MEMBER(libraries)}, {QIX_MEMBER(libraryFiles)}})
};

// The libraries of the "userinterface" service when the calling thread is
// that service's; none elsewhere.
ElementPresetLibraries* findElementPresetLibraries();
bool isUserInterfaceThread();
// "user-presets" in the user data directory while the "userinterface"
// service runs; empty otherwise.
juce::File getUserPresetsDirectory();
// For each library with presets for the class (the user library last): an
// empty text, the library's name, then its preset names.
void listPresetLibraryEntries(qix::Class* elementClass, juce::StringArray& entries);
bool hasElementPresets(const qix::Class* elementClass);
} // namespace kavel

#include <KavelSDK/Element/ElementPresetLibraries.h>

#include <KavelSDK/File/FileFormat.h>
#include <KavelSDK/Program/KavelProgram.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/ObjectExporter.h>
#include <qix/runtime/Program.h>
#include <qix/runtime/Service.h>
#include <qix/state/NativeFolder.h>
#include <qix/values/AttributedString.h>

#include <juce_graphics/juce_graphics.h>

namespace kavel
{
namespace
{
constexpr const char* userInterfaceServiceName = "userinterface";
constexpr const char* presetExtension = ".preset";
constexpr const char* defaultLibraryPath = "Bedrock/Presets/Default.presets";

qix::Service* findUserInterfaceService()
{
    qix::Program* program = qix::getProgram();
    return program != nullptr ? program->getServiceByName(userInterfaceServiceName) : nullptr;
}

juce::String presetFileNameOf(const qix::Class& elementClass)
{
    return elementClass.getName() + presetExtension;
}

// The file of that name directly in the library's folder. A name that is no
// one file name there (a path, "..", empty) names none, and is reported: the
// names come from class names and callers, which may hold any text.
juce::File presetFileIn(qix::ExecutionContext& context, const juce::File& folder, const juce::String& fileName)
{
    const juce::File file = qix::getChildNamed(folder, fileName);
    if (file == juce::File())
        context.error("The preset file name \"" + fileName + "\" names no file of the library "
                      + folder.getFullPathName());
    return file;
}

// The "*.preset" files directly in the folder, in listing order.
juce::Array<juce::File> listPresetFilesIn(const juce::File& folder)
{
    if (!folder.isDirectory())
        return {};
    return folder.findChildFiles(juce::File::findFiles, false, juce::String("*") + presetExtension);
}
} // namespace

ElementPresetLibraries* findElementPresetLibraries()
{
    qix::Service* service = findUserInterfaceService();
    if (service == nullptr || service != qix::getCurrentService())
        return nullptr;
    const int count = service->getNumVariables();
    for (int i = 0; i < count; ++i)
        if (auto* libraries = qix::Object::castTo<ElementPresetLibraries>(service->getVariable(i)))
            return libraries;
    return nullptr;
}

bool isUserInterfaceThread()
{
    qix::Service* service = findUserInterfaceService();
    return service != nullptr && service == qix::getCurrentService();
}

juce::File getUserPresetsDirectory()
{
    qix::Service* service = findUserInterfaceService();
    auto* program = dynamic_cast<KavelProgram*>(qix::getProgram());
    if (service == nullptr || !service->isRunning() || program == nullptr)
        return {};
    return program->getUserDataDirectory().getChildFile("user-presets");
}

void listPresetLibraryEntries(qix::Class* elementClass, juce::StringArray& entries)
{
    ElementPresetLibraries* libraries = findElementPresetLibraries();
    if (libraries == nullptr)
        return;
    qix::ExecutionContext& context = qix::getCurrentExecutionContext();
    const auto addLibrary = [&](ElementPresetLibrary& library, const juce::String& title) {
        if (!library.hasPresetsFor(elementClass))
            return;
        entries.add({});
        entries.add(title);
        library.collectPresetNames(context, elementClass, entries);
    };
    for (int i = 0; i < libraries->libraries.size(); ++i)
        addLibrary(*libraries->libraries.getElement(i), libraries->libraries.getElement(i)->getName());
    addLibrary(libraries->userLibrary, "User Presets");
}

bool hasElementPresets(const qix::Class* elementClass)
{
    ElementPresetLibraries* libraries = findElementPresetLibraries();
    if (libraries == nullptr)
        return false;
    if (libraries->userLibrary.hasPresetsFor(elementClass))
        return true;
    for (int i = 0; i < libraries->libraries.size(); ++i)
        if (libraries->libraries.getElement(i)->hasPresetsFor(elementClass))
            return true;
    return false;
}

// --- a library file of the data tree -----------------------------------------------------------

ElementPresetLibraryFile::ElementPresetLibraryFile() : includeInPresetLibraries(false)
{
}

ElementPresetLibraryFile::ElementPresetLibraryFile(const juce::File& file)
    : CompositeFile(file), includeInPresetLibraries(false)
{
}

bool ElementPresetLibraryFile::isDefaultLibrary() const
{
    return getPath() == defaultLibraryPath;
}

ElementPresetLibrary* ElementPresetLibraryFile::getLibrary() const
{
    return castTo<ElementPresetLibrary>(library.get());
}

void ElementPresetLibraryFile::setLibrary(ElementPresetLibrary* built)
{
    library.set(built, true);
}

void ElementPresetLibraryFile::declareCacheVariables(FileVariableDeclarator& declarator)
{
    CompositeFile::declareCacheVariables(declarator);
    declarator.declare(includeInPresetLibraries);
}

void ElementPresetLibraryFile::getInformation(qix::AttributedString& information) const
{
    CompositeFile::getInformation(information);
    juce::AttributedString text = information.getValue();
    text.append("Number of presets in library: ", juce::Font(12.0f, juce::Font::bold));
    text.append(juce::String(listPresetFilesIn(nativeFile.getValue()).size()) + "\n", juce::Font(12.0f));
    information.setValue(text, true);
}

void ElementPresetLibraryFile::attachVariables()
{
    CompositeFile::attachVariables();
    if (isDefaultLibrary())
        includeInPresetLibraries.setValue(true, true);
    if (!includeInPresetLibraries.getValue())
        return;
    if (ElementPresetLibraries* libraries = findElementPresetLibraries())
        libraries->libraryFiles.add(this, true, true);
}

void ElementPresetLibraryFile::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &includeInPresetLibraries && isAttached() && isUserInterfaceThread())
        if (ElementPresetLibraries* libraries = findElementPresetLibraries())
        {
            if (includeInPresetLibraries.getValue())
                libraries->libraryFiles.add(this, true, true);
            else
                libraries->libraryFiles.remove(this, true);
        }
    CompositeFile::variableChanged(variable, origin);
}

bool ElementPresetLibraryFile::declareVariableDependencies(const qix::Object* variable,
                                                           qix::VariableDependenciesDeclarator& declarator) const
{
    if (variable == &includeInPresetLibraries)
        return !isDefaultLibrary();
    return CompositeFile::declareVariableDependencies(variable, declarator);
}

// --- one library --------------------------------------------------------------------------------

ElementPresetLibrary::ElementPresetLibrary()
{
    if (ElementPresets::getStaticClass() != nullptr)
        if (qix::Class* mapClass = qix::findClass(decltype(presets)::getClassExpression()))
            presets.setClass(mapClass);
    presets.setFlag(PropagateChildrenChanges);
}

ElementPresetLibrary::ElementPresetLibrary(const juce::File& folder) : ElementPresetLibrary()
{
    directory.setValue(folder, true);
    name = folder.getFileNameWithoutExtension();
}

ElementPresetLibrary::ElementPresetLibrary(ElementPresetLibraryFile& libraryFile) : ElementPresetLibrary()
{
    directory.setValue(libraryFile.nativeFile.getValue(), true);
    name = libraryFile.nativeFile.getValue().getFileNameWithoutExtension();
    file.set(&libraryFile, true);
    libraryFile.setLibrary(this);
}

juce::String ElementPresetLibrary::getFriendlyName() const
{
    if (const File* own = castTo<File>(file.get()))
        return own->getFriendlyName();
    return "User Presets";
}

bool ElementPresetLibrary::isEditable() const
{
    const File* own = castTo<File>(file.get());
    return own == nullptr || own->editable.getValue() != qix::ActivationState::inactive;
}

void ElementPresetLibrary::listPresetFiles()
{
    if (names.size() != 0)
        return;
    names.clear(false);
    for (const juce::File& found : listPresetFilesIn(directory.getValue()))
    {
        auto* entry = new qix::StringObject();
        entry->setValue(found.getFileNameWithoutExtension(), false);
        names.append(entry, false);
    }
    names.changed();
}

void ElementPresetLibrary::refreshNames()
{
    names.clear(true);
    listPresetFiles();
}

bool ElementPresetLibrary::hasPresetsFor(const qix::Class* elementClass)
{
    if (elementClass == nullptr)
        return false;
    listPresetFiles();
    const juce::String className = elementClass->getName();
    for (int i = 0; i < names.size(); ++i)
        if (names.getElement(i)->getValue() == className)
            return true;
    return false;
}

ElementPresets* ElementPresetLibrary::findLoaded(const qix::Class* elementClass) const
{
    qix::ClassObject key;
    key.set(const_cast<qix::Class*>(elementClass), false);
    return castTo<ElementPresets>(presets.find(&key));
}

void ElementPresetLibrary::enter(ElementPresets* classPresets, bool notify)
{
    auto* key = new qix::ClassObject();
    key->enableReferenceCounting();
    key->set(classPresets->elementClass.get(), false);
    presets.set(key, classPresets, notify);
}

ElementPresets* ElementPresetLibrary::getPresets(qix::ExecutionContext& context, qix::Class* elementClass)
{
    if (elementClass == nullptr)
        return nullptr;
    if (ElementPresets* loaded = findLoaded(elementClass))
        return loaded;
    if (!hasPresetsFor(elementClass))
        return nullptr;
    ElementPresets* read = loadPresetsForClass(context, elementClass);
    if (read == nullptr)
        return nullptr;
    // Filed under the name it was found by, whatever class it records.
    auto* key = new qix::ClassObject();
    key->enableReferenceCounting();
    key->set(elementClass, false);
    presets.set(key, read, true);
    return read;
}

ElementPresets* ElementPresetLibrary::getOrCreatePresets(qix::Class* elementClass)
{
    if (ElementPresets* found = getPresets(qix::getCurrentExecutionContext(), elementClass))
        return found;
    if (elementClass == nullptr)
        return nullptr;
    auto* made = new ElementPresets(elementClass);
    made->enableReferenceCounting();
    enter(made, true);
    return made;
}

ElementPresets* ElementPresetLibrary::loadPresetsForClass(qix::ExecutionContext& context,
                                                          const qix::Class* elementClass)
{
    return elementClass != nullptr ? loadPresetsFile(context, presetFileNameOf(*elementClass)) : nullptr;
}

ElementPresets* ElementPresetLibrary::loadPresetsFile(qix::ExecutionContext& context, const juce::String& fileName)
{
    if (directory.getValue() == juce::File())
        return nullptr;
    const juce::File stored = presetFileIn(context, directory.getValue(), fileName);
    if (!stored.existsAsFile())
        return nullptr;
    qix::Ref<ElementPresets> read(new ElementPresets());
    read->enableReferenceCounting();
    if (!read->loadFromFile(context, stored))
        return nullptr;
    // Handed over unowned, as made objects are: whoever enters it owns it.
    ElementPresets* made = read.detachWithoutRelease();
    made->release(false);
    return made;
}

void ElementPresetLibrary::loadAll(qix::ExecutionContext& context)
{
    if (names.size() != 0 && static_cast<int>(presets.getNumElements()) == names.size())
        return;
    listPresetFiles();
    presets.clear(false);
    for (int i = 0; i < names.size(); ++i)
    {
        ElementPresets* read = loadPresetsFile(context, names.getElement(i)->getValue() + presetExtension);
        if (read == nullptr)
            continue;
        if (read->elementClass.get() == nullptr)
        {
            qix::Ref<ElementPresets> dropped(read);
            continue;
        }
        enter(read, false);
    }
    presets.changed();
}

void ElementPresetLibrary::savePresets(ElementPresets& classPresets, bool refresh)
{
    if (!isEditable())
        return;
    const juce::File folder = directory.getValue();
    if (folder == juce::File())
        return;
    if (!folder.isDirectory() && !folder.createDirectory())
    {
        qix::getCurrentExecutionContext().error("Could not create directory " + folder.getFullPathName());
        return;
    }
    const qix::Class* elementClass = classPresets.elementClass.get();
    if (elementClass == nullptr)
        return;
    qix::ExecutionContext& context = qix::getCurrentExecutionContext();
    const juce::File stored = presetFileIn(context, folder, presetFileNameOf(*elementClass));
    if (stored == juce::File())
        return;
    if (const qix::StatePtr state =
            qix::exportObjectToState(classPresets, qix::ExportSkipDefaults | qix::ExportNoUids | qix::ExportComplete))
        state->saveToFile(context, stored);
    if (refresh)
        refreshNames();
}

void ElementPresetLibrary::saveAll()
{
    std::vector<ElementPresets*> loaded;
    for (const auto& [key, value] : presets.getEntries())
        if (auto* classPresets = castTo<ElementPresets>(value))
            loaded.push_back(classPresets);
    for (ElementPresets* classPresets : loaded)
        savePresets(*classPresets, false);
    refreshNames();
}

void ElementPresetLibrary::removePresets(qix::Class* elementClass)
{
    if (elementClass == nullptr)
        return;
    qix::ClassObject key;
    key.set(elementClass, false);
    presets.remove(&key, true);
    if (directory.getValue() != juce::File())
        if (const juce::File stored =
                presetFileIn(qix::getCurrentExecutionContext(), directory.getValue(), presetFileNameOf(*elementClass));
            stored.existsAsFile())
            stored.deleteFile();
    refreshNames();
}

void ElementPresetLibrary::addPresets(ElementPresets* added)
{
    if (added == nullptr || added->elementClass.get() == nullptr)
        return;
    const qix::Ref<ElementPresets> keep(added);
    if (ElementPresets* existing = getPresets(qix::getCurrentExecutionContext(), added->elementClass.get()))
    {
        std::vector<qix::Object*> moved = added->presets.getElements();
        for (qix::Object* preset : moved)
            existing->presets.append(static_cast<qix::Preset*>(preset->clone()), true);
        return;
    }
    enter(added, true);
}

void ElementPresetLibrary::collectPresets(qix::ExecutionContext& context, qix::Class* elementClass,
                                          std::vector<qix::Preset*>& out)
{
    if (ElementPresets* classPresets = getPresets(context, elementClass))
        classPresets->collectPresets(out);
}

void ElementPresetLibrary::collectPresetNames(qix::ExecutionContext& context, qix::Class* elementClass,
                                              juce::StringArray& out)
{
    std::vector<qix::Preset*> found;
    collectPresets(context, elementClass, found);
    for (const qix::Preset* preset : found)
        if (preset != nullptr)
            out.add(preset->getName());
}

void ElementPresetLibrary::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &presets && castTo<qix::ObjectOwnedVector>(origin) != nullptr)
        saveAll();
    else if (variable == &file)
    {
        if (auto* own = castTo<ElementPresetLibraryFile>(file.get()))
            own->setLibrary(this);
    }
    else if (variable == &directory)
        name = directory.getValue().getFileNameWithoutExtension();
    qix::Object::variableChanged(variable, origin);
}

// --- every library ------------------------------------------------------------------------------

void ElementPresetLibraries::refreshLibraries()
{
    const juce::File userFolder = userLibrary.directory.getValue();
    if (userFolder == juce::File() || !userFolder.isDirectory())
        userLibrary.directory.setValue(getUserPresetsDirectory(), true);
    libraries.clear(false);
    libraryFiles.update();
    const juce::String userPath = userLibrary.directory.getValue().getFullPathName();
    for (int i = 0; i < libraryFiles.size(); ++i)
    {
        ElementPresetLibraryFile* libraryFile = libraryFiles.getElement(i);
        if (libraryFile == nullptr)
            continue;
        // The user library's own folder is consulted as the user library only.
        if (userPath.isNotEmpty() && libraryFile->nativeFile.getValue().getFullPathName().equalsIgnoreCase(userPath))
            continue;
        auto* library = new ElementPresetLibrary(*libraryFile);
        library->enableReferenceCounting();
        library->listPresetFiles();
        libraries.append(library, false);
    }
    libraries.changed();
}

ElementPresetLibrary* ElementPresetLibraries::findLibrary(const juce::String& libraryName)
{
    if (libraryName == "user")
        return &userLibrary;
    for (int i = 0; i < libraries.size(); ++i)
        if (libraries.getElement(i)->getName() == libraryName)
            return libraries.getElement(i);
    return nullptr;
}

void ElementPresetLibraries::loadAll()
{
    qix::ExecutionContext& context = qix::getCurrentExecutionContext();
    for (int i = 0; i < libraries.size(); ++i)
        libraries.getElement(i)->loadAll(context);
}

void ElementPresetLibraries::saveAll()
{
    userLibrary.saveAll();
    for (int i = 0; i < libraries.size(); ++i)
        libraries.getElement(i)->saveAll();
}

void ElementPresetLibraries::findPresetsContaining(const juce::String& text, std::vector<qix::Preset*>& out)
{
    findPresetsContainingForClass(text, nullptr, out);
}

void ElementPresetLibraries::findPresetsContainingForClass(const juce::String& text, const qix::Class* elementClass,
                                                           std::vector<qix::Preset*>& out)
{
    for (int i = 0; i < libraries.size(); ++i)
        for (const auto& [key, value] : libraries.getElement(i)->presets.getEntries())
        {
            auto* classPresets = castTo<ElementPresets>(value);
            if (classPresets == nullptr)
                continue;
            if (elementClass != nullptr
                && (classPresets->elementClass.get() == nullptr
                    || !classPresets->elementClass.get()->inheritsFrom(elementClass)))
                continue;
            std::vector<qix::Preset*> all;
            classPresets->collectPresets(all);
            for (qix::Preset* preset : all)
                if (preset != nullptr && preset->getName().contains(text))
                    out.push_back(preset);
        }
}

void ElementPresetLibraries::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &libraryFiles && (origin == nullptr || origin == &libraryFiles))
        refreshLibraries();
    else if (variable == &libraries && !hasFlag(BeingAssigned))
    {
        // The move below is itself a change of `libraries`: the flag keeps
        // it from coming back here.
        setFlag(BeingAssigned, true);
        for (int i = 0; i < libraries.size(); ++i)
        {
            ElementPresetLibrary* library = libraries.getElement(i);
            auto* libraryFile = castTo<ElementPresetLibraryFile>(library->file.get());
            if (libraryFile == nullptr || !libraryFile->isDefaultLibrary())
                continue;
            if (i > 0)
                libraries.move(i, 0, true);
            break;
        }
        setFlag(BeingAssigned, false);
    }
    qix::Object::variableChanged(variable, origin);
}
} // namespace kavel

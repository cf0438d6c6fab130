#include <KavelSDK/File/DataRootDirectory.h>

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/RenderingEngineTasks.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/FileFormat.h>

#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/DataTreePaths.h>
#include <KavelSDK/Program/PluginLibrary.h>

#include <qix/core/ExecutionContext.h>
#include <qix/state/NativeFolder.h>
#include <qix/runtime/Service.h>
#include <qix/state/ObjectSpace.h>
#include <qix/state/TransactionBuilder.h>

namespace kavel
{
namespace
{
juce::String withForwardSlashes(const juce::String& path)
{
    return path.replaceCharacter('\\', '/');
}

// Whether the object is the ancestor or lies below it in the owner tree.
bool isOrIsOwnedBy(const qix::Object* object, const qix::Object* ancestor)
{
    for (const qix::Object* o = object; o != nullptr; o = o->getOwner())
        if (o == ancestor)
            return true;
    return false;
}

// The nearest owner of the object that is a composite file.
CompositeFile* getEnclosingCompositeOf(const qix::Object* object)
{
    for (const qix::Object* o = object != nullptr ? object->getOwner() : nullptr; o != nullptr; o = o->getOwner())
        if (auto* composite = dynamic_cast<const CompositeFile*>(o))
            return const_cast<CompositeFile*>(composite);
    return nullptr;
}

bool inheritsFromNamedClass(const qix::Object* object, const char* className)
{
    if (object == nullptr)
        return false;
    const qix::Class* named = qix::findClass(className);
    const qix::Class* objectClass = object->getClass();
    return named != nullptr && objectClass != nullptr && objectClass->inheritsFrom(named);
}
} // namespace

// --- construction --------------------------------------------------------------------------------------------

DataRootDirectory::DataRootDirectory() = default;

DataRootDirectory::DataRootDirectory(const DataServiceConfiguration& startConfiguration) : DataRootDirectory()
{
    // The copy arrives before the media directories follow the configuration.
    startConfiguration.copyTo(configuration);

    mediaDirectories.directories.set(&configuration.mediaDirectories, true);
    configuration.mediaDirectories.setFlag(PropagateChildrenChanges);
    updateReadOnlyMediaDirectories();
    mediaDirectories.synchronize();

    // The plug-ins loaded from shared objects list their creatable classes;
    // the built-in registries list none.
    plugins.name.setValue("Plugins", true);
    listLoadedPlugins();
    followingConfiguration = true;
}

void DataRootDirectory::listLoadedPlugins()
{
    const qix::TopLevelLibrary& topLevel = qix::TopLevelLibrary::getInstance();
    for (int i = 0; i < topLevel.getNumSubLibraries(); ++i)
    {
        const auto* wrapper = dynamic_cast<const DynamicallyLinkedPluginLibrary*>(topLevel.getSubLibrary(i));
        if (wrapper == nullptr || wrapper->getNumSubLibraries() != 1)
            continue;
        auto* listing = new LibraryFile(wrapper->getFile());
        listing->fillFromLibrary(*wrapper->getSubLibrary(0));
        if (listing->getNumChildren() >= 1)
            plugins.libraries.append(listing, true);
        else
            delete listing;
    }
}

DataRootDirectory::~DataRootDirectory()
{
    // The selections let go of their files before the trees holding them go.
    filesToPreview.clear(false);
    previewedFiles.clear(false);
}

DataRootDirectory* DataRootDirectory::find(const qix::Object* object)
{
    return dynamic_cast<DataRootDirectory*>(findDataRootDirectory(object));
}

// --- paths -------------------------------------------------------------------------------------------------------

File* DataRootDirectory::findFile(const juce::String& path, const qix::Object* start)
{
    if (isNativePath(path))
    {
        // A path written on another system names nothing here: never a file
        // taken relative to the working directory.
        const juce::File native = toNativeFile(path);
        return native.getFullPathName().isNotEmpty() ? findFileByNativeFile(native) : nullptr;
    }
    for (File* current = getEnclosingFileOf(start); current != nullptr; current = getEnclosingCompositeOf(current))
        if (File* found = File::findChildByPath(current, path))
            return found;
    return File::findChildByPath(&mediaDirectories, path);
}

File* DataRootDirectory::findFileByNativeFile(const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return nullptr;
    const juce::File native = normaliseNativeFile(file);
    for (int i = 0; i < mediaDirectories.getNumChildren(); ++i)
    {
        auto* media = dynamic_cast<MediaDirectory*>(mediaDirectories.getChild(i));
        if (media == nullptr)
            continue;
        const juce::File directory = normaliseNativeFile(media->nativeFile.getValue());
        if (!isStrictlyInside(native, directory))
            continue;
        // The first media directory that holds the file answers, even with none.
        return File::findChildByPath(media, withForwardSlashes(native.getRelativePathFrom(directory)));
    }
    if (!qix::nativeExists(native))
        return nullptr;
    const juce::File folder = native.getParentDirectory();
    const juce::String name = native.getFileName();
    if (isDataServiceThread())
    {
        ExternalFilesDirectory* directory = externalFiles.getOrCreateDirectory(folder);
        return directory != nullptr ? directory->getOrCreateFile(name) : nullptr;
    }
    // Other threads only look.
    const ExternalFilesDirectory* directory = externalFiles.findDirectory(folder);
    return directory != nullptr ? directory->findChild(name) : nullptr;
}

juce::String DataRootDirectory::getRelativePath(const File& file, const qix::Object* object) const
{
    for (const File* current = getEnclosingFileOf(object); current != nullptr;
         current = getEnclosingCompositeOf(current))
    {
        // A file is stored relative to a directory that holds it; the
        // directory itself by its name in the one above.
        if (current == &file || !isOrIsOwnedBy(&file, current))
            continue;
        const juce::File directory = normaliseNativeFile(current->nativeFile.getValue());
        if (directory.getFullPathName().isEmpty() || !isDirectory(directory))
            continue;
        const juce::File native = normaliseNativeFile(file.nativeFile.getValue());
        if (!isStrictlyInside(native, directory))
            continue;
        return withForwardSlashes(native.getRelativePathFrom(directory));
    }
    return file.getPath();
}

juce::String DataRootDirectory::getRelativePathOfNativeFile(const juce::File& native, const qix::Object* object)
{
    for (const File* current = getEnclosingFileOf(object); current != nullptr;
         current = getEnclosingCompositeOf(current))
    {
        const juce::File directory = normaliseNativeFile(current->nativeFile.getValue());
        if (directory.getFullPathName().isEmpty() || !isDirectory(directory) || !isStrictlyInside(native, directory))
            continue;
        return withForwardSlashes(normaliseNativeFile(native).getRelativePathFrom(directory));
    }
    if (const File* found = findFileByNativeFile(native))
        return found->getPath();
    return native.getFullPathName();
}

juce::File DataRootDirectory::resolveNativeFileAndParent(qix::ExecutionContext& context, const juce::String& path,
                                                         const juce::String& extension, CompositeFile*& parent)
{
    parent = nullptr;
    juce::String full = path;
    if (extension.isNotEmpty() && !full.endsWith("." + extension))
        full += "." + extension;

    if (isNativePath(full))
    {
        const juce::File native = toNativeFile(full);
        if (native.getFullPathName().isEmpty())
            return {};
        const juce::File folder = native.getParentDirectory();
        File* found = mediaDirectories.findFileByNativeFile(folder);
        const bool onDataThread = isDataServiceThread();
        if (found == nullptr && onDataThread)
            found = externalFiles.getOrCreateDirectory(folder);
        if (auto* composite = dynamic_cast<CompositeFile*>(found))
        {
            parent = composite;
            return native;
        }
        if (!onDataThread)
            return native;
        context.error(folder.getFullPathName() + " is not a composite file");
        return {};
    }

    juce::StringArray parts;
    parts.addTokens(full, "\\/", "");
    File* current = &mediaDirectories;
    for (int i = 0; i + 1 < parts.size(); ++i)
    {
        current->checkIsUpToDate();
        File* child = current->findChild(parts[i]);
        if (child == nullptr)
        {
            context.error("Could not find " + parts[i] + " in " + current->getPath());
            return {};
        }
        if (dynamic_cast<CompositeFile*>(child) == nullptr)
        {
            context.error(child->getPath() + " is not a composite file");
            return {};
        }
        current = child;
    }
    parent = dynamic_cast<CompositeFile*>(current);
    return parts.isEmpty() ? juce::File() : current->getNativeChildFile(parts[parts.size() - 1]);
}

juce::File DataRootDirectory::resolveNativeFile(const juce::String& path)
{
    CompositeFile* parent = nullptr;
    return resolveNativeFileAndParent(qix::getCurrentExecutionContext(), path, {}, parent);
}

juce::File DataRootDirectory::getDefaultMediaDirectory() const
{
    const int count = configuration.mediaDirectories.size();
    if (const MediaDirectoryConfiguration* last =
            count > 0 ? configuration.mediaDirectories.getElement(count - 1) : nullptr)
        return last->directory.getValue();
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory);
}

// --- configuration -----------------------------------------------------------------------------------------------

void DataRootDirectory::updateReadOnlyMediaDirectories()
{
    // Every drive counts as local here: a folder for installed programs is
    // never written to, wherever it lies.
    for (int i = 0; i < configuration.mediaDirectories.size(); ++i)
        if (MediaDirectoryConfiguration* media = configuration.mediaDirectories.getElement(i);
            media != nullptr && !media->readOnly.getValue() && !isOutsideProgramFiles(media->directory.getValue()))
            media->readOnly.setValue(true, true);
}

// --- previews --------------------------------------------------------------------------------------------------------

void DataRootDirectory::addFileToPreview(File* file)
{
    if (file == nullptr)
        return;
    bool removed = false;
    for (int i = 0; i < filesToPreview.size();)
    {
        filesToPreview.update();
        File* entry = filesToPreview.getElement(i);
        if (entry != nullptr && previewedFiles.contains(entry))
        {
            filesToPreview.removeAt(i, false);
            previewedFiles.remove(entry, true);
            removed = true;
            continue;
        }
        if (entry == file)
        {
            if (removed)
                filesToPreview.changed();
            return;
        }
        ++i;
    }
    if (previewedFiles.contains(file))
        previewedFiles.remove(file, true);
    filesToPreview.add(file, false, false);
    filesToPreview.changed();
}

void DataRootDirectory::removePreviewedFiles()
{
    const int before = filesToPreview.size();
    for (int i = filesToPreview.size() - 1; i >= 0; --i)
        if (previewedFiles.contains(filesToPreview.getElement(i)))
            filesToPreview.removeAt(i, false);
    if (filesToPreview.size() != before)
        filesToPreview.changed();
}

// --- current project and documents ------------------------------------------------------------------------------

File* DataRootDirectory::getCurrentProjectFile()
{
    return currentProjectFile.getTarget(true);
}

qix::Object* DataRootDirectory::getCurrentProject()
{
    return currentProjectFile.getDocumentContent();
}

void DataRootDirectory::setCurrentProjectFile(File* file)
{
    currentProjectFile.setFile(file);
}

void DataRootDirectory::addUnsavedDocument(Document* document)
{
    if (document == nullptr)
        return;
    const qix::ScopedVolatileTransaction transaction(&unsavedDocuments);
    unsavedDocuments.append(document, true);
}

void DataRootDirectory::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (origin == &currentProjectFile.file)
    {
        if (isRenderingServiceThread())
        {
            showCurrentProject();
            return;
        }
        if (!isDataServiceThread())
            return;
        currentProjectFile.updateFileUser();
        if (const File* project = currentProjectFile.getTarget(false);
            project != nullptr && !project->isContentLoaded())
        {
            qix::getCurrentExecutionContext().error("Could not load current project "
                                                    + currentProjectFile.path.getValue()
                                                    + " => Resetting current project");
            currentProjectFile.clear();
        }
        return;
    }
    if (variable == &configuration && followingConfiguration && isOrIsOwnedBy(origin, &configuration.mediaDirectories)
        && isDataServiceThread())
    {
        updateReadOnlyMediaDirectories();
        mediaDirectories.synchronize();
        return;
    }
    if (!isRenderingServiceThread())
        return;
    if (variable == &filesToPreview || variable == &previewedFiles)
        resumeFilePreviews();
    // The mirror may name the project's document before its copy is here:
    // the reference then finds it only once it came, without a change of its
    // own, so the copy is shown when the tree that brings it changes.
    if (currentProjectFile.file.get() != currentProjectFile.getGraphicsUserDocument())
        showCurrentProject();
}

void DataRootDirectory::showCurrentProject()
{
    // The rendering side, which mirrors this root, shows the project: its
    // document has a graphics user and its content is active.
    currentProjectFile.updateGraphicsUser();
    if (auto* project = dynamic_cast<Element*>(getFileContent(currentProjectFile.getTarget(false), false)))
        project->setActivation(qix::ActivationState::active);
}

void DataRootDirectory::resumeFilePreviews()
{
    Engine* engine = findEngine(this);
    if (engine == nullptr)
        return;
    for (int i = 0; i < engine->tasks.tasks.size(); ++i)
        if (auto* previews = dynamic_cast<ComputeFilePreviewsTask*>(engine->tasks.tasks.getElement(i)))
        {
            const qix::ScopedVolatileTransaction transaction(&previews->paused);
            previews->paused.setValue(false, true);
            return;
        }
}

// --- content ----------------------------------------------------------------------------------------------------------

qix::Object* getFileContent(qix::Object* file, bool load)
{
    if (file == nullptr)
        return nullptr;
    if (inheritsFromNamedClass(file, documentClassName))
        return getDataRootPart(file, "content");
    auto* dataFile = dynamic_cast<DataFile*>(file);
    if (dataFile == nullptr)
        return nullptr;
    qix::Object* content = nullptr;
    if (isDataServiceThread())
    {
        dataFile->withContent([&content](qix::Object* c) { content = c; });
        return content;
    }
    DataService* data = findDataService();
    if (data == nullptr)
        return nullptr;
    auto* own = dynamic_cast<DataFile*>(data->dataSpace.findObject(file->getUid()));
    if (own == nullptr || (load && !own->loadContent()))
        return nullptr;
    own->withContent([&content](qix::Object* c) { content = c; });
    return content;
}
} // namespace kavel

#include <KavelSDK/Program/PluginLibrary.h>

#include <qix/core/ExecutionContext.h>
#include <qix/state/NativeFolder.h>

#include <platform/FileKind.h>
#include <platform/SharedObject.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace kavel
{
// --- DynamicallyLinkedPluginLibrary ----------------------------------------------------------------------------------

DynamicallyLinkedPluginLibrary::~DynamicallyLinkedPluginLibrary()
{
    // The plug-in's classes and objects run code of the shared object: they
    // go while it is still open.
    unload();
}

PluginLibrary* DynamicallyLinkedPluginLibrary::getPluginLibrary() const
{
    if (pluginLibrary == nullptr || getNumSubLibraries() != 1 || getSubLibrary(0) != pluginLibrary)
        return nullptr;
    return pluginLibrary;
}

void DynamicallyLinkedPluginLibrary::initializeGraphics(graphics::GraphicsContext* context)
{
    if (PluginLibrary* plugin = getPluginLibrary())
        plugin->initializeGraphics(context);
}

void DynamicallyLinkedPluginLibrary::deinitializeGraphics(graphics::GraphicsContext* context)
{
    if (PluginLibrary* plugin = getPluginLibrary())
        plugin->deinitializeGraphics(context);
}

bool DynamicallyLinkedPluginLibrary::load(const juce::File& sharedObjectFile, juce::String& message)
{
    // A wrapper holds one shared object at a time.
    unload();
    file = sharedObjectFile;
    const juce::String path = file.getFullPathName();

    const platform::SharedObjectOpening opening = platform::openTrustedSharedObject(qix::getNativePath(file));
    if (!opening.refusal.empty())
    {
        message = "Refused to load " + path + ": " + juce::String(opening.refusal);
        return false;
    }
    if (opening.handle == nullptr)
    {
        if (!opening.loaderError.empty())
            qix::getCurrentExecutionContext().information(juce::String(opening.loaderError));
        message = "Could not load dynamic library " + path;
        return false;
    }
    handle = opening.handle;

    auto* create =
        reinterpret_cast<CreatePluginLibraryFunction>(platform::findSharedObjectSymbol(handle, factoryExportName));
    if (create == nullptr)
    {
        // A shared object that is no plug-in: skipped without a word.
        closeSharedObject();
        return true;
    }

    PluginLibrary* created = create();
    if (created == nullptr)
    {
        message = "createPluginLibrary of " + path + " returned no library";
        closeSharedObject();
        return false;
    }
    pluginLibrary = created;
    created->initialize();
    addSubLibrary(created);
    return true;
}

void DynamicallyLinkedPluginLibrary::unload()
{
    if (handle == nullptr)
        return;
    if (PluginLibrary* plugin = getPluginLibrary())
    {
        static_cast<qix::Library*>(plugin)->deinitialize();
        plugin->deinitialize();
    }
    pluginLibrary = nullptr;
    while (getNumSubLibraries() > 0)
        removeSubLibrary(getSubLibrary(getNumSubLibraries() - 1));
    closeSharedObject();
}

void DynamicallyLinkedPluginLibrary::closeSharedObject()
{
    // Cleared at once, so that a later unload or the destructor closes
    // nothing a second time.
    platform::closeSharedObject(std::exchange(handle, nullptr));
}

bool DynamicallyLinkedPluginLibrary::resolveExport(ExportReceiver& receiver) const
{
    void* address = platform::findSharedObjectSymbol(handle, receiver.getExportName().toStdString());
    if (address == nullptr)
        return false;
    receiver.receiveExport(address);
    return true;
}

// --- operations on the top-level library -------------------------------------------------------------------------

bool loadDynamicallyLinkedPlugin(qix::TopLevelLibrary& topLevelLibrary, const juce::File& sharedObjectFile,
                                 juce::String& message)
{
    auto* wrapper = new DynamicallyLinkedPluginLibrary();
    if (!wrapper->load(sharedObjectFile, message))
    {
        delete wrapper;
        return false;
    }
    if (wrapper->getNumSubLibraries() == 1)
        topLevelLibrary.addSubLibrary(wrapper);
    else
        delete wrapper;
    return true;
}

void unloadPluginLibraries(qix::TopLevelLibrary& topLevelLibrary)
{
    std::vector<DynamicallyLinkedPluginLibrary*> loaded;
    for (int i = 0; i < topLevelLibrary.getNumSubLibraries(); ++i)
        if (auto* wrapper = dynamic_cast<DynamicallyLinkedPluginLibrary*>(topLevelLibrary.getSubLibrary(i)))
            loaded.push_back(wrapper);
    for (DynamicallyLinkedPluginLibrary* wrapper : loaded)
    {
        wrapper->unload();
        topLevelLibrary.removeSubLibrary(wrapper);
    }

    std::vector<PluginLibrary*> builtIn;
    for (int i = 0; i < topLevelLibrary.getNumSubLibraries(); ++i)
        if (auto* plugin = dynamic_cast<PluginLibrary*>(topLevelLibrary.getSubLibrary(i)))
            builtIn.push_back(plugin);
    for (PluginLibrary* plugin : builtIn)
    {
        static_cast<qix::Library*>(plugin)->deinitialize();
        plugin->deinitialize();
        topLevelLibrary.removeSubLibrary(plugin);
    }
}

void initializeGraphicsOfPlugins(qix::TopLevelLibrary& topLevelLibrary, graphics::GraphicsContext* context)
{
    for (int i = 0; i < topLevelLibrary.getNumSubLibraries(); ++i)
        if (auto* plugin = dynamic_cast<PluginLibrary*>(topLevelLibrary.getSubLibrary(i)))
            plugin->initializeGraphics(context);
}

void deinitializeGraphicsOfPlugins(qix::TopLevelLibrary& topLevelLibrary, graphics::GraphicsContext* context)
{
    for (int i = 0; i < topLevelLibrary.getNumSubLibraries(); ++i)
        if (auto* plugin = dynamic_cast<PluginLibrary*>(topLevelLibrary.getSubLibrary(i)))
            plugin->deinitializeGraphics(context);
}

DynamicallyLinkedPluginLibrary* findDynamicallyLinkedPlugin(const qix::TopLevelLibrary& topLevelLibrary,
                                                            const juce::String& name)
{
    for (int i = 0; i < topLevelLibrary.getNumSubLibraries(); ++i)
        if (auto* wrapper = dynamic_cast<DynamicallyLinkedPluginLibrary*>(topLevelLibrary.getSubLibrary(i)))
            if (wrapper->getFile().getFileNameWithoutExtension() == name)
                return wrapper;
    return nullptr;
}

void loadPluginDirectory(qix::TopLevelLibrary& topLevelLibrary, const juce::File& folder)
{
    const juce::String folderPath = folder.getFullPathName();
    if (folderPath.isEmpty() || platform::getFileKind(folderPath.toStdString()) == platform::FileKind::missing)
        return;

    qix::ExecutionContext& context = qix::getCurrentExecutionContext();
    const qix::ExecutionContextScope scope(context, "Loading kavel plugins");
    if (const std::string refusal = platform::checkTrustedFolder(folderPath.toStdString()); !refusal.empty())
    {
        context.error("Refused to load plug-ins from " + folderPath + ": " + juce::String(refusal));
        return;
    }

    // Links are listed too: the load refuses them with its reason rather than
    // passing them over in silence. Name order makes the loading order the
    // same on every machine.
    juce::Array<juce::File> files;
    for (const auto& [file, kind] : qix::listNativeFolder(folder).entries)
        if (kind != platform::FileKind::directory && !file.getFileName().startsWithChar('.'))
            files.add(file);
    std::sort(files.begin(), files.end(),
              [](const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });
    for (const juce::File& sharedObjectFile : files)
    {
        if (!sharedObjectFile.getFileName().endsWith(".so"))
            continue;
        const qix::ExecutionContextScope fileScope(context, "Loading " + sharedObjectFile.getFullPathName());
        juce::String message;
        if (!loadDynamicallyLinkedPlugin(topLevelLibrary, sharedObjectFile, message))
            context.error(message);
    }
}
} // namespace kavel

#pragma once

#include <qix/core/Library.h>

namespace graphics
{
class GraphicsContext;
}

namespace kavel
{
// The base of every plug-in registry, built in or loaded from a shared
// object. Besides what every registry does, a plug-in is told when it
// arrives and leaves and when the rendering service's graphics context comes
// and goes.
//
// `initialize` and `deinitialize` here are the plug-in's own hooks: they hide
// the registry operations of the same names, which initialise the declared
// classes. Through a `qix::Library` pointer the class operations are reached,
// through a `PluginLibrary` one the hooks.
class PluginLibrary : public qix::Library
{
public:
    // Once, after the registry is made and before the top-level library
    // holds it.
    virtual void initialize() {}
    // Once, before the registry is removed.
    virtual void deinitialize() {}
    // On the rendering service's thread, with the context it made (none
    // only where a caller has no context to give).
    virtual void initializeGraphics(graphics::GraphicsContext* /*context*/) {}
    virtual void deinitializeGraphics(graphics::GraphicsContext* /*context*/) {}
};

// Receives the address of a shared object's export of the name it carries.
class ExportReceiver
{
public:
    virtual ~ExportReceiver() = default;
    virtual juce::String getExportName() const = 0;
    virtual void receiveExport(void* address) = 0;
};

// A plug-in loaded from a shared object: the registry the object's
// `createPluginLibrary` made is the wrapper's only sub-library. The object
// stays open while that registry lives and is closed once, after it.
class DynamicallyLinkedPluginLibrary : public PluginLibrary
{
public:
    DynamicallyLinkedPluginLibrary() = default;
    ~DynamicallyLinkedPluginLibrary() override;

    DynamicallyLinkedPluginLibrary(const DynamicallyLinkedPluginLibrary&) = delete;
    DynamicallyLinkedPluginLibrary& operator=(const DynamicallyLinkedPluginLibrary&) = delete;

    // The file's name with its extension ("a.so").
    juce::String getName() const override { return file.getFileName(); }

    void initializeGraphics(graphics::GraphicsContext* context) override;
    void deinitializeGraphics(graphics::GraphicsContext* context) override;

    // The library is also an object that loads from its state.
    using PluginLibrary::load;
    // Opens the file and takes the plug-in it makes. False with a message
    // when the file was refused, does not load, or makes no plug-in; true
    // without a sub-library for a shared object that is no plug-in (closed
    // again).
    bool load(const juce::File& sharedObjectFile, juce::String& message);
    // Deinitialises the plug-in's classes, calls its `deinitialize`, deletes
    // its registry and then closes the shared object; nothing once unloaded.
    void unload();

    bool isLoaded() const noexcept { return handle != nullptr; }
    const juce::File& getFile() const noexcept { return file; }
    // The registry the shared object made, while it is the wrapper's.
    PluginLibrary* getPluginLibrary() const;

    // Hands the address of the export the receiver names to it; false when
    // nothing is loaded or there is no such export.
    bool resolveExport(ExportReceiver& receiver) const;

    // The name of the function every plug-in exports.
    static constexpr const char* factoryExportName = "createPluginLibrary";

private:
    juce::File file;
    void* handle = nullptr;
    PluginLibrary* pluginLibrary = nullptr;

    void closeSharedObject();

    QIX_CLASS(DynamicallyLinkedPluginLibrary, Library)
};

// What a plug-in's shared object exports, unmangled: a new registry, owned by
// the caller, or none.
using CreatePluginLibraryFunction = PluginLibrary* (*)();

// The plug-in operations on the top-level library.

// Wraps the plug-in of the file; the wrapper joins the top-level library only
// when it holds one plug-in. False with the message of the wrapper's load.
bool loadDynamicallyLinkedPlugin(qix::TopLevelLibrary& topLevelLibrary, const juce::File& sharedObjectFile,
                                 juce::String& message);
// The loaded plug-ins first, each closed after its registry is gone, then
// the built-in plug-ins, in list order.
void unloadPluginLibraries(qix::TopLevelLibrary& topLevelLibrary);
// Every plug-in registry of the top-level library, in list order.
void initializeGraphicsOfPlugins(qix::TopLevelLibrary& topLevelLibrary, graphics::GraphicsContext* context);
void deinitializeGraphicsOfPlugins(qix::TopLevelLibrary& topLevelLibrary, graphics::GraphicsContext* context);
// The first loaded plug-in whose file name without extension is the name.
DynamicallyLinkedPluginLibrary* findDynamicallyLinkedPlugin(const qix::TopLevelLibrary& topLevelLibrary,
                                                            const juce::String& name);

// Loads every "*.so" of the folder, each in a scope of its own inside
// "Loading kavel plugins", reporting failures there. Code that anybody but
// the user or root can have put or changed is never run: a folder or file
// owned by someone else, writable by group or others, or reached through a
// symbolic link is refused with its reason. A missing folder loads nothing.
void loadPluginDirectory(qix::TopLevelLibrary& topLevelLibrary, const juce::File& folder);
} // namespace kavel

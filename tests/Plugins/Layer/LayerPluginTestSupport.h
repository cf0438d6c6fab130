#pragma once

// The layer plug-in added to the top-level library as the program adds it,
// and taken down as the program's unloading does, for the tests of the
// plug-in and of its modules.

#include "KavelSDK/SdkTestSupport.h"

#include <Plugins/Layer/LayerLibrary.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/State.h>

namespace layerplugintest
{
// Made by its factory, initialised, then appended to the top-level library.
inline kavel::PluginLibrary* addLayerPlugin(qix::TopLevelLibrary& top)
{
    kavel::PluginLibrary* layer = kavel::createLayerLibrary();
    if (layer == nullptr)
        return nullptr;
    layer->initialize();
    top.addSubLibrary(layer);
    return layer;
}

// The classes deinitialised, the plug-in's hook called, then the registry
// removed and deleted; nothing when the plug-in is not there.
inline void removeLayerPlugin(qix::TopLevelLibrary& top)
{
    auto* layer = dynamic_cast<kavel::PluginLibrary*>(top.findSubLibrary("Layer"));
    if (layer == nullptr)
        return;
    top.releasePrototypes();
    static_cast<qix::Library*>(layer)->deinitialize();
    layer->deinitialize();
    top.removeSubLibrary(layer);
}

// The layer plug-in's registry of that module, or none.
inline qix::Library* layerModule(const juce::String& name)
{
    qix::Library* layer = qix::TopLevelLibrary::getInstance().findSubLibrary("Layer");
    return layer != nullptr ? layer->findSubLibrary(name) : nullptr;
}

// A new instance made by its class, with the declared defaults; none when
// the class is missing or makes something else.
template <class T>
qix::Ref<T> makeByName(const juce::String& className)
{
    qix::Class* c = qix::findClass(className);
    const qix::Ref<qix::Object> made(c != nullptr ? c->createObject() : nullptr);
    return qix::Ref<T>(dynamic_cast<T*>(made.get()));
}

// Loads the state text into the object; false when it does not parse or load.
inline bool loadText(qix::Object& object, const juce::String& text)
{
    qix::ExecutionContext context;
    const qix::StatePtr state = qix::State::parse(context, text, "test");
    return state != nullptr && object.loadFromState(context, *state);
}

// The SDK's modules, then the layer plug-in.
class LayerPluginTest : public sdktest::SdkTest
{
protected:
    void SetUp() override
    {
        SdkTest::SetUp();
        ASSERT_NE(addLayerPlugin(qix::TopLevelLibrary::getInstance()), nullptr);
    }

    void TearDown() override
    {
        // The services read the libraries: they stop before one is removed.
        endProgram();
        removeLayerPlugin(qix::TopLevelLibrary::getInstance());
        SdkTest::TearDown();
    }
};
} // namespace layerplugintest

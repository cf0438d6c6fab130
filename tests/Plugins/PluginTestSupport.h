#pragma once

// A built-in plug-in added to the top-level library as the program adds it,
// and taken down as the program's unloading does, for the tests of the
// plug-in and of its modules.

#include "KavelSDK/SdkTestSupport.h"

#include <KavelSDK/Program/PluginLibrary.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/State.h>

namespace plugintest
{
// Made by its factory, initialised, then appended to the top-level library.
inline kavel::PluginLibrary* addPlugin(qix::TopLevelLibrary& top, kavel::PluginLibrary* (*factory)())
{
    kavel::PluginLibrary* plugin = factory();
    if (plugin == nullptr)
        return nullptr;
    plugin->initialize();
    top.addSubLibrary(plugin);
    return plugin;
}

// The classes deinitialised, the plug-in's hook called, then the registry
// removed and deleted; nothing when the plug-in is not there.
inline void removePlugin(qix::TopLevelLibrary& top, const juce::String& name)
{
    auto* plugin = dynamic_cast<kavel::PluginLibrary*>(top.findSubLibrary(name));
    if (plugin == nullptr)
        return;
    top.releasePrototypes();
    static_cast<qix::Library*>(plugin)->deinitialize();
    plugin->deinitialize();
    top.removeSubLibrary(plugin);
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

// The SDK's modules, then the plug-in its factory makes, registered under
// that name.
template <kavel::PluginLibrary* (*factory)(), const char* name>
class PluginTest : public sdktest::SdkTest
{
protected:
    void SetUp() override
    {
        SdkTest::SetUp();
        ASSERT_NE(addPlugin(qix::TopLevelLibrary::getInstance(), factory), nullptr);
    }

    void TearDown() override
    {
        // The services read the libraries: they stop before one is removed.
        endProgram();
        removePlugin(qix::TopLevelLibrary::getInstance(), name);
        SdkTest::TearDown();
    }
};
} // namespace plugintest

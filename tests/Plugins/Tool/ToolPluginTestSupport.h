#pragma once

// The tool plug-in added to the top-level library as the program adds it,
// and taken down as the program's unloading does, for the tests of the
// plug-in and of its modules.

#include "KavelSDK/SdkTestSupport.h"

#include <Plugins/Tool/ToolLibrary.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/State.h>

namespace toolplugintest
{
// Made by its factory, initialised, then appended to the top-level library.
inline kavel::PluginLibrary* addToolPlugin(qix::TopLevelLibrary& top)
{
    kavel::PluginLibrary* tool = kavel::createToolLibrary();
    if (tool == nullptr)
        return nullptr;
    tool->initialize();
    top.addSubLibrary(tool);
    return tool;
}

// The classes deinitialised, the plug-in's hook called, then the registry
// removed and deleted; nothing when the plug-in is not there.
inline void removeToolPlugin(qix::TopLevelLibrary& top)
{
    auto* tool = dynamic_cast<kavel::PluginLibrary*>(top.findSubLibrary("Tool"));
    if (tool == nullptr)
        return;
    top.releasePrototypes();
    static_cast<qix::Library*>(tool)->deinitialize();
    tool->deinitialize();
    top.removeSubLibrary(tool);
}

// The registry at the path below the plug-in's ("Link/Target"), or none.
inline qix::Library* toolModule(const juce::String& path)
{
    qix::Library* tool = qix::TopLevelLibrary::getInstance().findSubLibrary("Tool");
    return tool != nullptr ? tool->findLibraryByPath(path) : nullptr;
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

// The SDK's modules, the suite's own classes first when it has some, then
// the tool plug-in.
class ToolPluginTest : public sdktest::SdkTest
{
protected:
    void SetUp() override
    {
        SdkTest::SetUp();
        ASSERT_NE(addToolPlugin(qix::TopLevelLibrary::getInstance()), nullptr);
    }

    void TearDown() override
    {
        // The services read the libraries: they stop before one is removed.
        endProgram();
        removeToolPlugin(qix::TopLevelLibrary::getInstance());
        SdkTest::TearDown();
    }
};
} // namespace toolplugintest

#pragma once

// The SDK's modules and the control plug-in as the program adds it, for the
// tests of the control plug-in's modules.

#include "KavelSDK/SdkTestSupport.h"

#include <Plugins/Control/ControlLibrary.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>

namespace controltest
{
class ControlPluginTest : public sdktest::SdkTest
{
protected:
    void SetUp() override
    {
        SdkTest::SetUp();
        kavel::PluginLibrary* control = kavel::createControlLibrary();
        control->initialize();
        qix::TopLevelLibrary::getInstance().addSubLibrary(control);
    }

    void TearDown() override
    {
        // The services read the libraries: they stop before one is removed.
        endProgram();
        removeControl();
        SdkTest::TearDown();
    }

    static void removeControl()
    {
        auto& top = qix::TopLevelLibrary::getInstance();
        if (top.findSubLibrary("Control") == nullptr)
            return;
        top.releasePrototypes();
        top.removeSubLibrary("Control");
    }

    // The control plug-in's registry of that module, or none.
    static qix::Library* moduleLibrary(const juce::String& name)
    {
        qix::Library* control = qix::TopLevelLibrary::getInstance().findSubLibrary("Control");
        return control != nullptr ? control->findSubLibrary(name) : nullptr;
    }

    // A new instance made by its class, with the declared defaults.
    template <class T>
    static qix::Ref<T> make()
    {
        const qix::Ref<qix::Object> made(T::getStaticClass()->createObject());
        return qix::Ref<T>(dynamic_cast<T*>(made.get()));
    }

    static qix::StatePtr parse(const juce::String& text)
    {
        qix::ExecutionContext context;
        return qix::State::parse(context, text, "test");
    }

    static bool load(qix::Object& object, const juce::String& text)
    {
        qix::ExecutionContext context;
        const qix::StatePtr state = qix::State::parse(context, text, "test");
        return state != nullptr && object.loadFromState(context, *state);
    }
};
} // namespace controltest

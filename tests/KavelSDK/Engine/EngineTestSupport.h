#pragma once

// Test classes around the engine module: an engine whose configuration
// states the requested frame rate, declared under the name "Engine" so that
// the engine lookups recognise it, and holders of local element spaces with
// and without a rendering context of their own.

#include "KavelSDK/SdkTestSupport.h"

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/LocalElementObjectSpace.h>

#include <qix/Real.h>

namespace enginetest
{
class TestGeneralConfiguration : public qix::Object
{
    QIX_OBJECT(TestGeneralConfiguration)

public:
    TestGeneralConfiguration() : requestedFrameRate(50.0) { requestedFrameRate.setOwner(this); }
    qix::Frequency requestedFrameRate;
};

class TestEngineConfiguration : public qix::Object
{
    QIX_OBJECT(TestEngineConfiguration)

public:
    TestEngineConfiguration() { general.setOwner(this); }
    TestGeneralConfiguration general;
};

// Presents itself as class "Engine", as the rendering engine does.
class TestEngine : public kavel::Engine
{
public:
    TestEngine() { configuration.setOwner(this); }
    TestEngineConfiguration configuration;

    void setRequestedFrameRate(double rate) { configuration.general.requestedFrameRate.setValue(rate); }
};

// The class "Engine" of these tests: its instances are test engines.
class TestEngineClass : public qix::DeclaredClass<kavel::Engine>
{
public:
    using DeclaredClass::DeclaredClass;
    qix::Object* createInstance() const override { return new TestEngine(); }
};

// A task that renders apart from the engine: it owns a local element space
// and declares a rendering context that serves that space.
class TestTask : public qix::Object
{
    QIX_OBJECT(TestTask)

public:
    TestTask()
    {
        context.setOwner(this);
        space.setOwner(this);
    }
    kavel::LocalElementRenderingContext context;
    kavel::LocalElementObjectSpace space;
};

// An element reference: its copy lives in a local element space of its own,
// and it has no rendering context.
class TestReference : public qix::Object
{
    QIX_OBJECT(TestReference)

public:
    TestReference()
    {
        label.setOwner(this);
        space.setOwner(this);
    }
    qix::StringObject label;
    kavel::LocalElementObjectSpace space;
};

// A node of a tree: holds a reference and a value.
class TestNode : public qix::Object
{
    QIX_OBJECT(TestNode)

public:
    TestNode()
    {
        reference.setOwner(this);
        value.setOwner(this);
    }
    TestReference reference;
    qix::Integer value;
};

inline qix::Object* testEngineConfiguration(qix::Object& engine)
{
    return &static_cast<TestEngine&>(engine).configuration;
}

class EngineTestLibrary : public qix::Library
{
public:
    EngineTestLibrary()
    {
        using qix::memberAccess;
        declareClass("TestGeneralConfiguration", new qix::DeclaredClass<TestGeneralConfiguration>(
                                                     {"Object",
                                                      false,
                                                      {},
                                                      {{"Frequency",
                                                        "requestedFrameRate",
                                                        &memberAccess<&TestGeneralConfiguration::requestedFrameRate>,
                                                        false,
                                                        {{"default", "50"}}}}}));
        declareClass(
            "TestEngineConfiguration",
            new qix::DeclaredClass<TestEngineConfiguration>(
                {"Object",
                 false,
                 {},
                 {{"TestGeneralConfiguration", "general", &memberAccess<&TestEngineConfiguration::general>}}}));
        declareClass("Engine",
                     new TestEngineClass({"Object",
                                          false,
                                          {},
                                          {{"TestEngineConfiguration", "configuration", &testEngineConfiguration},
                                           {"RenderingContext", "renderingContext",
                                            &memberAccess<&kavel::Engine::renderingContext>}}}));
        declareClass("TestTask", new qix::DeclaredClass<TestTask>({"Object",
                                                                   false,
                                                                   {},
                                                                   {{"LocalElementRenderingContext", "context",
                                                                     &memberAccess<&TestTask::context>}}}));
        declareClass("TestReference",
                     new qix::DeclaredClass<TestReference>(
                         {"Object", false, {}, {{"String", "label", &memberAccess<&TestReference::label>}}}));
        declareClass("TestNode", new qix::DeclaredClass<TestNode>(
                                     {"Object",
                                      false,
                                      {},
                                      {{"TestReference", "reference", &memberAccess<&TestNode::reference>},
                                       {"Integer", "value", &memberAccess<&TestNode::value>}}}));
    }
    ~EngineTestLibrary() override { removeEverything(); }
    juce::String getName() const override { return "EngineTest"; }
};

// The SDK fixture with the engine test classes.
class EngineTest : public sdktest::SdkTest
{
protected:
    void SetUp() override
    {
        SdkTest::SetUp();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new EngineTestLibrary());
    }

    void TearDown() override
    {
        if (program != nullptr)
        {
            stopServices();
            program.reset();
        }
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("EngineTest");
        SdkTest::TearDown();
    }
};
} // namespace enginetest

#pragma once

// Test classes around the engine module: a test engine derived from the
// class "Engine", and holders of local element spaces with and without a rendering context of
// their own.

#include "KavelSDK/SdkTestSupport.h"

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/LocalElementObjectSpace.h>

#include <qix/values/Real.h>

namespace enginetest
{
// An engine of a class of its own, which the tests create by class name.
class TestEngine : public kavel::Engine
{
public:
    void setRequestedFrameRate(double rate) { configuration.general.requestedFrameRate.setValue(rate); }

    QIX_CLASS(TestEngine, Engine)
};

// A task that renders apart from the engine: it owns a local element space
// and declares a rendering context that serves that space.
class TestTask : public qix::Object
{
public:
    // The space is no declared member, so it gets its owner here.
    TestTask() { space.setOwner(this); }

    kavel::LocalElementRenderingContext context;
    kavel::LocalElementObjectSpace space;

    QIX_CLASS(TestTask, Object, .members = {{QIX_MEMBER(context)}})
};

// An element reference: its copy lives in a local element space of its own,
// and it has no rendering context.
class TestReference : public qix::Object
{
public:
    TestReference() { space.setOwner(this); }

    qix::StringObject label;
    kavel::LocalElementObjectSpace space;

    QIX_CLASS(TestReference, Object, .members = {{QIX_MEMBER(label)}})
};

// A node of a tree: holds a reference and a value.
class TestNode : public qix::Object
{
public:
    TestReference reference;
    qix::Integer value;

    QIX_CLASS(TestNode, Object, .members = {{QIX_MEMBER(reference)}, {QIX_MEMBER(value)}})
};

class EngineTestLibrary : public qix::Library
{
public:
    EngineTestLibrary()
    {
        declare<TestEngine>();
        declare<TestTask>();
        declare<TestReference>();
        declare<TestNode>();
    }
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
        endProgram();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("EngineTest");
        SdkTest::TearDown();
    }
};
} // namespace enginetest

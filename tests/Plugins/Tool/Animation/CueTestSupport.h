#pragma once

// The tool plug-in with its animation module, and a rig of cues and of the
// values they act on, run in a space with the frames of its own rendering
// context on the test thread, which is the rendering service's.

#include "Plugins/Tool/ToolPluginTestSupport.h"

#include <Plugins/Tool/Animation/CompositeCues.h>
#include <Plugins/Tool/Animation/SimpleCues.h>

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Animation/CueTransportLookAhead.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Engine/LocalElementObjectSpace.h>
#include <KavelSDK/Engine/RenderingContext.h>
#include <KavelSDK/Engine/RenderingService.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/core/View.h>
#include <qix/values/Number.h>
#include <qix/values/SuccessStatus.h>
#include <qix/values/Trigger.h>

#include <gtest/gtest.h>

namespace cuetest
{
// A state variable that no element holds.
class CueRigSwitchBox : public qix::Object
{
public:
    qix::ActivationState state;

    QIX_CLASS(CueRigSwitchBox, Object, .members = {{QIX_MEMBER(state), .type = "ActivationState"}})
};

// An element whose embedded bulb follows its activation.
class CueRigBulb : public kavel::Element
{
public:
    QIX_CLASS(CueRigBulb, Element)
};

class CueRigLamp : public kavel::Element
{
public:
    qix::OwnedVector<kavel::Element> lamps;
    CueRigBulb bulb;

    QIX_CLASS(CueRigLamp, Element, .members = {{QIX_MEMBER(lamps)}, {QIX_MEMBER(bulb)}})
};

// The root: the cues and what they act on.
class CueRig : public kavel::Element
{
public:
    qix::OwnedVector<kavel::Cue> cues;
    qix::Boolean flag;
    qix::Trigger bell;
    CueRigSwitchBox box;
    qix::OwnedVector<kavel::Element> lamps;

    QIX_CLASS(CueRig, Element,
              .members = {
                  {QIX_MEMBER(cues)}, {QIX_MEMBER(flag)}, {QIX_MEMBER(bell)}, {QIX_MEMBER(box)}, {QIX_MEMBER(lamps)}})
};

// Runs the rig apart from the engine, with frames of its own.
class CueRigTask : public qix::Object
{
public:
    CueRigTask()
    {
        space.setOwner(this);
        space.setRenderingContext(&context);
    }

    kavel::LocalElementRenderingContext context;
    kavel::LocalElementObjectSpace space;

    QIX_CLASS(CueRigTask, Object)
};

class CueRigLibrary : public qix::Library
{
public:
    CueRigLibrary()
    {
        declare<CueRigSwitchBox>();
        declare<CueRigBulb>();
        declare<CueRigLamp>();
        declare<CueRig>();
        declare<CueRigTask>();
    }
    juce::String getName() const override { return "CueRigTest"; }
};

// Notes, in order, the names given to the observed transports each time
// one takes the state watched for, and the changes of the observed values.
class CueStateLog : public qix::View
{
public:
    ~CueStateLog() override { unobserveAll(); }

    void watch(kavel::Cue& cue, const juce::String& name)
    {
        observe(&cue.transport, false);
        names.emplace_back(&cue.transport, name);
    }
    void watchValue(qix::Object& value, const juce::String& name)
    {
        observe(&value, false);
        names.emplace_back(&value, name);
    }

    void objectChanged(qix::Object* observed, qix::Object* origin) override
    {
        for (const auto& [object, name] : names)
            if (object == observed)
            {
                if (auto* transport = qix::Object::castTo<kavel::CueTransport>(observed))
                {
                    if (origin == &transport->state && transport->getState() == watchedState)
                        entries.add(name);
                }
                else
                    entries.add(name);
            }
    }

    int64_t watchedState = kavel::AnimationState::ready;
    juce::StringArray entries;

private:
    std::vector<std::pair<const qix::Object*, juce::String>> names;
};

// The SDK, the tool plug-in and the rig's classes; the rendering service
// started on the test thread; a rig in a task's space, active.
class CueTest : public toolplugintest::ToolPluginTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new CueRigLibrary(); }

    void SetUp() override
    {
        ToolPluginTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        startServices();
        ASSERT_TRUE(kavel::isRenderingServiceThread());
        task = new CueRigTask();
        rig = new CueRig();
        ASSERT_TRUE(task->space.setRootElement(rig, nullptr, true));
        driver = new kavel::SimpleCueTransportLookAhead();
    }

    void TearDown() override
    {
        task->space.clearRootElement();
        task = nullptr;
        driver = nullptr;
        ToolPluginTest::TearDown();
    }

    // A new cue of the class, at the end of the rig's cues, or inside a composite.
    template <class T>
    T* add(kavel::CompositeCue* inside = nullptr)
    {
        auto* made = new T();
        (inside != nullptr ? inside->cues : rig->cues).append(made, true);
        return made;
    }

    template <class T>
    T* addWithLength(double length, kavel::CompositeCue* inside = nullptr)
    {
        T* made = add<T>(inside);
        made->transport.length.setValue(length, true);
        return made;
    }

    // The next frame of the rig's rendering context.
    const kavel::FrameInformation& nextFrame()
    {
        kavel::FrameInformation& frame = task->context.frameInformation;
        frame.number.setValue(frame.number.getValue() + 1, false);
        frame.deltaTime.setValue(0.04, false);
        return frame;
    }

    int frameNumber() const { return static_cast<int>(task->context.frameInformation.number.getValue()); }

    // Places the cue as a parent would, the driver's look-ahead at the position.
    void drive(kavel::Cue& cue, int64_t state, double position)
    {
        driver->position.setValue(position, false);
        cue.transport.drive(state, position, driver.get(), frameNumber());
    }

    // The cue's transport stands in the state at the position.
    static void expectAt(const kavel::Cue& cue, int64_t state, double position)
    {
        EXPECT_EQ(cue.transport.getState(), state) << cue.getClass()->getName();
        EXPECT_DOUBLE_EQ(cue.transport.position.getValue(), position) << cue.getClass()->getName();
    }

    qix::Ref<CueRigTask> task;
    CueRig* rig = nullptr;
    qix::Ref<kavel::SimpleCueTransportLookAhead> driver;
};
} // namespace cuetest

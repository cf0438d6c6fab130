#pragma once

// Test element classes (the element bases are abstract), stand-ins for the
// classes of later modules that the element module looks up by name, and a
// fixture that runs elements in a local element space owned by a task with
// its own rendering context, on the rendering service of the test thread.

#include "KavelSDK/Engine/EngineTestSupport.h"
#include "KavelSDK/ParameterRegistryTestSupport.h"
#include "KavelSDK/WholeStartTestSupport.h"
#include "qix/ProgramTestSupport.h"

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Animation/StandalonePlayer.h>
#include <KavelSDK/Animation/TimelineCue.h>
#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Element/ElementSelection.h>
#include <KavelSDK/Element/KavelSDKElementLibrary.h>
#include <KavelSDK/Element/Tool.h>
#include <KavelSDK/Engine/RenderingContext.h>
#include <KavelSDK/Tool/LinkBank.h>

#include <qix/values/Integer.h>
#include <qix/state/DynamicVariable.h>
#include <qix/state/Message.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/state/ObjectSpace.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Seed.h>
#include <qix/core/VariableAddress.h>

#include <functional>
#include <vector>

namespace elementtest
{
// What the hooks of test elements did, in order, over the whole tree.
struct Journal
{
    std::vector<juce::String> events;

    void add(const juce::String& event) { events.push_back(event); }
    void clear() { events.clear(); }
};

// An element with a list of child elements and one part held by pointer,
// whose hooks can fail and report to a journal.
class TestElement : public kavel::Element
{
public:
    qix::OwnedVector<kavel::Element> children;
    qix::OwnedPointer<kavel::Element> part;
    qix::WeakPointer<kavel::Element> buddy;

    Journal* journal = nullptr;
    bool failPreload = false;
    bool failActivate = false;
    int updates = 0;
    std::function<void()> onUpdate;
    std::function<void()> whilePreloading;
    std::function<void()> whileActivating;

    bool onPreload() override
    {
        record("preload");
        if (whilePreloading)
            whilePreloading();
        return !failPreload;
    }
    void onUnload() override { record("unload"); }
    bool onActivate() override
    {
        record("activate");
        if (whileActivating)
            whileActivating();
        return !failActivate;
    }
    void onDeactivate() override { record("deactivate"); }
    void update(const kavel::FrameInformation& frame) override
    {
        ++updates;
        record("update");
        Element::update(frame);
        if (onUpdate)
            onUpdate();
    }

    TestElement* addChild(const juce::String& name, bool notify = false)
    {
        auto* child = new TestElement();
        child->label.setValue(name, false);
        child->journal = journal;
        children.append(child, notify);
        return child;
    }

    TestElement* child(int index) const { return static_cast<TestElement*>(children.getElement(index)); }

private:
    void record(const char* what)
    {
        if (journal != nullptr)
            journal->add(juce::String(what) + " " + label.getValue());
    }

    QIX_CLASS(TestElement, Element, .members = {{QIX_MEMBER(children)}, {QIX_MEMBER(part)}, {QIX_MEMBER(buddy)}})
};

// A plain value holding an element one level down, and one holding that
// value: only the first level is looked into.
class TestInner : public kavel::Element
{
public:
    QIX_CLASS(TestInner, Element)
};

class TestPlainValue : public qix::Object
{
public:
    TestInner inner;

    QIX_CLASS(TestPlainValue, Object, .members = {{QIX_MEMBER(inner)}})
};

class TestNestedValue : public qix::Object
{
public:
    TestPlainValue plain;

    QIX_CLASS(TestNestedValue, Object, .members = {{QIX_MEMBER(plain)}})
};

// Children of every kind, in a known declaration order.
class TestClassifiedElement : public kavel::Element
{
public:
    qix::Integer number;
    qix::OwnedVector<kavel::Element> list;
    qix::OwnedPointer<kavel::Element> pointer;
    TestPlainValue plain;
    TestNestedValue nested;
    TestInner embedded;

    QIX_CLASS(TestClassifiedElement, Element,
              .members = {{QIX_MEMBER(number)},
                          {QIX_MEMBER(list)},
                          {QIX_MEMBER(pointer)},
                          {QIX_MEMBER(plain)},
                          {QIX_MEMBER(nested)},
                          {QIX_MEMBER(embedded)}})
};

// An element with a seed that moves on at each activation, and an opacity.
class TestSeededElement : public kavel::Element
{
public:
    qix::Seed seed;
    qix::Percentage intensity;
    qix::Percentage opacity;

    QIX_CLASS(TestSeededElement, Element,
              .members = {{QIX_MEMBER(seed)}, {QIX_MEMBER(intensity)}, {QIX_MEMBER(opacity)}})
};

// --- stand-ins for the classes of later modules, found by name ------------------

// Test subclasses of the animation classes.
class TestCueTransport : public kavel::CueTransport
{
public:
    QIX_CLASS(TestCueTransport, CueTransport)
};

// A transport an element plays by itself, under a name of the tests' own.
class TestPlayableCueTransport : public kavel::StandalonePlayableCueTransport
{
public:
    QIX_CLASS(TestPlayableCueTransport, StandalonePlayableCueTransport)
};

class TestAnimation : public kavel::Animation
{
public:
    qix::Integer length;

    void getAnimatedElements(qix::ObjectSelection& /*selection*/) const override {}
    kavel::AnimationTransport* getTransport() const override { return nullptr; }
    kavel::AnimationPlayParameters* getPlayParameters() const override { return nullptr; }

    QIX_CLASS(TestAnimation, Animation, .members = {{QIX_MEMBER(length)}})
};

// A cue that drives nothing.
class TestCue : public kavel::Cue
{
public:
    void applyTransport(int64_t /*state*/, double /*position*/, int /*frameNumber*/) override {}

    QIX_CLASS(TestCue, Cue)
};

using kavel::AnimationBank;

using kavel::LinkBank;
using kavel::ParameterBank;
using kavel::ParameterTool;

// An annotated element that may be driven by a standalone transport.
class TestAnnotated : public kavel::AnnotatedElement
{
public:
    TestPlayableCueTransport transport;

    QIX_CLASS(TestAnnotated, AnnotatedElement, .members = {{QIX_MEMBER(transport)}})
};

// An annotated element with nothing of its own that drives it.
class TestPlainAnnotated : public kavel::AnnotatedElement
{
public:
    QIX_CLASS(TestPlainAnnotated, AnnotatedElement)
};

// A vector of tools that may all be exposed.
class TestExposingHolder : public kavel::Element
{
public:
    qix::OwnedVector<kavel::ExposableTool> exposables;

    QIX_CLASS(TestExposingHolder, Element, .members = {{QIX_MEMBER(exposables)}})
};

// A timeline that points at others, as the tracks of timeline cues do.
class TestTimelineCue : public kavel::TimelineCue
{
public:
    qix::WeakPointer<kavel::Element> target;

    QIX_CLASS(TestTimelineCue, TimelineCue, .members = {{QIX_MEMBER(target)}})
};

// A class whose elements are no longer made.
class TestOldElement : public kavel::Element
{
public:
    QIX_CLASS(TestOldElement, Element, .attributes = {{"deprecated", "True"}, {"friendlyName", "\"Old Thing\""}})
};

class TestOldExplainedElement : public kavel::Element
{
public:
    QIX_CLASS(TestOldExplainedElement, Element,
              .attributes = {{"deprecated", "True"},
                             {"friendlyName", "\"Older Thing\""},
                             {"deprecationMessage", "\"Use a new thing\""}})
};

class ElementTestLibrary : public qix::Library
{
public:
    ElementTestLibrary()
    {
        declare<TestElement>();
        declare<TestInner>();
        declare<TestPlainValue>();
        declare<TestNestedValue>();
        declare<TestClassifiedElement>();
        declare<TestSeededElement>();
        declare<TestCueTransport>();
        declare<TestPlayableCueTransport>();
        declare<TestAnimation>();
        declare<TestCue>();
        declare<TestAnnotated>();
        declare<TestPlainAnnotated>();
        declare<TestExposingHolder>();
        declare<TestTimelineCue>();
        declare<TestOldElement>();
        declare<TestOldExplainedElement>();
    }
    juce::String getName() const override { return "ElementTest"; }
};

// Records, for each change of a state variable the space sees, whether it was
// made inside a volatile transaction.
struct QuietnessView : qix::ObjectSpaceView
{
    std::vector<std::pair<juce::String, bool>> writes;

    void objectCreated(qix::Object*) override {}
    void objectChanged(qix::Object* object) override
    {
        auto* element = qix::Object::castTo<kavel::Element>(object->getOwner());
        if (element == nullptr)
            return;
        const char* name = object == &element->loading      ? "loading"
                           : object == &element->activation ? "activation"
                           : object == &element->editable   ? "editable"
                                                            : nullptr;
        if (name != nullptr)
            writes.emplace_back(element->label.getValue() + "." + name, getSpace()->isInsideVolatileTransaction());
    }
};

// The rendering service runs on the test thread with its whole start (a
// reference context over a window context of the suite's, the graphics
// context, the standard resources); elements live in the local element space
// of a task that declares its own rendering context.
//
// The tests of a suite share one program (`sdktest::SharedWholeStart`): the
// element test classes and the fixture's own libraries (`addLibraries`) are
// the suite's. Each test gets a task of its own and a view recording what
// the rendering service's context reports, and gives back the views it added
// to the program's and the rendering service's contexts.
class ElementTest : public sdktest::SharedWholeStart<enginetest::EngineTest>
{
protected:
    void SetUp() override
    {
        SharedWholeStart::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(program->getExecutionContext().getNumViews(), 0) << "the tests' views are given back after each test";
        recording = new runtime_test::RecordingView(reported);
        program->rendering()->getExecutionContext().addView(recording);
        task = std::make_unique<enginetest::TestTask>();
        task->context.frameInformation.time.setValue(12.5, false);
    }

    // The task goes while its classes are there: before the suite goes
    // down with a program this test ended.
    void TearDown() override
    {
        task.reset();
        SharedWholeStart::TearDown();
    }

    void addSuiteLibraries(qix::TopLevelLibrary& top) final
    {
        top.addSubLibrary(new ElementTestLibrary());
        sdktest::addParameterRegistry(top);
        addLibraries(top);
    }

    // Registries of a fixture's own, added after the element test classes
    // and before the services start: the data service reads the top-level
    // library as it starts.
    virtual void addLibraries(qix::TopLevelLibrary& /*top*/) {}

    void giveBack() override
    {
        program->rendering()->getExecutionContext().removeView(recording);
        recording = nullptr;
        // The program's context has no view of its own in these tests: every
        // view on it is one a test added, over the test's own records.
        program->getExecutionContext().clearViews();
    }

    // A root with the given child names, each sharing the journal.
    TestElement* makeTree(std::initializer_list<const char*> childNames)
    {
        auto* root = new TestElement();
        root->label.setValue("root", false);
        root->journal = &journal;
        for (const char* name : childNames)
            root->addChild(name);
        return root;
    }

    TestElement* setRoot(TestElement* root, bool active = true)
    {
        EXPECT_TRUE(task->space.setRootElement(root, nullptr, active));
        return root;
    }

    // The reported lines that start with the prefix.
    std::vector<juce::String> reportedStartingWith(const juce::String& prefix) const
    {
        std::vector<juce::String> found;
        for (const auto& line : reported)
            if (line.startsWith(prefix))
                found.push_back(line);
        return found;
    }

    Journal journal;
    std::vector<juce::String> reported;
    std::unique_ptr<enginetest::TestTask> task;

private:
    // The test's own, on the rendering service's context while it runs.
    runtime_test::RecordingView* recording = nullptr;
};

inline const char* stateName(const qix::ActivationState& state)
{
    switch (state.getValue())
    {
        case qix::ActivationState::active: return "active";
        case qix::ActivationState::activationRequested: return "activationRequested";
        case qix::ActivationState::inactive: return "inactive";
        default: return "?";
    }
}
} // namespace elementtest

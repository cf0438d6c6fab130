#pragma once

// Small classes and a fixture for the pointer and container tests: a program
// with a service "data" running on the test thread and its space "data", so
// that uids can be drawn and addresses resolved.

#include <qix/Class.h>
#include <qix/ClassRegistry.h>
#include <qix/CoreLibrary.h>
#include <qix/ExecutionContext.h>
#include <qix/Library.h>
#include <qix/ObjectExporter.h>
#include <qix/ObjectImporter.h>
#include <qix/ObjectOwnedPointer.h>
#include <qix/ObjectOwnedVector.h>
#include <qix/ObjectSpace.h>
#include <qix/ObjectWeakPointer.h>
#include <qix/Program.h>
#include <qix/ScalarValue.h>
#include <qix/Service.h>
#include <qix/View.h>

#include <platform/Process.h>

#include <gtest/gtest.h>

#include <memory>

namespace pointertest
{
class PtValue : public qix::ScalarValue<PtValue, qix::Object, int64_t>
{
public:
    int64_t get() const noexcept { return getValue(); }
    void set(int64_t v, bool notify = true) { setValue(v, notify); }

    QIX_CLASS(PtValue, Object)
};

class PtPosition : public qix::Object
{
public:
    PtValue x, y;

    QIX_CLASS(PtPosition, Object, .members = {{QIX_MEMBER(x)}, {QIX_MEMBER(y)}})
};

// A tree node with every kind of pointer member.
class PtNode : public qix::Object
{
public:
    PtValue value;
    PtPosition position;
    qix::OwnedPointer<PtNode> child;
    qix::OwnedVector<PtNode> children;
    qix::WeakPointer<PtNode> link;

    QIX_CLASS(PtNode, Object,
              .members = {{QIX_MEMBER(value)},
                          {QIX_MEMBER(position)},
                          {QIX_MEMBER(child)},
                          {QIX_MEMBER(children)},
                          {QIX_MEMBER(link)}})
};

class PtLeaf : public PtNode
{
public:
    PtValue weight;

    QIX_CLASS(PtLeaf, PtNode, .members = {{QIX_MEMBER(weight)}})
};

class PtOther : public qix::Object
{
public:
    PtValue value;

    QIX_CLASS(PtOther, Object, .members = {{QIX_MEMBER(value)}})
};

class PointerTestLibrary : public qix::Library
{
public:
    PointerTestLibrary()
    {
        declare<PtValue>();
        declare<PtPosition>();
        declare<PtNode>();
        declare<PtLeaf>();
        declare<PtOther>();
    }
    juce::String getName() const override { return "PointerTest"; }
};

// Collects what the program's context is told.
struct MessageCollector : qix::ExecutionContextView
{
    juce::StringArray errors, warnings;
    void error(const juce::String& text) override { errors.add(text); }
    void warning(const juce::String& text) override { warnings.add(text); }
};

// Counts the change notifications that reach an observed object.
struct ChangeCounter : qix::View
{
    int count = 0;
    // Counts only the changes of the observed object itself, not of its parts.
    bool directOnly = false;
    std::function<void()> onChange;
    void objectChanged(qix::Object* observed, qix::Object* origin) override
    {
        if (directOnly && observed != origin)
            return;
        ++count;
        if (onChange)
            onChange();
    }
};

class PointerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new PointerTestLibrary());
        program = std::make_unique<qix::Program>("pointer tests");
        service = std::make_unique<qix::Service>("data");
        service->setThreadId(platform::getCurrentThreadId());
        program->addService(service.get());
        space = std::make_unique<qix::ObjectSpace>("data");
        service->addObjectSpace(space.get());
        messages = new MessageCollector();
        program->getExecutionContext().addView(messages);
        service->getExecutionContext().addView(messages2 = new MessageCollector());
    }

    void TearDown() override
    {
        service->removeObjectSpace(space.get());
        space.reset();
        program->removeService(service.get());
        service.reset();
        program.reset();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("PointerTest");
        qix::shutdownCoreLibraries();
    }

    template <class T = PtNode>
    static qix::Ref<T> make(const char* className = "PtNode")
    {
        qix::Class* c = qix::findClass(className);
        EXPECT_NE(c, nullptr) << className;
        return qix::Ref<T>(c != nullptr ? static_cast<T*>(c->createObject()) : nullptr);
    }

    // A new object that nothing references yet: the first holder takes it.
    template <class T = PtNode>
    static T* fresh(const char* className = "PtNode")
    {
        qix::Class* c = qix::findClass(className);
        return c != nullptr ? static_cast<T*>(c->createObject()) : nullptr;
    }

    // Attaches a standalone object to the space "data" (which gives it a uid).
    void attach(qix::Object* object) { object->attach(space.get(), nullptr, nullptr); }

    static qix::StatePtr stateOf(const qix::Object& object, int options = 0)
    {
        return qix::exportObjectToState(object, options | qix::ExportNoUids);
    }

    juce::StringArray allErrors() const
    {
        juce::StringArray all(messages->errors);
        all.addArray(messages2->errors);
        return all;
    }
    juce::StringArray allWarnings() const
    {
        juce::StringArray all(messages->warnings);
        all.addArray(messages2->warnings);
        return all;
    }

    std::unique_ptr<qix::Program> program;
    std::unique_ptr<qix::Service> service;
    std::unique_ptr<qix::ObjectSpace> space;
    MessageCollector* messages = nullptr;
    MessageCollector* messages2 = nullptr;
};
} // namespace pointertest

#pragma once

// A document in the space "data" of a service that runs on the test thread,
// with its history and a processor that receives what the transactions send:
// the setting in which edits, presets and dynamic variables are tried.

#include <qix/Class.h>
#include <qix/ClassRegistry.h>
#include <qix/CoreLibrary.h>
#include <qix/ExecutionContext.h>
#include <qix/History.h>
#include <qix/Library.h>
#include <qix/Message.h>
#include <qix/ObjectOwnedPointer.h>
#include <qix/ObjectOwnedVector.h>
#include <qix/ObjectSpace.h>
#include <qix/Program.h>
#include <qix/ScalarValue.h>
#include <qix/Service.h>
#include <qix/StringObject.h>
#include <qix/Transaction.h>
#include <qix/TransactionBuilder.h>

#include <platform/Process.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace editing
{
// The integer value of these tests.
class Value : public qix::ScalarValue<Value, qix::Object, int64_t>
{
public:
    int64_t get() const noexcept { return getValue(); }
    void set(int64_t v, bool notify = true) { setValue(v, notify); }

    QIX_CLASS(Value, Object, .name = "EditingValue")
};

// An element: a name, an editable value and a read-only one.
class Item : public qix::Object
{
public:
    qix::StringObject name;
    Value value;
    Value fixed;

    QIX_CLASS(Item, Object, .name = "EditingItem",
              .members = {{QIX_MEMBER(name)}, {QIX_MEMBER(value)}, {QIX_MEMBER(fixed), .readOnly = true}})
};

// Edits of its parts are recorded as edits of the whole.
class Unit : public qix::Object
{
public:
    Value a;
    Value b;
    bool isTransactionUnit() const override { return true; }

    QIX_CLASS(Unit, Object, .name = "EditingUnit", .members = {{QIX_MEMBER(a)}, {QIX_MEMBER(b)}})
};

class Document : public qix::Object
{
public:
    qix::StringObject name;
    Value value;
    qix::OwnedVector<Item> items;
    qix::OwnedPointer<Item> child;
    Unit unit;

    QIX_CLASS(
        Document, Object, .name = "EditingDocument",
        .members = {
            {QIX_MEMBER(name)}, {QIX_MEMBER(value)}, {QIX_MEMBER(items)}, {QIX_MEMBER(child)}, {QIX_MEMBER(unit)}})
};

// A library for the test classes; each test module may add classes of its own.
class EditingLibrary : public qix::Library
{
public:
    EditingLibrary()
    {
        declare<Value>();
        declare<Item>();
        declare<Unit>();
        declare<Document>();
    }
    juce::String getName() const override { return "Editing"; }
};

// Keeps every batch it is given.
struct RecordingProcessor : qix::MessageProcessor
{
    RecordingProcessor() : qix::MessageProcessor("recorder") {}
    void processMessages(const qix::MessageBatch& batch, qix::Object*) override { batches.push_back(batch); }
    std::vector<qix::MessageBatch> batches;
};

struct ErrorRecorder : qix::ExecutionContextView
{
    juce::StringArray errors;
    void error(const juce::String& text) override { errors.add(text); }
};

class DocumentSpace : public qix::ObjectSpace
{
public:
    using qix::ObjectSpace::ObjectSpace;
    qix::History* getHistory(qix::Object*) override { return history; }
    qix::History* history = nullptr;
};

class EditingFixture : public ::testing::Test
{
protected:
    // A library of the test module's own classes, added after the editing library.
    virtual qix::Library* createModuleLibrary() { return nullptr; }

    // The root of the space: a document unless the test module wants its own.
    virtual qix::Object* createRootObject()
    {
        document = make<Document>("EditingDocument");
        document->name.setValue("Document", false);
        return document;
    }

    void SetUp() override
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new EditingLibrary());
        if (qix::Library* library = createModuleLibrary())
        {
            moduleLibraryName = library->getName();
            qix::TopLevelLibrary::getInstance().addSubLibrary(library);
        }
        program = std::make_unique<qix::Program>("editing tests");
        service = std::make_unique<qix::Service>("data");
        service->setThreadId(platform::getCurrentThreadId());
        program->addService(service.get());
        service->getExecutionContext().addView(errors = new ErrorRecorder());
        space = std::make_unique<DocumentSpace>("data");
        service->addObjectSpace(space.get());

        space->setRootObject(createRootObject(), true);
        history = qix::Ref<qix::History>(make<qix::History>("History"));
        history->attach(space.get(), nullptr, nullptr);
        history->clear("Open document");
        space->history = history.get();
        space->enableTransactions(&target);
    }

    void TearDown() override
    {
        EXPECT_TRUE(errors->errors.isEmpty()) << errors->errors.joinIntoString("\n");
        space->history = nullptr;
        history = {};
        service->removeObjectSpace(space.get());
        space.reset();
        program->removeService(service.get());
        service.reset();
        program.reset();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        if (moduleLibraryName.isNotEmpty())
            top.removeSubLibrary(moduleLibraryName);
        top.removeSubLibrary("Editing");
        qix::shutdownCoreLibraries();
    }

    template <class T>
    static T* make(const char* className)
    {
        qix::Class* c = qix::findClass(className);
        EXPECT_NE(c, nullptr) << className;
        return c != nullptr ? static_cast<T*>(c->createObject()) : nullptr;
    }

    Item* appendItem(const juce::String& itemName, int64_t value)
    {
        auto* item = make<Item>("EditingItem");
        item->name.setValue(itemName, false);
        item->value.set(value, false);
        document->items.append(item, true);
        return item;
    }

    int numSteps() const { return history->getNumTransactions() - 1; }
    juce::String lastStepName() const
    {
        const int n = history->getNumTransactions();
        return n > 1 ? history->getTransaction(n - 1)->toString() : juce::String();
    }

    juce::String moduleLibraryName;
    RecordingProcessor target;
    std::unique_ptr<qix::Program> program;
    std::unique_ptr<qix::Service> service;
    std::unique_ptr<DocumentSpace> space;
    ErrorRecorder* errors = nullptr;
    Document* document = nullptr;
    qix::Ref<qix::History> history;
};
} // namespace editing

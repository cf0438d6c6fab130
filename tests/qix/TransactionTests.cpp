// Transactions, histories and the builders that record edits made inside
// transaction scopes. A program runs the service "data" on the test thread,
// so that the space "data" draws uids and mirroring messages find it again.

#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>
#include <qix/runtime/CoreLibrary.h>
#include <qix/core/ExecutionContext.h>
#include <qix/state/History.h>
#include <qix/core/Library.h>
#include <qix/state/Message.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>
#include <qix/containers/ObjectMap.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/state/ObjectSpace.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/runtime/Program.h>
#include <qix/runtime/Service.h>
#include <qix/core/StateObject.h>
#include <qix/values/Time.h>
#include <qix/state/Transaction.h>
#include <qix/state/TransactionBuilder.h>
#include <qix/core/View.h>

#include <platform/Process.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
class TxValue : public qix::ScalarValue<TxValue, qix::Object, int64_t>
{
public:
    int64_t get() const noexcept { return getValue(); }
    void set(int64_t v, bool notify = true) { setValue(v, notify); }

    QIX_CLASS(TxValue, Object)
};

class TxItem : public qix::Object
{
public:
    TxValue value;
    qix::WeakPointer<TxItem> link;

    QIX_CLASS(TxItem, Object, .members = {{QIX_MEMBER(value)}, {QIX_MEMBER(link)}})
};

// Edits of its parts are recorded as edits of the whole.
class TxUnit : public qix::Object
{
public:
    TxValue a;
    TxValue b;
    bool isTransactionUnit() const override { return true; }

    QIX_CLASS(TxUnit, Object, .members = {{QIX_MEMBER(a)}, {QIX_MEMBER(b)}})
};

class TxDocument : public qix::Object
{
public:
    TxValue value;
    qix::OwnedVector<TxItem> items;
    qix::OwnedPointer<TxItem> child;
    TxUnit unit;
    qix::ObjectMap named;

    QIX_CLASS(TxDocument, Object,
              .members = {{QIX_MEMBER(value)},
                          {QIX_MEMBER(items)},
                          {QIX_MEMBER(child)},
                          {QIX_MEMBER(unit)},
                          {QIX_MEMBER(named), .type = "Map({key=TxValue,value=TxItem})"}})
};

class TransactionTestLibrary : public qix::Library
{
public:
    TransactionTestLibrary()
    {
        // The classes of the object library that these tests rely on, for as
        // long as no module of the library declares them.
        declareIfAbsent<qix::Time>();
        declareIfAbsent<qix::StateObject>();
        declareIfAbsent<qix::Message>();
        declareIfAbsent<qix::MessageProcessor>();
        declareIfAbsent<qix::StoreMessageProcessor>();
        declareIfAbsent<qix::MirroringMessage>();
        declareIfAbsent<qix::Transaction>();
        declareIfAbsent<qix::DummyTransaction>();
        declareIfAbsent<qix::CompositeTransaction>();
        declareIfAbsent<qix::MirroredTransaction>();
        declareIfAbsent<qix::CreateObjectMirroredTransaction>();
        declareIfAbsent<qix::UpdateObjectMirroredTransaction>();
        declareIfAbsent<qix::DestroyObjectMirroredTransaction>();
        declareIfAbsent<qix::History>();

        declare<TxValue>();
        declare<TxItem>();
        declare<TxUnit>();
        declare<TxDocument>();
    }
    juce::String getName() const override { return "TransactionTest"; }

private:
    template <class T>
    void declareIfAbsent()
    {
        if (qix::findClass(T::getClassExpression()) == nullptr)
            declare<T>();
    }
};

// Keeps every batch it is given.
struct RecordingProcessor : qix::MessageProcessor
{
    RecordingProcessor() : qix::MessageProcessor("recorder") {}
    void processMessages(const qix::MessageBatch& batch, qix::Object*) override { batches.push_back(batch); }
    std::vector<qix::MessageBatch> batches;
};

struct ContextRecorder : qix::ExecutionContextView
{
    juce::StringArray errors, scopes;
    void error(const juce::String& text) override { errors.add(text); }
    void enterScope(const juce::String& name) override { scopes.add("enter " + name); }
    void leaveScope() override { scopes.add("leave"); }
};

struct ChangeCounter : qix::View
{
    int count = 0;
    void objectChanged(qix::Object*, qix::Object*) override { ++count; }
};

// A space whose edits are kept in one history, as a document's are.
class DocumentSpace : public qix::ObjectSpace
{
public:
    using qix::ObjectSpace::ObjectSpace;
    qix::History* getHistory(qix::Object*) override { return history; }
    qix::History* history = nullptr;
};

// The State a mirroring message of the batch carries.
qix::StatePtr sentState(const qix::StatePtr& message)
{
    const qix::StatePtr state = message != nullptr ? message->findVariable("state") : nullptr;
    return state != nullptr ? state->getPointedState() : nullptr;
}

int64_t sentInteger(const qix::StatePtr& message)
{
    const qix::StatePtr state = sentState(message);
    return state != nullptr ? state->getInteger() : -1;
}

class TransactionFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new TransactionTestLibrary());
        program = std::make_unique<qix::Program>("transaction tests");
        service = std::make_unique<qix::Service>("data");
        service->setThreadId(platform::getCurrentThreadId());
        program->addService(service.get());
        service->getExecutionContext().addView(context = new ContextRecorder());
        space = std::make_unique<DocumentSpace>("data");
        service->addObjectSpace(space.get());

        document = make<TxDocument>("TxDocument");
        space->setRootObject(document, true);
        history = qix::Ref<qix::History>(make<qix::History>("History"));
        history->attach(space.get(), nullptr, nullptr);
        history->clear("Open document");
        space->history = history.get();
        space->enableTransactions(&target);
    }

    void TearDown() override
    {
        space->history = nullptr;
        history = {};
        service->removeObjectSpace(space.get());
        space.reset();
        program->removeService(service.get());
        service.reset();
        program.reset();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("TransactionTest");
        qix::shutdownCoreLibraries();
    }

    template <class T>
    static T* make(const char* className)
    {
        qix::Class* c = qix::findClass(className);
        EXPECT_NE(c, nullptr) << className;
        return c != nullptr ? static_cast<T*>(c->createObject()) : nullptr;
    }

    TxItem* appendItem(int64_t value)
    {
        auto* item = make<TxItem>("TxItem");
        item->value.set(value, false);
        document->items.append(item, true);
        return item;
    }

    // The last transaction of the history, as a composite.
    qix::CompositeTransaction* lastCommitted() const
    {
        return dynamic_cast<qix::CompositeTransaction*>(history->getTransaction(history->getNumTransactions() - 1));
    }

    qix::TransactionMakerObjectSpaceView& maker() const { return *space->getTransactionMaker(); }

    RecordingProcessor target;
    std::unique_ptr<qix::Program> program;
    std::unique_ptr<qix::Service> service;
    std::unique_ptr<DocumentSpace> space;
    ContextRecorder* context = nullptr;
    TxDocument* document = nullptr;
    qix::Ref<qix::History> history;
};

template <class T>
const T* subTransaction(const qix::CompositeTransaction* composite, int index)
{
    return composite != nullptr ? dynamic_cast<const T*>(composite->getTransaction(index)) : nullptr;
}
} // namespace

// --- transactions ---------------------------------------------------------------------

using TransactionTexts = TransactionFixture;

TEST_F(TransactionTexts, NameOrKindClassAndShortState)
{
    const qix::StatePtr valueState = qix::exportObjectToTrackedState(document->value, true, true);
    const qix::StatePtr untagged = new qix::State(static_cast<int64_t>(4));
    const juce::String shortValue = valueState->toString(1);

    qix::UpdateObjectMirroredTransaction update(&document->value, valueState, nullptr);
    qix::CreateObjectMirroredTransaction create(&document->value, valueState);
    qix::DestroyObjectMirroredTransaction destroy(&document->value, valueState);
    qix::UpdateObjectMirroredTransaction untaggedUpdate(&document->value, untagged, nullptr);
    qix::UpdateObjectMirroredTransaction namedUpdate(&document->value, valueState, nullptr);
    namedUpdate.setName("Set value", false);
    qix::CompositeTransaction unnamedComposite;
    qix::CompositeTransaction namedComposite("Move layers");
    qix::DummyTransaction dummy("Open demo.compo");

    const struct
    {
        const qix::Transaction& transaction;
        juce::String text;
    } cases[] = {
        {update, "Update TxValue " + shortValue},
        {create, "Create TxValue " + shortValue},
        {destroy, "Delete TxValue " + shortValue},
        {untaggedUpdate, "Update <noclass> 4"},
        {namedUpdate, "Set value"},
        {unnamedComposite, "Composite Transaction"},
        {namedComposite, "Move layers"},
        {dummy, "Open demo.compo"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.transaction.toString(), c.text);
}

using TransactionMessages = TransactionFixture;

// What commit, undo and redo of each kind send, one batch each.
TEST_F(TransactionMessages, EachKindSendsWhatItsOperationNeeds)
{
    document->value.set(7);
    const qix::StatePtr now = qix::exportObjectToTrackedState(document->value, true, true);
    const qix::StatePtr before = new qix::State(static_cast<int64_t>(3));

    const struct
    {
        const char* kind;
        std::function<qix::Transaction*()> make;
        size_t commits, undos, redos;
    } cases[] = {
        {"create", [&] { return new qix::CreateObjectMirroredTransaction(&document->value, now); }, 1, 0, 1},
        {"update", [&] { return new qix::UpdateObjectMirroredTransaction(&document->value, now, before); }, 1, 1, 1},
        {"update without old state",
         [&] { return new qix::UpdateObjectMirroredTransaction(&document->value, now, nullptr); }, 1, 0, 1},
        {"destroy", [&] { return new qix::DestroyObjectMirroredTransaction(&document->value, now); }, 0, 1, 0},
        {"dummy", [&] { return new qix::DummyTransaction("x"); }, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        std::unique_ptr<qix::Transaction> transaction(c.make());
        target.batches.clear();
        transaction->sendCommit(&target);
        transaction->sendUndo(&target);
        transaction->sendRedo(&target);
        ASSERT_EQ(target.batches.size(), 3u);
        EXPECT_EQ(target.batches[0].size(), c.commits);
        EXPECT_EQ(target.batches[1].size(), c.undos);
        EXPECT_EQ(target.batches[2].size(), c.redos);
        for (const auto& batch : target.batches)
            for (const auto& message : batch)
                EXPECT_EQ(message->getClass(), qix::MirroringMessage::getStaticClass());
        document->value.set(7);
    }
}

TEST_F(TransactionMessages, UndoAndRedoApplyLocallyBeforeSending)
{
    document->value.set(7);
    const qix::StatePtr now = qix::exportObjectToTrackedState(document->value, true, true);
    const qix::StatePtr before = qix::exportObjectToTrackedState(document->value, true, true);
    before->setInteger(3);
    qix::UpdateObjectMirroredTransaction update(&document->value, now, before);

    update.sendCommit(&target);
    EXPECT_EQ(document->value.get(), 7) << "commit only sends";
    update.sendUndo(&target);
    EXPECT_EQ(document->value.get(), 3);
    update.sendRedo(&target);
    EXPECT_EQ(document->value.get(), 7);
    ASSERT_EQ(target.batches.size(), 3u);
    EXPECT_EQ(sentInteger(target.batches[0][0]), 7);
    EXPECT_EQ(sentInteger(target.batches[1][0]), 3);
    EXPECT_EQ(sentInteger(target.batches[2][0]), 7);
}

TEST_F(TransactionMessages, CompositeUndoesInReverseOrderAndBatchesEverything)
{
    auto* composite = new qix::CompositeTransaction("Two");
    auto* first = make<TxItem>("TxItem");
    auto* second = make<TxItem>("TxItem");
    document->items.append(first, true);
    document->items.append(second, true);
    auto update = [](TxValue& value, int64_t newValue, int64_t oldValue) {
        value.set(newValue);
        const qix::StatePtr oldState = qix::exportObjectToTrackedState(value, true, true);
        oldState->setInteger(oldValue);
        return new qix::UpdateObjectMirroredTransaction(&value, qix::exportObjectToTrackedState(value, true, true),
                                                        oldState);
    };
    composite->transactions.append(update(first->value, 2, 1), true);
    composite->transactions.append(update(second->value, 20, 10), true);
    qix::Ref<qix::CompositeTransaction> holder(composite);

    composite->sendCommit(&target);
    composite->sendUndo(&target);
    composite->sendRedo(&target);
    ASSERT_EQ(target.batches.size(), 3u);
    auto values = [](const qix::MessageBatch& batch) {
        std::vector<int64_t> out;
        for (const auto& m : batch)
            out.push_back(sentInteger(m));
        return out;
    };
    EXPECT_EQ(values(target.batches[0]), (std::vector<int64_t>{2, 20}));
    EXPECT_EQ(values(target.batches[1]), (std::vector<int64_t>{10, 1}));
    EXPECT_EQ(values(target.batches[2]), (std::vector<int64_t>{2, 20}));
}

TEST_F(TransactionMessages, OnlyCommitStampsThePerformTime)
{
    qix::DummyTransaction transaction("x");
    const int64_t before = juce::Time::currentTimeMillis();
    transaction.sendCommit(&target);
    const int64_t stamped = transaction.performTime.getValue();
    EXPECT_GE(stamped, before);
    transaction.performTime.setValue(5, false);
    transaction.sendUndo(&target);
    transaction.sendRedo(&target);
    EXPECT_EQ(transaction.performTime.getValue(), 5);
}

// --- history -----------------------------------------------------------------------------

using HistoryOperations = TransactionFixture;

// Starting from A (base), B, C at position 2.
TEST_F(HistoryOperations, AddUndoRedoGoToAndClear)
{
    const struct
    {
        const char* what;
        std::function<void(qix::History&)> operation;
        std::vector<juce::String> names;
        int position;
        size_t batches;
    } cases[] = {
        {"undo", [](qix::History& h) { h.undo(); }, {"A", "B", "C"}, 1, 1},
        {"add after undo forgets the undone",
         [](qix::History& h) {
             h.undo();
             h.add(new qix::DummyTransaction("D"));
         },
         {"A", "B", "D"},
         2,
         1},
        {"undo twice, redo once",
         [](qix::History& h) {
             h.undo();
             h.undo();
             h.redo();
         },
         {"A", "B", "C"},
         1,
         3},
        {"the base entry cannot be undone",
         [](qix::History& h) {
             h.goTo(0);
             h.undo();
         },
         {"A", "B", "C"},
         0,
         2},
        {"nothing to redo at the end", [](qix::History& h) { h.redo(); }, {"A", "B", "C"}, 2, 0},
        {"goTo the base", [](qix::History& h) { h.goTo(0); }, {"A", "B", "C"}, 0, 2},
        {"goTo back to the end",
         [](qix::History& h) {
             h.goTo(0);
             h.goTo(2);
         },
         {"A", "B", "C"},
         2,
         4},
        {"goTo the position", [](qix::History& h) { h.goTo(2); }, {"A", "B", "C"}, 2, 0},
        {"goTo past the end", [](qix::History& h) { h.goTo(3); }, {"A", "B", "C"}, 2, 0},
        {"goTo below the base", [](qix::History& h) { h.goTo(-1); }, {"A", "B", "C"}, 2, 0},
        {"goToTransaction", [](qix::History& h) { h.goToTransaction(h.getTransaction(1)); }, {"A", "B", "C"}, 1, 1},
        {"clear", [](qix::History& h) { h.clear("Reload x"); }, {"Reload x"}, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        qix::Ref<qix::History> h(make<qix::History>("History"));
        h->messageProcessor.set(&target, true);
        for (const char* name : {"A", "B", "C"})
            h->add(new qix::DummyTransaction(name));
        ASSERT_EQ(h->getPosition(), 2);
        target.batches.clear();

        c.operation(*h);
        std::vector<juce::String> names;
        for (int i = 0; i < h->getNumTransactions(); ++i)
            names.push_back(h->getTransaction(i)->toString());
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(h->getPosition(), c.position);
        EXPECT_EQ(target.batches.size(), c.batches);
    }
}

TEST_F(HistoryOperations, FirstEntryIsTheBase)
{
    qix::Ref<qix::History> h(make<qix::History>("History"));
    h->messageProcessor.set(&target, true);
    EXPECT_FALSE(h->isCleared()) << "a history without transactions";
    EXPECT_FALSE(h->canUndo());
    EXPECT_FALSE(h->canRedo());

    h->add(new qix::DummyTransaction("Open x"));
    EXPECT_EQ(h->getPosition(), 0);
    EXPECT_FALSE(h->canUndo());
    EXPECT_FALSE(h->canRedo());

    h->clear("Clear history");
    EXPECT_EQ(h->getNumTransactions(), 1);
    EXPECT_TRUE(h->isCleared());
    h->add(new qix::DummyTransaction("edit"));
    EXPECT_FALSE(h->isCleared());
    EXPECT_TRUE(h->canUndo());
    EXPECT_TRUE(h->isApplied(h->getTransaction(1)));
    h->undo();
    EXPECT_TRUE(h->isCleared());
    EXPECT_FALSE(h->isApplied(h->getTransaction(1)));
    EXPECT_TRUE(h->isApplied(h->getTransaction(0)));
    EXPECT_TRUE(h->canRedo());
}

TEST_F(HistoryOperations, NotificationsOfAddAndGoTo)
{
    qix::Ref<qix::History> h(make<qix::History>("History"));
    h->messageProcessor.set(&target, true);
    for (const char* name : {"A", "B", "C"})
        h->add(new qix::DummyTransaction(name));
    h->undo();

    ChangeCounter counter;
    counter.observe(h.get());
    h->goTo(1);
    EXPECT_EQ(counter.count, 0) << "goTo the position does nothing";
    h->add(new qix::DummyTransaction("D"));
    EXPECT_EQ(counter.count, 2) << "the undone entry goes silently; the append and the new position notify";
}

TEST_F(HistoryOperations, WithoutMessageProcessorNothingMoves)
{
    qix::Ref<qix::History> h(make<qix::History>("History"));
    for (const char* name : {"A", "B", "C"})
        h->add(new qix::DummyTransaction(name));
    h->undo();
    h->goTo(0);
    EXPECT_EQ(h->getPosition(), 2);

    h->messageProcessor.set(&target, true);
    h->goTo(0);
    h->messageProcessor.set(nullptr, true);
    h->redo();
    h->goTo(2);
    EXPECT_EQ(h->getPosition(), 0);
}

// --- builders and scopes -------------------------------------------------------------------

using TransactionScopes = TransactionFixture;

TEST_F(TransactionScopes, RepeatedSetsMakeOneUpdateFromFirstToLast)
{
    {
        qix::ScopedTransaction transaction("Set value", &document->value);
        for (int v : {1, 2, 3})
            document->value.set(v);
        EXPECT_TRUE(target.batches.empty()) << "nothing is sent before the scope ends";
    }
    ASSERT_EQ(target.batches.size(), 1u);
    ASSERT_EQ(target.batches[0].size(), 1u);
    EXPECT_EQ(sentInteger(target.batches[0][0]), 3);

    ASSERT_EQ(history->getNumTransactions(), 2);
    EXPECT_EQ(history->getPosition(), 1);
    const auto* composite = lastCommitted();
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(composite->toString(), "Set value");
    EXPECT_GT(composite->performTime.getValue(), 0);
    ASSERT_EQ(composite->getNumTransactions(), 1);
    const auto* update = subTransaction<qix::UpdateObjectMirroredTransaction>(composite, 0);
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->getState()->getInteger(), 3);
    ASSERT_NE(update->getOldState(), nullptr);
    EXPECT_EQ(update->getOldState()->getInteger(), 0);
    EXPECT_EQ(history->messageProcessor.get(), &target);
}

TEST_F(TransactionScopes, WithoutHistoryTheCommitIsStillSent)
{
    space->history = nullptr;
    const int64_t objects = space->getNumObjects();
    {
        qix::ScopedTransaction transaction("Add item", &document->items);
        appendItem(2);
    }
    ASSERT_EQ(target.batches.size(), 1u);
    EXPECT_EQ(target.batches[0].size(), 2u);
    EXPECT_EQ(history->getNumTransactions(), 1);
    EXPECT_EQ(space->getNumObjects(), objects + 1) << "the new item; the composite and its parts left the space";
}

// Every object ends as it began, wherever the scope was opened.
TEST_F(TransactionScopes, UnchangedStatesGiveNoTransaction)
{
    TxItem* item = appendItem(4);
    const struct
    {
        const char* what;
        qix::Object* scopeObject;
        bool asUnit;
        std::function<void()> edit;
    } cases[] = {
        {"the variable itself", &document->value, false,
         [&] {
             document->value.set(5);
             document->value.set(0);
         }},
        {"an embedded variable of the scope's object", document, false,
         [&] {
             document->value.set(5);
             document->value.set(0);
         }},
        {"a part of a transaction unit", &document->unit.a, false,
         [&] {
             document->unit.b.set(5);
             document->unit.b.set(0);
         }},
        {"an element of a vector recorded as a unit", &document->items, true,
         [&] {
             item->value.set(9);
             item->value.set(4);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        target.batches.clear();
        const int entries = history->getNumTransactions();
        {
            qix::ScopedTransaction transaction("No-op", c.scopeObject, c.asUnit);
            c.edit();
        }
        EXPECT_TRUE(target.batches.empty());
        EXPECT_EQ(history->getNumTransactions(), entries);
    }
}

TEST_F(TransactionScopes, AppendingToAVectorRecordsTheCreationAndTheVector)
{
    TxItem* added = nullptr;
    {
        qix::ScopedTransaction transaction("Add item", &document->items);
        added = appendItem(6);
    }
    const auto* composite = lastCommitted();
    ASSERT_NE(composite, nullptr);
    ASSERT_EQ(composite->getNumTransactions(), 2);
    const auto* create = subTransaction<qix::CreateObjectMirroredTransaction>(composite, 0);
    const auto* update = subTransaction<qix::UpdateObjectMirroredTransaction>(composite, 1);
    ASSERT_NE(create, nullptr);
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(create->getPointer().getHeldTarget(), added);
    EXPECT_EQ(update->getPointer().getHeldTarget(), &document->items);
    ASSERT_NE(update->getOldState(), nullptr);
    EXPECT_EQ(update->getOldState()->getNumVariables(), 0);
    ASSERT_EQ(update->getState()->getNumVariables(), 1);
    EXPECT_EQ(update->getState()->getVariable(0)->getWeakPointerUid(), added->getUid());
    ASSERT_EQ(target.batches.size(), 1u);
    EXPECT_EQ(target.batches[0].size(), 2u);
}

TEST_F(TransactionScopes, UndoAndRedoOfAnAppendThroughTheHistory)
{
    {
        qix::ScopedTransaction transaction("Add item", &document->items);
        appendItem(6);
    }
    ASSERT_EQ(document->items.size(), 1);
    const uint64_t uid = document->items.getElement(0)->getUid();

    history->undo();
    EXPECT_EQ(document->items.size(), 0);
    EXPECT_EQ(space->findObject(uid), nullptr);
    history->redo();
    ASSERT_EQ(document->items.size(), 1);
    EXPECT_EQ(document->items.getElement(0)->getUid(), uid);
    EXPECT_EQ(document->items.getElement(0)->value.get(), 6);
    EXPECT_TRUE(context->errors.isEmpty()) << context->errors.joinIntoString("\n");
}

TEST_F(TransactionScopes, DestroyedPendingObjectLeavesOnlyItsDestructionAtTheEnd)
{
    auto* first = make<TxItem>("TxItem");
    document->child.set(first, true);
    {
        qix::ScopedTransaction transaction("Replace", document);
        first->value.set(8); // pending
        document->child.set(nullptr, false);
        document->value.set(4);
    }
    const auto* composite = lastCommitted();
    ASSERT_NE(composite, nullptr);
    ASSERT_EQ(composite->getNumTransactions(), 2);
    const auto* update = subTransaction<qix::UpdateObjectMirroredTransaction>(composite, 0);
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->getPointer().getHeldTarget(), &document->value);
    const auto* destroy = subTransaction<qix::DestroyObjectMirroredTransaction>(composite, 1);
    ASSERT_NE(destroy, nullptr);
    EXPECT_EQ(destroy->getPointer().getHeldTarget(), nullptr);
    EXPECT_FALSE(destroy->getPointer().getStoredAddress().isEmpty()) << "the address outlives the object";
}

TEST_F(TransactionScopes, NestedNamedScopeBecomesTheLastSubTransaction)
{
    {
        qix::ScopedTransaction outer("Outer", document);
        document->value.set(1);
        {
            qix::ScopedTransaction inner("Inner", &document->unit.a);
            document->unit.a.set(2);
        }
        EXPECT_TRUE(target.batches.empty()) << "an inner scope does not commit";
        EXPECT_EQ(history->getNumTransactions(), 1);
    }
    ASSERT_EQ(target.batches.size(), 1u);
    EXPECT_EQ(target.batches[0].size(), 2u);
    ASSERT_EQ(history->getNumTransactions(), 2);
    const auto* composite = lastCommitted();
    ASSERT_EQ(composite->getNumTransactions(), 2);
    const auto* inner = subTransaction<qix::CompositeTransaction>(composite, 1);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->toString(), "Inner");
    EXPECT_EQ(maker().getNumEntries(), 0);
}

TEST_F(TransactionScopes, VolatileScopeInsideANamedOneRecordsIntoIt)
{
    {
        qix::ScopedTransaction outer("Outer", document);
        {
            qix::ScopedVolatileTransaction programmatic(document);
            EXPECT_FALSE(space->isInsideVolatileTransaction());
            document->value.set(3);
        }
        EXPECT_TRUE(target.batches.empty());
    }
    ASSERT_EQ(target.batches.size(), 1u);
    const auto* composite = lastCommitted();
    ASSERT_NE(composite, nullptr);
    ASSERT_EQ(composite->getNumTransactions(), 1);
    const auto* nested = subTransaction<qix::CompositeTransaction>(composite, 0);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->toString(), "Volatile");
}

TEST_F(TransactionScopes, NamedScopeInsideAVolatileOneIsVolatile)
{
    TxItem* item = appendItem(1);
    {
        qix::ScopedVolatileTransaction programmatic(space.get());
        EXPECT_TRUE(space->isInsideVolatileTransaction());
        {
            qix::ScopedTransaction named("Named", &item->value);
            item->value.set(2);
            item->value.set(3);
            document->value.set(4);
        }
        EXPECT_EQ(target.batches.size(), 1u) << "the inner scope is volatile too and sends when it ends";
    }
    EXPECT_FALSE(space->isInsideVolatileTransaction());
    EXPECT_EQ(history->getNumTransactions(), 1) << "volatile edits are not recorded for undo";
    ASSERT_EQ(target.batches.size(), 1u) << "the outer scope saw no change of its own";
    ASSERT_EQ(target.batches[0].size(), 2u) << "one message per changed object";
    EXPECT_EQ(sentInteger(target.batches[0][0]), 3);
    EXPECT_EQ(sentInteger(target.batches[0][1]), 4);
}

TEST_F(TransactionScopes, VolatileScopeSendsCreationsAndChanges)
{
    {
        qix::ScopedVolatileTransaction nothing(document);
    }
    EXPECT_TRUE(target.batches.empty()) << "no change, no batch";

    TxItem* removed = appendItem(1);
    {
        qix::ScopedVolatileTransaction programmatic(document);
        auto* scope = dynamic_cast<qix::VolatileTransactionBuilderImplementation*>(programmatic.getBuilder());
        ASSERT_NE(scope, nullptr);
        removed->value.set(5);
        EXPECT_TRUE(scope->hasOnlyChangesInside(removed));
        EXPECT_FALSE(scope->hasOnlyChangesInside(&document->unit));
        document->items.removeAt(0, true); // its change goes with it
        appendItem(2);
    }
    ASSERT_EQ(target.batches.size(), 1u);
    const auto& batch = target.batches[0];
    ASSERT_EQ(batch.size(), 2u) << "the new item, then the vector";
    EXPECT_EQ(sentState(batch[0])->getClass(), qix::findClass("TxItem"));
    EXPECT_EQ(sentState(batch[1])->getNumVariables(), 1);
}

TEST_F(TransactionScopes, SuspendedTransactionsRecordNothing)
{
    space->suspendTransactions();
    {
        qix::ScopedTransaction named("Named", document);
        EXPECT_EQ(maker().getNumEntries(), 2);
        EXPECT_EQ(maker().getTop(), nullptr);
        document->value.set(1);
        {
            qix::ScopedVolatileTransaction programmatic(document);
            document->value.set(2);
            appendItem(3);
        }
        EXPECT_EQ(maker().getNumEntries(), 2);
    }
    EXPECT_EQ(maker().getNumEntries(), 1);
    space->leaveTransaction(nullptr);
    EXPECT_EQ(maker().getNumEntries(), 0);
    EXPECT_TRUE(target.batches.empty());
    EXPECT_EQ(history->getNumTransactions(), 1);

    {
        qix::ScopedTransaction named("After", &document->value);
        document->value.set(7);
    }
    EXPECT_EQ(target.batches.size(), 1u) << "recording resumes";
}

// The pointer changes when its target goes; that change counts only when the
// pointer was recorded.
TEST_F(TransactionScopes, ChangeOfAWeakPointerToAGoneTarget)
{
    TxItem* holder = appendItem(1);
    for (bool recordHolder : {false, true})
    {
        SCOPED_TRACE(recordHolder ? "recorded pointer" : "unrecorded pointer");
        TxItem* gone = appendItem(3);
        holder->link.set(gone, true);
        qix::ScopedTransaction transaction("Remove", &document->items);
        auto* builder = dynamic_cast<qix::CreateTransactionBuilderImplementation*>(transaction.getBuilder());
        ASSERT_NE(builder, nullptr);
        if (recordHolder)
            transaction.recordObject(holder, false);
        document->items.removeAt(document->items.indexOf(gone), true);
        EXPECT_EQ(holder->link.get(), nullptr);
        EXPECT_EQ(builder->getPendingObject() == &holder->link, recordHolder);
    }
}

TEST_F(TransactionScopes, RecordChangeFromAndRecordUpdate)
{
    TxValue backup;
    backup.set(3, false);
    document->value.set(7); // a live edit, outside any transaction
    {
        qix::ScopedTransaction transaction("Set value", &document->value);
        transaction.recordChangeFrom(&document->value, &backup);
    }
    const auto* change = subTransaction<qix::UpdateObjectMirroredTransaction>(lastCommitted(), 0);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->getState()->getInteger(), 7);
    EXPECT_EQ(change->getOldState()->getInteger(), 3);

    {
        qix::ScopedTransaction transaction("Touch", &document->value);
        transaction.recordUpdate(&document->value);
    }
    const auto* touch = subTransaction<qix::UpdateObjectMirroredTransaction>(lastCommitted(), 0);
    ASSERT_NE(touch, nullptr);
    EXPECT_TRUE(touch->getState()->equals(*touch->getOldState()));
}

TEST_F(TransactionScopes, ScopeWithoutSpaceOnlyEntersItsContextScope)
{
    qix::Ref<TxItem> loose(make<TxItem>("TxItem"));
    {
        qix::ScopedTransaction transaction("Loose", loose.get());
        EXPECT_EQ(transaction.getSpace(), nullptr);
        EXPECT_TRUE(transaction.hasOnlyChangesInside(loose.get()));
        loose->value.set(3);
    }
    {
        qix::ScopedVolatileTransaction programmatic(loose.get());
        EXPECT_EQ(programmatic.getBuilder(), nullptr);
    }
    EXPECT_EQ(context->scopes, juce::StringArray({"enter Transaction Loose", "leave"}));
    EXPECT_TRUE(target.batches.empty());
}

TEST_F(TransactionScopes, SpaceWithoutTransactionsDoesNothing)
{
    qix::ObjectSpace plain("plain");
    EXPECT_EQ(plain.beginTransaction("x", nullptr), nullptr);
    EXPECT_EQ(plain.beginVolatileTransaction(), nullptr);
    plain.suspendTransactions();
    plain.leaveTransaction(nullptr);
    EXPECT_FALSE(plain.isInsideVolatileTransaction());

    qix::TransactionMakerObjectSpaceView* first = space->getTransactionMaker();
    RecordingProcessor other;
    space->enableTransactions(&other);
    EXPECT_EQ(space->getTransactionMaker(), first) << "only the first call counts";
    EXPECT_EQ(space->getTransactionTarget(), &target);
}

TEST_F(TransactionScopes, OnlyTheFirstTransactionTargetCounts)
{
    qix::ObjectSpace plain("plain");
    RecordingProcessor first, second;
    plain.setTransactionTarget(&first);
    qix::TransactionMakerObjectSpaceView* maker = plain.getTransactionMaker();
    ASSERT_NE(maker, nullptr);
    plain.setTransactionTarget(&second);
    EXPECT_EQ(plain.getTransactionMaker(), maker);
    EXPECT_EQ(plain.getTransactionTarget(), &first);
}

TEST_F(TransactionScopes, LeavingARecordedBuilderOverAVolatileOneIsReported)
{
    auto& m = maker();
    auto* programmatic = new qix::VolatileTransactionBuilderImplementation(nullptr);
    m.push(programmatic);
    auto* composite = new qix::CompositeTransaction("Broken");
    composite->enableReferenceCounting();
    auto* recorded = new qix::CreateTransactionBuilderImplementation(nullptr, composite, nullptr);
    recorded->addTransaction(new qix::DummyTransaction("x"));
    m.push(recorded);

    m.leave(recorded, *space);
    ASSERT_EQ(context->errors.size(), 3);
    EXPECT_EQ(context->errors[0],
              "fatal: TransactionMakerObjectSpaceView::leave get a bad transaction. Transactions size: 1");
    EXPECT_TRUE(context->errors[1].startsWith("transaction back: "));
    EXPECT_EQ(context->errors[2], "transaction back type: VolatileTransactionBuilderImplementation");
    m.leave(programmatic, *space);
    EXPECT_EQ(m.getNumEntries(), 0);
}

// --- recordState: one recorded state per object ----------------------------------------------

using TransactionRecordState = TransactionFixture;

TEST_F(TransactionRecordState, SplitsVectorsMapsAndPointersPerObject)
{
    TxItem* element = appendItem(5);
    auto* pointee = make<TxItem>("TxItem");
    pointee->value.set(6, false);
    document->child.set(pointee, true);
    auto* key = make<TxValue>("TxValue");
    key->set(1, false);
    auto* mapped = make<TxItem>("TxItem");
    mapped->value.set(7, false);
    document->named.set(key, mapped, true);

    qix::ScopedTransaction transaction("Inspect", document, true);
    auto* builder = dynamic_cast<qix::CreateTransactionBuilderImplementation*>(transaction.getBuilder());
    ASSERT_NE(builder, nullptr);
    auto recorded = [&](qix::Object* o) { return builder->getRecordedState(o); };

    ASSERT_NE(recorded(document), nullptr);
    ASSERT_NE(recorded(&document->value), nullptr);

    const qix::StatePtr items = recorded(&document->items);
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->getNumVariables(), 1);
    EXPECT_EQ(items->getVariable(0)->getKind(), qix::State::Kind::WeakPointer);
    EXPECT_EQ(items->getVariable(0)->getWeakPointerUid(), element->getUid());
    ASSERT_NE(recorded(element), nullptr);
    ASSERT_NE(recorded(&element->value), nullptr);
    EXPECT_EQ(recorded(&element->value)->getInteger(), 5);

    const qix::StatePtr child = recorded(&document->child);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->getKind(), qix::State::Kind::WeakPointer);
    EXPECT_EQ(child->getWeakPointerUid(), pointee->getUid());
    ASSERT_NE(recorded(&pointee->value), nullptr);
    EXPECT_EQ(recorded(&pointee->value)->getInteger(), 6);

    ASSERT_NE(recorded(mapped), nullptr);
    ASSERT_NE(recorded(&mapped->value), nullptr);
    EXPECT_EQ(recorded(&mapped->value)->getInteger(), 7);
    EXPECT_EQ(document->named.find(key), mapped) << "the temporary key leaves the map alone";
    EXPECT_EQ(document->named.getNumElements(), 1u);

    // The split states are what later edits are compared with.
    mapped->value.set(8);
    pointee->value.set(9);
    builder->flushPendingChange();
    const auto* composite = builder->getTransaction();
    ASSERT_EQ(composite->getNumTransactions(), 2);
    const auto* first = subTransaction<qix::UpdateObjectMirroredTransaction>(composite, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->getOldState(), nullptr);
    EXPECT_EQ(first->getOldState()->getInteger(), 7);
}

TEST_F(TransactionRecordState, AScopeOnAPartRecordsTheHighestTransactionUnit)
{
    qix::ScopedTransaction transaction("Set a", &document->unit.a);
    auto* builder = dynamic_cast<qix::CreateTransactionBuilderImplementation*>(transaction.getBuilder());
    ASSERT_NE(builder, nullptr);
    EXPECT_NE(builder->getRecordedState(&document->unit), nullptr);
    EXPECT_NE(builder->getRecordedState(&document->unit.b), nullptr);
    EXPECT_EQ(builder->getRecordedState(document), nullptr) << "the climb stops at the first standalone owner";
}
} // namespace KAVEL_TEST_UNIT
} // namespace

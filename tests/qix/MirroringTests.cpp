#include "ServiceTestSupport.h"
#include "TestClasses.h"

#include <qix/state/Message.h>
#include <qix/core/DynamicProxy.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Integer.h>
#include <qix/values/Number.h>
#include <qix/values/PlainValueAccess.h>
#include <qix/values/Real.h>
#include <qix/values/StringObject.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/state/ObjectSpace.h>
#include <qix/state/ObjectSpaceMirrorer.h>
#include <qix/runtime/Program.h>
#include <qix/runtime/Service.h>
#include <qix/state/TransactionBuilder.h>

#include <platform/Process.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <utility>
#include <thread>
#include <typeinfo>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace kerneltest;

namespace
{
// A document-like root holding toys in an owned vector.
class Shelf : public qix::Object
{
public:
    Number label;
    qix::OwnedVector<Toy> toys;

    QIX_CLASS(Shelf, Object, .members = {{QIX_MEMBER(label)}, {QIX_MEMBER(toys)}})
};

// Like a toy, but it records nothing: two threads change marbles at once.
class Marble : public qix::Object
{
public:
    Number count;
    Number size;

    QIX_CLASS(Marble, Object, .members = {{QIX_MEMBER(count)}, {QIX_MEMBER(size)}})
};

class Tray : public qix::Object
{
public:
    Number label;
    qix::OwnedVector<Marble> marbles;

    QIX_CLASS(Tray, Object, .members = {{QIX_MEMBER(label)}, {QIX_MEMBER(marbles)}})
};

// A uid kept as a plain value, saved as a bare weak pointer.
class UidValue : public qix::ScalarValue<UidValue, qix::Object, uint64_t>
{
public:
    void save(qix::ObjectExporter& exporter) const override { exporter.exportWeakPointer(getValue()); }
    bool load(qix::ObjectImporter& importer) override
    {
        uint64_t uid = 0;
        if (!importer.readWeakPointer(uid))
            return false;
        setValue(uid, true);
        return true;
    }

    QIX_CLASS(UidValue, Object)
};

// A member of each plain kind beside a weak pointer and toys.
class Panel : public qix::Object
{
public:
    qix::Boolean flag;
    Number count;
    qix::Real level;
    qix::StringObject title;
    UidValue chosen;
    qix::WeakPointer<Toy> favourite;
    qix::OwnedVector<Toy> toys;

    QIX_CLASS(Panel, Object,
              .members = {{QIX_MEMBER(flag)},
                          {QIX_MEMBER(count)},
                          {QIX_MEMBER(level)},
                          {QIX_MEMBER(title)},
                          {QIX_MEMBER(chosen)},
                          {QIX_MEMBER(favourite)},
                          {QIX_MEMBER(toys)}})
};

// A pin to any object or member, declared before the toys it may name.
class Board : public qix::Object
{
public:
    qix::ObjectWeakPointer pin;
    qix::OwnedVector<Toy> toys;

    QIX_CLASS(Board, Object, .members = {{QIX_MEMBER(pin)}, {QIX_MEMBER(toys)}})
};

// Panels and boards added to a mirrored root, each in one go with what it holds.
class Cabinet : public qix::Object
{
public:
    qix::OwnedVector<Panel> panels;
    qix::OwnedVector<Board> boards;

    QIX_CLASS(Cabinet, Object, .members = {{QIX_MEMBER(panels)}, {QIX_MEMBER(boards)}})
};

// Subclasses of plain value classes that load through the plain classes'
// load but that the record does not know: their members go through the load.
class LoadedBoolean : public qix::Boolean
{
    QIX_CLASS(LoadedBoolean, Boolean)
};
class LoadedInteger : public qix::Integer
{
    QIX_CLASS(LoadedInteger, Integer)
};
class LoadedReal : public qix::Real
{
    QIX_CLASS(LoadedReal, Real)
};
class LoadedPositiveReal : public qix::PositiveReal
{
    QIX_CLASS(LoadedPositiveReal, PositiveReal)
};
class LoadedString : public qix::StringObject
{
    QIX_CLASS(LoadedString, StringObject)
};

// Each plain kind twice: a member of a plain class, which the record sets
// straight, and its twin of a subclass, which it loads. The owner notes the
// changes it is told of, and whether it and the member were being assigned.
class Twins : public qix::Object
{
public:
    qix::Boolean flag;
    LoadedBoolean flagTwin;
    qix::Integer whole;
    LoadedInteger wholeTwin;
    qix::Real level;
    LoadedReal levelTwin;
    qix::PositiveReal gain;
    LoadedPositiveReal gainTwin;
    qix::StringObject title;
    LoadedString titleTwin;

    // What the owner was told, for the plain members and for their twins,
    // each line naming the plain member.
    std::vector<std::string> told, toldOfTwins;

    void variableChanged(qix::Object* variable, qix::Object*) override
    {
        const qix::VariableSignature* declaration = getDeclarationOfVariable(variable);
        std::string name = declaration != nullptr ? declaration->name.toStdString() : "?";
        const bool twin = name.size() > 4 && name.compare(name.size() - 4, 4, "Twin") == 0;
        if (twin)
            name.resize(name.size() - 4);
        (twin ? toldOfTwins : told)
            .push_back(name + (hasFlag(BeingAssigned) ? " owner assigned" : "")
                       + (variable->hasFlag(BeingAssigned) ? " member assigned" : ""));
    }

    QIX_CLASS(Twins, Object,
              .members = {{QIX_MEMBER(flag)},
                          {QIX_MEMBER(flagTwin)},
                          {QIX_MEMBER(whole)},
                          {QIX_MEMBER(wholeTwin)},
                          {QIX_MEMBER(level)},
                          {QIX_MEMBER(levelTwin)},
                          {QIX_MEMBER(gain)},
                          {QIX_MEMBER(gainTwin)},
                          {QIX_MEMBER(title)},
                          {QIX_MEMBER(titleTwin)}})
};

// A marble with members of its own, which a proxy of a marble holds elsewhere.
class BigMarble : public Marble
{
public:
    Number weight;
    qix::StringObject colour;

    QIX_CLASS(BigMarble, Marble, .members = {{QIX_MEMBER(weight)}, {QIX_MEMBER(colour)}})
};

// A space "data" that makes every marble of a derived class as a proxy of a
// plain marble, as the proxy engine space makes devices.
class ProxyingSpace : public qix::ObjectSpace
{
public:
    ProxyingSpace() : qix::ObjectSpace("data") {}

    qix::Object* createInstance(qix::Class* classObject, qix::Object* owner) override
    {
        if (classObject == nullptr || classObject == Marble::getStaticClass()
            || !classObject->inheritsFrom(Marble::getStaticClass()))
            return qix::ObjectSpace::createInstance(classObject, owner);
        auto* proxy = new qix::DynamicProxy<Marble>();
        proxy->createExtraVariables(*classObject);
        proxy->setOwner(owner);
        proxy->enableReferenceCounting();
        return proxy;
    }
};

class MessagesTestLibrary : public qix::Library
{
public:
    MessagesTestLibrary()
    {
        declare<BigMarble>();
        declare<LoadedBoolean>();
        declare<LoadedInteger>();
        declare<LoadedReal>();
        declare<LoadedPositiveReal>();
        declare<LoadedString>();
        declare<Twins>();
        declare<UidValue>();
        declare<Panel>();
        declare<Board>();
        declare<Cabinet>();
        declare<Marble>();
        declare<Tray>();
        declare<Shelf>();
    }
    juce::String getName() const override { return "MessagesTest"; }
};

// Notes the size of each held-back diff when it is applied.
class HookRecorder : public qix::Service
{
public:
    using Service::Service;
    void hook(qix::Message& message) override
    {
        const auto& diff = static_cast<qix::DiffObjectSpaceMessage&>(message);
        servicetest::probeLog().add(-1, diff.getNumCreations() + diff.getNumChanges());
    }
};

// Hands the messages a space sends over to another thread, which takes them
// one by one.
class Handover : public qix::MessageProcessor
{
public:
    Handover() : MessageProcessor("handover") {}
    void processMessages(const qix::MessageBatch& batch, qix::Object*) override
    {
        const std::lock_guard<std::mutex> guard(mutex);
        for (const auto& state : batch)
            queue.push_back(state);
    }
    qix::StatePtr take()
    {
        const std::lock_guard<std::mutex> guard(mutex);
        if (queue.empty())
            return nullptr;
        qix::StatePtr state = queue.front();
        queue.pop_front();
        return state;
    }

private:
    std::mutex mutex;
    std::deque<qix::StatePtr> queue;
};

// Two services with a space named "data" each; the test's thread plays
// whichever service is working.
class Mirroring : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new KernelTestLibrary());
        qix::TopLevelLibrary::getInstance().addSubLibrary(new MessagesTestLibrary());
        qix::TopLevelLibrary::getInstance().addSubLibrary(new servicetest::ServiceTestLibrary());
        servicetest::probeLog().take();
        program = std::make_unique<qix::Program>("test program");
        source = std::make_unique<qix::Service>("data");
        mirror = std::make_unique<HookRecorder>("rendering");
        for (auto* s : {source.get(), mirror.get()})
        {
            s->getExecutionContext().addView(new Collector(messages));
            program->addService(s);
        }
        sourceSpace = std::make_unique<qix::ObjectSpace>("data");
        mirrorSpace = std::make_unique<qix::ObjectSpace>("data");
        sourceSpace->setOwner(source.get());
        mirrorSpace->setOwner(mirror.get());
        source->addObjectSpace(sourceSpace.get());
        mirror->addObjectSpace(mirrorSpace.get());
        runAs(*source);
    }

    void TearDown() override
    {
        runAs(*source);
        sourceSpace.reset();
        runAs(*mirror);
        mirrorSpace.reset();
        for (auto* s : {source.get(), mirror.get()})
            program->removeService(s);
        mirror.reset();
        source.reset();
        program.reset();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("ServiceTest");
        top.removeSubLibrary("MessagesTest");
        top.removeSubLibrary("KernelTest");
        qix::shutdownCoreLibraries();
    }

    void runAs(qix::Service& service)
    {
        source->setThreadId(qix::invalidThreadId);
        mirror->setThreadId(qix::invalidThreadId);
        service.setThreadId(platform::getCurrentThreadId());
    }

    // A shelf as the root of the source space.
    Shelf* newSourceShelf()
    {
        auto* shelf = static_cast<Shelf*>(qix::findClass("Shelf")->createObject());
        sourceSpace->setRootObject(shelf, true);
        return shelf;
    }

    // A new toy at the end of the shelf.
    static Toy* addToy(Shelf& shelf)
    {
        auto* toy = static_cast<Toy*>(qix::findClass("Toy")->createObject());
        shelf.toys.append(toy, true);
        return toy;
    }

    // A source shelf with two toys, mirrored and delivered, the probe log
    // emptied: where the tests of received change lists begin.
    struct ShelfOfTwo
    {
        Shelf* shelf;
        Toy* a;
        Toy* b;
    };
    ShelfOfTwo mirrorShelfOfTwo()
    {
        sourceSpace->enableMirroring(mirror.get(), false, 20.0);
        Shelf* shelf = newSourceShelf();
        Toy* a = addToy(*shelf);
        Toy* b = addToy(*shelf);
        deliver();
        servicetest::probeLog().take();
        return {shelf, a, b};
    }

    // Flushes the source's mirror and applies what the mirror service received.
    void deliver()
    {
        runAs(*source);
        sourceSpace->getMirrorer()->flush();
        runAs(*mirror);
        mirror->processQueuedMessages(mirror->getExecutionContext());
        runAs(*source);
    }

    struct Collector : qix::ExecutionContextView
    {
        explicit Collector(juce::StringArray& target) : out(target) {}
        void error(const juce::String& text) override { out.add("Error: " + text); }
        void warning(const juce::String& text) override { out.add("Warning: " + text); }
        juce::StringArray& out;
    };

    static juce::String exported(const qix::Object* o)
    {
        return o == nullptr ? juce::String("<none>") : qix::exportObjectToState(*o, qix::ExportComplete)->toText();
    }

    juce::StringArray messages;
    std::unique_ptr<qix::Program> program;
    std::unique_ptr<qix::Service> source;
    std::unique_ptr<qix::Service> mirror;
    std::unique_ptr<qix::ObjectSpace> sourceSpace;
    std::unique_ptr<qix::ObjectSpace> mirrorSpace;
};
} // namespace

TEST_F(Mirroring, TheMirrorFollowsCreationsChangesAndRemovals)
{
    sourceSpace->enableMirroring(mirror.get(), true, 20.0);
    auto* shelf = newSourceShelf();
    auto* toy = addToy(*shelf);
    toy->count.set(5);
    deliver();
    ASSERT_NE(mirrorSpace->getRootObject(), nullptr);
    EXPECT_EQ(exported(mirrorSpace->getRootObject()), exported(shelf));
    EXPECT_EQ(mirrorSpace->findObject(toy->getUid()) != nullptr, true) << "same uid on both sides";

    shelf->label.set(9);
    toy->size.set(4);
    deliver();
    EXPECT_EQ(exported(mirrorSpace->getRootObject()), exported(shelf));

    shelf->toys.removeAt(0, true);
    deliver();
    EXPECT_EQ(exported(mirrorSpace->getRootObject()), exported(shelf));
    EXPECT_EQ(mirrorSpace->getNumObjects(), sourceSpace->getNumObjects());
    EXPECT_TRUE(messages.isEmpty()) << messages.joinIntoString("\n");
}

TEST_F(Mirroring, AWeakPointerAddedWithItsTargetInOneGoPointsIntoTheMirror)
{
    // The panel is built apart, its favourite set while the toy has no uid
    // and no space yet, then added with everything it holds at once.
    sourceSpace->enableMirroring(mirror.get(), true, 20.0);
    auto* cabinet = static_cast<Cabinet*>(qix::findClass("Cabinet")->createObject());
    sourceSpace->setRootObject(cabinet, true);
    deliver();

    auto* panel = static_cast<Panel*>(qix::findClass("Panel")->createObject());
    auto* toy = static_cast<Toy*>(qix::findClass("Toy")->createObject());
    panel->toys.append(toy, true);
    panel->favourite.set(toy, true);
    cabinet->panels.append(panel, true);
    ASSERT_NE(toy->getUid(), 0u);
    deliver();

    auto* mirrored = dynamic_cast<Cabinet*>(mirrorSpace->getRootObject());
    ASSERT_NE(mirrored, nullptr);
    ASSERT_EQ(mirrored->panels.size(), 1);
    Panel& copy = *mirrored->panels[0];
    ASSERT_EQ(copy.toys.size(), 1);
    EXPECT_EQ(copy.favourite.get(), copy.toys[0]) << "the mirror's favourite is the mirror's toy";
    EXPECT_NE(copy.favourite.get(), toy);
    EXPECT_EQ(copy.favourite.getAddress().getUid(), toy->getUid());
    EXPECT_TRUE(messages.isEmpty()) << messages.joinIntoString("\n");
}

TEST_F(Mirroring, APinToALaterPartOfATreeAddedInOneGoPointsIntoTheMirror)
{
    // The first board's pin names a member of a toy on the second board:
    // when the first board comes into the space, the toy has no uid yet.
    // Both ways in: the whole tree as the root, and the boards appended one
    // after the other between two flushes.
    for (const bool asRoot : {true, false})
    {
        SCOPED_TRACE(asRoot ? "as the root" : "appended");
        sourceSpace->enableMirroring(mirror.get(), true, 20.0);
        auto* cabinet = static_cast<Cabinet*>(qix::findClass("Cabinet")->createObject());
        if (!asRoot)
        {
            sourceSpace->setRootObject(cabinet, true);
            deliver();
        }
        auto* pinned = static_cast<Board*>(qix::findClass("Board")->createObject());
        auto* holding = static_cast<Board*>(qix::findClass("Board")->createObject());
        auto* toy = static_cast<Toy*>(qix::findClass("Toy")->createObject());
        holding->toys.append(toy, true);
        pinned->pin.set(&toy->size, true);
        EXPECT_TRUE(pinned->pin.getAddress().isEmpty()) << "nothing to name it by yet";
        cabinet->boards.append(pinned, true);
        cabinet->boards.append(holding, true);
        if (asRoot)
            sourceSpace->setRootObject(cabinet, true);
        deliver();

        auto* mirrored = dynamic_cast<Cabinet*>(mirrorSpace->getRootObject());
        ASSERT_NE(mirrored, nullptr);
        ASSERT_EQ(mirrored->boards.size(), 2);
        ASSERT_EQ(mirrored->boards[1]->toys.size(), 1);
        EXPECT_EQ(mirrored->boards[0]->pin.get(), &mirrored->boards[1]->toys[0]->size)
            << "the mirror's pin names the mirror's member";
        EXPECT_NE(mirrored->boards[0]->pin.get(), &toy->size);
        EXPECT_TRUE(messages.isEmpty()) << messages.joinIntoString("\n");
        sourceSpace->clearRoot();
        deliver();
    }
}

TEST_F(Mirroring, ProxiesSendAndReceiveTheMembersTheyHoldElsewhere)
{
    // Both sides make proxies; the source also holds a real big marble.
    for (auto [service, space] : {std::pair{source.get(), &sourceSpace}, std::pair{mirror.get(), &mirrorSpace}})
    {
        runAs(*service);
        service->removeObjectSpace(space->get());
        *space = std::make_unique<ProxyingSpace>();
        (*space)->setOwner(service);
        service->addObjectSpace(space->get());
    }
    runAs(*source);
    sourceSpace->enableMirroring(mirror.get(), false, 20.0);
    auto* tray = static_cast<Tray*>(qix::findClass("Tray")->createObject());
    sourceSpace->setRootObject(tray, true);
    auto* real = static_cast<BigMarble*>(qix::findClass("BigMarble")->createObject());
    tray->marbles.append(real, true);
    qix::Object* proxy = sourceSpace->createInstance(qix::findClass("BigMarble"), nullptr);
    ASSERT_TRUE(qix::isDynamicProxy(*proxy));
    tray->marbles.append(static_cast<Marble*>(proxy), true);
    deliver();
    runAs(*mirror);
    qix::Object* mirroredReal = mirrorSpace->findObject(real->getUid());
    qix::Object* mirroredProxy = mirrorSpace->findObject(proxy->getUid());
    runAs(*source);
    ASSERT_TRUE(mirroredReal != nullptr && mirroredProxy != nullptr);
    EXPECT_TRUE(qix::isDynamicProxy(*mirroredReal));

    for (int round = 1; round <= 3; ++round)
    {
        SCOPED_TRACE(round);
        real->weight.set(round);
        real->count.set(10 + round);
        real->colour.setValue("red " + juce::String(round), true);
        static_cast<Number*>(proxy->getVariableByName("weight"))->set(20 + round);
        static_cast<Number*>(proxy->getVariableByName("count"))->set(30 + round);
        static_cast<qix::StringObject*>(proxy->getVariableByName("colour"))->setValue("blue", true);
        deliver();
        EXPECT_EQ(exported(mirroredReal), exported(real));
        EXPECT_EQ(exported(mirroredProxy), exported(proxy));
        EXPECT_EQ(exported(mirrorSpace->getRootObject()), exported(tray));
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.joinIntoString("\n");
}

TEST_F(Mirroring, DiffsForOneSpaceMergeUntilAnotherMessageComes)
{
    sourceSpace->enableMirroring(mirror.get(), true, 20.0);
    auto* shelf = newSourceShelf();
    auto* first = addToy(*shelf);
    auto* second = addToy(*shelf);
    deliver();
    servicetest::probeLog().take();

    first->count.set(1);
    sourceSpace->getMirrorer()->flush();
    second->count.set(2);
    sourceSpace->getMirrorer()->flush();
    qix::processMessage(*mirror, servicetest::ProbeMessage(7, 0), nullptr);
    first->size.set(3);
    sourceSpace->getMirrorer()->flush();
    ASSERT_EQ(mirror->getNumQueuedMessages(), 4);

    runAs(*mirror);
    mirror->processQueuedMessages(mirror->getExecutionContext());
    runAs(*source);
    const std::vector<std::pair<int, int>> expected{{-1, 2}, {7, 0}, {-1, 1}};
    EXPECT_EQ(servicetest::probeLog().take(), expected)
        << "the first two diffs reach the space as one, before the other message; the last comes at the end";
    EXPECT_EQ(exported(mirrorSpace->getRootObject()), exported(shelf));
    EXPECT_TRUE(messages.isEmpty()) << messages.joinIntoString("\n");
}

TEST_F(Mirroring, ChangesBetweenFlushesAreCollectedOnce)
{
    auto* shelf = newSourceShelf();
    qix::StoreMessageProcessor store("store");
    sourceSpace->enableMirroring(&store, true, 20.0);
    for (int i = 1; i <= 5; ++i)
        shelf->label.set(i);
    addToy(*shelf);
    shelf->toys.removeAt(0, true);
    sourceSpace->getMirrorer()->flush();
    ASSERT_EQ(store.messages.size(), 1u);
    const qix::State& diff = *store.messages[0];
    EXPECT_EQ(diff.findVariable("creations"), nullptr) << "created then detached: not sent";
    EXPECT_EQ(qix::DiffObjectSpaceMessage::readChanges(diff).size(), 2u)
        << "the shelf's label and its vector, once each";
}

TEST_F(Mirroring, DiffMessageTexts)
{
    qix::DiffObjectSpaceMessage diff(sourceSpace.get(), false);
    EXPECT_EQ(diff.toString(), "DiffObjectSpaceMessage: ");
    qix::Ref<Toy> a(static_cast<Toy*>(qix::findClass("Toy")->createObject()));
    qix::Ref<Toy> b(static_cast<Toy*>(qix::findClass("Toy")->createObject()));
    qix::Ref<Toy> c(static_cast<Toy*>(qix::findClass("Toy")->createObject()));
    for (auto* t : {a.get(), b.get(), c.get()})
        t->attach(sourceSpace.get(), nullptr, nullptr);
    for (auto* t : {a.get(), b.get(), c.get()})
        diff.addCreation(t);
    EXPECT_EQ(diff.toString(), "DiffObjectSpaceMessage: 3 creations, ");
    diff.addChange(&a->count);
    diff.addChange(&b->count);
    EXPECT_EQ(diff.toString(), "DiffObjectSpaceMessage: 3 creations, 2 changes");
    for (auto* t : {a.get(), b.get(), c.get()})
        t->detach();
}

TEST_F(Mirroring, ADiffSendsItsChangesInAddressOrderAndTheLaterOfOneAddress)
{
    qix::Ref<Toy> a(static_cast<Toy*>(qix::findClass("Toy")->createObject()));
    qix::Ref<Toy> b(static_cast<Toy*>(qix::findClass("Toy")->createObject()));
    qix::Ref<Toy> c(static_cast<Toy*>(qix::findClass("Toy")->createObject()));
    for (auto* t : {a.get(), b.get(), c.get()})
        t->attach(sourceSpace.get(), nullptr, nullptr);

    // Put out of order, one address twice in one diff and once more in a
    // diff merged into it.
    qix::DiffObjectSpaceMessage diff(sourceSpace.get(), false), later(sourceSpace.get(), false);
    c->count.set(1);
    diff.addChange(&c->count);
    a->count.set(2);
    diff.addChange(&a->count);
    b->size.set(3);
    diff.addChange(&b->size);
    a->count.set(4);
    diff.addChange(&a->count);
    diff.addChange(&b->count);
    b->size.set(5);
    later.addChange(&b->size);
    diff.merge(later);
    EXPECT_EQ(diff.getNumChanges(), 4);

    const auto text = [](const qix::Object& o) { return qix::exportObjectToTrackedState(o, true, true)->toString(); };
    struct Sent
    {
        const Toy* toy;
        const char* member;
        juce::String state;
    };
    std::vector<Sent> expected{{a.get(), "count", text(a->count)},
                               {b.get(), "count", text(b->count)},
                               {b.get(), "size", text(b->size)},
                               {c.get(), "count", text(c->count)}};
    std::sort(expected.begin(), expected.end(), [](const Sent& x, const Sent& y) {
        return x.toy->getUid() != y.toy->getUid()
                   ? static_cast<int64_t>(x.toy->getUid()) < static_cast<int64_t>(y.toy->getUid())
                   : juce::String(x.member) < juce::String(y.member);
    });

    const qix::StatePtr saved = qix::exportObjectToState(diff, 0);
    const qix::StatePtr changes = saved->findVariable("changes");
    ASSERT_NE(changes, nullptr);
    ASSERT_EQ(changes->getNumVariables(), 4);
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const qix::State& entry = changes->getVariableState(i);
        const qix::State& address = entry.getVariableState(0);
        ASSERT_EQ(address.getNumVariables(), 3);
        EXPECT_EQ(address.getVariableState(1).getWeakPointerUid(), expected[static_cast<size_t>(i)].toy->getUid());
        EXPECT_EQ(address.getVariableState(2).getString(), expected[static_cast<size_t>(i)].member);
        ASSERT_NE(entry.getVariableState(1).getPointedState(), nullptr);
        EXPECT_EQ(entry.getVariableState(1).getPointedState()->toString(), expected[static_cast<size_t>(i)].state);
    }
    for (auto* t : {a.get(), b.get(), c.get()})
        t->detach();
}

TEST_F(Mirroring, LoadingADiffWithoutItsFlagFails)
{
    runAs(*mirror);
    const qix::StatePtr state =
        qix::State::parse(mirror->getExecutionContext(), "'DiffObjectSpaceMessage {targetSpace = \"data\"}", "test");
    ASSERT_NE(state, nullptr);
    qix::DiffObjectSpaceMessage diff;
    EXPECT_FALSE(diff.loadFromState(mirror->getExecutionContext(), *state));
    EXPECT_EQ(diff.getTargetSpace(), mirrorSpace.get());

    const qix::StatePtr unknown = qix::State::parse(
        mirror->getExecutionContext(), "{targetSpace = \"nowhere\", discardBasedOnNumChanges = True}", "test");
    EXPECT_FALSE(diff.loadFromState(mirror->getExecutionContext(), *unknown));
    EXPECT_TRUE(messages.contains("Error: Could not find space nowhere (in DiffObjectSpaceMessage::load)"))
        << messages.joinIntoString("\n");
}

TEST_F(Mirroring, MirroringMessagesLoadOrRecreateTheirObject)
{
    auto* shelf = newSourceShelf();
    qix::MirroringMessage update(&shelf->label, new qix::State(int64_t{7}));
    update.apply(source->getExecutionContext());
    EXPECT_EQ(shelf->label.get(), 7);

    qix::StatePtr lost = qix::State::parse(source->getExecutionContext(), "'Toy @77 {count = 2}", "test");
    qix::ObjectWeakPointer gone;
    gone.setAddress(qix::VariableAddress("data", 0x77), false);
    qix::MirroringMessage recreate(gone, lost);
    recreate.apply(source->getExecutionContext());
    qix::Object* recreated = sourceSpace->findObject(0x77);
    ASSERT_NE(recreated, nullptr);
    EXPECT_EQ(recreated->getOwner(), shelf) << "held under the root until its owner adopts it";
}

TEST_F(Mirroring, TheServiceQueueKeepsBatchesInOrderAndMergesDiffs)
{
    qix::StoreMessageProcessor store("store");
    store.processMessages({new qix::State(int64_t{1}), new qix::State(int64_t{2})}, nullptr);
    store.processMessages({new qix::State(int64_t{3}), new qix::State(int64_t{4}), new qix::State(int64_t{5})},
                          nullptr);
    ASSERT_EQ(store.messages.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(store.messages[static_cast<size_t>(i)]->getInteger(), i + 1);

    qix::processMessage(*mirror, qix::MirroringMessage(), nullptr);
    EXPECT_EQ(mirror->getNumQueuedMessages(), 1);
    runAs(*mirror);
    mirror->processQueuedMessages(mirror->getExecutionContext());
    EXPECT_EQ(mirror->getNumQueuedMessages(), 0);
}

TEST_F(Mirroring, ServiceMessagesTravelInAZeroTerminatedEnvelope)
{
    const juce::MemoryBlock block = qix::encodeServiceMessage("rendering", qix::MirroringMessage());
    ASSERT_GT(block.getSize(), 1u);
    EXPECT_EQ(static_cast<const char*>(block.getData())[block.getSize() - 1], 0);
    EXPECT_EQ(juce::String::fromUTF8(static_cast<const char*>(block.getData())).length() + 1,
              static_cast<int>(block.getSize()));

    qix::receiveServiceMessage(block.getData(), block.getSize(), nullptr);
    EXPECT_EQ(mirror->getNumQueuedMessages(), 1);

    const juce::MemoryBlock elsewhere = qix::encodeServiceMessage("nobody", qix::MirroringMessage());
    qix::receiveServiceMessage(elsewhere.getData(), elsewhere.getSize(), nullptr);
    EXPECT_TRUE(messages.isEmpty());

    const char broken[] = "{service = \"rendering\", message = ";
    qix::receiveServiceMessage(broken, sizeof(broken), nullptr);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("Received from network")) << messages[0];
    EXPECT_EQ(mirror->getNumQueuedMessages(), 1);
}

namespace
{
// Runs one step of a service on a thread of its own, as a service thread would.
void stepOnItsOwnThread(qix::Service& service, const std::function<void()>& step)
{
    std::thread thread([&service, &step] {
        service.setThreadId(platform::getCurrentThreadId());
        step();
        service.setThreadId(qix::invalidThreadId);
    });
    thread.join();
}
} // namespace

TEST_F(Mirroring, TwoServicesOnTheirOwnThreadsKeepTheMirrorEqual)
{
    source->setThreadId(qix::invalidThreadId);
    Shelf* shelf = nullptr;
    Toy* toy = nullptr;
    const auto sourceStep = [&](const std::function<void()>& edit) {
        stepOnItsOwnThread(*source, [&] {
            edit();
            source->tickMirroring();
        });
    };
    const auto mirrorStep = [&] {
        stepOnItsOwnThread(*mirror, [&] { mirror->processQueuedMessages(mirror->getExecutionContext()); });
    };

    sourceStep([&] {
        sourceSpace->enableMirroring(mirror.get(), true, 0.001); // one flush per 1000 s: only the first tick sends
        shelf = static_cast<Shelf*>(qix::findClass("Shelf")->createObject());
        sourceSpace->setRootObject(shelf, true);
        toy = static_cast<Toy*>(qix::findClass("Toy")->createObject());
        shelf->toys.append(toy, true);
    });
    EXPECT_EQ(mirror->getNumQueuedMessages(), 1) << "the first tick flushes at once";
    mirrorStep();
    EXPECT_EQ(exported(mirrorSpace->getRootObject()), exported(shelf));

    sourceStep([&] { toy->count.set(31); });
    EXPECT_EQ(mirror->getNumQueuedMessages(), 0) << "within the interval nothing is sent";
    sourceStep([&] { sourceSpace->disableMirroring(); });
    EXPECT_EQ(mirror->getNumQueuedMessages(), 1) << "removing the mirrorer flushes what is pending";
    mirrorStep();
    EXPECT_EQ(exported(mirrorSpace->getRootObject()), exported(shelf)) << "uids included";
    EXPECT_TRUE(messages.isEmpty()) << messages.joinIntoString("\n");
}

TEST_F(Mirroring, InternalVariablesAreNotMirrored)
{
    auto* settings = static_cast<Settings*>(qix::findClass("Settings")->createObject());
    sourceSpace->setRootObject(settings, true);
    qix::StoreMessageProcessor store("store");
    sourceSpace->enableMirroring(&store, true, 20.0);
    settings->hidden.set(3);
    sourceSpace->getMirrorer()->flush();
    EXPECT_TRUE(store.messages.empty()) << "a change of an internal variable sends nothing";
    settings->plain.set(3);
    sourceSpace->getMirrorer()->flush();
    EXPECT_EQ(store.messages.size(), 1u);
}

// A flush drops internal members by the declarations of their owners' classes:
// one class declaring an internal member beside ordinary ones, another
// declaring none, their members changed in turn.
TEST_F(Mirroring, AFlushLeavesOutInternalMembersAmongOthersOfTheirClassAndOtherClasses)
{
    auto* items = dynamic_cast<qix::ObjectOwnedVector*>(qix::findClass("OwnedVector(Object)")->createObject());
    ASSERT_NE(items, nullptr);
    sourceSpace->setRootObject(items, true);
    auto* first = static_cast<Settings*>(qix::findClass("Settings")->createObject());
    auto* marble = static_cast<Marble*>(qix::findClass("Marble")->createObject());
    auto* second = static_cast<Settings*>(qix::findClass("Settings")->createObject());
    for (qix::Object* item :
         {static_cast<qix::Object*>(first), static_cast<qix::Object*>(marble), static_cast<qix::Object*>(second)})
        items->append(item, true);
    qix::StoreMessageProcessor store("store");
    sourceSpace->enableMirroring(&store, true, 20.0);

    first->hidden.set(1);
    marble->count.set(2);
    first->plain.set(3);
    second->hidden.set(4);
    marble->size.set(5);
    second->hidden.set(6);
    sourceSpace->getMirrorer()->flush();

    ASSERT_EQ(store.messages.size(), 1u);
    std::set<std::pair<uint64_t, juce::String>> sent;
    for (const auto& [address, state] : qix::DiffObjectSpaceMessage::readChanges(*store.messages[0]))
    {
        ASSERT_EQ(address.getPath().size(), 1u);
        EXPECT_EQ(address.getSpaceName(), "data");
        sent.insert({address.getUid(), address.getPath()[0]});
    }
    const std::set<std::pair<uint64_t, juce::String>> expected{
        {first->getUid(), "plain"}, {marble->getUid(), "count"}, {marble->getUid(), "size"}};
    EXPECT_EQ(sent, expected);
}

TEST_F(Mirroring, CreationsOfExistingUidsBecomeChangesAndOlderStatesAreDropped)
{
    runAs(*mirror);
    auto* shelf = static_cast<Shelf*>(qix::findClass("Shelf")->createObject());
    mirrorSpace->setRootObject(shelf, true);
    auto* existing = addToy(*shelf);
    const juce::String uid = juce::String::toHexString(static_cast<juce::int64>(existing->getUid()));

    const auto apply = [&](const qix::StatePtr& state) {
        qix::DiffObjectSpaceMessage diff;
        ASSERT_TRUE(diff.loadFromState(mirror->getExecutionContext(), *state));
        diff.apply(mirror->getExecutionContext());
    };
    // A creation for a uid the mirror already has is loaded into that object.
    apply(qix::State::parse(mirror->getExecutionContext(),
                            "{targetSpace = \"data\", discardBasedOnNumChanges = True, creations = {=> 'Toy @" + uid
                                + " {count = 7}}}",
                            "test"));
    EXPECT_EQ(shelf->toys.size(), 1);
    EXPECT_EQ(shelf->toys.getElement(0), existing);
    EXPECT_EQ(existing->count.get(), 7);

    // A change whose state is older than the mirror's own object is dropped.
    existing->count.set(8);
    existing->count.set(9);
    qix::DiffObjectSpaceMessage diff(mirrorSpace.get(), true);
    diff.addChange(&existing->count);
    qix::StateObjectExporter exporter(0);
    diff.save(exporter);
    const qix::StatePtr saved = exporter.getRootState();
    qix::State& change = *saved->findVariable("changes")->getVariableState(0).getVariableState(1).getPointedState();
    change.setInteger(100);
    change.setChangeNumber(1);
    apply(saved);
    EXPECT_EQ(existing->count.get(), 9) << "the mirror keeps its newer value";

    change.setChangeNumber(static_cast<int64_t>(existing->count.getNumChanges()) + 5);
    apply(saved);
    EXPECT_EQ(existing->count.get(), 100) << "a newer state is loaded";
}

TEST_F(Mirroring, UnknownSpacesAndNonMessagesAreSkipped)
{
    runAs(*mirror);
    const qix::StatePtr forNowhere =
        qix::State::parse(mirror->getExecutionContext(),
                          "'DiffObjectSpaceMessage {targetSpace = \"nowhere\", discardBasedOnNumChanges = True, "
                          "creations = {=> 'Toy @1 {count = 7}}}",
                          "test");
    const qix::StatePtr notAMessage = qix::State::parse(mirror->getExecutionContext(), "'Toy {count = 4}", "test");
    mirror->processMessages({forNowhere, notAMessage}, nullptr);
    mirror->processQueuedMessages(mirror->getExecutionContext());
    EXPECT_EQ(mirrorSpace->getRootObject(), nullptr) << "nothing applied through a missing space";
    EXPECT_EQ(mirrorSpace->getNumObjects(), 0);
    EXPECT_EQ(messages, juce::StringArray("Error: Could not find space nowhere (in DiffObjectSpaceMessage::load)"));
}

namespace
{
// Sees the deletion of what it observes.
struct LifeWatch : qix::View
{
    void objectDeleted(qix::Object*) override { deleted = true; }
    bool deleted = false;
};
} // namespace

// The rendering side creates objects and sends them back as transactions:
// each is recreated on the data side ahead of the vector that holds it and
// waits there until that vector's state adopts it.
TEST_F(Mirroring, ObjectsRecreatedAheadOfTheirOwnerLiveOnlyWhileSomethingHoldsThem)
{
    sourceSpace->enableMirroring(mirror.get(), true, 20.0);
    auto* shelf = newSourceShelf();
    deliver();
    auto* mirrorShelf = static_cast<Shelf*>(mirrorSpace->getRootObject());
    ASSERT_NE(mirrorShelf, nullptr);
    mirrorSpace->enableTransactions(source.get());

    const auto editOnMirror = [&](const char* name, const std::function<void()>& edit) {
        runAs(*mirror);
        {
            qix::ScopedTransaction transaction(name, &mirrorShelf->toys);
            edit();
        }
        runAs(*source);
        source->processQueuedMessages(source->getExecutionContext());
    };
    const auto addToyOnMirror = [&] {
        uint64_t uid = 0;
        editOnMirror("Add toy", [&] {
            auto* toy = static_cast<Toy*>(qix::findClass("Toy")->createObject());
            mirrorShelf->toys.append(toy, true);
            uid = toy->getUid();
        });
        return uid;
    };

    // Adopted, then deleted by a later message.
    const uint64_t first = addToyOnMirror();
    qix::Object* adopted = sourceSpace->findObject(first);
    ASSERT_NE(adopted, nullptr);
    EXPECT_EQ(adopted->getOwner(), &shelf->toys);
    EXPECT_EQ(adopted->getReferenceCount(), 1) << "held by its vector alone";
    LifeWatch firstWatch;
    firstWatch.observe(adopted);
    editOnMirror("Remove toy", [&] { mirrorShelf->toys.removeAt(0, true); });
    EXPECT_EQ(shelf->toys.size(), 0);
    EXPECT_EQ(sourceSpace->findObject(first), nullptr);
    EXPECT_TRUE(firstWatch.deleted);

    // Adopted, then removed by its owner on this side.
    const uint64_t second = addToyOnMirror();
    ASSERT_NE(sourceSpace->findObject(second), nullptr);
    LifeWatch secondWatch;
    secondWatch.observe(sourceSpace->findObject(second));
    shelf->toys.removeAt(0, true);
    EXPECT_EQ(sourceSpace->findObject(second), nullptr);
    EXPECT_TRUE(secondWatch.deleted);

    // Never adopted: it waits under the root, moves under the space when the
    // root is replaced, and goes when the space is cleared.
    qix::ObjectWeakPointer gone;
    gone.setAddress(qix::VariableAddress("data", 0x77), false);
    qix::MirroringMessage(gone, qix::State::parse(source->getExecutionContext(), "'Toy @77 {count = 2}", "test"))
        .apply(source->getExecutionContext());
    qix::Object* orphan = sourceSpace->findObject(0x77);
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(orphan->getOwner(), shelf);
    LifeWatch orphanWatch;
    orphanWatch.observe(orphan);
    sourceSpace->setRootObject(qix::findClass("Shelf")->createObject(), false);
    EXPECT_EQ(orphan->getOwner(), sourceSpace.get()) << "not left under the root that went";
    sourceSpace->clear();
    EXPECT_EQ(sourceSpace->findObject(0x77), nullptr);
    EXPECT_TRUE(orphanWatch.deleted);
    EXPECT_EQ(sourceSpace->getNumObjects(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.joinIntoString("\n");
}

TEST_F(Mirroring, AMirrorIsAddedWithAnIntervalOrARateUpdatedAndRemoved)
{
    qix::StoreMessageProcessor store("store");
    sourceSpace->addMirror(&store, true, 0.3);
    ASSERT_NE(sourceSpace->getMirrorer(), nullptr);
    EXPECT_EQ(sourceSpace->getMirrorer()->getInterval(), 0.3) << "stored as given";
    EXPECT_TRUE(sourceSpace->getMirrorer()->discardsBasedOnNumChanges());
    sourceSpace->addMirror(&store, false, 5.0);
    EXPECT_EQ(sourceSpace->getMirrorer()->getInterval(), 0.3) << "only the first call counts";
    mirrorSpace->enableMirroring(&store, false, 3.0);
    EXPECT_EQ(mirrorSpace->getMirrorer()->getInterval(), 1.0 / 3.0) << "the rate's inverse";

    auto* shelf = newSourceShelf();
    sourceSpace->updateMirroring(10.0);
    EXPECT_EQ(store.messages.size(), 1u) << "the first update sends at once";
    shelf->label.set(4);
    sourceSpace->updateMirroring(10.2);
    EXPECT_EQ(store.messages.size(), 1u) << "within the interval";
    sourceSpace->updateMirroring(10.3);
    EXPECT_EQ(store.messages.size(), 2u);

    EXPECT_TRUE(sourceSpace->clearRoot());
    EXPECT_EQ(sourceSpace->getRootObject(), nullptr);
    ASSERT_EQ(store.messages.size(), 3u);
    EXPECT_EQ(store.messages[2]->getClass(), qix::ClearObjectSpaceMessage::getStaticClass());
    EXPECT_FALSE(sourceSpace->clearRoot()) << "nothing to clear";
    EXPECT_EQ(store.messages.size(), 3u);

    sourceSpace->setRootObject(qix::findClass("Shelf")->createObject(), true);
    sourceSpace->removeMirror();
    EXPECT_EQ(sourceSpace->getMirrorer(), nullptr);
    EXPECT_EQ(store.messages.size(), 4u) << "removing the mirror sends what was pending";
    sourceSpace->removeMirror();
    mirrorSpace->removeMirror();
}

namespace
{
// Both services run at once, each on its own thread: the source edits its
// shelf at random and lets its mirrorer send at its pace while the mirror's
// thread applies what arrives.
class MirroringConvergence : public Mirroring, public ::testing::WithParamInterface<uint32_t>
{
};
} // namespace

TEST_P(MirroringConvergence, RandomEditsReachTheMirrorWhileBothThreadsRun)
{
    constexpr int edits = 300;
    // Prototypes are made on first use: before the threads share them.
    qix::Ref<qix::Object> warmUp(qix::findClass("Marble")->createObject());
    sourceSpace->enableMirroring(mirror.get(), true, 2000.0);
    auto* tray = static_cast<Tray*>(qix::findClass("Tray")->createObject());
    sourceSpace->setRootObject(tray, true);
    source->setThreadId(qix::invalidThreadId);

    std::atomic<bool> sourceDone{false};
    std::thread sourceThread([&] {
        source->setThreadId(platform::getCurrentThreadId());
        std::mt19937 random(GetParam());
        for (int i = 0; i < edits; ++i)
        {
            const int count = tray->marbles.size();
            switch (random() % 5)
            {
                case 0:
                case 1: {
                    auto* marble = static_cast<Marble*>(qix::findClass("Marble")->createObject());
                    marble->count.set(static_cast<int64_t>(random() % 100));
                    tray->marbles.append(marble, true);
                    break;
                }
                case 2:
                    if (count > 0)
                        tray->marbles.removeAt(static_cast<int>(random() % static_cast<uint32_t>(count)), true);
                    break;
                case 3:
                    if (count > 0)
                    {
                        auto* marble =
                            tray->marbles.getElement(static_cast<int>(random() % static_cast<uint32_t>(count)));
                        marble->size.set(static_cast<int64_t>(random() % 1000));
                    }
                    break;
                default: tray->label.set(static_cast<int64_t>(random() % 1000)); break;
            }
            source->tickMirroring();
            if (random() % 8 == 0)
                std::this_thread::yield();
        }
        sourceSpace->getMirrorer()->flush();
        source->setThreadId(qix::invalidThreadId);
        sourceDone = true;
    });
    std::thread mirrorThread([&] {
        mirror->setThreadId(platform::getCurrentThreadId());
        for (;;)
        {
            const bool last = sourceDone;
            mirror->processQueuedMessages(mirror->getExecutionContext());
            if (last && mirror->getNumQueuedMessages() == 0)
                break;
            std::this_thread::yield();
        }
        mirror->setThreadId(qix::invalidThreadId);
    });
    sourceThread.join();
    mirrorThread.join();

    ASSERT_NE(mirrorSpace->getRootObject(), nullptr);
    EXPECT_EQ(exported(mirrorSpace->getRootObject()), exported(tray)) << "uids included";
    EXPECT_EQ(mirrorSpace->getNumObjects(), sourceSpace->getNumObjects());
    EXPECT_TRUE(messages.isEmpty()) << messages.joinIntoString("\n");
}

INSTANTIATE_TEST_SUITE_P(Seeds, MirroringConvergence, ::testing::Values(1u, 7u, 42u, 1234u, 99991u));

namespace
{
// Builds States but takes no prebuilt one: the diff walks it through every
// entry, as it does any exporter that builds no States.
class WalkingStateExporter : public qix::StateObjectExporter
{
public:
    WalkingStateExporter() : StateObjectExporter(0) {}
    bool placeVariableState(const juce::String&, const qix::StatePtr&) override { return false; }
};

juce::String walkedText(const qix::Object& message)
{
    WalkingStateExporter exporter;
    exporter.exportObject(message, true);
    return exporter.getRootState()->toText();
}

// One tick of the diff: the changes added, the message saved as a flush
// saves it (its placed entries must read as the walked ones), then cleared.
qix::StatePtr saveTick(qix::DiffObjectSpaceMessage& diff, std::initializer_list<qix::Object*> changed)
{
    for (auto* o : changed)
        diff.addChange(o);
    qix::StatePtr saved = qix::exportObjectToState(diff, 0);
    EXPECT_EQ(saved->toText(), walkedText(diff)) << "placed entries read as the walked ones";
    diff.clear(false);
    return saved;
}

const qix::State* changeEntry(const qix::State& diff, int index)
{
    const qix::StatePtr changes = diff.findVariable("changes");
    return changes != nullptr && index < changes->getNumVariables() ? &changes->getVariableState(index) : nullptr;
}

// The value a diff's state sends for a member of the object of that uid; -1 when it sends none.
int64_t sentValue(const qix::State& diff, uint64_t uid, const juce::String& member)
{
    for (const auto& [address, state] : qix::DiffObjectSpaceMessage::readChanges(diff))
        if (address.getUid() == uid && address.getPath().size() == 1 && address.getPath()[0] == member)
            return state->getInteger();
    return -1;
}
} // namespace

// Tick after tick a diff shares the change entries it wrote before; an entry
// that a message still holds is never changed, and the entries follow the
// addresses as objects come, go and change their space's name.
// Hundreds of changes, two fields of each object, put in no order and some
// twice: sent in address order (signed uid, then name), the later of one
// address winning, and applied as sent.
TEST_F(Mirroring, AManyChangeDiffIsSentInAddressOrderTheLaterOfOneAddressWinning)
{
    sourceSpace->enableMirroring(mirror.get(), false, 20.0);
    auto* shelf = newSourceShelf();
    std::vector<Toy*> toys;
    for (int i = 0; i < 400; ++i)
    {
        toys.push_back(addToy(*shelf));
    }
    deliver();
    qix::DiffObjectSpaceMessage diff(sourceSpace.get(), false);
    std::vector<std::pair<size_t, bool>> order;
    for (size_t i = 0; i < toys.size(); ++i)
        order.insert(order.end(), {{i, false}, {i, true}, {i, false}});
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    int value = 0;
    for (const auto& [i, size] : order)
    {
        Number& field = size ? toys[i]->size : toys[i]->count;
        field.set(++value);
        diff.addChange(&field);
    }

    const qix::StatePtr saved = qix::exportObjectToState(diff, 0);
    const qix::StatePtr changes = saved->findVariable("changes");
    ASSERT_NE(changes, nullptr);
    ASSERT_EQ(changes->getNumVariables(), 800);
    const auto key = [&](int i) {
        const qix::State& address = changes->getVariableState(i).getVariableState(0);
        return std::make_pair(static_cast<int64_t>(address.getVariableState(1).getWeakPointerUid()),
                              address.getVariableState(2).getString());
    };
    for (int i = 1; i < changes->getNumVariables(); ++i)
        ASSERT_LT(key(i - 1), key(i)) << i;
    for (const Toy* toy : toys)
    {
        EXPECT_EQ(sentValue(*saved, toy->getUid(), "count"), toy->count.get());
        EXPECT_EQ(sentValue(*saved, toy->getUid(), "size"), toy->size.get());
    }
    deliver();
    EXPECT_EQ(exported(mirrorSpace->getRootObject()), exported(shelf));
    sourceSpace->disableMirroring();
    EXPECT_TRUE(messages.isEmpty()) << messages.joinIntoString("\n");
}

TEST_F(Mirroring, ChangeEntriesAreSharedAcrossTicksOnlyWhenNoMessageHoldsThem)
{
    auto* shelf = newSourceShelf();
    auto* a = addToy(*shelf);
    auto* b = addToy(*shelf);
    qix::DiffObjectSpaceMessage diff(sourceSpace.get(), true);
    const auto tick = [&](std::initializer_list<qix::Object*> changed) { return saveTick(diff, changed); };

    a->count.set(1);
    b->count.set(2);
    const qix::StatePtr held = tick({&a->count, &b->count});
    const juce::String heldText = held->toText();
    a->count.set(3);
    qix::StatePtr second = tick({&a->count, &b->count});
    EXPECT_EQ(held->toText(), heldText) << "a message still held keeps what it was sent with";
    EXPECT_NE(changeEntry(*second, 0), changeEntry(*held, 0));

    // Let go of both: the next tick takes the entries of the last one again,
    // each with the state of this tick; a save through an exporter that
    // builds no States, in between, leaves them to it.
    const qix::State* reusable = changeEntry(*second, 0);
    second = nullptr;
    const juce::String before = held->toText();
    diff.addChange(&a->count);
    diff.addChange(&b->count);
    EXPECT_TRUE(walkedText(diff).contains("changes"));
    diff.clear(false);
    a->count.set(4);
    qix::StatePtr third = tick({&a->count, &b->count});
    EXPECT_EQ(changeEntry(*third, 0), reusable) << "the entry no message holds is taken again";
    EXPECT_EQ(held->toText(), before);
    EXPECT_EQ(sentValue(*third, a->getUid(), "count"), 4);
    EXPECT_EQ(sentValue(*held, a->getUid(), "count"), 1);

    // Objects go and come (a new one may take the memory of the old), an
    // address is changed that the last tick did not have, and the space is
    // named anew: each entry names what was changed in this tick.
    third = nullptr;
    shelf->toys.removeAt(1, true);
    auto* c = addToy(*shelf);
    c->size.set(8);
    a->size.set(9);
    const qix::StatePtr fourth = tick({&a->size, &c->size, &a->count});
    EXPECT_EQ(fourth->findVariable("changes")->getNumVariables(), 3);
    EXPECT_EQ(sentValue(*fourth, a->getUid(), "size"), 9);
    EXPECT_EQ(sentValue(*fourth, c->getUid(), "size"), 8);
    EXPECT_EQ(sentValue(*fourth, a->getUid(), "count"), 4);
    const qix::StatePtr fifth = tick({&c->size});
    ASSERT_NE(changeEntry(*fifth, 0), nullptr);
    EXPECT_EQ(changeEntry(*fifth, 0)->getVariableState(0).getVariableState(1).getWeakPointerUid(), c->getUid());

    sourceSpace->name.setValue("renamed", false);
    c->size.set(10);
    const qix::StatePtr sixth = tick({&c->size});
    EXPECT_EQ(changeEntry(*sixth, 0)->getVariableState(0).getVariableState(0).getString(), "renamed");
    sourceSpace->name.setValue("data", false);
    EXPECT_TRUE(messages.isEmpty()) << messages.joinIntoString("\n");
}

// A tick that changes other fields than the last one takes the entries of
// the fields it left alone for those it changed, once no message holds them:
// each entry then names and sends what this tick changed. The entries of a
// message still held keep what they were sent with, and an entry whose
// address has another number of names is not taken.
TEST_F(Mirroring, EntriesOfFieldsLeftAloneAreTakenForNewFieldsOnlyWhenNoMessageHoldsThem)
{
    auto* shelf = newSourceShelf();
    std::vector<Toy*> toys;
    for (int i = 0; i < 7; ++i)
        toys.push_back(addToy(*shelf));
    // In the order of their addresses: by signed uid.
    std::sort(toys.begin(), toys.end(), [](const Toy* a, const Toy* b) {
        return static_cast<int64_t>(a->getUid()) < static_cast<int64_t>(b->getUid());
    });
    qix::DiffObjectSpaceMessage diff(sourceSpace.get(), true);
    const auto tick = [&](std::initializer_list<qix::Object*> changed) { return saveTick(diff, changed); };
    const auto entriesOf = [](const qix::State& saved) {
        std::set<const qix::State*> entries;
        for (int i = 0; const qix::State* entry = changeEntry(saved, i); ++i)
            entries.insert(entry);
        return entries;
    };

    toys[0]->count.set(1);
    toys[1]->count.set(2);
    qix::StatePtr first = tick({&toys[0]->count, &toys[1]->count});
    const auto firstEntries = entriesOf(*first);
    first = nullptr;
    toys[2]->count.set(3);
    toys[3]->size.set(4);
    const qix::StatePtr second = tick({&toys[2]->count, &toys[3]->size});
    EXPECT_EQ(entriesOf(*second), firstEntries) << "the entries no message holds are taken again";
    EXPECT_EQ(sentValue(*second, toys[2]->getUid(), "count"), 3);
    EXPECT_EQ(sentValue(*second, toys[3]->getUid(), "size"), 4);
    EXPECT_EQ(sentValue(*second, toys[0]->getUid(), "count"), -1);
    EXPECT_EQ(sentValue(*second, toys[1]->getUid(), "count"), -1);

    // The second message is held: the next tick builds entries of its own.
    const juce::String secondText = second->toText();
    toys[4]->count.set(5);
    toys[5]->count.set(6);
    qix::StatePtr third = tick({&toys[4]->count, &toys[5]->count});
    EXPECT_EQ(second->toText(), secondText) << "a message still held keeps what it was sent with";
    for (const qix::State* entry : entriesOf(*third))
        EXPECT_EQ(entriesOf(*second).count(entry), 0u);
    EXPECT_EQ(sentValue(*third, toys[4]->getUid(), "count"), 5);
    EXPECT_EQ(sentValue(*third, toys[5]->getUid(), "count"), 6);

    // A whole object's address names no field: no field's entry is taken.
    const auto thirdEntries = entriesOf(*third);
    third = nullptr;
    const qix::StatePtr fourth = tick({toys[6]});
    ASSERT_NE(changeEntry(*fourth, 0), nullptr);
    EXPECT_EQ(thirdEntries.count(changeEntry(*fourth, 0)), 0u);
    const qix::State& address = changeEntry(*fourth, 0)->getVariableState(0);
    ASSERT_EQ(address.getNumVariables(), 2);
    EXPECT_EQ(address.getVariableState(1).getWeakPointerUid(), toys[6]->getUid());
    EXPECT_TRUE(messages.isEmpty()) << messages.joinIntoString("\n");
}

// The receiving thread reads and lets go of each message while the sending
// thread flushes the next: every message keeps the value it was sent with.
TEST_F(Mirroring, ReusedChangeEntriesStayIntactWhileAnotherThreadReadsThem)
{
    constexpr int ticks = 400;
    Handover handover;
    auto* shelf = newSourceShelf();
    auto* toy = addToy(*shelf);
    sourceSpace->enableMirroring(&handover, true, 20.0);
    sourceSpace->getMirrorer()->flush();
    while (handover.take() != nullptr)
    {
    }

    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        int64_t last = 0;
        for (;;)
        {
            const bool finished = done;
            qix::StatePtr message = handover.take();
            if (message == nullptr)
            {
                if (finished)
                    break;
                std::this_thread::yield();
                continue;
            }
            const auto sentOnce = [&] {
                const auto sent = qix::DiffObjectSpaceMessage::readChanges(*message);
                return sent.size() == 1 && sent[0].second != nullptr ? sent[0].second->getInteger() : -1;
            };
            // Read twice, a while apart: a reused entry changed under the
            // reader would show another value the second time.
            const int64_t first = sentOnce();
            std::this_thread::yield();
            const int64_t again = sentOnce();
            if (first != again || first <= last)
                ++wrong;
            last = first;
        }
    });
    for (int i = 1; i <= ticks; ++i)
    {
        toy->count.set(i);
        sourceSpace->getMirrorer()->flush();
        if (i % 16 == 0)
            std::this_thread::yield();
    }
    done = true;
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
    sourceSpace->disableMirroring();
    EXPECT_TRUE(messages.isEmpty()) << messages.joinIntoString("\n");
}

namespace
{
// The diff's state with another change list in place of the one it was sent with.
qix::StatePtr withChangeList(const qix::State& diff, const std::vector<qix::StatePtr>& entries)
{
    qix::StatePtr copy = new qix::State(diff);
    qix::StatePtr list = new qix::State();
    for (const auto& entry : entries)
        list->addVariable({}, entry);
    for (int i = 0; i < copy->getNumVariables(); ++i)
        if (copy->getVariableEntry(i).name == "changes")
            copy->setVariable(i, list);
    return copy;
}

uint64_t entryUid(const qix::StatePtr& entry)
{
    return entry->getVariableState(0).getVariableState(1).getWeakPointerUid();
}
} // namespace

// A received list in address order with no address twice (as a diff is sent)
// is applied as it came; any other is put in address order first, the later
// change of one address winning. The mirror ends the same either way, and the
// received diff counts and saves its changes as the sent one.
TEST_F(Mirroring, ReceivedChangeListsApplyInAddressOrderTheLaterOfOneAddressWinning)
{
    const ShelfOfTwo mirrored = mirrorShelfOfTwo();
    Toy *a = mirrored.a, *b = mirrored.b;

    const auto entriesOf = [&](std::initializer_list<qix::Object*> changed) {
        qix::DiffObjectSpaceMessage diff(sourceSpace.get(), false);
        for (auto* o : changed)
            diff.addChange(o);
        const qix::StatePtr saved = qix::exportObjectToState(diff, 0);
        std::vector<qix::StatePtr> entries;
        const qix::StatePtr list = saved->findVariable("changes");
        for (int i = 0; list != nullptr && i < list->getNumVariables(); ++i)
            entries.push_back(list->getVariable(i));
        return std::make_pair(saved, entries);
    };
    a->count.set(5);
    b->count.set(6);
    const auto [sent, inOrder] = entriesOf({&a->count, &b->count});
    ASSERT_EQ(inOrder.size(), 2u);
    const qix::StatePtr aFive = entryUid(inOrder[0]) == a->getUid() ? inOrder[0] : inOrder[1];
    const qix::StatePtr bSix = entryUid(inOrder[0]) == a->getUid() ? inOrder[1] : inOrder[0];
    a->count.set(7);
    const qix::StatePtr aSeven = entriesOf({&a->count}).second.at(0);

    struct Case
    {
        const char* what;
        std::vector<qix::StatePtr> entries;
        int64_t a, b;
        int numChanges;
    };
    const Case cases[] = {
        {"as sent", inOrder, 5, 6, 2},
        {"reversed", {inOrder[1], inOrder[0]}, 5, 6, 2},
        {"one address twice, the later last", {aFive, bSix, aSeven}, 7, 6, 2},
        {"one address twice, the later first", {aSeven, aFive, bSix}, 5, 6, 2},
        {"one address twice in a row", {bSix, aSeven, aFive}, 5, 6, 2},
        {"empty", {}, 0, 0, 0},
    };
    auto* mirroredA = dynamic_cast<Toy*>(mirrorSpace->findObject(a->getUid()));
    auto* mirroredB = dynamic_cast<Toy*>(mirrorSpace->findObject(b->getUid()));
    ASSERT_NE(mirroredA, nullptr);
    ASSERT_NE(mirroredB, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const qix::StatePtr state = withChangeList(*sent, c.entries);
        runAs(*mirror);
        mirroredA->count.set(0);
        mirroredB->count.set(0);
        qix::Ref<qix::Object> made(
            qix::Object::createObjectFromState(mirror->getExecutionContext(), *state, nullptr, 1, nullptr));
        auto* diff = dynamic_cast<qix::DiffObjectSpaceMessage*>(made.get());
        ASSERT_NE(diff, nullptr);
        EXPECT_EQ(diff->getNumChanges(), c.numChanges);
        EXPECT_EQ(diff->isEmpty(), c.numChanges == 0);
        const qix::StatePtr resaved = qix::exportObjectToState(*diff, 0);
        const qix::StatePtr resavedList = resaved->findVariable("changes");
        EXPECT_EQ(resavedList != nullptr ? resavedList->getNumVariables() : 0, c.numChanges);
        if (c.numChanges == 2)
        {
            // Saved again: the entries that won, in address order.
            std::vector<qix::StatePtr> winners = inOrder;
            for (auto& entry : winners)
                if (entry == aFive && c.a == 7)
                    entry = aSeven;
            EXPECT_EQ(resavedList->toText(), withChangeList(*sent, winners)->findVariable("changes")->toText());
        }
        diff->apply(mirror->getExecutionContext());
        EXPECT_EQ(mirroredA->count.get(), c.a);
        EXPECT_EQ(mirroredB->count.get(), c.b);

        // Through the service: held back, counted by its hook, applied.
        mirroredA->count.set(0);
        mirroredB->count.set(0);
        mirror->processMessages({state}, nullptr);
        mirror->processQueuedMessages(mirror->getExecutionContext());
        EXPECT_EQ(servicetest::probeLog().take(), (std::vector<std::pair<int, int>>{{-1, c.numChanges}}));
        EXPECT_EQ(mirroredA->count.get(), c.a);
        EXPECT_EQ(mirroredB->count.get(), c.b);
        runAs(*source);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.joinIntoString("\n");
}

// A received list is applied from the entries read when it was loaded; the
// message still holds them all afterwards: applied again, saved again.
TEST_F(Mirroring, AReceivedListAppliedKeepsItsChangesForAnotherApplyAndASave)
{
    const ShelfOfTwo mirrored = mirrorShelfOfTwo();
    Toy *a = mirrored.a, *b = mirrored.b;

    a->count.set(21);
    b->size.set(22);
    qix::DiffObjectSpaceMessage sending(sourceSpace.get(), false);
    sending.addChange(&a->count);
    sending.addChange(&b->size);
    const qix::StatePtr sent = qix::exportObjectToState(sending, 0);

    runAs(*mirror);
    auto* mirroredA = dynamic_cast<Toy*>(mirrorSpace->findObject(a->getUid()));
    auto* mirroredB = dynamic_cast<Toy*>(mirrorSpace->findObject(b->getUid()));
    ASSERT_NE(mirroredA, nullptr);
    ASSERT_NE(mirroredB, nullptr);
    qix::Ref<qix::Object> made(
        qix::Object::createObjectFromState(mirror->getExecutionContext(), *sent, nullptr, 1, nullptr));
    auto* diff = dynamic_cast<qix::DiffObjectSpaceMessage*>(made.get());
    ASSERT_NE(diff, nullptr);
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        mirroredA->count.set(0);
        mirroredB->size.set(0);
        diff->apply(mirror->getExecutionContext());
        EXPECT_EQ(mirroredA->count.get(), 21);
        EXPECT_EQ(mirroredB->size.get(), 22);
        EXPECT_EQ(diff->getNumChanges(), 2);
    }
    const qix::StatePtr resaved = qix::exportObjectToState(*diff, 0);
    ASSERT_NE(resaved->findVariable("changes"), nullptr);
    EXPECT_EQ(resaved->findVariable("changes")->toText(), sent->findVariable("changes")->toText());
    mirroredA->count.set(0);
    diff->apply(mirror->getExecutionContext());
    EXPECT_EQ(mirroredA->count.get(), 21) << "applied from the change list it was turned into";
    runAs(*source);
    EXPECT_TRUE(messages.isEmpty()) << messages.joinIntoString("\n");
}

// Two diffs received in one pass are merged before they are applied: the
// changes of both, the later of one address winning.
TEST_F(Mirroring, ReceivedDiffsMergeTheirChangeLists)
{
    const ShelfOfTwo mirrored = mirrorShelfOfTwo();
    Shelf* shelf = mirrored.shelf;
    Toy *a = mirrored.a, *b = mirrored.b;

    a->count.set(11);
    b->count.set(12);
    sourceSpace->getMirrorer()->flush();
    a->count.set(13);
    b->size.set(14);
    sourceSpace->getMirrorer()->flush();
    EXPECT_EQ(mirror->getNumQueuedMessages(), 2);
    runAs(*mirror);
    mirror->processQueuedMessages(mirror->getExecutionContext());
    runAs(*source);
    EXPECT_EQ(servicetest::probeLog().take(), (std::vector<std::pair<int, int>>{{-1, 3}}))
        << "a.count, b.count, b.size";
    EXPECT_EQ(exported(mirrorSpace->getRootObject()), exported(shelf));
    EXPECT_TRUE(messages.isEmpty()) << messages.joinIntoString("\n");
}

// The receiving thread keeps a few loaded diffs and applies each a while
// later, while the sending thread flushes on: a loaded diff reads the change
// list it received, which the sender must not reuse while the diff holds it.
TEST_F(Mirroring, LoadedDiffsKeepTheirChangesWhileTheSenderFlushesOn)
{
    constexpr int ticks = 300;
    Handover handover;
    sourceSpace->enableMirroring(&handover, false, 20.0);
    // Marbles record nothing: both threads change them.
    auto* tray = static_cast<Tray*>(qix::findClass("Tray")->createObject());
    sourceSpace->setRootObject(tray, true);
    auto* marble = static_cast<Marble*>(qix::findClass("Marble")->createObject());
    tray->marbles.append(marble, true);
    sourceSpace->getMirrorer()->flush();
    {
        // The mirror gets the shelf first.
        const qix::StatePtr first = handover.take();
        ASSERT_NE(first, nullptr);
        runAs(*mirror);
        mirror->processMessages({first}, nullptr);
        mirror->processQueuedMessages(mirror->getExecutionContext());
        runAs(*source);
    }
    auto* mirrored = dynamic_cast<Marble*>(mirrorSpace->findObject(marble->getUid()));
    ASSERT_NE(mirrored, nullptr);
    const uint64_t uid = marble->getUid();

    std::atomic<bool> done{false};
    std::atomic<int> wrong{0}, applied{0};
    std::thread receiver([&] {
        mirror->setThreadId(platform::getCurrentThreadId());
        qix::ExecutionContext& context = mirror->getExecutionContext();
        std::deque<std::pair<qix::Ref<qix::Object>, int64_t>> kept;
        // Each tick sends the next value: the n-th diff sends n.
        int64_t expected = 0;
        const auto applyOldest = [&] {
            auto& [made, value] = kept.front();
            static_cast<qix::DiffObjectSpaceMessage*>(made.get())->apply(context);
            if (mirrored->count.get() != value)
                ++wrong;
            ++applied;
            kept.pop_front();
        };
        for (;;)
        {
            const bool finished = done;
            qix::StatePtr state = handover.take();
            if (state == nullptr)
            {
                if (finished)
                    break;
                std::this_thread::yield();
                continue;
            }
            const int64_t value = sentValue(*state, uid, "count");
            qix::Ref<qix::Object> made(qix::Object::createObjectFromState(context, *state, nullptr, 1, nullptr));
            state = nullptr;
            if (dynamic_cast<qix::DiffObjectSpaceMessage*>(made.get()) == nullptr || value != ++expected)
            {
                ++wrong;
                continue;
            }
            kept.emplace_back(made, value);
            if (kept.size() > 3)
                applyOldest();
        }
        while (!kept.empty())
            applyOldest();
        mirror->setThreadId(qix::invalidThreadId);
    });
    for (int i = 1; i <= ticks; ++i)
    {
        marble->count.set(i);
        sourceSpace->getMirrorer()->flush();
        if (i % 16 == 0)
            std::this_thread::yield();
    }
    done = true;
    receiver.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(applied.load(), ticks);
    EXPECT_EQ(mirrored->count.get(), ticks);
    sourceSpace->disableMirroring();
    runAs(*source);
    EXPECT_TRUE(messages.isEmpty()) << messages.joinIntoString("\n");
}

namespace
{
// "uid.member=value" for each count or size a diff sends, in its order.
std::vector<std::string> sentFields(const qix::State& diff)
{
    std::vector<std::string> sent;
    for (const auto& [address, state] : qix::DiffObjectSpaceMessage::readChanges(diff))
    {
        if (address.getPath().size() != 1)
            continue;
        const juce::String& member = address.getPath()[0];
        if (member == "count" || member == "size")
            sent.push_back(std::to_string(address.getUid()) + "." + member.toStdString() + "="
                           + std::to_string(state->getInteger()));
    }
    return sent;
}

std::string field(const Toy* toy, const char* member, int value)
{
    return std::to_string(toy->getUid()) + "." + member + "=" + std::to_string(value);
}
} // namespace

// Between two flushes objects are changed over and over, removed after their
// change, and new ones take their place (perhaps their memory): the diff sends
// the change of each object still there once, with its last value, and
// nothing of one removed.
TEST_F(Mirroring, AFlushSendsEachChangedObjectStillThereOnce)
{
    auto* shelf = newSourceShelf();
    qix::StoreMessageProcessor store("store");
    sourceSpace->enableMirroring(&store, true, 20.0);
    const auto newToy = [&] { return addToy(*shelf); };
    const auto flushed = [&] {
        store.messages.clear();
        sourceSpace->getMirrorer()->flush();
        std::vector<std::string> sent;
        if (!store.messages.empty())
            sent = sentFields(*store.messages.back());
        std::sort(sent.begin(), sent.end());
        return sent;
    };
    const auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    Toy* a = newToy();
    Toy* b = newToy();
    flushed();

    a->count.set(1);
    b->count.set(2);
    shelf->toys.removeAt(1, true);
    EXPECT_EQ(flushed(), sorted({field(a, "count", 1)})) << "changed, then removed: not sent";

    Toy* c = newToy();
    flushed();
    c->count.set(3);
    shelf->toys.removeAt(1, true);
    Toy* d = newToy();
    d->count.set(4);
    EXPECT_EQ(flushed(), sorted({field(d, "count", 4)})) << "the one in its place is sent, the removed one not";

    for (int i = 1; i <= 100000; ++i)
    {
        a->count.set(i);
        a->size.set(-i);
    }
    d->size.set(5);
    EXPECT_EQ(flushed(), sorted({field(a, "count", 100000), field(a, "size", -100000), field(d, "size", 5)}))
        << "changed a hundred thousand times: sent once, with the last value";

    // Past the length at which the noted changes are squeezed, with removals
    // among them: every second toy of three thousand removed after its change.
    std::vector<Toy*> many;
    for (int i = 0; i < 3000; ++i)
        many.push_back(newToy());
    flushed();
    std::vector<std::string> expected;
    for (int i = 0; i < 3000; ++i)
        many[static_cast<size_t>(i)]->count.set(i);
    for (int i = 2999; i >= 0; --i)
    {
        if (i % 2 == 0)
            expected.push_back(field(many[static_cast<size_t>(i)], "count", i));
        else
            shelf->toys.removeAt(2 + i, true);
        many[static_cast<size_t>(i)] = nullptr;
    }
    EXPECT_EQ(flushed(), sorted(expected));
    EXPECT_EQ(flushed(), std::vector<std::string>()) << "nothing changed since";
    sourceSpace->disableMirroring();
    EXPECT_TRUE(messages.isEmpty()) << messages.joinIntoString("\n");
}

namespace
{
qix::StatePtr savedDiff(const qix::DiffObjectSpaceMessage& diff)
{
    qix::StateObjectExporter exporter(0);
    diff.save(exporter);
    return exporter.getRootState();
}
} // namespace

// The tests of the compact record: a panel mirrored, its members changed and
// sent through a diff built by hand, loaded and applied on the mirror's side.
class MirroringRecord : public Mirroring
{
protected:
    Panel* panel = nullptr;
    Panel* mirrored = nullptr;

    void SetUp() override
    {
        Mirroring::SetUp();
        sourceSpace->enableMirroring(mirror.get(), true, 20.0);
        panel = static_cast<Panel*>(qix::findClass("Panel")->createObject());
        sourceSpace->setRootObject(panel, true);
        for (int i = 0; i < 2; ++i)
            panel->toys.append(static_cast<Toy*>(qix::findClass("Toy")->createObject()), true);
        deliver();
        mirrored = dynamic_cast<Panel*>(mirrorSpace->getRootObject());
        ASSERT_NE(mirrored, nullptr);
        sourceSpace->disableMirroring();
    }

    // Loads a saved diff on the mirror's side and applies it; false when the
    // load failed.
    bool applyOnMirror(const qix::StatePtr& saved)
    {
        runAs(*mirror);
        qix::DiffObjectSpaceMessage diff;
        const bool loaded = diff.loadFromState(mirror->getExecutionContext(), *saved);
        if (loaded)
            diff.apply(mirror->getExecutionContext());
        runAs(*source);
        return loaded;
    }
};

TEST_F(MirroringRecord, EveryPlainKindTravelsInTheRecordAndArrives)
{
    struct Case
    {
        const char* what;
        std::function<qix::Object*(Panel&)> edit;
    };
    const std::vector<Case> cases{
        {"boolean", [](Panel& p) { return p.flag.setValue(true), &p.flag; }},
        {"integer", [](Panel& p) { return p.count.set(std::numeric_limits<int64_t>::min()), &p.count; }},
        {"real", [](Panel& p) { return p.level.setValue(-1.0 / 3.0), &p.level; }},
        {"real, negative zero", [](Panel& p) { return p.level.setValue(-0.0), &p.level; }},
        {"text",
         [](Panel& p) {
             return p.title.setValue(juce::String::fromUTF8("Gr\xc3\xbc\xc3\x9f"
                                                            "e \xe2\x9c\x93")),
                    &p.title;
         }},
        {"empty text", [](Panel& p) { return p.title.setValue({}), &p.title; }},
        {"bare reference", [](Panel& p) { return p.chosen.setValue(0xfedcba9876543210ull), &p.chosen; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        qix::DiffObjectSpaceMessage diff(sourceSpace.get(), false);
        qix::Object* member = c.edit(*panel);
        ASSERT_TRUE(diff.addMemberChange(member));
        const qix::StatePtr saved = savedDiff(diff);
        ASSERT_NE(saved->findVariable("record"), nullptr);
        EXPECT_EQ(saved->findVariable("record")->getKind(), qix::State::Kind::Buffer);
        EXPECT_EQ(saved->findVariable("changes"), nullptr) << "nothing in the per-change form";
        const auto sent = qix::DiffObjectSpaceMessage::readChanges(*saved);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].first, qix::VariableAddress(member));
        EXPECT_EQ(sent[0].second->toText(),
                  qix::exportObjectToState(*member, qix::ExportChangeNumbers | qix::ExportComplete)->toText())
            << "the state the per-change form sends";
        ASSERT_TRUE(applyOnMirror(saved));
        EXPECT_EQ(exported(mirrored), exported(panel));
        EXPECT_EQ(mirrored->getVariable(panel->getVariableIndex(member))->getNumChanges(), member->getNumChanges());
    }
    EXPECT_TRUE(std::signbit(mirrored->level.getValue())) << "the sign of zero kept";
    EXPECT_TRUE(messages.isEmpty()) << messages.joinIntoString("\n");
}

TEST_F(MirroringRecord, MembersThatAreNotPlainValuesOfAStandaloneObjectTakeThePerChangeForm)
{
    Toy* toy = panel->toys.getElement(0);
    panel->favourite.set(toy, true);
    qix::DiffObjectSpaceMessage diff(sourceSpace.get(), false);
    qix::DiffObjectSpaceMessage elsewhere(mirrorSpace.get(), false);
    const std::vector<std::pair<const char*, bool>> cases{
        {"a weak pointer, saved as an address", diff.addMemberChange(&panel->favourite)},
        {"an owned vector", diff.addMemberChange(&panel->toys)},
        {"a standalone object", diff.addMemberChange(toy)},
        {"the root, owned by no object", diff.addMemberChange(panel)},
        {"a member of an object of another space", elsewhere.addMemberChange(&panel->count)},
    };
    for (const auto& [what, taken] : cases)
        EXPECT_FALSE(taken) << what;
    EXPECT_TRUE(diff.isEmpty());
    EXPECT_TRUE(elsewhere.isEmpty());
}

// A diff removes a toy through its owner's vector and changes a field of it:
// the field's entry finds no object and is passed over; a toy added in the
// same diff gets its field and is named by a plain reference and a weak
// pointer of the panel.
TEST_F(MirroringRecord, EntriesOfObjectsRemovedOrCreatedInTheSameTick)
{
    Toy* removed = panel->toys.getElement(0);
    const uint64_t removedUid = removed->getUid();
    qix::DiffObjectSpaceMessage diff(sourceSpace.get(), false);
    removed->count.set(41);
    ASSERT_TRUE(diff.addMemberChange(&removed->count));
    panel->toys.removeAt(0, true);
    auto* added = static_cast<Toy*>(qix::findClass("Toy")->createObject());
    panel->toys.append(added, true);
    diff.addCreation(added);
    added->count.set(7);
    ASSERT_TRUE(diff.addMemberChange(&added->count));
    panel->chosen.setValue(added->getUid());
    ASSERT_TRUE(diff.addMemberChange(&panel->chosen));
    panel->favourite.set(added, true);
    diff.addChange(&panel->favourite);
    diff.addChange(&panel->toys);
    ASSERT_TRUE(applyOnMirror(savedDiff(diff)));

    EXPECT_EQ(mirrorSpace->findObject(removedUid), nullptr);
    auto* arrived = dynamic_cast<Toy*>(mirrorSpace->findObject(added->getUid()));
    ASSERT_NE(arrived, nullptr);
    EXPECT_EQ(arrived->count.get(), 7);
    EXPECT_EQ(mirrored->chosen.getValue(), added->getUid());
    EXPECT_EQ(mirrored->favourite.get(), arrived);
    EXPECT_EQ(exported(mirrored), exported(panel));
    EXPECT_TRUE(messages.isEmpty()) << messages.joinIntoString("\n");
}

// Held diffs merge: one entry per member, the later winning; a merge inside
// an object takes only the entries of members inside it.
TEST_F(MirroringRecord, RecordsMergeTheLaterOfOneMemberWinning)
{
    Toy* a = panel->toys.getElement(0);
    Toy* b = panel->toys.getElement(1);
    const auto field = [](qix::Object* member, int64_t value) {
        return qix::VariableAddress(member).toString() + "=" + juce::String(value);
    };
    const auto sentFieldsOf = [](const qix::DiffObjectSpaceMessage& diff) {
        std::vector<juce::String> sent;
        for (const auto& [address, state] : qix::DiffObjectSpaceMessage::readChanges(*savedDiff(diff)))
            sent.push_back(address.toString() + "=" + juce::String(state->getInteger()));
        return sent;
    };
    qix::DiffObjectSpaceMessage first(sourceSpace.get(), false), second(sourceSpace.get(), false);
    a->count.set(1);
    first.addMemberChange(&a->count);
    b->count.set(2);
    first.addMemberChange(&b->count);
    a->count.set(3);
    second.addMemberChange(&a->count);
    panel->count.set(4);
    second.addMemberChange(&panel->count);

    qix::DiffObjectSpaceMessage whole(sourceSpace.get(), false);
    whole.merge(first);
    whole.merge(second);
    EXPECT_EQ(whole.getNumChanges(), 3);
    EXPECT_EQ(sentFieldsOf(whole),
              (std::vector<juce::String>{field(&b->count, 2), field(&a->count, 3), field(&panel->count, 4)}));

    qix::DiffObjectSpaceMessage inside(sourceSpace.get(), false);
    inside.mergeInside(first, a);
    inside.mergeInside(second, a);
    EXPECT_EQ(sentFieldsOf(inside), (std::vector<juce::String>{field(&a->count, 3)}));

    ASSERT_TRUE(applyOnMirror(savedDiff(whole)));
    EXPECT_EQ(exported(mirrored), exported(panel));
    EXPECT_TRUE(messages.isEmpty()) << messages.joinIntoString("\n");
}

// A member sent in the record by one diff and as a change of its own by a
// later one: merged, the later value arrives (the record is applied after
// the changes, so its older entry must not be kept).
TEST_F(MirroringRecord, AMemberSentInTheRecordAndThenAsAChangeArrivesWithTheLaterValue)
{
    for (const bool inside : {false, true})
    {
        SCOPED_TRACE(inside);
        Toy* a = panel->toys.getElement(0);
        qix::DiffObjectSpaceMessage first(sourceSpace.get(), false), second(sourceSpace.get(), false);
        a->count.set(inside ? 11 : 1);
        ASSERT_TRUE(first.addMemberChange(&a->count));
        a->count.set(inside ? 15 : 5);
        second.addChange(&a->count);

        qix::DiffObjectSpaceMessage whole(sourceSpace.get(), false);
        if (inside)
        {
            whole.mergeInside(first, a);
            whole.mergeInside(second, a);
        }
        else
        {
            whole.merge(first);
            whole.merge(second);
        }
        EXPECT_EQ(whole.getNumChanges(), 1);
        ASSERT_TRUE(applyOnMirror(savedDiff(whole)));
        EXPECT_EQ(mirrored->toys.getElement(0)->count.get(), inside ? 15 : 5);
        EXPECT_TRUE(messages.isEmpty()) << messages.joinIntoString("\n");
    }
}

// With the discard option a record entry older than the mirror's member is
// dropped; without it, it is loaded.
TEST_F(MirroringRecord, TheDiscardOptionDropsOlderEntries)
{
    const struct
    {
        bool discard;
        int64_t expected;
    } cases[] = {{true, 2}, {false, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.discard);
        qix::DiffObjectSpaceMessage older(sourceSpace.get(), c.discard), newer(sourceSpace.get(), c.discard);
        panel->count.set(1);
        older.addMemberChange(&panel->count);
        panel->count.set(2);
        newer.addMemberChange(&panel->count);
        const qix::StatePtr olderState = savedDiff(older);
        ASSERT_TRUE(applyOnMirror(savedDiff(newer)));
        ASSERT_TRUE(applyOnMirror(olderState));
        EXPECT_EQ(mirrored->count.get(), c.expected);
        panel->count.set(0);
    }
}

// A record whose bytes were damaged anywhere is refused with an error or
// applied without harm: never read outside its buffer.
TEST_F(MirroringRecord, DamagedRecordsAreRefusedOrHarmless)
{
    qix::DiffObjectSpaceMessage diff(sourceSpace.get(), false);
    panel->title.setValue("abc");
    ASSERT_TRUE(diff.addMemberChange(&panel->title));
    panel->level.setValue(0.75);
    ASSERT_TRUE(diff.addMemberChange(&panel->level));
    const qix::StatePtr saved = savedDiff(diff);
    const qix::StateBuffer& sound = saved->findVariable("record")->getBuffer();
    const auto* bytes = static_cast<const uint8_t*>(sound.data);
    const std::vector<uint8_t> original(bytes, bytes + sound.size);
    const auto withRecord = [&](const std::vector<uint8_t>& record) {
        qix::StatePtr copy = new qix::State(*saved);
        qix::StatePtr buffer = new qix::State();
        buffer->setBuffer(record.size(), record.data(), true);
        for (int i = 0; i < copy->getNumVariables(); ++i)
            if (copy->getVariableEntry(i).name == "record")
                copy->setVariable(i, buffer);
        return copy;
    };
    std::vector<std::vector<uint8_t>> damaged;
    damaged.emplace_back(original.begin(), original.end() - 1);
    damaged.push_back(original);
    damaged.back().push_back(0);
    damaged.emplace_back();
    for (size_t i = 0; i < original.size(); ++i)
        for (uint8_t value : {uint8_t{0}, uint8_t{0x7f}, uint8_t{0xff}})
        {
            damaged.push_back(original);
            damaged.back()[i] = value;
        }
    int refused = 0;
    for (const auto& record : damaged)
        if (!applyOnMirror(withRecord(record)))
            ++refused;
    EXPECT_GE(refused, 3) << "cut, lengthened and empty records at least";
    EXPECT_TRUE(messages.contains("Error: invalid record (in DiffObjectSpaceMessage::load)"))
        << messages.joinIntoString("\n");

    messages.clear();
    ASSERT_TRUE(applyOnMirror(withRecord(original)));
    EXPECT_EQ(mirrored->title.getValue(), "abc");
    EXPECT_EQ(mirrored->level.getValue(), 0.75);
}
// A loaded diff reads its record where the bytes arrived: it keeps them once
// the sent State is let go of, applies them again, saves them as they came,
// and hands its entries on when merged into another diff.
TEST_F(MirroringRecord, ALoadedRecordIsKeptAppliedAgainSavedAndMerged)
{
    qix::DiffObjectSpaceMessage sending(sourceSpace.get(), false);
    panel->title.setValue("loaded in place");
    ASSERT_TRUE(sending.addMemberChange(&panel->title));
    panel->level.setValue(0.5);
    ASSERT_TRUE(sending.addMemberChange(&panel->level));
    panel->toys.getElement(1)->count.set(41);
    ASSERT_TRUE(sending.addMemberChange(&panel->toys.getElement(1)->count));
    qix::StatePtr sent = qix::exportObjectToState(sending, 0);
    const qix::StateBuffer& sentBuffer = sent->findVariable("record")->getBuffer();
    const auto* sentBytes = static_cast<const uint8_t*>(sentBuffer.data);
    const std::vector<uint8_t> sentRecord(sentBytes, sentBytes + sentBuffer.size);

    runAs(*mirror);
    Toy* mirroredToy = mirrored->toys.getElement(1);
    const auto reset = [&] {
        mirrored->title.setValue("");
        mirrored->level.setValue(0.0);
        mirroredToy->count.set(0);
    };
    const auto arrived = [&] {
        return mirrored->title.getValue() == "loaded in place" && mirrored->level.getValue() == 0.5
               && mirroredToy->count.get() == 41;
    };
    qix::Ref<qix::Object> made(
        qix::Object::createObjectFromState(mirror->getExecutionContext(), *sent, nullptr, 1, nullptr));
    auto* diff = dynamic_cast<qix::DiffObjectSpaceMessage*>(made.get());
    ASSERT_NE(diff, nullptr);
    sent = nullptr;

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        reset();
        diff->apply(mirror->getExecutionContext());
        EXPECT_TRUE(arrived());
        EXPECT_EQ(diff->getNumChanges(), 3);
        EXPECT_FALSE(diff->isEmpty());
    }

    const qix::StatePtr resaved = qix::exportObjectToState(*diff, 0);
    ASSERT_NE(resaved->findVariable("record"), nullptr);
    const qix::StateBuffer& resavedBuffer = resaved->findVariable("record")->getBuffer();
    const auto* resavedBytes = static_cast<const uint8_t*>(resavedBuffer.data);
    EXPECT_EQ(std::vector<uint8_t>(resavedBytes, resavedBytes + resavedBuffer.size), sentRecord);

    struct Case
    {
        const char* name;
        bool inside;
    };
    for (const Case& c : {Case{"merged", false}, Case{"merged inside the panel", true}})
    {
        SCOPED_TRACE(c.name);
        qix::DiffObjectSpaceMessage whole(mirrorSpace.get(), false);
        if (c.inside)
            whole.mergeInside(*diff, mirrored);
        else
            whole.merge(*diff);
        EXPECT_EQ(whole.getNumChanges(), 3);
        reset();
        whole.apply(mirror->getExecutionContext());
        EXPECT_TRUE(arrived());
        EXPECT_EQ(diff->getNumChanges(), 3) << "the merged diff keeps its entries";
    }
    diff->clear(false);
    EXPECT_TRUE(diff->isEmpty());
    EXPECT_EQ(diff->getNumChanges(), 0);
    runAs(*source);
    EXPECT_TRUE(messages.isEmpty()) << messages.joinIntoString("\n");
}
// Applying an entry tells the mirror's views, which may let go of objects
// whose entries come later in the same record, in the same batch of owners
// looked up together or in the next (the parameter: how many entries lie
// between): those entries find nothing and are passed over, never reaching
// an object that is gone.
class MirroringRecordRemoval : public MirroringRecord, public ::testing::WithParamInterface<int>
{
};

TEST_P(MirroringRecordRemoval, AnObjectLetGoOfWhileTheRecordAppliesIsPassedOver)
{
    struct RemoveOnChange : qix::ObjectSpaceView
    {
        qix::Object* watched = nullptr;
        std::function<void()> remove;
        void objectCreated(qix::Object*) override {}
        void objectChanged(qix::Object* object) override
        {
            if (remove && object == watched)
                std::exchange(remove, nullptr)();
        }
    };
    Toy* first = panel->toys.getElement(0);
    Toy* second = panel->toys.getElement(1);
    const uint64_t secondUid = second->getUid();
    runAs(*mirror);
    ASSERT_EQ(mirrored->toys.size(), 2);
    ASSERT_NE(mirrorSpace->findObject(secondUid), nullptr);
    RemoveOnChange view;
    view.watched = &mirrored->toys.getElement(0)->count;
    view.remove = [&] { mirrored->toys.removeAt(1, true); };
    mirrorSpace->addView(&view);

    runAs(*source);
    qix::DiffObjectSpaceMessage diff(sourceSpace.get(), false);
    first->count.set(51);
    ASSERT_TRUE(diff.addMemberChange(&first->count));
    for (int i = 0; i < GetParam(); ++i)
    {
        panel->level.setValue(0.25 + 0.01 * i);
        ASSERT_TRUE(diff.addMemberChange(&panel->level));
    }
    second->count.set(77);
    ASSERT_TRUE(diff.addMemberChange(&second->count));
    second->size.set(78);
    ASSERT_TRUE(diff.addMemberChange(&second->size));
    panel->count.set(52);
    ASSERT_TRUE(diff.addMemberChange(&panel->count));
    ASSERT_TRUE(applyOnMirror(savedDiff(diff)));

    runAs(*mirror);
    mirrorSpace->removeView(&view);
    EXPECT_EQ(view.remove, nullptr) << "the view let go of the second toy";
    EXPECT_EQ(mirrored->toys.size(), 1);
    EXPECT_EQ(mirrorSpace->findObject(secondUid), nullptr);
    EXPECT_EQ(mirrored->toys.getElement(0)->count.get(), 51);
    EXPECT_EQ(mirrored->count.get(), 52) << "the entry after the ones passed over";
    runAs(*source);
    EXPECT_TRUE(messages.isEmpty()) << messages.joinIntoString("\n");
}
INSTANTIATE_TEST_SUITE_P(EntriesBetween, MirroringRecordRemoval, ::testing::Values(0, 5, 40));

// A member of a plain value class is read and set without its save and load:
// the mirror ends with the same value, change count and notifications as
// for its twin, which goes through them, whatever the change numbers say.
TEST_F(Mirroring, PlainMembersArriveAsTheirLoadWouldBringThem)
{
    EXPECT_NE(qix::findPlainValueAccess(typeid(qix::Real)), nullptr);
    EXPECT_EQ(qix::findPlainValueAccess(typeid(LoadedReal)), nullptr) << "a subclass loads its own way";

    struct Case
    {
        const char* what;
        std::function<void(Twins&)> set;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases{
        {"boolean", [](Twins& t) { t.flag.setValue(true), t.flagTwin.setValue(true); }},
        {"boolean as it was", [](Twins& t) { t.flag.setValue(false), t.flagTwin.setValue(false); }},
        {"integer", [](Twins& t) { t.whole.setValue(-2147483647 - 1), t.wholeTwin.setValue(-2147483647 - 1); }},
        {"real", [](Twins& t) { t.level.setValue(-1.0 / 3.0), t.levelTwin.setValue(-1.0 / 3.0); }},
        {"real 1e-9 from the last", [](Twins& t) { t.level.setValue(0.5 + 1e-9), t.levelTwin.setValue(0.5 + 1e-9); }},
        {"real as it was", [](Twins& t) { t.level.setValue(0.5), t.levelTwin.setValue(0.5); }},
        {"negative zero where zero is", [](Twins& t) { t.level.setValue(-0.0), t.levelTwin.setValue(-0.0); }},
        {"not a number", [nan](Twins& t) { t.level.setValue(nan), t.levelTwin.setValue(nan); }},
        {"negative where only positive is loaded", [](Twins& t) { t.gain.setValue(-2.0), t.gainTwin.setValue(-2.0); }},
        {"text with quotes and more than ASCII",
         [](Twins& t) {
             const juce::String text = juce::String::fromUTF8("say \"hi\" \\ 'Gr\xc3\xbc\xc3\x9f"
                                                              "e' \xe2\x9c\x93 \xf0\x9f\x8e\xb2");
             t.title.setValue(text), t.titleTwin.setValue(text);
         }},
        {"empty text as it was", [](Twins& t) { t.title.setValue({}), t.titleTwin.setValue({}); }},
    };
    struct Setting
    {
        bool discard;
        bool mirrorNewer;
    };
    auto* sent = static_cast<Twins*>(qix::findClass("Twins")->createObject());
    sourceSpace->setRootObject(sent, true);
    runAs(*mirror);
    auto* here = static_cast<Twins*>(qix::findClass("Twins")->createObject());
    mirrorSpace->setRootObject(here, true);
    ASSERT_EQ(here->getUid(), sent->getUid()) << "both roots";
    // Every member back to where the case begins, unnoticed.
    const auto reset = [](Twins& t, uint64_t changes) {
        t.flag.setValue(false, false), t.flagTwin.setValue(false, false);
        t.whole.setValue(0, false), t.wholeTwin.setValue(0, false);
        t.level.setValue(0.5, false), t.levelTwin.setValue(0.5, false);
        t.gain.setValue(1.0, false), t.gainTwin.setValue(1.0, false);
        t.title.setValue({}, false), t.titleTwin.setValue({}, false);
        for (int i = 0; i < t.getNumVariables(); ++i)
            t.getVariable(i)->setNumChanges(changes);
        t.told.clear(), t.toldOfTwins.clear();
    };
    for (const Setting setting :
         {Setting{false, false}, Setting{true, false}, Setting{false, true}, Setting{true, true}})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + (setting.discard ? ", discarding older" : "")
                         + (setting.mirrorNewer ? ", the mirror changed more often" : ""));
            runAs(*source);
            reset(*sent, 0);
            runAs(*mirror);
            reset(*here, setting.mirrorNewer ? 100 : 0);

            runAs(*source);
            c.set(*sent);
            qix::DiffObjectSpaceMessage diff(sourceSpace.get(), setting.discard);
            for (int i = 0; i < sent->getNumVariables(); ++i)
                ASSERT_TRUE(diff.addMemberChange(sent->getVariable(i)));
            const qix::StatePtr saved = savedDiff(diff);
            const auto entries = qix::DiffObjectSpaceMessage::readChanges(*saved);
            ASSERT_EQ(entries.size(), 10u);
            for (size_t i = 0; i < entries.size(); i += 2)
            {
                qix::StatePtr state = new qix::State(*entries[i].second), twin = new qix::State(*entries[i + 1].second);
                state->setClassExpression(nullptr), twin->setClassExpression(nullptr);
                EXPECT_EQ(state->toText(), twin->toText()) << "sent for " << entries[i].first.toString();
            }
            // Applied twice: the second time every value is as it was.
            for (int round = 0; round < 2; ++round)
            {
                runAs(*mirror);
                qix::DiffObjectSpaceMessage loaded;
                ASSERT_TRUE(loaded.loadFromState(mirror->getExecutionContext(), *saved));
                loaded.apply(mirror->getExecutionContext());
                for (int i = 0; i < here->getNumVariables(); i += 2)
                {
                    const qix::Object* member = here->getVariable(i);
                    const qix::Object* twin = here->getVariable(i + 1);
                    SCOPED_TRACE(here->getVariableDeclaration(i)->name + " round " + juce::String(round));
                    const qix::StatePtr value = qix::exportObjectToState(*member, 0);
                    const qix::StatePtr twinValue = qix::exportObjectToState(*twin, 0);
                    value->setClassExpression(nullptr), twinValue->setClassExpression(nullptr);
                    EXPECT_EQ(value->toText(), twinValue->toText());
                    if (value->getKind() == qix::State::Kind::Real)
                    {
                        EXPECT_EQ(std::signbit(value->getReal()), std::signbit(twinValue->getReal()));
                    }
                    EXPECT_EQ(member->getNumChanges(), twin->getNumChanges());
                }
                EXPECT_EQ(here->told, here->toldOfTwins);
                runAs(*source);
            }
            EXPECT_TRUE(messages.isEmpty()) << messages.joinIntoString("\n");
            messages.clear();
        }
}
} // namespace KAVEL_TEST_UNIT
} // namespace

#include "TestClasses.h"

#include <qix/core/ComputeHashObjectExporter.h>
#include <qix/state/ObjectSpace.h>
#include <qix/runtime/Program.h>
#include <qix/core/RandomGenerator.h>
#include <qix/runtime/Service.h>
#include <qix/core/View.h>

#include <platform/Process.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace kerneltest;

namespace
{
// The object library with the test module, a program, and a service that runs
// on the test's thread with a known random state.
class Persistence : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new KernelTestLibrary());
        program = std::make_unique<qix::Program>("test program");
        program->getExecutionContext().addView(new Collector(messages));
        service = std::make_unique<qix::Service>("data");
        service->getExecutionContext().addView(new Collector(messages));
        service->getRandomGenerator().setState(0);
        service->setThreadId(platform::getCurrentThreadId());
        program->addService(service.get());
    }

    void TearDown() override
    {
        program->removeService(service.get());
        service.reset();
        program.reset();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("KernelTest");
        qix::shutdownCoreLibraries();
    }

    struct Collector : qix::ExecutionContextView
    {
        explicit Collector(juce::StringArray& target) : out(target) {}
        void error(const juce::String& text) override { out.add("Error: " + text); }
        void warning(const juce::String& text) override { out.add("Warning: " + text); }
        juce::StringArray& out;
    };

    template <class T>
    static qix::Ref<T> make(const char* name)
    {
        return qix::Ref<T>(static_cast<T*>(qix::findClass(name)->createObject()));
    }

    static qix::StatePtr parse(const juce::String& text)
    {
        qix::ExecutionContext silent;
        return qix::State::parse(silent, text, "test");
    }

    juce::StringArray messages;
    std::unique_ptr<qix::Program> program;
    std::unique_ptr<qix::Service> service;
};

struct SpaceLog : qix::ObjectSpaceView
{
    explicit SpaceLog(juce::StringArray& target) : out(target) {}
    void objectCreated(qix::Object* o) override { out.add("created " + o->getClassName()); }
    void objectChanged(qix::Object* o) override { out.add("changed " + o->getClassName()); }
    void objectDestroyed(qix::Object* o) override { out.add("destroyed " + o->getClassName()); }
    void objectDetached(qix::Object* o) override { out.add("detached " + o->getClassName()); }
    juce::StringArray& out;
};
} // namespace

// --- object spaces -------------------------------------------------------------------

TEST_F(Persistence, SpacesDrawUidsFromTheOwningServiceGenerator)
{
    qix::ObjectSpace space("data");
    qix::Service owner("owner");
    owner.getRandomGenerator().setState(41);
    space.setOwner(&owner);

    auto a = make<Toy>("Toy");
    auto b = make<Toy>("Toy");
    a->attach(&space, nullptr, nullptr);
    b->attach(&space, nullptr, nullptr);
    qix::RandomGenerator expected(41);
    EXPECT_EQ(a->getUid(), expected.nextUint64());
    EXPECT_EQ(b->getUid(), expected.nextUint64());
    EXPECT_EQ(space.findObject(a->getUid()), a.get());
    EXPECT_EQ(space.getNumObjects(), 2);
    EXPECT_EQ(service->getRandomGenerator().getState(), 0u) << "the calling thread's service is not used";

    a->detach();
    EXPECT_EQ(a->getUid(), 0u);
    EXPECT_EQ(space.getNumObjects(), 1);
    b->detach();
}

TEST_F(Persistence, SpacesWithoutOwnerUseTheCallingThreadsService)
{
    qix::ObjectSpace space("data");
    auto a = make<Toy>("Toy");
    a->attach(&space, nullptr, nullptr);
    EXPECT_EQ(a->getUid(), 11u) << "state 0 times the multiplier plus 11";
    a->detach();
}

TEST_F(Persistence, RequestedUidsThatAreTakenMoveToTheNextFreeOne)
{
    qix::ObjectSpace space("data");
    auto seven = make<Toy>("Toy");
    auto eight = make<Toy>("Toy");
    auto late = make<Toy>("Toy");
    seven->setUid(7);
    eight->setUid(8);
    late->setUid(7);
    seven->attach(&space, nullptr, nullptr);
    eight->attach(&space, nullptr, nullptr);
    messages.clear();
    late->attach(&space, nullptr, nullptr);
    EXPECT_EQ(late->getUid(), 9u);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], "Error: !!!!!!!!! UID Conflict !!!!!!!!!Toy vs. Toy both have UID @7");
    EXPECT_EQ(messages[1], "Error: !!!!!!!!! UID Conflict !!!!!!!!!Toy vs. Toy both have UID @8");
    for (auto* o : {seven.get(), eight.get(), late.get()})
        o->detach();
}

TEST_F(Persistence, OnlySetRootObjectMakesTheRoot)
{
    // A saved object may carry uid 1 anywhere in a tree: whether the uid is
    // taken (it moves on) or free, its object never replaces the root.
    for (const bool withRootUid : {true, false})
    {
        qix::ObjectSpace space("data");
        auto first = make<Toy>("Toy");
        space.setRootObject(first.get(), withRootUid);
        EXPECT_EQ(space.getRootObject(), first.get());

        auto second = make<Toy>("Toy");
        second->setUid(1);
        second->attach(&space, nullptr, nullptr);
        EXPECT_EQ(second->getUid(), withRootUid ? 2u : 1u);
        EXPECT_EQ(space.getRootObject(), first.get()) << withRootUid;

        second->detach();
        EXPECT_EQ(space.getRootObject(), first.get()) << "uid 1 leaving takes out only a root of uid 1";
        if (withRootUid)
        {
            space.unregisterUid(1);
            EXPECT_EQ(space.getRootObject(), nullptr);
            EXPECT_EQ(first->getReferenceCount(), 1) << "unregistering the root does not destroy it";
        }
        first->detach();
    }
}

TEST_F(Persistence, TheNameIsTheSpacesReadOnlyVariableAndTheRootSitsInAnOwnedPointer)
{
    qix::ObjectSpace space("data");
    EXPECT_EQ(space.getVariableByName("name"), &space.name);
    EXPECT_TRUE(space.name.isReadOnly());
    EXPECT_EQ(space.getFriendlyName(), "data");

    auto* toy = static_cast<Toy*>(qix::findClass("Toy")->createObject());
    space.setRootObject(toy, true);
    EXPECT_EQ(toy->getUid(), 1u);
    EXPECT_EQ(toy->getVariablePath(), std::vector<int>{0}) << "the root is the pointee of the space's root pointer";
    EXPECT_EQ(space.getNumObjects(), 1);
    space.clear(); // the space held the only reference: the tree goes (ASan would see a leak)
    EXPECT_EQ(space.getRootObject(), nullptr);
    EXPECT_EQ(space.getNumObjects(), 0);
}

TEST_F(Persistence, EmbeddedObjectsAreNeverRegistered)
{
    qix::ObjectSpace space("data");
    Number embedded;
    uint64_t uid = 0;
    space.registerObject(&embedded, uid);
    EXPECT_EQ(uid, 0u);
    EXPECT_EQ(space.getNumObjects(), 0);
}

TEST_F(Persistence, LookupsContinueInTheParentSpace)
{
    qix::ObjectSpace parent("data");
    qix::ObjectSpace local("local");
    local.setParentSpace(&parent);
    auto toy = make<Toy>("Toy");
    toy->attach(&parent, nullptr, nullptr);
    EXPECT_EQ(local.findObject(toy->getUid()), toy.get());
    EXPECT_FALSE(parent.hasObject(toy->getUid() + 1));
    toy->detach();
}

TEST_F(Persistence, SpaceViewsHearCreationChangeDetachAndDestruction)
{
    juce::StringArray log;
    qix::ObjectSpace space("data");
    space.addView(new SpaceLog(log));

    qix::Object* toy = qix::findClass("Toy")->createObject();
    toy->attach(&space, nullptr, nullptr);
    EXPECT_TRUE(log.isEmpty()) << "an object attached with no reference is announced by its first reference";
    toy->addReference();
    static_cast<Toy*>(toy)->count.set(4);
    toy->release(true);
    EXPECT_EQ(log, juce::StringArray({"created Toy", "changed KernelNumber", "destroyed Toy", "detached Toy",
                                      "detached KernelNumber", "detached KernelNumber"}))
        << "embedded variables are attached with their owner and detached with it";
}

// --- exporters ----------------------------------------------------------------------

TEST_F(Persistence, ExportOptionsShapeTheState)
{
    auto settings = make<Settings>("Settings");
    settings->setUid(0x1f);
    settings->plain.set(2);
    settings->hidden.set(9);
    settings->label.set("a \"b\"");

    struct Case
    {
        int options;
        const char* expected;
    };
    const Case cases[] = {
        {0, "'Settings @1f {plain = 2, ratio = 0.5, label = \"a \\\"b\\\"\"}"},
        {qix::ExportSkipDefaults, "'Settings @1f {plain = 2, label = \"a \\\"b\\\"\"}"},
        {qix::ExportSkipDefaults | qix::ExportNoUids, "'Settings {plain = 2, label = \"a \\\"b\\\"\"}"},
        {qix::ExportComplete | qix::ExportNoUids,
         "'Settings {plain = 2, fixed = 5, ratio = 0.5, label = \"a \\\"b\\\"\"}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qix::exportObjectToState(*settings, c.options)->toText(), juce::String(c.expected) + "\n")
            << c.options;
}

TEST_F(Persistence, SkipDefaultsPrunesEveryLevelButKeepsTheTag)
{
    auto gadget = make<Gadget>("Gadget");
    gadget->setUid(3);
    EXPECT_EQ(qix::exportObjectToState(*gadget, qix::ExportSkipDefaults)->toText(), "'Gadget @3 void\n");
    gadget->inner.size.set(6);
    EXPECT_EQ(qix::exportObjectToState(*gadget, qix::ExportSkipDefaults)->toText(),
              "'Gadget @3 {inner = {size = 6}}\n");
}

TEST_F(Persistence, ChangeNumbersLiveInMemoryOnly)
{
    auto toy = make<Toy>("Toy");
    toy->count.set(5);
    toy->count.set(6);
    const qix::StatePtr tracked = qix::exportObjectToTrackedState(*toy, false, false);
    EXPECT_EQ(tracked->getChangeNumber(), 2);
    EXPECT_EQ(tracked->findVariable("count")->getChangeNumber(), 2);
    EXPECT_EQ(tracked->toText(), "'Toy {count = 6, size = 0}\n") << "the change number is not written";
    EXPECT_EQ(qix::exportObjectToState(*toy, 0)->getChangeNumber(), -1);
}

TEST_F(Persistence, HandBuiltExportsKeepTheirRoot)
{
    qix::StateObjectExporter exporter(0);
    const qix::StatePtr root = exporter.getRootState();
    exporter.beginVariable("a");
    exporter.exportState(nullptr);
    exporter.end();
    exporter.exportIntegerVariable("b", 3);
    exporter.beginVariable("c");
    exporter.beginPointee("Toy");
    exporter.exportIntegerVariable("count", 4);
    exporter.end();
    exporter.end();
    EXPECT_EQ(exporter.getRootState().get(), root.get());
    EXPECT_EQ(root->toText(), "{a = void, b = 3, c = => 'Toy {count = 4}}\n");
}

// --- importer --------------------------------------------------------------------------

TEST_F(Persistence, ExportedTreesImportAsEqualTreesWithTheirUids)
{
    qix::ObjectSpace source("data");
    auto gadget = make<Gadget>("Gadget");
    gadget->attach(&source, nullptr, nullptr);
    gadget->inner.count.set(12);
    gadget->extra.set(1);
    const qix::StatePtr exported = qix::exportObjectToState(*gadget, qix::ExportComplete);

    qix::ObjectSpace target("copy");
    qix::Object* copy =
        qix::Object::createObjectFromState(service->getExecutionContext(), *exported, &target, 1, nullptr);
    ASSERT_NE(copy, nullptr);
    copy->addReference();
    copy->attach(&target, nullptr, nullptr);
    EXPECT_EQ(copy->getUid(), gadget->getUid());
    EXPECT_TRUE(qix::exportObjectToState(*copy, qix::ExportComplete)->equals(*exported));
    EXPECT_TRUE(copy->equals(*gadget));
    EXPECT_TRUE(messages.isEmpty()) << messages.joinIntoString("\n");
    copy->release(true);
    gadget->detach();
}

TEST_F(Persistence, ImportReportsAndGoesOn)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* message;
    };
    const Case cases[] = {
        {"{count = 4, colour = 2}", true,
         "Warning: Unknown variable colour in Toy (in ObjectImporter::sendUnknownVariableWarning)"},
        {"{count = 1.5}", false,
         "Error: Wrong type: expected integer, found real (in 1.5) (in ObjectImporter::checkType)"},
        {"5", false, "Error: Unexpected state type (in Toy::load())"},
        {"{1, 2, 3}", false, "Error: Too many unnamed variables (in Toy::load())"},
        {"{4, size = 2}", false, "Error: Mixing named and unnamed variables (in Toy::load())"},
        {"'Gadget {count = 4}", true, nullptr},
        {"'KernelNumber 4", false, "Error: Invalid class: expected Toy found KernelNumber (in Loading 4)"},
    };
    for (const auto& c : cases)
    {
        auto toy = make<Toy>("Toy");
        messages.clear();
        const qix::StatePtr state = parse(c.text);
        ASSERT_NE(state, nullptr) << c.text;
        EXPECT_EQ(toy->loadFromState(service->getExecutionContext(), *state), c.ok) << c.text;
        if (c.message == nullptr)
            EXPECT_TRUE(messages.isEmpty()) << c.text << ": " << messages.joinIntoString("|");
        else
            EXPECT_EQ(messages, juce::StringArray(c.message)) << c.text;
    }
}

TEST_F(Persistence, ImportReportsNameTheStreamTheStateWasReadFrom)
{
    // The stream name sits on the loaded State, on the State of the faulty
    // variable, or nowhere (a State built in memory, as a mirrored one is).
    enum class Stream
    {
        none,
        onRoot,
        onVariable
    };
    struct Case
    {
        const char* text;
        Stream stream;
        const char* message;
    };
    const Case cases[] = {
        {"{count = 1.5}", Stream::onRoot, "Error: Wrong type: expected integer, found real (in 1.5) (in shelf.state)"},
        {"{count = 1.5}", Stream::onVariable,
         "Error: Wrong type: expected integer, found real (in 1.5) (in count.state)"},
        {"{count = 1.5}", Stream::none,
         "Error: Wrong type: expected integer, found real (in 1.5) (in ObjectImporter::checkType)"},
        {"{count = 4, colour = 2}", Stream::onRoot, "Warning: Unknown variable colour in Toy (in shelf.state)"},
        {"{count = 4, colour = 2}", Stream::none,
         "Warning: Unknown variable colour in Toy (in ObjectImporter::sendUnknownVariableWarning)"},
        {"'KernelNumber 4", Stream::onRoot, "Error: Invalid class: expected Toy found KernelNumber (in Loading 4)"},
    };
    for (const auto& c : cases)
    {
        auto toy = make<Toy>("Toy");
        messages.clear();
        const qix::StatePtr state = parse(c.text);
        ASSERT_NE(state, nullptr) << c.text;
        if (c.stream == Stream::onRoot)
            state->setStreamName("shelf.state");
        if (c.stream == Stream::onVariable)
            state->findVariable("count")->setStreamName("count.state");
        toy->loadFromState(service->getExecutionContext(), *state);
        EXPECT_EQ(messages, juce::StringArray(c.message)) << c.text << " " << static_cast<int>(c.stream);
    }
}

TEST_F(Persistence, PointedObjectReportsNameTheStreamOfTheirDocument)
{
    struct Case
    {
        const char* streamName;
        const char* message;
    };
    const Case cases[] = {
        {"shelf.state", "Error: Missing class information (in shelf.state)"},
        {"", "Error: Missing class information (in ObjectImporter::createPointedObject)"},
    };
    for (const auto& c : cases)
    {
        messages.clear();
        const qix::StatePtr document = parse("{item = => {count = 1}}");
        document->setStreamName(c.streamName);
        qix::ObjectImporter importer(service->getExecutionContext(), document);
        const qix::ObjectImporter::VariableScope scope(importer, "item");
        importer.pushState(importer.getCurrentState().getPointedState());
        EXPECT_EQ(importer.createPointedObject(nullptr, nullptr), nullptr);
        importer.popState();
        EXPECT_EQ(messages, juce::StringArray(c.message)) << c.streamName;
    }
}

TEST_F(Persistence, UnknownClassesAreReportedWhenCreatingObjects)
{
    const qix::StatePtr state = parse("'Nothing {a = 1}");
    EXPECT_EQ(qix::findClass("Toy")->createObjectFromState(service->getExecutionContext(), *state), nullptr);
    EXPECT_EQ(messages, juce::StringArray(
                            {"Error: Could not find class \"Nothing\"", "Error: Could not create object \"{a = 1}\""}));
}

TEST_F(Persistence, ChangeNumbersAndKeepNewerObjects)
{
    struct Case
    {
        bool keepNewer;
        uint64_t countBefore;
        int64_t expectedValue;
        uint64_t countAfter;
    };
    for (const auto& c : {Case{true, 7, 0, 7}, Case{true, 3, 9, 5}, Case{false, 3, 9, 5}, Case{false, 7, 9, 8}})
    {
        auto number = make<Number>("KernelNumber");
        number->setNumChanges(c.countBefore);
        qix::StatePtr state = new qix::State(int64_t{9});
        state->setChangeNumber(5);
        qix::ObjectImporter importer(service->getExecutionContext(), state, nullptr, nullptr, c.keepNewer);
        EXPECT_TRUE(importer.importObject(*number));
        EXPECT_EQ(number->get(), c.expectedValue) << c.keepNewer << " " << c.countBefore;
        EXPECT_EQ(number->getNumChanges(), c.countAfter) << c.keepNewer << " " << c.countBefore;
    }
}

TEST_F(Persistence, ReferencesResolveAgainstSpaceCreatedAndPendingStates)
{
    qix::ObjectSpace space("data");
    auto present = make<Toy>("Toy");
    present->attach(&space, nullptr, nullptr);

    qix::PendingStates pending;
    pending[0x77] = parse("'Toy @77 {count = 8}");
    qix::StatePtr root = parse("{-> @" + juce::String::toHexString(static_cast<juce::int64>(present->getUid()))
                               + ", -> @77, -> @77, -> nil, -> @99}");
    qix::ObjectImporter importer(service->getExecutionContext(), root, &space, &pending);
    qix::Object* targets[5] = {};
    const bool expected[5] = {true, true, true, true, false};
    for (int i = 0; i < 5; ++i)
    {
        qix::ObjectImporter::VariableScope scope(importer, i);
        ASSERT_TRUE(scope.isEntered());
        EXPECT_EQ(importer.readObject(nullptr, targets[i], qix::findClass("Toy")), expected[i]) << i;
    }
    EXPECT_EQ(targets[0], present.get());
    ASSERT_NE(targets[1], nullptr);
    EXPECT_EQ(targets[1], targets[2]) << "the second reference finds the object made for the first";
    EXPECT_EQ(static_cast<Toy*>(targets[1])->count.get(), 8);
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(targets[3], nullptr);
    EXPECT_EQ(messages,
              juce::StringArray(
                  "Error: Could not find object with uid -> @99 [Service: data] (in StateObjectImporter::readObject)"));
    const qix::Ref<qix::Object> made(targets[1]);
    present->detach();
}

TEST_F(Persistence, AReferenceToAMadeObjectReleasedSinceFindsNothing)
{
    qix::PendingStates pending;
    pending[0x77] = parse("'Toy @77 {count = 8}");
    qix::ObjectImporter importer(service->getExecutionContext(), parse("{-> @77, -> @77}"), nullptr, &pending);
    qix::Object* made = nullptr;
    {
        const qix::ObjectImporter::VariableScope scope(importer, 0);
        ASSERT_TRUE(importer.readObject(nullptr, made, qix::findClass("Toy")));
    }
    ASSERT_NE(made, nullptr);
    {
        // The last reference to the made object goes: the object with it.
        const qix::Ref<qix::Object> last(made);
    }
    qix::Object* again = nullptr;
    const qix::ObjectImporter::VariableScope scope(importer, 1);
    EXPECT_FALSE(importer.readObject(nullptr, again, qix::findClass("Toy")));
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(messages, juce::StringArray("Error: Could not find object with uid -> @77 [Service: data] (in "
                                          "StateObjectImporter::readObject)"));
}

TEST_F(Persistence, PointedObjectsReuseLiveObjectsOfTheirUid)
{
    qix::ObjectSpace space("data");
    auto live = make<Toy>("Toy");
    live->attach(&space, nullptr, nullptr);
    live->count.set(40);
    live->size.set(41);
    qix::StatePtr pointee = parse("'Toy {size = 2}");
    pointee->setUid(live->getUid());
    qix::ObjectImporter importer(service->getExecutionContext(), pointee, &space);
    EXPECT_EQ(importer.createPointedObject(nullptr, nullptr), live.get());
    EXPECT_EQ(live->count.get(), 3) << "declared defaults come back first";
    EXPECT_EQ(live->size.get(), 2);
    live->detach();
}

TEST_F(Persistence, PointedObjectsNeedAConcreteKnownClass)
{
    struct Case
    {
        const char* text;
        const char* declared;
        const char* message;
    };
    const Case cases[] = {
        {"{count = 1}", nullptr, "Error: Missing class information (in ObjectImporter::createPointedObject)"},
        {"'AbstractThing void", nullptr,
         "Error: Cannot instantiate abstract class AbstractThing (in ObjectImporter::createPointedObject)"},
        {"'Nope void", "Toy", "Error: Could not find class \"Nope\" (in ObjectImporter::createPointedObject)"},
    };
    for (const auto& c : cases)
    {
        messages.clear();
        qix::ObjectImporter importer(service->getExecutionContext(), parse(c.text));
        EXPECT_EQ(importer.createPointedObject(nullptr, c.declared ? qix::findClass(c.declared) : nullptr), nullptr);
        EXPECT_EQ(messages, juce::StringArray(c.message)) << c.text;
    }
}

TEST_F(Persistence, VariableScopesOnOtherKinds)
{
    qix::ObjectImporter onVoid(service->getExecutionContext(), new qix::State());
    EXPECT_FALSE(qix::ObjectImporter::VariableScope(onVoid, "x").isEntered());
    EXPECT_TRUE(messages.isEmpty());

    qix::ObjectImporter onInteger(service->getExecutionContext(), new qix::State(int64_t{3}));
    EXPECT_FALSE(qix::ObjectImporter::VariableScope(onInteger, "x").isEntered());
    EXPECT_EQ(messages,
              juce::StringArray(
                  "Error: Wrong type: expected variables, found integer (in 3) (in ObjectImporter::checkType)"));
}

// --- generic operations -------------------------------------------------------------------

TEST_F(Persistence, ToStringCutsLongListings)
{
    auto settings = make<Settings>("Settings");
    settings->label.set("a label much longer than sixteen characters");
    EXPECT_EQ(settings->toString(), "Settings(0, 5, 0, 0.5, a label mu...)");

    for (auto* n : {&settings->plain, &settings->fixed, &settings->hidden})
        n->set(12345678901234567);
    EXPECT_EQ(settings->toString(), "Settings(1234567890..., 1234567890..., 1234567890..., ... (2 other variables))");

    auto gadget = make<Gadget>("Gadget");
    gadget->count.set(12345678901234567);
    gadget->size.set(22345678901234567);
    EXPECT_EQ(gadget->toString(), "Gadget(1234567890..., 2234567890..., Toy(3, 0), 0)")
        << "with one variable left the listing goes on";
}

TEST_F(Persistence, DefaultValuesComeFromThePrototypeOfTheNearestStandaloneOwner)
{
    auto gadget = make<Gadget>("Gadget");
    qix::Object* prototype = qix::findClass("Gadget")->getPrototype();
    EXPECT_EQ(gadget->getDefaultValue(), prototype);
    EXPECT_EQ(gadget->inner.count.getDefaultValue(), prototype->getVariable(2)->getVariable(0));
}

TEST_F(Persistence, CopyEqualityAndClone)
{
    auto a = make<Gadget>("Gadget");
    a->inner.size.set(7);
    auto b = make<Gadget>("Gadget");
    EXPECT_FALSE(a->equals(*b));
    a->copyTo(*b);
    EXPECT_TRUE(a->equals(*b));
    qix::Ref<qix::Object> c(a->clone());
    EXPECT_TRUE(c->equals(*a));
    EXPECT_EQ(c->getReferenceCount(), 1);

    const uint64_t changes = a->getNumChanges();
    a->copyTo(*a);
    EXPECT_EQ(a->getNumChanges(), changes) << "copying into itself changes nothing";

    b->extra.set(3);
    const auto ignoreReadOnly = [](const qix::Object& o) { return o.isReadOnly(); };
    EXPECT_FALSE(a->equals(*b));
    EXPECT_TRUE(a->equalsIgnoring(*b, ignoreReadOnly));
}

TEST_F(Persistence, SavedFilesLoadBack)
{
    const juce::File dir = juce::File::createTempFile("persistence");
    ASSERT_TRUE(dir.createDirectory());
    const juce::File file = dir.getChildFile("toy.state");

    auto toy = make<Toy>("Toy");
    toy->size.set(21);
    ASSERT_TRUE(toy->saveToFile(service->getExecutionContext(), file));
    auto loaded = make<Toy>("Toy");
    ASSERT_TRUE(loaded->loadFromFile(service->getExecutionContext(), file));
    EXPECT_TRUE(loaded->equals(*toy));
    EXPECT_FALSE(loaded->loadFromFile(service->getExecutionContext(), dir.getChildFile("missing.state")));
    dir.deleteRecursively();
}

// --- content hash ---------------------------------------------------------------------------

TEST_F(Persistence, ContentHashFollowsSavedValues)
{
    auto a = make<Settings>("Settings");
    auto b = make<Settings>("Settings");
    EXPECT_EQ(a->computeHash(), b->computeHash());
    a->plain.set(1);
    EXPECT_NE(a->computeHash(), b->computeHash());
    b->plain.set(1);
    EXPECT_EQ(a->computeHash(), b->computeHash());

    b->hidden.set(8);
    EXPECT_EQ(a->computeHash(), b->computeHash()) << "internal variables do not count";
    b->fixed.set(8);
    EXPECT_NE(a->computeHash(), b->computeHash()) << "read-only variables count";

    auto zero = make<Real>("KernelReal");
    auto negativeZero = make<Real>("KernelReal");
    negativeZero->set(-0.0);
    EXPECT_EQ(zero->computeHash(), negativeZero->computeHash());

    auto tool = make<Tool>("KernelTool");
    EXPECT_EQ(tool->computeHash(), 0u) << "nothing saved, nothing hashed";
}

TEST(ContentHash, TextAndBytes)
{
    EXPECT_EQ(qix::ComputeHashObjectExporter::textHash("ab"), uint64_t{'a'} * 101 + 'b');
    EXPECT_EQ(qix::ComputeHashObjectExporter::fnv1a("", 0), 0xCBF29CE484222325ULL);
    EXPECT_EQ(qix::ComputeHashObjectExporter::fnv1a("a", 1), 0xAF63DC4C8601EC8CULL);
}

// --- converters and the core module -----------------------------------------------------------

TEST_F(Persistence, ConvertersAreFoundByTheirSourceAndTarget)
{
    auto& converters = qix::ObjectConverters::getInstance();
    ASSERT_EQ(converters.getNumInstances(), 2);
    auto number = make<Number>("KernelNumber");
    number->set(6);
    const qix::Class* toyClass = qix::findClass("Toy");

    EXPECT_TRUE(converters.hasConverter(*number, toyClass));
    EXPECT_TRUE(converters.hasConverter(*number, qix::findClass("Object"))) << "a target that inherits serves";
    EXPECT_FALSE(converters.hasConverter(*number, qix::findClass("Gadget")));
    EXPECT_EQ(converters.listConverterNames(*number, toyClass, false).size(), 1);
    EXPECT_EQ(converters.listConverterNames(*number, toyClass, true).size(), 2);

    auto toy = make<Toy>("Toy");
    EXPECT_TRUE(converters.convertWithContext(*number, service->getExecutionContext(), *toy));
    EXPECT_EQ(toy->count.get(), 6);

    auto other = make<Number>("KernelNumber");
    EXPECT_TRUE(converters.convert(*number, *other)) << "without a converter the value is assigned";
    EXPECT_EQ(other->get(), 6);
}

TEST_F(Persistence, AssignmentIsPossibleThroughARegisteredConverter)
{
    struct Case
    {
        const char* source;
        const char* target;
        bool canAssign;
    };
    const Case cases[] = {
        {"KernelNumber", "KernelNumber", true}, // the same class
        {"KernelNumber", "Toy", true},          // the converter's own target
        {"Toy", "KernelNumber", false},         // no converter that way
        {"KernelNumber", "Gadget", false}       // the converter makes a Toy, not a Gadget
    };
    for (const auto& c : cases)
    {
        const qix::Ref<qix::Object> source(qix::findClass(c.source)->createObject());
        const qix::Ref<qix::Object> target(qix::findClass(c.target)->createObject());
        EXPECT_EQ(source->canAssignTo(*target), c.canAssign) << c.source << " to " << c.target;
        EXPECT_EQ(source->canAssignToClass(target->getClass()), c.canAssign) << c.source << " to " << c.target;
    }

    // Assignment itself does not convert: the target is asked to convert
    // from the source, which a toy does not do.
    auto number = make<Number>("KernelNumber");
    number->set(6);
    auto toy = make<Toy>("Toy");
    number->assignTo(*toy);
    EXPECT_EQ(toy->count.get(), 3);
}

// Turns a boxed number into a boxed toy that counts it; negative numbers do not convert.
using BoxedNumberToToyBase = qix::OwnedPointerConverter<Number, Toy>;

class BoxedNumberToToy : public BoxedNumberToToyBase
{
public:
    Toy* convertPointee(qix::ExecutionContext&, const Number& pointee, qix::ObjectOwnedPointer&) const override
    {
        if (pointee.get() < 0)
            return nullptr;
        auto* toy = static_cast<Toy*>(qix::findClass("Toy")->createObject());
        toy->count.set(pointee.get());
        return toy;
    }

    QIX_CLASS(BoxedNumberToToy, BoxedNumberToToyBase)
};

class PointeeConverters : public Persistence
{
protected:
    struct ConverterLibrary : qix::Library
    {
        ConverterLibrary() { declare<BoxedNumberToToy>(); }
        juce::String getName() const override { return "PointeeConverterTest"; }
    };

    void SetUp() override
    {
        Persistence::SetUp();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new ConverterLibrary());
    }

    void TearDown() override
    {
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("PointeeConverterTest");
        Persistence::TearDown();
    }

    static qix::Ref<qix::ObjectOwnedPointer> box(const char* pointerClass, qix::Object* pointee)
    {
        qix::Ref<qix::ObjectOwnedPointer> pointer(
            static_cast<qix::ObjectOwnedPointer*>(qix::findClass(pointerClass)->createObject()));
        pointer->set(pointee, false);
        return pointer;
    }
};

TEST_F(PointeeConverters, ConvertThePointeeIntoANewTargetPointee)
{
    struct Case
    {
        int64_t sourceValue; // no pointee when negative beyond -1
        bool converts;
        int64_t targetCount; // -1: the target pointer ends up empty
    };
    const Case cases[] = {
        {5, true, 5},   // a new toy counting the number
        {-1, false, 9}, // the pointee does not convert: the target keeps its toy
        {-2, true, -1}, // an empty source empties the target
    };
    auto& converters = qix::ObjectConverters::getInstance();
    for (const auto& c : cases)
    {
        Number* number = nullptr;
        if (c.sourceValue >= -1)
        {
            number = static_cast<Number*>(qix::findClass("KernelNumber")->createObject());
            number->set(c.sourceValue);
        }
        const auto source = box("OwnedPointer(KernelNumber)", number);
        auto* previous = static_cast<Toy*>(qix::findClass("Toy")->createObject());
        previous->count.set(9);
        const auto target = box("OwnedPointer(Toy)", previous);

        ASSERT_NE(converters.findConverter(*source, target->getClass()), nullptr) << c.sourceValue;
        EXPECT_TRUE(source->canAssignTo(*target));
        EXPECT_EQ(converters.convertWithContext(*source, service->getExecutionContext(), *target), c.converts)
            << c.sourceValue;
        const auto* toy = qix::Object::castTo<Toy>(target->get());
        EXPECT_EQ(toy != nullptr ? toy->count.get() : -1, c.targetCount) << c.sourceValue;
        EXPECT_EQ(toy != nullptr ? toy->getOwner() : nullptr, toy != nullptr ? target.get() : nullptr);
    }
}

TEST_F(Persistence, TheCoreModuleDeclaresTheFoundationClasses)
{
    struct Case
    {
        const char* name;
        const char* base;
    };
    for (const auto& c : {Case{"Object", ""}, Case{"Class", "Object"}, Case{"Library", "Object"},
                          Case{"Model", "Object"}, Case{"ObjectSpace", "Object"}, Case{"ObjectConverter", "Object"}})
    {
        qix::Class* k = qix::findClass(c.name);
        ASSERT_NE(k, nullptr) << c.name;
        EXPECT_TRUE(k->isAbstract()) << c.name;
        const qix::Class* base = k->getBaseClassIfKnown();
        EXPECT_EQ(base != nullptr ? base->getName() : juce::String(), c.base) << c.name;
    }
    qix::Class* generated = qix::findClass("Converter({source=KernelNumber, target=Toy})");
    ASSERT_NE(generated, nullptr);
    EXPECT_TRUE(generated->isAbstract());
    EXPECT_EQ(generated->getClassAttribute("source"), qix::findClass("KernelNumber"));
    EXPECT_TRUE(generated->inheritsFrom(qix::findClass("ObjectConverter")));
    EXPECT_TRUE(generated->inheritsFrom(qix::findClass("Converter")) || qix::findClass("Converter") == nullptr);
}

TEST(CoreModule, NothingResolvesAfterShutdown)
{
    qix::initializeCoreLibraries();
    EXPECT_NE(qix::Object::getStaticClass(), nullptr);
    qix::shutdownCoreLibraries();
    EXPECT_EQ(qix::Object::getStaticClass(), nullptr);
    EXPECT_EQ(qix::ObjectConverter::getStaticClass(), nullptr);
    qix::initializeCoreLibraries();
    EXPECT_EQ(qix::findClass("Converter({source=Object, target=Object})")->getName(),
              "Converter({source = Object, target = Object})");
    qix::shutdownCoreLibraries();
}
} // namespace KAVEL_TEST_UNIT
} // namespace

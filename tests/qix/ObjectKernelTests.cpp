#include "TestClasses.h"

#include <qix/state/ObjectSpace.h>
#include <qix/runtime/Program.h>
#include <qix/core/RandomGenerator.h>
#include <qix/core/ScopedAssignment.h>
#include <qix/runtime/Service.h>
#include <qix/core/View.h>

#include <platform/Process.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace kerneltest;

namespace
{
// The object library with the test module loaded, torn down in the program's order.
class Kernel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        events().clear();
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new KernelTestLibrary());
    }

    void TearDown() override
    {
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("KernelTest");
        qix::shutdownCoreLibraries();
    }

    static qix::Class* classNamed(const char* name) { return qix::findClass(name); }

    template <class T>
    static qix::Ref<T> make(const char* name)
    {
        return qix::Ref<T>(static_cast<T*>(classNamed(name)->createObject()));
    }
};

// Collects the errors of the program's own context.
struct ErrorCollector : qix::ExecutionContextView
{
    explicit ErrorCollector(juce::StringArray& target) : errors(target) {}
    void error(const juce::String& text) override { errors.add(text); }
    juce::StringArray& errors;
};

// Collects the warnings of the program's own context.
struct WarningCollector : qix::ExecutionContextView
{
    explicit WarningCollector(juce::StringArray& target) : warnings(target) {}
    void warning(const juce::String& text) override { warnings.add(text); }
    juce::StringArray& warnings;
};

struct RecordingView : qix::View
{
    explicit RecordingView(juce::String n) : name(std::move(n)) {}
    void objectChanged(qix::Object*, qix::Object*) override
    {
        record("observer " + name);
        if (onChanged)
            onChanged(*this);
    }
    juce::String name;
    std::function<void(RecordingView&)> onChanged;
};

struct RecordingSpaceView : qix::ObjectSpaceView
{
    void objectCreated(qix::Object* o) override { record("created " + o->getClassName()); }
    void objectChanged(qix::Object* o) override { record("space changed " + o->getClassName()); }
};
} // namespace

TEST_F(Kernel, CreatesObjectsByClassNameWithPrototypeValues)
{
    qix::Class* toyClass = classNamed("Toy");
    ASSERT_NE(toyClass, nullptr);
    EXPECT_EQ(toyClass->getName(), "Toy");

    qix::Object* prototype = toyClass->getPrototype();
    ASSERT_NE(prototype, nullptr);
    EXPECT_TRUE(prototype->hasFlag(qix::Object::Prototype));
    EXPECT_TRUE(prototype->isNotReferenceCounted());
    EXPECT_EQ(prototype->getOwner(), toyClass);

    auto toy = make<Toy>("Toy");
    ASSERT_TRUE(toy);
    EXPECT_EQ(toy->getReferenceCount(), 1); // the Ref holds the only reference
    EXPECT_EQ(toy->getNumChanges(), 0u);
    EXPECT_EQ(toy->count.get(), 3) << "declared default copied from the prototype";
    EXPECT_EQ(toy->count.getNumChanges(), 0u);
    EXPECT_EQ(toy->getNumVariables(), 2);
    EXPECT_EQ(toy->getVariable(0), &toy->count);
    EXPECT_EQ(toy->getVariableByName("size"), &toy->size);
    EXPECT_EQ(toy->getVariable(2), nullptr);
    EXPECT_EQ(toy->getVariableByName("missing"), nullptr);
    EXPECT_TRUE(toy->size.hasFlag(qix::Object::PropagateChildrenChanges));
    EXPECT_FALSE(toy->count.hasFlag(qix::Object::PropagateChildrenChanges));
    EXPECT_EQ(toy->count.getOwner(), toy.get());

    auto* byName = static_cast<Number*>(toy->getVariableByName("count"));
    byName->set(9);
    EXPECT_EQ(toy->count.get(), 9);
    EXPECT_EQ(toyClass->getPrototype()->getVariable(0)->toString(), "3") << "the prototype is not shared";
}

TEST_F(Kernel, DerivedClassesKeepBaseIndexesAndAddTheirOwn)
{
    auto gadget = make<Gadget>("Gadget");
    ASSERT_TRUE(gadget);
    ASSERT_EQ(gadget->getNumVariables(), 4);
    EXPECT_EQ(gadget->getVariable(0), &gadget->count);
    EXPECT_EQ(gadget->getVariable(1), &gadget->size);
    EXPECT_EQ(gadget->getVariable(2), &gadget->inner);
    EXPECT_EQ(gadget->getVariable(3), &gadget->extra);
    EXPECT_EQ(gadget->inner.count.get(), 3) << "the embedded Toy gets its class's default too";
    EXPECT_TRUE(gadget->extra.isReadOnly());
    EXPECT_FALSE(gadget->count.isReadOnly());
    EXPECT_TRUE(gadget->getClass()->inheritsFrom(classNamed("Toy")));
    EXPECT_FALSE(classNamed("Toy")->inheritsFrom(gadget->getClass()));
    EXPECT_EQ(qix::Object::castTo<Toy>(gadget.get()), gadget.get());
    EXPECT_EQ(qix::Object::castTo<Gadget>(&gadget->inner), nullptr);
}

TEST_F(Kernel, ReferenceCountingRules)
{
    Number embedded; // never counted
    EXPECT_TRUE(embedded.isNotReferenceCounted());
    embedded.release(true);
    EXPECT_TRUE(embedded.isNotReferenceCounted()) << "release of an uncounted object does nothing";
    embedded.addReference();
    EXPECT_EQ(embedded.getReferenceCount(), 1) << "addReference starts counting from 0";
    embedded.disableReferenceCounting();

    qix::Object* toy = classNamed("Toy")->createObject();
    EXPECT_EQ(toy->getReferenceCount(), 0);
    toy->addReference();
    toy->addReference();
    toy->release(true);
    EXPECT_EQ(toy->getReferenceCount(), 1);
    toy->release(true); // destroys; ASan would catch a leak or a double free
}

// Assignments written in a template, where a compiler once dropped what an
// assignment from braces let go of.
template <class T>
void assignEmpty(qix::Ref<T>& ref)
{
    ref = {};
}

template <class T>
void assignFrom(qix::Ref<T>& ref, const qix::Ref<T>& other)
{
    ref = other;
}

TEST_F(Kernel, EveryAssignmentOfAReferenceLetsGoOfWhatItHeld)
{
    auto first = make<Toy>("Toy");
    auto second = make<Toy>("Toy");
    ASSERT_TRUE(first && second);
    qix::Object* a = first.get();
    qix::Object* b = second.get();
    a->addReference(); // kept alive here to be counted
    b->addReference();

    qix::Ref<Toy> held = first;
    EXPECT_EQ(a->getReferenceCount(), 3);
    assignEmpty(held);
    EXPECT_EQ(held.get(), nullptr);
    EXPECT_EQ(a->getReferenceCount(), 2) << "from braces, in a template";

    held = first;
    assignFrom(held, second);
    EXPECT_EQ(a->getReferenceCount(), 2) << "copied over, in a template";
    EXPECT_EQ(b->getReferenceCount(), 3);

    held = std::move(first);
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(a->getReferenceCount(), 2) << "moved: the count stays with the object";
    EXPECT_EQ(b->getReferenceCount(), 2);

    const qix::Ref<Toy>& alias = held;
    held = alias;
    EXPECT_EQ(a->getReferenceCount(), 2) << "assigned to itself";

    held = nullptr;
    EXPECT_EQ(a->getReferenceCount(), 1);
    held = static_cast<Toy*>(b);
    EXPECT_EQ(b->getReferenceCount(), 3);
    held = {};
    EXPECT_EQ(b->getReferenceCount(), 2);

    a->release(true);
    b->release(true);
}

TEST_F(Kernel, AbstractClassesHaveNoInstances)
{
    for (const char* name : {"Object", "Class", "Library", "ObjectSpace", "AbstractThing"})
    {
        qix::Class* c = classNamed(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_TRUE(c->isAbstract()) << name;
        EXPECT_EQ(c->createObject(), nullptr) << name;
    }
    EXPECT_EQ(classNamed("Class")->getBaseClassIfKnown(), classNamed("Object"));
    EXPECT_EQ(classNamed("Object")->getBaseClassIfKnown(), nullptr);
    EXPECT_EQ(classNamed("Toy")->getClass(), classNamed("Class"));
    EXPECT_TRUE(classNamed("ObjectSpace")->getVariableDeclaration(0)->readOnly);
}

TEST_F(Kernel, ChangeReachesOwnersThenSpaceThenObservers)
{
    qix::Program program("test program");
    qix::Service service("data");
    program.addService(&service);
    service.setThreadId(platform::getCurrentThreadId());

    qix::ObjectSpace space("data");
    space.addView(new RecordingSpaceView());
    auto gadget = make<Gadget>("Gadget");
    space.setRootObject(gadget.get(), true);
    EXPECT_EQ(gadget->getUid(), 1u);
    EXPECT_EQ(space.getRootObject(), gadget.get());

    RecordingView onInner("inner");
    RecordingView onGadget("gadget");
    onInner.observe(&gadget->inner);
    onGadget.observe(gadget.get());
    gadget->inner.count.recording = true;
    events().clear();

    const auto before = std::make_tuple(gadget->getNumChanges(), gadget->inner.getNumChanges());
    gadget->inner.count.set(42);

    EXPECT_EQ(events(), (std::vector<std::string>{
                            "onChanged KernelNumber",
                            "variableChanged Toy 0 direct",
                            "variableChanged Gadget 2 nested",
                            "space changed KernelNumber",
                            "observer inner",
                            "observer gadget",
                        }));
    EXPECT_EQ(gadget->inner.getNumChanges(), std::get<1>(before) + 1);
    EXPECT_EQ(gadget->getNumChanges(), std::get<0>(before) + 1) << "embedded owners each count the change";
    EXPECT_FALSE(gadget->inner.count.hasFlag(qix::Object::InsideChanged));

    onInner.unobserveAll();
    onGadget.unobserveAll();
    space.setRootObject(nullptr, false);
    program.removeService(&service);
}

TEST_F(Kernel, PointeeChangesStopAtOwnersThatDoNotAskForThem)
{
    auto owner = make<Toy>("Toy");
    qix::Ref<Toy> pointee = make<Toy>("Toy");
    pointee->setOwner(owner.get()); // as an owned pointer would hold it
    RecordingView ownerView("owner");
    ownerView.observe(owner.get());
    events().clear();

    pointee->count.set(7);
    EXPECT_EQ(owner->getNumChanges(), 0u);
    EXPECT_EQ(events(), (std::vector<std::string>{"variableChanged Toy 0 direct"}))
        << "only the pointee's own owner walk runs; the owner hears nothing";

    owner->setFlag(qix::Object::PropagateChildrenChanges);
    events().clear();
    pointee->count.set(8);
    EXPECT_EQ(owner->getNumChanges(), 0u) << "changes through a pointer link are not counted";
    EXPECT_EQ(events(), (std::vector<std::string>{"variableChanged Toy 0 direct", "variableChanged Toy -1 nested",
                                                  "observer owner"}));
    pointee->setOwner(nullptr);
}

TEST_F(Kernel, DestroyingObjectsCountChangesButNotifyNobody)
{
    auto toy = make<Toy>("Toy");
    RecordingView view("v");
    view.observe(toy.get());
    toy->setFlag(qix::Object::Destroying);
    events().clear();
    toy->changed();
    EXPECT_EQ(toy->getNumChanges(), 1u);
    EXPECT_TRUE(events().empty());
    toy->setFlag(qix::Object::Destroying, false);
}

TEST_F(Kernel, ObserversRemovedDuringNotificationSkipNobody)
{
    struct Case
    {
        const char* name;
        std::function<void(RecordingView& a, RecordingView& b, RecordingView& c, qix::Object& o)> setUp;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"a view removes itself",
         [](RecordingView& a, RecordingView&, RecordingView&, qix::Object& o) {
             a.onChanged = [&o](RecordingView& self) { self.unobserve(&o); };
         },
         {"observer a", "observer b", "observer c"}},
        {"a later view removes an earlier one",
         [](RecordingView& a, RecordingView& b, RecordingView&, qix::Object& o) {
             b.onChanged = [&a, &o](RecordingView&) { a.unobserve(&o); };
         },
         {"observer a", "observer b", "observer c"}},
        {"an earlier view removes the next one",
         [](RecordingView& a, RecordingView& b, RecordingView&, qix::Object& o) {
             a.onChanged = [&b, &o](RecordingView&) { b.unobserve(&o); };
         },
         {"observer a", "observer c"}},
        {"a view added during the loop is told by it",
         [](RecordingView& a, RecordingView&, RecordingView& c, qix::Object& o) {
             c.unobserve(&o);
             a.onChanged = [&c, &o](RecordingView&) { c.observe(&o); };
         },
         {"observer a", "observer b", "observer c"}},
    };
    for (const auto& testCase : cases)
    {
        auto toy = make<Toy>("Toy");
        RecordingView a("a"), b("b"), c("c");
        a.observe(toy.get());
        b.observe(toy.get());
        c.observe(toy.get());
        testCase.setUp(a, b, c, *toy);
        events().clear();
        toy->changed();
        EXPECT_EQ(events(), testCase.expected) << testCase.name;
        EXPECT_FALSE(a.isNotifying() || b.isNotifying() || c.isNotifying()) << testCase.name;
    }
}

TEST_F(Kernel, ObjectDeletedInsideItsOwnNotificationIsReportedAndNotTouchedAgain)
{
    qix::Program program("test program");
    juce::StringArray errors;
    program.getExecutionContext().addView(new ErrorCollector(errors));

    auto* toy = static_cast<Toy*>(classNamed("Toy")->createObject());
    toy->addReference();
    RecordingView killer("killer");
    RecordingView after("after");
    killer.observe(toy);
    after.observe(toy);
    killer.onChanged = [toy](RecordingView&) { toy->release(true); };
    events().clear();

    toy->changed(); // ASan reports any use of the freed object

    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("We are about to delete an object that is inside changed(). Imminent probable "
                                     "crash! UID = nil, space = <none>, flags = "))
        << errors[0];
    EXPECT_TRUE(errors[0].endsWith(", referenceCounter = 0, numChanges = 1")) << errors[0];
    EXPECT_EQ(events(), (std::vector<std::string>{"observer killer"})) << "the walk stops with the object";
    EXPECT_EQ(killer.getNumObserved(), 0);
    EXPECT_EQ(after.getNumObserved(), 0);
}

TEST_F(Kernel, ViewDeletedWhileItIsToldIsNotTouchedAgain)
{
    auto toy = make<Toy>("Toy");
    auto* doomed = new RecordingView("doomed");
    RecordingView after("after");
    doomed->observe(toy.get());
    after.observe(toy.get());
    doomed->onChanged = [](RecordingView& self) { delete &self; };
    events().clear();
    toy->changed(); // ASan reports a write to the deleted view
    EXPECT_EQ(events(), (std::vector<std::string>{"observer doomed", "observer after"}));
    EXPECT_EQ(toy->getNumObservers(), 1);
}

TEST_F(Kernel, AttachablesAreToldOfEditsExceptTheirSource)
{
    // An object that is also a view, with the view as its second base.
    struct Watcher : qix::Object, qix::View
    {
        explicit Watcher(juce::String n) : name(std::move(n)) {}
        bool isAttachable() const override { return true; }
        void notify(qix::Object*) override { record("notified " + name); }
        juce::String name;
    };
    auto toy = make<Toy>("Toy");
    Watcher first("first"), second("second");
    first.observe(toy.get());
    second.observe(toy.get());
    events().clear();
    toy->notifyAttachables(&first);
    EXPECT_EQ(events(), (std::vector<std::string>{"notified second"}));
    first.unobserveAll();
    second.unobserveAll();
}

TEST(ScopedAssignment, MarksTheObjectAndClearsOnlyTheMarkItSet)
{
    qix::Integer value;
    {
        qix::ScopedAssignment outer(value);
        EXPECT_FALSE(outer.wasAlreadyAssigned());
        EXPECT_TRUE(value.hasFlag(qix::Object::BeingAssigned));
        {
            qix::ScopedAssignment inner(value);
            EXPECT_TRUE(inner.wasAlreadyAssigned());
        }
        EXPECT_TRUE(value.hasFlag(qix::Object::BeingAssigned)) << "the inner guard cleared the outer one's mark";
    }
    EXPECT_FALSE(value.hasFlag(qix::Object::BeingAssigned));

    // A mark set by someone else (a copy or a load under way) stays theirs.
    value.setFlag(qix::Object::BeingAssigned);
    {
        qix::ScopedAssignment guard(value);
    }
    EXPECT_TRUE(value.hasFlag(qix::Object::BeingAssigned));
    value.setFlag(qix::Object::BeingAssigned, false);
    EXPECT_FALSE(value.hasFlag(qix::Object::Attached)) << "other flags untouched";
}

TEST_F(Kernel, OwnerTreeQueries)
{
    auto gadget = make<Gadget>("Gadget");
    EXPECT_TRUE(gadget->inner.count.isInside(gadget.get(), true));
    EXPECT_TRUE(gadget->isInside(gadget.get(), false));
    EXPECT_FALSE(gadget->isInside(gadget.get(), true));
    EXPECT_EQ(gadget->inner.count.findParentOfClass(classNamed("Gadget")), gadget.get());
    EXPECT_EQ(gadget->inner.count.findParentOfClass(classNamed("Gadget"), 1), nullptr);
    EXPECT_EQ(gadget->inner.count.getVariablePath(), (std::vector<int>{2, 0}));
    EXPECT_TRUE(gadget->inner.count.isBefore(&gadget->inner.size));
    EXPECT_TRUE(gadget->inner.isBefore(&gadget->inner.count)) << "a proper prefix comes first";
    EXPECT_EQ(gadget->inner.count.findAncestorVariable("extra", classNamed("Object")), &gadget->extra);
    EXPECT_EQ(gadget->size.getDeclaration()->name, "size");
    EXPECT_EQ(gadget->size.getFriendlyName(), "Toy size");
    EXPECT_EQ(gadget->count.getFriendlyName(), "Count");
}

TEST_F(Kernel, ClassInitialisationInheritsAndCopiesPerClass)
{
    qix::Class* toy = classNamed("Toy");
    qix::Class* gadget = classNamed("Gadget");
    const auto& attributes = gadget->getAttributes();
    ASSERT_EQ(attributes.size(), 3);
    EXPECT_EQ(attributes.getEntryName(0), "colour") << "inherited entries keep their place";
    EXPECT_EQ(attributes.getInteger("colour", 0), 2) << "an own attribute replaces the inherited one in place";
    EXPECT_EQ(attributes.getEntryName(1), "shape");
    EXPECT_EQ(attributes.getEntryName(2), "friendlyName");
    EXPECT_EQ(toy->getAttributes().getInteger("colour", 0), 1);

    gadget->setVariableAttribute("count", "visible", new qix::State(false));
    EXPECT_TRUE(gadget->getVariableDeclaration(0)->attributes.contains("visible"));
    EXPECT_FALSE(toy->getVariableDeclaration(0)->attributes.contains("visible"))
        << "inherited declarations are copies: the base keeps its own";
}

TEST_F(Kernel, FriendlyNamesAndClassAttributes)
{
    struct Case
    {
        const char* identifier;
        bool capitalise;
        const char* expected;
    };
    for (const auto& c :
         {Case{"positionX", true, "Position X"}, Case{"numberOfItems", true, "Number of Items"},
          Case{"inOut", true, "in Out"}, Case{"in", true, "In"}, Case{"ValueInRange", false, "value in range"},
          Case{"layer2d", true, "Layer 2d"}, Case{"mix2D", true, "Mix 2D"}})
        EXPECT_EQ(qix::Class::makeFriendlyName(c.identifier, c.capitalise), c.expected) << c.identifier;

    EXPECT_EQ(classNamed("ColorKernelTool")->getFriendlyName(), "Color");
    EXPECT_EQ(classNamed("Gadget")->getFriendlyName(), "Gadget");
    EXPECT_EQ(classNamed("ThingA")->getFriendlyName(), "Thing A");

    qix::Class* toy = classNamed("Toy");
    EXPECT_EQ(toy->getClassAttribute("interpolationKey"), toy);
    EXPECT_EQ(toy->getClassAttribute("diff"), toy);
    EXPECT_EQ(toy->getClassAttribute("other"), nullptr);
    EXPECT_EQ(toy->getClassAttribute("other", classNamed("KernelTool")), classNamed("KernelTool"));
}

TEST_F(Kernel, AutoDeclaredSingletonsFollowClassLife)
{
    auto* set = new qix::AutoDeclaredSingletons("AbstractThing");
    qix::ClassRegistry::getInstance().addAutoDeclaredSingletons(set);

    // The set sees classes as they finish initialising: load a second copy of
    // the module under another name, its classes replace the first ones.
    class Again : public KernelTestLibrary
    {
        juce::String getName() const override { return "Again"; }
    };
    qix::TopLevelLibrary::getInstance().addSubLibrary(new Again());
    ASSERT_EQ(set->getNumInstances(), 2);
    EXPECT_EQ(set->getInstance(0)->getClassName(), "ThingA");
    EXPECT_EQ(set->getInstance(1)->getClassName(), "ThingB");
    EXPECT_NE(set->findInstanceOfClassNamed("ThingB"), nullptr);

    qix::TopLevelLibrary::getInstance().removeSubLibrary("Again");
    EXPECT_EQ(set->getNumInstances(), 0) << "deinitialised classes lose their instances";
    EXPECT_EQ(set->getBaseClass(), nullptr);
    qix::ClassRegistry::getInstance().removeAutoDeclaredSingletons(set);
}

TEST_F(Kernel, LibrariesInitialiseBaseClassesFirstAndTearDownInReverse)
{
    auto& top = qix::TopLevelLibrary::getInstance();
    qix::Library* test = top.findSubLibrary("KernelTest");
    ASSERT_NE(test, nullptr);
    EXPECT_TRUE(test->isInitialized());
    EXPECT_EQ(top.findLibraryByPath("Qix/Core")->getName(), "Core");
    EXPECT_EQ(top.findLibraryByPath("Nothing/Core"), nullptr);

    std::vector<qix::Class*> concrete;
    top.collectClasses(classNamed("AbstractThing"), true, concrete);
    ASSERT_EQ(concrete.size(), 2u);

    // Gadget was declared before Toy, yet its base initialised first.
    EXPECT_TRUE(classNamed("Gadget")->isInitialized());
    EXPECT_EQ(classNamed("Gadget")->getBaseClassIfKnown(), classNamed("Toy"));

    test->deinitialize();
    EXPECT_FALSE(classNamed("Toy")->isInitialized());
    EXPECT_EQ(classNamed("Toy")->getNumVariables(), 0);
    test->initialize();
    EXPECT_EQ(classNamed("Toy")->getNumVariables(), 2);
}

TEST_F(Kernel, RegistryKeepsTheLastDeclarationOfAName)
{
    class Duplicate : public qix::Library
    {
    public:
        Duplicate() { declare<Tool>(); }
        juce::String getName() const override { return "Duplicate"; }
    };
    qix::Class* first = classNamed("KernelTool");
    auto& top = qix::TopLevelLibrary::getInstance();
    juce::StringArray warnings;
    auto* view = new WarningCollector(warnings);
    qix::getCurrentExecutionContext().addView(view);
    top.addSubLibrary(new Duplicate());
    qix::getCurrentExecutionContext().removeView(view);
    qix::Class* second = classNamed("KernelTool");
    EXPECT_NE(first, second);
    EXPECT_EQ(warnings, juce::StringArray("Class KernelTool of library Duplicate replaces the class of that name of "
                                          "library KernelTest"))
        << "a class replaced by another library's is reported once";
    top.removeSubLibrary("Duplicate");
    EXPECT_EQ(classNamed("KernelTool"), nullptr) << "undeclaring removes the name from the registry";
}

TEST_F(Kernel, StaticClassesExistOnlyWhileTheirModuleDoes)
{
    EXPECT_EQ(Toy::getStaticClass(), classNamed("Toy"));
    EXPECT_EQ(qix::Object::getStaticClass(), classNamed("Object"));
    EXPECT_EQ(qix::Class::getStaticClass(), classNamed("Class"));
    qix::TopLevelLibrary::getInstance().removeSubLibrary("KernelTest");
    EXPECT_EQ(Toy::getStaticClass(), nullptr);
    qix::TopLevelLibrary::getInstance().addSubLibrary(new KernelTestLibrary());
}

TEST(ClassNames, FromRunTimeTypeNames)
{
    struct Case
    {
        const char* typeName;
        const char* expected;
    };
    for (const auto& c : {Case{"class qix::Object", "Object"}, Case{"class kavel::Outer::Inner", "Outer::Inner"},
                          Case{"class Toy", "Toy"}})
        EXPECT_EQ(qix::Object::classNameFromTypeInfo(c.typeName), c.expected) << c.typeName;
}

TEST(RandomGenerator, FollowsTheLinearCongruentialSteps)
{
    qix::RandomGenerator a(0);
    EXPECT_EQ(a.nextUint64(), 11u);
    EXPECT_EQ(a.nextUint64(), 11u * 0x5DEECE66DULL + 11u);
    qix::RandomGenerator b(0);
    EXPECT_EQ(b.nextUint32(), 0u);
    EXPECT_EQ(b.getState(), 11u);
    qix::RandomGenerator c(0);
    EXPECT_EQ(c.pickWeightedIndex({1.0, 1.0}, 0.0), 0u) << "r is 0 after a zero draw";
    qix::RandomGenerator d(12345);
    EXPECT_EQ(d.pickWeightedIndex({0.001, 0.001}, 1000.0), 1u) << "r above every weight gives the last index";
}

TEST(ExecutionContexts, ToStringCollectsInOrderAndViewsAreOwned)
{
    juce::String text;
    qix::ToStringExecutionContext context(&text);
    context.warning("A");
    context.information("B");
    context.error("C");
    EXPECT_EQ(text, "Warning: A\n>B\nError: C\n");

    juce::StringArray errors;
    auto* view = new ErrorCollector(errors);
    ErrorCollector stranger(errors);
    context.addView(view);
    context.removeView(&stranger); // never attached: neither removed nor deleted
    EXPECT_EQ(context.getNumViews(), 1);
    context.error("D");
    EXPECT_EQ(errors, juce::StringArray("D"));

    qix::ToStringExecutionContext silent;
    silent.error("dropped");
    bool canceled = false;
    EXPECT_FALSE(silent.ask("?", canceled));
    EXPECT_TRUE(canceled);
}
} // namespace KAVEL_TEST_UNIT
} // namespace

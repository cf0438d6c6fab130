#include "PointerTestSupport.h"

#include <qix/containers/RelativeObjectPath.h>
#include <qix/core/VariableAddress.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace pointertest;

namespace
{
using Addresses = PointerFixture;

qix::StatePtr saveAddress(const qix::VariableAddress& address)
{
    qix::StateObjectExporter exporter(0);
    address.save(exporter);
    return exporter.getRootState();
}

bool loadAddress(qix::ExecutionContext& context, const qix::StatePtr& state, qix::VariableAddress& address)
{
    qix::ObjectImporter importer(context, state);
    return address.load(importer);
}
} // namespace

TEST_F(Addresses, EmbeddedVariableIsNamedFromItsStandaloneOwner)
{
    auto node = make();
    node->setUid(0x1f);
    attach(node.get());
    ASSERT_EQ(node->getUid(), 0x1fu);

    qix::VariableAddress address;
    ASSERT_TRUE(address.setFromObject(&node->position.x, nullptr));
    EXPECT_EQ(address.getSpaceName(), "data");
    EXPECT_EQ(address.getUid(), 0x1fu);
    EXPECT_EQ(address.getPath(), (std::vector<juce::String>{"position", "x"}));
    EXPECT_EQ(address.toString(), "data @1f.position.x");
    EXPECT_EQ(address.resolve(nullptr), &node->position.x) << "found through the service's space of that name";
    EXPECT_EQ(address.resolve(space.get()), &node->position.x);

    const auto state = saveAddress(address);
    EXPECT_EQ(state->toString(), "{\"data\", -> @1f, \"position\", \"x\"}");
    qix::VariableAddress loaded;
    qix::ExecutionContext context;
    ASSERT_TRUE(loadAddress(context, state, loaded));
    EXPECT_EQ(loaded, address);
}

TEST_F(Addresses, StandaloneObjectsAreSavedAsPlainReferencesOnlyWithoutSpaceName)
{
    auto node = make();
    attach(node.get());
    const qix::VariableAddress withSpace(node.get());
    EXPECT_TRUE(withSpace.getPath().empty());
    EXPECT_EQ(saveAddress(withSpace)->getNumVariables(), 2);

    const qix::VariableAddress plain(node->getUid());
    const auto state = saveAddress(plain);
    EXPECT_EQ(state->getKind(), qix::State::Kind::WeakPointer);
    EXPECT_EQ(state->getWeakPointerUid(), node->getUid());
    EXPECT_EQ(saveAddress(qix::VariableAddress())->toString(), "-> nil");
    EXPECT_EQ(qix::VariableAddress().toString(), "nil");
}

TEST_F(Addresses, ObjectsWithoutUidOrSpaceHaveNoAddress)
{
    auto loose = make();
    qix::VariableAddress address;
    EXPECT_FALSE(address.setFromObject(loose.get(), space.get())) << "no uid";
    EXPECT_TRUE(address.isEmpty());
    loose->setUid(5);
    EXPECT_FALSE(address.setFromObject(loose.get(), nullptr)) << "no space and no default space";
    EXPECT_TRUE(address.setFromObject(loose.get(), space.get()));
    EXPECT_EQ(address.toString(), "data @5");
    loose->setUid(0);
}

TEST_F(Addresses, LoadingReadsEveryForm)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* expected;
    };
    const Case cases[] = {
        {"-> nil", true, "nil"},
        {"-> @2a", true, "@2a"},
        {"{-> @2a, \"position\"}", true, "@2a.position"},
        {"{\"engine\", -> @3}", true, "engine @3"},
        {"{}", false, ""}, // "{}" reads as void
        {"{\"engine\"}", false, "engine nil"},
        {"{\"engine\", 12}", false, "engine nil"},
        {"{-> @3, 4}", false, "@3"},
        {"17", false, ""},
    };
    for (const auto& c : cases)
    {
        juce::String collected;
        qix::ToStringExecutionContext context(&collected);
        const auto state = qix::State::parse(context, c.text, {});
        ASSERT_NE(state, nullptr) << c.text;
        qix::VariableAddress address;
        EXPECT_EQ(loadAddress(context, state, address), c.ok) << c.text;
        EXPECT_EQ(address.toString(), juce::String(c.expected).isEmpty() ? juce::String("nil") : c.expected) << c.text;
        EXPECT_EQ(collected.isEmpty(), c.ok) << c.text << ": " << collected;
    }
    juce::String collected;
    qix::ToStringExecutionContext context(&collected);
    qix::VariableAddress address;
    qix::StatePtr noVariables = new qix::State();
    noVariables->setKind(qix::State::Kind::Variables);
    EXPECT_FALSE(loadAddress(context, noVariables, address));
    EXPECT_EQ(collected, "Error: No variables (in VariableAddress::load)\n");
}

TEST_F(Addresses, ResolvingNeedsAUidAndAProgram)
{
    auto node = make();
    attach(node.get());
    EXPECT_EQ(qix::VariableAddress("data", 0, {"x"}).resolve(space.get()), nullptr);

    {
        qix::ObjectSpace other("other");
        const qix::VariableAddress address("data", node->getUid());
        EXPECT_EQ(address.findSpace(&other), space.get()) << "the given space bears another name";
        EXPECT_EQ(qix::VariableAddress("missing", node->getUid()).resolve(nullptr), nullptr);
    }

    // An address through a pointer leaves ownership.
    node->child.set(fresh(), true);
    qix::ObjectSpace* found = nullptr;
    bool left = false;
    const qix::VariableAddress throughPointer("data", node->getUid(), {"child"});
    EXPECT_EQ(throughPointer.resolve(nullptr, found, left), &node->child);
    EXPECT_FALSE(left) << "the pointer itself is an embedded variable";
    EXPECT_EQ(found, space.get());

    const qix::VariableAddress detached("data", node->getUid());
    program->removeService(service.get());
    auto noProgram = std::move(program);
    noProgram.reset();
    EXPECT_EQ(detached.findSpace(space.get()), nullptr) << "no program object";
    program = std::make_unique<qix::Program>("again");
    program->addService(service.get());
}

TEST_F(Addresses, OrderingIsBySpaceThenSignedUidThenPath)
{
    using A = qix::VariableAddress;
    EXPECT_LT(A("a", 9), A("b", 1));
    EXPECT_LT(A("a", 0x8000000000000000ull), A("a", 1)) << "uids compare as signed numbers";
    EXPECT_LT(A("a", 1, {"x"}), A("a", 1, {"x", "y"}));
    EXPECT_LT(A("a", 1, {"x", "y"}), A("a", 1, {"y"}));
    EXPECT_FALSE(A("a", 1, {"x"}) < A("a", 1, {"x"}));
    EXPECT_NE(A("a", 1, {"x"}), A("a", 1, {"y"}));
}

TEST_F(Addresses, RelativePathsFindTheSamePlaceUnderAnotherAncestor)
{
    auto first = make();
    first->children.append(fresh(), false);
    first->children.getElement(0)->child.set(fresh(), false);
    PtNode* deep = first->children.getElement(0)->child.get();

    qix::RelativeObjectPath path;
    ASSERT_TRUE(path.build(first.get(), &deep->position.y));
    juce::StringArray steps;
    for (const auto& step : path.getSteps())
        steps.add(step.name + ":" + step.classObject->getName());
    EXPECT_EQ(steps.joinIntoString(" "),
              "children:OwnedVector(PtNode) :PtNode child:OwnedPointer(PtNode) :PtNode position:PtPosition y:PtValue");

    auto second = make();
    second->children.append(fresh(), false);
    second->children.getElement(0)->child.set(fresh(), false);
    EXPECT_EQ(path.resolve(second.get()), &second->children.getElement(0)->child.get()->position.y);

    static_cast<qix::ObjectOwnedPointer&>(second->children.getElement(0)->child).set(fresh<PtOther>("PtOther"), false);
    EXPECT_EQ(path.resolve(second.get()), nullptr) << "a step of another class";

    first->children.append(fresh(), false);
    qix::RelativeObjectPath ambiguous;
    EXPECT_FALSE(ambiguous.build(first.get(), &deep->position.y)) << "a vector with two elements";

    qix::RelativeObjectPath self;
    ASSERT_TRUE(self.build(&first->position, &first->position));
    EXPECT_EQ(self.resolve(&second->position), &second->position) << "one step of the root's own class";
}
} // namespace KAVEL_TEST_UNIT
} // namespace

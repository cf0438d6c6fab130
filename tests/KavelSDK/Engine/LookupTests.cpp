#include "EngineTestSupport.h"
#include "KavelSDK/WholeStartTestSupport.h"

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/LocalElementObjectSpace.h>

#include <qix/runtime/Service.h>

#include <gtest/gtest.h>

#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
using enginetest::EngineTest;
using enginetest::TestEngine;
using enginetest::TestNode;
using enginetest::TestReference;
using enginetest::TestTask;
using kavel::findEngine;
using kavel::findRenderingContext;

namespace
{
template <class T>
qix::Ref<T> make(const char* className)
{
    return qix::Ref<T>(dynamic_cast<T*>(qix::findClass(className)->createObject()));
}

// The answer of the call on a thread that runs no service.
template <class Call>
auto onAThreadWithoutService(Call&& call)
{
    decltype(call()) answer{};
    std::thread thread([&] { answer = call(); });
    thread.join();
    return answer;
}

// The rendering service runs on the test thread, started whole once for the
// suite, so that objects put into spaces draw their uids from it and lookups
// find its spaces and its engine.
using Lookups = sdktest::SharedWholeStart<EngineTest>;

// The services made for the whole start and not started yet: the test makes
// the rendering service the test thread's service, as its start on this
// thread does first, and starts it when it has looked at it without engine.
using LookupsBeforeTheStart = sdktest::WholeStartTestOf<EngineTest>;

TEST_F(Lookups, AnObjectInALocalSpaceOfATaskIsServedByTheTasksContext)
{
    auto task = make<TestTask>("TestTask");
    auto engine = make<TestEngine>("TestEngine");
    auto* node = new TestNode();
    task->space.setRootObject(node, false);
    ASSERT_EQ(node->getSpace(), &task->space);

    EXPECT_EQ(findRenderingContext(node), &task->context);
    // Members inside the copy are served the same way, and a given engine is not asked.
    EXPECT_EQ(findRenderingContext(&node->value, engine.get()), &task->context);
    EXPECT_EQ(findRenderingContext(&node->value, nullptr), &task->context);
}

// task (context) -> its space holds a node -> the node's reference (no context)
// -> its own space holds a copy. The copy is served by the task's context.
TEST_F(Lookups, TheSearchGoesOnFromTheOwnerOfAnOwnerThatLiesInAnotherLocalSpace)
{
    auto task = make<TestTask>("TestTask");
    auto* outer = new TestNode();
    task->space.setRootObject(outer, false);
    auto* copy = new TestNode();
    outer->reference.space.setRootObject(copy, false);
    ASSERT_EQ(outer->reference.getSpace(), &task->space);

    EXPECT_EQ(findRenderingContext(copy), &task->context);
    EXPECT_EQ(findRenderingContext(&copy->reference.label), &task->context);
}

TEST_F(Lookups, WhenTheChainLeavesLocalSpacesTheEnginesContextServes)
{
    auto engine = make<TestEngine>("TestEngine");
    auto other = make<TestEngine>("TestEngine");
    // A node owned by the engine, not in any space; its reference's copy is local.
    TestNode holder;
    holder.setOwner(engine.get());
    auto* copy = new TestNode();
    holder.reference.space.setRootObject(copy, false);

    EXPECT_EQ(findRenderingContext(copy), &engine->renderingContext);
    // The engine given with an object inside a local space is forgotten on the way out.
    EXPECT_EQ(findRenderingContext(copy, other.get()), &engine->renderingContext);
    // Outside local spaces the given engine serves.
    EXPECT_EQ(findRenderingContext(&holder, other.get()), &other->renderingContext);
    EXPECT_EQ(findRenderingContext(&holder), &engine->renderingContext);
    holder.setOwner(nullptr);
}

TEST_F(Lookups, ALocalSpaceWithoutOwnerOrAnOwnerWithoutOwnerAnswersNone)
{
    kavel::LocalElementObjectSpace orphanSpace;
    auto* inOrphan = new TestNode();
    orphanSpace.setRootObject(inOrphan, false);
    EXPECT_EQ(findRenderingContext(inOrphan), nullptr);

    // A reference with no owner of its own: nowhere to go on to.
    auto reference = make<TestReference>("TestReference");
    auto* copy = new TestNode();
    reference->space.setRootObject(copy, false);
    EXPECT_EQ(findRenderingContext(copy), nullptr);
}

TEST_F(Lookups, ASpaceOwnedFromInsideItsOwnTreeEndsTheSearch)
{
    kavel::LocalElementObjectSpace space;
    auto* root = new TestNode();
    space.setRootObject(root, false);
    // The space's owner lies in the space itself.
    space.setOwner(&root->value);
    EXPECT_EQ(findRenderingContext(&root->value), nullptr);
    space.setOwner(nullptr);
}

TEST_F(Lookups, TheEngineIsTheRootOfTheEngineSpaceThenTheNearestOwnerThenTheServices)
{
    auto* rendering = program->rendering();
    qix::ObjectSpace& engineSpace = rendering->engineSpace;
    // The engine the service's start made, at the root of its space "engine".
    kavel::Engine* serviceEngine = rendering->engineSpace.getEngine();
    ASSERT_NE(serviceEngine, nullptr);
    ASSERT_EQ(engineSpace.getRootObject(), serviceEngine);
    ASSERT_EQ(serviceEngine->getUid(), 1u);

    // In the space "engine" even with another engine among its owners.
    auto ownerEngine = make<TestEngine>("TestEngine");
    qix::Ref<TestNode> inEngineSpace(new TestNode());
    inEngineSpace->attach(&engineSpace, nullptr, ownerEngine.get());
    EXPECT_EQ(findEngine(inEngineSpace.get()), serviceEngine);

    // The nearest engine among the owners, however far up.
    TestNode near;
    TestNode far;
    near.setOwner(&far);
    far.setOwner(ownerEngine.get());
    EXPECT_EQ(findEngine(&near.value), ownerEngine.get());
    EXPECT_EQ(findEngine(&ownerEngine->renderingContext.frameInformation), ownerEngine.get());

    // Nothing else: the engine of the calling thread's service, none elsewhere.
    TestNode loose;
    EXPECT_EQ(findEngine(&loose), serviceEngine);
    EXPECT_EQ(findRenderingContext(&loose), &serviceEngine->renderingContext);
    EXPECT_EQ(onAThreadWithoutService([&] { return findEngine(&loose); }), nullptr);
    EXPECT_EQ(onAThreadWithoutService([&] { return findRenderingContext(&loose); }), nullptr);

    inEngineSpace->detach();
}

TEST_F(LookupsBeforeTheStart, WithoutAnEngineTheAnswersAreNone)
{
    makeFullServices();
    ASSERT_FALSE(HasFatalFailure());
    kavel::RenderingService& rendering = *program->rendering();
    rendering.setServiceThreadToCurrent();
    ASSERT_EQ(qix::getCurrentService(), &rendering);
    ASSERT_EQ(rendering.engineSpace.getRootObject(), nullptr);

    TestNode loose;
    EXPECT_EQ(findEngine(&loose), nullptr);
    EXPECT_EQ(findRenderingContext(&loose), nullptr);
    EXPECT_EQ(findEngine(nullptr), nullptr);
    // A space named "engine" whose root is no engine answers nothing either.
    qix::ObjectSpace engineSpace("engine");
    engineSpace.setRootObject(new TestNode(), true);
    qix::Ref<TestNode> inside(new TestNode());
    inside->attach(&engineSpace, nullptr, engineSpace.getRootObject());
    EXPECT_EQ(findEngine(inside.get()), nullptr);

    // Once the service has started, the same questions find its engine.
    startMadeFullServices();
    ASSERT_FALSE(HasFatalFailure());
    kavel::Engine* serviceEngine = rendering.engineSpace.getEngine();
    ASSERT_NE(serviceEngine, nullptr);
    EXPECT_EQ(findEngine(&loose), serviceEngine);
    EXPECT_EQ(findRenderingContext(&loose), &serviceEngine->renderingContext);
    EXPECT_EQ(findEngine(inside.get()), serviceEngine);
    inside->detach();
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace

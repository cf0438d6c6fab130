// Bakable elements with a main animation, through a test element over a
// journaling generator and the test baker: the life cycle without a baker
// and with its proxy shown, editing, validity, the main animation taken from
// the tools or from an older time line, and the main cue's transport.

#include "KavelSDK/Layer/CompoTestSupport.h"

#include <KavelSDK/Layer/BakableElement.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/VariableDependencies.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using layertest::ProxyTestGenerator;
using layertest::put;
using layertest::TestCompoBaker;

// A generator whose base life cycle writes itself down.
class JournalGenerator : public kavel::LayerGenerator
{
public:
    juce::StringArray journal;

    kavel::Texture* getTexture() override { return nullptr; }
    glm::vec2 getResolution() const override { return {16.0f, 16.0f}; }
    glm::vec2 getSize() const override { return glm::vec2(0.0f); }
    bool onPreload() override
    {
        journal.add("preload");
        return LayerGenerator::onPreload();
    }
    void onUnload() override
    {
        journal.add("unload");
        LayerGenerator::onUnload();
    }
    void update(const kavel::FrameInformation& frame) override
    {
        journal.add("update");
        LayerGenerator::update(frame);
    }

    QIX_CLASS(JournalGenerator, LayerGenerator)
};

// The templates over the journaling generator, with the test baker's base.
class TestBakable : public kavel::BakableElementWithMainAnimation<kavel::CompoBaker, JournalGenerator>
{
public:
    bool activateUnbaked() override
    {
        journal.add("activate");
        return true;
    }
    void deactivateUnbaked() override { journal.add("deactivate"); }

    TestCompoBaker* getTestBaker() const { return castTo<TestCompoBaker>(baker.get()); }

    QIX_CLASS(TestBakable, JournalGenerator,
              .members = {
                  {.name = "mainAnimation",
                   .member = static_cast<kavel::MainAnimationOwnedPointer TestBakable::*>(&TestBakable::mainAnimation)},
                  {.name = "baker",
                   .member = static_cast<qix::OwnedPointer<kavel::CompoBaker> TestBakable::*>(&TestBakable::baker)}})
};

class BakableTestClasses : public qix::Library
{
public:
    BakableTestClasses()
    {
        declare<JournalGenerator>();
        declare<TestBakable>();
    }
    juce::String getName() const override { return "BakableTest"; }
};

class BakableElements : public layertest::CompoTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        CompoTest::addLibraries(top);
        top.addSubLibrary(new BakableTestClasses());
    }

    void SetUp() override
    {
        CompoTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        task->space.clearRootElement();
        element = new TestBakable();
    }

    void TearDown() override
    {
        task->space.clearRootElement();
        element = nullptr;
        CompoTest::TearDown();
    }

    TestCompoBaker* giveBaker()
    {
        auto* baker = new TestCompoBaker();
        element->baker.set(baker, true);
        return baker;
    }

    void stepElement()
    {
        kavel::FrameInformation& frame = task->context.frameInformation;
        frame.number.setValue(frame.number.getValue() + 1, false);
        element->update(frame);
    }

    qix::Ref<TestBakable> element;
};

TEST_F(BakableElements, WithoutBakerEveryLifeCycleCallReachesTheBase)
{
    ASSERT_TRUE(task->space.setRootElement(element.get(), nullptr, true));
    stepElement();
    task->space.clearRootElement();
    EXPECT_EQ(element->journal, juce::StringArray({"preload", "activate", "update", "deactivate", "unload"}));
    EXPECT_FALSE(element->isProxyShown());
    qix::IgnoreVariableDependenciesDeclarator ignore;
    EXPECT_FALSE(element->isEditingLockedByProxy(ignore));
}

TEST_F(BakableElements, WithTheProxyShownTheUpdateGoesToTheBakerOnly)
{
    TestCompoBaker* baker = giveBaker();
    ASSERT_TRUE(task->space.setRootElement(element.get(), nullptr, true));
    EXPECT_TRUE(baker->isProxyActive()) << "follows the element's activation";
    ASSERT_TRUE(baker->showProxy());
    ProxyTestGenerator* proxy = baker->getProxy();
    ASSERT_NE(proxy, nullptr);
    ASSERT_TRUE(element->isProxyShown());

    element->journal.clear();
    const int before = proxy->updates;
    stepElement();
    EXPECT_TRUE(element->journal.isEmpty()) << element->journal.joinIntoString(", ");
    EXPECT_EQ(proxy->updates, before + 1);

    // The element's own space sees it neither loaded nor active; another
    // space (the proxy's) still does.
    EXPECT_FALSE(element->isLoadedFor(element.get()));
    EXPECT_FALSE(element->isActiveFor(element.get()));
    EXPECT_TRUE(element->isLoadedFor(proxy));
    EXPECT_TRUE(element->isActiveFor(proxy));

    // Deactivation and unload reach both.
    element->journal.clear();
    task->space.clearRootElement();
    EXPECT_EQ(element->journal, juce::StringArray({"deactivate", "unload"}));
    EXPECT_FALSE(baker->isProxyActive());
    EXPECT_FALSE(baker->isProxyLoaded());
}

TEST_F(BakableElements, TheProxyWantedLocksEditingAndABakerInErrorFailsTheCheck)
{
    TestCompoBaker* baker = giveBaker();
    qix::IgnoreVariableDependenciesDeclarator ignore;
    EXPECT_TRUE(element->canEditVariables(ignore));
    baker->useProxy.setValue(true, true);
    EXPECT_FALSE(element->canEditVariables(ignore));
    EXPECT_TRUE(element->isEditingLockedByProxy(ignore));
    baker->useProxy.setValue(false, true);
    EXPECT_TRUE(element->canEditVariables(ignore));
    EXPECT_FALSE(element->isVariableVisible(&element->baker));

    qix::SuccessStatus status;
    EXPECT_TRUE(element->checkValidity(status));
    baker->bakeStatus.setError("the bake failed");
    EXPECT_FALSE(element->checkValidity(status));
    EXPECT_TRUE(status.isError());
    EXPECT_EQ(status.getMessage(), "the bake failed");
}

TEST_F(BakableElements, TheMainAnimationIsTakenFromTheToolsWhenThereIsOneCandidate)
{
    struct Case
    {
        const char* name;
        const char* text;
        const char* mainLabel; // none: no main animation
        int tools;
        int animationsLeft; // in the first bank, -1 without one
    };
    const Case cases[] = {
        {"one time line", "'Compo {tools = {=> 'AnimationBank {animations = {=> 'TimelineCue {label = \"t\"}}}}}", "t",
         0, -1},
        {"one time line beside another animation",
         "'Compo {tools = {=> 'AnimationBank {animations = {=> 'TestAnimation {label = \"a\"}, "
         "=> 'TimelineCue {label = \"t\"}}}}}",
         "t", 1, 1},
        {"two time lines",
         "'Compo {tools = {=> 'AnimationBank {animations = {=> 'TimelineCue {label = \"t1\"}}}, "
         "=> 'AnimationBank {animations = {=> 'TimelineCue {label = \"t2\"}}}}}",
         nullptr, 2, 1},
        {"an older time line without tracks", "'Compo {timeline = {label = \"old\"}}", nullptr, 0, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qix::ExecutionContext context;
        const qix::StatePtr state = qix::State::parse(context, c.text, "test");
        ASSERT_NE(state, nullptr);
        const qix::Ref<kavel::Compo> loaded(new kavel::Compo());
        EXPECT_TRUE(loaded->loadFromState(context, *state));
        kavel::Animation* main = loaded->mainAnimation.get();
        if (c.mainLabel == nullptr)
            EXPECT_EQ(main, nullptr);
        else
        {
            ASSERT_NE(main, nullptr);
            EXPECT_EQ(main->label.getValue(), c.mainLabel);
            EXPECT_EQ(main->getOwner(), &loaded->mainAnimation);
        }
        EXPECT_EQ(loaded->tools.size(), c.tools);
        if (c.animationsLeft >= 0)
        {
            auto* bank = qix::Object::castTo<kavel::AnimationBank>(loaded->tools[0]);
            ASSERT_NE(bank, nullptr);
            EXPECT_EQ(bank->animations.size(), c.animationsLeft);
        }
    }
}

TEST_F(BakableElements, TheMainCuesTransportIsTheElementsAndCountsWhileTheProxyIsShown)
{
    EXPECT_EQ(element->findTransport(), nullptr);
    auto* cue = new elementtest::TestCue();
    element->mainAnimation.set(cue, true);
    EXPECT_EQ(element->findTransport(), &cue->transport);
    EXPECT_EQ(element->getVariableByName("transport"), &cue->transport);
    EXPECT_EQ(element->getVariableByName("timeline"), nullptr) << "no time line";
    EXPECT_EQ(element->getVariableByName("label"), &element->label);

    cue->transport.position.setValue(3, true);
    EXPECT_EQ(element->getChangeCount(), element->Element::getChangeCount()) << "without proxy, the element's";

    TestCompoBaker* baker = giveBaker();
    ASSERT_TRUE(task->space.setRootElement(element.get(), nullptr, true));
    ASSERT_TRUE(baker->showProxy());
    cue->transport.position.setValue(4, true);
    EXPECT_GT(cue->transport.getNumChanges(), 0u);
    EXPECT_EQ(element->getChangeCount(), element->Element::getChangeCount() + cue->transport.getNumChanges())
        << "with the proxy, the transport's changes too";

    auto* timeline = new elementtest::TestTimelineCue();
    element->mainAnimation.set(timeline, true);
    EXPECT_EQ(element->getVariableByName("timeline"), timeline);
}

TEST_F(BakableElements, ACompositionsBakerAnswersItsFileReference)
{
    const qix::Ref<kavel::Compo> held(new kavel::Compo());
    EXPECT_EQ(kavel::findFileReference(held.get()), nullptr);
    auto* baker = new TestCompoBaker();
    held->baker.set(baker, true);
    EXPECT_EQ(kavel::findFileReference(held.get()), &baker->lastBakedFile);
    EXPECT_EQ(kavel::findBaker(held.get()), &held->baker);
    EXPECT_EQ(baker->getCompo(), held.get());
}
} // namespace KAVEL_TEST_UNIT
} // namespace

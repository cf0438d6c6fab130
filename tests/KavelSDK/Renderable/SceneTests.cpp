// Scenes: the per-frame update where a scene stands alone, inside a
// composition and with its proxy shown; older states, scene targets, the
// validity a baker gives them, the enclosing composition or scene, and what
// a scene document records of a target.

#include "KavelSDK/Layer/LayerInterpreterTestSupport.h"
#include "KavelSDK/Renderable/RenderableTestSupport.h"
#include "KavelSDK/Type/RecordingRenderer.h"
#include "qix/StateTestSupport.h"

#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Renderable/RenderablePrePassElementVisitor.h>
#include <KavelSDK/Renderable/Scene.h>
#include <KavelSDK/VideoProcessor/SceneTarget.h>

#include <qix/core/ExecutionContext.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using renderabletest::RenderableTest;
using renderabletest::TestLight;

template <class T>
T* named(T* element, const char* label)
{
    element->label.setValue(label, false);
    return element;
}

// A renderable that counts the pre-passes that reach it.
class PrePassCountingRenderable : public kavel::Renderable
{
public:
    int prePasses = 0;

    void accept(kavel::ElementVisitor& visitor) override
    {
        if (dynamic_cast<kavel::RenderablePrePassElementVisitor*>(&visitor) != nullptr)
            ++prePasses;
        Renderable::accept(visitor);
    }

    QIX_CLASS(PrePassCountingRenderable, Renderable)
};

// What a scene baker shows: an element counting its updates.
class SceneProxyTestElement : public kavel::Element
{
public:
    int updates = 0;

    void update(const kavel::FrameInformation& frame) override
    {
        ++updates;
        Element::update(frame);
    }

    QIX_CLASS(SceneProxyTestElement, Element)
};

// A scene baker that bakes nothing; `showProxy` loads its proxy as a baker
// with a baked file does.
class TestSceneBaker : public kavel::SceneBaker
{
public:
    juce::String getBakedFileExtension() const override { return "test"; }
    kavel::Task* createBakeTask(juce::String& /*errorText*/) override { return nullptr; }
    kavel::Element* createProxyElement() override { return new SceneProxyTestElement(); }
    bool showProxy() { return getProxySpace().setRootElement(createProxyElement(), nullptr, isProxyActive()); }
    SceneProxyTestElement* getProxy() const { return qix::Object::castTo<SceneProxyTestElement>(getProxyElement()); }

    QIX_CLASS(TestSceneBaker, SceneBaker)
};

// A scene target that is an element, of a resolution in fractions of pixels.
class ElementTestSceneTarget : public kavel::Element, public renderabletest::TestSceneTarget
{
public:
    glm::vec2 size{0.0f};

    glm::vec2 getResolution() const override { return size; }
    juce::String getTargetName() const override { return label.getValue(); }

    QIX_CLASS(ElementTestSceneTarget, Element)
};

class SceneTestClasses : public qix::Library
{
public:
    SceneTestClasses()
    {
        declare<PrePassCountingRenderable>();
        declare<SceneProxyTestElement>();
        declare<TestSceneBaker>();
        declare<ElementTestSceneTarget>();
    }
    juce::String getName() const override { return "SceneTest"; }
};

class SceneTest : public RenderableTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        RenderableTest::addLibraries(top);
        top.addSubLibrary(new SceneTestClasses());
    }

    void TearDown() override
    {
        task->space.clearRootElement();
        RenderableTest::TearDown();
    }

    kavel::FrameInformation& nextFrame()
    {
        kavel::FrameInformation& frame = task->context.frameInformation;
        frame.number.setValue(frame.number.getValue() + 1, false);
        return frame;
    }
};

juce::StringArray listed(const kavel::LightShaderList& lights)
{
    juce::StringArray names;
    for (const kavel::LightWithShader& lit : lights)
        names.add(lit.light->label.getValue());
    return names;
}

// Where a scene stands decides whether its update runs the pre-pass of its
// tree: alone in a space or as a document's content it does, among a
// composition's renderables the composition's covers it. Its frame buffers
// follow the frame number wherever it stands.
TEST_F(SceneTest, AStandaloneSceneRunsThePrePassOfItsTreeEachFrameAndANestedOneDoesNot)
{
    struct Case
    {
        const char* name;
        bool topLevel;
    };
    const Case cases[] = {{"the root of a space", true}, {"a document's content", true}, {"in a composition", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* scene = new kavel::Scene();
        TestLight* light = named(new TestLight(), "light");
        light->placement.set(renderabletest::makePlacement({1.0f, 2.0f, 3.0f}), false);
        auto* counted = new PrePassCountingRenderable();
        scene->renderables.append(light, false);
        scene->renderables.append(counted, false);

        qix::Ref<kavel::Compo> compo;
        qix::Ref<kavel::SceneDocument> document;
        if (c.name == cases[0].name)
            ASSERT_TRUE(task->space.setRootElement(scene, nullptr, true));
        else if (c.name == cases[1].name)
        {
            document = new kavel::SceneDocument();
            document->content.set(scene, false);
        }
        else
        {
            compo = new kavel::Compo();
            compo->renderables.append(scene, false);
            ASSERT_TRUE(task->space.setRootElement(compo.get(), nullptr, true));
        }
        EXPECT_EQ(scene->isTopLevel(), c.topLevel);

        for (int frame = 0; frame < 2; ++frame)
        {
            kavel::FrameInformation& information = nextFrame();
            if (compo.get() != nullptr)
                compo->callUpdate(information);
            scene->update(information);
            EXPECT_EQ(counted->prePasses, frame + 1) << "one pre-pass a frame, the scene's or the composition's";
            EXPECT_EQ(scene->rasterizerInfos.getCurrentFrame(), static_cast<int64_t>(information.number.getValue()));
        }
        EXPECT_EQ(light->worldMatrix.getMatrix(), light->placement.get()->getMatrix());
        EXPECT_EQ(listed(scene->lightShaders), juce::StringArray{"light"});
        task->space.clearRootElement();
    }
}

// With its proxy shown, the scene's own update goes to the baker only; the
// pre-pass and the frame buffers' frame still follow each frame.
TEST_F(SceneTest, WithTheProxyShownTheUpdateGoesToTheBakerAndThePrePassStillRuns)
{
    auto* scene = new kavel::Scene();
    auto* baker = new TestSceneBaker();
    scene->baker.set(baker, true);
    TestLight* light = named(new TestLight(), "light");
    scene->renderables.append(light, false);
    ASSERT_TRUE(task->space.setRootElement(scene, nullptr, true));
    ASSERT_TRUE(baker->showProxy());
    ASSERT_TRUE(scene->isProxyShown());
    EXPECT_EQ(baker->getScene(), scene);
    EXPECT_EQ(baker->getProxyRoot(), baker->getProxy());
    EXPECT_EQ(baker->getBakedElement(), scene);

    light->placement.set(renderabletest::makePlacement({0.0f, 4.0f, 0.0f}), false);
    const int before = baker->getProxy()->updates;
    kavel::FrameInformation& frame = nextFrame();
    scene->update(frame);
    EXPECT_EQ(baker->getProxy()->updates, before + 1);
    EXPECT_EQ(light->worldMatrix.getMatrix(), light->placement.get()->getMatrix());
    EXPECT_EQ(scene->rasterizerInfos.getCurrentFrame(), static_cast<int64_t>(frame.number.getValue()));
}

// The lights list holds plain pointers: a light gone between two frames is
// off the list the next frame's pre-pass writes, and the draw never meets it.
TEST_F(SceneTest, ALightDeletedBetweenTwoFramesIsNotDrawnInTheNext)
{
    auto* scene = new kavel::Scene();
    scene->renderables.append(named(new TestLight(), "kept"), false);
    scene->renderables.append(named(new TestLight(), "gone"), false);
    ASSERT_TRUE(task->space.setRootElement(scene, nullptr, true));
    scene->update(nextFrame());
    EXPECT_EQ(listed(scene->lightShaders), (juce::StringArray{"kept", "gone"}));

    scene->renderables.removeAt(1, true);
    scene->update(nextFrame());
    EXPECT_EQ(listed(scene->lightShaders), juce::StringArray{"kept"});
    typetest::RecordingRenderer renderer;
    layertest::TestLayerInterpreter interpreter;
    scene->renderableScene.render3d(renderer, interpreter);
    EXPECT_TRUE(renderer.passCalls.contains("pushLights kept")) << renderer.passCalls.joinIntoString(", ");
}

// Older scenes kept their sound tracks apart: they join the renderables,
// after those already there, into an empty or missing list too; an entry
// that is no object is left out.
TEST_F(SceneTest, AnOlderStateHasItsSoundTracksAppendedToTheRenderables)
{
    struct Case
    {
        const char* name;
        const char* text;
        juce::StringArray labels;
    };
    const Case cases[] = {
        {"three sound tracks",
         "'Scene {renderables = {=> 'PlainTestRenderable {label = \"first\"}}, soundTracks = {=> "
         "'PlainTestRenderable {label = \"a\"}, => 'FillTestRenderable {label = \"b\"}, => 'PassTestRenderable "
         "{label = \"c\"}}}",
         {"first", "a", "b", "c"}},
        {"sound tracks before the renderables",
         "'Scene {soundTracks = {=> 'PlainTestRenderable {label = \"a\"}}, renderables = {=> "
         "'PlainTestRenderable {label = \"first\"}}}",
         {"first", "a"}},
        {"an empty list", "'Scene {renderables = {}, soundTracks = {=> 'PlainTestRenderable {label = \"a\"}}}", {"a"}},
        {"no list", "'Scene {soundTracks = {=> 'PlainTestRenderable {label = \"a\"}, 3}}", {"a"}},
        {"no sound tracks", "'Scene {renderables = {=> 'PlainTestRenderable {label = \"first\"}}}", {"first"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qix::ExecutionContext context;
        const qix::StatePtr state = qix::State::parse(context, c.text, "test");
        ASSERT_NE(state, nullptr);
        const qix::Ref<kavel::Scene> loaded(new kavel::Scene());
        EXPECT_TRUE(loaded->loadFromState(context, *state));
        juce::StringArray labels;
        for (int i = 0; i < loaded->renderables.size(); ++i)
            labels.add(loaded->renderables[i]->label.getValue());
        EXPECT_EQ(labels, c.labels);
    }
}

// The targets of every renderable, the inactive ones left out only when
// asked; the background is transparent; a baker whose last bake did not
// succeed fails the scene's check with its status.
TEST_F(SceneTest, TargetsBackgroundAndTheBakersStatusAreTheScenes)
{
    elementtest::Journal journal;
    const qix::Ref<kavel::Scene> scene(new kavel::Scene());
    renderabletest::TestSceneTarget first("first"), second("second");
    renderabletest::addPassChild(scene->renderables, "on", journal)->target = &first;
    renderabletest::addPassChild(scene->renderables, "off", journal, false)->target = &second;
    for (const bool activeOnly : {true, false})
    {
        kavel::SceneTargetSet targets;
        scene->collectSceneTargets(targets, activeOnly);
        EXPECT_EQ(targets.size(), activeOnly ? 1u : 2u);
        EXPECT_TRUE(targets.contains(first));
    }
    EXPECT_EQ(scene->getBackgroundColor(), glm::vec4(0.0f));

    auto* baker = new TestSceneBaker();
    scene->baker.set(baker, true);
    qix::SuccessStatus status;
    EXPECT_TRUE(scene->checkValidity(status)) << status.getMessage();
    baker->bakeStatus.setWarning("the element display an expired version of baking");
    qix::SuccessStatus reported;
    EXPECT_FALSE(scene->checkValidity(reported));
    EXPECT_TRUE(reported.isWarning());
    EXPECT_EQ(reported.getMessage(), "the element display an expired version of baking");
}

// The nearest composition or scene, the element itself first.
TEST_F(SceneTest, TheEnclosingCompositionOrSceneIsTheFirstMetFromTheElementUp)
{
    const qix::Ref<kavel::Compo> compo(new kavel::Compo());
    auto* scene = new kavel::Scene();
    compo->renderables.append(scene, false);
    auto* inScene = new renderabletest::PartHolderTestRenderable();
    scene->renderables.append(inScene, false);
    auto* inCompo = new renderabletest::PlainTestRenderable();
    compo->renderables.append(inCompo, false);
    const qix::Ref<renderabletest::PlainTestRenderable> outside(new renderabletest::PlainTestRenderable());
    // An object that is no element, held by one.
    qix::Object* part = &inScene->part;

    struct Case
    {
        const char* name;
        std::function<bool(kavel::Element*&)> find;
        kavel::Element* container;
        bool inScene;
    };
    const Case cases[] = {
        {"an element in a scene in a composition",
         [&](kavel::Element*& found) { return kavel::findEnclosingCompoOrScene(inScene, found); }, scene, true},
        {"an element in a composition",
         [&](kavel::Element*& found) { return kavel::findEnclosingCompoOrScene(inCompo, found); }, compo.get(), false},
        {"a scene itself", [&](kavel::Element*& found) { return kavel::findEnclosingCompoOrScene(scene, found); },
         scene, true},
        {"a composition itself",
         [&](kavel::Element*& found) { return kavel::findEnclosingCompoOrScene(compo.get(), found); }, compo.get(),
         false},
        {"outside both", [&](kavel::Element*& found) { return kavel::findEnclosingCompoOrScene(outside.get(), found); },
         nullptr, false},
        {"an object held by an element in a scene",
         [&](kavel::Element*& found) { return kavel::findEnclosingCompoOrScene(part, found); }, scene, true},
        {"no object",
         [&](kavel::Element*& found) {
             return kavel::findEnclosingCompoOrScene(static_cast<const qix::Object*>(nullptr), found);
         },
         nullptr, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        kavel::Element* found = outside.get();
        EXPECT_EQ(c.find(found), c.inScene);
        EXPECT_EQ(found, c.container);
    }
}

// A target's record: the element, its label and its resolution in whole
// pixels, truncated; the older names of a stored record load quietly, and
// "area" as the target.
TEST_F(SceneTest, ATargetRecordTruncatesTheResolutionAndLoadsTheOlderNames)
{
    const qix::Ref<ElementTestSceneTarget> target(named(new ElementTestSceneTarget(), "Left wall"));
    target->size = {1919.7f, 1080.2f};
    const qix::Ref<kavel::SceneTargetInformation> information(new kavel::SceneTargetInformation());
    information->setFromTarget(*target);
    EXPECT_EQ(information->target.get(), target.get());
    EXPECT_EQ(information->label.getValue(), "Left wall");
    EXPECT_EQ(information->resolution.width.getValue(), 1919);
    EXPECT_EQ(information->resolution.height.getValue(), 1080);

    const qix::Ref<renderabletest::PartHolderTestRenderable> holder(new renderabletest::PartHolderTestRenderable());
    holder->part.set(new renderabletest::PlainTestRenderable(), false);
    holder->part.get()->setUid(0x5eed);
    const juce::String uid = juce::String::toHexString(static_cast<int64_t>(holder->part.get()->getUid()));
    qix::ExecutionContext context;
    qix::testing::Recording messages;
    context.addView(new qix::testing::RecordingView(messages));
    const qix::StatePtr state = qix::State::parse(
        context,
        "'SceneTargetInformation {videoTarget = \"v\", processor = 3, label = \"old\", area = -> @" + uid + "}",
        "test");
    ASSERT_NE(state, nullptr);
    const qix::Ref<kavel::SceneTargetInformation> loaded(new kavel::SceneTargetInformation());
    EXPECT_TRUE(loaded->loadFromState(context, *state));
    EXPECT_EQ(loaded->label.getValue(), "old");
    // Read as the address of the target, resolved once the record is in a space.
    EXPECT_EQ(loaded->target.getStoredAddress().getUid(), holder->part.get()->getUid());
    EXPECT_TRUE(messages.warnings.empty()) << messages.warnings.front();
    EXPECT_TRUE(messages.errors.empty());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace

#include "KavelSDK/Engine/EngineTestSupport.h"
#include "KavelSDK/Graphics/Renderer/FloatFrameTestSupport.h"
#include "KavelSDK/Layer/LayerTestSupport.h"
#include "KavelSDK/Tool/LinkTestSupport.h"
#include "KavelSDK/Type/RecordingRenderer.h"
#include "KavelSDK/WholeStartTestSupport.h"
#include "Plugins/Tool/ToolPluginTestSupport.h"
#include "qix/ServiceTestSupport.h"

#include <Plugins/Tool/Link/Target/LinkTargets.h>
#include <Plugins/Tool/Parameter/ParameterBank.h>
#include <Plugins/Tool/Parameter/ParameterCurve.h>
#include <Plugins/Tool/Parameter/ParameterTool.h>

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Layer/LayerRenderer.h>
#include <KavelSDK/Tool/Function/BufferScalarFunction.h>
#include <KavelSDK/Tool/LinkBank.h>
#include <KavelSDK/Type/Position3d.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/VariableDependencies.h>
#include <qix/core/View.h>
#include <qix/state/ObjectSpace.h>
#include <qix/state/TransactionBuilder.h>
#include <qix/values/Real.h>
#include <qix/values/SuccessStatus.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::ParameterBank;
using kavel::ParameterLinkTarget;
using kavel::ParameterTool;
using layertest::Rgba;

// Counts the notifications of the object it observes.
class ChangeCounter : public qix::View
{
public:
    explicit ChangeCounter(qix::Object& observed) : object(observed) { object.addObserver(this); }
    ~ChangeCounter() override { object.removeObserver(this); }
    void objectChanged(qix::Object* /*observed*/, qix::Object* /*origin*/) override { ++changes; }
    int changes = 0;

private:
    qix::Object& object;
};

// Keeps what is declared to it.
struct DeclaredObjects : qix::VariableDependenciesDeclarator
{
    void declare(qix::Object* object) override { objects.push_back(object); }
    bool contains(const qix::Object* object) const
    {
        return std::find(objects.begin(), objects.end(), object) != objects.end();
    }
    std::vector<qix::Object*> objects;
};

// On the rendering service, whole-started on the test thread once for the
// suite, a composition live in the test's element space holds a layer whose
// generator is opaque red at 64 × 64 and whose single renderer draws over
// the whole target; its tools hold a bank whose ParameterTool(Percentage)
// drives the renderer's opacity.
class ParameterTools : public sdktest::SharedWholeStart<enginetest::EngineTest>
{
protected:
    static constexpr int side = 64;

    void addSuiteLibraries(qix::TopLevelLibrary& top) override
    {
        top.addSubLibrary(new layertest::LayerTestClasses());
        top.addSubLibrary(new linktest::LinkTestLibrary());
        ASSERT_NE(toolplugintest::addToolPlugin(top), nullptr);
    }

    void SetUp() override
    {
        SharedWholeStart::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(kavel::isRenderingServiceThread());
        task = std::make_unique<enginetest::TestTask>();
        compo = new kavel::Compo();
        compo->label.setValue("compo", false);
        compo->processor.resolution.width.setValue(side);
        compo->processor.resolution.height.setValue(side);
        layer = new kavel::Layer();
        layer->label.setValue("layer", false);
        compo->renderables.append(layer, false);
        auto* generator = new layertest::PipelineUniformGenerator();
        layer->generator.set(generator, false);
        generator->resolution = {static_cast<float>(side), static_cast<float>(side)};
        generator->picture.color.setValue(1.0, 0.0, 0.0, 1.0);
        single = new kavel::SingleLayerRenderer();
        layer->renderer.set(single, false);
        single->placement.set(nullptr, false);
        ASSERT_TRUE(task->space.setRootElement(compo.get(), nullptr, true));

        bank = new ParameterBank();
        parameter = makeParameter("ParameterTool(Percentage)");
        ASSERT_NE(parameter, nullptr);
        opacityTarget = new ParameterLinkTarget();
        opacityTarget->target.set(&single->opacity, false);
        parameter->targets.append(opacityTarget, false);
        bank->parameters.append(parameter, false);
        compo->tools.append(bank, true);
        ASSERT_TRUE(parameter->isLoaded());
        ASSERT_TRUE(parameter->isActive());
        nextFrame();
    }

    void TearDown() override
    {
        if (task != nullptr)
            task->space.clearRootElement();
        compo = nullptr;
        task.reset();
        SharedWholeStart::TearDown();
    }

    static ParameterTool* makeParameter(const juce::String& className)
    {
        qix::Class* c = qix::findClass(className);
        return c != nullptr ? dynamic_cast<ParameterTool*>(c->createObject()) : nullptr;
    }

    qix::Percentage& value() const { return *dynamic_cast<qix::Percentage*>(parameter->getValue()); }

    kavel::DataService* dataService() const { return dynamic_cast<kavel::DataService*>(program->dataService.get()); }

    // The data side's root, on the data thread.
    kavel::DataRootDirectory* dataRoot() const
    {
        return dynamic_cast<kavel::DataRootDirectory*>(dataService()->dataSpace.getRootObject());
    }

    // The parameter of that index in the bank that is the first tool of the
    // document's composition, or none.
    static ParameterTool* parameterOf(kavel::Document* document, int index)
    {
        auto* content = document != nullptr ? dynamic_cast<kavel::Compo*>(document->getContent()) : nullptr;
        auto* holding =
            content != nullptr && content->tools.size() > 0 ? dynamic_cast<ParameterBank*>(content->tools[0]) : nullptr;
        return holding != nullptr && holding->parameters.size() > index ? holding->parameters[index] : nullptr;
    }

    // On the data thread: a new unsaved document of the file name given, whose
    // composition holds one bank of two percentage parameters, the first with
    // one link target. That target points at the second's value when
    // `linkFirstToSecond`, set before the document joins the data tree.
    kavel::Document* addDocumentOfTwoParameters(const char* fileName, bool linkFirstToSecond)
    {
        kavel::DataRootDirectory* root = dataRoot();
        if (root == nullptr)
            return nullptr;
        auto* content = new kavel::Compo();
        auto* holding = new ParameterBank();
        ParameterTool* progress = makeParameter("ParameterTool(Percentage)");
        ParameterTool* shown = makeParameter("ParameterTool(Percentage)");
        auto* link = new ParameterLinkTarget();
        if (linkFirstToSecond)
            link->target.set(shown->getValue(), false);
        progress->targets.append(link, false);
        holding->parameters.append(progress, false);
        holding->parameters.append(shown, false);
        content->tools.append(holding, false);
        auto* document =
            new kavel::Document(juce::File("/nowhere").getChildFile(fileName), kavel::Compo::getStaticClass());
        document->content.set(content, false);
        root->unsavedDocuments.append(document, true);
        return document;
    }

    // The data side's unsaved documents removed, and the rendering side
    // stepped until its copies are gone too.
    void removeUnsavedDocuments()
    {
        dataService()->runOnServiceThread([&] { dataRoot()->unsavedDocuments.clear(true); });
        kavel::RenderingService& rendering = *program->rendering();
        for (int i = 0; i < 500 && rendering.dataSpace.getDataRoot()->unsavedDocuments.size() > 0; ++i)
        {
            rendering.step();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // The frame loop's update of the composition and everything it holds.
    void nextFrame()
    {
        auto& frame = task->context.frameInformation;
        frame.number.setValue(frame.number.getValue() + 1, false);
        compo->callUpdate(frame);
    }

    graphics::GLGraphicsContext& gpu()
    {
        return *dynamic_cast<graphics::GLGraphicsContext*>(program->rendering()->graphicsContext.get());
    }

    // The layer drawn into a frame of side × side, 8 bits a channel.
    std::vector<Rgba> renderLayer()
    {
        const std::vector<glm::vec4> read = offscreentest::drawFrame(
            gpu(), side, side, glm::vec4(0.0f),
            [&](kavel::GraphicsRenderer& renderer) { layer->render3d(renderer, interpreter); },
            graphics::PixelType::clamped8Bits);
        std::vector<Rgba> pixels;
        for (const glm::vec4& p : read)
            pixels.push_back({channel(p.r), channel(p.g), channel(p.b), channel(p.a)});
        return pixels;
    }

    static int channel(float v) { return static_cast<int>(std::lround(v * 255.0f)); }

    static ::testing::AssertionResult allPixelsNear(const std::vector<Rgba>& pixels, const Rgba& expected,
                                                    int tolerance)
    {
        if (pixels.size() != static_cast<size_t>(side * side))
            return ::testing::AssertionFailure() << pixels.size() << " pixels";
        for (size_t k = 0; k < pixels.size(); ++k)
            for (size_t c = 0; c < 4; ++c)
                if (std::abs(pixels[k][c] - expected[c]) > tolerance)
                    return ::testing::AssertionFailure()
                           << "pixel " << k << " is (" << pixels[k][0] << ", " << pixels[k][1] << ", " << pixels[k][2]
                           << ", " << pixels[k][3] << ")";
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<enginetest::TestTask> task;
    qix::Ref<kavel::Compo> compo;
    kavel::Layer* layer = nullptr;
    kavel::SingleLayerRenderer* single = nullptr;
    ParameterBank* bank = nullptr;
    ParameterTool* parameter = nullptr;
    ParameterLinkTarget* opacityTarget = nullptr;
    layertest::CompositingTestInterpreter interpreter;
};

TEST_F(ParameterTools, AWrittenValueDrivesTheLayersOpacityAtTheToolsNextUpdate)
{
    value().setValue(0.5, true);
    EXPECT_TRUE(parameter->pending);
    EXPECT_DOUBLE_EQ(single->opacity.getValue(), 1.0) << "not before the update";
    nextFrame();
    EXPECT_FALSE(parameter->pending);
    EXPECT_DOUBLE_EQ(single->opacity.getValue(), 0.5);
    EXPECT_TRUE(allPixelsNear(renderLayer(), {128, 0, 0, 128}, 1));
}

TEST_F(ParameterTools, WritesOfOneFrameApplyOnce)
{
    const ChangeCounter counter(single->opacity);
    for (double v : {0.2, 0.3, 0.4})
        value().setValue(v, true);
    EXPECT_EQ(counter.changes, 0);
    nextFrame();
    EXPECT_EQ(counter.changes, 1);
    EXPECT_DOUBLE_EQ(single->opacity.getValue(), 0.4);
    nextFrame();
    EXPECT_EQ(counter.changes, 1) << "nothing new, nothing applied";
    // A new target is a reason to apply too.
    auto* second = new linktest::TestLinkTarget();
    parameter->targets.append(second, true);
    nextFrame();
    EXPECT_EQ(second->writes, 1);
    EXPECT_DOUBLE_EQ(second->driven.getValue(), 0.4);
}

// Before its preload only applyNow marks a tool; off the rendering-service
// thread nothing does.
TEST_F(ParameterTools, BeforePreloadOnlyApplyNowMarksTheTool)
{
    const qix::Ref<ParameterTool> loose(makeParameter("ParameterTool(Percentage)"));
    ASSERT_FALSE(loose->isLoaded());
    dynamic_cast<qix::Percentage*>(loose->getValue())->setValue(0.3, true);
    EXPECT_FALSE(loose->pending);
    loose->applyNow.trigger();
    EXPECT_TRUE(loose->pending);

    const qix::Ref<ParameterTool> elsewhere(makeParameter("ParameterTool(Percentage)"));
    program->dataService->runOnServiceThread([&] { elsewhere->applyNow.trigger(); });
    EXPECT_FALSE(elsewhere->pending);

    // Fired on a live tool, it applies the value again.
    const ChangeCounter counter(single->opacity);
    parameter->applyNow.trigger();
    nextFrame();
    EXPECT_EQ(counter.changes, 1);
}

TEST_F(ParameterTools, ValuesGoThroughTheToolsModifiersThenTheTargets)
{
    linktest::addModifier(parameter->modifiers, 0.25);
    value().setValue(0.5, true);
    nextFrame();
    EXPECT_DOUBLE_EQ(single->opacity.getValue(), 0.75);
    parameter->modifiers[0]->activation.setValue(qix::ActivationState::inactive);
    value().setValue(0.6, true);
    nextFrame();
    EXPECT_DOUBLE_EQ(single->opacity.getValue(), 0.6) << "an inactive modifier is skipped";
}

TEST_F(ParameterTools, ItIsNamedByItsTargetsOrAsDisconnected)
{
    const qix::Ref<ParameterTool> tool(makeParameter("ParameterTool(Percentage)"));
    const juce::String disconnected = "<Disconnected " + qix::Percentage::getStaticClass()->getFriendlyName() + ">";
    EXPECT_EQ(tool->getFriendlyName(), disconnected);
    // Targets are added one after the other; the inactive ones are not named.
    struct Step
    {
        const char* label;
        bool active;
        const char* name;
    } steps[] = {{"Off", false, nullptr},
                 {"A", true, "A"},
                 {"B", true, "A and B"},
                 {"C", false, "A and B"},
                 {"D", true, "A, B and D"}};
    for (const Step& step : steps)
    {
        auto* target = new linktest::TestLinkTarget();
        target->label.setValue(step.label, false);
        if (!step.active)
            target->activation.setValue(qix::ActivationState::inactive);
        tool->targets.append(target, false);
        EXPECT_EQ(tool->getFriendlyName(), step.name != nullptr ? juce::String(step.name) : disconnected) << step.label;
    }
    EXPECT_EQ(parameter->getFriendlyName(), opacityTarget->getFriendlyName());
    EXPECT_EQ(opacityTarget->getFriendlyName(), "layer Opacity");

    // The name follows the list, each target's activation and its own name.
    DeclaredObjects declared;
    tool->declareFriendlyNameDependencies(declared);
    EXPECT_TRUE(declared.contains(&tool->targets));
    for (int i = 0; i < tool->targets.size(); ++i)
    {
        EXPECT_TRUE(declared.contains(&tool->targets[i]->activation)) << i;
        EXPECT_TRUE(declared.contains(&tool->targets[i]->label)) << i;
    }
}

TEST_F(ParameterTools, ChecksTable)
{
    struct Case
    {
        const char* what;
        std::function<void(ParameterTool&)> arrange;
        bool inBank;
        bool valid;
        const char* message;
    } cases[] = {
        {"outside a bank", [](ParameterTool&) {}, false, false, "Parameters cannot work outside of a Parameter bank."},
        {"in a bank without targets", [](ParameterTool&) {}, true, false, "Parameter has no targets"},
        {"in a bank with a target", [](ParameterTool& t) { t.targets.append(new linktest::TestLinkTarget(), false); },
         true, true, ""},
        {"a modifier refusing the value",
         [](ParameterTool& t) {
             t.targets.append(new linktest::TestLinkTarget(), false);
             linktest::addModifier(t.modifiers, 0.0)->refuses.setValue(true, false);
         },
         true, false, nullptr},
        {"a target without value",
         [](ParameterTool& t) {
             auto* target = new linktest::TestLinkTarget();
             target->connected.setValue(false, false);
             t.targets.append(target, false);
         },
         true, false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const qix::Ref<kavel::Compo> holder(new kavel::Compo());
        ParameterTool* tool = makeParameter("ParameterTool(Percentage)");
        c.arrange(*tool);
        if (c.inBank)
        {
            auto* holdingBank = new ParameterBank();
            holdingBank->parameters.append(tool, false);
            holder->tools.append(holdingBank, false);
        }
        else
            holder->tools.append(tool, false);
        qix::SuccessStatus status;
        EXPECT_EQ(tool->checkValidity(status), c.valid);
        if (c.message != nullptr)
        {
            EXPECT_EQ(status.getMessage(), c.message);
        }
        else
        {
            EXPECT_TRUE(status.getMessage().isNotEmpty());
        }
        if (!c.inBank)
        {
            EXPECT_EQ(status.state.getValue(), qix::SuccessState::warning);
        }
    }
}

TEST_F(ParameterTools, APositionParameterShowsAsAPointInItsColourLabel)
{
    const qix::Ref<ParameterTool> tool(makeParameter("ParameterTool(Position3d)"));
    ASSERT_NE(tool.get(), nullptr);
    auto* position = dynamic_cast<kavel::Position3d*>(tool->getValue());
    ASSERT_NE(position, nullptr);
    position->setValues(1.0, 2.0, 3.0);
    tool->colorLabel.setRGB(0.5, 0.25, 1.0);
    typetest::RecordingRenderer renderer;
    tool->addHelpers(renderer);
    EXPECT_EQ(renderer.helpers.joinIntoString("; "), "ParameterTool(Position3d) at (0,0,0)");
    tool->renderBuiltinHelpers(renderer, false);
    EXPECT_EQ(renderer.calls.joinIntoString("; "), "begin 0.5 0.25 1 1; point (1,2,3) 5; end");

    // Other values draw nothing.
    typetest::RecordingRenderer other;
    parameter->renderBuiltinHelpers(other, false);
    EXPECT_TRUE(other.calls.isEmpty());
}

// A stored ParameterTool(Element) names a value class that makes no value:
// the tool loads, applies nothing and says why its check fails.
TEST_F(ParameterTools, AToolWhoseValueClassMakesNoValueAppliesNothingAndFailsItsCheck)
{
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    qix::ExecutionContext parsing;
    const qix::StatePtr state = qix::State::parse(
        parsing, "'ParameterTool(Element) {targets = {=> 'TestLinkTarget {label = \"T\"}}}", "stored tool");
    ASSERT_NE(state, nullptr);
    const qix::Ref<qix::Object> loaded(qix::Object::createObjectFromState(context, *state, nullptr, 1, nullptr));
    auto* tool = dynamic_cast<ParameterTool*>(loaded.get());
    ASSERT_NE(tool, nullptr) << report;
    EXPECT_EQ(tool->getValue(), nullptr);
    ASSERT_EQ(tool->targets.size(), 1);
    bank->parameters.append(tool, true);
    auto* target = dynamic_cast<linktest::TestLinkTarget*>(tool->targets[0]);
    tool->targets.append(new linktest::TestLinkTarget(), true);
    EXPECT_TRUE(tool->pending);
    nextFrame();
    EXPECT_FALSE(tool->pending);
    EXPECT_EQ(target->writes, 0);
    qix::SuccessStatus status;
    EXPECT_FALSE(tool->checkValidity(status));
    EXPECT_EQ(status.getMessage(), "Source doesn't have a type");
    EXPECT_EQ(tool->getFriendlyName(), "T and " + tool->targets[1]->getFriendlyName());
}

TEST_F(ParameterTools, OlderStatesLoadTheirModifiersAndPointedValue)
{
    qix::ExecutionContext parsing;
    const qix::StatePtr state =
        qix::State::parse(parsing,
                          "'ParameterTool(Percentage) {actions = {=> 'TestLinkModifier {offset = 0.5}}, "
                          "value = => 'Percentage 0.75}",
                          "older tool");
    ASSERT_NE(state, nullptr);
    const auto load = [&state](juce::String& report) {
        qix::ToStringExecutionContext context(&report);
        return qix::Ref<ParameterTool>(
            dynamic_cast<ParameterTool*>(qix::Object::createObjectFromState(context, *state, nullptr, 1, nullptr)));
    };
    qix::Ref<ParameterTool> onData;
    juce::String report;
    program->dataService->runOnServiceThread([&] { onData = load(report); });
    ASSERT_NE(onData.get(), nullptr) << report;
    ASSERT_EQ(onData->modifiers.size(), 1);
    EXPECT_DOUBLE_EQ(dynamic_cast<linktest::TestLinkModifier*>(onData->modifiers[0])->offset.getValue(), 0.5);
    auto* held = dynamic_cast<qix::Percentage*>(onData->getValue());
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->getOwner(), onData.get());
    EXPECT_DOUBLE_EQ(held->getValue(), 0.75);
}

// Documents written before the banks held their parameters loose in an
// element's tools: loaded on the data thread, they gather into a new bank
// that comes first.
TEST_F(ParameterTools, LooseParametersLoadedOnTheDataThreadGatherIntoANewBankPlacedFirst)
{
    qix::ExecutionContext parsing;
    const qix::StatePtr state = qix::State::parse(parsing,
                                                  "'Compo {tools = {=> 'ParameterTool(Percentage) {label = \"a\"}, "
                                                  "=> 'LinkBank {}, => 'ParameterTool(Real) {label = \"b\"}}}",
                                                  "older element");
    ASSERT_NE(state, nullptr);
    juce::String described, report;
    program->dataService->runOnServiceThread([&] {
        qix::ToStringExecutionContext context(&report);
        const qix::Ref<qix::Object> loaded(qix::Object::createObjectFromState(context, *state, nullptr, 1, nullptr));
        const auto* element = dynamic_cast<const kavel::AnnotatedElement*>(loaded.get());
        if (element == nullptr)
            return;
        juce::StringArray names;
        for (int i = 0; i < element->tools.size(); ++i)
        {
            const kavel::Tool* tool = element->tools[i];
            juce::String name = tool->getClassName();
            if (const auto* holding = dynamic_cast<const ParameterBank*>(tool))
                for (int k = 0; k < holding->parameters.size(); ++k)
                    name << " " << holding->parameters[k]->label.getValue();
            names.add(name);
        }
        described = names.joinIntoString("; ");
    });
    EXPECT_EQ(described, "ParameterBank a b; LinkBank") << report;
}
// Records whether each change of the object happens inside a volatile edit
// of its space.
class VolatileWrites : public qix::ObjectSpaceView
{
public:
    explicit VolatileWrites(const qix::Object* watched) : object(watched) {}
    void objectCreated(qix::Object*) override {}
    void objectChanged(qix::Object* changed) override
    {
        if (changed == object)
            insideVolatileEdit.push_back(getSpace()->isInsideVolatileTransaction());
    }
    std::vector<bool> insideVolatileEdit;

private:
    const qix::Object* object;
};

// The load task's road: a composition document of the data side whose bank
// holds "progress", driving the value of "shown". The document is mirrored
// to the rendering side and shown there; a value written into "progress" on
// the data thread reaches the copy and is applied at the engine's next
// update there, inside a volatile edit that goes back to the data side.
TEST_F(ParameterTools, AValueWrittenOnTheDataSideIsAppliedOnTheRenderingSide)
{
    kavel::DataService* data = dataService();
    ASSERT_NE(data, nullptr);
    kavel::RenderingService& rendering = *program->rendering();
    const auto valueOf = [](ParameterTool* tool) {
        auto* held = tool != nullptr ? dynamic_cast<qix::Percentage*>(tool->getValue()) : nullptr;
        return held != nullptr ? held->getValue() : -1.0;
    };

    kavel::Document* original = nullptr;
    data->runOnServiceThread([&] { original = addDocumentOfTwoParameters("Loading.compo", false); });
    ASSERT_NE(original, nullptr);
    // The link is made once the document is in the data tree, where its
    // value has an address.
    data->runOnServiceThread([&] {
        auto* link = dynamic_cast<ParameterLinkTarget*>(parameterOf(original, 0)->targets[0]);
        const qix::ScopedTransaction edit("Link", &link->target);
        link->target.set(parameterOf(original, 1)->getValue(), true);
    });

    // The rendering side steps until the copy is there, then shows it.
    kavel::Document* copy = nullptr;
    const auto linked = [&] {
        ParameterTool* from = parameterOf(copy, 0);
        return from != nullptr && from->targets.size() == 1 && parameterOf(copy, 1) != nullptr
               && from->targets[0]->getTarget() == parameterOf(copy, 1)->getValue();
    };
    for (int i = 0; i < 500 && !linked(); ++i)
    {
        rendering.step();
        kavel::DataRootDirectory* root = rendering.dataSpace.getDataRoot();
        copy = root != nullptr && root->unsavedDocuments.size() > 0 ? root->unsavedDocuments[0] : nullptr;
        if (!linked())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(parameterOf(copy, 1), nullptr) << "the document reaches the rendering side";
    copy->addGraphicsUser();
    ParameterTool* progress = parameterOf(copy, 0);
    ParameterTool* shown = parameterOf(copy, 1);
    ASSERT_TRUE(progress->isActive());
    ASSERT_EQ(progress->targets.size(), 1);
    ASSERT_EQ(progress->targets[0]->getTarget(), shown->getValue()) << "the link reaches the copy's value";
    VolatileWrites writes(shown->getValue());
    rendering.dataSpace.addView(&writes);

    data->runOnServiceThread([&] {
        const qix::ScopedTransaction edit("Progress", parameterOf(original, 0)->getValue());
        dynamic_cast<qix::Percentage*>(parameterOf(original, 0)->getValue())->setValue(0.5, true);
    });
    for (int i = 0; i < 500 && valueOf(shown) != 0.5; ++i)
    {
        rendering.step();
        if (valueOf(shown) != 0.5)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_DOUBLE_EQ(valueOf(progress), 0.5) << "the write reached the copy";
    EXPECT_DOUBLE_EQ(valueOf(shown), 0.5) << "and was applied there";
    rendering.dataSpace.removeView(&writes);
    EXPECT_EQ(writes.insideVolatileEdit, std::vector<bool>{true});

    // The volatile edit goes back to the data side.
    double backOnTheDataSide = -1.0;
    for (int i = 0; i < 500 && backOnTheDataSide != 0.5; ++i)
    {
        rendering.step();
        data->runOnServiceThread([&] { backOnTheDataSide = valueOf(parameterOf(original, 1)); });
        if (backOnTheDataSide != 0.5)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_DOUBLE_EQ(backOnTheDataSide, 0.5);

    copy->removeGraphicsUser();
    removeUnsavedDocuments();
}

TEST_F(ParameterTools, ALinkMadeBeforeTheDocumentJoinsTheDataTreeReachesTheCopysOwnValue)
{
    kavel::DataService* data = dataService();
    ASSERT_NE(data, nullptr);
    kavel::RenderingService& rendering = *program->rendering();

    qix::Object* originalValue = nullptr;
    data->runOnServiceThread([&] {
        ParameterTool* shown = parameterOf(addDocumentOfTwoParameters("Early.compo", true), 1);
        originalValue = shown != nullptr ? shown->getValue() : nullptr;
    });
    ASSERT_NE(originalValue, nullptr);

    kavel::Document* copy = nullptr;
    for (int i = 0; i < 500 && parameterOf(copy, 1) == nullptr; ++i)
    {
        rendering.step();
        kavel::DataRootDirectory* root = rendering.dataSpace.getDataRoot();
        copy = root != nullptr && root->unsavedDocuments.size() > 0 ? root->unsavedDocuments[0] : nullptr;
        if (parameterOf(copy, 1) == nullptr)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(parameterOf(copy, 1), nullptr) << "the document reaches the rendering side";
    ParameterTool* progress = parameterOf(copy, 0);
    ASSERT_EQ(progress->targets.size(), 1);
    qix::Object* linked = progress->targets[0]->getTarget();
    EXPECT_NE(linked, originalValue) << "never the data side's own object";
    EXPECT_EQ(linked, parameterOf(copy, 1)->getValue());

    removeUnsavedDocuments();
}

// A preset applied to the bank is a change of each value: the parameter
// applies it to its targets at its next update, once.
TEST_F(ParameterTools, APresetAppliedReachesTheTargetsAtTheNextUpdate)
{
    value().setValue(0.25, true);
    qix::Preset* quarter = bank->presets.createPreset(*bank, "Quarter", nullptr);
    ASSERT_NE(quarter, nullptr);
    value().setValue(0.75, true);
    nextFrame();
    ASSERT_DOUBLE_EQ(single->opacity.getValue(), 0.75);

    const ChangeCounter counter(single->opacity);
    quarter->apply(*bank, nullptr);
    EXPECT_TRUE(parameter->pending);
    EXPECT_DOUBLE_EQ(single->opacity.getValue(), 0.75) << "not before the update";
    nextFrame();
    EXPECT_DOUBLE_EQ(single->opacity.getValue(), 0.25);
    EXPECT_EQ(counter.changes, 1);
}

// A preset chosen with apply on the data side reaches the copy of the
// document on the rendering side, whose parameter drives its target there.
TEST_F(ParameterTools, APresetAppliedOnTheDataSideDrivesTheRenderingSidesTargets)
{
    kavel::DataService* data = dataService();
    ASSERT_NE(data, nullptr);
    kavel::RenderingService& rendering = *program->rendering();
    const auto valueOf = [](ParameterTool* tool) {
        auto* held = tool != nullptr ? dynamic_cast<qix::Percentage*>(tool->getValue()) : nullptr;
        return held != nullptr ? held->getValue() : -1.0;
    };
    const auto bankOf = [](kavel::Document* document) -> ParameterBank* {
        ParameterTool* first = parameterOf(document, 0);
        return first != nullptr ? dynamic_cast<ParameterBank*>(first->getOwner()->getOwner()) : nullptr;
    };

    kavel::Document* original = nullptr;
    data->runOnServiceThread([&] { original = addDocumentOfTwoParameters("Presets.compo", true); });
    ASSERT_NE(original, nullptr);
    data->runOnServiceThread([&] {
        ParameterBank* held = bankOf(original);
        auto& progress = *dynamic_cast<qix::Percentage*>(parameterOf(original, 0)->getValue());
        const qix::ScopedTransaction edit("Preset", &held->presets);
        progress.setValue(0.5, true);
        held->presets.createPreset(*held, "Half", nullptr);
        progress.setValue(0.0, true);
    });

    kavel::Document* copy = nullptr;
    ASSERT_TRUE(servicetest::eventually([&] {
        rendering.step();
        kavel::DataRootDirectory* root = rendering.dataSpace.getDataRoot();
        copy = root != nullptr && root->unsavedDocuments.size() > 0 ? root->unsavedDocuments[0] : nullptr;
        ParameterBank* mirrored = bankOf(copy);
        return mirrored != nullptr && mirrored->presets.presets.size() == 1 && parameterOf(copy, 1) != nullptr;
    })) << "the document and its preset reach the rendering side";
    copy->addGraphicsUser();
    ParameterTool* shown = parameterOf(copy, 1);
    ASSERT_TRUE(parameterOf(copy, 0)->isActive());

    data->runOnServiceThread([&] { bankOf(original)->bankPreset.selectPreset("Half", true); });
    EXPECT_TRUE(servicetest::eventually([&] {
        rendering.step();
        return valueOf(shown) == 0.5;
    })) << "the link on the rendering side carries the preset's value";
    EXPECT_DOUBLE_EQ(valueOf(parameterOf(copy, 0)), 0.5);

    copy->removeGraphicsUser();
    removeUnsavedDocuments();
}

// A curve in the composition's tools records a number, frame by frame.
class ParameterCurves : public ParameterTools
{
protected:
    kavel::ParameterCurve* addCurve(qix::Object* observed, int historySize, bool onlyChanges)
    {
        qix::Class* c = qix::findClass("ParameterCurve(Real)");
        auto* curve = c != nullptr ? dynamic_cast<kavel::ParameterCurve*>(c->createObject()) : nullptr;
        if (curve == nullptr)
            return nullptr;
        curve->historySize.setValue(historySize, false);
        curve->updateOnlyChanges.setValue(onlyChanges, false);
        curve->target.set(observed, false);
        compo->tools.append(curve, true);
        return curve;
    }

    static std::vector<double> historyOf(const kavel::ParameterCurve& curve)
    {
        return {curve.getHistory().begin(), curve.getHistory().end()};
    }

    static std::vector<double> samplesOf(const kavel::ParameterCurve& curve)
    {
        const kavel::OwnedBufferScalarFunction* values = curve.getValuesFunction();
        if (values == nullptr)
            return {-99.0};
        std::vector<double> samples;
        for (size_t i = 0; i < values->values.getNumElements(); ++i)
            samples.push_back(values->values[i]);
        return samples;
    }

    // The values function's input range; NaNs without one.
    static std::pair<double, double> rangeOf(const kavel::ParameterCurve& curve)
    {
        double begin = std::nan("");
        double end = std::nan("");
        if (const kavel::OwnedBufferScalarFunction* values = curve.getValuesFunction())
            values->getInputRange(begin, end);
        return {begin, end};
    }
};

TEST_F(ParameterCurves, HistoryTable)
{
    constexpr double unchanged = -1.0;
    struct Case
    {
        const char* what;
        int historySize;
        bool onlyChanges;
        std::vector<double> frames;
        int loweredTo;
        std::vector<double> expected;
    } cases[] = {
        {"three kept of four", 3, false, {1, 2, 3, 4}, -1, {2, 3, 4}},
        {"lowered after activation", 3, false, {1, 2, 3, 4}, 1, {4}},
        {"none kept", 0, false, {1, 2, 3}, -1, {}},
        {"every frame samples", 5, false, {1, unchanged, 2}, -1, {1, 1, 2}},
        {"only the frames where it changed", 5, true, {1, unchanged, 2, unchanged}, -1, {1, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const qix::Ref<qix::Real> observed(new qix::Real(0.0));
        kavel::ParameterCurve* curve = addCurve(observed.get(), c.historySize, c.onlyChanges);
        ASSERT_NE(curve, nullptr);
        ASSERT_TRUE(curve->isActive());
        for (double v : c.frames)
        {
            if (v != unchanged)
                observed->setValue(v, true);
            nextFrame();
        }
        if (c.loweredTo >= 0)
            curve->historySize.setValue(c.loweredTo, true);
        EXPECT_EQ(historyOf(*curve), c.expected);
        // The values function holds the same, over the indices of its samples.
        EXPECT_EQ(samplesOf(*curve), c.expected);
        EXPECT_EQ(rangeOf(*curve), std::make_pair(0.0, static_cast<double>(c.expected.size()) - 1.0));
        compo->tools.remove(curve, true);
    }
}

TEST_F(ParameterCurves, ThePercentageCurvesValuesFunctionEvaluatesTheRecordedPercentages)
{
    qix::Class* c = qix::findClass("ParameterCurve(Percentage)");
    ASSERT_NE(c, nullptr);
    auto* curve = dynamic_cast<kavel::ParameterCurve*>(c->createObject());
    ASSERT_NE(curve, nullptr);
    curve->historySize.setValue(3, false);
    curve->target.set(&single->opacity, false);
    compo->tools.append(curve, true);
    ASSERT_TRUE(curve->isActive());
    const kavel::OwnedBufferScalarFunction* values = curve->getValuesFunction();
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->getClass(),
              qix::findClass("OwnedBufferScalarFunction({input=PositiveInteger,output=Percentage})"));
    EXPECT_EQ(values->getOutputClass(), qix::findClass("Percentage"));
    for (const double v : {0.25, 0.5, 0.75})
    {
        single->opacity.setValue(v, true);
        nextFrame();
    }
    EXPECT_EQ(samplesOf(*curve), (std::vector<double>{0.25, 0.5, 0.75}));
    EXPECT_EQ(rangeOf(*curve), std::make_pair(0.0, 2.0));
    // The ends of the range read the oldest and the newest value.
    double y = 0.0;
    ASSERT_TRUE(values->computeScalar(0.0, y));
    EXPECT_DOUBLE_EQ(y, 0.25);
    ASSERT_TRUE(values->computeScalar(2.0, y));
    EXPECT_DOUBLE_EQ(y, 0.75);
    qix::Percentage out;
    ASSERT_TRUE(values->compute(2.0, out));
    EXPECT_DOUBLE_EQ(out.getValue(), 0.75);

    // A curve of a class that names no value records into a function of reals.
    kavel::ParameterCurve plain;
    plain.setClass(kavel::ParameterCurve::getStaticClass());
    ASSERT_NE(plain.getValuesFunction(), nullptr);
    EXPECT_EQ(plain.getValuesFunction()->getClass(),
              qix::findClass("OwnedBufferScalarFunction({input=PositiveInteger,output=Real})"));
    compo->tools.remove(curve, true);
}

TEST_F(ParameterCurves, WithoutTargetItsHistoryEmptiesAndItsCheckFails)
{
    kavel::ParameterCurve* curve = addCurve(&single->opacity, 4, false);
    ASSERT_NE(curve, nullptr);
    nextFrame();
    EXPECT_EQ(historyOf(*curve), std::vector<double>{1.0});
    EXPECT_EQ(curve->getFriendlyName(), single->opacity.getFriendlyName() + " Curve");
    qix::SuccessStatus passing;
    EXPECT_TRUE(curve->checkValidity(passing)) << passing.getMessage();

    curve->target.set(nullptr, true);
    nextFrame();
    EXPECT_TRUE(curve->getHistory().empty());
    EXPECT_TRUE(samplesOf(*curve).empty());
    EXPECT_EQ(rangeOf(*curve).second, -1.0);
    EXPECT_EQ(curve->getFriendlyName(), "<detached> Curve");
    qix::SuccessStatus status;
    EXPECT_FALSE(curve->checkValidity(status));
    EXPECT_EQ(status.getMessage(), "No target");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace

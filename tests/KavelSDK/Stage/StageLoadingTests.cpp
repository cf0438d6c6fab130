// Rendering options (their defaults, which members can be edited and shown
// in each mode, who may change the mode) and what older stage states load as.

#include "KavelSDK/Stage/StageTestSupport.h"

#include <KavelSDK/Stage/StageNode.h>
#include <KavelSDK/Stage/StageRenderingOptions.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::StageRenderingMode;
using kavel::StageRenderingOptions;

class StageLoading : public stagetest::StageRootTest
{
protected:
    // Loads the state text into a new object of its class, which must say nothing.
    template <class T>
    qix::Ref<T> loadQuietly(const char* text)
    {
        juce::String report;
        qix::ToStringExecutionContext context(&report);
        const qix::StatePtr state = qix::State::parse(context, text, "test");
        EXPECT_NE(state, nullptr);
        if (state == nullptr)
            return {};
        const qix::Ref<qix::Object> made(qix::findClass(T::getStaticClass()->getName())->createObject());
        EXPECT_TRUE(made->loadFromState(context, *state));
        EXPECT_EQ(report, "");
        return qix::Ref<T>(qix::Object::castTo<T>(made.get()));
    }
};

TEST_F(StageLoading, NewOptionsSimulateWithLightsAndNativeContent)
{
    for (const bool byClass : {false, true})
    {
        SCOPED_TRACE(byClass ? "made by its class" : "new");
        const qix::Ref<StageRenderingOptions> options(
            byClass ? static_cast<StageRenderingOptions*>(qix::findClass("StageRenderingOptions")->createObject())
                    : new StageRenderingOptions());
        EXPECT_EQ(options->renderingMode.getValue(), StageRenderingMode::simulation);
        EXPECT_TRUE(options->videoProjectorLights.getValue());
        EXPECT_TRUE(options->ledLights.getValue());
        EXPECT_TRUE(options->native3dContent.getValue());
        EXPECT_EQ(options->simulationMode.getValue(), kavel::StageSimulationMode::normal);
        EXPECT_EQ(options->maxIllumination.getValue(), 500.0);
        EXPECT_EQ(options->maxBrightness.getValue(), 5000.0);
        EXPECT_EQ(options->maxIllumination.getClass()->getTextAttribute("unit"), "lx");
        EXPECT_EQ(options->maxBrightness.getClass()->getTextAttribute("unit"), "nit");
    }
}

// What each mode lets the user edit and see, and what the answers depend on.
TEST_F(StageLoading, TheModeDecidesWhichLimitsAndSwitchesCanBeEditedAndShown)
{
    struct Recorder : qix::VariableDependenciesDeclarator
    {
        std::vector<qix::Object*> declared;
        void declare(qix::Object* object) override { declared.push_back(object); }
    };
    StageRenderingOptions options;
    struct Case
    {
        int64_t mode;
        bool limitsEditable;
        bool nativeEditable;
        bool simulationModeShown;
    };
    const Case cases[] = {{StageRenderingMode::simulation, true, false, true},
                          {StageRenderingMode::preview, false, true, false},
                          {StageRenderingMode::simulation, true, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        options.renderingMode.setValue(c.mode);
        EXPECT_EQ(options.maxIllumination.isEditable(), c.limitsEditable);
        EXPECT_EQ(options.maxBrightness.isEditable(), c.limitsEditable);
        EXPECT_EQ(options.native3dContent.isEditable(), c.nativeEditable);
        EXPECT_EQ(options.simulationMode.isVisible(), c.simulationModeShown);
        for (const qix::Object* always : {static_cast<const qix::Object*>(&options.videoProjectorLights),
                                          static_cast<const qix::Object*>(&options.ledLights)})
        {
            EXPECT_TRUE(always->isEditable());
            EXPECT_TRUE(always->isVisible());
        }
        EXPECT_TRUE(options.maxIllumination.isVisible());
    }
    for (qix::Object* dependent :
         {static_cast<qix::Object*>(&options.maxIllumination), static_cast<qix::Object*>(&options.maxBrightness),
          static_cast<qix::Object*>(&options.native3dContent), static_cast<qix::Object*>(&options.simulationMode)})
    {
        Recorder recorder;
        dependent->declareDependencies(recorder);
        EXPECT_NE(std::find(recorder.declared.begin(), recorder.declared.end(), &options.renderingMode),
                  recorder.declared.end())
            << options.getVariableDeclaration(options.getVariableIndex(dependent))->name;
    }
}

// Only the 3D stage preview, known by its class name, may change the mode of
// the options it owns; loose options may too.
TEST_F(StageLoading, OptionsOfAnyOtherOwnerKeepTheirMode)
{
    StageRenderingOptions loose;
    EXPECT_TRUE(loose.renderingMode.isEditable());
    const qix::Ref<stagetest::StageTestOptionsOwner> other(
        stagetest::make<stagetest::StageTestOptionsOwner>("StageTestOptionsOwner"));
    ASSERT_NE(other.get(), nullptr);
    EXPECT_NE(other->getClassName(), StageRenderingOptions::modeEditingOwnerClass);
    EXPECT_FALSE(other->options.renderingMode.isEditable());
    // The other members keep the base rule under any owner.
    EXPECT_TRUE(other->options.ledLights.isEditable());
    EXPECT_TRUE(other->options.maxIllumination.isEditable());
}

TEST_F(StageLoading, StoredAdditionalContentLoadsWithoutAMessage)
{
    const qix::Ref<StageRenderingOptions> loaded = loadQuietly<StageRenderingOptions>(
        "'StageRenderingOptions {renderingMode = \"preview\", additionalContent = {1, 2}, maxBrightness = 800.0}");
    ASSERT_NE(loaded.get(), nullptr);
    EXPECT_EQ(loaded->renderingMode.getValue(), StageRenderingMode::preview);
    EXPECT_EQ(loaded->maxBrightness.getValue(), 800.0);
    EXPECT_EQ(loaded->getVariableByName("additionalContent"), nullptr);
}

// Older nodes kept their child nodes in a list apart; older elements said
// where they were shown.
TEST_F(StageLoading, OlderNodesGatherTheirChildrenAndForgetWhereTheyWereShown)
{
    struct Case
    {
        const char* what;
        const char* text;
        const char* children;
        // Beside a current list the older ones are not read: they are
        // reported as the unknown variables they then are.
        bool olderListsReported = false;
    };
    const Case cases[] = {
        {"elements and nodes",
         "'StageNode {label = \"n\", stageElements = {=> 'StageTestElement {label = \"a\"}, => 'StageTestProjector "
         "{label = \"b\"}}, nodes = {=> 'StageTestElement {label = \"c\", elements = {=> 'StageTestElement {label = "
         "\"d\"}}}}}",
         "a:StageTestElement b:StageTestProjector c:StageNode"},
        {"nodes only", "'StageNode {nodes = {=> 'StageNode {label = \"c\"}}}", "c:StageNode"},
        {"a current list, with older lists beside it",
         "'StageNode {elements = {=> 'StageTestElement {label = \"e\"}}, stageElements = {}, nodes = {}, "
         "displayInVideoTargets = True}",
         "e:StageTestElement", true},
        {"older element members",
         "'RootStageNode {displayInVideoTargets = {1}, displayInVideoRasterizers = {2}, "
         "renderables = {3}, elements = {=> 'StageTestElement {label = \"f\", renderables = {}}}}",
         "f:StageTestElement"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        juce::String report;
        qix::ToStringExecutionContext context(&report);
        const qix::StatePtr state = qix::State::parse(context, c.text, "test");
        ASSERT_NE(state, nullptr);
        const qix::Ref<qix::Object> made(qix::findClass(state->getClassExpression()->toString())->createObject());
        auto* node = qix::Object::castTo<kavel::StageNode>(made.get());
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(node->loadFromState(context, *state));
        if (c.olderListsReported)
        {
            EXPECT_TRUE(report.contains("Unknown variable stageElements")) << report;
            EXPECT_TRUE(report.contains("Unknown variable nodes")) << report;
            EXPECT_FALSE(report.contains("displayInVideoTargets")) << report;
        }
        else
            EXPECT_EQ(report, "");
        juce::StringArray children;
        for (int i = 0; i < node->elements.size(); ++i)
            children.add(node->elements[i]->label.getValue() + ":" + node->elements[i]->getClassName());
        EXPECT_EQ(children.joinIntoString(" "), c.children);
        for (const char* gone :
             {"stageElements", "nodes", "displayInVideoTargets", "displayInVideoRasterizers", "renderables"})
            EXPECT_EQ(node->getVariableByName(gone), nullptr) << gone;
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace

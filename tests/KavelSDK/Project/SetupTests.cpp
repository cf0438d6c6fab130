// The setup: its registry rows and defaults, how stored setups of every age
// load (the stage last, older names, dropped parameters, a failing entry),
// its frame update, the reports of its output map, and the lookups of the
// setup and project that serve an element.

#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/Project/ProjectTestSupport.h"

#include <KavelSDK/Project/KavelSDKProjectLibrary.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Project/ProjectDocument.h>

#include <qix/core/View.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using projecttest::ProjectTestStageElement;

const sdktest::CatalogueRow projectRows[] = {{"SetupParameters", "Element", false},
                                             {"Setup", "AnnotatedElement", false},
                                             {"Project", "AnnotatedElement", false},
                                             {"ProjectDocument", nullptr, false}};

class Setups : public projecttest::ProjectRootTest
{
};

TEST_F(Setups, TheProjectRowsComeInOrderAndTheSetupsMembersAreDeclared)
{
    qix::Library* library = qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDK/Project");
    ASSERT_NE(library, nullptr);
    sdktest::expectCatalogueRows(*library, projectRows);
    EXPECT_EQ(qix::findClass("Setup"), kavel::Setup::getStaticClass());
    EXPECT_EQ(qix::findClass("SetupParameters"), kavel::SetupParameters::getStaticClass());

    const int annotated = qix::findClass("AnnotatedElement")->getNumVariables();
    const sdktest::MemberRow setupMembers[] = {
        {"parameters", "SetupParameters"},
        {"virtualScreens", "OwnedVector(VirtualScreen)"},
        {"contentMaps", "OwnedVector(ContentMap)"},
        {"compos", "OwnedVector(ProcessorCompo)"},
        {"stage", "RootStageNode"},
        {"outputs", "Map({key = VideoOutputDeviceChoice, value = WeakPointer(Element)})"}};
    sdktest::expectMemberRows(qix::findClass("Setup"), setupMembers, annotated);
    const int element = qix::findClass("Element")->getNumVariables();
    const sdktest::MemberRow parameterMembers[] = {{"defaultTarget", "WeakPointer(Element)"},
                                                   {"defaultContentQuality", "RenderingQuality"},
                                                   {"defaultProcessorQuality", "RenderingQuality"},
                                                   {"timeBase", "Rational"}};
    sdktest::expectMemberRows(qix::findClass("SetupParameters"), parameterMembers, element);
    const int project = qix::findClass("Project")->getNumVariables();
    EXPECT_EQ(qix::findClass("Project")->getVariableDeclaration(project - 1)->name, "setup");

    const sdktest::MemberAttributeRow attributes[] = {
        {"Setup", "parameters", "displayInElementTree", "True"},
        {"Setup", "stage", "displayInElementTree", "True"},
        {"Project", "setup", "displayInElementTree", "True"},
        {"SetupParameters", "defaultTarget", "defaultValueWidget", "\"SceneTargetWeakPointerDefaultWidget\""},
        {"SetupParameters", "defaultContentQuality", "advanced", "True"},
        {"SetupParameters", "defaultContentQuality", "canBeAutomatic", "False"},
        {"SetupParameters", "defaultProcessorQuality", "advanced", "True"},
        {"SetupParameters", "defaultProcessorQuality", "canBeAutomatic", "False"},
        {"SetupParameters", "timeBase", "default", "{p=50,q=1}"}};
    sdktest::expectMemberAttributes(attributes);
    const sdktest::ClassAttributeRow classAttributes[] = {{"Setup", "enableCopyPaste", "False"}};
    sdktest::expectClassAttributes(classAttributes);
}

TEST_F(Setups, ANewSetupCountsFiftyFramesASecondAndItsQualitiesAreNeverAutomatic)
{
    for (const bool byClass : {false, true})
    {
        SCOPED_TRACE(byClass ? "made by its class" : "embedded in a new project");
        const qix::Ref<kavel::Setup> made = make<kavel::Setup>("Setup");
        const qix::Ref<kavel::Project> project = make<kavel::Project>("Project");
        kavel::Setup& setup = byClass ? *made : project->setup;
        EXPECT_EQ(setup.parameters.timeBase.toString(), qix::Rational(50, 1).toString());
        EXPECT_FALSE(setup.parameters.defaultContentQuality.canBeAutomatic());
        EXPECT_FALSE(setup.parameters.defaultProcessorQuality.canBeAutomatic());
        EXPECT_TRUE(setup.parameters.defaultTarget.isEmpty());
        ASSERT_NE(setup.outputs.getClass(), nullptr);
        EXPECT_EQ(setup.outputs.getClass()->getName(),
                  "Map({key = VideoOutputDeviceChoice, value = WeakPointer(Element)})");
        EXPECT_TRUE(setup.onPreload());
    }
}

TEST_F(Setups, StoredSetupsLoadTheirStageLastAndTheirOlderListsUnderTodaysNames)
{
    struct Case
    {
        const char* name;
        const char* text;
        int maps;
        int compos;
        int mapsAtStageLoad;
        int composAtStageLoad;
        bool ok;
        bool quiet;
    };
    const char* stage = "stage = {elements = {=> 'ProjectTestStageElement {}}}";
    const juce::String two = "{=> 'ContentMap {}, => 'ContentMap {}}";
    const Case cases[] = {
        {"stage first", "'Setup {STAGE, contentMaps = {=> 'ContentMap {}}, compos = {=> 'ProcessorCompo {}}}", 1, 1, 1,
         1, true, true},
        {"older names", "'Setup {STAGE, contentProcessors = {=> 'ContentMap {}}, mappers = {=> 'ProcessorCompo {}}}", 1,
         1, 1, 1, true, true},
        {"mappers and output maps both",
         "'Setup {mappers = {=> 'ProcessorCompo {}}, STAGE, outputMaps = {=> 'ProcessorCompo {}, => 'ProcessorCompo "
         "{}}}",
         0, 3, 0, 3, true, true},
        {"today's name and an older one", "'Setup {contentMaps = TWO, contentProcessors = {=> 'ContentMap {}}, STAGE}",
         3, 0, 3, 0, true, true},
        {"a failing entry", "'Setup {STAGE, virtualScreens = 7, contentMaps = {=> 'ContentMap {}}}", 1, 0, 1, 0, false,
         false},
        {"no stage", "'Setup {outputMaps = {=> 'ProcessorCompo {}}}", 0, 1, -1, -1, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const juce::String text = juce::String(c.text).replace("STAGE", stage).replace("TWO", two);
        juce::String report;
        bool ok = false;
        const qix::Ref<kavel::Setup> setup = load<kavel::Setup>("Setup", text, report, ok);
        ASSERT_NE(setup.get(), nullptr);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(report.isEmpty(), c.quiet) << report;
        EXPECT_EQ(setup->contentMaps.size(), c.maps);
        EXPECT_EQ(setup->compos.size(), c.compos);
        auto* element = setup->stage.elements.size() == 1
                            ? qix::Object::castTo<ProjectTestStageElement>(setup->stage.elements.getElement(0))
                            : nullptr;
        if (c.mapsAtStageLoad < 0)
        {
            EXPECT_EQ(element, nullptr);
            continue;
        }
        ASSERT_NE(element, nullptr) << "the stage loaded";
        EXPECT_EQ(element->mapsAtLoad, c.mapsAtStageLoad);
        EXPECT_EQ(element->composAtLoad, c.composAtStageLoad);
    }
}

TEST_F(Setups, OlderParametersVanishQuietlyAndTheSceneTargetBecomesTheDefaultTarget)
{
    juce::String report;
    bool ok = false;
    const qix::Ref<kavel::SetupParameters> parameters = load<kavel::SetupParameters>(
        "SetupParameters",
        "'SetupParameters {defaultTargetForCompos = ->@1f, defaultTextureResolution = {width = 8, height = 8}, "
        "defaultOutputResolution = {width = 8, height = 8}, defaultVideoProjectorResolution = {width = 8, height = "
        "8}, defaultLedScreenResolution = {width = 8, height = 8}, defaultTargetInScenes = ->@2e, timeBase = {p = 25, "
        "q = 1}}",
        report, ok);
    ASSERT_NE(parameters.get(), nullptr);
    EXPECT_TRUE(ok);
    EXPECT_EQ(report, "");
    EXPECT_FALSE(parameters->defaultTarget.isEmpty()) << "the target of the scenes";
    EXPECT_EQ(parameters->timeBase.toString(), qix::Rational(25, 1).toString());

    const qix::Ref<kavel::SetupParameters> forCompos = load<kavel::SetupParameters>(
        "SetupParameters", "'SetupParameters {defaultTargetForCompos = ->@1f}", report, ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(forCompos->defaultTarget.isEmpty()) << "the target of the compositions is dropped";

    load<kavel::SetupParameters>("SetupParameters", "'SetupParameters {noSuchParameter = 1}", report, ok);
    EXPECT_TRUE(report.contains("noSuchParameter")) << "other names load as any element's: " << report;
}

TEST_F(Setups, EachUpdatePlacesTheStageBeforeTheElementUpdate)
{
    const qix::Ref<projecttest::ProjectTestSetup> setup = make<projecttest::ProjectTestSetup>("ProjectTestSetup");
    auto* element = make<ProjectTestStageElement>("ProjectTestStageElement");
    auto* placement = make<projecttest::ProjectTestPlacement>("ProjectTestPlacement");
    placement->offset.setVector(glm::vec3(1.0f, 2.0f, 3.0f), false);
    element->placement.set(placement, false);
    setup->stage.elements.append(element, false);
    setup->watched = element;
    kavel::FrameInformation frame;
    setup->update(frame);
    placement->offset.setVector(glm::vec3(4.0f, 0.0f, 0.0f), true);
    setup->update(frame);
    ASSERT_EQ(setup->seen.size(), 2u);
    EXPECT_EQ(setup->seen[0], glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(setup->seen[1], glm::vec3(4.0f, 0.0f, 0.0f));
}

// Counts the changes that reach the observed object.
class ChangeCount : public qix::View
{
public:
    explicit ChangeCount(qix::Object& observed) { observe(&observed, false); }
    ~ChangeCount() override { unobserveAll(); }
    void objectChanged(qix::Object* /*observed*/, qix::Object* /*origin*/) override { ++count; }
    int count = 0;
};

TEST_F(Setups, EditingAnOutputEntryIsReportedUpThroughTheSetup)
{
    const qix::Ref<kavel::Setup> setup = make<kavel::Setup>("Setup");
    auto* compo = make<kavel::ProcessorCompo>("ProcessorCompo");
    setup->compos.append(compo, false);
    auto* key = make<kavel::VideoOutputDeviceChoice>("VideoOutputDeviceChoice");
    key->setValue("Window 1", false);
    auto* value = make<qix::ObjectWeakPointer>("WeakPointer(Element)");
    setup->outputs.qix::ObjectMap::set(key, value, false);
    ChangeCount changes(*setup);
    value->set(compo, true);
    EXPECT_GT(changes.count, 0) << "a new target";
    const int afterTarget = changes.count;
    key->setValue("Window 2", true);
    EXPECT_GT(changes.count, afterTarget) << "a new key";
}
} // namespace KAVEL_TEST_UNIT
} // namespace

// The stage and math registries under the SDK's root: their rows in order
// with bases and abstract flags, the enumerations, which classes are made by
// name, the members and attributes of the stage classes, the SDK's module
// order and the teardown.

#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/SdkRootTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <KavelSDK/Math/LogicalOperator.h>
#include <KavelSDK/Stage/LedScreen.h>
#include <KavelSDK/Stage/MappingStageElement.h>
#include <KavelSDK/Stage/PixelLocator.h>
#include <KavelSDK/Stage/StageCamera.h>
#include <KavelSDK/Stage/StageElement.h>
#include <KavelSDK/Stage/StageNode.h>
#include <KavelSDK/Stage/StageRenderingOptions.h>
#include <KavelSDK/Stage/Surface.h>
#include <KavelSDK/Stage/SurfaceShaders.h>
#include <KavelSDK/Stage/VideoProjector.h>

#include <qix/core/State.h>
#include <qix/values/Enumeration.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace KAVEL_TEST_UNIT
{
const sdktest::CatalogueRow stageRows[] = {{"StageRenderingMode", "Enumeration", false},
                                           {"StageSimulationMode", "Enumeration", false},
                                           {"StageRenderingOptions", "Object", false},
                                           {"StageElement", "Placed3dElement", true},
                                           {"StageElementWithSource", "StageElement", true},
                                           {"SurfaceLightShader", "LightShader", false},
                                           {"StageNode", "StageElement", false},
                                           {"RootStageNode", "StageNode", false},
                                           {"PixelLocator", "Object", false},
                                           {"LedScreen", "StageElementWithSource", true},
                                           {"StageCamera", "StageElement", false},
                                           {"SurfaceCutoffParameters", "Object", false},
                                           {"Surface", "StageElementWithSource", false},
                                           {"Surface3dMappingFragmentColorShader", "FragmentColorShader", false},
                                           {"MappingStageElement", "StageElementWithSource", false},
                                           {"VideoProjectorFrustum", "PerspectiveFrustum", false},
                                           {"VideoProjectorLuminance", "Object", false},
                                           {"VideoProjector", "StageElement", false}};

const sdktest::CatalogueRow mathRows[] = {{"LogicalOperator", "Enumeration", false}};

class StageRegistry : public sdktest::SdkRootTest
{
protected:
    static qix::Library* library(const char* path)
    {
        return qix::TopLevelLibrary::getInstance().findLibraryByPath(path);
    }
};

TEST_F(StageRegistry, TheStageAndMathRowsComeInOrderWithTheirBases)
{
    qix::Library* stage = library("KavelSDK/Stage");
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->getName(), "Stage");
    sdktest::expectCatalogueRows(*stage, stageRows);
    qix::Library* math = library("KavelSDK/Math");
    ASSERT_NE(math, nullptr);
    EXPECT_EQ(math->getName(), "Math");
    sdktest::expectCatalogueRows(*math, mathRows);

    const std::pair<const char*, const qix::Class*> accessors[] = {
        {"StageRenderingMode", kavel::StageRenderingMode::getStaticClass()},
        {"StageSimulationMode", kavel::StageSimulationMode::getStaticClass()},
        {"StageRenderingOptions", kavel::StageRenderingOptions::getStaticClass()},
        {"StageElement", kavel::StageElement::getStaticClass()},
        {"StageElementWithSource", kavel::StageElementWithSource::getStaticClass()},
        {"StageNode", kavel::StageNode::getStaticClass()},
        {"RootStageNode", kavel::RootStageNode::getStaticClass()},
        {"PixelLocator", kavel::PixelLocator::getStaticClass()},
        {"SurfaceLightShader", kavel::SurfaceLightShader::getStaticClass()},
        {"LedScreen", kavel::LedScreen::getStaticClass()},
        {"SurfaceCutoffParameters", kavel::SurfaceCutoffParameters::getStaticClass()},
        {"Surface", kavel::Surface::getStaticClass()},
        {"Surface3dMappingFragmentColorShader", kavel::Surface3dMappingFragmentColorShader::getStaticClass()},
        {"StageCamera", kavel::StageCamera::getStaticClass()},
        {"MappingStageElement", kavel::MappingStageElement::getStaticClass()},
        {"VideoProjectorFrustum", kavel::VideoProjectorFrustum::getStaticClass()},
        {"VideoProjectorLuminance", kavel::VideoProjectorLuminance::getStaticClass()},
        {"VideoProjector", kavel::VideoProjector::getStaticClass()},
        {"LogicalOperator", kavel::LogicalOperator::getStaticClass()}};
    for (const auto& [name, classObject] : accessors)
        EXPECT_EQ(qix::findClass(name), classObject) << name;
    // The stage elements own their placements: two of them hold two
    // placements, never equal pointers.
    declarationtest::expectEveryClassMatchesItsDeclaration(
        *stage, {"StageNode", "Surface", "StageCamera", "MappingStageElement", "VideoProjector"});
    declarationtest::expectEveryClassMatchesItsDeclaration(*math);
}

TEST_F(StageRegistry, EnumerationsHoldTheirValuesAndStartAtZero)
{
    struct Case
    {
        const char* enumeration;
        const char* first;
        const char* second;
    };
    const Case cases[] = {{"StageRenderingMode", "preview", "simulation"},
                          {"StageSimulationMode", "normal", "illumination"},
                          {"LogicalOperator", "AND", "OR"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.enumeration);
        auto* classObject = dynamic_cast<qix::EnumerationClass*>(qix::findClass(c.enumeration));
        ASSERT_NE(classObject, nullptr);
        ASSERT_EQ(classObject->getNumElements(), 2);
        EXPECT_EQ(classObject->getElementName(0), c.first);
        EXPECT_EQ(classObject->getElementValue(0), 0);
        EXPECT_EQ(classObject->getElementName(1), c.second);
        EXPECT_EQ(classObject->getElementValue(1), 1);
        const qix::Ref<qix::Enumeration> made(dynamic_cast<qix::Enumeration*>(classObject->createObject()));
        ASSERT_NE(made.get(), nullptr);
        EXPECT_EQ(made->getValue(), 0);
    }
}

TEST_F(StageRegistry, StageClassesDeclareTheirMembersAndAttributes)
{
    const int placed = qix::findClass("Placed3dElement")->getNumVariables();
    const sdktest::MemberRow elementMembers[] = {{"worldMatrix", "Matrix4d", true}};
    sdktest::expectMemberRows(qix::findClass("StageElement"), elementMembers, placed);
    const sdktest::MemberRow sourceMembers[] = {{"source", "WeakPointer(ContentArea)"}};
    sdktest::expectMemberRows(qix::findClass("StageElementWithSource"), sourceMembers, placed + 1);
    const sdktest::MemberRow nodeMembers[] = {{"elements", "OwnedVector(StageElement)"}};
    sdktest::expectMemberRows(qix::findClass("StageNode"), nodeMembers, placed + 1);
    EXPECT_EQ(qix::findClass("RootStageNode")->getNumVariables(), placed + 2);
    const sdktest::MemberRow optionMembers[] = {{"renderingMode", "StageRenderingMode"},
                                                {"videoProjectorLights", "Boolean"},
                                                {"ledLights", "Boolean"},
                                                {"native3dContent", "Boolean"},
                                                {"simulationMode", "StageSimulationMode"},
                                                {"maxIllumination", "Illuminance"},
                                                {"maxBrightness", "Brightness"}};
    sdktest::expectMemberRows(qix::findClass("StageRenderingOptions"), optionMembers,
                              qix::findClass("Object")->getNumVariables());
    EXPECT_EQ(qix::findClass("PixelLocator")->getNumVariables(), qix::findClass("Object")->getNumVariables());
    const int withSource = placed + 2;
    const sdktest::MemberRow surfaceMembers[] = {{"geometry", "OwnedPointer(NodeGenerator)"},
                                                 {"renderer", "OwnedPointer(NodeRenderer)"},
                                                 {"cutoffParameters", "SurfaceCutoffParameters"},
                                                 {"targetIlluminance", "Illuminance"},
                                                 {"calibrationElements", "OwnedVector(CalibrationStageElement)"}};
    sdktest::expectMemberRows(qix::findClass("Surface"), surfaceMembers, withSource);
    const sdktest::MemberRow ledMembers[] = {{"resolution", "InheritableImageResolution"}};
    sdktest::expectMemberRows(qix::findClass("LedScreen"), ledMembers, withSource);
    const int plain = qix::findClass("Object")->getNumVariables();
    const sdktest::MemberRow cutoffMembers[] = {
        {"enable", "Boolean"}, {"threshold", "PositiveAngle"}, {"exponent", "PositiveReal"}};
    sdktest::expectMemberRows(qix::findClass("SurfaceCutoffParameters"), cutoffMembers, plain);
    const sdktest::MemberRow mappingMembers[] = {{"mapping", "WeakPointer(Mapping3d)"},
                                                 {"texture", "WeakPointer(Texture)"},
                                                 {"mappingInverseModelMatrix", "Matrix4d"},
                                                 {"cutoffThreshold", "PositiveAngle"},
                                                 {"cutoffExponent", "PositiveReal"}};
    sdktest::expectMemberRows(qix::findClass("Surface3dMappingFragmentColorShader"), mappingMembers,
                              qix::findClass("FragmentColorShader")->getNumVariables());
    const sdktest::MemberRow cameraMembers[] = {{"frustum", "OwnedPointer(Frustum)"}};
    sdktest::expectMemberRows(qix::findClass("StageCamera"), cameraMembers, placed + 1);
    const sdktest::MemberRow mappingElementMembers[] = {
        {"mapping", "OwnedPointer(Mapping3d)"}, {"elements", "Selection(StageElement)"}, {"exclude", "Boolean"}};
    sdktest::expectMemberRows(qix::findClass("MappingStageElement"), mappingElementMembers, withSource);
    const sdktest::MemberRow opticsMembers[] = {
        {"displayAspectRatio", "Rational", true}, {"throwRatio", "PositiveMeters"},
        {"horizontal", "PositiveAngle"},          {"vertical", "PositiveAngle"},
        {"focalDistance", "PositiveMeters"},      {"autoFocalDistance", "Boolean"}};
    sdktest::expectMemberRows(qix::findClass("VideoProjectorFrustum"), opticsMembers,
                              qix::findClass("PerspectiveFrustum")->getNumVariables());
    const sdktest::MemberRow luminanceMembers[] = {{"intensity", "LuminousPower"},
                                                   {"gamma", "PositiveReal"},
                                                   {"intensityMultiplier", "PositiveReal"},
                                                   {"contrast", "Rational"}};
    sdktest::expectMemberRows(qix::findClass("VideoProjectorLuminance"), luminanceMembers, plain);
    const sdktest::MemberRow projectorMembers[] = {
        {"optics", "VideoProjectorFrustum"}, {"luminance", "VideoProjectorLuminance"}, {"processor", "ProcessorCompo"}};
    sdktest::expectMemberRows(qix::findClass("VideoProjector"), projectorMembers, placed + 1);
    const sdktest::MemberRow lightMembers[] = {{"texture", "WeakPointer(Texture)"}};
    sdktest::expectMemberRows(qix::findClass("SurfaceLightShader"), lightMembers,
                              qix::findClass("LightShader")->getNumVariables());

    const sdktest::MemberAttributeRow memberAttributes[] = {
        {"StageElement", "placement", "default", "=> 'PositionOrientation3dPlacement void"},
        {"StageElement", "worldMatrix", "displayInParameters", "False"},
        {"StageElementWithSource", "source", "excludeFromPresets", "True"},
        {"StageElementWithSource", "source", "textWhenEmpty", "\"< Disconnected >\""},
        {"StageNode", "placement", "default", "=> 'PositionOrientationSize3dPlacement void"},
        {"RootStageNode", "placement", "visible", "False"},
        {"StageRenderingOptions", "renderingMode", "default", "\"simulation\""},
        {"StageRenderingOptions", "simulationMode", "default", nullptr},
        {"StageRenderingOptions", "maxIllumination", "default", "500.0"},
        {"StageRenderingOptions", "maxBrightness", "default", "5000.0"},
        {"Surface", "geometry", "geometryType", "\"triangles\""},
        {"Surface", "renderer", "default", "=> 'SurfaceNodeRenderer void"},
        {"Surface", "cutoffParameters", "advanced", "True"},
        {"Surface", "targetIlluminance", "default", "300.0"},
        {"Surface", "targetIlluminance", "advanced", "True"},
        {"SurfaceCutoffParameters", "enable", "default", "False"},
        {"SurfaceCutoffParameters", "exponent", "default", "2.0"},
        {"MappingStageElement", "mapping", "default", nullptr},
        {"MappingStageElement", "elements", "advanced", "True"},
        {"MappingStageElement", "exclude", "default", "True"},
        {"VideoProjector", "placement", "default",
         "=> 'PositionOrientation3dPlacement {orientation = {order = \"zxy\"}}"},
        {"VideoProjector", "processor", "excludeFromPresets", "True"},
        {"VideoProjector", "processor", "displayInElementTree", "True"},
        {"VideoProjectorFrustum", "displayAspectRatio", "default", "{p=1,q=1}"},
        {"VideoProjectorFrustum", "displayAspectRatio", "advanced", "True"},
        {"VideoProjectorFrustum", "throwRatio", "default", "2.0"},
        {"VideoProjectorFrustum", "focalDistance", "default", "10.0"},
        {"VideoProjectorFrustum", "autoFocalDistance", "default", "False"},
        {"VideoProjectorFrustum", "autoFocalDistance", "advanced", "True"},
        {"VideoProjectorFrustum", "clippingDistances", "default", "{begin=0.1, end=100.0}"},
        {"VideoProjectorLuminance", "intensity", "default", "5000.0"},
        {"VideoProjectorLuminance", "gamma", "default", "2.2"},
        {"VideoProjectorLuminance", "gamma", "advanced", "True"},
        {"VideoProjectorLuminance", "intensityMultiplier", "default", "1.0"},
        {"VideoProjectorLuminance", "contrast", "default", "{p=500,q=1}"}};
    sdktest::expectMemberAttributes(memberAttributes);
    const qix::State* rootDefault =
        qix::findClass("RootStageNode")->findVariableDeclaration("placement")->attributes.getState("default");
    ASSERT_NE(rootDefault, nullptr);
    EXPECT_EQ(rootDefault->getKind(), qix::State::Kind::WeakPointer);
    EXPECT_EQ(rootDefault->getWeakPointerUid(), 0u);

    const sdktest::ClassAttributeRow classAttributes[] = {
        {"StageElementWithSource", "mainValue", "\"source\""},
        {"StageNode", "extension", "\"stage\""},
        {"StageNode", "friendlyName", "\"Group\""},
        {"RootStageNode", "creatableInteractively", "False"},
        {"RootStageNode", "friendlyName", "\"Stage\""},
        {"PixelLocator", "shaderSourceCodeOrigin", "\"KavelSDK/Stage/PixelLocator.kglsl\""},
        {"Surface", "secondValue", "\"geometry\""},
        {"LedScreen", "nameForFriendlyNames", "\"Led\""},
        {"StageCamera", "friendlyName", "\"Camera\""},
        {"VideoProjectorFrustum", "creatableInteractively", "False"},
        {"SurfaceLightShader", "shaderSourceCodeOrigin", "\"KavelSDK/Stage/SurfaceLightShader.kglsl\""},
        {"Surface3dMappingFragmentColorShader", "shaderSourceCodeOrigin",
         "\"KavelSDK/Stage/Surface3dMappingFragmentColorShader.kglsl\""}};
    sdktest::expectClassAttributes(classAttributes);
    const juce::String locator = qix::findClass("PixelLocator")->getTextAttribute("shaderSourceCode");
    for (const char* part :
         {"interface PixelLocator", "vec3 compute3DPosition(vec2", "ivec2 getNearestPixel(vec2", "out vec2"})
        EXPECT_TRUE(locator.contains(part)) << part;

    EXPECT_EQ(sdktest::presetKeys("StageElement").joinIntoString(" "),
              "surface videoProjector sep1= planarLed tilesLed stripLed freeShapeLed sep2= camera mapping oculus "
              "sep3= group");
}

TEST_F(StageRegistry, EachConstructorBuildsWhatItsDeclarationSays)
{
    const qix::Ref<kavel::StageNode> node(static_cast<kavel::StageNode*>(qix::findClass("StageNode")->createObject()));
    ASSERT_NE(node->getPlacement(), nullptr);
    EXPECT_EQ(node->getPlacement()->getClass()->getName(), "PositionOrientationSize3dPlacement");
    EXPECT_TRUE(node->worldMatrix.isIdentity());
    EXPECT_EQ(node->elements.size(), 0);
    const qix::Ref<kavel::RootStageNode> root(
        static_cast<kavel::RootStageNode*>(qix::findClass("RootStageNode")->createObject()));
    EXPECT_EQ(root->getPlacement(), nullptr);
    EXPECT_FALSE(root->isVariableVisible(&root->placement));
    EXPECT_TRUE(node->isVariableVisible(&node->placement));
    EXPECT_TRUE(root->isProfiled());
    // Membership tests against the stage element accept the whole stage table.
    // A surface is made by name, an LED screen is of no kind by itself; new
    // cut-off parameters are off at 30 degrees and exponent 2.
    const qix::Ref<qix::Object> surface(qix::findClass("Surface")->createObject());
    EXPECT_NE(qix::Object::castTo<kavel::Surface>(surface.get()), nullptr);
    EXPECT_EQ(qix::findClass("LedScreen")->createObject(), nullptr);
    for (const bool byClass : {false, true})
    {
        const qix::Ref<kavel::SurfaceCutoffParameters> cutoff(
            byClass ? static_cast<kavel::SurfaceCutoffParameters*>(
                qix::findClass("SurfaceCutoffParameters")->createObject())
                    : new kavel::SurfaceCutoffParameters());
        EXPECT_FALSE(cutoff->enable.getValue());
        EXPECT_NEAR(cutoff->threshold.getValue(), 30.0 * M_PI / 180.0, 1e-12);
        EXPECT_EQ(cutoff->exponent.getValue(), 2.0);
    }
    // A new luminance: 5000 lm, gamma 2.2, no multiplier, a contrast of 500 to 1.
    const qix::Ref<kavel::VideoProjectorLuminance> luminance(
        static_cast<kavel::VideoProjectorLuminance*>(qix::findClass("VideoProjectorLuminance")->createObject()));
    EXPECT_EQ(luminance->intensity.getValue(), 5000.0);
    EXPECT_EQ(luminance->gamma.getValue(), 2.2);
    EXPECT_EQ(luminance->intensityMultiplier.getValue(), 1.0);
    EXPECT_EQ(luminance->contrast.p.getValue(), 500);
    EXPECT_EQ(luminance->contrast.q.getValue(), 1);
    // A projector's placement turns in the order zxy.
    const qix::Ref<kavel::VideoProjector> projector(
        static_cast<kavel::VideoProjector*>(qix::findClass("VideoProjector")->createObject()));
    const auto* placement = qix::Object::castTo<kavel::PositionOrientation3dPlacement>(projector->getPlacement());
    ASSERT_NE(placement, nullptr);
    EXPECT_EQ(placement->orientation.order.getValue(), kavel::EulerAnglesOrder::zxy);
    EXPECT_TRUE(projector->isTransactionUnit());
    EXPECT_TRUE(projector->optics.isTransactionUnit());
    for (const char* name : {"StageElementWithSource", "StageNode", "RootStageNode", "Surface", "LedScreen",
                             "StageCamera", "MappingStageElement", "VideoProjector"})
        EXPECT_TRUE(qix::findClass(name)->inheritsFrom(kavel::StageElement::getStaticClass())) << name;
}

TEST_F(StageRegistry, TheSdkAddsMathAfterLayerAndStageAndCalibrationAfterNode)
{
    qix::Library* sdk = library("KavelSDK");
    ASSERT_NE(sdk, nullptr);
    juce::StringArray names;
    for (int i = 0; i < sdk->getNumSubLibraries(); ++i)
        names.add(sdk->getSubLibrary(i)->getName());
    EXPECT_EQ(names.joinIntoString(" "), "Type Graphics Device File Engine Network Element Tool Animation Renderable "
                                         "VideoProcessor Project Layer Math Node Stage Calibration");
}

TEST_F(StageRegistry, TeardownGoesInReverseAndClearsTheAccessors)
{
    const juce::StringArray names = sdktest::recordDeinitialisation([] {
        qix::TopLevelLibrary::getInstance().releasePrototypes();
        qix::TopLevelLibrary::getInstance().removeSubLibrary("KavelSDK");
    });
    sdktest::expectDeinitialisedInReverse(names, stageRows);
    EXPECT_TRUE(names.contains("LogicalOperator"));
    EXPECT_EQ(kavel::StageElement::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::RootStageNode::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::StageRenderingMode::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::LogicalOperator::getStaticClass(), nullptr);
    // Put back for the fixture's teardown.
    qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createKavelSDKLibrary());
}
} // namespace KAVEL_TEST_UNIT
} // namespace

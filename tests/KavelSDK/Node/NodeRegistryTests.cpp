#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/Element/ElementTestSupport.h"
#include "KavelSDK/Element/VisitorTestSupport.h"
#include "KavelSDK/Node/NodeTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <KavelSDK/Node/Camera.h>
#include <KavelSDK/Node/DirectionalMapGenerator.h>
#include <KavelSDK/Node/Field.h>
#include <KavelSDK/Node/Frustum.h>
#include <KavelSDK/Node/KavelSDKNodeLibrary.h>
#include <KavelSDK/Node/Light.h>
#include <KavelSDK/Node/Mapping3d.h>
#include <KavelSDK/Node/Node.h>
#include <KavelSDK/Node/NodeGenerator.h>
#include <KavelSDK/Node/NodeModifier.h>
#include <KavelSDK/Node/NodeUser.h>
#include <KavelSDK/Node/PositionOrientation3dPlacement.h>
#include <KavelSDK/Node/PositionTargetRoll3dPlacement.h>
#include <KavelSDK/Node/SurfaceComponent.h>
#include <KavelSDK/Node/TargetOrientationDistance3dPlacement.h>
#include <KavelSDK/Node/VertexMask.h>
#include <KavelSDK/Renderable/GroupRenderable.h>
#include <KavelSDK/Renderable/Scene.h>

#include <qix/core/ClassRegistry.h>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <map>
#include <numbers>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
// A light of the plainest kind: it stands for no light shader.
class NodeRegistryTestLight : public kavel::Light
{
public:
    kavel::LightShader* getLightShader() override { return nullptr; }

    QIX_CLASS(NodeRegistryTestLight, Light)
};

class NodeRegistryTestClasses : public qix::Library
{
public:
    NodeRegistryTestClasses() { declare<NodeRegistryTestLight>(); }
    juce::String getName() const override { return "NodeRegistryTest"; }
};

// The element tests' rendering thread and local space; the node module is
// among the SDK's modules.
class NodeRegistry : public elementtest::ElementTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override { top.addSubLibrary(new NodeRegistryTestClasses()); }

    static qix::Library* nodeLibrary()
    {
        return qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDKTest/Node");
    }

    template <class T>
    static qix::Ref<T> makeByClass(const char* name)
    {
        qix::Class* c = qix::findClass(name);
        EXPECT_NE(c, nullptr) << name;
        return qix::Ref<T>(c != nullptr ? qix::Object::castTo<T>(c->createObject()) : nullptr);
    }

    static juce::String resolveError(const juce::String& text)
    {
        juce::String error;
        qix::ClassRegistry::getInstance().findClassWithError(text, error);
        return error;
    }
};

// The class object behind each row's static getter, in the rows' order.
std::vector<qix::Class*> nodeRegistryGetters()
{
    using namespace kavel;
    return {Placement3d::getStaticClass(),
            PositionOrientationSize3dPlacement::getStaticClass(),
            Placed3dElement::getStaticClass(),
            PositionTargetRoll3dPlacement::getStaticClass(),
            TargetOrientationDistance3dPlacement::getStaticClass(),
            PositionOrientation3dPlacement::getStaticClass(),
            LightShader::getStaticClass(),
            StandardLightShader::getStaticClass(),
            DefaultLightShader::getStaticClass(),
            LightShaderSelection::getStaticClass(),
            LightFragmentColorShader::getStaticClass(),
            Light::getStaticClass(),
            LightComponentParameters::getStaticClass(),
            LightSpecularParameters::getStaticClass(),
            StandardLight::getStaticClass(),
            GroupLightShader::getStaticClass(),
            ParticleAttributes::getStaticClass(),
            Field::getStaticClass(),
            PositionSampler::getStaticClass(),
            Mapping3d::getStaticClass(),
            UVMapping::getStaticClass(),
            ClippingDistanceInterval::getStaticClass(),
            Frustum::getStaticClass(),
            OrthographicFrustum::getStaticClass(),
            PerspectiveFrustum::getStaticClass(),
            FieldOfViewPerspectiveFrustum::getStaticClass(),
            Homogeneous2dVertexModifier::getStaticClass(),
            NodeUser::getStaticClass(),
            RendererDepthSettings::getStaticClass(),
            NodeRenderer::getStaticClass(),
            SurfaceState::getStaticClass(),
            SurfaceComponentShader::getStaticClass(),
            SurfaceComponent::getStaticClass(),
            LayerBasedSurfaceComponentShader::getStaticClass(),
            LayerBasedSurfaceComponent::getStaticClass(),
            DirectionalMapGenerator::getStaticClass(),
            ShaderDirectionalMapGenerator::getStaticClass(),
            DirectionalMapBasedSurfaceComponentShader::getStaticClass(),
            DirectionalMapBasedSurfaceComponent::getStaticClass(),
            Camera::getStaticClass(),
            AffineCamera::getStaticClass(),
            VertexMask::getStaticClass(),
            FullVertexMask::getStaticClass(),
            MultiplyVertexMask::getStaticClass(),
            CompositeVertexMask::getStaticClass(),
            NodeGenerator::getStaticClass(),
            ParametricNodeGenerator::getStaticClass(),
            OwnedNodeGenerator::getStaticClass(),
            PlaneNodeGenerator::getStaticClass(),
            NodeModifier::getStaticClass(),
            ApplyMaskVertexModifier::getStaticClass(),
            VertexNodeModifier::getStaticClass(),
            ShaderVertexNodeModifier::getStaticClass(),
            TextureBasedVertexModifier::getStaticClass(),
            LayerBasedVertexNodeModifier::getStaticClass(),
            Node::getStaticClass()};
}

TEST_F(NodeRegistry, ListsItsClassesInOrderWithAGeneratorForEachFamilyAndEveryBaseChainResolves)
{
    qix::Library* library = nodeLibrary();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->getName(), "Node");
    sdktest::expectCatalogueRows(*library, nodetest::nodeRows);

    juce::StringArray families;
    for (const nodetest::Family& family : nodetest::nodeFamilies)
        families.add(family.name);
    EXPECT_EQ(library->getClassGeneratorNames(), families);

    const std::vector<qix::Class*> getters = nodeRegistryGetters();
    ASSERT_EQ(getters.size(), std::size(nodetest::nodeRows));
    const qix::Class* object = qix::Object::getStaticClass();
    for (size_t i = 0; i < getters.size(); ++i)
    {
        const char* name = nodetest::nodeRows[i].name;
        EXPECT_EQ(getters[i], qix::findClass(name)) << name;
        ASSERT_NE(getters[i], nullptr) << name;
        EXPECT_EQ(getters[i]->getVersion(), juce::String(name) == "PlaneNodeGenerator" ? 1 : 0) << name;
        EXPECT_TRUE(getters[i]->inheritsFrom(object)) << name << ": its base chain ends short of Object";
    }
    declarationtest::expectEveryClassMatchesItsDeclaration(*library, nodetest::neverEqualNodeClasses, {},
                                                           nodetest::classMadeNodeClasses);
}

using NodeRegistryLife = sdktest::SdkTest;

// Taken down from Node to Placement3d; each family's generated classes go
// with its generator, and every getter answers none afterwards.
TEST_F(NodeRegistryLife, IsTakenDownInReverseAndItsGettersAnswerNone)
{
    ASSERT_NE(qix::findClass("ParametricNodeGenerator(PlaneGeometry)"), nullptr);
    ASSERT_NE(qix::findClass("SurfaceComponent(SurfaceState)"), nullptr);
    auto& top = qix::TopLevelLibrary::getInstance();
    const juce::StringArray order = sdktest::recordDeinitialisation([&top] {
        top.releasePrototypes();
        top.removeSubLibrary("KavelSDKTest");
    });
    sdktest::expectDeinitialisedInReverse(order, nodetest::nodeRows);
    for (const sdktest::CatalogueRow& row : nodetest::nodeRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
    for (qix::Class* c : nodeRegistryGetters())
        EXPECT_EQ(c, nullptr);
    for (const nodetest::Family& family : nodetest::nodeFamilies)
        EXPECT_EQ(qix::findClass(juce::String(family.name) + "(SurfaceState)"), nullptr) << family.name;
    EXPECT_EQ(kavel::LightShader::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::VertexMask::getStaticClass(), nullptr);
    top.addSubLibrary(new sdktest::SdkModules());
}

TEST_F(NodeRegistry, EachFamilyMakesOneConcreteClassPerArgumentWithTheArgumentAsItsAttribute)
{
    for (const nodetest::Family& family : nodetest::nodeFamilies)
    {
        SCOPED_TRACE(family.name);
        qix::Class* plain = qix::findClass(family.name);
        ASSERT_NE(plain, nullptr);
        EXPECT_TRUE(plain->isAbstract());
        EXPECT_EQ(qix::Ref<qix::Object>(plain->createObject()).get(), nullptr);

        const juce::String expression = juce::String(family.name) + "(SurfaceState)";
        qix::Class* generated = qix::findClass(expression);
        ASSERT_NE(generated, nullptr);
        EXPECT_EQ(qix::findClass(expression), generated) << "made once and kept";
        EXPECT_NE(generated, plain);
        EXPECT_FALSE(generated->isAbstract());
        EXPECT_EQ(generated->getVersion(), 0);
        EXPECT_EQ(generated->getBaseClass(), plain);
        EXPECT_EQ(generated->getClassAttribute(family.parameter), qix::findClass("SurfaceState"));
        EXPECT_EQ(generated->getNumVariables(), plain->getNumVariables()) << "no variables of its own";
        const qix::Ref<qix::Object> made(generated->createObject());
        ASSERT_NE(made.get(), nullptr);
        EXPECT_EQ(made->getClass(), generated);
        EXPECT_TRUE(made->getClass()->inheritsFrom(plain));

        // By name: the parameter's own name is taken, any other refused.
        const juce::String named = juce::String(family.name) + "({" + family.parameter + " = SurfaceState})";
        qix::Class* byName = qix::findClass(named);
        ASSERT_NE(byName, nullptr);
        EXPECT_EQ(byName->getClassAttribute(family.parameter), qix::findClass("SurfaceState"));
        const juce::String wrongName = juce::String(family.name) + "({texture = SurfaceState})";
        EXPECT_EQ(qix::findClass(wrongName), nullptr);
        EXPECT_EQ(resolveError(wrongName), "Could not find parameter texture");
        EXPECT_EQ(qix::findClass(juce::String(family.name) + "(NoSuchNodeRegistryClass)"), nullptr);
    }
}

TEST_F(NodeRegistry, APlaneGeneratorIsTheParametricGeneratorOfAPlaneAtVersionOne)
{
    qix::Class* parametric = qix::findClass("ParametricNodeGenerator(PlaneGeometry)");
    ASSERT_NE(parametric, nullptr);
    EXPECT_EQ(parametric->getBaseClass(), qix::findClass("ParametricNodeGenerator"));
    EXPECT_EQ(parametric->getClassAttribute("geometry"), qix::findClass("PlaneGeometry"));
    const qix::Ref<qix::Object> generator(parametric->createObject());
    EXPECT_NE(qix::Object::castTo<kavel::ParametricNodeGenerator>(generator.get()), nullptr);

    qix::Class* plane = qix::findClass("PlaneNodeGenerator");
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->getBaseClass(), parametric);
    EXPECT_EQ(plane->getClassAttribute("geometry"), qix::findClass("PlaneGeometry"));
    EXPECT_EQ(plane->getVersion(), 1);
    EXPECT_EQ(plane->getDescription("us-en"), "Generates a simple mesh plane.");
    for (const char* other : {"fr-fr", "", "US-EN"})
        EXPECT_EQ(plane->getDescription(other), "") << other;
    EXPECT_EQ(qix::findClass("ParametricNodeGenerator")->getDescription("us-en"), "");
}

TEST_F(NodeRegistry, TheDeclaredClassesDeclareTheirMembersInOrderAfterTheirBasesOnes)
{
    struct MemberCase
    {
        const char* className;
        std::vector<sdktest::MemberRow> rows;
    };
    const MemberCase cases[] = {
        {"Node",
         {{"generator", "OwnedPointer(NodeGenerator)"},
          {"placement", "OwnedPointer(Placement3d)"},
          {"users", "OwnedVector(NodeUser)"}}},
        {"NodeUser", {}},
        {"NodeGenerator", {{"modifiers", "OwnedVector(NodeModifier)"}, {"placement", "OwnedPointer(Placement3d)"}}},
        {"Light",
         {{"placement", "OwnedPointer(Placement3d)"},
          {"intensity", "Percentage"},
          {"restrictedToCurrentGroup", "Boolean"}}},
        {"RendererDepthSettings", {{"test", "Boolean"}, {"write", "Boolean"}, {"alphaThreshold", "Percentage"}}},
        {"Camera", {{"numComposReferencingThisAsCurrentCamera", "PositiveInteger", true}}},
        {"AffineCamera", {{"frustum", "OwnedPointer(Frustum)"}}},
        {"ClippingDistanceInterval", {{"automatic", "Boolean"}}},
        {"Frustum", {{"clippingDistances", "ClippingDistanceInterval"}, {"projectionMatrix", "Matrix4d", true}}},
        {"PerspectiveFrustum", {{"shift", "Canvas2dPosition"}, {"rotation", "Angle"}}},
        {"FieldOfViewPerspectiveFrustum",
         {{"horizontal", "PositiveAngle"},
          {"vertical", "PositiveAngle"},
          {"linked", "Boolean"},
          {"ratio", "Rational"}}},
        {"OrthographicFrustum", {{"size", "Size2d(PositiveMeters)"}}},
        {"VertexMask", {{"blendingMode", "MaskBlendingMode"}, {"opacity", "Percentage"}, {"inverse", "Boolean"}}},
        {"FullVertexMask", {}},
        {"MultiplyVertexMask", {{"first", "WeakPointer(VertexMask)"}, {"second", "WeakPointer(VertexMask)"}}},
        {"CompositeVertexMask", {{"masks", "Selection(VertexMask)"}}},
        {"NodeModifier", {{"intensity", "Percentage"}, {"masks", "OwnedVector(VertexMask)"}}},
        {"VertexNodeModifier", {}},
        {"ShaderVertexNodeModifier", {}},
        {"ApplyMaskVertexModifier",
         {{"modifier", "WeakPointer(VertexModifier)"},
          {"mask", "WeakPointer(VertexMask)"},
          {"normalsSmoothing", "Percentage"}}},
        {"TextureBasedVertexModifier",
         {{"horizontal", "WeakPointer(VertexMask)"},
          {"vertical", "WeakPointer(VertexMask)"},
          {"texture", "WeakPointer(Texture)"}}},
        {"LayerBasedVertexNodeModifier",
         {{"horizontal", "OwnedPointer(VertexMask)"},
          {"vertical", "OwnedPointer(VertexMask)"},
          {"map", "OwnedPointer(LayerGenerator)"}}},
        {"Homogeneous2dVertexModifier", {{"windowMatrix", "Matrix3d"}}},
        {"ParticleAttributes", {}},
        {"PositionSampler", {}},
        {"Field", {{"intensity", "Percentage"}, {"masks", "OwnedVector(VertexMask)"}}},
        {"DirectionalMapGenerator", {{"orientation", "EulerAngles"}}},
        {"ShaderDirectionalMapGenerator", {}},
    };
    for (const MemberCase& c : cases)
    {
        SCOPED_TRACE(c.className);
        qix::Class* classObject = qix::findClass(c.className);
        ASSERT_NE(classObject, nullptr);
        ASSERT_NE(classObject->getBaseClass(), nullptr);
        sdktest::expectMemberRows(classObject, c.rows, classObject->getBaseClass()->getNumVariables());
    }
    // The interval's own four sides are metres.
    qix::Class* clipping = qix::findClass("ClippingDistanceInterval");
    ASSERT_EQ(clipping->getNumVariables(), 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(clipping->getVariableDeclaration(i)->declaredClass->getName(), "Meters") << i;
}

TEST_F(NodeRegistry, DeclarationAttributesAndDefaultsAreThoseOfTheTables)
{
    const sdktest::MemberAttributeRow cases[] = {
        // The placement each kind of placed element starts with.
        {"Placed3dElement", "placement", "default", "=> 'PositionOrientationSize3dPlacement void"},
        {"Camera", "placement", "default", "=> 'PositionOrientation3dPlacement void"},
        {"AffineCamera", "placement", "default",
         "=> 'TargetOrientationDistance3dPlacement {orientation = void, distance = 3.5}"},
        {"AffineCamera", "frustum", "default", "=> 'FieldOfViewPerspectiveFrustum void"},
        {"Camera", "numComposReferencingThisAsCurrentCamera", "default", nullptr},
        {"Frustum", "clippingDistances", "default", nullptr},
        {"PerspectiveFrustum", "clippingDistances", "default", "{begin=0.1, end=100.0}"},
        {"FieldOfViewPerspectiveFrustum", "clippingDistances", "default", "{begin=0.1, end=100.0}"},
        {"OrthographicFrustum", "clippingDistances", "default", "{begin=-100.0, end=100.0}"},
        {"Frustum", "projectionMatrix", "default", nullptr},
        {"Frustum", "projectionMatrix", "internal", "True"},
        {"Frustum", "projectionMatrix", "dynamic", "True"},
        {"FieldOfViewPerspectiveFrustum", "linked", "default", nullptr},
        {"FieldOfViewPerspectiveFrustum", "linked", "advanced", "True"},
        {"FieldOfViewPerspectiveFrustum", "ratio", "default", "{p=1,q=1}"},
        {"FieldOfViewPerspectiveFrustum", "ratio", "advanced", "True"},
        {"FieldOfViewPerspectiveFrustum", "horizontal", "advanced", nullptr},
        {"OrthographicFrustum", "size", "default", "{width = 10.0, height = 10.0}"},
        {"ClippingDistanceInterval", "automatic", "default", "True"},
        {"Node", "generator", "default", nullptr},
        {"Node", "placement", "default", "=> 'PositionOrientation3dPlacement void"},
        {"NodeGenerator", "modifiers", "showAtBottom", "True"},
        {"NodeGenerator", "placement", "default", nullptr},
        {"Light", "placement", "default", "=> 'PositionOrientation3dPlacement void"},
        {"Light", "intensity", "default", "1.0"},
        {"Light", "intensity", "advanced", "True"},
        {"Light", "intensity", "excludeFromPresets", "True"},
        {"Light", "intensity", "oftenAnimated", "True"},
        {"Light", "restrictedToCurrentGroup", "default", "False"},
        {"Light", "restrictedToCurrentGroup", "advanced", "True"},
        {"RendererDepthSettings", "test", "default", "True"},
        {"RendererDepthSettings", "write", "default", "True"},
        {"RendererDepthSettings", "alphaThreshold", "default", "0.01"},
        {"RendererDepthSettings", "alphaThreshold", "advanced", "True"},
        {"RendererDepthSettings", "test", "advanced", nullptr},
        {"VertexMask", "blendingMode", "advanced", "True"},
        {"VertexMask", "opacity", "default", "1.0"},
        {"VertexMask", "opacity", "oftenAnimated", "True"},
        {"VertexMask", "opacity", "dynamic", nullptr},
        {"VertexMask", "inverse", "default", "False"},
        {"CompositeVertexMask", "opacity", "dynamic", "True"},
        {"MultiplyVertexMask", "opacity", "dynamic", nullptr},
        {"NodeModifier", "intensity", "default", "1.0"},
        {"NodeModifier", "intensity", "oftenAnimated", "True"},
        {"NodeModifier", "masks", "showAtBottom", nullptr},
        {"ApplyMaskVertexModifier", "normalsSmoothing", "default", "0.5"},
        {"LayerBasedVertexNodeModifier", "horizontal", "default",
         "=> 'TextureCoordinateVertexMask {coordinate=\"horizontal\"}"},
        {"LayerBasedVertexNodeModifier", "vertical", "default",
         "=> 'TextureCoordinateVertexMask {coordinate=\"vertical\"}"},
        {"LayerBasedVertexNodeModifier", "map", "default",
         "=> 'UniformLayerGenerator {color = {red = 1.0, green = 1.0, blue = 1.0, alpha = 1.0}}"},
        {"LayerBasedVertexNodeModifier", "map", "displayInElementTree", "True"},
        {"LayerBasedVertexNodeModifier", "horizontal", "displayInElementTree", nullptr},
        {"Field", "intensity", "default", "1.0"},
        {"Field", "intensity", "oftenAnimated", "True"},
        {"Field", "masks", "default", nullptr},
        {"DirectionalMapGenerator", "orientation", "default", nullptr},
    };
    sdktest::expectMemberAttributes(cases);
    const kavel::ApplyMaskVertexModifier apply;
    EXPECT_DOUBLE_EQ(apply.normalsSmoothing.getValue(), 0.5);

    // Sixty degrees both ways: the declared literal is pi/3 to 32 digits, the
    // constructor starts from the double 1.0471975511965976.
    for (const char* member : {"horizontal", "vertical"})
    {
        const qix::VariableSignature* angle =
            qix::findClass("FieldOfViewPerspectiveFrustum")->findVariableDeclaration(member);
        ASSERT_NE(angle->attributes.getState("default"), nullptr) << member;
        EXPECT_NEAR(angle->attributes.getState("default")->getReal(), std::numbers::pi / 3.0, 1e-15) << member;
    }
    const kavel::FieldOfViewPerspectiveFrustum constructed;
    EXPECT_EQ(constructed.horizontal.getValue(), 1.0471975511965976);
    EXPECT_EQ(constructed.vertical.getValue(), 1.0471975511965976);
}

TEST_F(NodeRegistry, ClassAttributesAreTheTablesAndFrustumsInheritTheMappingsName)
{
    const sdktest::ClassAttributeRow cases[] = {
        {"Node", "friendlyName", "\"3D Layer\""},
        {"Node", "mainValue", "\"generator\""},
        {"Node", "mainParameterObject", "\"generator\""},
        {"Node", "canHavePresets", "False"},
        {"Node", "extension", "\"layer\""},
        {"NodeUser", "extension", "\"3dr\""},
        {"NodeRenderer", "extension", "\"3dr\""},
        {"NodeGenerator", "friendlyName", "\"3D Generator\""},
        {"NodeGenerator", "extension", "\"3dg\""},
        {"PlaneNodeGenerator", "extension", "\"3dg\""},
        {"Light", "keepNameInFriendlyNames", "True"},
        {"Light", "mainValue", "\"intensity\""},
        {"Light", "extension", "\"light\""},
        {"StandardLight", "extension", "\"light\""},
        {"AffineCamera", "friendlyName", "\"Camera\""},
        {"Camera", "friendlyName", nullptr},
        {"FieldOfViewPerspectiveFrustum", "friendlyName", "\"Perspective\""},
        {"OrthographicFrustum", "friendlyName", "\"Orthographic\""},
        {"Mapping3d", "nameForFriendlyNames", "\"3dMapping\""},
        {"UVMapping", "nameForFriendlyNames", "\"3dMapping\""},
        {"Frustum", "nameForFriendlyNames", "\"3dMapping\""},
        {"FieldOfViewPerspectiveFrustum", "nameForFriendlyNames", "\"3dMapping\""},
        {"OrthographicFrustum", "nameForFriendlyNames", "\"3dMapping\""},
        {"ClippingDistanceInterval", "real", "Meters"},
        {"VertexMask", "friendlyName", "\"3D Mask\""},
        {"VertexMask", "mainValue", "\"opacity\""},
        {"VertexMask", "secondValue", "\"blendingMode\""},
        {"VertexMask", "shaderSourceCodeOrigin", "\"KavelSDK/Node/VertexMask.kglsl\""},
        {"FullVertexMask", "shaderSourceCodeOrigin", "\"KavelSDK/Node/FullVertexMask.kglsl\""},
        {"MultiplyVertexMask", "shaderSourceCodeOrigin", "\"KavelSDK/Node/MultiplyVertexMask.kglsl\""},
        {"MultiplyVertexMask", "creatableInteractively", "False"},
        {"CompositeVertexMask", "shaderSourceCodeOrigin", "\"KavelSDK/Node/CompositeVertexMask.kglsl\""},
        {"CompositeVertexMask", "creatableInteractively", "False"},
        {"FullVertexMask", "creatableInteractively", nullptr},
        {"NodeModifier", "friendlyName", "\"3D Modifier\""},
        {"NodeModifier", "mainValue", "\"intensity\""},
        {"NodeModifier", "extension", "\"3dm\""},
        {"ApplyMaskVertexModifier", "shaderSourceCodeOrigin", "\"KavelSDK/Node/ApplyMaskVertexModifier.kglsl\""},
        // No source of its own: its subclasses bring theirs.
        {"TextureBasedVertexModifier", "shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Geometry/VertexModifier.kglsl\""},
        {"ParticleAttributes", "shaderSourceCodeOrigin", "\"KavelSDK/Node/ParticleAttributes.kglsl\""},
        {"PositionSampler", "shaderSourceCodeOrigin", "\"KavelSDK/Node/PositionSampler.kglsl\""},
        {"Field", "shaderSourceCodeOrigin", "\"KavelSDK/Node/Field.kglsl\""},
        {"Field", "extension", "\"3df\""},
        {"Field", "mainValue", "\"intensity\""},
    };
    sdktest::expectClassAttributes(cases);
    EXPECT_EQ(qix::findClass("AffineCamera")->getFriendlyName(), "Camera");
    EXPECT_EQ(qix::findClass("FieldOfViewPerspectiveFrustum")->getFriendlyName(), "Perspective");
    EXPECT_EQ(qix::findClass("OrthographicFrustum")->getFriendlyName(), "Orthographic");
}

TEST_F(NodeRegistry, MaskPresetsListThePlugInMasksInGroups)
{
    const juce::StringArray keys = sdktest::presetKeys("VertexMask");
    EXPECT_EQ(keys.size(), 26);
    EXPECT_EQ(keys.joinIntoString(" "),
              "random linear sphere cylinder box = depth normal fresnel = noise2d noise3d = color = "
              "horizontalTextureCoordinate verticalTextureCoordinate angleTextureCoordinate "
              "radiusTextureCoordinate = age group velocity = function layer");
    EXPECT_EQ(sdktest::presetKeys("FullVertexMask"), keys) << "masks inherit the presets";
    const qix::StatePtr presets = qix::findClass("VertexMask")->getAttribute("presets");
    ASSERT_NE(presets, nullptr);
    qix::ExecutionContext context;
    const qix::StatePtr expectedNoise =
        qix::State::parse(context, "'LayerVertexMask {generator = => 'NoiseLayerGenerator void}", "noise");
    ASSERT_NE(expectedNoise, nullptr);
    EXPECT_EQ(presets->getVariableState(10).toText(), expectedNoise->toText());
    const qix::StatePtr expectedAngle =
        qix::State::parse(context, "'TextureCoordinateVertexMask {coordinate=\"angle\"}", "angle");
    ASSERT_NE(expectedAngle, nullptr);
    EXPECT_EQ(presets->getVariableState(17).toText(), expectedAngle->toText());
}

TEST_F(NodeRegistry, CamerasAndFrustumsMadeByTheirClassesStartFromTheirOwnDefaults)
{
    const auto camera = makeByClass<kavel::AffineCamera>("AffineCamera");
    ASSERT_NE(camera.get(), nullptr);
    const auto* orbit = qix::Object::castTo<kavel::TargetOrientationDistance3dPlacement>(camera->placement.get());
    ASSERT_NE(orbit, nullptr);
    EXPECT_EQ(orbit->getClass()->getName(), "TargetOrientationDistance3dPlacement");
    EXPECT_EQ(orbit->distance.getValue(), 3.5);
    EXPECT_TRUE(orbit->orientation.equals(kavel::EulerAngles()));
    EXPECT_EQ(camera->numComposReferencingThisAsCurrentCamera.getValue(), 0);

    const auto* perspective = qix::Object::castTo<kavel::FieldOfViewPerspectiveFrustum>(camera->frustum.get());
    ASSERT_NE(perspective, nullptr);
    EXPECT_EQ(perspective->getClass()->getName(), "FieldOfViewPerspectiveFrustum");
    EXPECT_DOUBLE_EQ(perspective->horizontal.getValue(), std::numbers::pi / 3.0);
    EXPECT_DOUBLE_EQ(perspective->vertical.getValue(), std::numbers::pi / 3.0);
    EXPECT_EQ(perspective->ratio.p.getValue(), 1);
    EXPECT_EQ(perspective->ratio.q.getValue(), 1);
    EXPECT_FALSE(perspective->linked.getValue());
    EXPECT_TRUE(perspective->clippingDistances.automatic.getValue());
    EXPECT_DOUBLE_EQ(perspective->clippingDistances.getBeginValue(), 0.1);
    EXPECT_DOUBLE_EQ(perspective->clippingDistances.getEndValue(), 100.0);
    EXPECT_EQ(perspective->clippingDistances.getClass()->getName(), "ClippingDistanceInterval");
    EXPECT_TRUE(perspective->projectionMatrix.equals(graphics::Matrix4d(glm::mat4(1.0f))));

    const auto orthographic = makeByClass<kavel::OrthographicFrustum>("OrthographicFrustum");
    ASSERT_NE(orthographic.get(), nullptr);
    EXPECT_DOUBLE_EQ(orthographic->clippingDistances.getBeginValue(), -100.0);
    EXPECT_DOUBLE_EQ(orthographic->clippingDistances.getEndValue(), 100.0);
    EXPECT_DOUBLE_EQ(orthographic->size.getWidthValue(), 10.0);
    EXPECT_DOUBLE_EQ(orthographic->size.getHeightValue(), 10.0);

    // The second constructor takes what it is given.
    auto* placement = new kavel::PositionOrientation3dPlacement();
    auto* frustum = new kavel::OrthographicFrustum();
    const qix::Ref<kavel::AffineCamera> given(new kavel::AffineCamera(placement, frustum));
    EXPECT_EQ(given->placement.get(), placement);
    EXPECT_EQ(given->frustum.get(), frustum);
}

TEST_F(NodeRegistry, ReadOnlyMembersRefuseTheUsersEdits)
{
    for (const auto& [className, member] : {std::pair{"AffineCamera", "numComposReferencingThisAsCurrentCamera"},
                                            std::pair{"FieldOfViewPerspectiveFrustum", "projectionMatrix"},
                                            std::pair{"OrthographicFrustum", "projectionMatrix"}})
    {
        const qix::VariableSignature* declaration = qix::findClass(className)->findVariableDeclaration(member);
        ASSERT_NE(declaration, nullptr) << className << "::" << member;
        EXPECT_TRUE(declaration->readOnly) << className << "::" << member;
    }
    for (const char* member : {"clippingDistances", "shift", "rotation", "horizontal", "vertical", "linked", "ratio"})
        EXPECT_FALSE(qix::findClass("FieldOfViewPerspectiveFrustum")->findVariableDeclaration(member)->readOnly)
            << member;
}

TEST_F(NodeRegistry, NodesGeneratorsLightsAndDepthSettingsMadeByTheirClassesStartFromTheirDefaults)
{
    const auto node = makeByClass<kavel::Node>("Node");
    ASSERT_NE(node.get(), nullptr);
    ASSERT_NE(node->placement.get(), nullptr);
    EXPECT_EQ(node->placement.get()->getClass()->getName(), "PositionOrientation3dPlacement");
    EXPECT_EQ(node->generator.get(), nullptr);
    EXPECT_EQ(node->users.size(), 0);

    const auto generator = makeByClass<kavel::NodeGenerator>("ParametricNodeGenerator(PlaneGeometry)");
    ASSERT_NE(generator.get(), nullptr);
    EXPECT_EQ(generator->placement.get(), nullptr);
    EXPECT_EQ(generator->modifiers.size(), 0);

    const auto light = makeByClass<kavel::Light>("NodeRegistryTestLight");
    ASSERT_NE(light.get(), nullptr);
    ASSERT_NE(light->placement.get(), nullptr);
    EXPECT_EQ(light->placement.get()->getClass()->getName(), "PositionOrientation3dPlacement");
    EXPECT_EQ(light->intensity.getValue(), 1.0);
    EXPECT_FALSE(light->restrictedToCurrentGroup.getValue());
    EXPECT_EQ(light->getEmittedTexture(), nullptr);
    EXPECT_EQ(light->getLightShader(), nullptr);

    const auto depth = makeByClass<kavel::RendererDepthSettings>("RendererDepthSettings");
    ASSERT_NE(depth.get(), nullptr);
    EXPECT_TRUE(depth->test.getValue());
    EXPECT_TRUE(depth->write.getValue());
    EXPECT_DOUBLE_EQ(depth->alphaThreshold.getValue(), 0.01);
}

// --- visitors over the real classes ---------------------------------------------------------------

void labelNodeRegistryElement(kavel::Element& element, const char* label)
{
    element.label.setValue(label, false);
}

kavel::Tool* makeNodeRegistryTool(const char* label)
{
    auto* tool = sdktest::makeParameterTool();
    labelNodeRegistryElement(*tool, label);
    return tool;
}

TEST_F(NodeRegistry, EachNodeClassSelectsTheVisitOperationOfItsCategory)
{
    struct AcceptCase
    {
        const char* className;
        const char* operation;
    };
    const AcceptCase cases[] = {
        {"NodeRegistryTestLight", "visitLight"},
        {"ShaderDirectionalMapGenerator(SurfaceState)", "visitDirectionalMapGenerator"},
        {"AffineCamera", "visitCamera"},
        {"Node", "visitNode"},
        {"SurfaceComponent(SurfaceState)", "visitSurfaceComponent"},
        {"LayerBasedSurfaceComponent(SurfaceState)", "visitSurfaceComponent"},
        {"DirectionalMapBasedSurfaceComponent(SurfaceState)", "visitSurfaceComponent"},
        {"FullVertexMask", "visitVertexMask"},
        {"CompositeVertexMask", "visitVertexMask"},
        {"ShaderVertexNodeModifier(SurfaceState)", "visitNodeModifier"},
        {"LayerBasedVertexNodeModifier(SurfaceState)", "visitNodeModifier"},
        {"ParametricNodeGenerator(PlaneGeometry)", "visitNodeGenerator"},
        {"PlaneNodeGenerator", "visitNodeGenerator"},
        {"OwnedNodeGenerator", "visitNodeGenerator"},
        {"UVMapping", "visitElement"},
        {"OrthographicFrustum", "visitElement"},
    };
    for (const AcceptCase& c : cases)
    {
        SCOPED_TRACE(c.className);
        const auto element = makeByClass<kavel::Element>(c.className);
        ASSERT_NE(element.get(), nullptr);
        labelNodeRegistryElement(*element, "it");
        visittest::RecordingVisitor<kavel::DefaultElementVisitor> visitor;
        visitor.inactiveToo = true;
        element->accept(visitor);
        ASSERT_FALSE(visitor.visits.empty());
        EXPECT_EQ(visitor.visits.front(), juce::String(c.operation) + " it");
    }
}

TEST_F(NodeRegistry, ACamerasChildrenOtherThanItsToolsAreNeverVisitedAndALightTakesTheGenericTraversal)
{
    auto* camera = new kavel::AffineCamera();
    labelNodeRegistryElement(*camera, "camera");
    labelNodeRegistryElement(*camera->placement.get(), "cameraPlacement");
    labelNodeRegistryElement(*camera->frustum.get(), "frustum");
    camera->tools.append(makeNodeRegistryTool("cameraTool"), false);
    ASSERT_TRUE(task->space.setRootElement(camera, nullptr, true));
    for (bool inactiveToo : {false, true})
    {
        visittest::RecordingVisitor<kavel::DefaultElementVisitor> visitor;
        visitor.inactiveToo = inactiveToo;
        camera->accept(visitor);
        EXPECT_EQ(visitor.labels(), (std::vector<juce::String>{"camera", "cameraTool"})) << inactiveToo;
    }
    task->space.clearRootElement();

    auto* light = new NodeRegistryTestLight();
    labelNodeRegistryElement(*light, "light");
    labelNodeRegistryElement(*light->placement.get(), "lightPlacement");
    light->tools.append(makeNodeRegistryTool("lightTool"), false);
    ASSERT_TRUE(task->space.setRootElement(light, nullptr, true));
    visittest::RecordingVisitor<kavel::DefaultElementVisitor> visitor;
    light->accept(visitor);
    ASSERT_FALSE(visitor.visits.empty());
    EXPECT_EQ(visitor.visits.front(), "visitLight light");
    const std::vector<juce::String> labels = visitor.labels();
    EXPECT_NE(std::find(labels.begin(), labels.end(), "lightPlacement"), labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "lightTool"), labels.end());
}

// Records the matrix on top of the stack when each generator and each tool is reached.
class NodeRegistryPlacementProbe : public kavel::PlacementAwareElementVisitor
{
public:
    using PlacementAwareElementVisitor::PlacementAwareElementVisitor;

    std::vector<juce::String> order;
    std::map<juce::String, glm::mat4> tops;

    void visitElement(kavel::Element& element) override
    {
        record(element);
        PlacementAwareElementVisitor::visitElement(element);
    }
    void visitNodeGenerator(kavel::Element& element) override
    {
        record(element);
        PlacementAwareElementVisitor::visitNodeGenerator(element);
    }

private:
    void record(kavel::Element& element)
    {
        order.push_back(element.label.getValue());
        tops[element.label.getValue()] = getCurrentMatrix();
    }
};

void expectNodeRegistryMatrix(const glm::mat4& actual, const glm::mat4& expected, const char* what)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(actual[c][r], expected[c][r], 1e-5f) << what << " [" << c << "][" << r << "]";
}

TEST_F(NodeRegistry, ANodeInAGroupInASceneSeesBothPlacementsAndItsToolsComeAfterItsGeneratorOnlyWhenPlaced)
{
    auto* scene = new kavel::Scene();
    labelNodeRegistryElement(*scene, "scene");
    auto* group = new kavel::Group3d();
    labelNodeRegistryElement(*group, "group");
    auto* groupPlacement = new kavel::PositionOrientation3dPlacement();
    groupPlacement->position.setValues(1.0, 2.0, 3.0);
    group->placement.set(groupPlacement, false);
    scene->renderables.append(group, false);

    auto* node = new kavel::Node();
    labelNodeRegistryElement(*node, "node");
    auto* nodePlacement = qix::Object::castTo<kavel::PositionOrientation3dPlacement>(node->placement.get());
    ASSERT_NE(nodePlacement, nullptr);
    nodePlacement->position.setValues(0.0, 0.0, -5.0);
    nodePlacement->orientation.y.setValue(std::numbers::pi / 2.0, false);
    node->tools.append(makeNodeRegistryTool("nodeTool"), false);
    auto* generator = new kavel::OwnedNodeGenerator();
    labelNodeRegistryElement(*generator, "generator");
    node->generator.set(generator, false);
    group->renderables.append(node, false);
    ASSERT_TRUE(task->space.setRootElement(scene, nullptr, true));

    visittest::RecordingVisitor<kavel::DefaultElementVisitor> plain;
    node->accept(plain);
    const std::vector<juce::String> plainOrder = plain.labels();
    const auto plainTool = std::find(plainOrder.begin(), plainOrder.end(), "nodeTool");
    const auto plainGenerator = std::find(plainOrder.begin(), plainOrder.end(), "generator");
    ASSERT_NE(plainTool, plainOrder.end());
    ASSERT_NE(plainGenerator, plainOrder.end());
    EXPECT_LT(plainTool, plainGenerator) << "the default visitor enters the tools first";

    const glm::mat4 bottom = glm::scale(glm::mat4(1.0f), glm::vec3(2.0f));
    NodeRegistryPlacementProbe probe(bottom);
    scene->accept(probe);
    const auto placedTool = std::find(probe.order.begin(), probe.order.end(), "nodeTool");
    const auto placedGenerator = std::find(probe.order.begin(), probe.order.end(), "generator");
    ASSERT_NE(placedTool, probe.order.end());
    ASSERT_NE(placedGenerator, probe.order.end());
    EXPECT_GT(placedTool, placedGenerator) << "the placement-aware visitor enters the generator first";
    const glm::mat4 expected =
        bottom * glm::translate(glm::mat4(1.0f), {1.0f, 2.0f, 3.0f}) * nodePlacement->getMatrix();
    expectNodeRegistryMatrix(probe.tops["generator"], expected, "generator");
    expectNodeRegistryMatrix(probe.tops["nodeTool"], expected, "node tool");
    EXPECT_EQ(probe.getStackDepth(), 1u);
    expectNodeRegistryMatrix(probe.getCurrentMatrix(), bottom, "after the walk");
}
} // namespace KAVEL_TEST_UNIT
} // namespace

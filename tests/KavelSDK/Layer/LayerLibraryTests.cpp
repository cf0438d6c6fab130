#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/SdkTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <KavelSDK/Layer/BorderParameters.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/FragmentModifier.h>
#include <KavelSDK/Layer/FullMaskTexture.h>
#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Layer/LayerModifier.h>
#include <KavelSDK/Layer/LayerRenderer.h>
#include <KavelSDK/Layer/Mask.h>
#include <KavelSDK/Layer/NormalizeMaskTexture.h>
#include <KavelSDK/Layer/Placement2d.h>
#include <KavelSDK/Layer/Shape2d.h>
#include <KavelSDK/Node/DirectionalMapGenerator.h>
#include <KavelSDK/Node/NodeModifier.h>
#include <KavelSDK/Node/PositionOrientationSize3dPlacement.h>
#include <KavelSDK/Node/SurfaceComponent.h>
#include <KavelSDK/Renderable/GroupRenderable.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
namespace KAVEL_TEST_UNIT
{
// A texture for shader-based generators.
class LayerTestTexture : public kavel::Texture
{
public:
    QIX_CLASS(LayerTestTexture, Texture, .abstract = false)
};

// A signed-distance shape whose declared default is not what `new` gives,
// so that a hosted object made from its class shows the class's defaults.
class LayerTestShapeSdf : public kavel::Shape2dSdf
{
public:
    qix::Real radius;

    QIX_CLASS(LayerTestShapeSdf, Shape2dSdf, .abstract = false,
              .members = {{QIX_MEMBER(radius), .attributes = {{"default", "0.25"}}}})
};

// A handwritten shape class that forgot to name its shader.
class LayerTestShapeWithoutShader : public kavel::ShaderBased2dShape
{
public:
    QIX_CLASS(LayerTestShapeWithoutShader, ShaderBased2dShape, .abstract = false)
};

// A surface component's shader, for the node families hosted the same way.
class LayerTestSurfaceShader : public kavel::SurfaceComponentShader
{
public:
    QIX_CLASS(LayerTestSurfaceShader, SurfaceComponentShader, .abstract = false)
};

// Declarations that do not parse or resolve, beside one that does.
class LayerBrokenDeclarations : public kavel::LayerModifier
{
public:
    qix::Percentage broken;
    qix::Percentage intact{0.25};
    qix::ObjectOwnedPointer unknown;

    kavel::Texture* modify(const kavel::LayerTexture& input) override { return input.texture; }

    QIX_CLASS(LayerBrokenDeclarations, LayerModifier,
              .attributes = {{"extension", "{unclosed"}, {"friendlyName", "\"Broken\""}},
              .members = {{QIX_MEMBER(broken), .attributes = {{"default", "{half"}}},
                          {QIX_MEMBER(intact), .attributes = {{"default", "0.25"}}},
                          {QIX_MEMBER(unknown), .type = "OwnedPointer(NoSuchLayerTestClass)"}})
};

class LayerTestClasses : public qix::Library
{
public:
    LayerTestClasses()
    {
        declare<LayerTestTexture>();
        declare<LayerTestShapeSdf>();
        declare<LayerTestShapeWithoutShader>();
        declare<LayerTestSurfaceShader>();
        declare<LayerBrokenDeclarations>();
    }
    juce::String getName() const override { return "LayerTest"; }
};

// The layer classes' defaults name the plug-in's parametric placement: the
// plug-in comes after the SDK's modules, as in the program.
class LayerRegistry : public layerplugintest::LayerPluginTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new LayerTestClasses(); }

    static qix::Library* layerLibrary()
    {
        return qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDKTest/Layer");
    }

    template <class T>
    static qix::Ref<T> makeByClass(const juce::String& name)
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

const sdktest::CatalogueRow layerRows[] = {
    {"BorderParameters", "Object"},
    {"FeatherParameter", "Object"},
    {"FeatherParameters", "BorderParameters"},
    {"Placement2d", "Element", true},
    {"Placement2dOrientation", "Enumeration"},
    {"FullMaskTexture", "Texture"},
    {"NormalizeMaskTexture", "Texture"},
    {"MaskBlendingMode", "Enumeration"},
    {"Mask", "AnnotatedElement", true},
    {"ColorSelector", "Element", true},
    {"LayerGenerator", "AnnotatedElement", true},
    {"ExternalResolutionLayerGenerator", "LayerGenerator", true},
    {"ExternalImageLayerGenerator", "ExternalResolutionLayerGenerator", true},
    {"ConfigurableResolutionLayerGenerator", "LayerGenerator", true},
    {"ShaderBasedLayerGenerator", "ConfigurableResolutionLayerGenerator", true},
    {"LayerModifier", "AnnotatedElement", true},
    {"LayerRenderer", "AnnotatedElement", true},
    {"Placement2dLayerRenderer", "LayerRenderer", true},
    {"GroupLayerRenderer", "Placement2dLayerRenderer"},
    {"LayerRendererEffect", "Element", true},
    {"SingleLayerRenderer", "Placement2dLayerRenderer"},
    {"Single3dLayerRenderer", "LayerRenderer"},
    {"Layer", "Renderable"},
    {"CompoVideoRasterizer", "VideoRasterizer"},
    {"CompoBaker", "ElementBaker", true},
    {"Compo", "LayerGenerator"},
    {"FragmentModifier", "AnnotatedElement", true},
    {"AlphaTestFragmentModifier", "FragmentModifier"},
    {"DashedFragmentModifier", "FragmentModifier"},
    {"HomogeneousClipFragmentModifier", "FragmentModifier"},
    {"Shape2dSdf", "Object", true},
    {"Shape2d", "Element", true},
    {"ShaderBased2dShape", "Shape2d", true},
};

// The class object behind each row's static getter, in the rows' order.
std::vector<qix::Class*> layerGetters()
{
    using namespace kavel;
    return {BorderParameters::getStaticClass(),
            FeatherParameter::getStaticClass(),
            FeatherParameters::getStaticClass(),
            Placement2d::getStaticClass(),
            Placement2dOrientation::getStaticClass(),
            FullMaskTexture::getStaticClass(),
            NormalizeMaskTexture::getStaticClass(),
            MaskBlendingMode::getStaticClass(),
            Mask::getStaticClass(),
            ColorSelector::getStaticClass(),
            LayerGenerator::getStaticClass(),
            ExternalResolutionLayerGenerator::getStaticClass(),
            ExternalImageLayerGenerator::getStaticClass(),
            ConfigurableResolutionLayerGenerator::getStaticClass(),
            ShaderBasedLayerGenerator::getStaticClass(),
            LayerModifier::getStaticClass(),
            LayerRenderer::getStaticClass(),
            Placement2dLayerRenderer::getStaticClass(),
            GroupLayerRenderer::getStaticClass(),
            LayerRendererEffect::getStaticClass(),
            SingleLayerRenderer::getStaticClass(),
            Single3dLayerRenderer::getStaticClass(),
            Layer::getStaticClass(),
            CompoVideoRasterizer::getStaticClass(),
            CompoBaker::getStaticClass(),
            Compo::getStaticClass(),
            FragmentModifier::getStaticClass(),
            AlphaTestFragmentModifier::getStaticClass(),
            DashedFragmentModifier::getStaticClass(),
            HomogeneousClipFragmentModifier::getStaticClass(),
            Shape2dSdf::getStaticClass(),
            Shape2d::getStaticClass(),
            ShaderBased2dShape::getStaticClass()};
}

TEST_F(LayerRegistry, ListsItsClassesInOrderWithEachGeneratorAfterItsClassAndEveryBaseResolves)
{
    qix::Library* library = layerLibrary();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->getName(), "Layer");
    EXPECT_EQ(library->getLocalizedName("us-en"), "");
    EXPECT_EQ(library->getFriendlyName(), "Layer");
    sdktest::expectCatalogueRows(*library, layerRows);
    EXPECT_EQ(library->getClassGeneratorNames(), juce::StringArray("ShaderBasedLayerGenerator", "ShaderBased2dShape"));

    const std::vector<qix::Class*> getters = layerGetters();
    ASSERT_EQ(getters.size(), std::size(layerRows));
    const qix::Class* object = qix::Object::getStaticClass();
    for (size_t i = 0; i < getters.size(); ++i)
    {
        const char* name = layerRows[i].name;
        ASSERT_NE(getters[i], nullptr) << name;
        EXPECT_EQ(getters[i], qix::findClass(name)) << name;
        EXPECT_EQ(getters[i]->getLibrary(), library) << name;
        EXPECT_EQ(getters[i]->getVersion(), 0) << name;
        EXPECT_EQ(getters[i]->getDescription("us-en"), "") << name;
        EXPECT_TRUE(getters[i]->inheritsFrom(object)) << name << ": its base chain ends short of Object";
    }

    juce::StringArray chain;
    for (qix::Class* c = kavel::SingleLayerRenderer::getStaticClass()->getBaseClass(); c != nullptr;
         c = c->getBaseClass())
        chain.add(c->getName());
    EXPECT_EQ(chain[0], "Placement2dLayerRenderer");
    EXPECT_EQ(chain[1], "LayerRenderer");
    EXPECT_EQ(chain[2], "AnnotatedElement");
    // Owned pointers equal only themselves.
    declarationtest::expectEveryClassMatchesItsDeclaration(
        *library, {"GroupLayerRenderer", "SingleLayerRenderer", "Single3dLayerRenderer", "Layer", "Compo"});
}

using LayerRegistryLife = sdktest::SdkTest;

// Generated classes go with their generator; nothing of the module resolves
// afterwards.
TEST_F(LayerRegistryLife, IsTakenDownInReverseAndNothingResolvesAfterwards)
{
    ASSERT_NE(qix::findClass("ShaderBased2dShape(Shape2dSdf)"), nullptr);
    ASSERT_NE(qix::findClass("ShaderBasedLayerGenerator(Texture)"), nullptr);
    auto& top = qix::TopLevelLibrary::getInstance();
    const juce::StringArray order = sdktest::recordDeinitialisation([&top] {
        top.releasePrototypes();
        top.removeSubLibrary("KavelSDKTest");
    });
    sdktest::expectDeinitialisedInReverse(order, layerRows);
    // Each generator's classes go as one run just before the class of the same
    // name: the module starts with the shapes' generator and ends with its
    // first class.
    const auto generatedRun = [&order](const juce::String& generator) {
        int first = -1, last = -1;
        for (int i = 0; i < order.size(); ++i)
            if (order[i].startsWith(generator + "("))
            {
                EXPECT_TRUE(first < 0 || last == i - 1) << order[i] << " apart from the others of " << generator;
                first = first < 0 ? i : first;
                last = i;
            }
        EXPECT_GE(first, 0) << generator;
        EXPECT_EQ(order.indexOf(generator), last + 1) << generator;
        return first;
    };
    EXPECT_EQ(order.indexOf("LogicalOperator"), order.indexOf("Placement3d") + 1)
        << "the math module after the node module";
    EXPECT_EQ(generatedRun("ShaderBased2dShape"), order.indexOf("LogicalOperator") + 1)
        << "the layer module goes after the math module, from its last generator";
    EXPECT_EQ(generatedRun("ShaderBasedLayerGenerator"), order.indexOf("LayerModifier") + 1);
    EXPECT_EQ(order.indexOf("BorderParameters"), order.indexOf("FeatherParameter") + 1) << "and to its first class";

    for (const sdktest::CatalogueRow& row : layerRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
    for (qix::Class* c : layerGetters())
        EXPECT_EQ(c, nullptr);
    EXPECT_EQ(qix::findClass("ShaderBased2dShape(Shape2dSdf)"), nullptr);
    top.addSubLibrary(new sdktest::SdkModules());
}

struct LayerMemberCase
{
    const char* className;
    std::vector<sdktest::MemberRow> rows;
    const char* base;
};

TEST_F(LayerRegistry, EachClassDeclaresItsMembersInOrderAfterItsBasesOnes)
{
    const LayerMemberCase cases[] = {
        {"Layer",
         {{"generator", "OwnedPointer(LayerGenerator)"}, {"renderer", "OwnedPointer(LayerRenderer)"}},
         "Renderable"},
        {"LayerGenerator", {{"modifiers", "OwnedVector(LayerModifier)"}}, "AnnotatedElement"},
        {"ExternalResolutionLayerGenerator",
         {{"sourceResolution", "PixelSize", true},
          {"extractor", "OwnedPointer(Placement2d)"},
          {"resolution", "InheritableImageResolution", true}},
         "LayerGenerator"},
        {"ExternalImageLayerGenerator",
         {{"interpretAlpha", "Option(OwnedPointer(AlphaInterpreter))"}, {"alphaLayer", "Boolean", true}},
         "ExternalResolutionLayerGenerator"},
        {"ConfigurableResolutionLayerGenerator", {{"resolution", "InheritableImageResolution"}}, "LayerGenerator"},
        {"ShaderBasedLayerGenerator", {}, "ConfigurableResolutionLayerGenerator"},
        {"LayerModifier", {{"intensity", "Percentage"}, {"masks", "OwnedVector(Mask)"}}, "AnnotatedElement"},
        {"LayerRenderer", {{"opacity", "Percentage"}}, "AnnotatedElement"},
        {"Placement2dLayerRenderer", {{"placement", "OwnedPointer(Placement2d)"}}, "LayerRenderer"},
        {"SingleLayerRenderer",
         {{"modifiers", "OwnedVector(LayerModifier)"},
          {"target", "WeakPointer(Element)"},
          {"wrapModes", "FrameWrapModes"},
          {"blendingMode", "BlendingMode"},
          {"effects", "OwnedVector(LayerRendererEffect)"}},
         "Placement2dLayerRenderer"},
        {"GroupLayerRenderer", {{"renderers", "OwnedVector(LayerRenderer)"}}, "Placement2dLayerRenderer"},
        {"Single3dLayerRenderer",
         {{"pitch", "Size2d(PositiveMillimeters)"},
          {"placement", "OwnedPointer(Placement3d)"},
          {"anchor", "Canvas2dPosition"},
          {"modifiers", "OwnedVector(LayerModifier)"},
          {"blendingMode", "BlendingMode"},
          {"depthBuffer", "RendererDepthSettings"},
          {"wrapModes", "FrameWrapModes"},
          {"texturePlacement", "OwnedPointer(Placement2d)"}},
         "LayerRenderer"},
        {"LayerRendererEffect", {}, "Element"},
        {"CompoVideoRasterizer", {}, "VideoRasterizer"},
        {"Compo",
         {{"processor", "CompoVideoRasterizer"},
          {"background", "ColorWithAlpha"},
          {"currentCamera", "WeakPointer(Element)"},
          {"mainAnimation", "MainAnimationOwnedPointer"},
          {"cameras", "OwnedVector(Camera)"},
          {"renderables", "OwnedVector(Renderable)"},
          {"baker", "OwnedPointer(CompoBaker)"}},
         "LayerGenerator"},
        {"Mask",
         {{"resolution", "InheritableImageResolution"},
          {"blendingMode", "MaskBlendingMode"},
          {"opacity", "Percentage"},
          {"inverse", "Boolean"}},
         "AnnotatedElement"},
        {"Placement2d", {{"anchor", "Canvas2dPosition"}}, "Element"},
        {"BorderParameters",
         {{"link", "FrameSidesLink"},
          {"top", "ClampedVerticalCanvasValue"},
          {"bottom", "ClampedVerticalCanvasValue"},
          {"left", "ClampedHorizontalCanvasValue"},
          {"right", "ClampedHorizontalCanvasValue"}},
         "Object"},
        {"FeatherParameters", {{"exponent", "PositiveReal"}, {"centralBrightness", "Percentage"}}, "BorderParameters"},
        {"FeatherParameter",
         {{"width", "Pixels"},
          {"centering", "SignedPercentage"},
          {"exponent", "PositiveReal"},
          {"centralBrightness", "Percentage"}},
         "Object"},
        {"AlphaTestFragmentModifier", {{"threshold", "Percentage"}}, "FragmentModifier"},
        {"DashedFragmentModifier", {{"size", "Canvas2dSize"}}, "FragmentModifier"},
        {"HomogeneousClipFragmentModifier", {{"inverseWindowMatrix", "Matrix4d"}}, "FragmentModifier"},
        {"NormalizeMaskTexture",
         {{"maskTexture", "WeakPointer(Texture)"}, {"opacity", "Percentage"}, {"invert", "Boolean"}},
         "Texture"},
        {"Shape2dSdf", {{"resolution", "PixelSize"}}, "Object"},
        {"Shape2d", {}, "Element"},
        {"ShaderBased2dShape", {}, "Shape2d"},
    };
    for (const LayerMemberCase& c : cases)
    {
        SCOPED_TRACE(c.className);
        const qix::Class* base = qix::findClass(c.base);
        ASSERT_NE(base, nullptr);
        sdktest::expectMemberRows(qix::findClass(c.className), c.rows, base->getNumVariables());
    }
}

TEST_F(LayerRegistry, DeclarationAttributesAndDefaultsAreThoseOfTheTables)
{
    const sdktest::MemberAttributeRow rows[] = {
        {"Layer", "generator", "default", nullptr},
        {"Layer", "renderer", "default", "=> 'SingleLayerRenderer void"},
        {"LayerGenerator", "modifiers", "showAtBottom", "True"},
        {"ExternalResolutionLayerGenerator", "sourceResolution", "advanced", "True"},
        {"ExternalResolutionLayerGenerator", "extractor", "advanced", "True"},
        {"ExternalResolutionLayerGenerator", "extractor", "default",
         "=> 'Parametric2dPlacement {anchor={x=0.0,y=0.0}, position={x=0.0,y=0.0}, "
         "scale={stretch=True, size={width=1.0,height=1.0,linked=True}}}"},
        {"ExternalResolutionLayerGenerator", "resolution", "default",
         "{preset=\"inheritedResolution\", width=0, height=0}"},
        {"ExternalImageLayerGenerator", "interpretAlpha", "default",
         "{enabled=False, value = => 'StraightAlphaInterpreter void}"},
        {"ExternalImageLayerGenerator", "alphaLayer", "advanced", "True"},
        {"ExternalImageLayerGenerator", "alphaLayer", "default", nullptr},
        {"ConfigurableResolutionLayerGenerator", "resolution", "excludeFromPresets", "True"},
        {"ConfigurableResolutionLayerGenerator", "resolution", "advanced", nullptr},
        {"ShaderBasedLayerGenerator", "resolution", "advanced", "True"},
        {"ShaderBasedLayerGenerator", "resolution", "excludeFromPresets", "True"},
        {"LayerModifier", "intensity", "default", "1.0"},
        {"LayerModifier", "intensity", "excludeFromPresets", "True"},
        {"LayerModifier", "intensity", "oftenAnimated", "True"},
        {"LayerModifier", "masks", "excludeFromPresets", "True"},
        {"LayerRenderer", "opacity", "default", "1.0"},
        {"LayerRenderer", "opacity", "oftenAnimated", "True"},
        {"Placement2dLayerRenderer", "placement", "default", "=> 'Parametric2dPlacement void"},
        {"SingleLayerRenderer", "target", "defaultValueWidget", "SceneTargetWeakPointerDefaultWidget"},
        {"SingleLayerRenderer", "wrapModes", "advanced", "True"},
        {"SingleLayerRenderer", "blendingMode", "default", "\"normal\""},
        {"SingleLayerRenderer", "effects", "requiresAncestorOfClass", "ProcessorCompo"},
        {"Single3dLayerRenderer", "pitch", "default", "{width=10.0, height=10.0, linked=True}"},
        {"Single3dLayerRenderer", "placement", "default",
         "=> 'PositionOrientationSize3dPlacement {orientation={x=1.5707963268, order=\"xzy\"}}"},
        {"Single3dLayerRenderer", "anchor", "default", "{x=0.5, y=0.5}"},
        {"Single3dLayerRenderer", "depthBuffer", "default", nullptr},
        {"Single3dLayerRenderer", "texturePlacement", "advanced", "True"},
        {"Single3dLayerRenderer", "texturePlacement", "default",
         "=> 'Parametric2dPlacement {scale={stretch=True, size={width=1.0,height=1.0,linked=True}}}"},
        {"Compo", "background", "default", "{red=0.0, green=0.0, blue=0.0, alpha=0.0}"},
        {"Compo", "background", "oftenAnimated", "True"},
        {"Compo", "currentCamera", "textWhenEmpty", "\"< Inherited >\""},
        {"Compo", "currentCamera", "defaultValueWidget", "ElementWithMappingWeakPointerDefaultWidget"},
        {"Compo", "baker", "advanced", "True"},
        {"CompoVideoRasterizer", "alphaLayer", "default", "True"},
        {"VideoRasterizer", "alphaLayer", "default", "False"},
        {"Mask", "resolution", "advanced", "True"},
        {"Mask", "blendingMode", "advanced", "True"},
        {"Mask", "opacity", "default", "1.0"},
        {"Mask", "inverse", "default", "False"},
        {"Placement2d", "anchor", "default", "{x=0.5, y=0.5}"},
        {"Placement2d", "anchor", "advanced", "True"},
        {"BorderParameters", "link", "default", "\"all\""},
        {"FeatherParameters", "exponent", "minimum", "1.0"},
        {"FeatherParameters", "centralBrightness", "default", "0.5"},
        {"FeatherParameter", "width", "default", nullptr},
        {"FeatherParameter", "centering", "default", "1.0"},
        {"FeatherParameter", "exponent", "default", "2.0"},
        {"DashedFragmentModifier", "size", "default", "{width=4.0, height=4.0, linked=True, unit=\"pixels\"}"},
        {"HomogeneousClipFragmentModifier", "inverseWindowMatrix", "dynamic", "True"},
        {"NormalizeMaskTexture", "opacity", "dynamic", "True"},
        {"NormalizeMaskTexture", "opacity", "default", nullptr},
    };
    sdktest::expectMemberAttributes(rows);
}

TEST_F(LayerRegistry, ClassAttributesAreThoseOfTheTables)
{
    const sdktest::ClassAttributeRow rows[] = {
        {"Layer", "friendlyName", "\"2D Layer\""},
        {"Layer", "canHavePresets", "False"},
        {"Layer", "mainValue", "\"generator\""},
        {"Layer", "mainParameterObject", "\"generator\""},
        {"LayerGenerator", "friendlyName", "\"2D Generator\""},
        {"LayerGenerator", "extension", "\"compo\""},
        {"ShaderBasedLayerGenerator", "extension", "\"compo\""},
        {"Compo", "extension", "\"compo\""},
        {"LayerModifier", "friendlyName", "\"2D Modifier\""},
        {"LayerModifier", "extension", "\"2dm\""},
        {"LayerModifier", "mainValue", "\"intensity\""},
        {"LayerRenderer", "friendlyName", "\"2D Renderer\""},
        {"LayerRenderer", "mainValue", "\"opacity\""},
        {"SingleLayerRenderer", "friendlyName", "\"2D Renderer\""},
        {"GroupLayerRenderer", "friendlyName", "\"Group Renderer\""},
        {"Single3dLayerRenderer", "friendlyName", "\"3D Renderer\""},
        {"Single3dLayerRenderer", "secondValue", "\"blendingMode\""},
        {"Mask", "friendlyName", "\"2D Mask\""},
        {"Mask", "keepNameInFriendlyNames", "True"},
        {"Mask", "mainValue", "\"opacity\""},
        {"Mask", "secondValue", "\"blendingMode\""},
        {"Placement2d", "friendlyName", "\"2D Placement\""},
        {"Placement2d", "nameForFriendlyNames", "\"2dPlacement\""},
        {"Placement2dOrientation", "friendlyName", "\"2D Placement Orientation\""},
        {"MaskBlendingMode", "friendlyName", nullptr},
        {"AlphaTestFragmentModifier", "creatableInteractively", "False"},
        {"HomogeneousClipFragmentModifier", "creatableInteractively", "False"},
        {"NormalizeMaskTexture", "baseLookupCost", "0.1"},
    };
    sdktest::expectClassAttributes(rows);
    EXPECT_EQ(qix::findClass("Placement2dOrientation")->getFriendlyName(), "2D Placement Orientation");
}

TEST_F(LayerRegistry, PresetsListTheGeneratorsRenderersAndMasksInOrder)
{
    const juce::StringArray generators = sdktest::presetKeys("LayerGenerator");
    EXPECT_EQ(generators.size(), 31);
    EXPECT_EQ(generators.joinIntoString(" "),
              "compo sep1= uniform linearGradient radialGradient nPointsGradient checkerBoard dots noise whiteNoise "
              "text sep3= brick wood marble mandelbrot monjori lensFlare sep4= curveFunction radialFunction sep5= "
              "testPattern glitch softEdge sep6= parentInput videoInput sep7= isfGenerator shader");
    EXPECT_EQ(sdktest::presetKeys("Compo"), generators) << "compositions inherit the generator presets";
    EXPECT_EQ(sdktest::presetKeys("Placement2dLayerRenderer").joinIntoString(" "),
              "parametric perspective bezier bilinear");
    EXPECT_EQ(sdktest::presetKeys("Mask").joinIntoString(" "),
              "placementMask polygonalMask linearMask radialMask noiseMask layerMask colorMask depthMask "
              "functionMask");
}

TEST_F(LayerRegistry, TheTwoEnumerationsNameTheirValues)
{
    kavel::Placement2dOrientation orientation(3);
    EXPECT_EQ(orientation.getValue(), kavel::Placement2dOrientation::rotated90Ccw);
    EXPECT_EQ(orientation.toString(), "rotated90Ccw");
    EXPECT_EQ(orientation.getDisplayText(), "-90 deg");
    const auto madeOrientation = makeByClass<kavel::Placement2dOrientation>("Placement2dOrientation");
    ASSERT_NE(madeOrientation.get(), nullptr);
    EXPECT_EQ(madeOrientation->toString(), "normal");

    const auto mode = makeByClass<kavel::MaskBlendingMode>("MaskBlendingMode");
    ASSERT_NE(mode.get(), nullptr);
    EXPECT_EQ(mode->toString(), "add");
    const std::pair<int64_t, const char*> modes[] = {{0, "add"}, {1, "remove"}, {2, "multiply"}, {3, "replace"}};
    for (const auto& [value, name] : modes)
    {
        kavel::MaskBlendingMode m(value);
        EXPECT_EQ(m.toString(), name);
    }
}

TEST_F(LayerRegistry, ANewLayerHasNoGeneratorAndASingleRendererPlacedByTheParametricPlacement)
{
    const auto layer = makeByClass<kavel::Layer>("Layer");
    ASSERT_NE(layer.get(), nullptr);
    EXPECT_EQ(layer->generator.get(), nullptr);
    auto* renderer = dynamic_cast<kavel::SingleLayerRenderer*>(layer->renderer.get());
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->getOwner(), &layer->renderer);
    EXPECT_EQ(renderer->opacity.getValue(), 1.0);
    EXPECT_EQ(renderer->blendingMode.toString(), "normal");
    ASSERT_NE(renderer->placement.get(), nullptr);
    EXPECT_EQ(renderer->placement->getClass(), qix::findClass("Parametric2dPlacement"));
    EXPECT_FLOAT_EQ(renderer->placement->anchor.getPoint().x, 0.5f);
}

TEST_F(LayerRegistry, ANew3dRendererStandsAQuarterTurnUpAtTenMillimetresAPixel)
{
    const auto renderer = makeByClass<kavel::Single3dLayerRenderer>("Single3dLayerRenderer");
    ASSERT_NE(renderer.get(), nullptr);
    auto* placement = dynamic_cast<kavel::PositionOrientationSize3dPlacement*>(renderer->placement.get());
    ASSERT_NE(placement, nullptr);
    EXPECT_NEAR(placement->orientation.x.getValue(), 1.5707963268, 1e-9);
    EXPECT_NEAR(placement->orientation.y.getValue(), 0.0, 1e-9);
    EXPECT_EQ(placement->orientation.order.toString(), "xzy");
    EXPECT_DOUBLE_EQ(renderer->pitch.getWidthValue(), 10.0);
    EXPECT_DOUBLE_EQ(renderer->pitch.getHeightValue(), 10.0);
    EXPECT_TRUE(renderer->pitch.linked.getValue());
    EXPECT_EQ(renderer->anchor.getPoint(), glm::vec2(0.5f));
    EXPECT_EQ(renderer->blendingMode.toString(), "normal");
    ASSERT_NE(renderer->texturePlacement.get(), nullptr);
    EXPECT_EQ(renderer->texturePlacement->getClass(), qix::findClass("Parametric2dPlacement"));
}

TEST_F(LayerRegistry, ANewCompositionIsTransparentWithoutCameraAndItsRasterizerKeepsAlpha)
{
    const auto compo = makeByClass<kavel::Compo>("Compo");
    ASSERT_NE(compo.get(), nullptr);
    EXPECT_EQ(compo->background.toFrameworkColour(), juce::Colours::transparentBlack);
    EXPECT_EQ(compo->currentCamera.get(), nullptr);
    EXPECT_EQ(
        qix::findClass("Compo")->findVariableDeclaration("currentCamera")->attributes.getString("textWhenEmpty", ""),
        "< Inherited >");
    const int own = qix::findClass("LayerGenerator")->getNumVariables();
    EXPECT_EQ(qix::findClass("Compo")->getVariableDeclaration(own + 3)->name, "mainAnimation");
    EXPECT_TRUE(compo->processor.alphaLayer.getValue());
    EXPECT_TRUE(compo->processor.isCompositionRasterizer());
    EXPECT_EQ(compo->processor.getOwner(), compo.get());
    EXPECT_EQ(compo->getTexture(), nullptr);

    // Other rasterizers keep their base default.
    const sdktest::MemberAttributeRow defaults[] = {{"VideoRasterizer", "alphaLayer", "default", "False"},
                                                    {"CompoVideoRasterizer", "alphaLayer", "default", "True"}};
    sdktest::expectMemberAttributes(defaults);
}

TEST_F(LayerRegistry, RecordsMasksAndModifiersStartFromTheirDefaults)
{
    const auto feathers = makeByClass<kavel::FeatherParameters>("FeatherParameters");
    ASSERT_NE(feathers.get(), nullptr);
    EXPECT_EQ(feathers->link.toString(), "all");
    EXPECT_EQ(feathers->exponent.getValue(), 2.0);
    EXPECT_EQ(feathers->centralBrightness.getValue(), 0.5);
    EXPECT_EQ(feathers->top.getOwner(), feathers.get());

    const auto feather = makeByClass<kavel::FeatherParameter>("FeatherParameter");
    ASSERT_NE(feather.get(), nullptr);
    EXPECT_EQ(feather->width.getValue(), 0.0);
    EXPECT_EQ(feather->centering.getValue(), 1.0);
    EXPECT_EQ(feather->exponent.getValue(), 2.0);
    EXPECT_EQ(feather->centralBrightness.getValue(), 0.5);
    EXPECT_EQ(feather->width.getOwner(), feather.get());

    const auto dashed = makeByClass<kavel::DashedFragmentModifier>("DashedFragmentModifier");
    ASSERT_NE(dashed.get(), nullptr);
    EXPECT_TRUE(dashed->size.linked.getValue());
    EXPECT_EQ(dashed->size.getOwner(), dashed.get());
    // Without a canvas the size waits in pixels, and says so when saved.
    const juce::String savedSize = declarationtest::exportedText(dashed->size);
    EXPECT_TRUE(savedSize.contains("pixels")) << savedSize;
    EXPECT_TRUE(savedSize.contains("4")) << savedSize;

    const auto normalize = makeByClass<kavel::NormalizeMaskTexture>("NormalizeMaskTexture");
    ASSERT_NE(normalize.get(), nullptr);
    EXPECT_EQ(normalize->opacity.getValue(), 0.0);
    EXPECT_FALSE(normalize->invert.getValue());
    EXPECT_EQ(normalize->maskTexture.get(), nullptr);
    EXPECT_EQ(normalize->maskTexture.getClassName(), "WeakPointer(Texture)");
    EXPECT_DOUBLE_EQ(normalize->getLookupCost(), 0.1);

    const auto threshold = makeByClass<kavel::AlphaTestFragmentModifier>("AlphaTestFragmentModifier");
    ASSERT_NE(threshold.get(), nullptr);
    EXPECT_EQ(threshold->threshold.getValue(), 0.0);
    const auto clip = makeByClass<kavel::HomogeneousClipFragmentModifier>("HomogeneousClipFragmentModifier");
    ASSERT_NE(clip.get(), nullptr);
    EXPECT_EQ(clip->inverseWindowMatrix.getMatrix(), glm::mat4(1.0f));
}

TEST_F(LayerRegistry, AMaskAndAPlacementStartFromTheirDeclaredDefaults)
{
    // Masks are plug-ins: their base declares the defaults they start from.
    const sdktest::MemberAttributeRow defaults[] = {{"Mask", "opacity", "default", "1.0"},
                                                    {"Mask", "inverse", "default", "False"},
                                                    {"Mask", "blendingMode", "default", nullptr}};
    sdktest::expectMemberAttributes(defaults);
    kavel::MaskBlendingMode mode;
    EXPECT_EQ(mode.toString(), "add");

    const auto placement = makeByClass<kavel::Placement2d>("Parametric2dPlacement");
    ASSERT_NE(placement.get(), nullptr);
    EXPECT_EQ(placement->anchor.getPoint(), glm::vec2(0.5f));
}

// An older document stored a feather as a border: its sides go to the width.
TEST_F(LayerRegistry, AFeatherStoredAsABorderLoadsItsLastSideAsItsWidth)
{
    struct Case
    {
        const char* stored;
        double width;
        const char* reported;
    };
    const Case cases[] = {
        {"{link=\"all\", top=0.1, bottom=0.2, left=0.3, right=0.4}", 0.4, nullptr},
        {"{right=0.4, top=0.1}", 0.1, nullptr},
        {"{top=0.1, width=3.0}", 3.0, nullptr},
        {"{link=\"none\", glow=2.0}", 0.0, "glow"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        const auto feather = makeByClass<kavel::FeatherParameter>("FeatherParameter");
        ASSERT_NE(feather.get(), nullptr);
        juce::String report;
        qix::ToStringExecutionContext context(&report);
        const qix::StatePtr state = qix::State::parse(context, c.stored, "stored");
        ASSERT_NE(state, nullptr);
        feather->loadFromState(context, *state);
        EXPECT_DOUBLE_EQ(feather->width.getValue(), c.width);
        EXPECT_EQ(feather->centering.getValue(), 1.0);
        EXPECT_EQ(feather->exponent.getValue(), 2.0);
        if (c.reported == nullptr)
            EXPECT_EQ(report, "");
        else
            EXPECT_TRUE(report.contains(c.reported)) << report;
    }
}

// Literals that do not parse name their place; a type that does not resolve
// is reported and declared Void; the class and the registry go on.
TEST_F(LayerRegistry, DeclarationsThatDoNotParseOrResolveAreReportedWhereTheyStand)
{
    const juce::String report = sdktest::reportsOfDeclaringAgain<LayerBrokenDeclarations>(true);
    EXPECT_TRUE(report.contains("Declaration of LayerBrokenDeclarations::broken::default")) << report;
    EXPECT_TRUE(report.contains("Could not parse value \"{half\"")) << report;
    EXPECT_TRUE(report.contains("Declaration of LayerBrokenDeclarations::extension")) << report;
    EXPECT_TRUE(report.contains("Could not parse value \"{unclosed\"")) << report;
    EXPECT_TRUE(report.contains("Could not parse class name: OwnedPointer(NoSuchLayerTestClass)")) << report;
    EXPECT_FALSE(report.contains("intact")) << report;

    qix::Class* c = qix::findClass("LayerBrokenDeclarations");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getTextAttribute("friendlyName"), "Broken");
    EXPECT_EQ(c->getTextAttribute("extension"), "2dm") << "the modifiers' extension stands";
    EXPECT_EQ(c->findVariableDeclaration("broken")->attributes.getState("default"), nullptr);
    EXPECT_EQ(c->findVariableDeclaration("unknown")->declaredClass, qix::findClass("Void"));
    const qix::Ref<qix::Object> made(c->createObject());
    ASSERT_NE(made.get(), nullptr);
    EXPECT_EQ(made->getVariableByName("intact")->toString(), qix::Percentage(0.25).toString());
    sdktest::expectCatalogueRows(*layerLibrary(), layerRows);
}

struct ShaderFamily
{
    const char* name;
    const char* shader;
};

const ShaderFamily layerFamilies[] = {{"ShaderBasedLayerGenerator", "LayerTestTexture"},
                                      {"ShaderBased2dShape", "LayerTestShapeSdf"}};

TEST_F(LayerRegistry, EachTemplateMakesOneConcreteClassPerShaderClass)
{
    for (const ShaderFamily& family : layerFamilies)
    {
        SCOPED_TRACE(family.name);
        qix::Class* plain = qix::findClass(family.name);
        ASSERT_NE(plain, nullptr);
        EXPECT_TRUE(plain->isAbstract());
        EXPECT_EQ(qix::Ref<qix::Object>(plain->createObject()).get(), nullptr);

        const juce::String expression = juce::String(family.name) + "(" + family.shader + ")";
        qix::Class* generated = qix::findClass(expression);
        ASSERT_NE(generated, nullptr);
        EXPECT_EQ(qix::findClass(expression), generated) << "made once and kept";
        EXPECT_FALSE(generated->isAbstract());
        EXPECT_EQ(generated->getBaseClass(), plain);
        EXPECT_EQ(generated->getClassAttribute("shader"), qix::findClass(family.shader));
        EXPECT_EQ(generated->getNumVariables(), plain->getNumVariables());
        const qix::Ref<qix::Object> made(generated->createObject());
        ASSERT_NE(made.get(), nullptr);
        EXPECT_EQ(made->getClass(), generated);
        EXPECT_EQ(qix::findClass(juce::String(family.name) + "(Enumeration(NoSuchLayerTestClass))"), nullptr);
        EXPECT_EQ(qix::findClass(juce::String(family.name) + "(3)"), nullptr) << "not a class";
    }
    EXPECT_NE(
        qix::Object::castTo<kavel::ShaderBasedLayerGenerator>(
            qix::Ref<qix::Object>(qix::findClass("ShaderBasedLayerGenerator(LayerTestTexture)")->createObject()).get()),
        nullptr);
    EXPECT_TRUE(qix::findClass("ShaderBasedLayerGenerator(LayerTestTexture)")
                    ->findVariableDeclaration("resolution")
                    ->attributes.getBoolean("advanced", false))
        << "the generated classes inherit the advanced resolution";
}

TEST_F(LayerRegistry, AHostMakesItsShaderOnceFromItsClassDefaultsAndLetsItGoWithItself)
{
    const auto shape = makeByClass<kavel::ShaderBased2dShape>("ShaderBased2dShape(LayerTestShapeSdf)");
    ASSERT_NE(shape.get(), nullptr);
    EXPECT_EQ(shape->getShaderIfMade(), nullptr) << "none until asked for";
    kavel::Shape2dSdf* sdf = shape->getShape2dSdf();
    ASSERT_NE(sdf, nullptr);
    EXPECT_EQ(sdf->getClass(), qix::findClass("LayerTestShapeSdf"));
    EXPECT_EQ(sdf->getOwner(), shape.get());
    EXPECT_EQ(static_cast<LayerTestShapeSdf*>(sdf)->radius.getValue(), 0.25) << "the shader class's default";
    EXPECT_EQ(shape->getShape2dSdf(), sdf) << "made once";
    EXPECT_TRUE(shape->status.isSuccess());

    const auto generator = makeByClass<kavel::ShaderBasedLayerGenerator>("ShaderBasedLayerGenerator(LayerTestTexture)");
    ASSERT_NE(generator.get(), nullptr);
    kavel::Texture* texture = generator->getShader();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getClass(), qix::findClass("LayerTestTexture"));
    EXPECT_EQ(texture->getOwner(), generator.get());
    EXPECT_EQ(generator->getTexture(), texture) << "its picture is the hosted texture";

    // A host held elsewhere too outlives its first holder; its shader goes
    // with the last reference (LeakSanitizer watches).
    qix::Ref<qix::Object> kept(shape->getShape2dSdf());
    EXPECT_EQ(kept.get(), sdf);
}

TEST_F(LayerRegistry, AHostWhoseClassNamesNoShaderOfItsKindHasNoneAndSaysSoOnce)
{
    struct Case
    {
        const char* expression;
        const char* reported;
    };
    const Case cases[] = {
        {"ShaderBased2dShape(Percentage)", "Percentage"},
        {"LayerTestShapeWithoutShader", "No shader class"},
        {"ShaderBasedLayerGenerator(LayerTestShapeSdf)", "LayerTestShapeSdf"},
        {"ShaderBased2dShape(Shape2dSdf)", "Shape2dSdf"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expression);
        qix::Class* hostClass = qix::findClass(c.expression);
        ASSERT_NE(hostClass, nullptr);
        const qix::Ref<qix::Object> made(hostClass->createObject());
        auto* element = qix::Object::castTo<kavel::Element>(made.get());
        ASSERT_NE(element, nullptr);
        const auto shader = [&made]() -> qix::Object* {
            if (auto* shape = qix::Object::castTo<kavel::ShaderBased2dShape>(made.get()))
                return shape->getShape2dSdf();
            return qix::Object::castTo<kavel::ShaderBasedLayerGenerator>(made.get())->getShader();
        };
        EXPECT_EQ(shader(), nullptr);
        EXPECT_TRUE(element->status.isError());
        EXPECT_TRUE(element->status.getMessage().contains(c.reported)) << element->status.getMessage();
        const uint64_t changes = element->status.getNumChanges();
        element->status.setSuccess("");
        const uint64_t cleared = element->status.getNumChanges();
        EXPECT_GT(cleared, changes);
        EXPECT_EQ(shader(), nullptr);
        EXPECT_TRUE(element->status.isSuccess()) << "reported once";
    }
}

TEST_F(LayerRegistry, TheNodeFamiliesHostTheirShadersTheSameWay)
{
    const auto component = makeByClass<kavel::SurfaceComponent>("SurfaceComponent(LayerTestSurfaceShader)");
    ASSERT_NE(component.get(), nullptr);
    kavel::SurfaceComponentShader* shader = component->getShader();
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->getOwner(), component.get());
    EXPECT_EQ(component->getShader(), shader);

    // The modifier and map families check the kind of their shader class.
    const auto modifier = makeByClass<kavel::ShaderVertexNodeModifier>("ShaderVertexNodeModifier(SurfaceState)");
    ASSERT_NE(modifier.get(), nullptr);
    EXPECT_EQ(modifier->getShader(), nullptr);
    EXPECT_TRUE(modifier->status.isError());
    const auto layerBased =
        makeByClass<kavel::LayerBasedVertexNodeModifier>("LayerBasedVertexNodeModifier(SurfaceState)");
    ASSERT_NE(layerBased.get(), nullptr);
    EXPECT_EQ(layerBased->getShader(), nullptr);
    const auto map = makeByClass<kavel::ShaderDirectionalMapGenerator>("ShaderDirectionalMapGenerator(SurfaceState)");
    ASSERT_NE(map.get(), nullptr);
    EXPECT_EQ(map->getShader(), nullptr);
}

TEST_F(LayerRegistry, RenderableMembersAreOfTheLayerClassesAndAGroupPassesOnItsCanvas)
{
    const auto group = makeByClass<kavel::GroupRenderable>("GroupRenderable");
    ASSERT_NE(group.get(), nullptr);
    ASSERT_NE(group->placement.get(), nullptr);
    EXPECT_EQ(group->placement->getClass(), qix::findClass("Parametric2dPlacement"));
    EXPECT_EQ(qix::findClass("GroupRenderable")->findVariableDeclaration("placement")->declaredClass,
              qix::findClass("OwnedPointer(Placement2d)"));
    EXPECT_EQ(qix::findClass("ModifiableRenderable")->findVariableDeclaration("modifiers")->declaredClass,
              qix::findClass("OwnedVector(LayerModifier)"));

    const auto compo = makeByClass<kavel::Compo>("Compo");
    ASSERT_NE(compo.get(), nullptr);
    compo->processor.resolution.width.setValue(640);
    compo->processor.resolution.height.setValue(480);
    compo->renderables.append(group.get(), false);
    qix::Object* placed = group->placement.get();
    EXPECT_EQ(&kavel::CanvasProvider::findCanvas(placed), compo.get()) << "the group is transparent";
    EXPECT_EQ(compo->getResolution(), glm::vec2(640, 480));
}
} // namespace KAVEL_TEST_UNIT
} // namespace

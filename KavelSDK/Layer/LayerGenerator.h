#pragma once

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Graphics/ShaderHost.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Layer/ExtractorCanvas.h>
#include <KavelSDK/Layer/LayerModifier.h>
#include <KavelSDK/Layer/Placement2d.h>
#include <KavelSDK/Node/NodeClassGenerator.h>
#include <KavelSDK/Type/ImageResolution.h>

#include <graphics/ConvertibleToShader.h>

#include <qix/containers/ObjectOption.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/values/Number.h>
#include <qix/values/PixelGeometry.h>

namespace kavel
{
// What produces the picture of a layer: once per frame a texture, through
// its own stack of modifiers. It is the canvas of its picture, the canvas
// provider of the objects it owns, and a texture input of shader chains;
// its resolution and size are its subclasses'.
class LayerGenerator : public AnnotatedElement,
                       public Canvas,
                       public CanvasProvider,
                       public graphics::ConvertibleToShader
{
public:
    qix::OwnedVector<LayerModifier> modifiers;

    // The generator's own picture this frame, none without one.
    virtual Texture* getTexture() = 0;
    // The picture to show this frame.
    Texture* updateTexture() { return getTexture(); }

    qix::Object* getObject() const override { return const_cast<LayerGenerator*>(this); }
    // What the generator owns measures against its picture, except its own
    // anchor, which measures against the placement canvas; its modifiers
    // place on its picture.
    const Canvas* getCanvas(const qix::Object* child) const override;
    const Canvas* getPlacementCanvas(const qix::Object* child) const override;
    // Tells its layer and the layer's renderer too, then the provider above.
    void invalidateCanvas() override;

    qix::Object* getShaderObject() override { return updateTexture(); }
    qix::Class* getDefaultClass() const override { return qix::findClass("UniformLayerGenerator"); }

    QIX_CLASS(LayerGenerator, AnnotatedElement, .abstract = true,
              .attributes = {{"friendlyName", "\"2D Generator\""},
                             {"extension", "\"compo\""},
                             {"presets", "{compo = 'Compo void, sep1 = void, uniform = 'UniformLayerGenerator void, "
                                         "linearGradient = 'LinearGradientLayerGenerator void, "
                                         "radialGradient = 'RadialGradientLayerGenerator void, "
                                         "nPointsGradient = 'MultiPointGradientLayerGenerator void, "
                                         "checkerBoard = 'CheckerBoardLayerGenerator void, "
                                         "dots = 'DotsLayerGenerator void, noise = 'NoiseLayerGenerator void, "
                                         "whiteNoise = 'WhiteNoiseLayerGenerator void, "
                                         "text = 'TextLayerGenerator void, sep3 = void, "
                                         "brick = 'BrickLayerGenerator void, wood = 'WoodLayerGenerator void, "
                                         "marble = 'MarbleLayerGenerator void, "
                                         "mandelbrot = 'MandelbrotFractalsLayerGenerator void, "
                                         "monjori = 'MonjoriLayerGenerator void, "
                                         "lensFlare = 'LensFlareLayerGenerator void, sep4 = void, "
                                         "curveFunction = 'FunctionCurveLayerGenerator void, "
                                         "radialFunction = 'RadialFunctionLayerGenerator void, sep5 = void, "
                                         "testPattern = 'TestPatternLayerGenerator void, "
                                         "glitch = 'GlitchLayerGenerator void, "
                                         "softEdge = 'SoftEdgeLayerGenerator void, sep6 = void, "
                                         "parentInput = 'ParentInputLayerGenerator void, "
                                         "videoInput = 'VideoInputLayerGenerator void, sep7 = void, "
                                         "isfGenerator = 'IsfLayerGenerator void, "
                                         "shader = 'ShaderLayerGenerator void}"}},
              .members = {{QIX_MEMBER(modifiers), .attributes = {{"showAtBottom", "True"}}}})
};

// A generator whose resolution comes from an external source, optionally
// cropped by its extractor placement. The extractor measures against the
// source.
class ExternalResolutionLayerGenerator : public ExtractorCanvas<LayerGenerator>
{
public:
    ExternalResolutionLayerGenerator();

    qix::PixelSize sourceResolution;
    qix::OwnedPointer<Placement2d> extractor;
    InheritableImageResolution resolution;

    qix::Ref<Transform2d> getExtractorTransform() const override;
    // The source as "sourceResolution" gives it, without a size.
    const Canvas* getSourceCanvas() const override;

    const Canvas* getCanvas(const qix::Object* child) const override;
    const Canvas* getPlacementCanvas(const qix::Object* child) const override;

protected:
    mutable SimpleCanvas sourceCanvas;

public:
    QIX_CLASS(ExternalResolutionLayerGenerator, LayerGenerator, .abstract = true,
              .members = {{QIX_MEMBER(sourceResolution), .readOnly = true, .attributes = {{"advanced", "True"}}},
                          {QIX_MEMBER(extractor), .attributes = {{"advanced", "True"},
                                                                 {"default", "=> 'Parametric2dPlacement {\n"
                                                                             "    anchor = {x=0.0,y=0.0},\n"
                                                                             "    position = {x=0.0,y=0.0},\n"
                                                                             "    scale = {stretch = True, size = "
                                                                             "{width=1.0,height=1.0,linked=True}}\n"
                                                                             "}"}}},
                          {QIX_MEMBER(resolution), .readOnly = true,
                           .attributes = {{"default", "{preset=\"inheritedResolution\",width=0, height=0}"}}}})
};

// An external image, with how its alpha is read.
class ExternalImageLayerGenerator : public ExternalResolutionLayerGenerator
{
public:
    // Typed by its declaration: an option over an owned alpha interpreter.
    qix::ObjectOption interpretAlpha;
    qix::Boolean alphaLayer;

    QIX_CLASS(ExternalImageLayerGenerator, ExternalResolutionLayerGenerator, .abstract = true,
              .members = {{QIX_MEMBER(interpretAlpha), .type = "Option(OwnedPointer(AlphaInterpreter))",
                           .attributes = {{"default", "{enabled=False, value = => 'StraightAlphaInterpreter void}"}}},
                          {QIX_MEMBER(alphaLayer), .readOnly = true, .attributes = {{"advanced", "True"}}}})
};

// A generator that sets its own resolution, or inherits one.
class ConfigurableResolutionLayerGenerator : public LayerGenerator
{
public:
    InheritableImageResolution resolution;
    // In meters; set with the inherited resolution.
    glm::vec2 inheritedSize{0.0f};

    glm::vec2 getSize() const override { return inheritedSize; }
    glm::vec2 getResolution() const override { return glm::vec2(resolution.getResolution()); }

    QIX_CLASS(ConfigurableResolutionLayerGenerator, LayerGenerator, .abstract = true,
              .members = {{QIX_MEMBER(resolution), .attributes = {{"excludeFromPresets", "True"}}}})
};

class ShaderBasedLayerGeneratorClassGenerator;

// A generator whose picture is one shader texture, of the class its class
// names in "shader"; "ShaderBasedLayerGenerator(X)" is the generator of the
// texture class X.
class ShaderBasedLayerGenerator : public ShaderHost<ConfigurableResolutionLayerGenerator, Texture>
{
public:
    // No picture yet: the texture is drawn once the layer pipeline is.
    Texture* getTexture() override { return nullptr; }

    // Its class object makes the inherited resolution advanced.
    class ShaderBasedLayerGeneratorClass;
    static qix::Class* createShaderBasedLayerGeneratorClass();

    QIX_CLASS(ShaderBasedLayerGenerator, ConfigurableResolutionLayerGenerator, .abstract = true,
              .templates = {{.name = "ShaderBasedLayerGenerator",
                             .create = &qix::makeGenerator<ShaderBasedLayerGeneratorClassGenerator>}})
};

class ShaderBasedLayerGeneratorClassGenerator : public OneParameterClassGenerator<ShaderBasedLayerGenerator>
{
public:
    using ShaderBasedLayerGeneratorClass = GeneratedClass;
    ShaderBasedLayerGeneratorClassGenerator() : OneParameterClassGenerator("ShaderBasedLayerGenerator", "shader") {}
};
} // namespace kavel

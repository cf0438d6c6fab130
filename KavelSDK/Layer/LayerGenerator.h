#pragma once

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Graphics/ShaderHost.h>
#include <KavelSDK/Graphics/Texture/AlphaInterpreter.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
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

namespace graphics
{
class PixelFormat;
}

namespace kavel
{
class DepthMap;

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
    virtual bool hasDepthMap() const { return false; }
    virtual DepthMap* getDepthMap() { return nullptr; }

    // The picture to show this frame, through the modifiers: always the
    // same output object, which renderers may hold on to; none when the
    // generator has no picture. A generator the life cycle has not loaded
    // or updated yet is loaded and updated first.
    Texture* updateTexture();
    Texture* getOutputTexture() noexcept { return &outputTexture; }

    uint32_t getTypeColour() const override { return getLayerTypeColour(); }
    void accept(ElementVisitor& visitor) override;
    bool isProfiled() const override { return true; }
    bool onPreload() override;
    // Any generator converts to any other, keeping its modifier stack.
    bool canConvertFrom(const qix::Object& source) const override;
    void convertFrom(const qix::Object& source) override;

    // The quality of the composition the generator lies in.
    RenderingQuality* getRenderingQuality() const override;
    qix::Object* getObject() const override { return const_cast<LayerGenerator*>(this); }
    // What the generator owns measures against its picture, except its own
    // anchor, which measures against the placement canvas; its modifiers
    // place on its picture.
    const Canvas* getCanvas(const qix::Object* child) const override;
    const Canvas* getPlacementCanvas(const qix::Object* child) const override;
    // Tells its layer and the layer's renderer too, then the provider above.
    void invalidateCanvas() override;

    qix::Object* getShaderObject() override { return &outputTexture; }
    qix::Class* getDefaultClass() const override { return qix::findClass("UniformLayerGenerator"); }

private:
    // The wrapped picture unchanged, with the helpers of the picture and of
    // the modifiers' masks.
    HelpersTexture outputTexture;

public:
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
    // The raw picture of the source: an image, a video frame, an input.
    virtual Texture* getSourceTexture() = 0;

    // The source, cut by the extractor unless it is the identity.
    Texture* getTexture() override;
    glm::vec2 getSize() const override { return glm::vec2(0.0f); }
    glm::vec2 getResolution() const override { return glm::vec2(resolution.getResolution()); }

    // Without an undo step of its own.
    void setSourceResolution(int width, int height);
    void setSourceResolution(const ImageResolution& size);
    // The resolution the extractor cuts out of the source, named after it.
    void updateInheritedResolution();

    void update(const FrameInformation& frame) override;
    bool isTransactionUnit() const override { return true; }
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    const Canvas* getCanvas(const qix::Object* child) const override;
    const Canvas* getPlacementCanvas(const qix::Object* child) const override;

protected:
    mutable SimpleCanvas sourceCanvas;
    ExtractedTexture extractedTexture;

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
    ExternalImageLayerGenerator();

    // Typed by its declaration: an option over an owned alpha interpreter.
    qix::ObjectOption interpretAlpha;
    qix::Boolean alphaLayer;

    // Whether the source has alpha, and an interpreter that reads it;
    // without an undo step of its own.
    void updateAlphaFromFormat(const graphics::PixelFormat& format);
    void setSourceResolutionAndFormat(const ImageResolution& size, const graphics::PixelFormat& format);
    // The interpreter held by "interpretAlpha", none when it holds none.
    AlphaInterpreter* getAlphaInterpreter() const;

    bool isVariableVisible(const qix::Object* variable) const override;
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;
    uint64_t getChangeCount() const override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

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

    // Inherits the resolution and size of its resolution source.
    void preUpdate(const FrameInformation& frame) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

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
    // The hosted texture at the generator's resolution; none when the class
    // names no texture class.
    Texture* getTexture() override;
    // Older documents stored a checkerboard's or a gradient's colours as
    // "beginColor" and "endColor".
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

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

// The element itself when it is a generator, else the generator held by its
// first owned pointer to generators below the element's own variables;
// none otherwise.
LayerGenerator* findLayerGenerator(Element* element);
} // namespace kavel

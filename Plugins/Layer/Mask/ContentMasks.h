#pragma once

#include <KavelSDK/Animation/StandalonePlayer.h>
#include <KavelSDK/Graphics/Texture/TextureMaps.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Layer/Mask.h>
#include <KavelSDK/Tool/Function/Function.h>
#include <KavelSDK/Tool/NoiseFunction.h>
#include <KavelSDK/Type/Canvas2d.h>
#include <KavelSDK/Type/Interval.h>
#include <KavelSDK/Type/Size2d.h>

#include <Plugins/Layer/Mask/ColorMaskTexture.kglsl.h>
#include <Plugins/Layer/Mask/ColorSelectors.h>
#include <Plugins/Layer/Mask/DepthMaskTexture.kglsl.h>
#include <Plugins/Layer/Mask/FunctionMaskTexture.kglsl.h>
#include <Plugins/Layer/Mask/MaskTexture.h>
#include <Plugins/Layer/Mask/NoiseMaskTexture.kglsl.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Integer.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>
#include <qix/values/Seed.h>

namespace kavel
{
// The colour selector's value of each pixel of the input texture.
class ColorMaskTexture : public MaskTexture
{
public:
    qix::WeakPointer<Texture> inputTexture;
    qix::WeakPointer<ColorSelector> colorSelector;

    QIX_CLASS(ColorMaskTexture, MaskTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerMask_ColorMaskTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Mask/ColorMaskTexture.kglsl\""},
                             {"baseLookupCost", "0.1"}},
              .members = {{QIX_MEMBER(inputTexture)}, {QIX_MEMBER(colorSelector)}})
};

// Masks a layer by colour: the current texture of the layer, or the output
// of a generator the user picks, through a colour selector. It reads a new
// picture every frame, so it counts as changed in every frame.
class ColorMask : public Mask
{
public:
    ColorMask();

    qix::OwnedPointer<ColorSelector> colorSelector;
    qix::WeakPointer<LayerGenerator> colorMap;

    // None without a selector or without a source picture.
    Texture* getMaskTexture(const LayerTexture& input) override;
    // The picked composition's multisampling; 1 for anything else.
    int getMultiSampling() const override;
    uint64_t getChangeCount() const override;
    bool checkValidity(qix::SuccessStatus& result) override;
    // Older documents named the colour map "customColorMap" and kept a
    // "useCustomColorMap" flag, now implied by the colour map.
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

    ColorMaskTexture& getEmbeddedTexture() noexcept { return texture; }

private:
    // The picked generator, when it is neither the mask nor one of its owners.
    LayerGenerator* getUsableColorMap() const;

    ColorMaskTexture texture;

    QIX_CLASS(ColorMask, Mask,
              .members = {{QIX_MEMBER(colorSelector), .attributes = {{"default", "=> 'ChannelColorSelector void"}}},
                          {QIX_MEMBER(colorMap), .attributes = {{"textWhenEmpty", "\"< Current >\""}}}})
};

// The distance of each pixel from the camera, read from a depth map, mapped
// from the interval onto 0..1 and through a function.
class DepthMaskTexture : public MaskTexture
{
public:
    DepthMaskTexture();

    qix::WeakPointer<DepthMap> depthMap;
    Interval distanceInterval;
    qix::Boolean includeBackground{true};
    qix::OwnedPointer<Function> function;

    static constexpr const char* functionClassExpression =
        "OwnedPointer(Function({input=Percentage,output=Percentage}))";

    QIX_CLASS(DepthMaskTexture, MaskTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerMask_DepthMaskTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Mask/DepthMaskTexture.kglsl\""},
                             {"baseLookupCost", "0.9"}},
              .members = {
                  {QIX_MEMBER(depthMap)},
                  {QIX_MEMBER(distanceInterval), .type = "Interval(PositiveMeters)",
                   .attributes = {{"default", "{begin=0.0,end=10.0,center=5.0,size=10.0}"}}},
                  {QIX_MEMBER(includeBackground), .attributes = {{"default", "True"}}},
                  {QIX_MEMBER(function), .type = functionClassExpression,
                   .attributes = {{"default", "=> 'ParametricScalarFunction({input=Percentage,output=Percentage}) "
                                              "{shape = => 'BrightnessContrastGammaFunctionShape void, "
                                              "parameters = {period=1.0, maximum=1.0, wrapMode=\"clamp\"}}"},
                                  {"propagateChildrenChanges", "True"}}}})
};

// Masks a layer by distance from the camera, over the current layer's depth
// map or a picked generator's. Its interval, background flag and function
// are its texture's.
class DepthMask : public Mask
{
public:
    DepthMask();
    ~DepthMask() override;

    qix::WeakPointer<LayerGenerator> depthMap;

    // None without a depth map.
    Texture* getMaskTexture(const LayerTexture& input) override;
    int getMultiSampling() const override;
    uint64_t getChangeCount() const override;
    bool checkValidity(qix::SuccessStatus& result) override;
    // Older documents named the depth map "customDepthMap" and kept a
    // "useCustomDepthMap" flag, now implied by the depth map.
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

    DepthMaskTexture* getMemberTexture() noexcept { return destroying ? nullptr : &texture; }

    static qix::Class* createDepthMaskClass();

private:
    bool destroying = false;
    DepthMaskTexture texture;

    QIX_CLASS(DepthMask, Mask,
              .members = {{QIX_MEMBER(depthMap), .attributes = {{"textWhenEmpty", "\"< Current >\""}}}})
};

// The inner mask's value through a function.
class FunctionMaskTexture : public MaskTexture
{
public:
    FunctionMaskTexture();

    qix::WeakPointer<Texture> maskTexture;
    qix::OwnedPointer<Function> function;

    static constexpr const char* functionClassExpression =
        "OwnedPointer(Function({input=Percentage,output=Percentage}))";

    QIX_CLASS(FunctionMaskTexture, MaskTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerMask_FunctionMaskTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Mask/FunctionMaskTexture.kglsl\""},
                             {"baseLookupCost", "0.1"}},
              .members = {
                  {QIX_MEMBER(maskTexture)},
                  {QIX_MEMBER(function), .type = functionClassExpression,
                   .attributes = {{"default", "=> 'ParametricScalarFunction({input=Percentage,output=Percentage}) "
                                              "{parameters={period=1.0, maximum=1.0}}"},
                                  {"propagateChildrenChanges", "True"}}}})
};

// Another mask's value through a curve. Only the inner mask's texture
// counts: its inversion acts inside it, its blending mode and opacity not.
class FunctionMask : public Mask
{
public:
    FunctionMask();
    ~FunctionMask() override;

    qix::OwnedPointer<Mask> mask;

    // None without an inner mask or without its texture.
    Texture* getMaskTexture(const LayerTexture& input) override;
    // The function mask, then its inner mask.
    void acceptMaskVisitor(HelpersHost& visitor) override;

    FunctionMaskTexture* getMemberTexture() noexcept { return destroying ? nullptr : &texture; }

    static qix::Class* createFunctionMaskClass();

private:
    bool destroying = false;
    FunctionMaskTexture texture;

    QIX_CLASS(FunctionMask, Mask,
              .members = {{QIX_MEMBER(mask),
                           .attributes = {{"default", "=> 'LinearMask void"}, {"displayInElementTree", "True"}}}})
};

// Octaves of a noise function summed over the canvas, moving in time with
// a transport of its own.
class NoiseMaskTexture : public MaskTexture
{
public:
    NoiseMaskTexture();

    qix::OwnedPointer<NoiseFunction> function;
    qix::Seed seed;
    Size2d scale;
    Canvas2dPosition offset;
    StandalonePlayableCueTransport transport;
    qix::Percentage fractalize{1.0};
    qix::StrictlyPositiveInteger octaves;
    qix::Percentage frequencyMultiplier{0.5};
    qix::Boolean absolute{false};

    // Each octave is one more noise lookup.
    double getLookupCost() override;

    QIX_CLASS(NoiseMaskTexture, MaskTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerMask_NoiseMaskTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Mask/NoiseMaskTexture.kglsl\""},
                             {"baseLookupCost", "0.5"}},
              .members = {
                  {QIX_MEMBER(function), .attributes = {{"default", "=> 'PerlinNoiseFunction void"}}},
                  {QIX_MEMBER(seed)},
                  {QIX_MEMBER(scale), .type = "Size2d(PositiveReal)",
                   .attributes = {{"default", "{width=0.1, height=0.1, linked=True}"}}},
                  {QIX_MEMBER(offset), .attributes = {{"default", "{x=0.5, y=0.5}"}}},
                  {QIX_MEMBER(transport), .attributes = {{"default", "{length=+oo}"}, {"excludeFromPresets", "True"}}},
                  {QIX_MEMBER(fractalize), .attributes = {{"default", "1."}, {"advanced", "True"}}},
                  {QIX_MEMBER(octaves), .attributes = {{"default", "1"}}},
                  {QIX_MEMBER(frequencyMultiplier), .attributes = {{"default", "0.5"}, {"advanced", "True"}}},
                  {QIX_MEMBER(absolute), .attributes = {{"default", "False"}}}})
};

// A fractal noise over the canvas; its members are its texture's.
class NoiseMask : public Mask
{
public:
    NoiseMask();
    ~NoiseMask() override;

    // The texture, its members untouched but for the inversion.
    Texture* getMaskTexture(const LayerTexture& input) override;

    NoiseMaskTexture* getMemberTexture() noexcept { return destroying ? nullptr : &texture; }

    static qix::Class* createNoiseMaskClass();

private:
    bool destroying = false;
    NoiseMaskTexture texture;

    QIX_CLASS(NoiseMask, Mask)
};
} // namespace kavel

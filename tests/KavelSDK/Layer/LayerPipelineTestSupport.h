#pragma once

// Test classes of the layer pipeline: a generator of a uniform picture,
// modifiers that answer a given texture, none, or run a nested stack, masks
// whose mask textures are uniform grey, and stand-ins for the plug-in
// classes the module names or looks up by name; those the module makes by
// name, or whose names it compares, are the layer plug-in's own.

#include "KavelSDK/Layer/LayerTreeTestSupport.h"

#include <KavelSDK/Graphics/HelpersHost.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Layer/LayerModifier.h>
#include <KavelSDK/Layer/Mask.h>
#include <KavelSDK/VideoProcessor/ContentArea.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Color.h>
#include <qix/values/Real.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace layertest
{
// A generator whose picture is a uniform texture (none when `withPicture`
// is off); it counts its updates.
class PipelineUniformGenerator : public kavel::LayerGenerator
{
public:
    kavel::UniformTexture picture;
    bool withPicture = true;
    int updates = 0;
    glm::vec2 resolution{64.0f, 32.0f};

    kavel::Texture* getTexture() override { return withPicture ? &picture : nullptr; }
    glm::vec2 getResolution() const override { return resolution; }
    glm::vec2 getSize() const override { return {1.0f, 0.5f}; }
    void update(const kavel::FrameInformation& frame) override
    {
        ++updates;
        LayerGenerator::update(frame);
    }

    QIX_CLASS(PipelineUniformGenerator, LayerGenerator)
};

// What a test modifier saw of the published input while it ran.
struct SeenInput
{
    glm::vec2 canvasResolution{0.0f};
    kavel::Texture* texture = nullptr;
    kavel::DepthMap* depthMap = nullptr;
    int64_t frameNumber = 0;
};

// A modifier that answers `answer` (the input when `passThrough`), runs the
// modifiers of `inner` on its input first, and can throw or drop the depth.
class PipelineModifier : public kavel::LayerModifier
{
public:
    qix::OwnedVector<kavel::LayerModifier> inner;

    bool passThrough = true;
    kavel::Texture* answer = nullptr;
    bool dropsDepth = false;
    bool throws = false;
    std::vector<SeenInput> seen;
    std::vector<kavel::DepthMap*> inputDepths;
    std::function<void()> whileModifying;

    kavel::DepthMap* getOutputDepthMap(const kavel::LayerTexture& input) override
    {
        return dropsDepth ? nullptr : LayerModifier::getOutputDepthMap(input);
    }
    kavel::Texture* modify(const kavel::LayerTexture& input) override
    {
        const kavel::CurrentModifierInput& current = kavel::CurrentModifierInput::get();
        seen.push_back({current.canvasResolution, current.texture, current.depthMap, current.frameNumber});
        inputDepths.push_back(input.depthMap);
        if (inner.size() > 0)
            kavel::applyLayerModifiers(inner, input);
        if (whileModifying)
            whileModifying();
        if (throws)
            throw std::runtime_error("modifier failed");
        return passThrough ? input.texture : answer;
    }

    QIX_CLASS(PipelineModifier, LayerModifier, .members = {{QIX_MEMBER(inner)}})
};

// A mask whose mask texture is grey at `level`, opaque, as the plug-ins'
// mask textures are (the compositor reads the red channel).
class PipelineMask : public kavel::Mask
{
public:
    kavel::UniformTexture grey;
    bool valid = true;
    bool withTexture = true;
    int texturesAsked = 0;

    void setLevel(double level) { grey.color.setValue(level, level, level, 1.0); }
    bool isValid() const override { return valid; }
    kavel::Texture* getMaskTexture(const kavel::LayerTexture& /*input*/) override
    {
        ++texturesAsked;
        return withTexture ? &grey : nullptr;
    }

    QIX_CLASS(PipelineMask, Mask)
};

// A mask holding masks, as the plug-ins' group mask does.
class PipelineGroupMask : public PipelineMask
{
public:
    qix::OwnedVector<kavel::Mask> masks;

    QIX_CLASS(PipelineGroupMask, PipelineMask, .members = {{QIX_MEMBER(masks)}})
};

// A content area of a known canvas, holding masks.
class PipelineContentArea : public kavel::ContentArea
{
public:
    glm::vec2 getSize() const override { return {4.0f, 3.0f}; }
    glm::vec2 getResolution() const override { return {800.0f, 600.0f}; }

    QIX_CLASS(PipelineContentArea, ContentArea)
};

// A mask owning a colour selector, which older colour masks become.
class PipelineColorMask : public PipelineMask
{
public:
    qix::OwnedPointer<kavel::ColorSelector> selector;
    // What upgradeLegacyMask answered for the stored "mask".
    std::vector<bool> upgraded;

    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override
    {
        if (name == "mask")
        {
            const bool done = kavel::ColorSelector::upgradeLegacyMask(importer, name, selector);
            upgraded.push_back(done);
            if (done)
                return true;
        }
        return PipelineMask::loadVariable(importer, name);
    }

    QIX_CLASS(PipelineColorMask, PipelineMask, .members = {{QIX_MEMBER(selector)}})
};

// An older gradient's colours, held by a gradient generator.
class PipelineGradient : public qix::Object
{
public:
    qix::ColorWithAlpha beginColor;
    qix::ColorWithAlpha endColor;

    QIX_CLASS(PipelineGradient, Object, .members = {{QIX_MEMBER(beginColor)}, {QIX_MEMBER(endColor)}})
};

// A shader-based generator with a gradient of its own, as the gradient
// generators have.
class PipelineGradientGenerator : public kavel::ShaderBasedLayerGenerator
{
public:
    qix::OwnedPointer<PipelineGradient> gradient;

    QIX_CLASS(PipelineGradientGenerator, ShaderBasedLayerGenerator, .abstract = false,
              .members = {{QIX_MEMBER(gradient)}})
};

// An external generator whose source is a uniform picture.
class PipelineExternalGenerator : public kavel::ExternalImageLayerGenerator
{
public:
    kavel::UniformTexture source;

    kavel::Texture* getSourceTexture() override { return &source; }

    QIX_CLASS(PipelineExternalGenerator, ExternalImageLayerGenerator, .abstract = false,
              .attributes = {{"friendlyName", "\"Pipeline Image\""}})
};

// An element holding a generator by pointer, below other variables.
class PipelineGeneratorHolder : public kavel::AnnotatedElement
{
public:
    qix::OwnedPointer<kavel::Element> other;
    qix::OwnedPointer<kavel::LayerGenerator> held;

    QIX_CLASS(PipelineGeneratorHolder, AnnotatedElement, .members = {{QIX_MEMBER(other)}, {QIX_MEMBER(held)}})
};

// Shows a mask texture's value (its first component) opaque in red, so that
// a draw of it can be read back whatever the mask leaves in alpha.
class PipelineMaskProbe : public kavel::Texture
{
public:
    qix::WeakPointer<kavel::Texture> mask;

    QIX_CLASS(PipelineMaskProbe, Texture,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"Texture.kglsl\\\"\n"
                              "struct PipelineMaskProbe : Texture { Texture mask;\n"
                              "  vec4 compute(mat3 coordinates) {\n"
                              "    return vec4(mask.compute(coordinates).x, 0.0, 0.0, 1.0); } };\n\""}},
              .members = {{QIX_MEMBER(mask)}})
};

class PipelineTestClasses : public LayerTreeTestClasses
{
public:
    PipelineTestClasses()
    {
        declare<PipelineUniformGenerator>();
        declare<PipelineModifier>();
        declare<PipelineMask>();
        declare<PipelineGroupMask>();
        declare<PipelineContentArea>();
        declare<PipelineColorMask>();
        declare<PipelineGradient>();
        declare<PipelineGradientGenerator>();
        declare<PipelineExternalGenerator>();
        declare<PipelineMaskProbe>();
        declare<PipelineGeneratorHolder>();
    }
    juce::String getName() const override { return "LayerPipelineTest"; }
};

// The SDK's modules with the pipeline's test classes ahead of them, then the
// layer plug-in.
class LayerPipelineTest : public layerplugintest::LayerPluginTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new PipelineTestClasses(); }
};

// Writes down the elements handed to it as helpers, whether or not helpers
// are being collected.
class RecordingHelpersHost : public kavel::HelpersHost
{
public:
    std::vector<const qix::Object*> added;

    void addHelper(kavel::Element& element) override { added.push_back(&element); }
    void addHelpersFrom(kavel::HelpersHost* /*other*/) override {}
    void clearHelpers() override { added.clear(); }
    const std::vector<kavel::HelperRecord>& getHelpers() const override { return records; }

private:
    std::vector<kavel::HelperRecord> records;
};

// An object of T made through its class, with the declared defaults.
template <class T>
qix::Ref<T> makeDeclared()
{
    return qix::Ref<T>(qix::Object::castTo<T>(T::getStaticClass()->createObject()));
}

// A stack of test modifiers in a vector the test owns.
struct ModifierStack
{
    qix::OwnedVector<kavel::LayerModifier> modifiers;

    PipelineModifier* add(bool active = true)
    {
        auto* modifier = new PipelineModifier();
        if (!active)
            modifier->setActivation(qix::ActivationState::inactive);
        modifiers.append(modifier, false);
        return modifier;
    }
};
} // namespace layertest

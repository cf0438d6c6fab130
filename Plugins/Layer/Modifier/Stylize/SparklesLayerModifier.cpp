#include <Plugins/Layer/Modifier/Stylize/SparklesLayerModifier.h>

#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Layer/DeclaredDefault.h>

#include <graphics/FrameBufferParameters.h>
#include <graphics/GraphicsEnumerations.h>

#include <qix/core/Class.h>
#include <qix/core/ClassDeclaration.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kavel
{
namespace
{
// The class object of the sparkles: its declared members without a field
// of the modifier's are the embedded objects' members.
class SparklesLayerModifierClass : public qix::DeclaredClass<SparklesLayerModifier>
{
public:
    qix::Object* getVariable(qix::Object* instance, int index) const override
    {
        const auto& own = SparklesLayerModifier::getClassDeclaration().members;
        const int ownStart = getNumVariables() - static_cast<int>(own.size());
        if (instance == nullptr || index < ownStart || index >= getNumVariables()
            || own[static_cast<size_t>(index - ownStart)].member.isSet())
            return qix::DeclaredClass<SparklesLayerModifier>::getVariable(instance, index);
        return static_cast<SparklesLayerModifier*>(instance)->getOfferedMember(index - ownStart);
    }
};

// A side of the canvas in whole pixels; 0 for what is no size.
int wholePixels(float side)
{
    if (!std::isfinite(side) || !(side >= 1.0f))
        return 0;
    return static_cast<int>(std::min(side, 1073741824.0f));
}

constexpr const char* offeredNames[] = {"precision", "attractionIterations", "attractionStep", "intensityThreshold",
                                        "size",      "sizeFunction",         "lightness",      "sourceLevel"};
} // namespace

SparklesGeometryShader::SparklesGeometryShader()
{
    loadDeclaredDefault(getStaticClass(), "size", size);
}

SparklesLayerModifier::SparklesLayerModifier()
{
    for (qix::Object* embedded :
         std::initializer_list<qix::Object*>{&applyMask, &plane, &geometryShader, &fragmentShader, &finalTexture})
        embedded->setOwner(this);
    // The parameters are the modifier's: their changes reach it, and the
    // size measures against the layer's canvas.
    for (int i = 0; i < static_cast<int>(std::size(offeredNames)); ++i)
        if (qix::Object* member = getOfferedMember(i))
        {
            member->setOwner(this);
            loadDeclaredDefault(getStaticClass(), offeredNames[i], *member);
        }
    loadDeclaredDefault(getStaticClass(), "sprites", sprites);
}

SparklesLayerModifier::~SparklesLayerModifier()
{
    plane.precision.setOwner(&plane);
    for (qix::Object* member : std::initializer_list<qix::Object*>{
             &geometryShader.attractionIterations, &geometryShader.attractionStep, &geometryShader.intensityThreshold,
             &geometryShader.size, &geometryShader.sizeFunction})
        member->setOwner(&geometryShader);
    fragmentShader.lightness.setOwner(&fragmentShader);
    finalTexture.sourceLevel.setOwner(&finalTexture);
}

qix::Object* SparklesLayerModifier::getOfferedMember(int ownIndex) noexcept
{
    switch (ownIndex)
    {
        case 0: return &plane.precision;
        case 1: return &geometryShader.attractionIterations;
        case 2: return &geometryShader.attractionStep;
        case 3: return &geometryShader.intensityThreshold;
        case 4: return &geometryShader.size;
        case 5: return &geometryShader.sizeFunction;
        case 6: return &fragmentShader.lightness;
        case 7: return &finalTexture.sourceLevel;
        default: return nullptr;
    }
}

qix::Class* SparklesLayerModifier::createSparklesLayerModifierClass()
{
    return new SparklesLayerModifierClass();
}

bool SparklesLayerModifier::onPreload()
{
    // The frame buffer is made at the first draw, at the canvas's size.
    sparklesRenderer.initialize(getGraphicsContext(), this, juce::String(), false);
    return LayerModifier::onPreload();
}

void SparklesLayerModifier::onUnload()
{
    // The grid's buffers go back to the context with the frame buffer.
    if (graphics::GraphicsContext* context = getGraphicsContext())
        plane.releaseGraphicsResources(*context);
    LayerModifier::onUnload();
    sparklesRenderer.release();
}

void SparklesLayerModifier::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &plane.precision)
        plane.variableChanged(variable, variable);
    LayerModifier::variableChanged(variable, origin);
}

uint64_t SparklesLayerModifier::getChangeCount() const
{
    return static_cast<uint64_t>(std::max(getCurrentFrameNumber(), 0));
}

Texture* SparklesLayerModifier::modify(const LayerTexture& input)
{
    if (input.texture == nullptr || input.canvas == nullptr)
        return nullptr;
    Texture* mask = applyMasks(input);
    applyMask.inputTexture.set(input.texture, true);
    applyMask.maskTexture.set(mask, true);
    applyMask.opacity.setValue(1.0, true);
    geometryShader.texture.set(&applyMask, true);

    // The sprite images of this frame; the shader reads the first.
    std::vector<qix::Object*> images;
    for (int i = 0; i < sprites.size(); ++i)
    {
        LayerGenerator* generator = sprites[i];
        if (generator == nullptr || !generator->isActivationOn())
            continue;
        if (Texture* image = generator->updateTexture())
            if (std::find(images.begin(), images.end(), image) == images.end())
                images.push_back(image);
    }
    if (images.empty())
        if (GraphicsStandardResources* resources = GraphicsStandardResources::getInstance())
            images.push_back(&resources->whiteTexture);
    if (fragmentShader.textures.getTargets() != images)
        fragmentShader.textures.setElements(images, true);

    const glm::vec2 resolution = input.canvas->getResolution();
    sparklesRenderer.setResolution(wholePixels(resolution.x), wholePixels(resolution.y));
    if (sparklesRenderer.parameters.renderTargets.size() == 0)
        sparklesRenderer.parameters.addColorRenderTarget(graphics::RenderTargetType::pixel2dBuffer,
                                                         graphics::PixelComponents::colorWithAlpha,
                                                         graphics::PixelType::clamped8Bits, true, true, 0);
    if (!sparklesRenderer.bindFrameBuffer())
        return nullptr;
    sparklesRenderer.beginRender(glm::vec4(0.0f), false);
    GraphicsRenderer& renderer = *sparklesRenderer.renderer;
    renderer.pushBlendingMode(BlendingMode::linearDodge);
    juce::String message;
    if (plane.prepareRender(renderer, graphics::GeometryType::points, false, message)
        && renderer.beginDraw(fragmentShader, &geometryShader))
    {
        plane.render(renderer, graphics::GeometryType::points, 1);
        renderer.endDraw();
    }
    renderer.popBlendingMode();
    sparklesRenderer.endRender(-1);

    finalTexture.inputTexture.set(input.texture, true);
    finalTexture.maskTexture.set(mask, true);
    finalTexture.sparklesTexture.set(
        !sparklesRenderer.outputTextures.empty() ? sparklesRenderer.outputTextures[0].get() : nullptr, true);
    return &finalTexture;
}
} // namespace kavel

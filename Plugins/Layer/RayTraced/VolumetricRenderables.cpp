#include <Plugins/Layer/RayTraced/VolumetricRenderables.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>

#include <graphics/FrameBuffer.h>
#include <graphics/FrameBufferParameters.h>
#include <graphics/GraphicsContext.h>

#include <qix/core/ClassDeclaration.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>

#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kavel
{
// --- VolumetricLightRenderable -------------------------------------------------------------------

VolumetricLightRenderable::VolumetricLightRenderable()
{
    texture.setOwner(this);
    sceneDepth.setOwner(this);
}

void VolumetricLightRenderable::releaseDepthCopy()
{
    sceneDepth.setPixelBuffer(nullptr);
    if (depthCopy != nullptr && depthCopyContext != nullptr)
        depthCopyContext->destroyResampledFrameBuffer(depthCopy);
    depthCopy = nullptr;
    depthCopyContext = nullptr;
}

void VolumetricLightRenderable::onDeactivate()
{
    releaseDepthCopy();
    RayTracedRenderable::onDeactivate();
}

DepthMap* VolumetricLightRenderable::copyDepth(GraphicsRenderer& renderer)
{
    if (!enableDepthTest.getValue())
        return nullptr;
    FrameBufferRenderer* target = renderer.getFrameBufferRenderer();
    if (target == nullptr || target->frameBuffer == nullptr || target->context == nullptr
        || !target->parameters.hasDepthRenderTarget())
        return nullptr;

    // The target's size, samples and mip-mapping with its depth targets only.
    graphics::FrameBufferParameters parameters;
    target->parameters.copyTo(parameters);
    for (int i = parameters.renderTargets.size(); --i >= 0;)
        if (dynamic_cast<graphics::DepthRenderTargetParameters*>(parameters.renderTargets[i]) == nullptr)
            parameters.renderTargets.removeAt(i, false);

    if (depthCopy == nullptr || depthCopyContext != target->context || !depthCopy->getParameters().equals(parameters))
    {
        releaseDepthCopy();
        juce::String error;
        depthCopy = target->context->createResampledFrameBuffer(parameters, error, getPath());
        if (depthCopy == nullptr)
        {
            status.setError(error);
            return nullptr;
        }
        depthCopyContext = target->context;
        depthCopy->setOwnerObject(this);
    }
    target->frameBuffer->blitDepthTo(*depthCopy);

    graphics::Pixel2dBuffer* depth =
        depthCopy->getNumRenderTargets() > 0 ? depthCopy->getRenderTargetPixel2dBuffer(0) : nullptr;
    if (depth == nullptr)
        return nullptr;
    sceneDepth.setPixelBuffer(depth);
    const glm::mat4 projection = renderer.getProjectionMatrix();
    sceneDepth.projectionMatrix.setMatrix(projection);
    sceneDepth.inverseProjectionMatrix.setMatrix(glm::inverse(projection));
    return &sceneDepth;
}

RayTracedTexture* VolumetricLightRenderable::getRayTracedTexture(GraphicsRenderer& renderer)
{
    std::vector<LightShader*> current;
    renderer.getLightShaders(true, current);
    bool same = texture.lights.getHeldCount() == static_cast<int>(current.size());
    for (size_t i = 0; same && i < current.size(); ++i)
        same = texture.lights.getHeldTarget(static_cast<int>(i)) == current[i];
    if (!same)
        texture.lights.setElements(std::vector<qix::Object*>(current.begin(), current.end()), true);
    texture.brightness.setValue(brightness.getValue(), true);
    texture.maxSamplesPerLight.setValue(quality.getValue(), true);

    DepthMap* depth = copyDepth(renderer);
    if (depth == nullptr)
    {
        sceneDepth.setPixelBuffer(nullptr);
        GraphicsStandardResources* resources = renderer.getStandardResources();
        depth = resources != nullptr ? &resources->emptyDepthMap : nullptr;
    }
    texture.depthMap.set(depth, true);
    return &texture;
}

// --- VolumetricNoiseTexture ----------------------------------------------------------------------

// A texture made with new is the one its class makes: its transport and its
// processed noise included.
VolumetricNoiseTexture::VolumetricNoiseTexture()
{
    for (const auto& declared : getClassDeclaration().members)
        if (declared.member.isSet())
            for (const qix::AttributeDeclaration& attribute : declared.attributes)
                if (attribute.name == "default")
                    if (qix::Object* member = declared.member.get(*this))
                    {
                        qix::ExecutionContext silent;
                        if (const qix::StatePtr state = qix::State::parse(silent, attribute.literal, "default"))
                            member->loadFromState(silent, *state, nullptr, 1);
                    }
}

// --- VolumetricNoiseRenderable -------------------------------------------------------------------

namespace
{
// The texture's members copied into the renderable: all from its steps on.
constexpr int firstCopiedTextureMember = 4;
} // namespace

class VolumetricNoiseRenderable::VolumetricNoiseRenderableClass : public qix::DeclaredClass<VolumetricNoiseRenderable>
{
public:
    void declareVariables(qix::ExecutionContext& context) override
    {
        DeclaredClass::declareVariables(context);
        ownEnd = getNumVariables();
        const juce::String textureClass = VolumetricNoiseTexture::getClassExpression();
        if (qix::Class* copied = resolveClassExpression(textureClass))
            copied->initialize();
        copyVariableDeclarations(textureClass, firstCopiedTextureMember, -1);
    }

    // The own members end where the copied ones begin, not at the end of
    // the declarations, as the declared class alone would count them.
    qix::Object* getVariable(qix::Object* instance, int index) const override
    {
        const auto& own = VolumetricNoiseRenderable::getClassDeclaration().members;
        const int ownStart = ownEnd - static_cast<int>(own.size());
        if (index < ownStart)
            return qix::Class::getVariable(instance, index);
        if (instance == nullptr || index >= getNumVariables())
            return nullptr;
        if (index < ownEnd)
            return own[static_cast<size_t>(index - ownStart)].member.get(
                *static_cast<VolumetricNoiseRenderable*>(instance));
        VolumetricNoiseTexture* texture = static_cast<VolumetricNoiseRenderable*>(instance)->getMemberTexture();
        return texture != nullptr ? texture->getVariable(index - ownEnd + firstCopiedTextureMember) : nullptr;
    }

    bool isVariableAtFixedPlace(int index) const override
    {
        const auto& own = VolumetricNoiseRenderable::getClassDeclaration().members;
        const int ownStart = ownEnd - static_cast<int>(own.size());
        if (index < ownStart)
        {
            const qix::Class* base = getBaseClassIfKnown();
            return index >= 0 && base != nullptr && base->isVariableAtFixedPlace(index);
        }
        return index < ownEnd && own[static_cast<size_t>(index - ownStart)].member.isSet();
    }

private:
    int ownEnd = 0;
};

qix::Class* VolumetricNoiseRenderable::createVolumetricNoiseRenderableClass()
{
    return new VolumetricNoiseRenderableClass();
}

VolumetricNoiseRenderable::VolumetricNoiseRenderable()
    : distanceRange(qix::PositiveMeters::getStaticClass(), 15.0, 30.0, 0.0, 30.0)
{
    // The texture stays unowned, so that refreshing its uniforms at each draw
    // is no change of the renderable; the members it shares are the
    // renderable's.
    for (qix::Object* shared :
         std::initializer_list<qix::Object*>{&texture.steps, &texture.backgroundColor, &texture.lowDensityColor,
                                             &texture.highDensityColor, &texture.transport, &texture.noise})
        shared->setOwner(this);
    emptyGeometry.setOwner(this);
    fullMask.setOwner(this);
    compositeMask.setOwner(this);
}

VolumetricNoiseRenderable::~VolumetricNoiseRenderable()
{
    destroying = true;
}

void VolumetricNoiseRenderable::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &texture.noise || variable == &texture.transport)
        texture.variableChanged(variable, origin);
    RayTracedRenderable::variableChanged(variable, origin);
}

RayTracedTexture* VolumetricNoiseRenderable::getRayTracedTexture(GraphicsRenderer& /*renderer*/)
{
    constexpr double nearest = 0.001;
    texture.logDistanceRange.x.setValue(std::log(std::max(nearest, distanceRange.getBeginValue())), true);
    texture.logDistanceRange.y.setValue(std::log(std::max(nearest, distanceRange.getEndValue())), true);

    std::vector<VertexMask*> accepted;
    collectAcceptingMasks(masks, emptyGeometry, accepted);
    if (accepted.empty())
    {
        fullMask.opacity.setValue(1.0, true);
        accepted.push_back(&fullMask);
    }
    compositeMask.setMasks(accepted);
    compositeMask.opacity.setValue(1.0, true);
    texture.mask.set(&compositeMask, true);
    return &texture;
}
} // namespace kavel

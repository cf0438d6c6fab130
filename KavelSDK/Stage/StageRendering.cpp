#include <KavelSDK/Stage/StageRendering.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Graphics/Texture/SamplerTexture.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Renderable/Renderable.h>
#include <KavelSDK/Stage/LedScreen.h>
#include <KavelSDK/Stage/StageNode.h>
#include <KavelSDK/Stage/StageRenderingOptions.h>
#include <KavelSDK/Stage/StageVisitors.h>
#include <KavelSDK/Stage/VideoProjector.h>
#include <KavelSDK/VideoProcessor/VideoRasterizerInfoMap.h>

#include <glm/geometric.hpp>

namespace kavel
{
namespace
{
// Where the default light comes from, in world coordinates.
constexpr glm::vec4 defaultLightDirection(-0.2f, -0.3f, -0.4f, 0.0f);
} // namespace

void renderStage(RootStageNode& root, GraphicsRenderer& renderer, StageRenderingOptions& options,
                 VideoRasterizerInfoMap* rasterizerInfoMap, bool depthOnly, bool uniformWhite)
{
    StageRenderArguments arguments;
    arguments.options = &options;
    arguments.rasterizerInfoMap = rasterizerInfoMap;
    arguments.depthOnly = depthOnly;
    arguments.uniformWhite = uniformWhite;

    const int numLights = depthOnly ? 0 : pushStageLights(root, renderer, arguments);
    renderer.pushDepthState(true, true);
    renderer.enterCamera();
    {
        const ScopedElementTiming timing(root);
        root.render(renderer, arguments);
    }
    renderer.leaveCamera();
    renderer.popDepthState();
    if (numLights > 0)
        renderer.popLightShaders(numLights);

    if (!options.native3dContent.getValue() || depthOnly || rasterizerInfoMap == nullptr)
        return;
    Renderable* content = rasterizerInfoMap->contentRenderable.get();
    if (content == nullptr)
        return;
    Pure3dLayerInterpreter interpreter(false, false);
    interpreter.uniformWhite = uniformWhite;
    const ScopedElementTiming timing(*content);
    content->render3d(renderer, interpreter);
}

int pushStageLights(RootStageNode& root, GraphicsRenderer& renderer, const StageRenderArguments& arguments)
{
    if (arguments.options == nullptr)
        return 0;
    const StageRenderingOptions& options = *arguments.options;
    const bool ledLights = options.ledLights.getValue();
    const bool videoProjectorLights = options.videoProjectorLights.getValue();
    std::vector<LightShader*> lights;
    collectStageLightShaders(root, ledLights, videoProjectorLights && options.isSimulation(),
                             options.maxIllumination.getValue(), options.isIlluminationSimulation(),
                             arguments.rasterizerInfoMap, lights);
    if (!lights.empty())
    {
        renderer.pushLightShaders(lights);
        return static_cast<int>(lights.size());
    }
    if (!ledLights && !videoProjectorLights)
        return 0;
    // The default light falls from a fixed world direction, which the
    // light shader takes in view coordinates.
    const glm::vec3 seen(renderer.getViewMatrix() * defaultLightDirection);
    const float length = glm::length(seen);
    // A view that flattens the direction away leaves the light as it was.
    if (length > 0.0f)
    {
        const glm::vec3 direction = seen / length;
        root.defaultLightShader.direction.setValues(direction.x, direction.y, direction.z);
    }
    renderer.pushLightShaders({&root.defaultLightShader});
    return 1;
}

void collectStageLightShaders(RootStageNode& root, bool ledLights, bool videoProjectorLights, double maxIllumination,
                              bool illumination, VideoRasterizerInfoMap* rasterizerInfoMap,
                              std::vector<LightShader*>& lights)
{
    // LED screens light the stage with their picture, except in the
    // illumination simulation, which shows the projectors' light alone.
    if (ledLights && !illumination)
    {
        std::vector<LedScreen*> screens;
        EnumerateActiveElementsVisitor<LedScreen> visitor(screens);
        root.accept(visitor);
        for (LedScreen* screen : screens)
            if (screen->activation.getValue() == qix::ActivationState::active)
                if (LightShader* light = screen->getLightShader(screen->getScreenTexture(rasterizerInfoMap)))
                    lights.push_back(light);
    }
    if (!videoProjectorLights)
        return;
    // Each projector projects its processor's picture, or plain white in the
    // illumination simulation, shadowed by its depth map.
    std::vector<VideoProjector*> projectors;
    EnumerateActiveElementsVisitor<VideoProjector> visitor(projectors);
    root.accept(visitor);
    for (VideoProjector* projector : projectors)
    {
        if (projector->activation.getValue() != qix::ActivationState::active)
            continue;
        Texture* image = nullptr;
        if (rasterizerInfoMap != nullptr && !illumination)
            image = rasterizerInfoMap->getExtractedTexture(projector->processor.processor, true);
        else if (GraphicsStandardResources* resources = GraphicsStandardResources::getInstance())
            image = &resources->whiteTexture;
        DepthMap* depth = projector->getDepthMap();
        if (image == nullptr || depth == nullptr)
            continue;
        if (auto* sampled = qix::Object::castTo<Sampler2dTexture>(image))
            sampled->sampler.samplingParameters.setFilters(true, false);
        if (LightShader* light = projector->getLightShader(image, depth, maxIllumination))
            lights.push_back(light);
    }
}
} // namespace kavel

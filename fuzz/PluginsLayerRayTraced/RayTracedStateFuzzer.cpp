// Loads arbitrary state text into a ray-traced renderable: the first byte
// chooses the renderable among the ray-traced registry's renderable classes,
// in its order; the rest is its state (the user program in "image" and its
// dynamic variables, depth flags, the sky box's map generator, the light
// shafts' brightness, quality and depth flag, the cloud's range, steps,
// colours, noise and vertex masks, opacity, blending mode and modifiers).
// The variables of the loaded program are derived from its uniforms; the
// cloud's masks are asked about an empty and a complete geometry and give
// their helpers; then the renderable is drawn, in a pass that draws
// everything and in a depth-only one, under a perspective and an
// orthographic camera, on a renderer that draws nothing. Whatever the text
// says, nothing crashes, hangs or leaks.
//
//   cp -r fuzz/corpus/PluginsLayerRayTraced_RayTracedStateFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_PluginsLayerRayTraced_RayTracedStateFuzzer -max_len=4096 /some/work/corpus
#include "../KavelSDK/FuzzState.h"
#include "../PluginsLayerFuzzSupport.h"

#include <Plugins/Layer/LayerLibrary.h>
#include <Plugins/Layer/RayTraced/ShaderRayTracedRenderable.h>
#include <Plugins/Layer/RayTraced/VolumetricRenderables.h>

#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/Geometry/Geometry.h>
#include <KavelSDK/Node/VertexMask.h>
#include <KavelSDK/Layer/LayerInterpreter.h>
#include <KavelSDK/Renderable/RayTracedRenderable.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/values/SuccessStatus.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
// A mask that needs texture coordinates, which the cloud's empty geometry
// lacks.
class TexCoordsFuzzMask : public kavel::VertexMask
{
    QIX_CLASS(TexCoordsFuzzMask, VertexMask,
              .attributes = {{"shaderSourceCode", "\"#include \\\"VertexMask.kglsl\\\"\n"
                                                  "struct TexCoordsFuzzMask : VertexMask {\n"
                                                  "  vec3 computeMask(const in VertexAttributes a, const float e) {\n"
                                                  "    return vec3(a.texCoord.x, 0.0, 0.0); } };\n\""},
                             {"geometryRequirement", "\"texCoords\""}})
};

class RayTracedFuzzClasses : public qix::Library
{
public:
    RayTracedFuzzClasses() { declare<TexCoordsFuzzMask>(); }
    juce::String getName() const override { return "RayTracedFuzz"; }
};

struct Setup
{
    Setup() : module("KavelSDK/Layer")
    {
        qix::TopLevelLibrary::getInstance().addSubLibrary(new RayTracedFuzzClasses());
        qix::Class* renderableClass = qix::findClass("RayTracedRenderable");
        if (renderableClass == nullptr)
            std::abort();
        for (qix::Class* c : fuzzsupport::addLayerPluginAndListModule("Layer/RayTraced", 8))
            if (c->inheritsFrom(renderableClass))
                classes.push_back(c);
        if (classes.size() != 4)
            std::abort();
    }
    fuzzsupport::ModuleClasses module;
    std::vector<qix::Class*> classes;
};

// A pass whose flags the harness sets.
class FuzzPass : public kavel::LayerInterpreter
{
public:
    bool drawsFlatRenderers() const override { return true; }
    bool acceptsSceneTarget(kavel::SceneTarget& /*target*/) const override { return true; }
    bool drawLayer(kavel::GraphicsRenderer& /*renderer*/, kavel::SingleLayerRenderer& /*layerRenderer*/,
                   kavel::Texture* /*texture*/, double /*opacity*/) override
    {
        return false;
    }
    kavel::VideoRasterizer* getOwner() const override { return nullptr; }
    bool draws3dRenderers() const override { return true; }
    bool isDepthOnly() const override { return depthOnly; }

    bool depthOnly = false;
};

// Draws nothing, under the camera it is given, into a full-HD target.
class FuzzCameraRenderer : public kavel::DummyGraphicsRenderer
{
public:
    glm::ivec2 getTargetResolution() const override { return {1920, 1080}; }
    glm::mat4 getProjectionMatrix() const override { return projection; }
    glm::mat4 getViewMatrix() const override { return view; }

    glm::mat4 projection{1.0f};
    glm::mat4 view{1.0f};
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    fuzzsupport::FuzzCanvasProvider provider;
    const qix::Ref<qix::Object> loaded = fuzzsupport::loadChosenClass(setup.classes, data, size, context, provider);
    if (loaded.get() == nullptr)
        return 0;
    auto* renderable = qix::Object::castTo<kavel::RayTracedRenderable>(loaded.get());
    if (renderable == nullptr)
        std::abort();
    if (auto* shader = qix::Object::castTo<kavel::ShaderRayTracedRenderable>(renderable))
    {
        shader->dynamicVariables.updateVariables();
        juce::ignoreUnused(shader->getIntensityVariable(), shader->findTransport());
    }

    if (auto* cloud = qix::Object::castTo<kavel::VolumetricNoiseRenderable>(renderable))
    {
        kavel::DummyGeometry empty;
        kavel::DummyGeometry complete;
        for (int32_t property = 0; property <= kavel::GeometryProperty::samplable; ++property)
            complete.addProperty(property);
        kavel::DummyGraphicsRenderer helpers;
        for (int i = 0; i < cloud->masks.size(); ++i)
            if (kavel::VertexMask* mask = cloud->masks.getElement(i))
            {
                qix::SuccessStatus maskStatus;
                juce::ignoreUnused(mask->checkGeometry(empty), mask->checkGeometry(complete),
                                   mask->checkValidity(maskStatus));
                mask->addHelpers(helpers);
            }
    }

    qix::SuccessStatus status;
    juce::ignoreUnused(renderable->checkValidity(status), renderable->getChangeCount(), renderable->writesDepth(),
                       renderable->getFriendlyName());
    FuzzCameraRenderer renderer;
    renderer.view = glm::lookAt(glm::vec3(1.0f, 2.0f, 3.0f), glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::mat4 cameras[] = {glm::perspective(0.8f, 1.5f, 0.1f, 100.0f),
                                 glm::ortho(-2.0f, 2.0f, -1.0f, 1.0f, 0.1f, 100.0f)};
    for (const glm::mat4& projection : cameras)
        for (const bool depthOnly : {false, true})
        {
            renderer.projection = projection;
            FuzzPass pass;
            pass.depthOnly = depthOnly;
            renderable->render3d(renderer, pass);
        }
    return 0;
}

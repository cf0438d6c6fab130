#include <Plugins/Layer/RayTraced/LayerRayTracedLibrary.h>

#include <Plugins/Layer/RayTraced/ShaderRayTracedRenderable.h>
#include <Plugins/Layer/RayTraced/SkyboxRenderable.h>
#include <Plugins/Layer/RayTraced/VolumetricRenderables.h>

namespace kavel
{
LayerRayTracedLibrary::LayerRayTracedLibrary()
{
    declare<CustomShaderRayTracedTexture>();
    declare<ShaderRayTracedRenderable>();
    declare<SkyboxTexture>();
    declare<SkyboxRenderable>();
    declare<VolumetricLightTexture>();
    declare<VolumetricLightRenderable>();
    declare<VolumetricNoiseTexture>();
    declareClass(VolumetricNoiseRenderable::getClassExpression(),
                 VolumetricNoiseRenderable::createVolumetricNoiseRenderableClass());
}

// Removed last declared first.
LayerRayTracedLibrary::~LayerRayTracedLibrary()
{
    removeEverything();
}

qix::Library* createLayerRayTracedLibrary()
{
    return new LayerRayTracedLibrary();
}
} // namespace kavel

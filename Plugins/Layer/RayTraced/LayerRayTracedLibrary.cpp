#include <Plugins/Layer/RayTraced/LayerRayTracedLibrary.h>

namespace kavel
{
qix::Library* createLayerRayTracedLibrary()
{
    return new LayerRayTracedLibrary();
}
} // namespace kavel

#include <Plugins/Layer/Helper/LayerHelperLibrary.h>

#include <Plugins/Layer/Helper/EllipseHelpers.h>

namespace kavel
{
LayerHelperLibrary::LayerHelperLibrary()
{
    declare<Ellipse2dPointHelper>();
    declare<EllipseEditionHelper>();
}

LayerHelperLibrary::~LayerHelperLibrary()
{
    removeEverything();
}

qix::Library* createLayerHelperLibrary()
{
    return new LayerHelperLibrary();
}
} // namespace kavel

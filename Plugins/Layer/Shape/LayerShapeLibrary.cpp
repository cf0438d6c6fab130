#include <Plugins/Layer/Shape/LayerShapeLibrary.h>

namespace kavel
{
qix::Library* createLayerShapeLibrary()
{
    return new LayerShapeLibrary();
}
} // namespace kavel

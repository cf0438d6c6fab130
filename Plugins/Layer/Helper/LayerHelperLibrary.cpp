#include <Plugins/Layer/Helper/LayerHelperLibrary.h>

namespace kavel
{
qix::Library* createLayerHelperLibrary()
{
    return new LayerHelperLibrary();
}
} // namespace kavel

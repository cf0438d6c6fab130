#include <Plugins/Layer/Isf/LayerIsfLibrary.h>

namespace kavel
{
qix::Library* createLayerIsfLibrary()
{
    return new LayerIsfLibrary();
}
} // namespace kavel

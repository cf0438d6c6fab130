#include <Plugins/Layer/Effect/LayerEffectLibrary.h>

namespace kavel
{
qix::Library* createLayerEffectLibrary()
{
    return new LayerEffectLibrary();
}
} // namespace kavel

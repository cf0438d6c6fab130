#include <Plugins/Layer/Mask/LayerMaskLibrary.h>

namespace kavel
{
qix::Library* createLayerMaskLibrary()
{
    return new LayerMaskLibrary();
}
} // namespace kavel

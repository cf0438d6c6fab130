#include <Plugins/Layer/Modifier/LayerModifierLibrary.h>

namespace kavel
{
qix::Library* createLayerModifierLibrary()
{
    return new LayerModifierLibrary();
}
} // namespace kavel

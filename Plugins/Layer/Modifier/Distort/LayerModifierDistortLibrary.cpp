#include <Plugins/Layer/Modifier/Distort/LayerModifierDistortLibrary.h>

#include <new>

namespace kavel
{
qix::Library* createLayerModifierDistortLibrary()
{
    return new (std::nothrow) LayerModifierDistortLibrary();
}
} // namespace kavel

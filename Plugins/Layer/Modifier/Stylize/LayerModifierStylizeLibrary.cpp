#include <Plugins/Layer/Modifier/Stylize/LayerModifierStylizeLibrary.h>

#include <new>

namespace kavel
{
qix::Library* createLayerModifierStylizeLibrary()
{
    return new (std::nothrow) LayerModifierStylizeLibrary();
}
} // namespace kavel

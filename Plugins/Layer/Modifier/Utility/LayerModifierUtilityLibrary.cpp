#include <Plugins/Layer/Modifier/Utility/LayerModifierUtilityLibrary.h>

#include <new>

namespace kavel
{
qix::Library* createLayerModifierUtilityLibrary()
{
    return new (std::nothrow) LayerModifierUtilityLibrary();
}
} // namespace kavel

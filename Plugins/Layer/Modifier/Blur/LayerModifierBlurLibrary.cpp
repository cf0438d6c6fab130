#include <Plugins/Layer/Modifier/Blur/LayerModifierBlurLibrary.h>

#include <new>

namespace kavel
{
qix::Library* createLayerModifierBlurLibrary()
{
    return new (std::nothrow) LayerModifierBlurLibrary();
}
} // namespace kavel

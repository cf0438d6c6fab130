#include <Plugins/Layer/Generator/LayerGeneratorLibrary.h>

namespace kavel
{
qix::Library* createLayerGeneratorLibrary()
{
    return new LayerGeneratorLibrary();
}
} // namespace kavel

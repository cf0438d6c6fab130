#include <Plugins/Layer/FileFormat/LayerFileFormatLibrary.h>

namespace kavel
{
qix::Library* createLayerFileFormatLibrary()
{
    return new LayerFileFormatLibrary();
}
} // namespace kavel

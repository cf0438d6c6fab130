#include <Plugins/Layer/RenderToFilesEncoder/LayerRenderToFilesEncoderLibrary.h>

namespace kavel
{
qix::Library* createLayerRenderToFilesEncoderLibrary()
{
    return new LayerRenderToFilesEncoderLibrary();
}
} // namespace kavel

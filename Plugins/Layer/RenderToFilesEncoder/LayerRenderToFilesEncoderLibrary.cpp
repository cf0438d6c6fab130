#include <Plugins/Layer/RenderToFilesEncoder/LayerRenderToFilesEncoderLibrary.h>

#include <Plugins/Layer/RenderToFilesEncoder/FreeImageImageSequenceEncoders.h>

#include <new>

namespace kavel
{
// Declaring a format class is what makes its format one of the choices.
LayerRenderToFilesEncoderLibrary::LayerRenderToFilesEncoderLibrary()
{
    declare<FreeImageImageSequenceRenderToFilesEncoder>();
    declare<JpegSubSampling>();
    declare<JpegQuality>();
    declare<JpegFreeImageEncoderParameters>();
    declare<JpegFreeImageImageSequenceRenderToFilesEncoder>();
    declare<JpegFreeImageRenderToFilesFormat>();
    declare<PngCompression>();
    declare<PngFreeImageEncoderParameters>();
    declare<PngFreeImageImageSequenceRenderToFilesEncoder>();
    declare<PngFreeImageRenderToFilesFormat>();
    declare<TargaFreeImageEncoderParameters>();
    declare<TargaFreeImageImageSequenceRenderToFilesEncoder>();
    declare<TargaFreeImageRenderToFilesFormat>();
}

LayerRenderToFilesEncoderLibrary::~LayerRenderToFilesEncoderLibrary()
{
    // Last declared, first undeclared.
    removeEverything();
}

qix::Library* createLayerRenderToFilesEncoderLibrary()
{
    return new (std::nothrow) LayerRenderToFilesEncoderLibrary();
}
} // namespace kavel

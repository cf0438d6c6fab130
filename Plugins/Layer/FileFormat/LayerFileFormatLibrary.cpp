#include <Plugins/Layer/FileFormat/LayerFileFormatLibrary.h>

#include <Plugins/Layer/FileFormat/DdsPixelFileFormat.h>
#include <Plugins/Layer/FileFormat/DummyFileFormat.h>
#include <Plugins/Layer/FileFormat/FreeImagePixelFileFormat.h>
#include <Plugins/Layer/FileFormat/JucePixelFileFormat.h>
#include <Plugins/Layer/FileFormat/LutFileFormats.h>
#include <Plugins/Layer/FileFormat/TdiIffPixelFileFormat.h>
#include <Plugins/Layer/FileFormat/TiffPixelFileFormat.h>

#include <new>

namespace kavel
{
// The formats are asked in this order.
LayerFileFormatLibrary::LayerFileFormatLibrary()
{
    declare<DdsGLColor2dBuffer>();
    declare<DdsPixelFileFormat>();
    declare<TdiIffPixelFileFormat>();
    declare<FreeImageColor2dBuffer>();
    declare<FreeImagePixelFileFormat>();
    declare<LibTiffColor2dBuffer>();
    declare<TiffPixelFileFormat>();
    declare<JucePixelFileFormat>();
    declare<TextFileFormat>();
    declare<CubeLutFileFormat>();
    declare<LookLutFileFormat>();
}

LayerFileFormatLibrary::~LayerFileFormatLibrary()
{
    // Last declared, first undeclared.
    removeEverything();
}

qix::Library* createLayerFileFormatLibrary()
{
    return new (std::nothrow) LayerFileFormatLibrary();
}
} // namespace kavel

#include <Plugins/Node/FileFormat/NodeFileFormatLibrary.h>

#include <Plugins/Node/FileFormat/CubeMapFileFormat.h>
#include <Plugins/Node/FileFormat/ObjFileFormat.h>
#include <Plugins/Node/FileFormat/PC2File.h>
#include <Plugins/Node/FileFormat/SvgFileFormat.h>

namespace kavel
{
// The formats are asked in this order.
NodeFileFormatLibrary::NodeFileFormatLibrary()
{
    declare<SvgContent>();
    declare<SvgFileFormat>();
    declare<CubeMapColor2dBuffers>();
    declare<CubeMapFileFormat>();
    declare<ObjFileFormat>();
    declare<PC2FileContent>();
    declare<PC2File>();
    declare<PC2FileFormat>();
}

NodeFileFormatLibrary::~NodeFileFormatLibrary()
{
    // Last declared, first undeclared.
    removeEverything();
}

qix::Library* createNodeFileFormatLibrary()
{
    return new NodeFileFormatLibrary();
}
} // namespace kavel

#include <Plugins/Node/FileFormat/NodeFileFormatLibrary.h>

#include <Plugins/Node/FileFormat/ObjFileFormat.h>

namespace kavel
{
// The formats are asked in this order.
NodeFileFormatLibrary::NodeFileFormatLibrary()
{
    declare<ObjFileFormat>();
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

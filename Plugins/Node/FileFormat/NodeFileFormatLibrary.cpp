#include <Plugins/Node/FileFormat/NodeFileFormatLibrary.h>

namespace kavel
{
NodeFileFormatLibrary::~NodeFileFormatLibrary()
{
    removeEverything();
}

qix::Library* createNodeFileFormatLibrary()
{
    return new NodeFileFormatLibrary();
}
} // namespace kavel
